// libFuzzer target: the JPEG reader on any bytes must give a sound object or a documented failure.
#include <cstdlib>

#include "tests/texture/fuzz/CheckedDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TGLTexture t;
  if (!CheckedDecode(t, &TGLTexture::DecodeJPG, std::span(data, size)).fault.empty()) std::abort();
  return 0;
}
