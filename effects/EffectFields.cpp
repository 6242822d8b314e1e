/*
 * Holds the fields of the effect format as one constant table and answers from it: the whole list,
 * one field by scope and name, or the keys that a given table accepts. EffectFields and
 * FindEffectField read the rows directly, while FieldKeys sorts them by owner on its first call
 * and afterwards only looks up. Row order is part of the result, since both the list and the key
 * vectors follow it. What is handed out refers to static storage that is not changed once made, so
 * callers may keep the pointers and views.
 */
#include "effects/EffectFields.h"

#include <cstdint>
#include <map>
#include <utility>

namespace {

// The rows below hold spans over these word arrays, so the arrays must last as long as the table
// does. A span takes its length from the array, so a word added here reaches the blend row without
// a change there. The words are bare, while a row's default carries the quotes a file would have.
constexpr const char* kBlendWords[] = {"add", "alpha", "premultiplied"};
constexpr const char* kSortWords[] = {"none", "far_first"};
// These words are not all that the facing field takes: its help also allows a table with a normal.
// Its default, "as billboard", is a description and not one of the words, so it can't be looked up
// here.
constexpr const char* kFacingWords[] = {"camera", "ground", "upright", "velocity"};
// Used by the on_hit part of collide. The group's own on_hit is a table that describes children
// and has no word list.
constexpr const char* kHitWords[] = {"bounce", "die", "stick"};

// Both ends are allowed: 1 and 10000 pass, 0 and 10001 do not. It bounds one number at a time; the
// 20000 for a whole file stands only in the help of count and is not expressed by this range. The
// waves of start_delay and the children of on_birth, on_death and on_hit share it, so a change
// here moves their limits too.
constexpr FieldRange kCountRange{1, 10000, ""};
// Two rows rest on this limit without naming it: 64 columns by 64 rows make 4096 frames, the top
// of picture.frames, and as start_frame counts from 0 its top is 4095. Change all three together.
constexpr FieldRange kAcrossRange{1, 64, ""};  // columns or rows of a flipbook
// The last member excludes the low end, so 0 is refused and 0.001 is accepted. It serves
// size.divisor, which the picture's pixels are divided by, so that a zero never gets that far. The
// high end stays allowed.
constexpr FieldRange kPositive{0, 1e9L, "", true};

using K = FieldKind;

// clang-format off
const EffectField kFields[] = {
  // Name, kind, range, default, section, help[, words][, scope][, example]
  {"group", K::Groups, {}, "", "Effect", "one [[group]] table per run of particles", {}, FieldScope::File},
  {"looping", K::Flag, {}, "false", "Effect", "starts again every round (its longest emission) until its key is pressed again", {}, FieldScope::File},

  {"count", K::Whole, kCountRange, "", "Particles", "particles in the group (20000 for the whole file)"},
  {"first_index", K::Whole, {0, 1000000, ""}, "0", "Particles", "index of the first particle; the indices run on from it"},
  {"kind", K::Whole, {INT32_MIN, INT32_MAX, ""}, "0", "Particles", "a tag kept on the particle; nothing reads it"},
  {"picture", K::Picture, {}, "", "Picture", "one of the fifteen pictures, a picture file's path, a flipbook, or { choose = [...], weights = [...] }"},
  {"picture.file", K::Path, {}, "", "Picture", "the flipbook's picture file"},
  {"picture.columns", K::Whole, kAcrossRange, "", "Picture", "frames across the flipbook"},
  {"picture.rows", K::Whole, kAcrossRange, "", "Picture", "frames down the flipbook"},
  {"picture.frames", K::Whole, {1, 4096, ""}, "columns x rows", "Picture", "frames used, from the top left"},
  {"picture.fps", K::Number, {0, 1000, "", true}, "", "Picture", "frames a second (or over_life)"},
  {"picture.over_life", K::Flag, {}, "false", "Picture", "the frames spread over the particle's life"},
  {"picture.loop", K::Flag, {}, "true", "Picture", "starts the frames again at the end"},
  {"picture.start_frame", K::Whole, {0, 4095, ""}, "0", "Picture", "the first frame shown, or \"random\""},
  {"size", K::Table, {}, "", "Picture", "the quad's size: the picture's pixels over divisor x scale", {}, FieldScope::Group, "{ divisor = 800 }"},
  {"size.divisor", K::Number, kPositive, "", "Picture", "picture pixels per world unit"},
  {"size.picture", K::Picture, {}, "the shown picture", "Picture", "the picture whose pixel size counts"},
  {"size.scale", K::Value, {1e-3L, 1e3L, ""}, "1", "Picture", "multiplies the divisor (a 32-bit float)"},
  {"size.across", K::Value, {0, 10000, "", true}, "", "Picture", "the picture's longer side in world units, instead of divisor and scale"},
  {"billboard", K::Flag, {}, "true", "Picture", "faces the camera; false lies flat"},
  {"lifetime", K::Value, kSecondsRange, "", "Life", "seconds the particle lives"},
  {"fade_in", K::Value, kSecondsRange, "0", "Life", "seconds the opacity rises over"},
  {"fade_out", K::Value, kSecondsRange, "0", "Life", "seconds the opacity falls over, at the end"},
  {"max_alpha", K::Value, kUnitRange, "1", "Life", "opacity of the hold phase"},
  {"start_delay", K::Delay, kSecondsRange, "0", "Life", "seconds from the key to the start"},
  {"start_delay.every", K::Whole, kCountRange, "1", "Life", "particles per wave of the delay"},
  {"start_delay.step", K::Number, kSecondsRange, "", "Life", "seconds between waves"},
  {"position", K::Vector, kDistanceRange, "[0, 0, 0]", "Motion", "added to where the effect is spawned"},
  {"orbit_offset", K::Vector, kDistanceRange, "[0, 0, 0]", "Motion", "where the quad sits after the spin turns it"},
  {"velocity", K::Vector, kDistanceRange, "[0, 0, 0]", "Motion", "units a second"},
  {"acceleration", K::Vector, kDistanceRange, "[0, 0, 0]", "Motion", "units a second squared"},
  {"spin_angle", K::Value, kDistanceRange, "0", "Motion", "degrees about the vertical axis; exactly 0 never spins"},
  {"spin_step", K::Value, kDistanceRange, "0", "Motion", "degrees added to the spin at each update"},
  {"shift", K::Pair, kDistanceRange, "[0, 0]", "Motion", "the quad's centre along its own right and up"},
  {"colour0", K::Colour, kUnitRange, "[1, 1, 1]", "Colour", "upper left corner"},
  {"colour1", K::Colour, kUnitRange, "[0, 0, 0]", "Colour", "upper right corner; [0, 0, 0] takes the corner before"},
  {"colour2", K::Colour, kUnitRange, "[0, 0, 0]", "Colour", "lower right corner; [0, 0, 0] takes the corner before"},
  {"colour3", K::Colour, kUnitRange, "[0, 0, 0]", "Colour", "lower left corner; [0, 0, 0] takes the corner before"},
  {"draws", K::Names, {}, "the order of the file", "Draws", "the order of the group's random draws"},
  {"colour_over_life", K::ColourCurve, kUnitRange, "", "Over life", "multiplies the corner colours", {}, FieldScope::Group, "[[0, [1, 0.9, 0.5]], [1, [0.2, 0.2, 0.2]]]"},
  {"alpha_over_life", K::Curve, kUnitRange, "", "Over life", "multiplies the opacity", {}, FieldScope::Group, "[[0, 0], [0.1, 1], [1, 0]]"},
  {"size_over_life", K::Curve, {0, 1000, ""}, "", "Over life", "multiplies the quad's width and height", {}, FieldScope::Group, "[[0, 0.5], [1, 3]]"},
  {"roll", K::Value, kDistanceRange, "0", "Motion", "degrees in the quad's own plane"},
  {"roll_rate", K::Value, kDistanceRange, "0", "Motion", "degrees a second added to the roll"},
  {"drag", K::Value, kUnitRange, "0", "Motion", "share of the velocity lost per second"},
  {"blend", K::Choice, {}, "\"add\"", "Drawing", "how the colour meets what is behind", kBlendWords},
  {"sort", K::Choice, {}, "\"none\"", "Drawing", "far_first: drawn far to near each frame", kSortWords},
  {"emit", K::Table, {}, "", "Particles", "the particles start over time", {}, FieldScope::Group, "{ rate = 60, duration = 2 }"},
  {"emit.rate", K::Number, {0, 10000, "", true}, "", "Particles", "particles a second"},
  {"emit.duration", K::Number, {0, 60, " s", true}, "count / rate", "Particles", "seconds the emission lasts"},
  {"emit.jitter", K::Number, kUnitRange, "0", "Particles", "each start moved later by up to this share of the period"},
  {"facing", K::Choice, {}, "as billboard", "Drawing", "which way the quad turns, or { normal = [x, y, z] }: a fixed plane", kFacingWords},
  {"stretch", K::Number, kSecondsRange, "0", "Drawing", "seconds of motion added to a velocity streak's length"},
  {"spin_rate", K::Value, kDistanceRange, "none", "Motion", "degrees a second added to the spin, whatever the frame rate"},
  {"orbit_axis", K::Vector, kDistanceRange, "[0, 1, 0]", "Motion", "fixed: the axis the spin turns orbit_offset about"},
  {"speed_over_life", K::Curve, {0, 1000, ""}, "", "Over life", "multiplies the speed along the velocity", {}, FieldScope::Group, "[[0, 1], [1, 0.2]]"},
  {"turbulence", K::Table, {}, "", "Motion", "a smooth swirl that moves the particle", {}, FieldScope::Group, "{ strength = 1, scale = 2, speed = 0.5 }"},
  {"turbulence.strength", K::Number, {0, 1e4L, ""}, "", "Motion", "its typical speed, units a second"},
  {"turbulence.scale", K::Number, {1e-3L, 1e6L, ""}, "1", "Motion", "the size of a swirl, world units"},
  {"turbulence.speed", K::Number, {0, 1e3L, ""}, "0", "Motion", "how fast the swirl changes, waves a second"},
  {"collide", K::Table, {}, "", "Motion", "a ground plane the particle never goes below", {}, FieldScope::Group, "{ height = 0, bounce = 0.4, friction = 0.3, on_hit = \"bounce\" }"},
  {"collide.height", K::Number, kDistanceRange, "0", "Motion", "the plane's height"},
  {"collide.bounce", K::Number, kUnitRange, "0.4", "Motion", "share of the speed into the plane sent back"},
  {"collide.friction", K::Number, kUnitRange, "0.3", "Motion", "share of the speed along the plane lost at a hit"},
  {"collide.on_hit", K::Choice, {}, "\"bounce\"", "Motion", "what a hit does", kHitWords},
  {"shape", K::Table, {}, "", "Motion", "where the particles start about position"},
  {"shape.sphere", K::Number, {0, 1e6L, ""}, "", "Motion", "a ball of this radius"},
  {"shape.circle", K::Number, {0, 1e6L, ""}, "", "Motion", "a horizontal ring of this radius"},
  {"shape.box", K::Vector, {0, 1e6L, ""}, "", "Motion", "fixed: a box of these edges"},
  {"shape.cone", K::Number, {0, 180, ""}, "", "Motion", "a cone of this half opening in degrees, up"},
  {"shape.radius", K::Number, {}, "0", "Motion", "the cone's base, 0 to 1e6"},
  {"shape.surface", K::Flag, {}, "false", "Motion", "starts on the surface (true for a circle)"},
  {"name", K::Path, {}, "none", "Children", "how events name the group"},
  {"child", K::Flag, {}, "false", "Children", "made only by other groups' events, never at the key"},
  {"on_birth", K::Table, {}, "none", "Children", "children where the particle starts", {}, FieldScope::Group, "{ group = \"sparks\", count = 40 }"},
  {"on_birth.group", K::Path, {}, "", "Children", "the name of the group the children are of"},
  {"on_birth.count", K::Whole, kCountRange, "", "Children", "children made at once"},
  {"on_birth.inherit_velocity", K::Number, {-1, 1, ""}, "0", "Children", "share of the parent's velocity added to the child's"},
  {"on_birth.inherit_colour", K::Flag, {}, "false", "Children", "the child's colours times the parent's"},
  {"on_death", K::Table, {}, "none", "Children", "children where the particle dies", {}, FieldScope::Group, "{ group = \"sparks\", count = 40 }"},
  {"on_death.group", K::Path, {}, "", "Children", "the name of the group the children are of"},
  {"on_death.count", K::Whole, kCountRange, "", "Children", "children made at once"},
  {"on_death.inherit_velocity", K::Number, {-1, 1, ""}, "0", "Children", "share of the parent's velocity added to the child's"},
  {"on_death.inherit_colour", K::Flag, {}, "false", "Children", "the child's colours times the parent's"},
  {"while_alive", K::Table, {}, "none", "Children", "children along the particle's path as it flies", {}, FieldScope::Group, "{ group = \"smoke\", rate = 30 }"},
  {"while_alive.group", K::Path, {}, "", "Children", "the name of the group the children are of"},
  {"while_alive.rate", K::Number, {0, 1000, " a second", true}, "", "Children", "children a second of the particle's age"},
  {"while_alive.inherit_velocity", K::Number, {-1, 1, ""}, "0", "Children", "share of the parent's velocity added to the child's"},
  {"while_alive.inherit_colour", K::Flag, {}, "false", "Children", "the child's colours times the parent's"},
  {"on_hit", K::Table, {}, "none", "Children", "children where the particle lands on its ground plane (needs collide)", {}, FieldScope::Group, "{ group = \"sparks\", count = 40 }"},
  {"on_hit.group", K::Path, {}, "", "Children", "the name of the group the children are of"},
  {"on_hit.count", K::Whole, kCountRange, "", "Children", "children made at once"},
  {"on_hit.inherit_velocity", K::Number, {-1, 1, ""}, "0", "Children", "share of the parent's velocity after the hit added to the child's"},
  {"on_hit.inherit_colour", K::Flag, {}, "false", "Children", "the child's colours times the parent's"},
  {"trail", K::Table, {}, "none", "Trail", "a strip through the particle's last places", {}, FieldScope::Group, "{ length = 0.4, width = 0.2 }"},
  {"trail.length", K::Number, {0, 10, " s", true}, "", "Trail", "seconds of the particle's age behind it"},
  {"trail.width", K::Number, {0, 1000, "", true}, "", "Trail", "world units across"},
  {"trail.picture", K::Picture, {}, "plain", "Trail", "stretched along the trail; one of the fifteen or a file"},
  {"trail.width_over_trail", K::Curve, {0, 1000, ""}, "", "Trail", "multiplies the width from the particle (0) to the end (1)", {}, FieldScope::Group, "[[0, 1], [1, 0]]"},
  {"trail.alpha_over_trail", K::Curve, kUnitRange, "", "Trail", "multiplies the particle's opacity along the trail", {}, FieldScope::Group, "[[0, 1], [1, 0]]"},
  {"trail.colour_over_trail", K::ColourCurve, kUnitRange, "", "Trail", "multiplies the particle's colour along the trail", {}, FieldScope::Group, "[[0, [1, 1, 1]], [1, [1, 0.5, 0]]]"},
};
// clang-format on

}  // namespace

