// What the four readers share: the file layer and the limits a header must keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "texture/TGLTexture.h"

inline bool IsSanePictureSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= TGLTexture::MaxPixels / height;
}

// Why a picture of that size is refused, for a size that IsSanePictureSize refuses.
std::string SizeRefusal(int64_t width, int64_t height);

// A library's message as a reason: its sentences start with a capital ("Not a PNG file"), its
// chunk and marker names too ("IDAT: CRC error"); only a capital followed by a small letter
// is lowered.
std::string ReasonFromLibrary(const char* message, const char* otherwise);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A regular file open for reading, with its size when it was opened.
struct OpenFile {
  std::unique_ptr<std::FILE, FileCloser> stream;
  uint64_t size = 0;
};

// Opens a regular file that is not empty. False, with the reason in words ("no such file",
// "a folder, not a file", "empty file", the system's error), when there is nothing to decode.
bool OpenForReading(const std::string& fileName, OpenFile& file, std::string& reason);

// Rows of a file handed out one at a time in file order, read a block of rows at a time into
// one small buffer, so that a reader never holds the whole file besides its picture. A block
// holds at least one row and about blockBytes.
class FileRows {
 public:
  static constexpr size_t kBlockBytes = size_t{1} << 16;  // stays in the cache, and in the heap
  FileRows(std::FILE* stream, size_t rowBytes, int32_t rows, size_t blockBytes = kBlockBytes);
  const uint8_t* next();  // null once the file ends before the row

 private:
  std::FILE* stream_;
  size_t rowBytes_;
  int32_t left_;  // rows not yet read from the file
  std::vector<uint8_t> block_;
  size_t blockRows_ = 0;  // rows in block_
  size_t used_ = 0;       // rows of block_ handed out
};

class FileBytes;

// Reads the rest of an open file, to its end (the size when opened is only a hint); false,
// with the reason, when it is empty, cannot be read or grows past most bytes meanwhile.
bool ReadOpenFile(OpenFile& open, uint64_t most, FileBytes& file, std::string& reason);

// A file's whole content, read in one go into memory that is not cleared first.
class FileBytes {
 public:
  std::span<const uint8_t> span() const { return {bytes_.get(), size_}; }

 private:
  friend bool ReadFileBytes(const std::string&, FileBytes&, std::string&);
  friend bool ReadOpenFile(OpenFile&, uint64_t, FileBytes&, std::string&);
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

// Reads a regular file whole. False, with the reason in words ("no such file", "a folder,
// not a file", "empty file", the system's error), when there is nothing to decode.
bool ReadFileBytes(const std::string& fileName, FileBytes& file, std::string& reason);

// A byte count in words for a message: "812 bytes", "4.0 MB", "3.2 GB" (powers of 1,000).
std::string BytesInWords(uint64_t bytes);

// The most bytes a picture file of that many pixels may hold: its pixels at BytesPerPixel,
// the most its format can spend on one, and kFileSlackBytes for what else a file carries
// (text, colour profiles, thumbnails). A larger file is refused before it is read whole.
constexpr uint64_t kFileSlackBytes = uint64_t{16} << 20;
uint64_t MostFileBytes(int64_t pixels, uint32_t bytesPerPixel);

// A picture's width and height as its header gives them, read from the start of the open
// file; nothing when the first bytes do not say (the decoder then says what is wrong).
struct HeaderSize {
  int64_t width = 0;
  int64_t height = 0;
};
using HeaderSizeReader = std::optional<HeaderSize> (*)(std::FILE* stream);

// Reads a picture file whole, once its size on disk is known to be one its format could need:
// no more than MostFileBytes of the largest picture allowed, and, when sizeOf can read the
// header, no more than MostFileBytes of the picture the header announces. False, with the
// reason in words, when there is nothing to decode or the file is refused.
bool ReadPictureFile(const std::string& fileName, uint32_t bytesPerPixel, HeaderSizeReader sizeOf,
                     FileBytes& file, std::string& reason);
