#include "effects/KeyDepthScan.h"

#include <string>
#include <utility>

namespace {

// Walks the text one character at a time, keeping line and column as the library does
// (columns count characters, not bytes). Strings and comments are stepped over whole, so
// that a dot or a bracket in them counts for nothing.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool Scan(KeyDepthFault& fault) {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        // An inline table ends on its line: the library stops there, and reads no further.
        if (!open_.empty() && open_.back() == '{') return true;
        endChain();
        if (open_.empty()) inValue_ = false;  // outside brackets, a value ends with its line
        step();
      } else if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') step();
      } else if (c == '"' || c == '\'') {
        startChain();
        skipString(c);
      } else if (c == '.') {
        startChain();
        if (++dots_ + 1 > kMostKeyParts) {
          return refuse(fault, chainLine_, chainColumn_,
                        "a dotted key of more than " + std::to_string(kMostKeyParts) + " parts");
        }
        step();
      } else if (c == ' ' || c == '\t') {
        step();
      } else if (c == '=' || c == ',' || c == '{' || c == '}' || c == '[' || c == ']') {
        endChain();
        if (!bracket(c)) {
          return refuse(fault, line_, column_,
                        "values nested more than " + std::to_string(kDeepestNesting) + " deep");
        }
        step();
      } else {
        startChain();
        step();
      }
    }
    return true;
  }

 private:
  // False when an opening bracket nests too deep. A [ that opens a line's [table] or
  // [[table]] name is not a value and does not count.
  bool bracket(char c) {
    if (c == '=') {
      if (open_.empty()) inValue_ = true;
    } else if (c == '{' || (c == '[' && (!open_.empty() || inValue_))) {
      if (open_.size() == kDeepestNesting) return false;
      open_.push_back(c);
    } else if ((c == '}' || c == ']') && !open_.empty()) {
      open_.pop_back();
    }
    return true;
  }

  // Steps over a string up to its closing quote; a one-line string that is not closed ends
  // at its line's end, where the library will say what is wrong.
  void skipString(char quote) {
    const bool basic = quote == '"';
    const bool triple = text_.substr(at_, 3) == std::string(3, quote);
    for (int i = 0; i < (triple ? 3 : 1); ++i) step();
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (!triple && c == '\n') return;
      if (basic && c == '\\') {
        step();
        if (at_ < text_.size()) step();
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

  static bool refuse(KeyDepthFault& fault, uint32_t line, uint32_t column, std::string reason) {
    fault = {line, column, std::move(reason)};
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
  std::string open_;      // the arrays and inline tables open, innermost last
  bool inValue_ = false;  // after a '=' outside brackets, until the line ends
  bool inChain_ = false;  // within a run of key parts, dots and blanks
  size_t dots_ = 0;
  uint32_t chainLine_ = 0;
  uint32_t chainColumn_ = 0;
};

}  // namespace

bool CheckKeyDepth(std::string_view text, KeyDepthFault& fault) {
  return Scanner(text).Scan(fault);
}
