// Windows bitmap files: 4, 8, 16, 24 and 32 bits a pixel, plain or with bit fields.
#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <string>

#include "texture/ByteCursor.h"
#include "texture/ReaderSupport.h"
#include "texture/RowWriter.h"
#include "texture/TGLTexture.h"

namespace {

constexpr uint16_t kMagic = 0x4D42;  // "BM"
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;  // the old 12-byte header, whose fields are 16 bits
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPlain = 0;
constexpr uint32_t kBitFields = 3;
constexpr size_t kMaskOffset = kFileHeaderSize + kInfoHeaderSize;  // also inside longer headers
constexpr int kPaletteEntries = 256;

// One colour channel of a 16- or 32-bit pixel, found by its bit mask.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;
};

Channel channelOf(uint32_t mask) {
  return {mask, mask ? std::countr_zero(mask) : 0, std::popcount(mask)};
}

// Widens a channel of width bits to 8 by repeating its bit pattern, so 0 stays 0 and the
// largest value becomes 255; a wider channel keeps its top 8 bits.
uint32_t expandBits(uint32_t value, int width) {
  switch (width) {
    case 1:
      return (value & 0xFF) ? 255 : 0;
    case 2:
      return (value << 6 | value << 4 | value << 2 | value) & 0xFF;
    case 3:
      return (value << 5 | value << 2 | value >> 1) & 0xFF;
    case 4:
      return (value << 4 | value) & 0xFF;
    case 5:
      return (value << 3 | value >> 2) & 0xFF;
    case 6:
      return (value << 2 | value >> 4) & 0xFF;
    case 7:
      return (value << 1 | value >> 6) & 0xFF;
    default:
      return (width > 8 ? value >> (width - 8) : value) & 0xFF;
  }
}

uint32_t channelValue(uint32_t pixel, const Channel& channel) {
  return expandBits((pixel & channel.mask) >> channel.shift, channel.width);
}

struct BmpHeader {
  int32_t width = 0;
  int32_t height = 0;  // positive
  bool topDown = false;
  uint16_t bits = 0;
  bool useMasks = false;                 // pixels of 16 or 32 bits split by the masks
  std::array<uint32_t, 3> masks{};       // red, green, blue
  uint32_t colours = 0;                  // colour table entries, at most 256
  const uint8_t* colourTable = nullptr;  // colours entries of blue, green, red, reserved
  size_t stride = 0;                     // bytes a row, padded to 4
  const uint8_t* rows = nullptr;         // height rows of stride bytes, in file order
};

bool isSupportedDepth(uint16_t bits) {
  return bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Reads and checks everything the converters rely on, so that nothing is allocated for a
// file that cannot be read whole; on failure says what is wrong with the file.
std::optional<BmpHeader> parseBmpHeader(ByteCursor& in, std::string& reason) {
  BmpHeader h;
  const uint16_t magic = in.u16le();
  in.skip(8);
  const uint32_t pixelOffset = in.u32le();
  const uint32_t headerSize = in.u32le();
  const int64_t width = in.i32le();
  const int64_t height = in.i32le();
  in.skip(2);  // planes
  h.bits = in.u16le();
  const uint32_t compression = in.u32le();
  in.skip(12);  // image size (recomputed below) and resolutions
  const uint32_t coloursUsed = in.u32le();
  const int64_t rows = height < 0 ? -height : height;
  if (magic != kMagic) {
    reason = "not a BMP file";
  } else if (!in.ok()) {
    reason = "too short for a BMP header";
  } else if (headerSize == kCoreHeaderSize || headerSize < kInfoHeaderSize) {
    reason = "a BMP header of " + std::to_string(headerSize) + " bytes, not read here";
  } else if (!IsSanePictureSize(width, rows)) {
    reason = SizeRefusal(width, rows);
  } else if (!isSupportedDepth(h.bits)) {
    reason = "a BMP file of " + std::to_string(h.bits) + " bits a pixel, not 4, 8, 16, 24 or 32";
  } else if (compression != kPlain && compression != kBitFields) {
    reason = "a compressed BMP file, not read here";
  }
  if (!reason.empty()) return std::nullopt;
  h.width = static_cast<int32_t>(width);
  h.height = static_cast<int32_t>(rows);
  h.topDown = height < 0;

  if (h.bits == 16 && compression == kPlain) h.masks = {0x7C00, 0x03E0, 0x001F};
  if ((h.bits == 16 || h.bits == 32) && compression == kBitFields) {
    in.seek(kMaskOffset);
    h.masks = {in.u32le(), in.u32le(), in.u32le()};
  }
  h.useMasks = h.bits == 16 || (h.bits == 32 && compression == kBitFields);

  // The colour table follows the header at the size it declares, whatever that size is; it
  // is sought only at the depths that have one.
  if (h.bits < 16) {
    h.colours = coloursUsed == 0 ? 1u << h.bits : coloursUsed;
    if (h.colours > kPaletteEntries) {
      reason = "a colour table of " + std::to_string(h.colours) + " entries, more than 256";
      return std::nullopt;
    }
    in.seek(kFileHeaderSize + headerSize);
    h.colourTable = in.take(h.colours * 4);
  }
  if (!in.ok()) {
    reason = "the file ends inside its header or colour table";
    return std::nullopt;
  }

  // Every row must be there, whatever the header's image size says; the last row may lack
  // the padding that only rounds it up to 4 bytes.
  h.stride = (static_cast<size_t>(h.width) * h.bits + 31) / 32 * 4;
  const size_t lastRow = (static_cast<size_t>(h.width) * h.bits + 7) / 8;
  in.seek(pixelOffset);
  h.rows = in.take(h.stride * (h.height - 1) + lastRow);
  if (!in.ok()) {
    reason = "the file ends before its last pixel";
    return std::nullopt;
  }
  return h;
}

// Buffer row for file row r: bottom-up files are turned over so that every picture ends with
// its top row first, mirrored, whichever way its file stores the rows.
uint8_t* destinationRow(uint8_t* pixels, const BmpHeader& h, int32_t r) {
  const int32_t y = h.topDown ? r : h.height - 1 - r;
  return pixels + static_cast<size_t>(y) * h.width * 4;
}

void convertIndexed(const BmpHeader& h, const uint8_t* palette, uint8_t* pixels) {
  std::array<uint32_t, kPaletteEntries> colours;
  for (int i = 0; i < kPaletteEntries; ++i) {
    const uint8_t* entry = palette + 4 * i;  // blue, green, red, reserved
    colours[i] = PackRgba(entry[2], entry[1], entry[0], 255);
  }
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* src = h.rows + r * h.stride;
    uint8_t* out = destinationRow(pixels, h, r);
    if (h.bits == 8) {
      WriteRow<true>(out, h.width, [&](int32_t k) { return colours[src[k]]; });
    } else {
      WriteRow<true>(out, h.width, [&](int32_t k) {
        const uint8_t pair = src[k / 2];
        return colours[k % 2 == 0 ? pair >> 4 : pair & 0x0F];
      });
    }
  }
}

