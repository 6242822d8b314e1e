// Writes the sample files into <folder>/<format>/, the fuzzers' seed corpus.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/texture/Samples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const SampleFile& sample : SampleFiles()) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / sample.format;
    // Does nothing when the folder exists, so several samples of one format, or a second run, pass
    // through here. The stream below replaces a file of the same name and closes at the end of its
    // statement.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / sample.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(sample.bytes.data()),
               static_cast<std::streamsize>(sample.bytes.size()));
  }
  return 0;
}
