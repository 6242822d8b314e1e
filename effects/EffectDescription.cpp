#include "effects/EffectDescription.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/EffectFields.h"
#include "effects/FilePictures.h"
#include "effects/KeyDepthScan.h"
#include "effects/MessageText.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"

namespace {

// Bounds that keep a file from asking for more than the program can sensibly do.
constexpr size_t kMostGroups = 64;
constexpr int64_t kMostInGroup = 10000;
constexpr int64_t kMostParticles = 20000;  // per key press
constexpr int64_t kLastIndex = 1000000;
constexpr size_t kLongestCycle = 64;
constexpr long double kLongestSeconds = 60;
constexpr long double kFarthest = 1e6;              // world units, units per second, degrees
constexpr size_t kLongestLibraryReason = 200;       // characters of the TOML library's message
constexpr long double kFewestPixelsPerUnit = 0.1L;  // size.divisor x size.scale
constexpr size_t kMostStops = 16;                   // of a curve over life
constexpr size_t kLongestName = 64;                 // bytes of a group's 'name'
constexpr int32_t kDeepestChildren = 4;             // generations below a group made at the key
constexpr long double kMostChildRate = 1000;        // while_alive children a second
constexpr long double kLongestTrail = 10;           // seconds

// Thrown inside the reader, caught once at its edge.
struct Problem {
  toml::source_position At;
  std::string Reason;
};

[[noreturn]] void fail(const toml::source_region& where, std::string reason) {
  throw Problem{where.begin, std::move(reason)};
}

std::string named(std::string_view name) {
  return QuoteForMessage(name);
}

std::string show(long double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6Lg", value);
  return text;
}

// The closed interval a value must stay in, and how to say so: the field table's.
using Range = FieldRange;

constexpr Range kSeconds = kSecondsRange;
constexpr Range kUnit = kUnitRange;
constexpr Range kDistance = kDistanceRange;

// A value beside the bound it is nearest, with the digits that tell the two apart.
std::string outOf(long double value, const Range& range) {
  return NumberApart(value, value < (range.Low + range.High) / 2 ? range.Low : range.High);
}

std::string within(const Range& range) {
  return "from " + show(range.Low) + " to " + show(range.High) + range.Unit;
}

// The fields a table takes, from the field table: checked by onlyKeys, named in its messages.
const std::vector<std::string_view>& fileFields() {
  return FieldKeys(FieldScope::File);
}
const std::vector<std::string_view>& groupFields() {
  return FieldKeys(FieldScope::Group);
}
const std::vector<std::string_view>& partsOf(std::string_view owner) {
  return FieldKeys(FieldScope::Group, owner);
}

// The curves over life: field, parts of a value (a colour has three), the range of a value,
// the word for a value in messages, an example, and where the curve goes.
struct CurveField {
  const char* Name;
  size_t Parts;
  Range Limits;
  const char* ValueName;
  const char* Example;
  LifeCurve OverLife::*Curve;
};
const CurveField kCurveFields[] = {
    {"colour_over_life", 3, kUnit, "colour", "[[0, [1, 0.9, 0.5]], [1, [0.2, 0.2, 0.2]]]",
     &OverLife::Colour},
    {"alpha_over_life", 1, kUnit, "alpha", "[[0, 0], [0.1, 1], [1, 0]]", &OverLife::Alpha},
    {"size_over_life", 1, {0, 1000, ""}, "size", "[[0, 0.5], [1, 3]]", &OverLife::Size},
};

// The numbers of a particle that change it over its life; each fixed or drawn.
struct ChangeField {
  const char* Name;
  Range Limits;
  EffectValue EffectGroup::*Value;
};
const ChangeField kChangeFields[] = {
    {"roll", kDistance, &EffectGroup::Roll},           // degrees
    {"roll_rate", kDistance, &EffectGroup::RollRate},  // degrees per second
    {"drag", kUnit, &EffectGroup::Drag},               // share of the velocity per second
};

// A word of a closed list and what it means.
template <typename T>
struct Choice {
  const char* Word;
  T Meaning;
};
const Choice<ParticleBlend> kBlends[] = {{"add", ParticleBlend::Add},
                                         {"alpha", ParticleBlend::Alpha},
                                         {"premultiplied", ParticleBlend::Premultiplied}};
const Choice<bool> kSorts[] = {{"none", false}, {"far_first", true}};
const Choice<Facing> kFacings[] = {{"camera", Facing::Camera},
                                   {"ground", Facing::Ground},
                                   {"upright", Facing::Upright},
                                   {"velocity", Facing::Velocity}};
const Choice<GroundHit> kGroundHits[] = {
    {"bounce", GroundHit::Bounce}, {"die", GroundHit::Die}, {"stick", GroundHit::Stick}};
const CurveField kSpeedCurve = {"speed_over_life",    1,      {0, 1000, ""}, "speed",
                                "[[0, 1], [1, 0.2]]", nullptr};
constexpr size_t kMostChoices = 16;

// Each group that sorts its particles gets a number of its own for the engine, new at every
// reading, so that two groups, or two versions of one file, never sort into each other.
uint32_t nextFarFirstSet() {
  static uint32_t last = 0;
  return ++last;
}

// Edits (insertions, deletions, substitutions) from a to b.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string pictureList() {
  std::string list;
  for (const char* name : TEffets::PictureNames())
    list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// A random value met while reading a group, waiting for its place in the group's order.
struct Drawn {
  std::string Name;
  toml::source_region Where;
  EffectValue* Value;
  EffectDraw Draw;
};

class Reader {
 public:
  Reader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

  EffectDescription Read(const toml::table& root) {
    onlyKeys(root, fileFields(), "");
    const toml::node* groups = root.get("group");
    if (!groups || !groups->is_array_of_tables()) {
      const toml::source_region where = groups ? groups->source() : root.source();
      fail(where, "an effect needs at least one [[group]] table");
    }
    const toml::array& list = *groups->as_array();
    if (list.empty()) fail(list.source(), "an effect needs at least one [[group]] table");
    if (list.size() > kMostGroups) {
      fail(list[kMostGroups].source(), "more than " + std::to_string(kMostGroups) + " groups");
    }
    EffectDescription description;
    int64_t particles = 0;
    for (size_t g = 0; g < list.size(); ++g) {
      const toml::table& table = *list[g].as_table();
      description.Groups.push_back(readGroup(table, g + 1));
      particles += description.Groups.back().Count;
      if (particles > kMostParticles) {
        fail(table.source(),
             "the groups make more than " + std::to_string(kMostParticles) + " particles in all");
      }
    }
    readLooping(root, description);
    linkGroups(description);
    return description;
  }

 private:
  EffectGroup readGroup(const toml::table& table, size_t number) {
    onlyKeys(table, groupFields(), "");
    group_ = std::to_string(number);
    drawn_.clear();
    EffectGroup group;
    const bool child = readChild(table, group, number - 1);
    if (!child && (table.contains("count") || !table.contains("emit"))) {
      group.Count = static_cast<int32_t>(whole(need(table, "count"), "count", 1, kMostInGroup));
    }
    if (const toml::node* n = table.get("emit")) readEmission(*n, group);
    if (const toml::node* n = table.get("first_index")) {
      group.FirstIndex = static_cast<int32_t>(whole(*n, "first_index", 0, kLastIndex));
    }
    if (const toml::node* n = table.get("kind")) {
      group.Kind = static_cast<int32_t>(whole(*n, "kind", INT32_MIN, INT32_MAX));
    }
    group.Picture = shownPicture(need(table, "picture"), group);
    readSize(need(table, "size"), group);
    if (const toml::node* n = table.get("billboard")) group.Billboard = boolean(*n, "billboard");
    value(need(table, "lifetime"), "lifetime", kSeconds, group.Lifetime);
    optionalValue(table, "fade_in", kSeconds, group.FadeIn);
    optionalValue(table, "fade_out", kSeconds, group.FadeOut);
    group.MaxAlpha.Fixed = 1;
    optionalValue(table, "max_alpha", kUnit, group.MaxAlpha);
    if (const toml::node* n = table.get("start_delay")) readDelay(*n, group);
    optionalVector(table, "position", group.Position);
    optionalVector(table, "orbit_offset", group.OrbitOffset);
    optionalVector(table, "velocity", group.Velocity);
    optionalVector(table, "acceleration", group.Acceleration);
    optionalValue(table, "spin_angle", kDistance, group.SpinAngle);
    optionalValue(table, "spin_step", kDistance, group.SpinStep);
    if (const toml::node* n = table.get("shift")) readShift(*n, group);
    group.CornerColours[0].Components = {fixed(1), fixed(1), fixed(1)};
    for (size_t k = 0; k < 4; ++k) {
      const std::string name = "colour" + std::to_string(k);
      if (const toml::node* n = table.get(name)) readColour(*n, name, group.CornerColours[k]);
    }
    readChanges(table, group);
    readShapeAndDirection(table, group);
    readFamily(table, group, number - 1);
    orderDraws(table, group);
    return group;
  }

