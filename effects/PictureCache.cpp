#include "effects/PictureCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "texture/JpegDecodeError.h"
#include "texture/ReaderSupport.h"

namespace {

bool isPng(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return tail == ".png";
}

}  // namespace

// Whatever the file holds ends here as a reason: damaged JPEG data leaves the texture
// object's reader as an exception, and a picture the memory cannot hold as another.
bool CachedPicture::Read(std::string& reason) {
  try {
    if (!sheet_.LoadImage(path_)) {
      reason = sheet_.FailureReason();
      return false;
    }
  } catch (const JpegDecodeError& error) {
    reason = ReasonFromLibrary(error.what(), "damaged JPEG file");
    return false;
  } catch (const std::bad_alloc&) {
    reason = "not enough memory to read it";
    return false;
  }
  mirrored_ = !isPng(path_);
  return true;
}

TGLTexture* CachedPicture::Whole() {
  if (!uploaded_) {
    sheet_.GenTexture();
    uploaded_ = true;
  }
  return &sheet_;
}

const FrameTextures& CachedPicture::Frames(int32_t Columns, int32_t Rows) {
  for (const auto& grid : grids_) {
    if (grid->Columns == Columns && grid->Rows == Rows) return grid->Frames;
  }
  auto grid = std::make_unique<Grid>(Grid{Columns, Rows, {}});
  const int32_t wide = Columns > 0 ? sheet_.Width / Columns : 0;
  const int32_t high = Rows > 0 ? sheet_.Height / Rows : 0;
  for (int32_t row = 0; row < Rows; ++row) {
    for (int32_t column = 0; column < Columns; ++column) {
      const int32_t x = mirrored_ ? Columns - 1 - column : column;
      auto frame = std::make_unique<TGLTexture>();
      if (frame->CutFrom(sheet_, x * wide, row * high, wide, high)) {
        frame->GenTexture();
        frame->FreePixels();  // the GL has its copy; Width and Height stay
      }
      grid->Frames.push_back(std::move(frame));
    }
  }
  grids_.push_back(std::move(grid));
  return grids_.back()->Frames;
}

std::shared_ptr<CachedPicture> PictureCache::Load(const std::string& Path, std::string& Reason) {
  std::erase_if(entries_, [](const auto& entry) { return entry.second.Picture.expired(); });
  std::error_code error;
  const auto written = std::filesystem::last_write_time(Path, error);
  const uintmax_t bytes = error ? 0 : std::filesystem::file_size(Path, error);
  const auto found = entries_.find(Path);
  if (!error && found != entries_.end() && found->second.Written == written &&
      found->second.Bytes == bytes) {
    if (auto picture = found->second.Picture.lock()) return picture;
  }
  auto picture = std::make_shared<CachedPicture>(Path);
  ++Reads;
  if (!picture->Read(Reason)) {
    entries_.erase(Path);
    return nullptr;
  }
  const std::optional<uint64_t> digest = error ? std::nullopt : FileDigest(Path);
  std::error_code after;
  if (!digest || std::filesystem::last_write_time(Path, after) != written || after ||
      std::filesystem::file_size(Path, after) != bytes) {
    entries_.erase(Path);  // read, but not known well enough to share
  } else {
    entries_[Path] = Entry{picture, written, bytes, *digest};
  }
  return picture;
}

bool PictureCache::Changed(const std::string& Path) {
  const auto found = entries_.find(Path);
  if (found == entries_.end() || found->second.Picture.expired()) return true;
  Entry& entry = found->second;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(Path, error);
  const uintmax_t bytes = error ? 0 : std::filesystem::file_size(Path, error);
  const std::optional<uint64_t> digest =
      error || bytes != entry.Bytes ? std::nullopt : FileDigest(Path);
  if (!digest || *digest != entry.Digest) {
    entries_.erase(found);
    return true;
  }
  entry.Written = written;
  return false;
}

// Eight bytes at a time through two multiply-rotate lanes (as fast hashes mix), the length and
// the tail folded in at the end: a save that changes any byte changes it, short of a collision
// of 64 bits.
std::optional<uint64_t> FileDigest(const std::string& Path) {
  OpenFile file;
  std::string reason;
  if (!OpenForReading(Path, file, reason)) return std::nullopt;
  constexpr uint32_t kMostBytesPerPixel = 16;  // the JPEG reader's, the most of the four
  if (file.size > MostFileBytes(TGLTexture::MaxPixels, kMostBytesPerPixel)) return std::nullopt;
  constexpr uint64_t kOne = 0x9E3779B185EBCA87ULL;
  constexpr uint64_t kTwo = 0xC2B2AE3D27D4EB4FULL;
  const auto rotate = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
  uint64_t a = kOne, b = kTwo, length = 0;
  std::vector<uint8_t> block(size_t{1} << 16);
  for (;;) {
    const size_t got = std::fread(block.data(), 1, block.size(), file.stream.get());
    const size_t words = got / 8;
    for (size_t i = 0; i < words; ++i) {
      uint64_t w = 0;
      std::memcpy(&w, block.data() + i * 8, 8);
      a = rotate(a ^ (w * kTwo), 31) * kOne;
      b = rotate(b + (w ^ a), 27) * kTwo + 0x52DCE729;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, block.data() + words * 8, got - words * 8);
    a = rotate(a ^ (tail * kTwo) ^ (got - words * 8), 33) * kOne;
    length += got;
    if (got < block.size()) break;
  }
  if (std::ferror(file.stream.get())) return std::nullopt;
  uint64_t h = a ^ rotate(b, 17) ^ (length * kTwo);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return h;
}
