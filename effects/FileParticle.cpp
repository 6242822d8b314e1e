#include "effects/FileParticle.h"

void FileParticle::Updated(TParticule& Particle, double Step) {
  Picture.Show(Particle);
  ApplyMotion(Motion, Particle, Step);
  ApplyDrag(Life, Particle, Step);
}

void FileParticle::Look(const TParticule& Particle, QuadLook& Look) {
  ApplyLifeLook(Life, Particle, Look);
  FaceQuad(Motion, Particle, Look);
}