  // ---- Shape and direction: facing, spin rate, orbit axis, speed over life, turbulence,
  // ground hits, start shapes ----
  void readShapeAndDirection(const toml::table& table, EffectGroup& group) {
    auto rules = std::make_shared<MotionRules>();
    bool moves = false;
    if (const toml::node* n = table.get("facing")) moves |= readFacing(*n, table, group, *rules);
    if (const toml::node* n = table.get("stretch")) {
      rules->Stretch = static_cast<double>(inRange(*n, "stretch", kSeconds));
      if (rules->Face != Facing::Velocity) {
        fail(n->source(), "'stretch' lengthens a streak: it needs facing = \"velocity\"");
      }
    }
    if (const toml::node* n = table.get("spin_rate")) {
      if (const toml::node* step = table.get("spin_step")) {
        fail(step->source(),
             "a group takes 'spin_rate' (degrees a second) or 'spin_step' "
             "(degrees an update), not both");
      }
      value(*n, "spin_rate", kDistance, group.SpinRate);
      group.SpinRateOn = moves = true;
    }
    if (const toml::node* n = table.get("orbit_axis")) {
      if (const toml::node* step = table.get("spin_step")) {
        fail(step->source(), "'orbit_axis' turns the orbit with 'spin_rate', not 'spin_step'");
      }
      rules->OrbitAxis = direction(*n, "orbit_axis");
      rules->Orbit = moves = true;
    }
    if (const toml::node* n = table.get("speed_over_life")) {
      readCurve(*n, kSpeedCurve, rules->SpeedOverLife);
      moves = true;
    }
    if (const toml::node* n = table.get("turbulence")) {
      readTurbulence(*n, rules->Swirl);
      moves = true;
    }
    if (const toml::node* n = table.get("collide")) {
      readGround(*n, rules->Ground);
      moves = true;
    }
    if (const toml::node* n = table.get("shape")) readShape(*n, group.Shape);
    if (group.Velocity.Form == EffectVector::Shape::Outward &&
        group.Shape.Form == StartShape::Kind::None) {
      fail(table.get("velocity")->source(),
           "'velocity.outward' points away from the group's 'shape': give a 'shape'");
    }
    if (moves) group.Motion = std::move(rules);
  }

  // Whether the facing needs the particle's extension: camera and ground are the billboard's.
  bool readFacing(const toml::node& node, const toml::table& table, EffectGroup& group,
                  MotionRules& rules) {
    if (const toml::node* b = table.get("billboard")) {
      fail(b->source(), "'facing' says what 'billboard' says and more: give only 'facing'");
    }
    if (const toml::table* plane = node.as_table()) {
      onlyKeys(*plane, {"normal"}, "facing.");
      rules.Face = Facing::Normal;
      rules.Normal = direction(need(*plane, "normal", "facing."), "facing.normal");
      PlaneAxes(rules);
      return true;
    }
    if (!node.is_string()) {
      fail(node.source(),
           "'facing' must be one of 'camera', 'ground', 'upright', 'velocity', "
           "or { normal = [x, y, z] }");
    }
    rules.Face = choice(node, "facing", kFacings);
    group.Billboard = rules.Face != Facing::Ground;  // the others turn from the camera's view
    return rules.Face == Facing::Upright || rules.Face == Facing::Velocity;
  }

