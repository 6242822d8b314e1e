#include "effects/PictureCache.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

bool isPng(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return tail == ".png";
}

}  // namespace

bool CachedPicture::Read(std::string& reason) {
  if (!sheet_.LoadImage(path_)) {
    reason = sheet_.FailureReason();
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
  if (error) {
    entries_.erase(Path);  // read, but not known well enough to share
  } else {
    entries_[Path] = Entry{picture, written, bytes};
  }
  return picture;
}

void PictureCache::Forget(const std::string& Path) {
  entries_.erase(Path);
}
