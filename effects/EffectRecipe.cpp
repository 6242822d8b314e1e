#include "effects/EffectRecipe.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "effects/FileParticle.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"

namespace {

// The draws of one particle: whole numbers, held exactly, or real numbers of 'between'.
using Draws = std::vector<long double>;

long double valueOf(const EffectValue& value, const Draws& drawn) {
  if (value.Draw < 0) return value.Fixed;
  const long double v = drawn[static_cast<size_t>(value.Draw)] / value.Divisor;
  return value.Radians ? ToRadians(v) : v;
}

TVecteur vectorOf(const EffectVector& vector, int32_t index, const Draws& drawn) {
  switch (vector.Form) {
    case EffectVector::Shape::Cycle:
      return vector.Cycle[static_cast<size_t>(index) % vector.Cycle.size()];
    case EffectVector::Shape::Throw: {
      const long double heading = ToRadians(valueOf(vector.Heading, drawn));
      const long double elevation = ToRadians(valueOf(vector.Elevation, drawn));
      const long double speed = valueOf(vector.Speed, drawn);
      return VecMake(speed * std::cos(heading), valueOf(vector.Rise, drawn) * std::sin(elevation),
                     speed * std::sin(heading));
    }
    case EffectVector::Shape::Components:
      break;
  }
  return VecMake(valueOf(vector.Components[0], drawn), valueOf(vector.Components[1], drawn),
                 valueOf(vector.Components[2], drawn));
}

// A real number from From up to To: one step of the generator, as a share of its range.
long double drawBetween(const EffectDraw& draw) {
  constexpr uint32_t kSpan = UINT32_MAX;
  const long double share = static_cast<long double>(RandomBelow(kSpan)) / kSpan;
  return draw.From + (draw.To - draw.From) * share;
}

// The particle's share of its group's changes over life, with its own drawn numbers.
std::unique_ptr<FileParticle> extensionOf(const EffectGroup& group, const Draws& drawn,
                                          const std::shared_ptr<int32_t>& tally) {
  auto extension = std::make_unique<FileParticle>();
  extension->Life.Curves = group.Curves;
  extension->Life.Roll = static_cast<double>(valueOf(group.Roll, drawn));
  extension->Life.RollRate = static_cast<double>(valueOf(group.RollRate, drawn));
  extension->Life.Drag = static_cast<double>(valueOf(group.Drag, drawn));
  extension->Life.Blend = group.Blend;
  if (tally) extension->Tally = LiveTally(tally);
  return extension;
}

// Every draw of the particle first, in the group's order; then the fields, which only read
// them.
void spawnDescribed(TEffets& effets, const EffectGroup& group, int32_t index,
                    const TVecteur& position, Draws& drawn,
                    const std::shared_ptr<int32_t>& tally = nullptr) {
  std::unique_ptr<TParticule> p = effets.NewParticle(group.Kind);
  drawn.clear();
  for (const EffectDraw& draw : group.Draws) {
    drawn.push_back(draw.Real ? drawBetween(draw)
                              : static_cast<long double>(RandomBetween(draw.Low, draw.High)));
  }
  p->Billboard = group.Billboard ? 1 : 0;
  p->Position = VecAdd(position, vectorOf(group.Position, index, drawn));
  p->OrbitOffset = vectorOf(group.OrbitOffset, index, drawn);
  p->SpinAngle = static_cast<float>(valueOf(group.SpinAngle, drawn));
  p->SpinStep = static_cast<float>(valueOf(group.SpinStep, drawn));
  for (size_t k = 0; k < p->CornerColours.size(); ++k) {
    p->CornerColours[k] = vectorOf(group.CornerColours[k], index, drawn);
  }
  p->MaxAlpha = static_cast<float>(valueOf(group.MaxAlpha, drawn));
  p->Velocity = vectorOf(group.Velocity, index, drawn);
  p->Acceleration = vectorOf(group.Acceleration, index, drawn);
  p->Lifetime = static_cast<double>(valueOf(group.Lifetime, drawn));
  p->FadeIn = static_cast<double>(valueOf(group.FadeIn, drawn));
  p->FadeOut = static_cast<double>(valueOf(group.FadeOut, drawn));
  const long double fixedDelay =
      group.DelayDrawn.Draw >= 0 ? valueOf(group.DelayDrawn, drawn) : group.DelayFixed;
  const long double delay =
      group.DelayEvery == 0 ? fixedDelay
                            : static_cast<long double>(index / group.DelayEvery) * group.DelayStep;
  p->StartDelay = static_cast<double>(delay);
  p->ShiftX = static_cast<float>(valueOf(group.ShiftX, drawn));
  p->ShiftY = static_cast<float>(valueOf(group.ShiftY, drawn));
  // The scale is a 32-bit float, as in the built-in recipes, before it divides the picture.
  const auto scale = static_cast<float>(valueOf(group.SizeScale, drawn));
  const long double divisor = group.SizeDivisor * static_cast<long double>(scale);
  const TGLTexture& sizing = *effets.Picture(group.SizePicture);
  p->Width = static_cast<float>(sizing.Width / divisor);
  p->Height = static_cast<float>(sizing.Height / divisor);
  p->Texture = effets.Picture(group.Picture);
  p->FarFirstSet = group.FarFirstSet;
  if (group.ChangesOverLife() || tally) p->Extension = extensionOf(group, drawn, tally);
  effets.Add(std::move(p));
}

}  // namespace

void SpawnEffect(TEffets& Effets, const EffectDescription& Effect, const TVecteur& Position) {
  Effets.BeginSpawn();
  Draws drawn;
  for (const EffectGroup& group : Effect.Groups) {
    for (int32_t n = 0; n < group.Count; ++n) {
      spawnDescribed(Effets, group, group.FirstIndex + n, Position, drawn);
    }
  }
}

void SpawnParticle(TEffets& Effets, const EffectGroup& Group, int32_t Index,
                   const TVecteur& Position, const std::shared_ptr<int32_t>& Tally) {
  Draws drawn;
  spawnDescribed(Effets, Group, Index, Position, drawn, Tally);
}
