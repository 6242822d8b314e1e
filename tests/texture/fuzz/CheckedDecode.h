// One decode by one reader, and whether the object it leaves is sound whatever the outcome:
// shared by the damaged-file tests and the fuzz targets.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "texture/JpegDecodeError.h"
#include "texture/TGLTexture.h"

enum class Outcome { Loaded, Refused, Raised };

using DecodeFunction = bool (TGLTexture::*)(std::span<const uint8_t>);

struct Checked {
  Outcome outcome;
  std::string fault;  // empty when the object is sound
};

inline Checked CheckedDecode(TGLTexture& t, DecodeFunction decode, std::span<const uint8_t> bytes) {
  Checked result{Outcome::Refused, {}};
  try {
    if ((t.*decode)(bytes)) result.outcome = Outcome::Loaded;
  } catch (const JpegDecodeError&) {
    result.outcome = Outcome::Raised;
  }
  if (result.outcome != Outcome::Loaded) {
    if (t.Data || t.Pixels || t.Width != 0 || t.Height != 0)
      result.fault = "a failed load left a picture or a size";
    else if (t.FailureReason().empty())
      result.fault = "a failed load gave no reason";
    return result;
  }
  if (!t.Data || t.Data != t.Pixels)
    return {result.outcome, "a load reported success without a picture"};
  if (t.Width < 1 || t.Height < 1 ||
      static_cast<int64_t>(t.Width) * t.Height > TGLTexture::MaxPixels) {
    return {result.outcome,
            "a picture of " + std::to_string(t.Width) + "x" + std::to_string(t.Height)};
  }
  // Reads every byte, so that the address sanitizer sees a buffer shorter than its fields say.
  uint32_t sum = 0;
  const size_t bytesInPicture = static_cast<size_t>(t.Width) * t.Height * 4;
  for (size_t i = 0; i < bytesInPicture; ++i) sum += t.Data[i];
  volatile uint32_t sink = sum;
  (void)sink;
  return result;
}
