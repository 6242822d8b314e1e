// Every key the program reads, with a word or two for the display's keys lines and a
// sentence for --help: both are made from this one table, so neither can leave a key out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct KeyHelp {
  const char* Keys;   // as printed: "F1-F4", "Space", "Up/Down"
  const char* Short;  // the display's word for it: "pause"
  const char* Long;   // --help's sentence
};

const std::vector<KeyHelp>& ProgramKeys();

// "KEYS SHORT" entries two spaces apart, wrapped into lines of at most width characters.
std::vector<std::string> KeysLines(size_t width);

// One line per key for --help: the keys in a column, then the sentence.
std::string KeysHelp();
