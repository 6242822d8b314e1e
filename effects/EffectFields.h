// The fields of the effect format in one table: name, kind of value, range, default, section
// and one line of help. The reader takes from it the fields each table accepts, the inspector
// its widgets, the fuzzer its dictionary, and a test holds the format's reference to it. A new
// field is one line here (after emit for a group's own), then the line of its section's reader
// (effects/Read*.cpp, see effects/Reading.h) that reads it by its kind and stores it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

// The closed interval a number must stay in, and the unit said after it in messages.
struct FieldRange {
  long double Low = 0;
  long double High = 0;
  const char* Unit = "";     // "" or " s"
  bool LowExcluded = false;  // "must be more than Low"
};

constexpr FieldRange kSecondsRange{0, 60, " s"};
constexpr FieldRange kUnitRange{0, 1, ""};
constexpr FieldRange kDistanceRange{-1e6L, 1e6L, ""};  // world units, units a second, degrees

enum class FieldKind {
  Whole,        // a whole number
  Number,       // a fixed number
  Value,        // a number: fixed, { between = [low, high] } or { random = [low, high], ... }
  Vector,       // [x, y, z] of values, { cycle = [[x, y, z], ...] } or a throw
  Colour,       // [red, green, blue] of values, or { cycle = [...] }
  Pair,         // [x, y] of values
  Curve,        // stops [[t, value], ...] over the particle's life
  ColourCurve,  // stops [[t, [red, green, blue]], ...]
  Choice,       // one of the field's words, in quotes
  Flag,         // true or false
  Picture,      // one of the fifteen pictures by name, a picture file's path, or a flipbook
  Path,         // a file's path in quotes
  Delay,        // a value in seconds, or { every = n, step = t }
  Table,        // a table of the fields named "<name>.<part>" below it
  Names,        // a list of names in quotes
  Groups,       // the [[group]] tables
};

enum class FieldScope { File, Group };

struct EffectField {
  const char* Name;  // a group's "lifetime"; a part of a table's, "size.divisor"
  FieldKind Kind;
  FieldRange Limits;    // of the number, or of each number of a vector, colour or curve
  const char* Default;  // as written in a file; "" when the field is required
  const char* Section;  // the heading it comes under in the inspector
  const char* Help;     // one line
  std::span<const char* const> Words = {};  // a Choice's words, in the order messages list them
  FieldScope Scope = FieldScope::Group;
  const char* Example = "";  // a Table's or a curve's, shown by the message of a wrong value
};

// Every field, a group's in the order the reader lists them in its messages.
std::span<const EffectField> EffectFields();

// The field of that name in that scope, or null.
const EffectField* FindEffectField(std::string_view name, FieldScope scope = FieldScope::Group);

// The keys a table takes, in the table's order: the top-level ones of a scope with owner "",
// and "divisor", "picture", "scale" for owner "size". The views stay valid for the program's
// life.
const std::vector<std::string_view>& FieldKeys(FieldScope scope, std::string_view owner = "");
