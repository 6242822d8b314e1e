// One reader for each kind of value the field table knows. Each takes the field's row, so that a
// new field of a known kind is a row of effects/EffectFields.cpp and the line that stores it.
#include <string>

#include "effects/Reading.h"

namespace effect_reading {

namespace {

constexpr size_t kLongestCycle = 64;  // vectors of { cycle = [...] }
constexpr size_t kMostStops = 16;     // of a curve

// What a curve's values are called in its messages: the field's last part before "_over_"
// ("colour" for colour_over_life, "width" for trail.width_over_trail).
std::string valueWord(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
  // Without "_over_" in the name, find gives npos and substr keeps the whole last part.
  return std::string(name.substr(0, name.find("_over_")));
}

// ", such as <example>" for a curve, " such as <example>" for a table, as the messages always
// said; nothing for a row that has no example yet.
std::string suchAs(std::string_view example, bool comma = false) {
  if (example.empty()) return "";
  return std::string(comma ? ", such as " : " such as ") + std::string(example);
}

}  // namespace

// The casts cut a fractional limit towards zero. Callers store the result in 32 bits, so a row's
// limits must fit an int32_t.
int64_t Reading::ReadWhole(const toml::node& node, const EffectField& row) {
  return Whole(node, row.Name, static_cast<int64_t>(row.Limits.Low),
               static_cast<int64_t>(row.Limits.High));
}

long double Reading::ReadNumber(const toml::node& node, const EffectField& row) {
  const long double value = InRange(node, row.Name, row.Limits);
  // An excluded low end is refused here: with a low limit of 0, the value 0 fails and anything
  // above it passes this test.
  if (row.Limits.LowExcluded && value == row.Limits.Low) {
    Fail(node.source(), Named(row.Name) + " must be more than " + Show(row.Limits.Low));
  }
  return value;
}

// A drawn value is listed in Draws() by its address, and place() later writes the draw's number
// through that pointer. The value must therefore not move or go away before orderDraws has run.
void Reading::ReadDrawn(const toml::node& node, const EffectField& row, EffectValue& value) {
  Value(node, row.Name, row.Limits, value);
  // Fixed is compared only when the node is a plain number; for a table the limits are left to
  // Value.
  if (row.Limits.LowExcluded && node.is_number() && value.Fixed == row.Limits.Low) {
    Fail(node.source(), Named(row.Name) + " must be more than " + Show(row.Limits.Low));
  }
}

// The table is searched for the last part of the name, but messages and draws keep the full one:
// "size.scale" looks up "scale" in the size table. A missing key leaves the value unchanged, so
// callers set defaults beforehand.
void Reading::OptionalDrawn(const toml::table& table, const EffectField& row,
                            EffectValue& value) {
  std::string_view key = row.Name;
  if (const size_t dot = key.rfind('.'); dot != std::string_view::npos) key.remove_prefix(dot + 1);
  if (const toml::node* node = table.get(key)) ReadDrawn(*node, row, value);
}

void Reading::ReadVector(const toml::node& node, const EffectField& row, EffectVector& vector) {
  const std::string name = row.Name;
  if (node.is_array()) {
    components(node, name, {"x", "y", "z"}, row.Limits, vector);
    return;
  }
  const toml::table* form = node.as_table();
  if (!form) {
    Fail(node.source(), Named(name) + " must be [x, y, z], { cycle = [...] } or " +
                            "{ speed, rise, heading, elevation }");
  }
  // Any table without 'cycle' is taken as a throw, and readThrow then checks its keys. An empty
  // table is thus a throw too.
  if (form->contains("cycle")) {
    readCycle(*form, name, row.Limits, vector);
  } else {
    readThrow(*form, name, row.Limits, vector);
  }
}

void Reading::ReadColour(const toml::node& node, const EffectField& row, EffectVector& colour) {
  const std::string name = row.Name;
  // Unlike a vector, a colour has no throw form, so a table without 'cycle' falls through to the
  // error below.
  if (const toml::table* table = node.as_table(); table && table->contains("cycle")) {
    readCycle(*table, name, row.Limits, colour);
    return;
  }
  if (!node.is_array()) {
    Fail(node.source(), Named(name) + " must be [red, green, blue] or { cycle = [...] }");
  }
  components(node, name, {"red", "green", "blue"}, row.Limits, colour);
}

void Reading::ReadPair(const toml::node& node, const EffectField& row, EffectValue& x,
                       EffectValue& y) {
  const std::string name = row.Name;
  const toml::array* pair = node.as_array();
  if (!pair || pair->size() != 2) Fail(node.source(), Named(name) + " must be [x, y]");
  // Each half is a value in its own right and may be drawn separately, under a name such as
  // "shift.x".
  Value((*pair)[0], name + ".x", row.Limits, x);
  Value((*pair)[1], name + ".y", row.Limits, y);
}

// The caller must have checked that the node is an array. The names built here, such as
// "velocity.x", are those that a group's 'draws' list has to use.
void Reading::components(const toml::node& node, const std::string& name,
                         std::initializer_list<const char*> parts, const FieldRange& range,
                         EffectVector& vector) {
  const toml::array& array = *node.as_array();
  if (array.size() != 3) {
    Fail(node.source(),
         Named(name) + " must have three values, not " + std::to_string(array.size()));
  }
  vector.Form = EffectVector::Shape::Components;
  size_t k = 0;
  // The names drive the index, so there must be exactly three of them, as many as the values
  // checked above.
  for (const char* part : parts) {
    Value(array[k], name + "." + part, range, vector.Components[k]);
    ++k;
  }
}

void Reading::readCycle(const toml::table& table, const std::string& name,
                        const FieldRange& range, EffectVector& vector) {
  OnlyKeys(table, {"cycle"}, name + ".");
  // Dereferenced unchecked: callers come here only once they have found 'cycle' in the table.
  const toml::node& node = *table.get("cycle");
  const toml::array* list = node.as_array();
  if (!list || list->empty() || list->size() > kLongestCycle) {
    Fail(node.source(), Named(name + ".cycle") + " must list 1 to " +
                            std::to_string(kLongestCycle) + " vectors, such as [[1, 0, 1]]");
  }
  vector.Form = EffectVector::Shape::Cycle;
  for (const toml::node& entry : *list) {
    const toml::array* three = entry.as_array();
    if (!three || three->size() != 3) {
      Fail(entry.source(), "each entry of " + Named(name + ".cycle") + " must be [x, y, z]");
    }
    TVecteur v;
    // InRange yields plain numbers, so a cycle's entries can't be random and add nothing to
    // Draws().
    v.X = InRange((*three)[0], name + ".cycle", range);
    v.Y = InRange((*three)[1], name + ".cycle", range);
    v.Z = InRange((*three)[2], name + ".cycle", range);
    vector.Cycle.push_back(v);
  }
}

// All four parts are optional and share one range, angles and speeds alike. A part that is missing
// keeps the value it had.
void Reading::readThrow(const toml::table& table, const std::string& name,
                        const FieldRange& range, EffectVector& vector) {
  OnlyKeys(table, {"speed", "rise", "heading", "elevation"}, name + ".");
  vector.Form = EffectVector::Shape::Throw;
  OptionalValue(table, "speed", range, vector.Speed, name + ".");
  OptionalValue(table, "rise", range, vector.Rise, name + ".");
  OptionalValue(table, "heading", range, vector.Heading, name + ".");
  OptionalValue(table, "elevation", range, vector.Elevation, name + ".");
}

// Appends to the curve, so it must come in empty; otherwise the first new stop would be measured
// against an old one.
void Reading::ReadCurve(const toml::node& node, const EffectField& row, LifeCurve& curve) {
  const std::string name = Named(row.Name);
  const std::string word = valueWord(row.Name);
  const toml::array* stops = node.as_array();
  if (!stops) {
    Fail(node.source(),
         name + " must be a list of [t, " + word + "] stops" + suchAs(row.Example, true));
  }
  if (stops->empty() || stops->size() > kMostStops) {
    Fail(node.source(), name + " must have 1 to " + std::to_string(kMostStops) + " stops, not " +
                            std::to_string(stops->size()));
  }
  for (size_t k = 0; k < stops->size(); ++k) {
    const toml::node& entry = (*stops)[k];
    const std::string stop = "stop " + std::to_string(k + 1) + " of " + name + ": ";
    const toml::array* pair = entry.as_array();
    if (!pair || pair->size() != 2) Fail(entry.source(), stop + "must be [t, " + word + "]");
    LifeStop at;
    at.T = stopNumber((*pair)[0], stop + "t", kUnitRange);
    // Times must rise strictly: stops at 0, 0.5 and 0.5 fail at the third. Two stops are therefore
    // never at the same time, and the curve is in order without sorting.
    if (!curve.empty() && at.T <= curve.back().T) {
      Fail((*pair)[0].source(),
           stop + "t must be more than the " + Show(curve.back().T) + " of the stop before");
    }
    const toml::node& value = (*pair)[1];
    if (row.Kind == FieldKind::ColourCurve) {
      const toml::array* colour = value.as_array();
      if (!colour || colour->size() != 3) {
        Fail(value.source(), stop + "the colour must be [red, green, blue]");
      }
      at.Value = VecMake(stopNumber((*colour)[0], stop + "red", row.Limits),
                         stopNumber((*colour)[1], stop + "green", row.Limits),
                         stopNumber((*colour)[2], stop + "blue", row.Limits));
    } else {
      // A single number fills all three components, so that both kinds of curve share one stop
      // type.
      const long double x = stopNumber(value, stop + word, row.Limits);
      at.Value = VecMake(x, x, x);
    }
    curve.push_back(at);
  }
}

// A fixed number of a stop; what names the stop comes first in the message.
long double Reading::stopNumber(const toml::node& node, const std::string& label,
                                const FieldRange& range) {
  // The pointer is null for whole numbers, which are always finite. NaN has to be caught here
  // because both range comparisons below would be false for it and let it through.
  const auto* decimal = node.as_floating_point();
  if (!node.is_number() || (decimal && !std::isfinite(decimal->get()))) {
    Fail(node.source(), label + " must be a finite number");
  }
  const long double value = Number(node, label);
  if (value < range.Low || value > range.High) {
    Fail(node.source(), label + " must be " + Within(range) + ", not " + OutOf(value, range));
  }
  return value;
}

// The result is the word's place in row.Words, so a table of meanings indexed by it must keep the
// same order. The match is exact, including case.
size_t Reading::ReadChoice(const toml::node& node, const EffectField& row) {
  std::string list;
  for (const char* word : row.Words) list += (list.empty() ? "" : ", ") + Named(word);
  if (const auto* text = node.as_string()) {
    for (size_t k = 0; k < row.Words.size(); ++k) {
      if (text->get() == row.Words[k]) return k;
    }
  }
  // Nothing is returned after this, so Fail must not come back.
  Fail(node.source(), Named(row.Name) + " must be one of " + list);
}

bool Reading::ReadFlag(const toml::node& node, const EffectField& row) {
  return Flag(node, row.Name);
}

// The reference points into the parsed file and is good only while that tree lives. Keys are
// checked against the rows under this field's name and scope, so a new key needs its own row to be
// accepted.
const toml::table& Reading::ReadTable(const toml::node& node, const EffectField& row) {
  const toml::table* table = node.as_table();
  if (!table) Fail(node.source(), Named(row.Name) + " must be a table" + suchAs(row.Example));
  OnlyKeys(*table, FieldKeys(row.Scope, row.Name), std::string(row.Name) + ".");
  return *table;
}

}  // namespace effect_reading
