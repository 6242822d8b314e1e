// Uncompressed true-colour TGA files of 24 and 32 bits.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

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
  size_t rowsAt = 0;  // offset of height rows of width pixels, blue, green, red (, alpha)
  size_t rowBytes() const { return static_cast<size_t>(width) * (bits / 8); }
};

constexpr size_t kHeaderBytes = 18;

// Checks everything the conversion relies on before anything is allocated, the file's size
// among it; on failure says what is wrong with the file. in holds at least the header and the
// image ID when the file has them.
std::optional<TgaHeader> parseTgaHeader(ByteCursor& in, uint64_t fileSize, std::string& reason) {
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
  h.rowsAt = kHeaderBytes + idLength;  // the image ID, free text, precedes the pixels
  if (fileSize < h.rowsAt || (fileSize - h.rowsAt) / h.rowBytes() < static_cast<size_t>(h.height)) {
    reason = "the file ends before its last pixel";
    return std::nullopt;
  }
  return h;
}

// The buffer ends with the picture's top row first and mirrored, whichever corner the file
// starts from: two files of one picture give one buffer. nextRow gives the file's rows in file
// order; false when one is missing.
template <uint8_t bits, typename NextRow>
bool convertRows(const TgaHeader& h, uint8_t* pixels, NextRow nextRow) {
  constexpr size_t step = bits / 8;
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* src = nextRow();
    if (!src) return false;
    const int32_t y = h.topOrigin ? r : h.height - 1 - r;
    uint8_t* row = pixels + static_cast<size_t>(y) * h.width * 4;
    if constexpr (bits == 32) {
      WriteSwappedRow(src, row, h.width, !h.rightOrigin);
    } else {
      WriteRow(row, h.width, !h.rightOrigin, [&](int32_t k) {
        const uint8_t* p = src + step * k;
        return PackRgba(p[2], p[1], p[0], 255);
      });
    }
  }
  return true;
}

void takeSize(TGLTexture& t, const TgaHeader& h) {
  t.Width = h.width;
  t.Height = h.height;
  t.BitCount = h.bits;  // stays the file's 24 or 32
  t.ImageSize = t.Width * t.Height * (t.BitCount / 8);
}

template <typename NextRow>
bool convert(const TgaHeader& h, uint8_t* pixels, NextRow nextRow) {
  return h.bits == 32 ? convertRows<32>(h, pixels, nextRow) : convertRows<24>(h, pixels, nextRow);
}

}  // namespace

// Read from the file a block of rows at a time: a load holds its picture and no copy of the
// file besides.
bool TGLTexture::LoadTGA(const std::string& FileName) {
  beginLoad();
  OpenFile file;
  std::string reason;
  if (!OpenForReading(FileName, file, reason)) return refuse(reason);
  uint8_t head[kHeaderBytes + 255];  // the header and the longest image ID
  const size_t got = std::fread(head, 1, sizeof head, file.stream.get());
  ByteCursor in(std::span<const uint8_t>(head, got));
  const std::optional<TgaHeader> header = parseTgaHeader(in, file.size, reason);
  if (!header) return refuse(reason);
  takeSize(*this, *header);
  if (!AllocatePixels()) return refuse(SizeRefusal(Width, Height));
  if (std::fseek(file.stream.get(), static_cast<long>(header->rowsAt), SEEK_SET) != 0) {
    return refuse("cannot be read");
  }
  FileRows rows(file.stream.get(), header->rowBytes(), header->height);
  if (!convert(*header, Pixels, [&] { return rows.next(); })) {
    return refuse("the file ends before its last pixel");
  }
  return accept();
}

bool TGLTexture::DecodeTGA(std::span<const uint8_t> File) {
  beginLoad();
  ByteCursor in(File);
  std::string reason;
  const std::optional<TgaHeader> header = parseTgaHeader(in, File.size(), reason);
  if (!header) return refuse(reason);
  takeSize(*this, *header);
  if (!AllocatePixels()) return refuse(SizeRefusal(Width, Height));
  const uint8_t* row = File.data() + header->rowsAt;
  const size_t rowBytes = header->rowBytes();
  convert(*header, Pixels, [&] { return std::exchange(row, row + rowBytes); });
  return accept();
}
