/*
 * Turns a packed RGBA buffer into a PNG file by two routes that share one size check. The plain
 * route hands the buffer to libpng's simplified interface in a single call. The other builds a
 * table of row pointers and drives libpng step by step, keeping the table, the file and libpng's
 * structures in the frame above the one libpng jumps back to. Both report failure as false plus a
 * text in error.
 */
#include "texture/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

class PngWriteStruct {
 public:
  // The null callbacks select libpng's default error handler, which jumps to png_jmpbuf, so
  // writeRows must call setjmp before its other libpng calls. Either pointer can stay null, and
  // the caller tests both.
  PngWriteStruct() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngWriteStruct() { png_destroy_write_struct(&png_, &info_); }
  PngWriteStruct(const PngWriteStruct&) = delete;
  PngWriteStruct& operator=(const PngWriteStruct&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// libpng reports errors by longjmp: nothing with a destructor lives in this frame.
bool writeRows(png_structp png, png_infop info, FILE* file, int width, int height,
               png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// The signs are tested first because a negative int turns huge as a size_t. 2 x 3 pixels need
// exactly 24 bytes.
bool sizeMatches(int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (width > 0 && height > 0 &&
      rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return true;
  }
  error = "picture size does not match its pixel buffer";
  return false;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
  if (!sizeMatches(width, height, rgba, error)) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // On failure libpng removes the partly written file itself.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) return true;
  error = "cannot write " + path + ": " + image.message;
  png_image_free(&image);
  return false;
}

bool WritePngSmallest(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba, std::string& error) {
  if (!sizeMatches(width, height, rgba, error)) return false;
  PngWriteStruct writer;
  if (!writer.png() || !writer.info()) {
    error = "libpng could not make a write structure";
    return false;
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<size_t>(y)] =
        const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * width * 4);
  }
  bool written = false;
  {
    // The inner block closes the file before std::remove is reached below.
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
      error = "cannot open " + path + " for writing";
      return false;
    }
    written = writeRows(writer.png(), writer.info(), file.get(), width, height, rows.data());
    // The flush stands left of && so that it runs after a failed write too. FileCloser drops
    // fclose's result, so an error in the last buffered bytes has to show here.
    written = std::fflush(file.get()) == 0 && written;
  }
  if (!written) {
    std::remove(path.c_str());
    error = "libpng failed while writing " + path;
  }
  return written;
}
