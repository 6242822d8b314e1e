#include "effects/MessageText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when the bytes there are not one.
size_t sequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint32_t lowest = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The code point of a sequence that sequenceLength accepted.
uint32_t codePoint(std::string_view sequence) {
  const auto lead = static_cast<uint8_t>(sequence[0]);
  uint32_t code = lead & (0x7F >> sequence.size());
  for (size_t i = 1; i < sequence.size(); ++i) {
    code = (code << 6) | (static_cast<uint8_t>(sequence[i]) & 0x3F);
  }
  return code;
}

// The characters that print nothing or change what follows: Unicode's format characters (the
// marks and overrides of direction among them: U+202E shows the rest of a line backwards), the
// line and paragraph separators, the private use areas and the noncharacters.
bool invisible(uint32_t code) {
  static constexpr uint32_t kRanges[][2] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0xE000, 0xF8FF},
      {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF}};
  if ((code & 0xFFFE) == 0xFFFE) return true;  // U+FFFE, U+FFFF and their kin in every plane
  for (const auto& range : kRanges) {
    if (code >= range[0] && code <= range[1]) return true;
  }
  return false;
}

std::string hexEscape(const char* pattern, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// How one character shows in a message; "" when it shows as itself.
std::string escapeOf(std::string_view sequence) {
  const auto lead = static_cast<uint8_t>(sequence[0]);
  if (sequence.size() == 1) {
    switch (lead) {
      case '\0':
        return "\\0";
      case '\n':
        return "\\n";
      case '\r':
        return "\\r";
      case '\t':
        return "\\t";
      default:
        break;
    }
    if (lead < 0x20 || lead == 0x7F) return hexEscape("\\x%02x", lead);
    return {};
  }
  // The C1 controls, U+0080 to U+009F: a terminal may take U+009B as the start of a command.
  const auto second = static_cast<uint8_t>(sequence[1]);
  if (lead == 0xC2 && second < 0xA0) return hexEscape("\\u%04x", second);
  const uint32_t code = codePoint(sequence);
  if (invisible(code)) return hexEscape(code > 0xFFFF ? "\\U%08x" : "\\u%04x", code);
  return {};
}

}  // namespace

std::string EscapeForMessage(std::string_view text, size_t most) {
  std::string shown;
  size_t characters = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (characters == most) return shown + "...";
    const size_t length = sequenceLength(text, at);
    if (length == 0) {
      shown += hexEscape("\\x%02x", static_cast<uint8_t>(text[at]));
      ++at;
    } else {
      const std::string_view sequence = text.substr(at, length);
      const std::string escape = escapeOf(sequence);
      shown += escape.empty() ? std::string(sequence) : escape;
      at += length;
    }
    ++characters;
  }
  return shown;
}

// Appended rather than built with operator+ on a literal, which GCC 12 warns about wrongly
// (-Wrestrict) when optimising.
std::string QuoteForMessage(std::string_view text) {
  std::string quoted = "'";
  quoted += EscapeForMessage(text);
  quoted += '\'';
  return quoted;
}

std::string NumberApart(long double value, long double apart) {
  char shown[64];
  char other[64];
  for (int digits = 6;; ++digits) {
    std::snprintf(shown, sizeof shown, "%.*Lg", digits, value);
    std::snprintf(other, sizeof other, "%.*Lg", digits, apart);
    // 21 digits tell any two extended values apart.
    if (value == apart || std::string_view(shown) != other || digits >= 21) return shown;
  }
}
