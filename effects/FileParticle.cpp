#include "effects/FileParticle.h"

void FileParticle::Updated(TParticule& Particle, double /*Step*/) {
  Picture.Show(Particle);
}

void FileParticle::Look(const TParticule& /*Particle*/, QuadLook& /*Look*/) {}
