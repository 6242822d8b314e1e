// Writes decoded rows straight into the final layout of the pixel buffer, so that no reader
// needs a second pass to turn or mirror its picture.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// One pixel as it lies in the buffer: red, green, blue, alpha in memory order.
inline uint32_t PackRgba(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return red | green << 8 | blue << 16 | alpha << 24;
}

// Fills one buffer row of width pixels from pixelAt(k), k counting the source's pixels from
// the start of its row; with mirrored the source's first pixel lands at the row's end.
template <bool mirrored, typename PixelAt>
inline void WriteRow(uint8_t* row, int32_t width, PixelAt pixelAt) {
  static_assert(std::endian::native == std::endian::little, "PackRgba lays bytes out by value");
  for (int32_t k = 0; k < width; ++k) {
    const uint32_t pixel = pixelAt(k);
    std::memcpy(row + 4 * static_cast<size_t>(mirrored ? width - 1 - k : k), &pixel, 4);
  }
}

template <typename PixelAt>
inline void WriteRow(uint8_t* row, int32_t width, bool mirrored, PixelAt pixelAt) {
  if (mirrored) {
    WriteRow<true>(row, width, pixelAt);
  } else {
    WriteRow<false>(row, width, pixelAt);
  }
}

// One row of 4-byte pixels with their first and third bytes exchanged (blue, green, red,
// alpha become red, green, blue, alpha), mirrored or not. The two rows must not overlap;
// saying so lets the compiler do several pixels at a time.
inline void WriteSwappedRow(const uint8_t* __restrict source, uint8_t* __restrict row,
                            int32_t width, bool mirrored) {
  const auto swap = [](uint32_t v) {
    return (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
  };
  if (mirrored) {
    uint8_t* last = row + 4 * (static_cast<size_t>(width) - 1);
    for (int32_t k = 0; k < width; ++k) {
      uint32_t v;
      std::memcpy(&v, source + 4 * static_cast<size_t>(k), 4);
      v = swap(v);
      std::memcpy(last - 4 * static_cast<size_t>(k), &v, 4);
    }
  } else {
    for (int32_t k = 0; k < width; ++k) {
      uint32_t v;
      std::memcpy(&v, source + 4 * static_cast<size_t>(k), 4);
      v = swap(v);
      std::memcpy(row + 4 * static_cast<size_t>(k), &v, 4);
    }
  }
}

// Turns one row of 4-byte pixels left for right in place.
inline void MirrorRow(uint8_t* row, int32_t width) {
  uint8_t* left = row;
  uint8_t* right = row + 4 * static_cast<size_t>(width) - 4;
  for (; left < right; left += 4, right -= 4) {
    uint32_t a, b;
    std::memcpy(&a, left, 4);
    std::memcpy(&b, right, 4);
    std::memcpy(left, &b, 4);
    std::memcpy(right, &a, 4);
  }
}