  // Three fixed numbers, not all 0, made one unit long.
  TVecteur direction(const toml::node& node, const std::string& name) {
    const toml::array* three = node.as_array();
    if (!three || three->size() != 3) fail(node.source(), named(name) + " must be [x, y, z]");
    long double v[3];
    for (size_t k = 0; k < 3; ++k) v[k] = inRange((*three)[k], name, kDistance);
    const long double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 1e-9L)) fail(node.source(), named(name) + " needs a direction, not [0, 0, 0]");
    return VecMake(v[0] / length, v[1] / length, v[2] / length);
  }

  void readTurbulence(const toml::node& node, Turbulence& swirl) {
    const toml::table* table = node.as_table();
    if (!table) {
      fail(node.source(),
           "'turbulence' must be a table such as { strength = 1, scale = 2, speed = 0.5 }");
    }
    onlyKeys(*table, {"strength", "scale", "speed"}, "turbulence.");
    swirl.On = true;
    swirl.Strength = static_cast<double>(
        inRange(need(*table, "strength", "turbulence."), "turbulence.strength", {0, 1e4L, ""}));
    if (const toml::node* n = table->get("scale")) {
      swirl.Scale = static_cast<double>(inRange(*n, "turbulence.scale", {1e-3L, 1e6L, ""}));
    }
    if (const toml::node* n = table->get("speed")) {
      swirl.Speed = static_cast<double>(inRange(*n, "turbulence.speed", {0, 1e3L, ""}));
    }
  }

  void readGround(const toml::node& node, GroundPlane& ground) {
    const toml::table* table = node.as_table();
    if (!table) {
      fail(node.source(),
           "'collide' must be a table such as { height = 0, bounce = 0.4, "
           "friction = 0.3, on_hit = \"bounce\" }");
    }
    onlyKeys(*table, {"height", "bounce", "friction", "on_hit"}, "collide.");
    ground.On = true;
    if (const toml::node* n = table->get("height")) {
      ground.Height = static_cast<double>(inRange(*n, "collide.height", kDistance));
    }
    if (const toml::node* n = table->get("bounce")) {
      ground.Bounce = static_cast<double>(inRange(*n, "collide.bounce", kUnit));
    }
    if (const toml::node* n = table->get("friction")) {
      ground.Friction = static_cast<double>(inRange(*n, "collide.friction", kUnit));
    }
    if (const toml::node* n = table->get("on_hit")) {
      ground.OnHit = choice(*n, "collide.on_hit", kGroundHits);
    }
  }

  // One of sphere = r, circle = r, box = [x, y, z], cone = degrees (with radius = r); and
  // surface = true to start on its surface.
  void readShape(const toml::node& node, StartShape& shape) {
    const toml::table* table = node.as_table();
    constexpr const char* kForms =
        "'shape' must be one of { sphere = r }, { circle = r }, { box = [x, y, z] } or "
        "{ cone = degrees, radius = r }, each with surface = true or false";
    if (!table) fail(node.source(), kForms);
    onlyKeys(*table, {"sphere", "circle", "box", "cone", "radius", "surface"}, "shape.");
    const Range size{0, kFarthest, ""};
    int forms = 0;
    if (const toml::node* n = table->get("sphere")) {
      shape.Form = StartShape::Kind::Sphere;
      shape.Radius = inRange(*n, "shape.sphere", size);
      ++forms;
    }
    if (const toml::node* n = table->get("circle")) {
      shape.Form = StartShape::Kind::Circle;
      shape.Radius = inRange(*n, "shape.circle", size);
      shape.Surface = true;  // a ring, unless surface = false makes it a disc
      ++forms;
    }
    if (const toml::node* n = table->get("box")) {
      shape.Form = StartShape::Kind::Box;
      const toml::array* three = n->as_array();
      if (!three || three->size() != 3) fail(n->source(), "'shape.box' must be [x, y, z]");
      shape.Size =
          VecMake(inRange((*three)[0], "shape.box", size), inRange((*three)[1], "shape.box", size),
                  inRange((*three)[2], "shape.box", size));
      ++forms;
    }
    const toml::node* radius = table->get("radius");
    if (const toml::node* n = table->get("cone")) {
      shape.Form = StartShape::Kind::Cone;
      shape.Degrees = inRange(*n, "shape.cone", {0, 180, ""});
      if (radius) shape.Radius = inRange(*radius, "shape.radius", size);
      ++forms;
    } else if (radius) {
      fail(radius->source(), "'shape.radius' is the base of a cone: it needs 'shape.cone'");
    }
    const toml::node* surface = table->get("surface");
    if (surface) boolean(*surface, "shape.surface");
    if (forms != 1) fail(node.source(), kForms);
    if (surface) shape.Surface = boolean(*surface, "shape.surface");
  }

  // velocity = { outward = speed }: a number or a random value.
  void readOutward(const toml::table& table, EffectVector& vector) {
    onlyKeys(table, {"outward"}, "velocity.");
    vector.Form = EffectVector::Shape::Outward;
    value(*table.get("outward"), "velocity.outward", kDistance, vector.Speed);
  }

  // picture = { choose = [...], weights = [...] }: each a picture's name or path, or a flipbook.
  void readChoices(const toml::table& table, EffectGroup& group) {
    onlyKeys(table, {"choose", "weights"}, "picture.");
    const toml::node& node = *table.get("choose");
    const toml::array* list = node.as_array();
    if (!list || list->empty() || list->size() > kMostChoices) {
      fail(node.source(), "'picture.choose' must list 1 to " + std::to_string(kMostChoices) +
                              " pictures, such as [\"a.png\", \"b.png\"]");
    }
    for (const toml::node& entry : *list) {
      EffectGroup scratch;  // holds the entry's own files
      PictureChoice choice;
      if (const toml::table* book = entry.as_table()) {
        readFlipbook(*book, scratch);
      } else if (entry.is_string()) {
        choice.Picture = pictureOrFile(entry, "picture.choose", scratch, &GroupPictures::Shown);
      } else {
        fail(entry.source(),
             "each of 'picture.choose' must be a picture's name or path in "
             "quotes, or a flipbook { file = \"...\", ... }");
      }
      choice.Files = std::move(scratch.Files);
      group.Choices.push_back(std::move(choice));
    }
    const toml::node* weights = table.get("weights");
    if (!weights) return;
    const toml::array* numbers = weights->as_array();
    if (!numbers || numbers->size() != list->size()) {
      fail(weights->source(), "'picture.weights' must give one number to each of the " +
                                  std::to_string(list->size()) + " pictures");
    }
    long double sum = 0;
    for (size_t k = 0; k < numbers->size(); ++k) {
      group.Choices[k].Weight = inRange((*numbers)[k], "picture.weights", {0, 1e6L, ""});
      sum += group.Choices[k].Weight;
    }
    if (!(sum > 0)) fail(weights->source(), "'picture.weights' must not all be 0");
  }

  // looping = true: the effect starts again every round, as long as its longest emission.
  static void readLooping(const toml::table& root, EffectDescription& description) {
    for (const EffectGroup& group : description.Groups) {
      if (group.Emit.On) {
        description.RoundSeconds = std::max(description.RoundSeconds, group.Emit.Seconds);
      }
    }
    const toml::node* looping = root.get("looping");
    if (!looping) return;
    description.Looping = boolean(*looping, "looping");
    if (description.Looping && description.RoundSeconds == 0) {
      fail(looping->source(),
           "a looping effect needs a group with 'emit' (it starts again every "
           "longest emission)");
    }
  }

  // emit = { rate, duration, jitter }: the group's particles start over time. Without 'count'
  // they are rate x duration; with it, count at that rate, cut off by the duration if given.
  void readEmission(const toml::node& node, EffectGroup& group) {
    const toml::table* table = node.as_table();
    if (!table) fail(node.source(), "'emit' must be a table such as { rate = 60, duration = 2 }");
    onlyKeys(*table, partsOf("emit"), "emit.");
    EffectEmission& emit = group.Emit;
    emit.On = true;
    emit.Rate = positive(need(*table, "rate", "emit."), "emit.rate");
    if (emit.Rate > 10000) {
      fail(table->get("rate")->source(),
           "'emit.rate' must be at most 10000 a second, not " + NumberApart(emit.Rate, 10000));
    }
    if (const toml::node* n = table->get("jitter")) emit.Jitter = inRange(*n, "emit.jitter", kUnit);
    const toml::node* duration = table->get("duration");
    if (!duration && group.Count == 0) {
      fail(table->source(), "'emit' needs 'emit.duration', or the group's 'count'");
    }
    int64_t made = group.Count;
    if (duration) {
      emit.Seconds = inRange(*duration, "emit.duration", kSeconds);
      if (emit.Seconds == 0) fail(duration->source(), "'emit.duration' must be more than 0");
      const long double many = std::round(emit.Rate * emit.Seconds);
      made = many > kMostInGroup ? kMostInGroup + 1 : static_cast<int64_t>(many);
      if (group.Count > 0) made = std::min<int64_t>(made, group.Count);
    } else {
      emit.Seconds = group.Count / emit.Rate;
      if (emit.Seconds > kLongestSeconds) {
        fail(node.source(), "'emit' lasts " + show(emit.Seconds) + " s (count / rate); at most " +
                                show(kLongestSeconds) + " s");
      }
    }
    if (made < 1) {
      fail(node.source(), "'emit' makes no particle: rate x duration is " +
                              show(emit.Rate * emit.Seconds) + ", less than one");
    }
    if (made > kMostInGroup) {
      fail(node.source(), "'emit' makes more than " + std::to_string(kMostInGroup) +
                              " particles (rate x duration); at most " +
                              std::to_string(kMostInGroup) + " a group");
    }
    group.Count = static_cast<int32_t>(made);
  }

  // The curves over life, roll, roll rate and drag, blending and the order of drawing.
  void readChanges(const toml::table& table, EffectGroup& group) {
    auto curves = std::make_shared<OverLife>();
    bool anyCurve = false;
    for (const CurveField& field : kCurveFields) {
      if (const toml::node* n = table.get(field.Name)) {
        readCurve(*n, field, (*curves).*field.Curve);
        anyCurve = true;
      }
    }
    if (anyCurve) group.Curves = std::move(curves);
    for (const ChangeField& field : kChangeFields) {
      optionalValue(table, field.Name, field.Limits, group.*field.Value);
    }
    if (const toml::node* n = table.get("blend")) group.Blend = choice(*n, "blend", kBlends);
    if (const toml::node* n = table.get("sort"); n && choice(*n, "sort", kSorts)) {
      group.FarFirstSet = nextFarFirstSet();
    }
  }

  // 1 to 16 stops [t, value], t from 0 to 1 and increasing.
  void readCurve(const toml::node& node, const CurveField& field, LifeCurve& curve) {
    const std::string name = named(field.Name);
    const toml::array* stops = node.as_array();
    if (!stops) {
      fail(node.source(), name + " must be a list of [t, " + field.ValueName + "] stops, such as " +
                              field.Example);
    }
    if (stops->empty() || stops->size() > kMostStops) {
      fail(node.source(), name + " must have 1 to " + std::to_string(kMostStops) + " stops, not " +
                              std::to_string(stops->size()));
    }
    for (size_t k = 0; k < stops->size(); ++k) {
      const toml::node& entry = (*stops)[k];
      const std::string stop = "stop " + std::to_string(k + 1) + " of " + name + ": ";
      const toml::array* pair = entry.as_array();
      if (!pair || pair->size() != 2) {
        fail(entry.source(), stop + "must be [t, " + field.ValueName + "]");
      }
      LifeStop at;
      at.T = stopNumber((*pair)[0], stop + "t", kUnit);
      if (!curve.empty() && at.T <= curve.back().T) {
        fail((*pair)[0].source(),
             stop + "t must be more than the " + show(curve.back().T) + " of the stop before");
      }
      const toml::node& value = (*pair)[1];
      if (field.Parts == 3) {
        const toml::array* colour = value.as_array();
        if (!colour || colour->size() != 3) {
          fail(value.source(), stop + "the colour must be [red, green, blue]");
        }
        at.Value = VecMake(stopNumber((*colour)[0], stop + "red", field.Limits),
                           stopNumber((*colour)[1], stop + "green", field.Limits),
                           stopNumber((*colour)[2], stop + "blue", field.Limits));
      } else {
        const long double x = stopNumber(value, stop + field.ValueName, field.Limits);
        at.Value = VecMake(x, x, x);
      }
      curve.push_back(at);
    }
  }

  // A fixed number of a stop; what names the stop comes first in the message.
  long double stopNumber(const toml::node& node, const std::string& label, const Range& range) {
    const auto* decimal = node.as_floating_point();
    if (!node.is_number() || (decimal && !std::isfinite(decimal->get()))) {
      fail(node.source(), label + " must be a finite number");
    }
    const long double value = number(node, label);
    if (value < range.Low || value > range.High) {
      fail(node.source(), label + " must be " + within(range) + ", not " + outOf(value, range));
    }
    return value;
  }

  template <typename T, size_t N>
  static T choice(const toml::node& node, const std::string& name, const Choice<T> (&words)[N]) {
    std::string list;
    for (const Choice<T>& word : words) list += (list.empty() ? "" : ", ") + named(word.Word);
    const auto* text = node.as_string();
    if (text) {
      for (const Choice<T>& word : words) {
        if (text->get() == word.Word) return word.Meaning;
      }
    }
    fail(node.source(), named(name) + " must be one of " + list);
  }

  // The order of the random draws: every drawn value of the group once, as listed.
  void orderDraws(const toml::table& table, EffectGroup& group) {
    const toml::node* list = table.get("draws");
    if (!list) {  // in the order the values stand in the file
      std::vector<const Drawn*> inFile;
      for (const Drawn& drawn : drawn_) inFile.push_back(&drawn);
      std::stable_sort(inFile.begin(), inFile.end(), [](const Drawn* a, const Drawn* b) {
        const toml::source_position &p = a->Where.begin, &q = b->Where.begin;
        return p.line != q.line ? p.line < q.line : p.column < q.column;
      });
      for (const Drawn* drawn : inFile) place(*drawn, group);
      return;
    }
    const toml::array* names = list->as_array();
    if (!names) fail(list->source(), "'draws' must be a list of names, such as [\"velocity.x\"]");
    std::vector<bool> placed(drawn_.size(), false);
    for (const toml::node& entry : *names) {
      const auto* name = entry.as_string();
      if (!name) fail(entry.source(), "'draws' must list names in quotes");
      const auto found = std::find_if(drawn_.begin(), drawn_.end(),
                                      [&](const Drawn& d) { return d.Name == name->get(); });
      if (found == drawn_.end()) {
        fail(entry.source(), named(name->get()) + " is not a random value of group " + group_);
      }
      const size_t index = static_cast<size_t>(found - drawn_.begin());
      if (placed[index]) fail(entry.source(), named(name->get()) + " is listed twice in 'draws'");
      placed[index] = true;
      place(*found, group);
    }
    for (size_t i = 0; i < drawn_.size(); ++i) {
      if (!placed[i]) {
        fail(drawn_[i].Where,
             named(drawn_[i].Name) + " is drawn at random but missing from 'draws'");
      }
    }
  }

  static void place(const Drawn& drawn, EffectGroup& group) {
    drawn.Value->Draw = static_cast<int32_t>(group.Draws.size());
    group.Draws.push_back(drawn.Draw);
  }

  void readSize(const toml::node& node, EffectGroup& group) {
    const toml::table* table = node.as_table();
    if (!table) fail(node.source(), "'size' must be a table such as { divisor = 800 }");
    onlyKeys(*table, partsOf("size"), "size.");
    group.SizePicture = group.Picture;
    if (const toml::node* n = table->get("picture")) group.SizePicture = sizingPicture(*n, group);
    group.SizeByChoice = !group.Choices.empty() && !table->contains("picture");
    group.SizeScale.Fixed = 1;
    if (const toml::node* across = table->get("across")) {
      // The longer side in world units: the picture's pixels set only its proportions.
      for (const char* other : {"divisor", "scale"}) {
        if (const toml::node* n = table->get(other)) {
          fail(n->source(),
               "'size' takes 'across' (world units) or 'divisor' and 'scale' "
               "(picture pixels a unit), not both");
        }
      }
      value(*across, "size.across", {0, 10000, ""}, group.SizeAcross);
      if (across->is_number() && group.SizeAcross.Fixed == 0) {
        fail(across->source(), "'size.across' must be more than 0");
      }
      group.SizeAcrossOn = true;
      return;
    }
    group.SizeDivisor = positive(need(*table, "divisor", "size."), "size.divisor");
    if (const toml::node* n = table->get("scale")) {
      value(*n, "size.scale", {1e-3L, 1e3L, ""}, group.SizeScale);
    }
    checkQuadSize(need(*table, "divisor", "size."), group);
  }

  // Below kFewestPixelsPerUnit a quad covers the window with a flat rectangle, or overflows
  // and draws nothing: a picture of 1,000 pixels makes a quad of 10,000 units at most.
  void checkQuadSize(const toml::node& divisor, const EffectGroup& group) {
    long double scale = group.SizeScale.Fixed;
    if (!drawn_.empty() && drawn_.back().Value == &group.SizeScale) {
      const EffectDraw& draw = drawn_.back().Draw;
      scale = draw.Real ? draw.From : convert(draw.Low, group.SizeScale);
    }
    const long double perUnit = group.SizeDivisor * static_cast<float>(scale);
    if (perUnit < kFewestPixelsPerUnit) {
      fail(divisor.source(), "'size.divisor' times the smallest 'size.scale' is " +
                                 NumberApart(perUnit, kFewestPixelsPerUnit) + ", less than " +
                                 show(kFewestPixelsPerUnit) +
                                 " picture pixels a unit: the quads would be too large to draw");
    }
  }

  void readDelay(const toml::node& node, EffectGroup& group) {
    if (node.is_number()) {
      group.DelayFixed = inRange(node, "start_delay", kSeconds);
      return;
    }
    const toml::table* table = node.as_table();
    if (!table) {
      fail(node.source(),
           "'start_delay' must be seconds, { every = n, step = seconds } or "
           "{ between = [low, high] }");
    }
    if (table->contains("random") || table->contains("between")) {
      value(node, "start_delay", kSeconds, group.DelayDrawn);
      return;
    }
    onlyKeys(*table, partsOf("start_delay"), "start_delay.");
    group.DelayEvery = 1;
    if (const toml::node* n = table->get("every")) {
      group.DelayEvery = static_cast<int32_t>(whole(*n, "start_delay.every", 1, kMostInGroup));
    }
    group.DelayStep = inRange(need(*table, "step", "start_delay."), "start_delay.step", kSeconds);
    const int64_t lastWave = (int64_t{group.FirstIndex} + group.Count - 1) / group.DelayEvery;
    const long double last = static_cast<long double>(lastWave) * group.DelayStep;
    if (last > kLongestSeconds) {
      fail(node.source(),
           "the start delays reach " + show(last) + " s; at most " + show(kLongestSeconds) + " s");
    }
  }

  void readShift(const toml::node& node, EffectGroup& group) {
    const toml::array* pair = node.as_array();
    if (!pair || pair->size() != 2) fail(node.source(), "'shift' must be [x, y]");
    value((*pair)[0], "shift.x", kDistance, group.ShiftX);
    value((*pair)[1], "shift.y", kDistance, group.ShiftY);
  }

  void readColour(const toml::node& node, const std::string& name, EffectVector& colour) {
    if (const toml::table* table = node.as_table(); table && table->contains("cycle")) {
      readCycle(*table, name, kUnit, colour);
      return;
    }
    if (!node.is_array()) {
      fail(node.source(), named(name) + " must be [red, green, blue] or { cycle = [...] }");
    }
    components(node, name, {"red", "green", "blue"}, kUnit, colour);
  }

  void optionalVector(const toml::table& table, const char* name, EffectVector& vector) {
    const toml::node* node = table.get(name);
    if (!node) return;
    if (node->is_array()) {
      components(*node, name, {"x", "y", "z"}, kDistance, vector);
      return;
    }
    const toml::table* form = node->as_table();
    if (!form) {
      fail(node->source(), named(name) + " must be [x, y, z], { cycle = [...] } or " +
                               "{ speed, rise, heading, elevation }");
    }
    if (form->contains("cycle")) {
      readCycle(*form, name, kDistance, vector);
    } else if (form->contains("outward") && std::string_view(name) == "velocity") {
      readOutward(*form, vector);
    } else {
      readThrow(*form, name, vector);
    }
  }

  void components(const toml::node& node, const std::string& name,
                  std::initializer_list<const char*> parts, const Range& range,
                  EffectVector& vector) {
    const toml::array& array = *node.as_array();
    if (array.size() != 3) {
      fail(node.source(),
           named(name) + " must have three values, not " + std::to_string(array.size()));
    }
    vector.Form = EffectVector::Shape::Components;
    size_t k = 0;
    for (const char* part : parts) {
      value(array[k], name + "." + part, range, vector.Components[k]);
      ++k;
    }
  }

  void readCycle(const toml::table& table, const std::string& name, const Range& range,
                 EffectVector& vector) {
    onlyKeys(table, {"cycle"}, name + ".");
    const toml::node& node = *table.get("cycle");
    const toml::array* list = node.as_array();
    if (!list || list->empty() || list->size() > kLongestCycle) {
      fail(node.source(), named(name + ".cycle") + " must list 1 to " +
                              std::to_string(kLongestCycle) + " vectors, such as [[1, 0, 1]]");
    }
    vector.Form = EffectVector::Shape::Cycle;
    for (const toml::node& entry : *list) {
      const toml::array* three = entry.as_array();
      if (!three || three->size() != 3) {
        fail(entry.source(), "each entry of " + named(name + ".cycle") + " must be [x, y, z]");
      }
      TVecteur v;
      v.X = inRange((*three)[0], name + ".cycle", range);
      v.Y = inRange((*three)[1], name + ".cycle", range);
      v.Z = inRange((*three)[2], name + ".cycle", range);
      vector.Cycle.push_back(v);
    }
  }

  void readThrow(const toml::table& table, const std::string& name, EffectVector& vector) {
    onlyKeys(table, {"speed", "rise", "heading", "elevation"}, name + ".");
    vector.Form = EffectVector::Shape::Throw;
    optionalValue(table, "speed", kDistance, vector.Speed, name + ".");
    optionalValue(table, "rise", kDistance, vector.Rise, name + ".");
    optionalValue(table, "heading", kDistance, vector.Heading, name + ".");
    optionalValue(table, "elevation", kDistance, vector.Elevation, name + ".");
  }

  void optionalValue(const toml::table& table, const char* key, const Range& range,
                     EffectValue& value, const std::string& prefix = "") {
    if (const toml::node* node = table.get(key)) this->value(*node, prefix + key, range, value);
  }

  // A number, or { random = [low, high], divide = d, radians = true|false }.
  void value(const toml::node& node, const std::string& name, const Range& range,
             EffectValue& value) {
    if (node.is_number()) {
      value.Fixed = inRange(node, name, range);
      return;
    }
    const toml::table* table = node.as_table();
    if (!table) {
      fail(node.source(), named(name) + " must be a number, { random = [low, high] } or " +
                              "{ between = [low, high] }");
    }
    if (table->contains("between")) {
      readBetween(node, *table, name, range, value);
      return;
    }
    if (!table->contains("random")) {
      fail(table->source(),
           named(name) + " needs " + named(name + ".random") + " or " + named(name + ".between"));
    }
    onlyKeys(*table, {"random", "divide", "radians"}, name + ".");
    const EffectDraw draw = readDraw(need(*table, "random", name + "."), name + ".random");
    if (const toml::node* n = table->get("divide")) value.Divisor = positive(*n, name + ".divide");
    if (const toml::node* n = table->get("radians")) value.Radians = boolean(*n, name + ".radians");
    const long double lowest = convert(draw.Low, value);
    const long double highest = convert(draw.High - 1, value);
    if (lowest < range.Low || highest > range.High) {
      fail(node.source(), named(name) + " must be " + within(range) + ", but its draws give " +
                              outOf(lowest, range) + " to " + outOf(highest, range));
    }
    drawn_.push_back({name, node.source(), &value, draw});
  }

  // { between = [low, high] }: a real number from low up to high.
  void readBetween(const toml::node& node, const toml::table& table, const std::string& name,
                   const Range& range, EffectValue& value) {
    onlyKeys(table, {"between"}, name + ".");
    const toml::node& bounds = *table.get("between");
    const std::string label = name + ".between";
    const toml::array* pair = bounds.as_array();
    if (!pair || pair->size() != 2 || !(*pair)[0].is_number() || !(*pair)[1].is_number()) {
      fail(bounds.source(), named(label) + " must be two numbers [low, high]");
    }
    EffectDraw draw;
    draw.Real = true;
    draw.From = number((*pair)[0], label);
    draw.To = number((*pair)[1], label);
    if (!(draw.From < draw.To)) {
      fail(bounds.source(),
           named(label) + " draws from low up to high: low must be less than high");
    }
    if (draw.From < range.Low || draw.To > range.High) {
      fail(node.source(), named(name) + " must be " + within(range) + ", but its draws give " +
                              show(draw.From) + " to " + show(draw.To));
    }
    drawn_.push_back({name, node.source(), &value, draw});
  }

  static long double convert(int32_t drawn, const EffectValue& value) {
    const long double v = static_cast<long double>(drawn) / value.Divisor;
    return value.Radians ? ToRadians(v) : v;
  }

  EffectDraw readDraw(const toml::node& node, const std::string& name) {
    const toml::array* pair = node.as_array();
    if (!pair || pair->size() != 2 || !(*pair)[0].is_number() || !(*pair)[1].is_number()) {
      fail(node.source(), named(name) + " must be two whole numbers [low, high]");
    }
    if (!(*pair)[0].is_integer() || !(*pair)[1].is_integer()) {
      fail(node.source(),
           named(name) + " draws whole numbers; for decimals write " + "{ between = [low, high] }");
    }
    EffectDraw draw;
    draw.Low = static_cast<int32_t>(whole((*pair)[0], name, INT32_MIN, INT32_MAX));
    draw.High = static_cast<int32_t>(whole((*pair)[1], name, INT32_MIN, INT32_MAX));
    if (draw.Low >= draw.High) {
      fail(node.source(), named(name) + " draws from low up to high, high excluded: low must " +
                              "be less than high");
    }
    if (int64_t{draw.High} - draw.Low == 1) {
      const std::string low = std::to_string(draw.Low), high = std::to_string(draw.High);
      fail(node.source(), named(name) + " = [" + low + ", " + high + "] can only draw " + low +
                              " (high is excluded); for a number from " + low + " to " + high +
                              " write { between = [" + low + ", " + high + "] }");
    }
    return draw;
  }

  static bool boolean(const toml::node& node, const std::string& name) {
    const auto* flag = node.as_boolean();
    if (!flag) fail(node.source(), named(name) + " must be true or false");
    return flag->get();
  }

  static int64_t whole(const toml::node& node, const std::string& name, int64_t low, int64_t high) {
    const auto* integer = node.as_integer();
    if (!integer) fail(node.source(), named(name) + " must be a whole number");
    const int64_t value = integer->get();
    if (value < low || value > high) {
      fail(node.source(), named(name) + " must be from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not " + std::to_string(value));
    }
    return value;
  }

  long double positive(const toml::node& node, const std::string& name) {
    const long double value = inRange(node, name, {0, 1e9L, ""});
    if (value == 0) fail(node.source(), named(name) + " must be more than 0");
    return value;
  }

  long double inRange(const toml::node& node, const std::string& name, const Range& range) {
    const long double value = number(node, name);
    if (value < range.Low || value > range.High) {
      fail(node.source(),
           named(name) + " must be " + within(range) + ", not " + outOf(value, range));
    }
    return value;
  }

  // Decimals are read again from the file's own text, so that 0.15 means the extended value
  // nearest 0.15 as in the rest of the engine, not the double nearest it widened.
  long double number(const toml::node& node, const std::string& name) const {
    if (const auto* integer = node.as_integer()) return static_cast<long double>(integer->get());
    const auto* decimal = node.as_floating_point();
    if (!decimal) fail(node.source(), named(name) + " must be a number");
    const double value = decimal->get();
    if (!std::isfinite(value)) fail(node.source(), named(name) + " must be a finite number");
    std::string literal = textOf(node.source());
    literal.erase(std::remove(literal.begin(), literal.end(), '_'), literal.end());
    char* end = nullptr;
    const long double extended = std::strtold(literal.c_str(), &end);
    const bool whole = !literal.empty() && end == literal.c_str() + literal.size();
    return whole && static_cast<double>(extended) == value ? extended : value;
  }

  // The bytes of a value on one line; columns count characters, not bytes.
  std::string textOf(const toml::source_region& where) const {
    if (where.begin.line != where.end.line || where.end.column <= where.begin.column) return {};
    size_t at = 0;
    for (uint32_t line = 1; line < where.begin.line; ++line) {
      at = text_.find('\n', at);
      if (at == std::string_view::npos) return {};
      ++at;
    }
    const auto advance = [&](size_t from, uint32_t characters) {
      while (characters > 0 && from < text_.size()) {
        ++from;
        while (from < text_.size() && (static_cast<unsigned char>(text_[from]) & 0xC0) == 0x80) {
          ++from;
        }
        --characters;
      }
      return from;
    };
    const size_t begin = advance(at, where.begin.column - 1);
    const size_t end = advance(begin, where.end.column - where.begin.column);
    return std::string(text_.substr(begin, end - begin));
  }

  const toml::node& need(const toml::table& table, const char* key,
                         const std::string& prefix = "") {
    const toml::node* node = table.get(key);
    if (!node) {
      const std::string where =
          prefix.empty() ? "group " + group_ : named(prefix.substr(0, prefix.size() - 1));
      fail(table.source(), where + " needs " + named(prefix + key));
    }
    return *node;
  }

  static void onlyKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                       const std::string& prefix) {
    onlyKeys(table, known.begin(), known.end(), prefix);
  }

  static void onlyKeys(const toml::table& table, const std::vector<std::string_view>& known,
                       const std::string& prefix) {
    onlyKeys(table, known.data(), known.data() + known.size(), prefix);
  }

  // An unknown field is told the nearest known one when it is a slip of one or two letters,
  // and the whole list otherwise.
  static void onlyKeys(const toml::table& table, const std::string_view* known,
                       const std::string_view* end, const std::string& prefix) {
    for (const auto& [key, node] : table) {
      if (std::find(known, end, key.str()) != end) continue;
      const std::string_view* nearest = known;
      for (const std::string_view* k = known; k != end; ++k) {
        if (editDistance(key.str(), *k) < editDistance(key.str(), *nearest)) nearest = k;
      }
      const size_t distance = editDistance(key.str(), *nearest);
      std::string reason = "unknown field " + named(prefix + std::string(key.str()));
      if (distance <= 2 && distance < key.str().size()) {
        reason += ": did you mean " + named(prefix + std::string(*nearest)) + "?";
      } else {
        std::string list;
        for (const std::string_view* k = known; k != end; ++k) {
          list += (list.empty() ? "" : ", ") + std::string(*k);
        }
        const std::string owner = !prefix.empty() ? named(prefix.substr(0, prefix.size() - 1))
                                  : known == fileFields().data() ? "an effect file"
                                                                 : "a group";
        reason += " (the fields of " + owner + " are " + list + ")";
      }
      fail(key.source(), reason);
    }
  }

  static EffectValue fixed(long double v) {
    EffectValue value;
    value.Fixed = v;
    return value;
  }

  // Effects that make effects: names, child groups, the events that make children, trails.
  // Events name groups that may come later in the file, so they are linked once all are read.
  struct Link {
    size_t From;                     // the group whose event it is
    ChildEvent GroupEvents::*Event;  // which of its events
    std::string Field;               // "on_death", for messages
    std::string Name;                // the group it names
    toml::source_region Where;       // the event's 'group' value
    size_t To = 0;                   // that group, once linked
  };

  struct NamedAt {
    std::string Name;
    toml::source_region Where;
  };

  // 'name' and 'child', read before 'count', which a child group does not take.
  bool readChild(const toml::table& table, EffectGroup& group, size_t index) {
    names_.resize(index + 1);
    childAt_.resize(index + 1);
    if (const toml::node* n = table.get("name")) {
      const auto* text = n->as_string();
      if (!text || text->get().empty() || text->get().size() > kLongestName) {
        fail(n->source(), "'name' must be a name in quotes, 1 to " + std::to_string(kLongestName) +
                              " bytes, such as \"sparks\"");
      }
      group.Name = text->get();
      names_[index] = {group.Name, n->source()};
    }
    const toml::node* child = table.get("child");
    if (!child) return false;
    group.Child = boolean(*child, "child");
    childAt_[index] = child->source();
    if (!group.Child) return false;
    for (const char* field : {"count", "emit"}) {
      if (const toml::node* n = table.get(field)) {
        fail(n->source(), "a group with 'child = true' takes no " + named(field) +
                              ": the events that make its particles say how many");
      }
    }
    return true;
  }

  void readFamily(const toml::table& table, EffectGroup& group, size_t index) {
    struct EventField {
      const char* Name;
      ChildEvent GroupEvents::*Event;
      bool ByRate;
    };
    static constexpr EventField kEvents[] = {{"on_birth", &GroupEvents::Birth, false},
                                             {"on_death", &GroupEvents::Death, false},
                                             {"while_alive", &GroupEvents::WhileAlive, true},
                                             {"on_hit", &GroupEvents::Hit, false}};
    for (const EventField& field : kEvents) {
      if (const toml::node* n = table.get(field.Name)) {
        readEvent(*n, field.Name, field.ByRate, group.Events.*field.Event);
        links_.push_back({index, field.Event, field.Name, linkName_, linkAt_});
      }
    }
    if (const toml::node* n = table.get("on_hit"); n && !table.get("collide")) {
      fail(n->source(),
           "'on_hit' makes children where the particle meets its ground plane: it needs "
           "'collide', such as collide = { height = 0, on_hit = \"die\" }");
    }
    if (const toml::node* n = table.get("trail")) readTrail(*n, group);
  }

  // { group = "name", count = n } or, while alive, { group = "name", rate = r }; either with
  // inherit_velocity = s and inherit_colour = true|false.
  void readEvent(const toml::node& node, const std::string& name, bool byRate, ChildEvent& event) {
    const toml::table* table = node.as_table();
    if (!table) {
      // The word that says what a hit does to the particle is collide's own.
      const bool word = name == "on_hit" && node.is_string();
      fail(node.source(), named(name) + " must be a table such as " +
                              (byRate ? "{ group = \"smoke\", rate = 30 }"
                                      : "{ group = \"sparks\", count = 40 }") +
                              (word ? "; what a hit does to the particle is said by "
                                      "collide = { on_hit = ... }"
                                    : ""));
    }
    const std::string prefix = name + ".";
    onlyKeys(*table, partsOf(name), prefix);
    const toml::node& target = need(*table, "group", prefix);
    const auto* text = target.as_string();
    if (!text)
      fail(target.source(), named(prefix + "group") + " must be a group's 'name' in quotes");
    linkName_ = text->get();
    linkAt_ = target.source();
    if (byRate) {
      const toml::node& rate = need(*table, "rate", prefix);
      event.Rate = inRange(rate, prefix + "rate", {0, kMostChildRate, " a second"});
      if (event.Rate == 0) fail(rate.source(), named(prefix + "rate") + " must be more than 0");
    } else {
      event.Count = static_cast<int32_t>(
          whole(need(*table, "count", prefix), prefix + "count", 1, kMostInGroup));
    }
    if (const toml::node* n = table->get("inherit_velocity")) {
      event.InheritVelocity = inRange(*n, prefix + "inherit_velocity", {-1, 1, ""});
    }
    if (const toml::node* n = table->get("inherit_colour")) {
      event.InheritColour = boolean(*n, prefix + "inherit_colour");
    }
  }

  // { length = s, width = w, picture = "...", width_over_trail = [...], alpha_over_trail = [...],
  //   colour_over_trail = [...] }
  void readTrail(const toml::node& node, EffectGroup& group) {
    const toml::table* table = node.as_table();
    if (!table)
      fail(node.source(), "'trail' must be a table such as { length = 0.4, width = 0.2 }");
    onlyKeys(*table, partsOf("trail"), "trail.");
    auto look = std::make_shared<TrailLook>();
    const toml::node& length = need(*table, "length", "trail.");
    look->Length = inRange(length, "trail.length", {0, kLongestTrail, " s"});
    if (look->Length == 0) fail(length.source(), "'trail.length' must be more than 0");
    const toml::node& width = need(*table, "width", "trail.");
    look->Width = inRange(width, "trail.width", {0, 1000, ""});
    if (look->Width == 0) fail(width.source(), "'trail.width' must be more than 0");
    if (const toml::node* n = table->get("picture")) {
      look->Picture = pictureOrFile(*n, "trail.picture", group, &GroupPictures::Trail);
      look->Named = !(group.Files && !group.Files->Trail.Path.empty());
    }
    const CurveField curves[] = {
        {"trail.width_over_trail", 1, {0, 1000, ""}, "width", "[[0, 1], [1, 0]]", nullptr},
        {"trail.alpha_over_trail", 1, kUnit, "alpha", "[[0, 1], [1, 0]]", nullptr},
        {"trail.colour_over_trail", 3, kUnit, "colour", "[[0, [1, 1, 1]], [1, [1, 0.5, 0]]]",
         nullptr},
    };
    LifeCurve* into[] = {&look->WidthCurve, &look->AlphaCurve, &look->ColourCurve};
    for (size_t k = 0; k < std::size(curves); ++k) {
      const std::string key = std::string(curves[k].Name).substr(6);
      if (const toml::node* n = table->get(key)) readCurve(*n, curves[k], *into[k]);
    }
    group.Trail = std::move(look);
  }

  // Every event to its group by name; then no group unmade, none that makes itself, and no
  // chain deeper than kDeepestChildren.
  void linkGroups(EffectDescription& description) {
    const std::vector<EffectGroup>& groups = description.Groups;
    for (size_t a = 0; a < names_.size(); ++a) {
      for (size_t b = 0; b < a; ++b) {
        if (!names_[a].Name.empty() && names_[a].Name == names_[b].Name) {
          fail(names_[a].Where, "groups " + std::to_string(b + 1) + " and " +
                                    std::to_string(a + 1) + " are both named " +
                                    named(names_[a].Name));
        }
      }
    }
    std::vector<std::vector<const Link*>> out(groups.size());
    std::vector<bool> made(groups.size(), false);
    for (Link& link : links_) {
      size_t to = 0;
      while (to < groups.size() && groups[to].Name != link.Name) ++to;
      if (to == groups.size()) {
        std::string list;
        for (const EffectGroup& g : groups) {
          if (!g.Name.empty()) list += (list.empty() ? "" : ", ") + named(g.Name);
        }
        fail(link.Where, named(link.Field + ".group") + " names no group: " + named(link.Name) +
                             (list.empty() ? " (no group has a 'name')"
                                           : " (the groups named are " + list + ")"));
      }
      (description.Groups[link.From].Events.*link.Event).Group = static_cast<int32_t>(to);
      out[link.From].push_back(&link);
      link.To = to;
      made[to] = true;
    }
    if (std::all_of(groups.begin(), groups.end(), [](const EffectGroup& g) { return g.Child; })) {
      fail(childAt_[0], "every group has 'child = true': nothing would be made at the key");
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].Child && !made[g]) {
        fail(childAt_[g], "group " + std::to_string(g + 1) +
                              " has 'child = true' but no event makes it (on_birth, on_death, "
                              "while_alive, on_hit with its name)");
      }
    }
    std::vector<int> state(groups.size(), 0);  // 0 not seen, 1 on the path, 2 done
    std::vector<int32_t> deepest(groups.size(), 0);
    for (size_t g = 0; g < groups.size(); ++g) refuseLoops(g, out, state, deepest);
    for (size_t g = 0; g < groups.size(); ++g) {
      if (!groups[g].Child) refuseDepth(g, out, deepest, 0);
    }
  }

  // Depth first; a link to a group still on the path closes a loop.
  void refuseLoops(size_t g, const std::vector<std::vector<const Link*>>& out,
                   std::vector<int>& state, std::vector<int32_t>& deepest) {
    if (state[g] == 2) return;
    state[g] = 1;
    for (const Link* link : out[g]) {
      const auto to = link->To;
      if (state[to] == 1) {
        fail(link->Where, named(link->Field + ".group") + " = " + named(link->Name) +
                              " closes a loop: a group may not make itself, directly or "
                              "through others");
      }
      refuseLoops(to, out, state, deepest);
      deepest[g] = std::max(deepest[g], deepest[to] + 1);
    }
    state[g] = 2;
  }

  void refuseDepth(size_t g, const std::vector<std::vector<const Link*>>& out,
                   const std::vector<int32_t>& deepest, int32_t depth) {
    for (const Link* link : out[g]) {
      const auto to = link->To;
      if (depth + 1 > kDeepestChildren) {
        fail(link->Where, named(link->Field + ".group") + " = " + named(link->Name) +
                              " makes children " + std::to_string(depth + 1) +
                              " deep below a group made at the key; at most " +
                              std::to_string(kDeepestChildren));
      }
      if (depth + 1 + deepest[to] > kDeepestChildren) refuseDepth(to, out, deepest, depth + 1);
    }
  }

  // 'picture': one of the fifteen by name, a picture file of the user's own, or a flipbook.
  size_t shownPicture(const toml::node& node, EffectGroup& group) {
    if (const toml::table* table = node.as_table()) {
      if (table->contains("choose")) {
        readChoices(*table, group);
        return group.Choices.front().Files ? 0 : group.Choices.front().Picture;
      }
      readFlipbook(*table, group);
      return 0;
    }
    if (!node.is_string()) {
      fail(node.source(),
           "'picture' must be a picture's name or path in quotes, or a flipbook "
           "{ file = \"...\", columns = c, rows = r, fps = f }");
    }
    return pictureOrFile(node, "picture", group, &GroupPictures::Shown);
  }

  size_t sizingPicture(const toml::node& node, EffectGroup& group) {
    const size_t index = pictureOrFile(node, "size.picture", group, &GroupPictures::Sizing);
    if (group.Files) group.Files->SizeGiven = true;
    return index;
  }

  size_t pictureOrFile(const toml::node& node, const std::string& name, EffectGroup& group,
                       PictureFile GroupPictures::*slot) {
    const auto* text = node.as_string();
    if (!text) fail(node.source(), named(name) + " must be a picture's name or path in quotes");
    const auto& names = TEffets::PictureNames();
    for (size_t i = 0; i < names.size(); ++i) {
      if (text->get() == names[i]) return i;
    }
    (filesOf(group).*slot) = pictureFile(node, name, text->get());
    return 0;
  }

  GroupPictures& filesOf(EffectGroup& group) {
    if (!group.Files) group.Files = std::make_shared<GroupPictures>();
    return *group.Files;
  }

  // A path relative to the effect file's folder, or absolute; the file itself is read later.
  PictureFile pictureFile(const toml::node& node, const std::string& name,
                          const std::string& path) {
    constexpr size_t kLongestPath = 4096;
    if (const size_t nul = path.find('\0'); nul != std::string::npos) {
      fail(node.source(), named(name) + " holds a NUL character (\\0) after " +
                              QuoteForMessage(path.substr(0, nul)) +
                              ", which no file name can hold");
    }
    if (path.empty() || path.size() > kLongestPath) {
      fail(node.source(), named(name) + " must be one of the fifteen pictures (" + pictureList() +
                              ") or the path of a picture file, at most " +
                              std::to_string(kLongestPath) + " bytes");
    }
    namespace fs = std::filesystem;
    const fs::path given(path);
    std::string whole =
        (given.is_absolute() ? given : fs::path(file_).parent_path() / given).lexically_normal();
    if (whole.find('/') == std::string::npos) whole = "./" + whole;  // a path, never a name
    if (std::find(pictureFiles_.begin(), pictureFiles_.end(), whole) == pictureFiles_.end()) {
      if (pictureFiles_.size() == kMostPictureFiles) {
        fail(node.source(), "more than " + std::to_string(kMostPictureFiles) +
                                " picture files in one effect file");
      }
      pictureFiles_.push_back(whole);
    }
    return PictureFile{whole, node.source().begin.line, node.source().begin.column, nullptr};
  }

  // { file = "...", columns = c, rows = r, frames = n, fps = f or over_life = true,
  //   loop = false, start_frame = k, { random = [low, high] } or "random" }
  void readFlipbook(const toml::table& table, EffectGroup& group) {
    onlyKeys(table, partsOf("picture"), "picture.");
    constexpr int64_t kMostAcross = 64;
    GroupPictures& files = filesOf(group);
    Flipbook& book = files.Book.emplace();
    const toml::node& file = need(table, "file", "picture.");
    if (!file.is_string()) fail(file.source(), "'picture.file' must be a picture's path in quotes");
    files.Shown = pictureFile(file, "picture.file", file.as_string()->get());
    book.Columns = static_cast<int32_t>(
        whole(need(table, "columns", "picture."), "picture.columns", 1, kMostAcross));
    book.Rows = static_cast<int32_t>(
        whole(need(table, "rows", "picture."), "picture.rows", 1, kMostAcross));
    book.Frames = book.Columns * book.Rows;
    if (const toml::node* n = table.get("frames")) {
      book.Frames = static_cast<int32_t>(whole(*n, "picture.frames", 1, book.Frames));
    }
    const toml::node* fps = table.get("fps");
    if (const toml::node* n = table.get("over_life"))
      book.OverLife = boolean(*n, "picture.over_life");
    if (book.OverLife && fps) {
      fail(fps->source(), "'picture' takes 'fps' or 'over_life = true', not both");
    }
    if (!book.OverLife && !fps) {
      fail(table.source(), "'picture' needs 'fps' (frames a second) or 'over_life = true'");
    }
    if (fps) book.Fps = inRange(*fps, "picture.fps", {0, 1000, ""});
    if (fps && book.Fps == 0) fail(fps->source(), "'picture.fps' must be more than 0");
    // Every frame once over the life ends on the last: from a start frame it holds there
    // rather than wrap back to the first frames, unless the file asks for the wrap.
    book.Loop = !book.OverLife;
    if (const toml::node* n = table.get("loop")) book.Loop = boolean(*n, "picture.loop");
    if (const toml::node* n = table.get("start_frame")) readStartFrame(*n, book);
  }

  // Frames are whole: { random = [k, k + 1] } can only draw k, and the way to draw k or k + 1
  // is [k, k + 2], not the 'between' of the other fields, which a frame does not take.
  void refuseSingleFrame(const toml::node& node, const std::string& name) {
    const toml::node* draw = node.as_table()->get("random");
    const toml::array* pair = draw ? draw->as_array() : nullptr;
    if (!pair || pair->size() != 2 || !(*pair)[0].is_integer() || !(*pair)[1].is_integer()) return;
    const int64_t low = (*pair)[0].as_integer()->get();
    const int64_t high = (*pair)[1].as_integer()->get();
    if (high - low != 1 || low < 0 || low > INT32_MAX - 2) return;
    fail(draw->source(),
         named(name) + " = { random = [" + std::to_string(low) + ", " + std::to_string(high) +
             "] } can only draw frame " + std::to_string(low) + " (high is excluded); for frame " +
             std::to_string(low) + " or " + std::to_string(high) + " write { random = [" +
             std::to_string(low) + ", " + std::to_string(low + 2) + "] }");
  }

  void readStartFrame(const toml::node& node, Flipbook& book) {
    const std::string name = "picture.start_frame";
    if (node.is_integer()) {
      book.StartFrame.Fixed = static_cast<long double>(whole(node, name, 0, book.Frames - 1));
    } else if (const auto* text = node.as_string(); text && text->get() == "random") {
      drawn_.push_back({name, node.source(), &book.StartFrame, EffectDraw{0, book.Frames}});
    } else if (node.is_table()) {
      refuseSingleFrame(node, name);
      value(node, name, {0, static_cast<long double>(book.Frames - 1), ""}, book.StartFrame);
    } else {
      fail(node.source(),
           "'picture.start_frame' must be a frame number, "
           "{ random = [low, high] } or \"random\"");
    }
  }

  std::string_view text_;
  std::string file_;                       // the effect file: picture paths start from its folder
  std::vector<std::string> pictureFiles_;  // every picture file named so far, each once
  std::string group_;                      // the number of the group being read, from 1
  std::vector<Drawn> drawn_;               // its random values, in the order they were read
  std::vector<Link> links_;                // every event of every group, in file order
  std::vector<NamedAt> names_;             // per group: its name and where, or ""
  std::vector<toml::source_region> childAt_;  // per group: where 'child' stands
  std::string linkName_;                      // the group named by the event just read
  toml::source_region linkAt_;
};