// The span takes its length from the array, so a new row needs no count updated. Rows of both
// scopes are in it, the file's "group" and "looping" first, and so are parts such as
// "size.divisor"; a caller that wants one scope or only top-level fields has to filter, or ask
// FieldKeys.
std::span<const EffectField> EffectFields() {
  return kFields;
}

// Takes the full dotted name: "size.divisor" is found, "divisor" alone is not. The scope counts as
// much as the name, so "looping" asked for with the default Group scope gives null, because its
// row belongs to File. The pointer leads into the table itself and is not the caller's to free.
const EffectField* FindEffectField(std::string_view name, FieldScope scope) {
  for (const EffectField& field : kFields) {
    // The name is compared by its characters, case included. The first match ends the search, so a
    // name must be unique within its scope: a second row with the same pair would never be
    // returned here, though FieldKeys would list its key twice.
    if (field.Scope == scope && name == field.Name) return &field;
  }
  return nullptr;
}

// Made once, whole, so that lookups never change it.
const std::vector<std::string_view>& FieldKeys(FieldScope scope, std::string_view owner) {
  using Owner = std::pair<FieldScope, std::string_view>;
  // C++ runs the initialiser of a local static once, even when several threads make the first call
  // together, and the map is const from then on, so later calls need no lock. Owners and keys are
  // views into the names of the rows, which are string literals, so no characters are copied and
  // no view can dangle.
  static const std::map<Owner, std::vector<std::string_view>> keys = [] {
    std::map<Owner, std::vector<std::string_view>> made;
    for (const EffectField& field : kFields) {
      const std::string_view name = field.Name;
      // The last dot splits the name, so a part of a part would get its whole prefix as owner:
      // "a.b.c" would be key "c" of owner "a.b". For "size.divisor" the dot is at 4, which gives
      // owner "size" and key "divisor".
      const size_t dot = name.rfind('.');
      // A name without a dot belongs to the top level of its scope. A table therefore shows up
      // twice: "size" is a key of the top level, and also the owner under which its parts are
      // gathered.
      const std::string_view parent = dot == std::string_view::npos ? "" : name.substr(0, dot);
      const std::string_view key = dot == std::string_view::npos ? name : name.substr(dot + 1);
      // The first key of an owner creates its vector, and later ones are appended, so each list
      // keeps the order of the rows even if an owner's rows are not next to each other. Group
      // scope with owner "size" ends as divisor, picture, scale, across. The scope in the map's
      // key keeps a file's fields out of a group's list.
      made[{field.Scope, parent}].push_back(key);
    }
    return made;
  }();
  // The function returns a reference, so the empty answer needs an object that outlives the call;
  // a plain local would be gone by the time the caller read it.
  static const std::vector<std::string_view> none;
  // A find leaves the map as it is, where operator[] would add an entry and does not compile on a
  // const map. The owner is only compared, so its characters need to last no longer than this
  // call.
  const auto found = keys.find({scope, owner});
  // Both sides are const vectors with a lasting place, so the conditional yields a reference and
  // copies nothing; a temporary on either side would leave the caller with a dangling one. An
  // unknown owner and a field without parts, such as "count", both give the empty list, so
  // emptiness alone does not tell a caller that a name is wrong.
  return found == keys.end() ? none : found->second;
}
