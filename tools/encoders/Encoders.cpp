/*
 * Builds small BMP, TGA, PNG and JPEG files in memory from the caller's fields and pixels, decodes
 * JPEG through libjpeg, and puts bytes on disk in a temporary folder. The BMP and TGA encoders
 * append header, tables and pixels in file order without checking that they agree. The PNG and
 * JPEG encoders hand the layout to their libraries and collect the output in memory. Decoding is
 * split in two: the outer function owns the libjpeg state and the row buffer, the inner one the
 * point that errors jump back to.
 */
#include "tools/encoders/Encoders.h"

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "texture/JpegLib.h"

namespace {

// Low byte first, as BMP and TGA store numbers. Bits above the low 16 are dropped: 0x12345 is
// written as 45 23.
void put16(Bytes& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

void put32(Bytes& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

struct LibjpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so control jumps to the setjmp in
// libjpegDecode.
[[noreturn]] void libjpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<LibjpegErrors*>(cinfo->err)->jump, 1);
}

void libjpegSilence(j_common_ptr) {}

// Keeps no object with a destructor in its frame: libjpeg's errors jump back into it.
bool libjpegDecode(jpeg_decompress_struct* cinfo, const Bytes& file, Bytes& row,
                   LibjpegPicture& out) {
  LibjpegErrors* errors = reinterpret_cast<LibjpegErrors*>(cinfo->err);
  // The first pass gets 0 and goes on; an error in a later call arrives here with 1. Rows decoded
  // before the error stay in out.
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(cinfo, file.data(), file.size());
  jpeg_read_header(cinfo, TRUE);
  // Goes between the header, which sets a default colour space, and the start, which fixes the
  // conversion. The 3 bytes per pixel of row rely on it.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  out.width = static_cast<int>(cinfo->output_width);
  out.height = static_cast<int>(cinfo->output_height);
  out.pixels.reserve(static_cast<size_t>(out.width) * out.height);
  row.resize(static_cast<size_t>(out.width) * 3);
  // jpeg_read_scanlines advances output_scanline itself, which is what ends the loop.
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(cinfo, &p, 1);
    for (int x = 0; x < out.width; ++x)
      out.pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2], 255});
  }
  jpeg_finish_decompress(cinfo);
  out.warnings = errors->manager.num_warnings;
  return true;
}

// The io pointer is the address of EncodePng's result, so each piece libpng hands over is appended
// to it.
void pngWrite(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

}  // namespace

Bytes EncodeBmp(const BmpFields& s) {
  // A 40-byte header has no room for the masks, so they follow it as 12 extra bytes; headers of 52
  // bytes and more count them in their own size.
  const bool masksAfterHeader = s.compression == 3 && s.headerSize == 40;
  // Where the pixels start: a 40-byte header with masks and no palette gives 14 + 40 + 12 = 66.
  const uint32_t offset =
      14 + s.headerSize + (masksAfterHeader ? 12 : 0) + static_cast<uint32_t>(s.palette.size() * 4);
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  put32(out, 0);  // file size: not read
  put32(out, 0);
  put32(out, offset);
  // BITMAPINFOHEADER, then the longer headers' masks, and zeros for the rest.
  put32(out, s.headerSize);
  // The cast keeps the bits of a negative number: -2 is written as FE FF FF FF.
  put32(out, static_cast<uint32_t>(s.width));
  put32(out, static_cast<uint32_t>(s.height));
  put16(out, 1);
  put16(out, s.bits);
  put32(out, s.compression);
  put32(out, s.imageSizeField);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, s.coloursUsed);
  put32(out, 0);
  if (s.compression == 3 || s.headerSize >= 52) {
    for (uint32_t m : s.masks) put32(out, m);
  }
  if (s.headerSize >= 56) put32(out, s.alphaMask);
  while (out.size() < 14 + s.headerSize + (masksAfterHeader ? 12 : 0)) out.push_back(0);
  for (const auto& entry : s.palette) out.insert(out.end(), entry.begin(), entry.end());
  for (const Bytes& row : s.rows) {
    Bytes padded = row;  // to a multiple of 4, which is the stride for the sizes a row holds
    // Rounds up to whole groups of 4: a row of two 24-bit pixels grows from 6 bytes to 8, and one
    // of 8 stays as it is.
    padded.resize((row.size() + 3) / 4 * 4, 0);
    out.insert(out.end(), padded.begin(), padded.end());
  }
  return out;
}

Bytes EncodeTga(const TgaFields& s) {
  Bytes out;
  // One byte holds the length, so the id can have at most 255 characters.
  out.push_back(static_cast<uint8_t>(s.id.size()));
  out.push_back(s.colourMapType);
  out.push_back(s.imageType);
  // Five bytes of colour map details and four of image origin, which puts the width at byte 12.
  for (int i = 0; i < 9; ++i) out.push_back(0);
  put16(out, s.width);
  put16(out, s.height);
  out.push_back(s.bits);
  out.push_back(s.descriptor);
  out.insert(out.end(), s.id.begin(), s.id.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

Bytes EncodePng(const PngFields& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the fixture");
  }
  png_set_write_fn(png, &out, pngWrite, nullptr);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) {
    std::vector<png_color> palette;
    for (const auto& c : s.palette) palette.push_back({c[0], c[1], c[2]});
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  if (!s.transparency.empty()) {
    png_set_tRNS(png, info, s.transparency.data(), static_cast<int>(s.transparency.size()),
                 nullptr);
  }
  std::vector<png_bytep> rows;
  // libpng asks for non-const pointers but does not change the rows. They point into s.rows, which
  // needs one entry per line of the picture, interlaced or not.
  for (const Bytes& row : s.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool DecodeWithLibjpeg(const Bytes& file, LibjpegPicture& out) {
  out = {};
  jpeg_decompress_struct cinfo{};
  LibjpegErrors errors{};
  // Fills in all the default handlers, so the two replacements below must come after it.
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = libjpegError;
  errors.manager.output_message = libjpegSilence;
  jpeg_create_decompress(&cinfo);
  // Owned here so that a jump out of libjpeg does not skip its destructor.
  Bytes row;
  const bool decoded = libjpegDecode(&cinfo, file, row, out);
  jpeg_destroy_decompress(&cinfo);
  return decoded;
}

Bytes EncodeJpeg(int width, int height, int components, const Bytes& pixels, int quality,
                 bool progressive) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates with malloc and grows it as needed; buffer and
  // size are final only after jpeg_finish_compress, and the caller frees the memory.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so it is set before; quality and progression adjust
  // those defaults, so they come after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // At width 4 with 3 components, scanline 2 starts at byte 2 * 4 * 3 = 24.
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) +
                   static_cast<size_t>(cinfo.next_scanline) * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

TempDir::TempDir() {
  static std::atomic<int> count{0};
  // The process id keeps programs running at once apart, the atomic count the folders within one
  // process.
  path_ = std::filesystem::temp_directory_path() /
          ("tp-texture-" + std::to_string(getpid()) + "-" + std::to_string(count++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code reports failure without throwing, as a destructor must not let
  // an exception out.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  const std::filesystem::path file = path_ / name;
  // The name may hold subfolders, which are made first.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return file.string();
}
