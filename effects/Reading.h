// What every section of the effect file's reader shares (inside effects/ only): the reading of
// one file, its checks by name and range, and one reader per kind of value that takes the
// field's row of the table (effects/EffectFields) and so its name, range and words.
//
// Where things are read, by the sections of docs/effect-files.md:
//   ReadFile.cpp      the file level: the groups, their limits together, the order of draws
//   ReadFormat.cpp    The format: count, indices, size, life, start delay, vectors, colours
//   ReadOverLife.cpp  Change over life, blending and emission (and looping)
//   ReadChildren.cpp  Effects that make effects: names, child groups, events, trails
//   ReadPictures.cpp  Pictures of your own and flipbooks
//   ReadShape.cpp     Shape and direction
//   ReadKinds.cpp     the readers by kind below; Reading.cpp the checks they are made of
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/EffectDescription.h"
#include "effects/EffectFields.h"

namespace effect_reading {

// Bounds that more than one section keeps.
inline constexpr int64_t kMostInGroup = 10000;
inline constexpr long double kLongestSeconds = 60;

// Thrown inside the reader, caught once at its edge (ReadEffectDescription).
struct Problem {
  toml::source_position At;
  std::string Reason;
};

[[noreturn]] void Fail(const toml::source_region& where, std::string reason);

// How a message names a field or anything else taken from the file: 'name', escaped.
std::string Named(std::string_view name);
// A number with six significant digits.
std::string Show(long double value);
// "from Low to High" and the unit; a value beside the bound it is nearest.
std::string Within(const FieldRange& range);
std::string OutOf(long double value, const FieldRange& range);

// The field's row of the table, by its name ("lifetime", "emit.rate"); a name the table lacks
// is the reader's own mistake (std::logic_error).
const EffectField& Row(std::string_view name, FieldScope scope = FieldScope::Group);

// A random value met while reading a group, waiting for its place in the group's order.
struct Drawn {
  std::string Name;
  toml::source_region Where;
  EffectValue* Value;
  EffectDraw Draw;
};

class Reading {
 public:
  Reading(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

  // ---- The readers by kind: each takes the field's row of the table and checks the value
  // against its range, naming it in messages by the row's name. A row may be copied with a
  // range known only from the file (a flipbook's frames). ----

  int64_t ReadWhole(const toml::node& node, const EffectField& row);
  // A fixed number; a row whose low end is excluded refuses it with "must be more than".
  long double ReadNumber(const toml::node& node, const EffectField& row);
  // A value fixed or drawn: a number, { between = [low, high] } or { random = [low, high],
  // divide = d, radians = true|false }. A drawn value waits in Draws() for its place.
  void ReadDrawn(const toml::node& node, const EffectField& row, EffectValue& value);
  // [x, y, z] of values, { cycle = [[x, y, z], ...] } or a throw { speed, rise, heading,
  // elevation }. (velocity = { outward = s } is Shape and direction's: ReadOutward.)
  void ReadVector(const toml::node& node, const EffectField& row, EffectVector& vector);
  // [red, green, blue] of values, or { cycle = [...] }.
  void ReadColour(const toml::node& node, const EffectField& row, EffectVector& colour);
  // [x, y] of values.
  void ReadPair(const toml::node& node, const EffectField& row, EffectValue& x, EffectValue& y);
  // 1 to kMostStops stops [t, value] (or [t, [red, green, blue]] for a ColourCurve), t from 0
  // to 1 and increasing; the row's Example is what the message shows.
  void ReadCurve(const toml::node& node, const EffectField& row, LifeCurve& curve);
  // One of the row's words, in quotes: its place among them.
  size_t ReadChoice(const toml::node& node, const EffectField& row);
  // The same, given what each word means, in the row's order.
  template <typename T, size_t N>
  T ReadChoice(const toml::node& node, const EffectField& row, const T (&meanings)[N]) {
    if (row.Words.size() != N) throw std::logic_error("the meanings of " + std::string(row.Name));
    return meanings[ReadChoice(node, row)];
  }
  bool ReadFlag(const toml::node& node, const EffectField& row);
  // ReadDrawn when the table holds the row's key (its name after the owner's "name.").
  void OptionalDrawn(const toml::table& table, const EffectField& row, EffectValue& value);
  // A table of the row's parts ("<name>.<part>" rows), such as the row's Example; a key that
  // is none of them is refused.
  const toml::table& ReadTable(const toml::node& node, const EffectField& row);

  // ---- The checks the kinds are made of, by a name and a range that messages give ----

  // Decimals are read again from the file's own text, so that 0.15 means the extended value
  // nearest 0.15 as in the rest of the engine, not the double nearest it widened.
  long double Number(const toml::node& node, const std::string& name) const;
  long double InRange(const toml::node& node, const std::string& name, const FieldRange& range);
  long double Positive(const toml::node& node, const std::string& name);  // more than 0, to 1e9
  static int64_t Whole(const toml::node& node, const std::string& name, int64_t low,
                       int64_t high);
  static bool Flag(const toml::node& node, const std::string& name);
  void Value(const toml::node& node, const std::string& name, const FieldRange& range,
             EffectValue& value);
  void OptionalValue(const toml::table& table, const char* key, const FieldRange& range,
                     EffectValue& value, const std::string& prefix = "");
  // The key, or a message that the group (or the table that prefix names) needs it.
  const toml::node& Need(const toml::table& table, const char* key,
                         const std::string& prefix = "");

  // An unknown field is told the nearest known one when it is a slip of one or two letters,
  // and the whole list otherwise.
  static void OnlyKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                       const std::string& prefix);
  static void OnlyKeys(const toml::table& table, const std::vector<std::string_view>& known,
                       const std::string& prefix);

  // A drawn whole number as the value it gives: divided, and turned into radians if asked.
  static long double Convert(int32_t drawn, const EffectValue& value);

  // ---- The reading's state ----

  const std::string& File() const { return file_; }  // picture paths start from its folder
  std::vector<std::string>& PictureFiles() { return pictureFiles_; }
  void StartGroup(size_t number);                    // from 1
  const std::string& GroupNumber() const { return group_; }
  std::vector<Drawn>& Draws() { return drawn_; }     // the group's, in the order they were read

 private:
  static void OnlyKeys(const toml::table& table, const std::string_view* known,
                       const std::string_view* end, const std::string& prefix);
  void readCycle(const toml::table& table, const std::string& name, const FieldRange& range,
                 EffectVector& vector);
  void readThrow(const toml::table& table, const std::string& name, const FieldRange& range,
                 EffectVector& vector);
  void components(const toml::node& node, const std::string& name,
                  std::initializer_list<const char*> parts, const FieldRange& range,
                  EffectVector& vector);
  void readBetween(const toml::node& node, const toml::table& table, const std::string& name,
                   const FieldRange& range, EffectValue& value);
  EffectDraw readDraw(const toml::node& node, const std::string& name);
  long double stopNumber(const toml::node& node, const std::string& label,
                         const FieldRange& range);
  std::string textOf(const toml::source_region& where) const;

  std::string_view text_;
  std::string file_;
  std::vector<std::string> pictureFiles_;  // every picture file named so far, each once
  std::string group_;                      // the number of the group being read, from 1
  std::vector<Drawn> drawn_;               // its random values, in the order they were read
};

}  // namespace effect_reading
