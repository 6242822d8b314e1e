// What the four readers share: the file layer and the limits a header must keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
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

// A file's whole content, read in one go into memory that is not cleared first.
class FileBytes {
 public:
  std::span<const uint8_t> span() const { return {bytes_.get(), size_}; }

 private:
  friend bool ReadFileBytes(const std::string&, FileBytes&, std::string&);
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

// Reads a regular file whole. False, with the reason in words ("no such file", "a folder,
// not a file", "empty file", the system's error), when there is nothing to decode.
bool ReadFileBytes(const std::string& fileName, FileBytes& file, std::string& reason);
