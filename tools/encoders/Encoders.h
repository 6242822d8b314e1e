// Small writers of the four formats for tests, fuzz seeds and benchmarks: BMP and TGA byte by
// byte as the formats lay them out (so a test can write any header, sane or not), PNG and
// JPEG through libpng and libjpeg.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct BmpFields {
  int32_t width = 0;
  int32_t height = 0;  // as written: negative for a file stored top row first
  uint16_t bits = 24;
  uint32_t headerSize = 40;
  uint32_t compression = 0;
  std::array<uint32_t, 3> masks{};              // written with compression 3: red, green, blue
  uint32_t alphaMask = 0;                       // written in headers of 56 bytes and more
  std::vector<std::array<uint8_t, 4>> palette;  // blue, green, red, reserved
  uint32_t coloursUsed = 0;                     // written as it stands
  uint32_t imageSizeField = 0;                  // written as it stands
  std::vector<Bytes> rows;                      // file order, without the padding
};
Bytes EncodeBmp(const BmpFields& fields);

struct TgaFields {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bits = 24;
  uint8_t imageType = 2;
  uint8_t colourMapType = 0;
  uint8_t descriptor = 0;
  std::string id;
  Bytes pixels;  // file order: blue, green, red (, alpha)
};
Bytes EncodeTga(const TgaFields& fields);

struct PngFields {
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
  Bytes transparency;                           // tRNS: alpha of each palette entry
  std::vector<Bytes> rows;                      // packed as PNG stores them, top row first
};
Bytes EncodePng(const PngFields& fields);

// components 1 (grey) or 3 (RGB); pixels top row first.
Bytes EncodeJpeg(int width, int height, int components, const Bytes& pixels, int quality = 90,
                 bool progressive = false);

// libjpeg's own decode of a file into RGB pixels, top row first, as its own tools decode it:
// warnings are counted, not printed, and let the decode go on; false when libjpeg stops with an
// error.
struct LibjpegPicture {
  int width = 0;
  int height = 0;
  long warnings = 0;
  std::vector<std::array<uint8_t, 4>> pixels;  // red, green, blue, 255
};
bool DecodeWithLibjpeg(const Bytes& file, LibjpegPicture& out);

// A folder of its own under the system's temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Write(const std::string& name, const Bytes& bytes) const;  // returns the path
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
