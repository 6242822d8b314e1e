// Prints the fuzzer's dictionary entries for the effect format: every key of the field table,
// every word of its choices, and every line the inspector adds a field with, one libFuzzer
// dictionary line each.
#include <cstdio>
#include <set>
#include <string>

#include "effects/AddEdits.h"
#include "effects/EffectFields.h"

namespace {

// As a dictionary writes it: quotes and backslashes escaped.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

int main() {
  std::set<std::string> words;
  for (const EffectField& field : EffectFields()) {
    const std::string name = field.Name;
    words.insert(name.substr(name.rfind('.') + 1));
    for (const char* word : field.Words) words.insert("\\\"" + std::string(word) + "\\\"");
    for (const std::string& value : AddedValues(field, {"b"})) {
      words.insert(escaped(name.substr(name.rfind('.') + 1) + " = " + value));
    }
  }
  for (const std::string& word : words) std::printf("\"%s\"\n", word.c_str());
  return 0;
}
