// What the texture tests share: the finished buffer as pixels and the layouts it may take.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "texture/TGLTexture.h"
#include "tools/encoders/Encoders.h"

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

// A 32-bit TGA stored from its top-right corner loads byte for byte: rows in file order,
// pixels in file order, so a test can give the buffer any content.
inline Bytes TgaLoadingAsIs(int width, int height, const Picture& pixels) {
  TgaFields s;
  s.width = static_cast<uint16_t>(width);
  s.height = static_cast<uint16_t>(height);
  s.bits = 32;
  s.descriptor = 0x30;
  for (const Rgba& p : pixels) s.pixels.insert(s.pixels.end(), {p[2], p[1], p[0], p[3]});
  return EncodeTga(s);
}
