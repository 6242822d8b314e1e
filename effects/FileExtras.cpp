/*
 * Moves the shares that a particle uses into the side arrays as it becomes a row, and gives their
 * places back on release.
 */
#include "effects/FileExtras.h"

#include "effects/FileParticle.h"

void FileExtras::Release(PackedParticle& Row) {
  if (Row.Sides[kLife] != 0) lives_.Release(Row.Sides[kLife]);
  if (Row.Sides[kMotion] != 0) motions_.Release(Row.Sides[kMotion]);
  if (Row.Sides[kPicture] != 0) pictures_.Release(Row.Sides[kPicture]);
  // With its places at zero, a row released again frees nothing twice.
  Row.Sides = {};
}

// Only what differs from a share that changes nothing takes a place.
void FileExtras::Take(FileParticle& Extension, PackedParticle& Row) {
  // A kind not taken leaves its place in Sides unwritten, so the row must come in with zeros.
  const LifeChanges& life = Extension.Life;
  if (life.Curves || life.Roll != 0 || life.RollRate != 0 || life.Drag != 0 ||
      life.Blend != ParticleBlend::Add) {
    Row.Sides[kLife] = lives_.Take(std::move(Extension.Life));
  }
  if (Extension.Motion.Rules) Row.Sides[kMotion] = motions_.Take(std::move(Extension.Motion));
  if (Extension.Picture.Owned || Extension.Picture.Frames) {
    Row.Sides[kPicture] = pictures_.Take(std::move(Extension.Picture));
  }
}
