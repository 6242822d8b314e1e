/*
 * Brings files into memory under size limits and words the reasons when that fails.
 * ReadPictureFile opens the file, compares its size first with the largest picture allowed and
 * then with the one its header announces, rewinds, and leaves the reading to ReadOpenFile.
 * ReadFileBytes takes the same path without the picture limits. FileRows is the alternative for
 * reading in blocks, and works on a stream its caller keeps open. Functions that can fail return
 * false and set reason.
 */
#include "texture/ReaderSupport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace {

// Reads errno, so call it straight after the call that failed.
std::string systemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::string SizeRefusal(int64_t width, int64_t height) {
  if (width < 1 || height < 1) {
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  }
  return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than the " + std::to_string(TGLTexture::MaxPixels) + " allowed";
}

std::string ReasonFromLibrary(const char* message, const char* otherwise) {
  std::string reason = message && message[0] ? message : otherwise;
  if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
      std::islower(static_cast<unsigned char>(reason[1]))) {
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return reason;
}

bool OpenForReading(const std::string& fileName, OpenFile& file, std::string& reason) {
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);
  // Tested before error, which can be set for a missing file as well; the plain words would
  // otherwise be lost.
  if (status.type() == std::filesystem::file_type::not_found) {
    reason = "no such file";
    return false;
  }
  if (status.type() == std::filesystem::file_type::directory) {
    reason = "a folder, not a file";
    return false;
  }
  // Settled before fopen, because opening a named pipe could block until a writer appears.
  if (error || status.type() != std::filesystem::file_type::regular) {
    reason = error ? "cannot be read: " + error.message() : "not a regular file";
    return false;
  }
  errno = 0;
  file.stream.reset(std::fopen(fileName.c_str(), "rb"));
  if (!file.stream) {
    reason = systemError("cannot be opened");
    return false;
  }
  const uintmax_t size = std::filesystem::file_size(fileName, error);
  if (error) {
    reason = "cannot be read: " + error.message();
    return false;
  }
  if (size == 0) {
    reason = "empty file";
    return false;
  }
  file.size = size;
  return true;
}

FileRows::FileRows(std::FILE* stream, size_t rowBytes, int32_t rows, size_t blockBytes)
    : stream_(stream), rowBytes_(rowBytes), left_(rows) {
  // Whole rows only: rows of 3,000 bytes in a block of 65,536 give 21 rows, and a longer row than
  // the block still gets one. A picture with fewer rows shrinks the block to fit.
  const size_t blockRows = std::max<size_t>(1, blockBytes / std::max<size_t>(rowBytes, 1));
  block_.resize(std::min<size_t>(blockRows, static_cast<size_t>(rows)) * rowBytes);
}

// Both counters start at 0, so the first call fills the block. With 21-row blocks, 50 rows are
// read as 21, 21 and 8. A returned pointer holds only until a later call refills the block.
const uint8_t* FileRows::next() {
  if (used_ == blockRows_) {
    const size_t want = std::min(block_.size() / rowBytes_, static_cast<size_t>(left_));
    if (want == 0 || std::fread(block_.data(), rowBytes_, want, stream_) != want) return nullptr;
    left_ -= static_cast<int32_t>(want);
    blockRows_ = want;
    used_ = 0;
  }
  return block_.data() + rowBytes_ * used_++;
}

std::string BytesInWords(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  long double value = static_cast<long double>(bytes) / 1000;
  size_t unit = 0;
  // 999.95 is where one decimal would round up to "1000.0": 999,949 bytes give "999.9 kB", 999,950
  // give "1.0 MB".
  while (value >= 999.95L && unit + 1 < std::size(kUnits)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1Lf %s", value, kUnits[unit]);
  return text;
}

uint64_t MostFileBytes(int64_t pixels, uint32_t bytesPerPixel) {
  const int64_t counted = std::clamp<int64_t>(pixels, 0, TGLTexture::MaxPixels);
  return kFileSlackBytes + static_cast<uint64_t>(counted) * bytesPerPixel;
}

bool ReadOpenFile(OpenFile& open, uint64_t most, FileBytes& file, std::string& reason) {
  // The spare byte lets a file of the expected size end in a short read: 1,000 bytes into 1,001
  // stops the loop without growing the buffer.
  size_t capacity = static_cast<size_t>(std::min(open.size, most)) + 1;
  std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  size_t size = 0;
  for (;;) {
    size += std::fread(bytes.get() + size, 1, capacity - size, open.stream.get());
    if (size < capacity) break;
    // A full buffer may mean more data. Only at most + 1 bytes is the limit known to be passed.
    if (size > most) {
      reason = "grew past " + BytesInWords(most) + " while it was read";
      return false;
    }
    // Capacity is at most the limit here, so the new size is always larger and the loop advances.
    const size_t larger = static_cast<size_t>(std::min<uint64_t>(uint64_t{capacity} * 2, most + 1));
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(larger);
    std::memcpy(grown.get(), bytes.get(), size);
    bytes = std::move(grown);
    capacity = larger;
  }
  // A short read means the end or an error; asking first keeps a failed read from being called an
  // empty file.
  if (std::ferror(open.stream.get())) {
    reason = systemError("cannot be read");
    return false;
  }
  if (size == 0) {
    reason = "empty file";
    return false;
  }
  // Handed over only on success, so a failure leaves file as it was.
  file.bytes_ = std::move(bytes);
  file.size_ = size;
  return true;
}

bool ReadFileBytes(const std::string& fileName, FileBytes& file, std::string& reason) {
  OpenFile open;
  if (!OpenForReading(fileName, open, reason)) return false;
  // In effect no limit, yet small enough that adding 1 or doubling the capacity in ReadOpenFile
  // cannot overflow.
  return ReadOpenFile(open, UINT64_MAX / 4, file, reason);
}

// The whole size is checked before a byte is read, the header's size before the rest is.
bool ReadPictureFile(const std::string& fileName, uint32_t bytesPerPixel, HeaderSizeReader sizeOf,
                     FileBytes& file, std::string& reason) {
  OpenFile open;
  if (!OpenForReading(fileName, open, reason)) return false;
  const uint64_t most = MostFileBytes(TGLTexture::MaxPixels, bytesPerPixel);
  if (open.size > most) {
    reason = "a file of " + BytesInWords(open.size) + ", more than any picture of at most " +
             std::to_string(TGLTexture::MaxPixels) + " pixels needs (" + BytesInWords(most) + ")";
    return false;
  }
  const std::optional<HeaderSize> header = sizeOf(open.stream.get());
  if (header && IsSanePictureSize(header->width, header->height)) {  // else the decoder says
    // The product cannot overflow, since the check above bounds it by MaxPixels. At 9 bytes a
    // pixel, 100 x 100 allows 90,000 bytes plus the slack.
    const uint64_t needs = MostFileBytes(header->width * header->height, bytesPerPixel);
    if (open.size > needs) {
      reason = "a file of " + BytesInWords(open.size) + " for a picture of " +
               std::to_string(header->width) + " x " + std::to_string(header->height) +
               " pixels, which needs at most " + BytesInWords(needs);
      return false;
    }
  }
  // sizeOf has moved the stream and may have hit its end; fseek goes back to the first byte and
  // clears the end-of-file mark.
  if (std::fseek(open.stream.get(), 0, SEEK_SET) != 0) {
    reason = systemError("cannot be read");
    return false;
  }
  return ReadOpenFile(open, most, file, reason);
}
