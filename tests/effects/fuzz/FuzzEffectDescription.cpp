// libFuzzer target: the effect description reader on any text must give a sound description
// or one short line saying what is wrong.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/effects/fuzz/CheckedRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault =
      CheckedRead(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