void convertMasked(const BmpHeader& h, uint8_t* pixels) {
  const Channel red = channelOf(h.masks[0]);
  const Channel green = channelOf(h.masks[1]);
  const Channel blue = channelOf(h.masks[2]);
  const auto unpack = [&](uint32_t v) {
    return PackRgba(channelValue(v, red), channelValue(v, green), channelValue(v, blue), 255);
  };
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* src = h.rows + r * h.stride;
    uint8_t* out = destinationRow(pixels, h, r);
    if (h.bits == 16) {
      WriteRow<true>(out, h.width, [&](int32_t k) {
        return unpack(static_cast<uint32_t>(src[2 * k] | src[2 * k + 1] << 8));
      });
    } else {
      WriteRow<true>(out, h.width, [&](int32_t k) {
        const uint8_t* p = src + 4 * k;
        return unpack(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
      });
    }
  }
}

// 24 bits, and 32 bits without bit fields: blue, green, red (and a byte that is dropped).
void convertTrueColour(const BmpHeader& h, uint8_t* pixels) {
  const size_t step = h.bits / 8;
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* src = h.rows + r * h.stride;
    WriteRow<true>(destinationRow(pixels, h, r), h.width, [&](int32_t k) {
      const uint8_t* p = src + step * k;
      return PackRgba(p[2], p[1], p[0], 255);
    });
  }
}

}  // namespace

bool TGLTexture::LoadBMP(const std::string& FileName) {
  beginLoad();
  FileBytes file;
  std::string reason;
  if (!ReadFileBytes(FileName, file, reason)) return refuse(reason);
  return DecodeBMP(file.span());
}

bool TGLTexture::DecodeBMP(std::span<const uint8_t> File) {
  beginLoad();
  ByteCursor in(File);
  std::string reason;
  const std::optional<BmpHeader> header = parseBmpHeader(in, reason);
  if (!header) return refuse(reason);
  const BmpHeader& h = *header;
  Width = h.width;
  Height = h.height;
  BitCount = h.bits;
  ImageSize = static_cast<int32_t>(h.stride * h.height);

  Palette.fill(0);  // indices past a short table are black
  std::copy_n(h.colourTable, h.colours * 4, Palette.begin());
  if (h.useMasks) {
    for (int i = 0; i < 3; ++i) {
      for (int b = 0; b < 4; ++b) Palette[4 * i + b] = (h.masks[i] >> (8 * b)) & 0xFF;
    }
  }

  if (!AllocatePixels()) return refuse(SizeRefusal(Width, Height));
  if (h.bits < 16) {
    convertIndexed(h, Palette.data(), Pixels);
  } else if (h.useMasks) {
    convertMasked(h, Pixels);
  } else {
    convertTrueColour(h, Pixels);
  }
  BitCount = 32;
  return accept();
}
