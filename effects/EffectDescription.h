// An effect written in a file instead of in code: groups of particles whose fields are fixed
// values or built from random draws made in a stated order. ReadEffectDescription reads one
// from TOML text and checks it whole; a mistake comes back with its file, line and column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effects/ChildEvents.h"
#include "effects/Motion.h"
#include "effects/OverLife.h"
#include "effects/StartShape.h"
#include "effects/Trail.h"
#include "maths/Vecteur.h"
#include "particles/Particule.h"

// One number of a particle: fixed, or a whole number drawn with RandomBetween(Low, High)
// (High excluded) and divided by Divisor in extended precision.
struct EffectValue {
  int32_t Draw = -1;  // -1: Fixed; otherwise the place of its draw in the group's order
  long double Fixed = 0;
  long double Divisor = 1;
  bool Radians = false;  // the value is a number of degrees, turned into radians
};

// Three numbers of a particle, in one of three shapes.
struct EffectVector {
  enum class Shape {
    Components,  // x, y, z each an EffectValue
    Cycle,       // fixed vectors taken in turn by the particle's index
    Throw,       // (Speed cos Heading, Rise sin Elevation, Speed sin Heading), angles in degrees
    Outward,     // Speed along the group's shape's outward direction at the particle's start
  };
  Shape Form = Shape::Components;
  std::array<EffectValue, 3> Components;
  std::vector<TVecteur> Cycle;
  EffectValue Speed, Rise, Heading, Elevation;
};

struct GroupPictures;  // effects/FilePictures.h

// One picture of picture = { choose = [...] }: one of the fifteen, or a file or a flipbook of
// the user's own (Files), drawn with a chance of Weight over the weights' sum.
struct PictureChoice {
  size_t Picture = 0;  // into TEffets::PictureNames(), when Files is null
  std::shared_ptr<GroupPictures> Files;
  long double Weight = 1;
};

struct EffectDraw {
  int32_t Low = 0;
  int32_t High = 0;   // excluded, as in RandomBetween
  bool Real = false;  // { between = [From, To] }: a real number from From up to To instead
  long double From = 0;
  long double To = 0;
};

// A group whose particles start over time rather than all at the key: Rate a second for
// Seconds, each start moved later by up to Jitter of the period at random.
struct EffectEmission {
  bool On = false;
  long double Rate = 0;     // particles a second
  long double Seconds = 0;  // how long one emission lasts: emit.duration, or count / rate
  long double Jitter = 0;   // 0 to 1, of the period 1 / Rate
};

// A run of particles made one after the other, index FirstIndex to FirstIndex + Count - 1.
struct EffectGroup {
  int32_t Count = 0;
  int32_t FirstIndex = 0;
  int32_t Kind = 0;             // the particle's tag; nothing reads it
  int32_t Place = 0;            // its place among the file's groups, from 0
  size_t Picture = 0;           // into TEffets::PictureNames()
  size_t SizePicture = 0;       // the picture whose pixel size, over the divisor, sizes the quad
  long double SizeDivisor = 1;  // picture pixels per world unit, before the scale
  EffectValue SizeScale;        // multiplies the divisor; held as a 32-bit float
  bool Billboard = true;        // false: flat in the horizontal plane
  EffectValue Lifetime, FadeIn, FadeOut, MaxAlpha;
  long double DelayFixed = 0;  // seconds, when DelayEvery is 0
  int32_t DelayEvery = 0;      // otherwise (index div DelayEvery) x DelayStep seconds
  long double DelayStep = 0;
  EffectVector Position;  // added to the point where the effect is spawned
  EffectVector OrbitOffset, Velocity, Acceleration;
  EffectValue SpinAngle, SpinStep, ShiftX, ShiftY;
  std::array<EffectVector, 4> CornerColours;
  std::vector<EffectDraw> Draws;  // made in this order for every particle
  // Pictures of the user's own and flipbooks; null when the group names only the fifteen.
  std::shared_ptr<GroupPictures> Files;

  // Changes over the particle's life and how it is drawn; none of them by default.
  std::shared_ptr<const OverLife> Curves;  // null: no curve over life
  EffectValue Roll, RollRate, Drag;        // degrees, degrees per second, share per second
  ParticleBlend Blend = ParticleBlend::Add;
  uint32_t FarFirstSet = 0;  // not 0: drawn far to near among the particles of this number
  EffectValue DelayDrawn;    // a drawn start delay, when its Draw is not -1
  EffectEmission Emit;       // Count particles over Emit.Seconds, when Emit.On

  // Shape and direction; none of them by default. Each particle draws, after the draws of
  // 'draws': one number for Choices, kShapeDraws for Shape, one for the turbulence's seed.
  std::shared_ptr<const MotionRules> Motion;  // null: moved and faced as the engine does
  EffectValue SpinRate;                       // degrees a second, when SpinRateOn
  bool SpinRateOn = false;
  StartShape Shape;                    // where the particles start about Position
  std::vector<PictureChoice> Choices;  // picture = { choose = [...] }; empty: 'picture' alone
  bool SizeByChoice = false;           // each choice sizes its own quad (no 'size.picture')
  EffectValue SizeAcross;              // the sizing picture's longer side, world units,
  bool SizeAcrossOn = false;           // when SizeAcrossOn

  // Effects that make effects (effects/Children, effects/Trail).
  std::string Name;                        // 'name': how events name the group; "" when none
  bool Child = false;                      // made only by other groups' events, never at the key
  GroupEvents Events;                      // what its particles make at their events
  std::shared_ptr<const TrailLook> Trail;  // null: no trail

  // Whether the particles need a FileParticle: a curve, a roll, a drag or a blend.
  bool ChangesOverLife() const;
  bool MakesOrTrails() const { return Events.Any() || Trail != nullptr; }
};

struct EffectDescription {
  std::vector<EffectGroup> Groups;  // made in this order: the first group is drawn first
  bool Looping = false;           // starts again every RoundSeconds until its key is pressed again
  long double RoundSeconds = 0;   // the longest emission of its groups
  int32_t ParticleCount() const;  // in one round
  bool Emits() const;             // a group starts over time, or the effect loops
  bool MakesChildren() const;     // a group's particles make children at their events
};

// Where a description went wrong. Line and Column count from 1; both are 0 when the fault
// belongs to the whole file (it cannot be read, it is too large).
struct EffectFileError {
  std::string File;
  uint32_t Line = 0;
  uint32_t Column = 0;
  std::string Reason;

  std::string Describe() const;  // "file:line:column: reason", or "file: reason"
};

// Reads and checks a whole description. On any fault returns false, fills error and leaves
// description as it was.
bool ReadEffectDescription(std::string_view text, const std::string& file,
                           EffectDescription& description, EffectFileError& error);

// The same from a file on disk, refused above kLargestEffectFile bytes.
constexpr size_t kLargestEffectFile = 1 << 20;
bool LoadEffectFile(const std::string& path, EffectDescription& description,
                    EffectFileError& error);
