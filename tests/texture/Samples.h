// A few small valid files of every format and kind, for the damaged-file tests (which cut and
// flip them) and as the fuzzers' seed corpus.
#pragma once

#include <string>
#include <vector>

#include "tools/encoders/Encoders.h"

struct SampleFile {
  std::string format;  // "bmp", "tga", "png" or "jpeg"
  std::string name;    // with the extension LoadImage takes
  Bytes bytes;
};

std::vector<SampleFile> SampleFiles();
