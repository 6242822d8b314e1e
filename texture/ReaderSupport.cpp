#include "texture/ReaderSupport.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& fileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return std::nullopt;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) return std::nullopt;
  // The size is only a hint: the file is read to its end, whatever it holds by then.
  const uintmax_t hint = std::filesystem::file_size(fileName, error);
  constexpr size_t kBlock = 1 << 16;
  std::vector<uint8_t> bytes;
  size_t want = error ? kBlock : static_cast<size_t>(hint) + 1;
  for (;;) {
    const size_t used = bytes.size();
    bytes.resize(used + want);
    const size_t got = std::fread(bytes.data() + used, 1, want, file.get());
    bytes.resize(used + got);
    if (got < want) break;
    want = kBlock;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}
