// Windows bitmap files: 4, 8, 16, 24 and 32 bits a pixel, plain or with bit fields.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  bool useMasks = false;            // pixels of 16 or 32 bits split by the masks
  std::array<uint32_t, 3> masks{};  // red, green, blue
  uint32_t colours = 0;             // colour table entries, at most 256
  uint64_t tableAt = 0;             // offset of colours entries of blue, green, red, reserved
  uint64_t rowsAt = 0;              // offset of height rows of stride bytes, in file order
  size_t stride = 0;                // bytes a row, padded to 4
  size_t lastRow = 0;               // bytes of the last row, which may lack its padding
  size_t tableBytes() const { return colours * size_t{4}; }
  size_t rowsBytes() const { return stride * (height - 1) + lastRow; }
};

// The fixed header fields and the bit masks that follow a 40-byte header.
constexpr size_t kHeadBytes = kMaskOffset + 12;

// Rows are read from a file in blocks of about this size: each block is one system call, and
// fewer, larger reads measured faster than the default block on large pictures.
constexpr size_t kRowBlockBytes = size_t{512} << 10;

bool isSupportedDepth(uint16_t bits) {
  return bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// True when the file of fileSize bytes holds count bytes from offset on.
bool holds(uint64_t fileSize, uint64_t offset, uint64_t count) {
  return offset <= fileSize && count <= fileSize - offset;
}

// Reads and checks everything the converters rely on, the file's size among it, so that
// nothing is allocated for a file that cannot be read whole; on failure says what is wrong
// with the file. in holds at least the file's first kHeadBytes when the file has them.
std::optional<BmpHeader> parseBmpHeader(ByteCursor& in, uint64_t fileSize, std::string& reason) {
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
  bool tableThere = true;
  if (h.bits < 16) {
    h.colours = coloursUsed == 0 ? 1u << h.bits : coloursUsed;
    if (h.colours > kPaletteEntries) {
      reason = "a colour table of " + std::to_string(h.colours) + " entries, more than 256";
      return std::nullopt;
    }
    h.tableAt = kFileHeaderSize + uint64_t{headerSize};
    tableThere = holds(fileSize, h.tableAt, h.tableBytes());
  }
  if (!in.ok() || !tableThere) {
    reason = "the file ends inside its header or colour table";
    return std::nullopt;
  }

  // Every row must be there, whatever the header's image size says; the last row may lack
  // the padding that only rounds it up to 4 bytes.
  h.stride = (static_cast<size_t>(h.width) * h.bits + 31) / 32 * 4;
  h.lastRow = (static_cast<size_t>(h.width) * h.bits + 7) / 8;
  h.rowsAt = pixelOffset;
  if (!holds(fileSize, h.rowsAt, h.rowsBytes())) {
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

// The pixels of one row are written from the row's end backwards, a whole pixel at a time.
inline void storePixel(uint8_t* out, uint32_t pixel) {
  std::memcpy(out, &pixel, 4);
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Blue, green, red in the low three bytes of v become red, green, blue, opaque.
inline uint32_t opaqueFromBgr(uint32_t v) {
  return (v >> 16 & 0xFFu) | (v & 0xFF00u) | (v & 0xFFu) << 16 | 0xFF000000u;
}

void indexedRow(const uint8_t* __restrict src, uint8_t* __restrict row, int32_t width,
                uint16_t bits, const std::array<uint32_t, kPaletteEntries>& colours) {
  uint8_t* last = row + 4 * (static_cast<size_t>(width) - 1);
  if (bits == 8) {
    int32_t k = 0;
#if defined(__SSE2__)
    // Four pixels a store that bypasses the cache, once the group's lowest address is aligned
    // to 16: nothing here reads the picture back, and a large one would only evict the rows.
    for (; k < width && (reinterpret_cast<uintptr_t>(last - 4 * size_t(k)) - 12) % 16 != 0; ++k) {
      storePixel(last - 4 * size_t(k), colours[src[k]]);
    }
    for (; k + 4 <= width; k += 4) {
      const __m128i group = _mm_set_epi32(
          static_cast<int>(colours[src[k]]), static_cast<int>(colours[src[k + 1]]),
          static_cast<int>(colours[src[k + 2]]), static_cast<int>(colours[src[k + 3]]));
      _mm_stream_si128(reinterpret_cast<__m128i*>(last - 4 * size_t(k) - 12), group);
    }
#endif
    for (; k < width; ++k) storePixel(last - 4 * size_t(k), colours[src[k]]);
    return;
  }
  int32_t k = 0;
  for (; k + 1 < width; k += 2) {
    const uint8_t pair = src[k / 2];
    storePixel(last - 4 * size_t(k), colours[pair >> 4]);
    storePixel(last - 4 * size_t(k + 1), colours[pair & 0x0F]);
  }
  if (k < width) storePixel(last - 4 * size_t(k), colours[src[k / 2] >> 4]);
}

// 24 bits: four pixels from three 4-byte words while a whole group is there, then one at a
// time, so that no read goes past the row's pixel bytes.
void trueColour24Row(const uint8_t* __restrict src, uint8_t* __restrict row, int32_t width) {
  uint8_t* last = row + 4 * (static_cast<size_t>(width) - 1);
  int32_t k = 0;
  for (; k + 4 <= width; k += 4) {
    const uint8_t* p = src + 3 * size_t(k);
    const uint32_t a = load32(p), b = load32(p + 4), c = load32(p + 8);
    uint8_t* out = last - 4 * size_t(k);
    storePixel(out, opaqueFromBgr(a));
    storePixel(out - 4, opaqueFromBgr(a >> 24 | b << 8));
    storePixel(out - 8, opaqueFromBgr(b >> 16 | c << 16));
    storePixel(out - 12, opaqueFromBgr(c >> 8));
  }
  for (; k < width; ++k) {
    const uint8_t* p = src + 3 * size_t(k);
    storePixel(last - 4 * size_t(k), PackRgba(p[2], p[1], p[0], 255));
  }
}

// 32 bits without bit fields: blue, green, red and a byte that is dropped.
void trueColour32Row(const uint8_t* __restrict src, uint8_t* __restrict row, int32_t width) {
  uint8_t* last = row + 4 * (static_cast<size_t>(width) - 1);
  for (int32_t k = 0; k < width; ++k) {
    storePixel(last - 4 * size_t(k), opaqueFromBgr(load32(src + 4 * size_t(k))));
  }
}

// Converts the rows that nextRow gives in file order (null once one is missing) into the
// picture; false when a row is missing.
template <typename NextRow>
bool convertRows(const BmpHeader& h, const uint8_t* palette, uint8_t* pixels, NextRow nextRow) {
  std::array<uint32_t, kPaletteEntries> colours;
  for (int i = 0; i < kPaletteEntries; ++i) {
    const uint8_t* entry = palette + 4 * i;  // blue, green, red, reserved
    colours[i] = PackRgba(entry[2], entry[1], entry[0], 255);
  }
  const Channel red = channelOf(h.masks[0]);
  const Channel green = channelOf(h.masks[1]);
  const Channel blue = channelOf(h.masks[2]);
  const auto unpack = [&](uint32_t v) {
    return PackRgba(channelValue(v, red), channelValue(v, green), channelValue(v, blue), 255);
  };
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* src = nextRow(r);
    if (!src) return false;
    uint8_t* out = destinationRow(pixels, h, r);
    if (h.bits < 16) {
      indexedRow(src, out, h.width, h.bits, colours);
    } else if (h.useMasks && h.bits == 16) {
      WriteRow<true>(out, h.width, [&](int32_t k) {
        return unpack(static_cast<uint32_t>(src[2 * k] | src[2 * k + 1] << 8));
      });
    } else if (h.useMasks) {
      WriteRow<true>(out, h.width, [&](int32_t k) { return unpack(load32(src + 4 * size_t(k))); });
    } else if (h.bits == 24) {
      trueColour24Row(src, out, h.width);
    } else {
      trueColour32Row(src, out, h.width);
    }
  }
#if defined(__SSE2__)
  _mm_sfence();  // the stores that bypass the cache are seen before the picture is used
#endif
  return true;
}

// What the picture takes from a header, and the palette from the colour table (or masks).
void takeHeader(TGLTexture& t, const BmpHeader& h, const uint8_t* table) {
  t.Width = h.width;
  t.Height = h.height;
  t.BitCount = h.bits;
  t.ImageSize = static_cast<int32_t>(h.stride * h.height);
  t.Palette.fill(0);  // indices past a short table are black
  std::copy_n(table, h.tableBytes(), t.Palette.begin());
  if (h.useMasks) {
    for (int i = 0; i < 3; ++i) {
      for (int b = 0; b < 4; ++b) t.Palette[4 * i + b] = (h.masks[i] >> (8 * b)) & 0xFF;
    }
  }
}

}  // namespace

// Read from the file a block of rows at a time: a load holds its picture and no copy of the
// file besides.
bool TGLTexture::LoadBMP(const std::string& FileName) {
  beginLoad();
  OpenFile file;
  std::string reason;
  if (!OpenForReading(FileName, file, reason)) return refuse(reason);
  std::FILE* stream = file.stream.get();
  uint8_t head[kHeadBytes];
  const size_t got = std::fread(head, 1, sizeof head, stream);
  ByteCursor in(std::span<const uint8_t>(head, got));
  const std::optional<BmpHeader> header = parseBmpHeader(in, file.size, reason);
  if (!header) return refuse(reason);
  const BmpHeader& h = *header;
  std::array<uint8_t, kPaletteEntries * 4> table;
  if (h.colours > 0 && (std::fseek(stream, static_cast<long>(h.tableAt), SEEK_SET) != 0 ||
                        std::fread(table.data(), 1, h.tableBytes(), stream) != h.tableBytes())) {
    return refuse("the file ends inside its header or colour table");
  }
  takeHeader(*this, h, table.data());
  if (!AllocatePixels()) return refuse(SizeRefusal(Width, Height));
  if (std::fseek(stream, static_cast<long>(h.rowsAt), SEEK_SET) != 0) {
    return refuse("cannot be read");
  }
  // All rows but the last are whole; the last is read on its own, without its padding.
  FileRows rows(stream, h.stride, h.height - 1, kRowBlockBytes);
  std::vector<uint8_t> lastRow(h.lastRow);
  const bool whole = convertRows(h, Palette.data(), Pixels, [&](int32_t r) -> const uint8_t* {
    if (r + 1 < h.height) return rows.next();
    return std::fread(lastRow.data(), 1, lastRow.size(), stream) == lastRow.size() ? lastRow.data()
                                                                                   : nullptr;
  });
  if (!whole) return refuse("the file ends before its last pixel");
  BitCount = 32;
  return accept();
}

bool TGLTexture::DecodeBMP(std::span<const uint8_t> File) {
  beginLoad();
  ByteCursor in(File);
  std::string reason;
  const std::optional<BmpHeader> header = parseBmpHeader(in, File.size(), reason);
  if (!header) return refuse(reason);
  const BmpHeader& h = *header;
  in.seek(h.tableAt);
  const uint8_t* table = in.take(h.tableBytes());
  in.seek(h.rowsAt);
  const uint8_t* rows = in.take(h.rowsBytes());
  if (!in.ok()) return refuse("the file ends before its last pixel");  // the header saw to it
  takeHeader(*this, h, table);
  if (!AllocatePixels()) return refuse(SizeRefusal(Width, Height));
  convertRows(h, Palette.data(), Pixels, [&](int32_t r) { return rows + r * h.stride; });
  BitCount = 32;
  return accept();
}
