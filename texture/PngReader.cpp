// PNG files through libpng, every colour type and depth asked to come out as 8-bit RGBA rows
// written straight into the buffer, the picture's top row first.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "texture/ByteCursor.h"
#include "texture/ReaderSupport.h"
#include "texture/TGLTexture.h"

namespace {

// libpng reports errors by longjmp. The functions from here to readRows keep no object with a
// destructor in their frames, and no C++ exception passes through libpng.

// libpng's message of the error that stopped the decode, kept for the reason of the failure.
struct PngMessage {
  char text[200] = "";
};

[[noreturn]] void jumpOnError(png_structp png, png_const_charp message) {
  auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::snprintf(kept->text, sizeof kept->text, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}  // warnings let libpng carry on

void readFromCursor(png_structp png, png_bytep out, size_t count) {
  const uint8_t* bytes = static_cast<ByteCursor*>(png_get_io_ptr(png))->take(count);
  if (!bytes) png_error(png, "the file ends early");
  std::memcpy(out, bytes, count);
}

std::string reasonFrom(const PngMessage& message) {
  return ReasonFromLibrary(message.text, "damaged PNG file");
}

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
};

// Palettes and grey of 1, 2 or 4 bits are widened to 8 bits, transparency chunks become
// alpha, 16-bit samples keep their high byte, grey becomes RGB, pictures without alpha get
// alpha 255, and interlaced pictures are put together by libpng.
void requestRgba8(png_structp png, png_infop info, const PngHeader& h) {
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (h.bitDepth == 16) png_set_strip_16(png);
  if (h.colourType == PNG_COLOR_TYPE_PALETTE || h.bitDepth < 8 || transparency) {
    png_set_expand(png);
  }
  if (!(h.colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(h.colourType & PNG_COLOR_MASK_ALPHA) && !transparency) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
}

bool readHeader(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colourType,
               nullptr, nullptr, nullptr);
  return true;
}

bool requestTransforms(png_structp png, png_infop info, const PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  requestRgba8(png, info, *header);
  png_read_update_info(png, info);
  return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

// Owns libpng's read and info structures.
class PngDecoder {
 public:
  PngDecoder() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, jumpOnError, ignoreWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~PngDecoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  PngMessage message;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// Eight bytes a pixel (16-bit RGBA) and a filter byte a row; deflate's stored blocks add a
// few bytes in 65,535.
constexpr uint32_t kMostBytesPerPixel = 9;

uint32_t bigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The signature, then IHDR first of all chunks: its width and height.
std::optional<HeaderSize> sizeFromHeader(std::FILE* stream) {
  uint8_t head[24];
  if (std::fread(head, 1, sizeof head, stream) != sizeof head) return std::nullopt;
  if (png_sig_cmp(head, 0, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return std::nullopt;
  return HeaderSize{bigEndian32(head + 16), bigEndian32(head + 20)};
}

}  // namespace

bool LoadPNGLibrary() {
  // libpng refuses a read structure whose major or minor version differs from its own.
  return png_access_version_number() / 100 == PNG_LIBPNG_VER / 100;
}

bool TGLTexture::LoadPNG(const std::string& FileName) {
  beginLoad();
  if (!PNGLoaded) return refuse("the PNG library cannot be used");
  FileBytes file;
  std::string reason;
  if (!ReadPictureFile(FileName, kMostBytesPerPixel, sizeFromHeader, file, reason)) {
    return refuse(reason);
  }
  return DecodePNG(file.span());
}

bool TGLTexture::DecodePNG(std::span<const uint8_t> File) {
  beginLoad();
  if (!PNGLoaded) return refuse("the PNG library cannot be used");
  PngDecoder decoder;
  if (!decoder.info) return refuse("the PNG library cannot start a decode");
  ByteCursor in(File);
  png_set_read_fn(decoder.png, &in, readFromCursor);
  PngHeader header;
  if (!readHeader(decoder.png, decoder.info, &header)) return refuse(reasonFrom(decoder.message));
  if (!IsSanePictureSize(header.width, header.height)) {
    return refuse(SizeRefusal(header.width, header.height));
  }
  if (!requestTransforms(decoder.png, decoder.info, &header)) {
    return refuse(reasonFrom(decoder.message));
  }
  Width = static_cast<int32_t>(header.width);
  Height = static_cast<int32_t>(header.height);
  BitCount = header.bitDepth;
  if (png_get_rowbytes(decoder.png, decoder.info) != static_cast<size_t>(Width) * 4) {
    return refuse("a PNG file that does not decode to 4 bytes a pixel");
  }
  if (!AllocatePixels()) return refuse(SizeRefusal(Width, Height));

  std::vector<png_bytep> rows(Height);
  for (int32_t y = 0; y < Height; ++y) rows[y] = Pixels + static_cast<size_t>(y) * Width * 4;
  if (!readRows(decoder.png, decoder.info, rows.data())) return refuse(reasonFrom(decoder.message));
  BitCount = 32;
  return accept();
}
