// The program's command line: --help, and --seed N to repeat a session of key presses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProgramOptions {
  bool Help = false;
  std::optional<uint32_t> Seed;  // the generator's starting state; none: seeded from the clock
};

// words are the arguments after the program's name. False, with one line in error, for an
// option it does not know or a seed that is not a whole number from 0 to 4294967295.
bool ParseProgramOptions(const std::vector<std::string>& words, ProgramOptions& options,
                         std::string& error);

std::string ProgramUsage();
