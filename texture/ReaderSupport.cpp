#include "texture/ReaderSupport.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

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

bool ReadFileBytes(const std::string& fileName, FileBytes& file, std::string& reason) {
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    reason = "no such file";
    return false;
  }
  if (status.type() == std::filesystem::file_type::directory) {
    reason = "a folder, not a file";
    return false;
  }
  if (error || status.type() != std::filesystem::file_type::regular) {
    reason = error ? "cannot be read: " + error.message() : "not a regular file";
    return false;
  }
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(fileName.c_str(), "rb"));
  if (!stream) {
    reason = systemError("cannot be opened");
    return false;
  }
  // The size is only a hint: the file is read to its end, whatever it holds by then.
  const uintmax_t hint = std::filesystem::file_size(fileName, error);
  size_t capacity = error ? size_t{1} << 16 : static_cast<size_t>(hint) + 1;
  std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  size_t size = 0;
  for (;;) {
    size += std::fread(bytes.get() + size, 1, capacity - size, stream.get());
    if (size < capacity) break;
    auto larger = std::make_unique_for_overwrite<uint8_t[]>(capacity * 2);
    std::memcpy(larger.get(), bytes.get(), size);
    bytes = std::move(larger);
    capacity *= 2;
  }
  if (std::ferror(stream.get())) {
    reason = systemError("cannot be read");
    return false;
  }
  if (size == 0) {
    reason = "empty file";
    return false;
  }
  file.bytes_ = std::move(bytes);
  file.size_ = size;
  return true;
}
