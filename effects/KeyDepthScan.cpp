#include "effects/KeyDepthScan.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

// The character starting at text[at] as "U+00E9", or its first byte as "the byte \xff" when
// it is not UTF-8.
std::string characterName(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  char name[24];
  bool whole = length > 0 && at + length <= text.size();
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; whole && i < length; ++i) {
    whole = (byte(at + i) & 0xC0) == 0x80;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (whole) {
    std::snprintf(name, sizeof name, "U+%04X", code);
  } else {
    std::snprintf(name, sizeof name, "the byte \\x%02x", lead);
  }
  return name;
}

// Walks the text one character at a time, keeping line and column as the library does
// (columns count characters, not bytes). Strings and comments are stepped over whole, so
// that a dot or a bracket in them counts for nothing.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool Scan(KeyDepthFault& fault) {
    while (at_ < text_.size() && fault_.Reason.empty()) {
      const char c = text_[at_];
      if (c == '\n') {
        // An inline table ends on its line: the library stops there, and reads no further.
        if (!open_.empty() && open_.back() == '{') return true;
        endChain();
        if (open_.empty()) inKey_ = true;  // outside brackets, a value ends with its line
        step();
      } else if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') step();
      } else if (c == '"' || c == '\'') {
        if (!opensString()) {
          const char before = text_[at_ - 1];
          const bool shown = before > ' ' && before < 0x7F;
          refuse(line_, column_,
                 "a quote right after " +
                     (shown ? "'" + std::string(1, before) + "'" : characterName(text_, at_ - 1)) +
                     ": a string starts after '=', a comma, a bracket or a blank");
          break;
        }
        startChain();
        skipString(c);
      } else if (c == '.') {
        startChain();
        if (++dots_ + 1 > kMostKeyParts) {
          refuse(chainLine_, chainColumn_,
                 "a dotted key of more than " + std::to_string(kMostKeyParts) + " parts");
        }
        step();
      } else if (c == ' ' || c == '\t') {
        step();
      } else if (c == '=' || c == ',' || c == '{' || c == '}' || c == '[' || c == ']') {
        endChain();
        bracket(c);
        step();
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        refuse(line_, column_,
               characterName(text_, at_) + " outside quotes: TOML allows only ASCII there");
      } else {
        startChain();
        step();
      }
    }
    fault = fault_;
    return fault_.Reason.empty();
  }

 private:
  // Keeps count of the open arrays and inline tables, and of whether a key or a value comes
  // next. A [ that opens a line's [table] or [[table]] name is not a value and does not count.
  void bracket(char c) {
    const bool inTable = !open_.empty() && open_.back() == '{';
    if (c == '=') {
      inKey_ = false;
    } else if (c == ',') {
      inKey_ = inTable;
    } else if (c == '{' || (c == '[' && !inKey_)) {
      if (open_.size() == kDeepestNesting) {
        refuse(line_, column_,
               "values nested more than " + std::to_string(kDeepestNesting) + " deep");
      }
      open_.push_back(c);
      inKey_ = c == '{';
    } else if ((c == '}' || c == ']') && !open_.empty()) {
      open_.pop_back();
      inKey_ = false;
    }
  }

  // Whether the library takes a quote here as a string's start. Right after a bare character
  // (0'..., or a value's dot) it goes on reading the bare word, quote and all, and asks of the
  // character after it whether it is blank, so that nothing within the "string" was looked at.
  // No TOML string starts there: such a quote is refused.
  bool opensString() const {
    if (at_ == 0) return true;
    const char before = text_[at_ - 1];
    switch (before) {
      case '\n':
      case '\r':
      case ' ':
      case '\t':
      case '=':
      case ',':
      case '{':
      case '[':
        return true;
      case '.':
        return inKey_;  // a quoted part of a dotted key
      default:
        return false;
    }
  }

  // Steps over a string up to its closing quote; a one-line string that is not closed ends
  // at its line's end, where the library will say what is wrong.
  void skipString(char quote) {
    const bool basic = quote == '"';
    const bool triple = text_.substr(at_, 3) == std::string(3, quote);
    const bool key = inKey_;
    for (int i = 0; i < (triple ? 3 : 1); ++i) step();
    while (at_ < text_.size() && fault_.Reason.empty()) {
      const char c = text_[at_];
      if (!triple && c == '\n') return;
      if (key && static_cast<unsigned char>(c) >= 0x80) {
        refuse(line_, column_,
               characterName(text_, at_) + " in a quoted key: the fields' names are plain ASCII");
        return;
      }
      if (basic && c == '\\') {
        step();
        if (triple && blankAt(at_)) {
          while (blankAt(at_)) step();
          beyondAsciiAfterBackslash();  // the first character after the blanks
          continue;
        }
        if (triple) beyondAsciiAfterBackslash();
        if (at_ < text_.size()) step();  // the character escaped
        continue;
      }
      if (c == quote) {
        if (!triple) {
          step();
          return;
        }
        if (text_.substr(at_, 3) == std::string(3, quote)) {
          // A closing run may hold up to two quotes of the string before the three.
          while (at_ < text_.size() && text_[at_] == quote) step();
          return;
        }
      }
      step();
    }
  }

  // After a backslash in a multi-line string the library asks whether the next character,
  // or the first after the blanks and line breaks that follow, is blank.
  void beyondAsciiAfterBackslash() {
    if (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) >= 0x80) {
      refuse(line_, column_,
             characterName(text_, at_) + " right after a backslash in a multi-line string");
    }
  }

  bool blankAt(size_t at) const {
    return at < text_.size() &&
           (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r');
  }

  // A column is counted as its character starts; the bytes that continue it add none.
  void step() {
    const auto byte = static_cast<unsigned char>(text_[at_]);
    if (byte == '\n') {
      ++line_;
      column_ = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++column_;
    }
    ++at_;
  }

  void startChain() {
    if (inChain_) return;
    inChain_ = true;
    dots_ = 0;
    chainLine_ = line_;
    chainColumn_ = column_;
  }
  void endChain() { inChain_ = false; }

  void refuse(uint32_t line, uint32_t column, std::string reason) {
    if (fault_.Reason.empty()) fault_ = {line, column, std::move(reason)};
  }

  std::string_view text_;
  size_t at_ = 0;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
  std::string open_;      // the arrays and inline tables open, innermost last
  bool inKey_ = true;     // a key comes next, not a value
  bool inChain_ = false;  // within a run of key parts, dots and blanks
  size_t dots_ = 0;
  uint32_t chainLine_ = 0;
  uint32_t chainColumn_ = 0;
  KeyDepthFault fault_;
};

}  // namespace

bool CheckKeyDepth(std::string_view text, KeyDepthFault& fault) {
  return Scanner(text).Scan(fault);
}
