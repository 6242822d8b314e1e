#include "effects/EffectRecipe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "effects/Children.h"
#include "effects/FileParticle.h"
#include "effects/FilePictures.h"
#include "effects/Motion.h"
#include "effects/StartShape.h"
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
    case EffectVector::Shape::Outward:  // made from the shape's start by the recipe
      return {};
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
// A group that chooses its picture sizes each particle by the one it drew, unless
// 'size.picture' names one.
PixelSize sizingPixels(const TEffets& effets, size_t picture, const GroupPictures* given) {
  const TGLTexture& named = *effets.Picture(picture);
  if (!given) return {named.Width, named.Height};
  const GroupPictures& files = *given;
  const PictureFile& file = files.SizeGiven ? files.Sizing : files.Shown;
  if (file.Path.empty()) return {named.Width, named.Height};
  if (!file.Loaded) return {};
  if (files.SizeGiven || !files.Book) return {file.Loaded->Width(), file.Loaded->Height()};
  return {file.Loaded->Width() / files.Book->Columns, file.Loaded->Height() / files.Book->Rows};
}

// The longer side Across world units, the other in the picture's proportions.
void sizeAcross(TParticule& p, const PixelSize& sizing, long double across) {
  const int32_t longer = std::max(sizing.Width, sizing.Height);
  if (longer <= 0) return;  // a picture not loaded: nothing to show
  p.Width = static_cast<float>(across * sizing.Width / longer);
  p.Height = static_cast<float>(across * sizing.Height / longer);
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

long double drawShare() {
  EffectDraw share;
  share.Real = true;
  share.To = 1;
  return drawBetween(share);
}

// The draws made after the group's own, in this order, only by the groups that use them.
struct LaterDraws {
  const PictureChoice* Choice = nullptr;
  ShapeStart Start{{}, VecMake(0, 1, 0)};
  uint32_t Seed = 0;
};

const PictureChoice* drawChoice(const std::vector<PictureChoice>& choices) {
  long double sum = 0;
  for (const PictureChoice& choice : choices) sum += choice.Weight;
  long double at = drawShare() * sum;
  for (const PictureChoice& choice : choices) {
    if (at < choice.Weight) return &choice;
    at -= choice.Weight;
  }
  for (auto c = choices.rbegin(); c != choices.rend(); ++c) {  // rounding past the last
    if (c->Weight > 0) return &*c;
  }
  return &choices.back();
}

LaterDraws drawLater(const EffectGroup& group) {
  LaterDraws later;
  if (!group.Choices.empty()) later.Choice = drawChoice(group.Choices);
  if (group.Shape.Form != StartShape::Kind::None) {
    std::array<long double, kShapeDraws> shares{};
    for (long double& share : shares) share = drawShare();
    later.Start = StartIn(group.Shape, shares);
  }
  if (group.Motion && group.Motion->Swirl.On) later.Seed = RandomBelow(UINT32_MAX);
  return later;
}

// The group's motion rules with the particle's own numbers; the orbit about another axis
// than the vertical is carried by the extension, not by the engine's offset and spin.
void startMotion(TParticule& p, const EffectGroup& group, const Draws& drawn,
                 const LaterDraws& later) {
  MotionState& motion = static_cast<FileParticle&>(*p.Extension).Motion;
  motion.Rules = group.Motion;
  p.Extension->FacesEye = group.Motion->Face == Facing::Camera;
  if (group.Motion->Swirl.On) {
    SeedSwirl(motion, later.Seed);
    motion.Swirled = SwirlAt(group.Motion->Swirl, motion.Phases, p.Position, 0);
  }
  motion.SpinOn = group.SpinRateOn;
  motion.SpinStart = p.SpinAngle;
  motion.SpinRate = static_cast<double>(valueOf(group.SpinRate, drawn));
  if (group.Motion->Orbit) {
    motion.Offset = p.OrbitOffset;
    p.OrbitOffset = {};
    p.SpinAngle = 0;
  }
  StartMotion(motion, p);
}

// The particle's share of its group's changes over life, with its own drawn numbers.
std::unique_ptr<FileParticle> lifeExtension(const EffectGroup& group, const Draws& drawn) {
  auto extension = std::make_unique<FileParticle>();
  extension->Life.Curves = group.Curves;
  extension->Life.Roll = static_cast<double>(valueOf(group.Roll, drawn));
  extension->Life.RollRate = static_cast<double>(valueOf(group.RollRate, drawn));
  extension->Life.Drag = static_cast<double>(valueOf(group.Drag, drawn));
  extension->Life.Blend = group.Blend;
  return extension;
}

// A child's share of its parent: the parent's velocity added, its colour multiplied in.
void takeFromParent(TParticule& p, const ParentState& parent) {
  p.Velocity = VecAdd(p.Velocity, parent.Velocity);
  if (!parent.Tinted) return;
  for (TVecteur& corner : p.CornerColours) {
    corner =
        VecMake(corner.X * parent.Colour.X, corner.Y * parent.Colour.Y, corner.Z * parent.Colour.Z);
  }
}

// Its events and its trail, for a particle of a group that has them.
void attachFamily(TParticule& p, const EffectGroup& group, const TEffets& effets,
                  const std::shared_ptr<ChildSource>& source) {
  if (group.Events.Any() && source) {
    auto family = std::make_unique<ParticleFamily>(source, group.Events);
    family->Started(p.Position);
    extensionOf(p).Family = std::move(family);
  }
  if (!group.Trail) return;
  const PictureFile* own =
      group.Files && !group.Files->Trail.Path.empty() ? &group.Files->Trail : nullptr;
  if (own && !own->Loaded) return;  // read but never loaded: no trail, as a picture that failed
  TGLTexture* texture = nullptr;
  if (own) {
    texture = own->Loaded->Whole();
  } else if (group.Trail->Named) {
    texture = effets.Picture(group.Trail->Picture);
  }
  // Past the pool's bound (a ring for each live particle) the particle goes without its trail.
  TrailHistory trail(effets.Trails(), group.Trail, p.Position, texture,
                     own ? own->Loaded : nullptr);
  if (trail) extensionOf(p).Trail = std::move(trail);
}

// Every draw of the particle first, in the group's order; then the fields, which only read
// them. The particles of emitters and events (emitted) always carry an extension: it once held
// their place in the emitters' count of live particles, and they keep it so as to draw exactly
// as they drew (a quad with an extension is rounded its own way in the debug view).
void spawnDescribed(TEffets& effets, const EffectGroup& group, int32_t index,
                    const TVecteur& position, Draws& drawn, bool emitted = false,
                    const std::shared_ptr<ChildSource>& source = nullptr,
                    const ParentState* parent = nullptr) {
  std::unique_ptr<TParticule> p = effets.NewParticle(group.Kind);
  drawn.clear();
  for (const EffectDraw& draw : group.Draws) {
    drawn.push_back(draw.Real ? drawBetween(draw)
                              : static_cast<long double>(RandomBetween(draw.Low, draw.High)));
  }
  const LaterDraws later = drawLater(group);
  p->Billboard = group.Billboard ? 1 : 0;
  p->Position = VecAdd(position, vectorOf(group.Position, index, drawn));
  if (group.Shape.Form != StartShape::Kind::None) {
    p->Position = VecAdd(p->Position, later.Start.Offset);
  }
  p->OrbitOffset = vectorOf(group.OrbitOffset, index, drawn);
  p->SpinAngle = static_cast<float>(valueOf(group.SpinAngle, drawn));
  p->SpinStep = static_cast<float>(valueOf(group.SpinStep, drawn));
  for (size_t k = 0; k < p->CornerColours.size(); ++k) {
    p->CornerColours[k] = vectorOf(group.CornerColours[k], index, drawn);
  }
  p->MaxAlpha = static_cast<float>(valueOf(group.MaxAlpha, drawn));
  p->Velocity = group.Velocity.Form == EffectVector::Shape::Outward
                    ? VecScale(later.Start.Outward, valueOf(group.Velocity.Speed, drawn))
                    : vectorOf(group.Velocity, index, drawn);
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
  const size_t picture = later.Choice ? later.Choice->Picture : group.Picture;
  const GroupPictures* files = later.Choice ? later.Choice->Files.get() : group.Files.get();
  const PixelSize sizing = group.SizeByChoice
                               ? sizingPixels(effets, picture, files)
                               : sizingPixels(effets, group.SizePicture, group.Files.get());
  if (group.SizeAcrossOn) {
    sizeAcross(*p, sizing, valueOf(group.SizeAcross, drawn));
  } else {
    // The scale is a 32-bit float, as in the built-in recipes, before it divides the picture.
    const auto scale = static_cast<float>(valueOf(group.SizeScale, drawn));
    const long double divisor = group.SizeDivisor * static_cast<long double>(scale);
    // The reader keeps a divisor of 0.1 pixel a unit or more; a picture larger than 1,000
    // pixels could still pass 10,000 units, where the quad would only draw garbage.
    p->Width = static_cast<float>(std::min(sizing.Width / divisor, kWidestQuad));
    p->Height = static_cast<float>(std::min(sizing.Height / divisor, kWidestQuad));
  }
  p->Texture = effets.Picture(picture);
  p->FarFirstSet = group.FarFirstSet;
  p->Batched = 1;  // drawn in runs with its like neighbours; the same pixels within rounding
  p->Group = static_cast<uint8_t>(std::clamp(group.Place + 1, 1, 255));  // 64 groups at most
  p->Child = parent ? 1 : 0;
  if (parent) takeFromParent(*p, *parent);
  if (group.ChangesOverLife() || emitted || group.Motion || group.MakesOrTrails()) {
    p->Extension = lifeExtension(group, drawn);
  }
  if (group.Motion) startMotion(*p, group, drawn, later);
  if (files && !files->Shown.Path.empty()) showOwnPicture(*p, *files, drawn);
  if (group.MakesOrTrails()) attachFamily(*p, group, effets, source);
  effets.Add(std::move(p));
}

}  // namespace

int64_t SpawnEffect(TEffets& Effets, const EffectDescription& Effect, const TVecteur& Position,
                    int64_t Most) {
  Effets.BeginSpawn();
  Draws drawn;
  int64_t made = 0;
  for (const EffectGroup& group : Effect.Groups) {
    for (int32_t n = 0; n < group.Count && made < Most; ++n, ++made) {
      spawnDescribed(Effets, group, group.FirstIndex + n, Position, drawn);
    }
  }
  return made;
}

void SpawnParticle(TEffets& Effets, const EffectGroup& Group, int32_t Index,
                   const TVecteur& Position, const std::shared_ptr<ChildSource>& Source) {
  Draws drawn;
  spawnDescribed(Effets, Group, Index, Position, drawn, true, Source);
}

void SpawnChild(TEffets& Effets, const EffectGroup& Group, int32_t Index, const ParentState& Parent,
                const std::shared_ptr<ChildSource>& Source) {
  Draws drawn;
  spawnDescribed(Effets, Group, Index, Parent.Position, drawn, true, Source, &Parent);
}
