#include "effects/EffectRecipe.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "maths/Numeric.h"
#include "particles/Effets.h"

namespace {

long double valueOf(const EffectValue& value, const std::vector<int32_t>& drawn) {
  if (value.Draw < 0) return value.Fixed;
  const long double v =
      static_cast<long double>(drawn[static_cast<size_t>(value.Draw)]) / value.Divisor;
  return value.Radians ? ToRadians(v) : v;
}

TVecteur vectorOf(const EffectVector& vector, int32_t index, const std::vector<int32_t>& drawn) {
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

// Every draw of the particle first, in the group's order; then the fields, which only read
// them.
void spawnDescribed(TEffets& effets, const EffectGroup& group, int32_t index,
                    const TVecteur& position, std::vector<int32_t>& drawn) {
  std::unique_ptr<TParticule> p = effets.NewParticle(group.Kind);
  drawn.clear();
  for (const EffectDraw& draw : group.Draws) drawn.push_back(RandomBetween(draw.Low, draw.High));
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
  const long double delay =
      group.DelayEvery == 0 ? group.DelayFixed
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
  effets.Add(std::move(p));
}

}  // namespace

void SpawnEffect(TEffets& Effets, const EffectDescription& Effect, const TVecteur& Position) {
  Effets.BeginSpawn();
  std::vector<int32_t> drawn;
  for (const EffectGroup& group : Effect.Groups) {
    for (int32_t n = 0; n < group.Count; ++n) {
      spawnDescribed(Effets, group, group.FirstIndex + n, Position, drawn);
    }
  }
}
