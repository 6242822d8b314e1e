/*
 * Changes one value of a TOML text by replacing a range of its bytes. FindValue and FindItems
 * parse the text, walk a path to a node and turn the node's line and column region into byte
 * offsets; InsertItemEdit and RemoveItemEdit build a TextEdit from such offsets, and CheckedEdit
 * applies one and accepts the outcome only if the effect reader does. NumberLiteral, TidyNumber
 * and StringLiteral write values as TOML text. Nothing is kept between calls, so a span or edit
 * holds only for the exact text it was computed from and must be found again after a change.
 */
#include "effects/EffectEdit.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "effects/KeyDepthScan.h"

namespace {

// UTF-8 marks the second and later bytes of a character as 10xxxxxx. ByteOf skips them so that a
// two-byte character such as C3 A9 counts as one column.
bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A key met at an array, an index met at a table, a missing key and an index past the end all give
// null. An empty path gives the root itself. The node belongs to root, which must outlive the
// pointer.
const toml::node* nodeAt(const toml::table& root, const ValuePath& path) {
  const toml::node* node = &root;
  for (const ValueStep& step : path) {
    if (const auto* key = std::get_if<std::string>(&step)) {
      const toml::table* table = node->as_table();
      node = table ? table->get(*key) : nullptr;
    } else {
      const toml::array* array = node->as_array();
      const size_t index = std::get<size_t>(step);
      node = array && index < array->size() ? array->get(index) : nullptr;
    }
    if (!node) return nullptr;
  }
  return node;
}

bool spanOfNode(std::string_view text, const toml::node& node, TextSpan& span) {
  const toml::source_region& where = node.source();
  return SpanOf(text, {where.begin.line, where.begin.column}, {where.end.line, where.end.column},
                span);
}

// From at, past spaces, line ends and comments; the byte found, or the text's size.
size_t skipBlank(std::string_view text, size_t at) {
  // Any '#' is taken for a comment, so the start must lie outside a string, as an item's end does.
  // A comment's loop stops on the line end, which the next round skips.
  while (at < text.size()) {
    const char c = text[at];
    if (c == '#') {
      while (at < text.size() && text[at] != '\n') ++at;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
    } else {
      break;
    }
  }
  return at;
}

// A plain search is enough because callers pass the gap between two array items, where no string
// can hold a '#'.
bool holdsComment(std::string_view text, size_t from, size_t to) {
  return text.substr(from, to - from).find('#') != std::string_view::npos;
}

}  // namespace

// Too deep a text is not handed to the library, as in the reader.
std::optional<toml::table> ParsedText(std::string_view text, std::string& problem) {
  if (KeyDepthFault fault; !CheckKeyDepth(text, fault)) {
    problem = fault.Reason;
    return std::nullopt;
  }
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    // On success problem is left as the caller had it.
    problem = std::string(error.description());
    return std::nullopt;
  }
}

std::optional<toml::table> ParsedText(std::string_view text) {
  std::string problem;
  return ParsedText(text, problem);
}

bool ByteOf(std::string_view text, TextPlace place, size_t& byte) {
  // A TextPlace left at its defaults is 0, 0; without this test it would pass as byte 0.
  if (place.Line == 0 || place.Column == 0) return false;
  size_t at = 0;
  for (uint32_t line = 1; line < place.Line; ++line) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  // The place just past a line's last character is valid, since an excluded end may fall there: in
  // "ab" column 3 gives byte 2, and column 4 fails.
  for (uint32_t column = 1; column < place.Column; ++column) {
    if (at >= text.size() || text[at] == '\n') return false;
    ++at;
    while (at < text.size() && continuation(text[at])) ++at;
  }
  byte = at;
  return at <= text.size();
}

bool SpanOf(std::string_view text, TextPlace begin, TextPlace end, TextSpan& span) {
  size_t from = 0, to = 0;
  if (!ByteOf(text, begin, from) || !ByteOf(text, end, to) || to < from) return false;
  span = {from, to};
  return true;
}

std::string DescribePath(const ValuePath& path) {
  std::string text;
  for (const ValueStep& step : path) {
    if (const auto* key = std::get_if<std::string>(&step)) {
      text += (text.empty() ? "" : ".") + *key;
    } else {  // appended: operator+ on a literal draws GCC 12's -Wrestrict
      text += '[';
      text += std::to_string(std::get<size_t>(step));
      text += ']';
    }
  }
  return text;
}

bool FindValue(std::string_view text, const ValuePath& path, TextSpan& span) {
  const std::optional<toml::table> root = ParsedText(text);
  if (!root) return false;
  const toml::node* node = nodeAt(*root, path);
  return node && spanOfNode(text, *node, span);
}

bool FindItems(std::string_view text, const ValuePath& path, std::vector<TextSpan>& items) {
  const std::optional<toml::table> root = ParsedText(text);
  if (!root) return false;
  const toml::node* node = nodeAt(*root, path);
  const toml::array* array = node ? node->as_array() : nullptr;
  if (!array) return false;
  // Cleared only once the array is found; a failure inside the loop leaves the list partly filled.
  items.clear();
  for (const toml::node& item : *array) {
    TextSpan span;
    if (!spanOfNode(text, item, span)) return false;
    items.push_back(span);
  }
  return true;
}

