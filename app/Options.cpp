/*
 * Reads the words left to right into the options and stops at the first one it cannot accept, so
 * what was read before that word stays set when the answer is false.
 */
#include "app/Options.h"

#include <charconv>

#include "app/KeyTable.h"

namespace {

bool parseSeed(const std::string& text, uint32_t& seed) {
  const char* end = text.data() + text.size();
  // For an unsigned number from_chars takes no sign or leading space and reports overflow, so -1
  // and 4294967296 fail; 12x gives 12 but stops at the x, short of end.
  const auto [stop, failure] = std::from_chars(text.data(), end, seed);
  return !text.empty() && failure == std::errc() && stop == end;
}

}  // namespace

bool ParseProgramOptions(const std::vector<std::string>& words, ProgramOptions& options,
                         std::string& error) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--help" || word == "-h") {
      options.Help = true;
    } else if (word == "--seed") {
      uint32_t seed = 0;
      // The count is tested first, so a --seed in last place reads nothing past the words.
      if (i + 1 == words.size() || !parseSeed(words[i + 1], seed)) {
        error = "--seed needs a whole number from 0 to 4294967295";
        return false;
      }
      options.Seed = seed;
      // Steps over the number, which would otherwise be taken for an unknown option.
      ++i;
    } else {
      error = "unknown option '" + word + "' (--help lists the options)";
      return false;
    }
  }
  return true;
}

std::string ProgramUsage() {
  return "Usage: testparticules [--seed N]\n"
         "A test bench for particle effects: run it from the project root.\n"
         "  --seed N   start the random generator at N (0 to 4294967295), so that the same\n"
         "             key presses give the same effects; without it, the clock seeds it\n"
         "  --help     this text\n"
         "Keys (letters only with no modifier and Caps Lock off; each counts when it goes "
         "down):\n" +
         KeysHelp() +
         "Mouse: the right button held turns the view, the wheel brings it nearer or farther.\n";
}
