// Changes to an effect file's text, one value at a time, as the inspector makes them: a value
// is found through the source region the TOML library gives it and only its bytes are written
// anew, so comments, order, spacing and every other value stay byte for byte. A change that
// the reader refuses leaves the text as it was and says why.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "effects/EffectDescription.h"
#include "effects/EffectFields.h"

// The text read as TOML, or null with problem saying why (the second form drops the why).
std::optional<toml::table> ParsedText(std::string_view text, std::string& problem);
std::optional<toml::table> ParsedText(std::string_view text);

// Bytes [Begin, End) of a text.
struct TextSpan {
  size_t Begin = 0;
  size_t End = 0;
};

// A line and column as the TOML library counts them (from 1; columns count characters).
struct TextPlace {
  uint32_t Line = 0;
  uint32_t Column = 0;
};

// The byte of a place; false when the text has no such place.
bool ByteOf(std::string_view text, TextPlace place, size_t& byte);

// The bytes of a region from begin up to end (excluded).
bool SpanOf(std::string_view text, TextPlace begin, TextPlace end, TextSpan& span);

// A way down from the file's root: a key of a table, or a place in an array.
using ValueStep = std::variant<std::string, size_t>;
using ValuePath = std::vector<ValueStep>;

// "group[1].size.divisor", for messages and tests.
std::string DescribePath(const ValuePath& path);

// The span of the value at path; false when the text is not TOML or has no such value.
bool FindValue(std::string_view text, const ValuePath& path, TextSpan& span);

// The same for each item of the array at path, in order.
bool FindItems(std::string_view text, const ValuePath& path, std::vector<TextSpan>& items);

// A number as the file writes it: a whole number as digits, anything else as the shortest
// decimal that reads back to exactly that double. Whole numbers must be integral.
std::string NumberLiteral(double value, bool whole = false);

// The places after the point a field's value is shown and written at: 3 for a value within
// -1 to 1 (a colour, a share), otherwise those of the drag's step at that value (0.01 a unit
// of drag at 1, 1 at 100), from 0 to 6.
int FieldDecimals(const FieldRange& range, double value);

// How far a drag moves the value per pixel: a hundredth of the value, at least a thousandth of
// the range (between 0.001 and 0.01).
double DragStep(const FieldRange& range, double value);

// The value rounded to decimals places, in the shortest text that reads back to that rounded
// value: 0.44559783 at 3 is 0.446, 0.3998 at 2 is 0.4, 12.5 at 0 is 13.
std::string TidyNumber(double value, int decimals);

// A string in double quotes, with the escapes TOML needs.
std::string StringLiteral(std::string_view text);

// Text with the bytes of span replaced.
struct TextEdit {
  TextSpan Span;
  std::string Text;
};
std::string ApplyEdit(std::string_view text, const TextEdit& edit);

// An item added to an array after the item at index (or first, when index is the array's size
// and it is empty, or before item 0 with atFront), separated by ", ".
bool InsertItemEdit(std::string_view text, const ValuePath& array, size_t after, bool atFront,
                    const std::string& item, TextEdit& edit);

// The item at index taken out of the array with its comma; the comments around stay. False
// when it is the array's only item.
bool RemoveItemEdit(std::string_view text, const ValuePath& array, size_t index, TextEdit& edit);

// The edit made and checked: true with result the new text when it is TOML and the reader
// takes it; otherwise false, result untouched and error the reader's (or TOML's) line.
bool CheckedEdit(std::string_view text, const std::string& file, const TextEdit& edit,
                 std::string& result, EffectFileError& error);
