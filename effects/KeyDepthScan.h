// A look at an effect file's raw text before the TOML library reads it. The library makes a
// table for each part of a dotted key and recurses once per part, so a key of tens of
// thousands of parts (a.a.a... = 1, or [a.a.a...]) overflows the stack, whatever its limit
// on nested values says. An effect's keys have at most three parts and its values nest at
// most three deep: far deeper ones are refused here, where they start.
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

// False, with where and why, when a key has too many parts or values nest too deep.
bool CheckKeyDepth(std::string_view text, KeyDepthFault& fault);
