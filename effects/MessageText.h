// Text from a file made fit for a one-line message: whatever a file holds, a message quoting
// it stays one short line of printable characters, and a number out of range is printed with
// the digits that show why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Characters of a file's text a message quotes before it cuts the rest to "...".
constexpr size_t kLongestQuote = 40;

// The text with every control character, every character that prints nothing or changes the
// direction of what follows (U+202E, U+200B, U+FEFF ...), and every byte that is not UTF-8,
// written as an escape (\n, \t, \0, \x1b, \u009b, \u202e), cut after most characters with "...".
std::string EscapeForMessage(std::string_view text, size_t most = kLongestQuote);

// 'text', escaped and cut as above: how a message names anything taken from a file.
std::string QuoteForMessage(std::string_view text);

// The value with six significant digits, or as many more as it takes to tell it from
// apart: 60.0000001 beside 60, where six digits would print both as 60.
std::string NumberApart(long double value, long double apart);
