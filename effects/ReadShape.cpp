// Shape and direction (docs/effect-files.md, the section of that name): facing, streaks, spin a
// second, orbits, speed over life, turbulence, ground hits, start shapes, speeds outward, chosen
// pictures and sizes in world units.
#include <cmath>
#include <memory>
#include <string>

#include "effects/ReadSections.h"

namespace effect_reading {

namespace {

constexpr long double kFarthest = 1e6;  // world units
constexpr size_t kMostChoices = 16;     // pictures of picture = { choose = [...] }

// The words of 'facing' and of 'collide.on_hit' (the table's, in its order) and what they mean.
constexpr Facing kFacings[] = {Facing::Camera, Facing::Ground, Facing::Upright, Facing::Velocity};
constexpr GroundHit kGroundHits[] = {GroundHit::Bounce, GroundHit::Die, GroundHit::Stick};

// Three fixed numbers, not all 0, made one unit long.
TVecteur direction(Reading& reading, const toml::node& node, const std::string& name,
                   const FieldRange& range) {
  const toml::array* three = node.as_array();
  if (!three || three->size() != 3) Fail(node.source(), Named(name) + " must be [x, y, z]");
  long double v[3];
  for (size_t k = 0; k < 3; ++k) v[k] = reading.InRange((*three)[k], name, range);
  const long double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 1e-9L)) Fail(node.source(), Named(name) + " needs a direction, not [0, 0, 0]");
  return VecMake(v[0] / length, v[1] / length, v[2] / length);
}

// Whether the facing needs the particle's extension: camera and ground are the billboard's.
bool readFacing(Reading& reading, const toml::node& node, const toml::table& table,
                EffectGroup& group, MotionRules& rules) {
  if (const toml::node* b = table.get("billboard")) {
    Fail(b->source(), "'facing' says what 'billboard' says and more: give only 'facing'");
  }
  if (const toml::table* plane = node.as_table()) {
    Reading::OnlyKeys(*plane, {"normal"}, "facing.");
    rules.Face = Facing::Normal;
    const toml::node& normal = reading.Need(*plane, "normal", "facing.");
    rules.Normal = direction(reading, normal, "facing.normal", kDistanceRange);
    PlaneAxes(rules);
    return true;
  }
  if (!node.is_string()) {
    Fail(node.source(),
         "'facing' must be one of 'camera', 'ground', 'upright', 'velocity', "
         "or { normal = [x, y, z] }");
  }
  rules.Face = reading.ReadChoice(node, Row("facing"), kFacings);
  group.Billboard = rules.Face != Facing::Ground;  // the others turn from the camera's view
  return rules.Face == Facing::Upright || rules.Face == Facing::Velocity;
}

void readTurbulence(Reading& reading, const toml::node& node, Turbulence& swirl) {
  const toml::table& table = reading.ReadTable(node, Row("turbulence"));
  swirl.On = true;
  swirl.Strength = static_cast<double>(reading.ReadNumber(
      reading.Need(table, "strength", "turbulence."), Row("turbulence.strength")));
  if (const toml::node* n = table.get("scale")) {
    swirl.Scale = static_cast<double>(reading.ReadNumber(*n, Row("turbulence.scale")));
  }
  if (const toml::node* n = table.get("speed")) {
    swirl.Speed = static_cast<double>(reading.ReadNumber(*n, Row("turbulence.speed")));
  }
}

void readGround(Reading& reading, const toml::node& node, GroundPlane& ground) {
  const toml::table& table = reading.ReadTable(node, Row("collide"));
  ground.On = true;
  if (const toml::node* n = table.get("height")) {
    ground.Height = static_cast<double>(reading.ReadNumber(*n, Row("collide.height")));
  }
  if (const toml::node* n = table.get("bounce")) {
    ground.Bounce = static_cast<double>(reading.ReadNumber(*n, Row("collide.bounce")));
  }
  if (const toml::node* n = table.get("friction")) {
    ground.Friction = static_cast<double>(reading.ReadNumber(*n, Row("collide.friction")));
  }
  if (const toml::node* n = table.get("on_hit")) {
    ground.OnHit = reading.ReadChoice(*n, Row("collide.on_hit"), kGroundHits);
  }
}