std::string NumberLiteral(double value, bool whole) {
  char digits[64];
  // Whole values take this branch because the shortest form can be an exponent: to_chars would
  // write 100000 as 1e+05.
  if (whole || (std::fabs(value) < 1e15 && value == std::trunc(value))) {
    // Negative zero compares equal to 0 and is replaced, or it would print as "-0".
    std::snprintf(digits, sizeof digits, "%.0f", value == 0 ? 0.0 : value);
    return digits;
  }
  const auto made = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, made.ptr);
}

int FieldDecimals(const FieldRange& range, double value) {
  // The field's range decides here, not the value: 0.5 in a range of 0 to 60 goes on to the drag's
  // step.
  if (range.Low >= -1 && range.High <= 1) return 3;
  const double step = DragStep(range, value);
  // A step of 0.5 gives 0.301 and so 1 place. The 1e-9 keeps a logarithm a hair above 2 from being
  // raised to 3.
  return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
}

double DragStep(const FieldRange& range, double value) {
  const double span = static_cast<double>(range.High - range.Low);
  // The floor keeps the step above 0 even at value 0, so a drag can leave zero and FieldDecimals
  // can take the logarithm. A range of 0 to 60 gives 0.06, held to 0.01.
  const double least = std::clamp(span / 1000, 0.001, 0.01);
  return std::max(std::fabs(value) * 0.01, least);
}

// Rounded as printf rounds, which is how the panel shows it; past 1e15 a double has no places
// to round, and it is written as it is.
std::string TidyNumber(double value, int decimals) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return NumberLiteral(value);
  char shown[48];
  std::snprintf(shown, sizeof shown, "%.*f", std::clamp(decimals, 0, 15), value);
  // Reading the digits back drops padding zeros: "0.400" becomes 0.4.
  return NumberLiteral(std::strtod(shown, nullptr));
}

std::string StringLiteral(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      literal += escape;
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

std::string ApplyEdit(std::string_view text, const TextEdit& edit) {
  std::string result(text.substr(0, edit.Span.Begin));
  result += edit.Text;
  result += text.substr(edit.Span.End);
  return result;
}

bool InsertItemEdit(std::string_view text, const ValuePath& array, size_t after, bool atFront,
                    const std::string& item, TextEdit& edit) {
  std::vector<TextSpan> items;
  if (!FindItems(text, array, items)) return false;
  if (items.empty()) {
    TextSpan whole;
    if (!FindValue(text, array, whole) || whole.End - whole.Begin < 2) return false;
    // At least the two brackets are there, so the item goes right behind the opening one.
    edit = {{whole.Begin + 1, whole.Begin + 1}, item};
    return true;
  }
  if (atFront) {
    edit = {{items[0].Begin, items[0].Begin}, item + ", "};
    return true;
  }
  if (after >= items.size()) return false;
  edit = {{items[after].End, items[after].End}, ", " + item};
  return true;
}

// A comment between two items stays: then only the item and its own comma go.
bool RemoveItemEdit(std::string_view text, const ValuePath& array, size_t index, TextEdit& edit) {
  std::vector<TextSpan> items;
  if (!FindItems(text, array, items) || items.size() < 2 || index >= items.size()) return false;
  const TextSpan& item = items[index];
  if (index + 1 < items.size()) {
    const TextSpan& next = items[index + 1];
    if (!holdsComment(text, item.End, next.Begin)) {
      // In "[1, 2, 3]" index 1 removes bytes 4 to 7, the item with its comma and space, leaving
      // "[1, 3]".
      edit = {{item.Begin, next.Begin}, ""};
      return true;
    }
    const size_t comma = skipBlank(text, item.End);
    if (comma >= text.size() || text[comma] != ',') return false;
    edit = {{item.Begin, comma + 1}, ""};
    return true;
  }
  const TextSpan& before = items[index - 1];
  if (!holdsComment(text, before.End, item.Begin)) {
    // Here the comma before the item goes, so "[1, 2]" becomes "[1]"; a trailing comma stays and
    // now follows the item before.
    edit = {{before.End, item.End}, ""};
    return true;
  }
  // The last item after a comment: it goes with a trailing comma if it has one, or else
  // the comma after the item before it does.
  const size_t trailing = skipBlank(text, item.End);
  if (trailing < text.size() && text[trailing] == ',') {
    edit = {{item.Begin, trailing + 1}, ""};
    return true;
  }
  const size_t comma = skipBlank(text, before.End);
  if (comma >= text.size() || text[comma] != ',') return false;
  // Two pieces would be two edits: the item, then the comma, joined as one over the bytes
  // between, which are written back as they were except for the comma.
  std::string kept(text.substr(comma + 1, item.Begin - comma - 1));
  edit = {{comma, item.End}, kept};
  return true;
}

bool CheckedEdit(std::string_view text, const std::string& file, const TextEdit& edit,
                 std::string& result, EffectFileError& error) {
  // Tested before ApplyEdit, whose substr throws when an offset lies past the text.
  if (edit.Span.Begin > edit.Span.End || edit.Span.End > text.size()) {
    error = {file, 0, 0, "the change falls outside the file"};
    return false;
  }
  std::string changed = ApplyEdit(text, edit);
  if (changed.size() > kLargestEffectFile) {
    error = {file, 0, 0, "larger than " + std::to_string(kLargestEffectFile >> 20) + " MiB"};
    return false;
  }
  EffectDescription description;
  if (!ReadEffectDescription(changed, file, description, error)) return false;
  // The new text is complete before this assignment, so text may be a view of result itself.
  result = std::move(changed);
  return true;
}