// The byte at a line and column as the library counts them; -1 past the end.
int characterAt(std::string_view text, uint32_t line, uint32_t column) {
  size_t at = 0;
  for (uint32_t n = 1; n < line; ++n) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return 0;
    ++at;
  }
  for (uint32_t n = 1; n < column && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at < text.size() ? static_cast<unsigned char>(text[at]) : -1;
}

// The library's own words, except where they describe the rule and not what the user did,
// kept to one line of printable characters whatever they quote from the file.
std::string libraryReason(const toml::parse_error& problem, std::string_view text) {
  const std::string_view said = problem.description();
  if (said.find("string") != std::string_view::npos &&
      (said.find("control characters other than TAB") != std::string_view::npos ||
       said.find("end-of-file") != std::string_view::npos)) {
    const int c = characterAt(text, problem.source().begin.line, problem.source().begin.column);
    if (c == '\n' || c == '\r') return "the string is not closed on this line";
    if (c < 0) return "the string is not closed before the end of the file";
    return "a string holds the control character " +
           QuoteForMessage(std::string(1, static_cast<char>(c))) +
           ": write it as an escape such as \\t";
  }
  return EscapeForMessage(said, kLongestLibraryReason);
}

}  // namespace

bool EffectGroup::ChangesOverLife() const {
  const auto changes = [](const EffectValue& v) { return v.Draw >= 0 || v.Fixed != 0; };
  return Curves || changes(Roll) || changes(RollRate) || changes(Drag) ||
         Blend != ParticleBlend::Add;
}

