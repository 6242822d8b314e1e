// A look at an effect file's raw text before the TOML library reads it, for what the library
// cannot be given safely:
// - a key of tens of thousands of dotted parts (a.a.a... = 1, or [a.a.a...]): the library
//   makes a table for each part and recurses once per part, past the end of the stack,
//   whatever its limit on nested values says;
// - a character beyond ASCII where the library asks whether it is blank (outside strings,
//   in quoted keys, after a backslash in a multi-line string, after a quote that starts no
//   string): its table of blanks has no answer for most of U+00A1 to U+049A and U+FBC6 to
//   U+FEFE, and asking is undefined.
// An effect's keys have at most three parts and plain ASCII names, and its values nest at
// most three deep: whatever goes far beyond is refused here, where it starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kMostKeyParts = 16;    // parts of one dotted key, or of a [table] name
constexpr size_t kDeepestNesting = 32;  // arrays and inline tables one in another

struct KeyDepthFault {
  uint32_t Line = 0;  // from 1, as the library counts
  uint32_t Column = 0;
  std::string Reason;
};

// False, with where and why, when a key has too many parts, values nest too deep, or a
// character beyond ASCII stands where the library cannot be given one.
bool CheckKeyDepth(std::string_view text, KeyDepthFault& fault);
