// What the texture tests share: the finished buffer as pixels and the layouts it may take.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "texture/TGLTexture.h"

using Rgba = std::array<uint8_t, 4>;
using Picture = std::vector<Rgba>;  // rows top first, each left to right

inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << "," << int(p[3]) << ")";
}

// The finished pixels of a texture, or nothing while Data is empty.
inline Picture BufferOf(const TGLTexture& t) {
  Picture out;
  if (!t.Data) return out;
  for (int32_t i = 0; i < t.Width * t.Height; ++i) {
    out.push_back({t.Data[4 * i], t.Data[4 * i + 1], t.Data[4 * i + 2], t.Data[4 * i + 3]});
  }
  return out;
}

// The layout of BMP, TGA and JPEG pictures: top row first, each row left for right.
inline Picture Mirrored(const Picture& picture, int width, int height) {
  Picture out(picture.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out[y * width + x] = picture[y * width + width - 1 - x];
  }
  return out;
}
