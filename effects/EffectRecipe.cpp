#include "effects/EffectRecipe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "effects/FileParticle.h"
#include "effects/FilePictures.h"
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

struct PixelSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// What the size counts: 'size.picture' when given, else the shown picture, one frame of it
// for a flipbook. A picture file not loaded (a description read but not loaded) counts 0.
PixelSize sizingPixels(const TEffets& effets, const EffectGroup& group) {
  const TGLTexture& named = *effets.Picture(group.SizePicture);
  if (!group.Files) return {named.Width, named.Height};
  const GroupPictures& files = *group.Files;
  const PictureFile& file = files.SizeGiven ? files.Sizing : files.Shown;
  if (file.Path.empty()) return {named.Width, named.Height};
  if (!file.Loaded) return {};
  if (files.SizeGiven || !files.Book) return {file.Loaded->Width(), file.Loaded->Height()};
  return {file.Loaded->Width() / files.Book->Columns, file.Loaded->Height() / files.Book->Rows};
}

FileParticle& extensionOf(TParticule& p) {
  if (!p.Extension) p.Extension = std::make_unique<FileParticle>();
  return static_cast<FileParticle&>(*p.Extension);
}

// The particle holds its picture, so the picture outlives every change of the files; a
// flipbook's particle starts on its start frame and moves on at each update.
void showOwnPicture(TParticule& p, const GroupPictures& files, const Draws& drawn) {
  if (!files.Shown.Loaded) {
    p.Texture = nullptr;  // read but never loaded: shows nothing, as a picture that failed
    return;
  }
  ParticlePicture& picture = extensionOf(p).Picture;
  picture.Owned = files.Shown.Loaded;
  if (!files.Book) {
    p.Texture = picture.Owned->Whole();
    return;
  }
  picture.Book = *files.Book;
  picture.Frames = &picture.Owned->Frames(files.Book->Columns, files.Book->Rows);
  const long double start = std::floor(valueOf(files.Book->StartFrame, drawn));
  picture.Start = std::clamp(static_cast<int32_t>(start), 0, files.Book->Frames - 1);
  picture.Show(p);
}

// A real number from From up to To: one step of the generator, as a share of its range.
long double drawBetween(const EffectDraw& draw) {
  constexpr uint32_t kSpan = UINT32_MAX;
  const long double share = static_cast<long double>(RandomBelow(kSpan)) / kSpan;
  return draw.From + (draw.To - draw.From) * share;
}

// The particle's share of its group's changes over life, with its own drawn numbers.
std::unique_ptr<FileParticle> lifeExtension(const EffectGroup& group, const Draws& drawn,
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
  const PixelSize sizing = sizingPixels(effets, group);
  // The reader keeps a divisor of 0.1 pixel a unit or more; a picture larger than 1,000
  // pixels could still pass 10,000 units, where the quad would only draw garbage.
  p->Width = static_cast<float>(std::min(sizing.Width / divisor, kWidestQuad));
  p->Height = static_cast<float>(std::min(sizing.Height / divisor, kWidestQuad));
  p->Texture = effets.Picture(group.Picture);
  p->FarFirstSet = group.FarFirstSet;
  p->Batched = 1;  // drawn in runs with its like neighbours; the same pixels within rounding
  if (group.ChangesOverLife() || tally) p->Extension = lifeExtension(group, drawn, tally);
  if (group.Files && !group.Files->Shown.Path.empty()) showOwnPicture(*p, *group.Files, drawn);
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