// One of sphere = r, circle = r, box = [x, y, z], cone = degrees (with radius = r); and
// surface = true to start on its surface.
void readShape(Reading& reading, const toml::node& node, StartShape& shape) {
  const toml::table* table = node.as_table();
  constexpr const char* kForms =
      "'shape' must be one of { sphere = r }, { circle = r }, { box = [x, y, z] } or "
      "{ cone = degrees, radius = r }, each with surface = true or false";
  if (!table) Fail(node.source(), kForms);
  Reading::OnlyKeys(*table, FieldKeys(FieldScope::Group, "shape"), "shape.");
  int forms = 0;
  if (const toml::node* n = table->get("sphere")) {
    shape.Form = StartShape::Kind::Sphere;
    shape.Radius = reading.ReadNumber(*n, Row("shape.sphere"));
    ++forms;
  }
  if (const toml::node* n = table->get("circle")) {
    shape.Form = StartShape::Kind::Circle;
    shape.Radius = reading.ReadNumber(*n, Row("shape.circle"));
    shape.Surface = true;  // a ring, unless surface = false makes it a disc
    ++forms;
  }
  if (const toml::node* n = table->get("box")) {
    // Fixed numbers only: not the vector kind's reader, which takes drawn values. The three
    // are read in the order the compiler evaluates the arguments, as they always were.
    const EffectField& box = Row("shape.box");
    shape.Form = StartShape::Kind::Box;
    const toml::array* three = n->as_array();
    if (!three || three->size() != 3) Fail(n->source(), "'shape.box' must be [x, y, z]");
    shape.Size = VecMake(reading.InRange((*three)[0], box.Name, box.Limits),
                         reading.InRange((*three)[1], box.Name, box.Limits),
                         reading.InRange((*three)[2], box.Name, box.Limits));
    ++forms;
  }
  const toml::node* radius = table->get("radius");
  if (const toml::node* n = table->get("cone")) {
    shape.Form = StartShape::Kind::Cone;
    shape.Degrees = reading.ReadNumber(*n, Row("shape.cone"));
    // The table gives the radius no range of its own, since it is read only with a cone.
    if (radius) shape.Radius = reading.InRange(*radius, "shape.radius", {0, kFarthest, ""});
    ++forms;
  } else if (radius) {
    Fail(radius->source(), "'shape.radius' is the base of a cone: it needs 'shape.cone'");
  }
  const toml::node* surface = table->get("surface");
  if (surface) reading.ReadFlag(*surface, Row("shape.surface"));
  if (forms != 1) Fail(node.source(), kForms);
  if (surface) shape.Surface = reading.ReadFlag(*surface, Row("shape.surface"));
}

}  // namespace

