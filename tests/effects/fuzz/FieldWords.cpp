// Prints the fuzzer's dictionary entries for the effect format: every key of the field table
// and every word of its choices, one libFuzzer dictionary line each.
#include <cstdio>
#include <set>
#include <string>

#include "effects/EffectFields.h"

int main() {
  std::set<std::string> words;
  for (const EffectField& field : EffectFields()) {
    const std::string name = field.Name;
    words.insert(name.substr(name.rfind('.') + 1));
    for (const char* word : field.Words) words.insert("\\\"" + std::string(word) + "\\\"");
  }
  for (const std::string& word : words) std::printf("\"%s\"\n", word.c_str());
  return 0;
}
