// What a particle of an effect file has beyond a built-in one, handed to the engine as the
// particle's extension: the picture it owns (so a picture let go by the effect files lives
// until its last particle dies) and whatever changes its look or its motion over its life.
// The recipe attaches one only to particles that use any of it, so a file that uses none
// makes exactly the particles of the built-in recipes.
#pragma once

#include <memory>

#include "effects/Children.h"
#include "effects/FilePictures.h"
#include "effects/Motion.h"
#include "effects/OverLife.h"
#include "effects/Trail.h"
#include "particles/Particule.h"

class FileParticle final : public ParticleExtension {
 public:
  void Updated(TParticule& Particle, double Step) override;
  void Look(const TParticule& Particle, QuadLook& Look) override;
  long double SizeScale(const TParticule& Particle) override;
  void Behind(const TParticule& Particle, DrawingPass& Pass) override;  // its trail
  DrawnCost BehindCost(const TParticule& Particle, const WindowMeasure& View) override;
  size_t TrailPlaces() const override { return Trail.Size(); }
  // Without children or a trail, its particle is held as a row of the manager's, its shares
  // moved into FileExtras.
  bool Pack(std::unique_ptr<PackedExtras>& Extras, PackedParticle& Row) override;

  ParticlePicture Picture;                 // a picture of the user's own and its flipbook, or none
  LifeChanges Life;                        // colour, opacity and size over life, roll, drag, blend
  std::unique_ptr<ParticleFamily> Family;  // the children it makes at its events, or none
  TrailHistory Trail;                      // where it went, drawn behind it, or none
  MotionState Motion;  // spin rate, orbit axis, speed over life, turbulence, ground, facing

  // Whether the particle landed on the ground plane in its last update, and where: read it
  // after Updated, to make something of the hit (it is cleared at every update). A particle at
  // rest on the plane touches it again and again without landing.
  bool HitGround(TVecteur& Point) const {
    if (Motion.Landed) Point = Motion.HitPoint;
    return Motion.Landed;
  }
};