void ReadShapeAndDirection(Reading& reading, const toml::table& table, EffectGroup& group) {
  auto rules = std::make_shared<MotionRules>();
  bool moves = false;
  if (const toml::node* n = table.get("facing")) {
    moves |= readFacing(reading, *n, table, group, *rules);
  }
  if (const toml::node* n = table.get("stretch")) {
    rules->Stretch = static_cast<double>(reading.ReadNumber(*n, Row("stretch")));
    if (rules->Face != Facing::Velocity) {
      Fail(n->source(), "'stretch' lengthens a streak: it needs facing = \"velocity\"");
    }
  }
  if (const toml::node* n = table.get("spin_rate")) {
    if (const toml::node* step = table.get("spin_step")) {
      Fail(step->source(),
           "a group takes 'spin_rate' (degrees a second) or 'spin_step' "
           "(degrees an update), not both");
    }
    reading.ReadDrawn(*n, Row("spin_rate"), group.SpinRate);
    group.SpinRateOn = moves = true;
  }
  if (const toml::node* n = table.get("orbit_axis")) {
    if (const toml::node* step = table.get("spin_step")) {
      Fail(step->source(), "'orbit_axis' turns the orbit with 'spin_rate', not 'spin_step'");
    }
    const EffectField& axis = Row("orbit_axis");
    rules->OrbitAxis = direction(reading, *n, axis.Name, axis.Limits);
    rules->Orbit = moves = true;
  }
  if (const toml::node* n = table.get("speed_over_life")) {
    reading.ReadCurve(*n, Row("speed_over_life"), rules->SpeedOverLife);
    moves = true;
  }
  if (const toml::node* n = table.get("turbulence")) {
    readTurbulence(reading, *n, rules->Swirl);
    moves = true;
  }
  if (const toml::node* n = table.get("collide")) {
    readGround(reading, *n, rules->Ground);
    moves = true;
  }
  if (const toml::node* n = table.get("shape")) readShape(reading, *n, group.Shape);
  if (group.Velocity.Form == EffectVector::Shape::Outward &&
      group.Shape.Form == StartShape::Kind::None) {
    Fail(table.get("velocity")->source(),
         "'velocity.outward' points away from the group's 'shape': give a 'shape'");
  }
  if (moves) group.Motion = std::move(rules);
}

// velocity = { outward = speed }: a number or a random value, as far as the velocity's own.
void ReadOutward(Reading& reading, const toml::table& table, EffectVector& vector) {
  Reading::OnlyKeys(table, {"outward"}, "velocity.");
  vector.Form = EffectVector::Shape::Outward;
  reading.Value(*table.get("outward"), "velocity.outward", Row("velocity").Limits, vector.Speed);
}

// picture = { choose = [...], weights = [...] }: each a picture's name or path, or a flipbook.
void ReadChoices(Reading& reading, const toml::table& table, EffectGroup& group) {
  Reading::OnlyKeys(table, {"choose", "weights"}, "picture.");
  const toml::node& node = *table.get("choose");
  const toml::array* list = node.as_array();
  if (!list || list->empty() || list->size() > kMostChoices) {
    Fail(node.source(), "'picture.choose' must list 1 to " + std::to_string(kMostChoices) +
                            " pictures, such as [\"a.png\", \"b.png\"]");
  }
  for (const toml::node& entry : *list) {
    EffectGroup scratch;  // holds the entry's own files
    PictureChoice choice;
    if (const toml::table* book = entry.as_table()) {
      ReadFlipbook(reading, *book, scratch);
    } else if (entry.is_string()) {
      choice.Picture =
          ReadPictureOrFile(reading, entry, "picture.choose", scratch, &GroupPictures::Shown);
    } else {
      Fail(entry.source(),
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
    Fail(weights->source(), "'picture.weights' must give one number to each of the " +
                                std::to_string(list->size()) + " pictures");
  }
  long double sum = 0;
  for (size_t k = 0; k < numbers->size(); ++k) {
    group.Choices[k].Weight = reading.InRange((*numbers)[k], "picture.weights", {0, 1e6L, ""});
    sum += group.Choices[k].Weight;
  }
  if (!(sum > 0)) Fail(weights->source(), "'picture.weights' must not all be 0");
}

// The longer side in world units: the picture's pixels set only its proportions.
void ReadSizeAcross(Reading& reading, const toml::table& size, EffectGroup& group) {
  for (const char* other : {"divisor", "scale"}) {
    if (const toml::node* n = size.get(other)) {
      Fail(n->source(),
           "'size' takes 'across' (world units) or 'divisor' and 'scale' "
           "(picture pixels a unit), not both");
    }
  }
  reading.ReadDrawn(*size.get("across"), Row("size.across"), group.SizeAcross);
  group.SizeAcrossOn = true;
}

}  // namespace effect_reading
