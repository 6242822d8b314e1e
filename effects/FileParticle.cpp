#include "effects/FileParticle.h"

void FileParticle::Updated(TParticule& /*Particle*/, double /*Step*/) {}

void FileParticle::Look(const TParticule& /*Particle*/, QuadLook& /*Look*/) {}
