// Uncompressed true-colour TGA files of 24 and 32 bits.
#include <optional>
#include <string>

#include "texture/ByteCursor.h"
#include "texture/ReaderSupport.h"
#include "texture/RowWriter.h"
#include "texture/TGLTexture.h"

namespace {

constexpr uint8_t kTrueColour = 2;
constexpr uint8_t kRightOrigin = 0x10;  // descriptor bit 4: rows run right to left
constexpr uint8_t kTopOrigin = 0x20;    // descriptor bit 5: the top row comes first

struct TgaHeader {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t bits = 0;
  bool topOrigin = false;
  bool rightOrigin = false;
  const uint8_t* rows = nullptr;  // height rows of width pixels, blue, green, red (, alpha)
};

// Checks everything the conversion relies on before anything is allocated; on failure says
// what is wrong with the file.
std::optional<TgaHeader> parseTgaHeader(ByteCursor& in, std::string& reason) {
  TgaHeader h;
  const uint8_t idLength = in.u8();
  const uint8_t colourMapType = in.u8();
  const uint8_t imageType = in.u8();
  in.skip(9);  // colour-map entry size and count, x and y origin
  const int64_t width = in.u16le();
  const int64_t height = in.u16le();
  h.bits = in.u8();
  const uint8_t descriptor = in.u8();
  if (!in.ok()) {
    reason = "too short for a TGA header";
  } else if (imageType != kTrueColour || colourMapType != 0) {
    reason = "not an uncompressed true-colour TGA file";
  } else if (h.bits != 24 && h.bits != 32) {
    reason = "a TGA file of " + std::to_string(h.bits) + " bits a pixel, not 24 or 32";
  } else if (!IsSanePictureSize(width, height)) {
    reason = SizeRefusal(width, height);
  }
  if (!reason.empty()) return std::nullopt;
  h.width = static_cast<int32_t>(width);
  h.height = static_cast<int32_t>(height);
  h.topOrigin = descriptor & kTopOrigin;
  h.rightOrigin = descriptor & kRightOrigin;
  in.skip(idLength);  // the image ID, free text that precedes the pixels
  h.rows = in.take(static_cast<size_t>(h.width) * h.height * (h.bits / 8));
  if (!in.ok()) {
    reason = "the file ends before its last pixel";
    return std::nullopt;
  }
  return h;
}

// The buffer ends with the picture's top row first and mirrored, whichever corner the file
// starts from: two files of one picture give one buffer.
template <uint8_t bits>
void convertRows(const TgaHeader& h, uint8_t* pixels) {
  constexpr size_t step = bits / 8;
  const size_t stride = step * h.width;
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* src = h.rows + r * stride;
    const int32_t y = h.topOrigin ? r : h.height - 1 - r;
    WriteRow(pixels + static_cast<size_t>(y) * h.width * 4, h.width, !h.rightOrigin,
             [&](int32_t k) {
               const uint8_t* p = src + step * k;
               return PackRgba(p[2], p[1], p[0], bits == 32 ? p[3] : 255);
             });
  }
}

}  // namespace

bool TGLTexture::LoadTGA(const std::string& FileName) {
  beginLoad();
  FileBytes file;
  std::string reason;
  if (!ReadFileBytes(FileName, file, reason)) return refuse(reason);
  return DecodeTGA(file.span());
}

bool TGLTexture::DecodeTGA(std::span<const uint8_t> File) {
  beginLoad();
  ByteCursor in(File);
  std::string reason;
  const std::optional<TgaHeader> header = parseTgaHeader(in, reason);
  if (!header) return refuse(reason);
  Width = header->width;
  Height = header->height;
  BitCount = header->bits;  // stays the file's 24 or 32
  ImageSize = Width * Height * (BitCount / 8);
  if (!AllocatePixels()) return refuse(SizeRefusal(Width, Height));
  if (BitCount == 32) {
    convertRows<32>(*header, Pixels);
  } else {
    convertRows<24>(*header, Pixels);
  }
  return accept();
}
