// The recipe of an effect read from a file: the same steps as the built-in recipes, with the
// numbers, the pictures and the order of the random draws taken from its description.
#include <cmath>
#include <vector>

#include "maths/Numeric.h"
#include "particles/Effets.h"

namespace {

// A negative Draw selects Fixed, returned without Divisor or Radians being applied. Otherwise Draw
// must be below the number of draws of the group: a drawn 90 with Divisor 2 gives 45, or about
// 0.785 with Radians set.
long double valueOf(const EffectValue& value, const std::vector<int32_t>& drawn) {
  if (value.Draw < 0) return value.Fixed;
  const long double v =
      static_cast<long double>(drawn[static_cast<size_t>(value.Draw)]) / value.Divisor;
  return value.Radians ? ToRadians(v) : v;
}

TVecteur vectorOf(const EffectVector& vector, int32_t index, const std::vector<int32_t>& drawn) {
  switch (vector.Form) {
    case EffectVector::Shape::Cycle:
      // Cycle must not be empty, as the remainder by 0 is undefined; with 3 entries, index 7 takes
      // entry 1.
      return vector.Cycle[static_cast<size_t>(index) % vector.Cycle.size()];
    case EffectVector::Shape::Throw: {
      // Both angles are taken as degrees here, so a value with Radians set would be converted
      // twice. Elevation shapes only the Y part: heading 90, elevation 30, Speed 2 and Rise 4 give
      // about (0, 2, 2).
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

}  // namespace

const std::array<const char*, 15>& TEffets::PictureNames() {
  static const std::array<const char*, 15> names = {
      "0.png",    "1.png",           "2.png",        "3.png",     "4.png",
      "5.png",    "6.png",           "7.png",        "8.png",     "9.png",
      "rate.png", "boulebleue1.png", "lumiere1.png", "clign.png", "lueur2.png"};
  return names;
}

// Indexes follow the order of PictureNames: 12 leaves k = 2, the light picture, and 15 or more
// gives nullptr.
TGLTexture* TEffets::Picture(size_t index) const {
  if (index < DigitTextures.size()) return DigitTextures[index].get();
  const std::unique_ptr<TGLTexture>* named[] = {&MissTexture, &BlueBallTexture, &LightTexture,
                                                &BlinkTexture, &GlowTexture};
  const size_t k = index - DigitTextures.size();
  return k < std::size(named) ? named[k]->get() : nullptr;
}

void TEffets::SpawnEffect(const EffectDescription& Effect, const TVecteur& Position) {
  clock_.Latch();
  // One buffer serves all the particles; spawnDescribed empties it before each one's draws.
  std::vector<int32_t> drawn;
  for (const EffectGroup& group : Effect.Groups) {
    for (int32_t n = 0; n < group.Count; ++n) {
      // The index, counted from FirstIndex, drives the cycles and the stepped delay, so a group
      // can start partway through either.
      spawnDescribed(group, group.FirstIndex + n, Position, drawn);
    }
  }
}

// Every draw of the particle first, in the group's order; then the fields, which only read
// them.
void TEffets::spawnDescribed(const EffectGroup& group, int32_t index, const TVecteur& position,
                             std::vector<int32_t>& drawn) {
  TParticule* p = newParticle(group.Kind);
  drawn.clear();
  // A draw that no field reads still advances the generator, so removing one changes every later
  // particle.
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
  // Whole-number division gives DelayEvery neighbouring indexes the same delay: with DelayEvery 4
  // and DelayStep 0.5, index 9 gets 2 x 0.5 = 1. DelayEvery 0 takes DelayFixed, which also avoids
  // dividing by 0.
  const long double delay =
      group.DelayEvery == 0 ? group.DelayFixed
                            : static_cast<long double>(index / group.DelayEvery) * group.DelayStep;
  p->StartDelay = static_cast<double>(delay);
  p->ShiftX = static_cast<float>(valueOf(group.ShiftX, drawn));
  p->ShiftY = static_cast<float>(valueOf(group.ShiftY, drawn));
  // The scale is a 32-bit float, as in the built-in recipes, before it divides the picture.
  const auto scale = static_cast<float>(valueOf(group.SizeScale, drawn));
  const long double divisor = group.SizeDivisor * static_cast<long double>(scale);
  // The picture that sets the size may differ from the one shown. It is dereferenced, so
  // SizePicture must stay below 15.
  const TGLTexture& sizing = *Picture(group.SizePicture);
  p->Width = static_cast<float>(sizing.Width / divisor);
  p->Height = static_cast<float>(sizing.Height / divisor);
  p->Texture = Picture(group.Picture);
  // Only p holds the particle until this call puts it into the manager's list.
  add(p);
}