bool EffectDescription::MakesChildren() const {
  return std::any_of(Groups.begin(), Groups.end(),
                     [](const EffectGroup& g) { return g.Events.Any(); });
}

bool EffectDescription::Emits() const {
  return Looping ||
         std::any_of(Groups.begin(), Groups.end(), [](const EffectGroup& g) { return g.Emit.On; });
}

int32_t EffectDescription::ParticleCount() const {
  int32_t count = 0;
  for (const EffectGroup& group : Groups) count += group.Count;
  return count;
}

std::string EffectFileError::Describe() const {
  if (Line == 0) return File + ": " + Reason;
  return File + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + Reason;
}

bool ReadEffectDescription(std::string_view text, const std::string& file,
                           EffectDescription& description, EffectFileError& error) {
  error = EffectFileError{file, 0, 0, {}};
  if (KeyDepthFault fault; !CheckKeyDepth(text, fault)) {
    error.Line = fault.Line;
    error.Column = fault.Column;
    error.Reason = std::move(fault.Reason);
    return false;
  }
  try {
    const toml::table root = toml::parse(text, std::string_view(file));
    description = Reader(text, file).Read(root);
    return true;
  } catch (const toml::parse_error& problem) {
    error.Line = problem.source().begin.line;
    error.Column = problem.source().begin.column;
    error.Reason = libraryReason(problem, text);
  } catch (const Problem& problem) {
    error.Line = problem.At.line;
    error.Column = problem.At.column;
    error.Reason = problem.Reason;
  }
  return false;
}

// Opened without waiting, so that a pipe named like an effect file is refused at once instead
// of blocking the program until something writes to it.
bool LoadEffectFile(const std::string& path, EffectDescription& description,
                    EffectFileError& error) {
  error = EffectFileError{path, 0, 0, {}};
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    error.Reason = std::string("cannot read it (") + std::strerror(errno) + ")";
    return false;
  }
  struct stat facts {};
  std::string text;
  if (fstat(file, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    error.Reason = "not a file";
  } else {
    text.resize(kLargestEffectFile + 1);
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = read(file, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error.Reason = std::string("cannot read it (") + std::strerror(errno) + ")";
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
    if (error.Reason.empty() && got > kLargestEffectFile) {
      error.Reason = "larger than " + std::to_string(kLargestEffectFile >> 20) + " MiB";
    }
  }
  close(file);
  if (!error.Reason.empty()) return false;
  return ReadEffectDescription(text, path, description, error);
}
