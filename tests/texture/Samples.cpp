/*
 * Makes a fixed set of small valid image files in memory for tests that cut and alter them. Each
 * helper fills an encoder's fields with a repeatable byte pattern, and SampleFiles adjusts a few
 * of them before encoding. Nothing is random, so a failure reported at some byte of a sample can
 * be reproduced. Sizes stay small because the damage tests decode a sample again for each cut and
 * each changed byte.
 */
#include "tests/texture/Samples.h"

#include <png.h>

namespace {

// Wraps at 256: wave(9, 0, 0) is 261, stored as 5.
uint8_t wave(int x, int y, int c) {
  return static_cast<uint8_t>(x * 29 + y * 53 + c * 90);
}

BmpSpec bmp(int width, int height, uint16_t bits) {
  BmpSpec s;
  s.width = width;
  s.height = height;
  s.bits = bits;
  // Below 16 bits the palette is full, so whatever index the pattern produces in a row has an
  // entry.
  const int entries = bits < 16 ? 1 << bits : 0;
  for (int n = 0; n < entries; ++n)
    s.palette.push_back({wave(n, 0, 0), wave(n, 0, 1), wave(n, 0, 2), 0});
  for (int y = 0; y < height; ++y) {
    Bytes row;
    // Bytes needed for the pixels, without the padding to four that BMP rows have in a file: 5
    // pixels of 4 bits give 27 / 8 = 3.
    for (int x = 0; x < (width * bits + 7) / 8; ++x) row.push_back(wave(x, y, 0));
    s.rows.push_back(row);
  }
  return s;
}

TgaSpec tga(int width, int height, uint8_t bits, uint8_t descriptor) {
  TgaSpec s;
  s.width = static_cast<uint16_t>(width);
  s.height = static_cast<uint16_t>(height);
  s.bits = bits;
  s.descriptor = descriptor;
  s.id = "id";
  for (int i = 0; i < width * height * bits / 8; ++i) s.pixels.push_back(wave(i, i / 7, 0));
  return s;
}

PngSpec png(int width, int height, int colourType, int bitDepth, bool interlaced) {
  PngSpec s;
  s.width = width;
  s.height = height;
  s.colourType = colourType;
  s.bitDepth = bitDepth;
  s.interlaced = interlaced;
  // Palette pictures fall through to 1, like grey, as each pixel is a single index.
  const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                       : colourType == PNG_COLOR_TYPE_RGB        ? 3
                       : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int n = 0; n < (1 << bitDepth); ++n)
      s.palette.push_back({wave(n, 1, 0), wave(n, 1, 1), wave(n, 1, 2)});
    // Covers clear, half and opaque entries; palette entries past the third have no alpha here and
    // count as opaque.
    s.transparency = {0, 128, 255};
  }
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < (width * channels * bitDepth + 7) / 8; ++x) row.push_back(wave(x, y, 2));
    s.rows.push_back(row);
  }
  return s;
}

Bytes jpeg(int width, int height, int components, bool progressive) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    // Here x counts samples, not pixels, so neighbouring components differ by 29.
    for (int x = 0; x < width * components; ++x) pixels.push_back(wave(x, y, 1));
  }
  return EncodeJpeg(width, height, components, pixels, 75, progressive);
}

}  // namespace

// The first string of each entry selects the reader in the damage tests, whose lookup throws for a
// name it does not hold.
std::vector<SampleFile> SampleFiles() {
  BmpSpec fields = bmp(5, 3, 16);
  fields.compression = 3;
  // Five, six and five bits, which together cover all 16 without overlapping.
  fields.masks = {0xF800, 0x07E0, 0x001F};
  BmpSpec longHeader = bmp(3, 2, 8);
  longHeader.headerSize = 124;
  BmpSpec topDown = bmp(3, 3, 24);
  // Set after bmp() has made its three rows, since a negative height passed in would make none.
  topDown.height = -3;
  return {
      {"bmp", "indexed4.bmp", EncodeBmp(bmp(5, 3, 4))},
      {"bmp", "indexed8-124.bmp", EncodeBmp(longHeader)},
      {"bmp", "fields565.bmp", EncodeBmp(fields)},
      {"bmp", "topdown24.bmp", EncodeBmp(topDown)},
      {"bmp", "true32.bmp", EncodeBmp(bmp(3, 2, 32))},
      {"tga", "true24.tga", EncodeTga(tga(3, 2, 24, 0))},
      {"tga", "true32-topright.tga", EncodeTga(tga(5, 3, 32, 0x30))},
      {"png", "rgba.png", EncodePng(png(6, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, false))},
      {"png", "palette-trns-interlaced.png", EncodePng(png(9, 9, PNG_COLOR_TYPE_PALETTE, 4, true))},
      {"png", "grey16.png", EncodePng(png(5, 3, PNG_COLOR_TYPE_GRAY, 16, false))},
      {"jpeg", "colour.jpg", jpeg(16, 9, 3, false)},
      {"jpeg", "grey.jpg", jpeg(9, 8, 1, false)},
      {"jpeg", "progressive.jpg", jpeg(24, 16, 3, true)},
  };
}
