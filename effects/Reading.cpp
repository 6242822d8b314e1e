// The checks every reader by kind is made of: numbers in a range, whole numbers, flags, values
// fixed or drawn, required keys and unknown ones, and the state of one reading.
#include "effects/Reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "effects/MessageText.h"
#include "maths/Numeric.h"

namespace effect_reading {

namespace {

// Where a field of the other level goes, when key is one: a group's field written at the top of
// the file, or the file's own written among a group's (below its [[group]] line). The list of
// groups itself is no field to move.
const char* placeElsewhere(std::string_view key, bool atFileLevel) {
  // A key known at neither level gives nullptr, and OnlyKeys then falls back on the nearest
  // spelling.
  const FieldScope other = atFileLevel ? FieldScope::Group : FieldScope::File;
  const std::vector<std::string_view>& keys = FieldKeys(other);
  if (key == "group" || std::find(keys.begin(), keys.end(), key) == keys.end()) return nullptr;
  return atFileLevel ? "to a group, below a [[group]] line"
                     : "to the file, above the first [[group]]";
}

// Edits (insertions, deletions, substitutions) from a to b.
size_t editDistance(std::string_view a, std::string_view b) {
  // One row stands in for the whole table: after pass i, row[j] is the cost of turning the first i
  // characters of a into the first j of b. Row 0 is j insertions from nothing.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // The value up and to the left would be overwritten before it is needed, so diagonal carries
    // it along and above saves row[j] before each write.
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

}  // namespace

// It always throws, so code after a failed check can rely on what was checked, as Flag does when
// it dereferences its pointer.
void Fail(const toml::source_region& where, std::string reason) {
  throw Problem{where.begin, std::move(reason)};
}

std::string Named(std::string_view name) {
  return QuoteForMessage(name);
}

// Six significant digits: 1000000 shows as 1e+06, and 1.0000001 as plain 1. A value just past a
// limit can thus look equal to it, so OutOf goes through NumberApart instead.
std::string Show(long double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6Lg", value);
  return text;
}

// The value is set against the limit on its own side of the middle: for 0 to 10, 12 is compared
// with 10 and -1 with 0.
std::string OutOf(long double value, const FieldRange& range) {
  return NumberApart(value, value < (range.Low + range.High) / 2 ? range.Low : range.High);
}

std::string Within(const FieldRange& range) {
  return "from " + Show(range.Low) + " to " + Show(range.High) + range.Unit;
}

// Made once, whole, so that lookups never change it.
const EffectField& Row(std::string_view name, FieldScope scope) {
  using Key = std::pair<FieldScope, std::string_view>;
  // The map keeps pointers into the field table, so that table has to outlive every lookup.
  static const std::map<Key, const EffectField*> rows = [] {
    std::map<Key, const EffectField*> made;
    for (const EffectField& field : EffectFields()) made[{field.Scope, field.Name}] = &field;
    return made;
  }();
  // A missing row is a mistake in the calling code and not in the user's file, hence logic_error
  // and not the Problem that Fail throws.
  const auto found = rows.find({scope, name});
  if (found == rows.end()) {
    throw std::logic_error("no field " + std::string(name) + " in the table");
  }
  return *found->second;
}

// Must come before a group's fields are read: Need puts the number in its messages, and drawn_ is
// emptied so that draws of the group before don't mix with this one's.
void Reading::StartGroup(size_t number) {
  group_ = std::to_string(number);
  drawn_.clear();
}

void Reading::OptionalValue(const toml::table& table, const char* key, const FieldRange& range,
                            EffectValue& value, const std::string& prefix) {
  // An absent key leaves value untouched, so whatever default it came with stands.
  if (const toml::node* node = table.get(key)) Value(*node, prefix + key, range, value);
}

// A number, or { random = [low, high], divide = d, radians = true|false }.
void Reading::Value(const toml::node& node, const std::string& name, const FieldRange& range,
                    EffectValue& value) {
  if (node.is_number()) {
    value.Fixed = InRange(node, name, range);
    return;
  }
  const toml::table* table = node.as_table();
  if (!table) {
    Fail(node.source(), Named(name) + " must be a number, { random = [low, high] } or " +
                            "{ between = [low, high] }");
  }
  // Tested before 'random', so a table with both keys goes to readBetween, which refuses 'random'
  // as unknown.
  if (table->contains("between")) {
    readBetween(node, *table, name, range, value);
    return;
  }
  if (!table->contains("random")) {
    Fail(table->source(),
         Named(name) + " needs " + Named(name + ".random") + " or " + Named(name + ".between"));
  }
  OnlyKeys(*table, {"random", "divide", "radians"}, name + ".");
  const EffectDraw draw = readDraw(Need(*table, "random", name + "."), name + ".random");
  // The divisor and the radians flag must be in value before Convert is called below, since it
  // reads both from there.
  if (const toml::node* n = table->get("divide")) value.Divisor = Positive(*n, name + ".divide");
  if (const toml::node* n = table->get("radians")) value.Radians = Flag(*n, name + ".radians");
  // High is never drawn, so the largest draw is High - 1. The divisor is positive, so the two ends
  // bound every draw between them: random = [-5, 6] with divide = 10 gives -0.5 to 0.5.
  const long double lowest = Convert(draw.Low, value);
  const long double highest = Convert(draw.High - 1, value);
  if (lowest < range.Low || highest > range.High) {
    Fail(node.source(), Named(name) + " must be " + Within(range) + ", but its draws give " +
                            OutOf(lowest, range) + " to " + OutOf(highest, range));
  }
  // The draw is recorded beside the value's address, not stored in the value, so the EffectValue
  // must stay where it is for as long as drawn_ is used.
  drawn_.push_back({name, node.source(), &value, draw});
}

// { between = [low, high] }: a real number from low up to high.
void Reading::readBetween(const toml::node& node, const toml::table& table,
                          const std::string& name, const FieldRange& range, EffectValue& value) {
  OnlyKeys(table, {"between"}, name + ".");
  const toml::node& bounds = *table.get("between");
  const std::string label = name + ".between";
  const toml::array* pair = bounds.as_array();
  if (!pair || pair->size() != 2 || !(*pair)[0].is_number() || !(*pair)[1].is_number()) {
    Fail(bounds.source(), Named(label) + " must be two numbers [low, high]");
  }
  EffectDraw draw;
  // Marks the draw as a real number between From and To, as opposed to a whole one from Low and
  // High.
  draw.Real = true;
  draw.From = Number((*pair)[0], label);
  draw.To = Number((*pair)[1], label);
  if (!(draw.From < draw.To)) {
    Fail(bounds.source(), Named(label) + " draws from low up to high: low must be less than high");
  }
  // Neither 'divide' nor 'radians' is accepted here, so the bounds compare with the range
  // directly. Both limits are allowed: [0, 1] fits a range of 0 to 1.
  if (draw.From < range.Low || draw.To > range.High) {
    Fail(node.source(), Named(name) + " must be " + Within(range) + ", but its draws give " +
                            Show(draw.From) + " to " + Show(draw.To));
  }
  drawn_.push_back({name, node.source(), &value, draw});
}

// Divides first, then turns degrees into radians: a draw of 90 with divisor 2 is 45 degrees, about
// 0.785.
long double Reading::Convert(int32_t drawn, const EffectValue& value) {
  const long double v = static_cast<long double>(drawn) / value.Divisor;
  return value.Radians ? ToRadians(v) : v;
}

EffectDraw Reading::readDraw(const toml::node& node, const std::string& name) {
  const toml::array* pair = node.as_array();
  if (!pair || pair->size() != 2 || !(*pair)[0].is_number() || !(*pair)[1].is_number()) {
    Fail(node.source(), Named(name) + " must be two whole numbers [low, high]");
  }
  // Apart from the check above so that [0.5, 2], a valid pair of numbers, gets the hint about
  // 'between'.
  if (!(*pair)[0].is_integer() || !(*pair)[1].is_integer()) {
    Fail(node.source(),
         Named(name) + " draws whole numbers; for decimals write " + "{ between = [low, high] }");
  }
  EffectDraw draw;
  // Whole has already refused anything outside 32 bits, so the casts lose nothing.
  draw.Low = static_cast<int32_t>(Whole((*pair)[0], name, INT32_MIN, INT32_MAX));
  draw.High = static_cast<int32_t>(Whole((*pair)[1], name, INT32_MIN, INT32_MAX));
  if (draw.Low >= draw.High) {
    Fail(node.source(), Named(name) + " draws from low up to high, high excluded: low must " +
                            "be less than high");
  }
  // Widened to 64 bits because the full span, INT32_MIN to INT32_MAX, overflows 32. A gap of 1 is
  // refused because [0, 1] would draw 0 every time.
  if (int64_t{draw.High} - draw.Low == 1) {
    const std::string low = std::to_string(draw.Low), high = std::to_string(draw.High);
    Fail(node.source(), Named(name) + " = [" + low + ", " + high + "] can only draw " + low +
                            " (high is excluded); for a number from " + low + " to " + high +
                            " write { between = [" + low + ", " + high + "] }");
  }
  return draw;
}

bool Reading::Flag(const toml::node& node, const std::string& name) {
  const auto* flag = node.as_boolean();
  if (!flag) Fail(node.source(), Named(name) + " must be true or false");
  return flag->get();
}

int64_t Reading::Whole(const toml::node& node, const std::string& name, int64_t low,
                       int64_t high) {
  // A decimal is refused even when it has no fraction: 3.0 is not an integer in TOML.
  const auto* integer = node.as_integer();
  if (!integer) Fail(node.source(), Named(name) + " must be a whole number");
  const int64_t value = integer->get();
  if (value < low || value > high) {
    Fail(node.source(), Named(name) + " must be from " + std::to_string(low) + " to " +
                            std::to_string(high) + ", not " + std::to_string(value));
  }
  return value;
}

long double Reading::Positive(const toml::node& node, const std::string& name) {
  // The range lets 0 through so that it gets its own message below; a negative number fails here.
  const long double value = InRange(node, name, {0, 1e9L, ""});
  if (value == 0) Fail(node.source(), Named(name) + " must be more than 0");
  return value;
}

long double Reading::InRange(const toml::node& node, const std::string& name,
                             const FieldRange& range) {
  const long double value = Number(node, name);
  // Both limits are accepted. Number has refused NaN, which would slip past both comparisons.
  if (value < range.Low || value > range.High) {
    Fail(node.source(), Named(name) + " must be " + Within(range) + ", not " + OutOf(value, range));
  }
  return value;
}

// The parser keeps decimals as double, so the literal is read again from the text to gain the
// extra digits of long double where the platform has them. The double remains the fallback.
long double Reading::Number(const toml::node& node, const std::string& name) const {
  if (const auto* integer = node.as_integer()) return static_cast<long double>(integer->get());
  const auto* decimal = node.as_floating_point();
  if (!decimal) Fail(node.source(), Named(name) + " must be a number");
  const double value = decimal->get();
  if (!std::isfinite(value)) Fail(node.source(), Named(name) + " must be a finite number");
  std::string literal = textOf(node.source());
  // TOML allows underscores between digits, but strtold would stop at the first: 1_000.5 would
  // read as 1.
  literal.erase(std::remove(literal.begin(), literal.end(), '_'), literal.end());
  char* end = nullptr;
  const long double extended = std::strtold(literal.c_str(), &end);
  // An empty literal also leaves end at its end, so it is ruled out by name.
  const bool whole = !literal.empty() && end == literal.c_str() + literal.size();
  // The second reading counts only if it rounds to the parser's own double; a wrongly cut literal,
  // or a locale with another decimal point, falls back to value.
  return whole && static_cast<double>(extended) == value ? extended : value;
}

// The bytes of a value on one line; columns count characters, not bytes.
std::string Reading::textOf(const toml::source_region& where) const {
  // An empty result means the text can't be located, and Number then keeps the double.
  if (where.begin.line != where.end.line || where.end.column <= where.begin.column) return {};
  size_t at = 0;
  for (uint32_t line = 1; line < where.begin.line; ++line) {
    at = text_.find('\n', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  // Steps over whole UTF-8 characters: bytes of the form 10xxxxxx continue the one before. After a
  // two-byte é, column 2 is byte 2 of the line, counted from 0. It stops at the end of the text,
  // which keeps substr in bounds.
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

const toml::node& Reading::Need(const toml::table& table, const char* key,
                                const std::string& prefix) {
  const toml::node* node = table.get(key);
  if (!node) {
    // A prefix must be empty or end in a dot, which is cut off here: "turbulence." names
    // turbulence as the owner and turbulence.strength as what it lacks.
    const std::string where =
        prefix.empty() ? "group " + group_ : Named(prefix.substr(0, prefix.size() - 1));
    Fail(table.source(), where + " needs " + Named(prefix + key));
  }
  return *node;
}

void Reading::OnlyKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                       const std::string& prefix) {
  OnlyKeys(table, known.begin(), known.end(), prefix);
}

void Reading::OnlyKeys(const toml::table& table, const std::vector<std::string_view>& known,
                       const std::string& prefix) {
  // The vector's own data pointer is handed on, because the file's key list is recognised below by
  // address; a copy of it would pass for a group's.
  OnlyKeys(table, known.data(), known.data() + known.size(), prefix);
}

void Reading::OnlyKeys(const toml::table& table, const std::string_view* known,
                       const std::string_view* end, const std::string& prefix) {
  for (const auto& [key, node] : table) {
    if (std::find(known, end, key.str()) != end) continue;
    // The list must not be empty, since its first entry is the starting guess. On a tie the
    // earlier key stays.
    const std::string_view* nearest = known;
    for (const std::string_view* k = known; k != end; ++k) {
      if (editDistance(key.str(), *k) < editDistance(key.str(), *nearest)) nearest = k;
    }
    const size_t distance = editDistance(key.str(), *nearest);
    std::string reason = "unknown field " + Named(prefix + std::string(key.str()));
    const bool fileKeys = known == FieldKeys(FieldScope::File).data();
    // Tried before spelling, and only at the top level, where the prefix is empty: a correctly
    // spelt key in the wrong place needs moving, not renaming.
    if (const char* place = prefix.empty() ? placeElsewhere(key.str(), fileKeys) : nullptr) {
      // Swapped letters cost two edits, so "raduis" still finds "radius". The distance must also
      // be below the key's length, or a two-letter key could be matched to a name that shares none
      // of its letters.
      reason += std::string(": it belongs ") + place;
    } else if (distance <= 2 && distance < key.str().size()) {
      reason += ": did you mean " + Named(prefix + std::string(*nearest)) + "?";
    } else {
      std::string list;
      for (const std::string_view* k = known; k != end; ++k) {
        list += (list.empty() ? "" : ", ") + std::string(*k);
      }
      const std::string owner = !prefix.empty() ? Named(prefix.substr(0, prefix.size() - 1))
                                : fileKeys      ? "an effect file"
                                                : "a group";
      reason += " (the fields of " + owner + " are " + list + ")";
    }
    // Points at the key, not its value, and ends the check at the first unknown one.
    Fail(key.source(), reason);
  }
}

}  // namespace effect_reading
