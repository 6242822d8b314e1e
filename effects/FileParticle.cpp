/*
 * Carries a file particle's extension while the particle is held as an object. Each update applies
 * the shares first, then records the trail and hands the result to the children's family; drawing
 * adds the look over life and a strip behind. Pack ends that by moving the shares out into a row.
 */
#include "effects/FileParticle.h"

#include "effects/FileExtras.h"

namespace {

// The particle's colour of the moment: its first corner times its colour over life.
TVecteur colourOf(const LifeChanges& life, const TParticule& particle) {
  const TVecteur& corner = particle.CornerColours[0];
  if (!life.Curves || life.Curves->Colour.empty()) return corner;
  const TVecteur tint = CurveAt(life.Curves->Colour, LifeFraction(particle));
  return VecMake(corner.X * tint.X, corner.Y * tint.Y, corner.Z * tint.Z);
}

}  // namespace

void FileParticle::Updated(TParticule& Particle, double Step) {
  UpdateShares(Picture, Motion, Life, Particle, Step);
  // Recorded after UpdateShares, so the trail and the children below see the position that the
  // motion has already changed.
  if (Trail) Trail.Add(Particle.Age, Particle.Position);
  if (Family) {
    // HitGround fills this only on a landing, so without one the family gets null and not an unset
    // point.
    TVecteur hit;
    const bool hitGround = HitGround(hit);
    Family->Updated(Particle, Step, colourOf(Life, Particle), hitGround ? &hit : nullptr);
  }
}

void FileParticle::Look(const TParticule& Particle, QuadLook& Look) {
  LookOfShares(Life, Motion, Particle, Look);
}

long double FileParticle::SizeScale(const TParticule& Particle) {
  return LifeSizeScale(Life, Particle);
}

// The trail takes the particle's colour and opacity of the moment, before the trail's curves.
void FileParticle::Behind(const TParticule& Particle, DrawingPass& Pass) {
  if (!Trail) return;
  long double alpha = Particle.Alpha;
  if (Life.Curves && !Life.Curves->Alpha.empty()) {
    alpha *= CurveXAt(Life.Curves->Alpha, LifeFraction(Particle));
  }
  std::vector<TrailVertex> strip =
      TrailStrip(Trail, Particle.Age, Particle.Position, Pass.View().Eye.Vecteur(),
                 colourOf(Life, Particle), static_cast<double>(alpha));
  // What each cut returns comes off StripWindows, so a later strip in the same pass is cut against
  // what is left.
  if (Pass.StripMeasure) {
    Pass.StripWindows -= CutTrailStrip(strip, *Pass.StripMeasure, Pass.StripWindows);
  }
  DrawTrail(strip, Trail.Texture(), Life.Blend, Particle.Debug == 1, Pass);
}

DrawnCost FileParticle::BehindCost(const TParticule& Particle, const WindowMeasure& View) {
  if (!Trail) return {};
  return TrailCost(Trail, Particle.Age, Particle.Position, View);
}

bool FileParticle::Pack(std::unique_ptr<PackedExtras>& Extras, PackedParticle& Row) {
  // A row has places for life, motion and picture only. Refusing here comes before the shares are
  // moved, so the object stays whole.
  if (Family || Trail) return false;
  if (!Extras) Extras = std::make_unique<FileExtras>();
  auto* extras = dynamic_cast<FileExtras*>(Extras.get());
  if (!extras) return false;  // another kind of extension packed first: stays an object
  extras->Take(*this, Row);
  return true;
}
