/*
 * Reads picture files, turns their pixels into textures within a work allowance, and shares the
 * pictures by path. A load looks in the map under the lock, decodes with the lock released, then
 * takes it again to record the result; the cache keeps weak pointers, so its callers alone keep a
 * picture alive. The decoded pixels feed both the whole texture and the frames of each grid. Each
 * use remembers the row where it stopped, so the next slice resumes there, and asking for the
 * finished textures runs the same steps without a limit.
 */
#include "effects/PictureCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "effects/PictureBudget.h"
#include "texture/JpegDecodeError.h"
#include "texture/ReaderSupport.h"

namespace {

bool isPng(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  // Lowers A to Z by hand, so the result does not depend on the locale.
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
  // The path's ending decides this, not the bytes read; prepareGrid needs it to find a frame's
  // column.
  mirrored_ = !isPng(path_);
  return true;
}

TGLTexture* CachedPicture::Whole() {
  // A fresh allowance starts at the largest numbers, so the loop ends by finishing the texture and
  // not by running out.
  TextureWork all;
  prepareWhole(all);
  return &sheet_;
}

const FrameTextures& CachedPicture::Frames(int32_t Columns, int32_t Rows) {
  Grid& grid = gridOf(Columns, Rows);
  TextureWork all;
  prepareGrid(grid, all);
  return grid.Frames;
}

bool CachedPicture::Prepare(int32_t Columns, int32_t Rows, TextureWork& Work) {
  if (Columns == 0) return prepareWhole(Work);
  return prepareGrid(gridOf(Columns, Rows), Work);
}

CachedPicture::Grid& CachedPicture::gridOf(int32_t Columns, int32_t Rows) {
  for (const auto& grid : grids_) {
    if (grid->Columns == Columns && grid->Rows == Rows) return *grid;
  }
  // Row starts at -1, no frame under way, so prepareGrid begins by cutting the first one.
  grids_.push_back(std::make_unique<Grid>(Grid{Columns, Rows, {}, -1}));
  return *grids_.back();
}

// The caller keeps row between slices. It is set to the texture's height as soon as nothing more
// can be given, even when no pixels could be, so that such a texture counts as done and is not
// tried again in every frame. A false means that the slice has ended or that rows were given and
// more remain, so the loops that call this always move on.
bool CachedPicture::upload(TGLTexture& texture, int32_t& row, TextureWork& work) {
  const int64_t rowBytes = int64_t{texture.Width} * 4;
  if (!TGLTexture::PowersOfTwo(texture.Width, texture.Height)) {
    const auto bytes = static_cast<int64_t>(MipmappedBytes(texture.Width, texture.Height));
    if (!work.Fits(bytes)) return false;
    texture.GenTexture();  // GLU scales it and builds its mipmaps in one step
    work.Spend(bytes);
    row = texture.Height;
    return true;
  }
  // LevelMade matters when a slice ended between making the level and giving the first row: row is
  // still 0 then, and the level must not be made twice.
  if (row == 0 && !texture.LevelMade()) {  // the GL clears the whole level in one step
    const int64_t bytes = rowBytes * texture.Height;
    if (!work.Fits(bytes)) return false;
    if (!texture.MakeLevel()) {  // nothing can be given: no pixels
      row = texture.Height;
      return true;
    }
    work.Spend(bytes);
    if (work.Spent()) return false;
  }
  // Whole rows only: at 256 pixels a row takes 1024 bytes, so 10000 bytes left allow 9 rows. The 1
  // avoids dividing by zero for a texture of no width.
  int64_t fits = rowBytes > 0 ? work.Bytes / rowBytes : 1;
  if (fits < 1) {  // less than a row left: a row only as the slice's first step
    if (!work.Fits(rowBytes)) return false;
    fits = 1;
  }
  // Capped before the cast: under an unlimited allowance the quotient does not fit in 32 bits.
  const int32_t rows = static_cast<int32_t>(std::min<int64_t>(fits, texture.Height));
  const int32_t next = texture.UploadRows(row, rows);
  if (next == row) {  // nothing could be given: no pixels
    row = texture.Height;
    return true;
  }
  // Charges the rows actually taken, which may differ from those asked for.
  work.Spend((next - row) * rowBytes);
  row = next;
  return row >= texture.Height;
}

bool CachedPicture::prepareWhole(TextureWork& work) {
  while (!wholeMade_ && !work.Spent()) {
    const bool had = sheet_.TextureID != 0;
    wholeMade_ = upload(sheet_, wholeRow_, work);
    // Charged once, in the step that gave the texture its id, however many slices fill it.
    if (!had && sheet_.TextureID != 0) --work.Textures;
  }
  return wholeMade_;
}

bool CachedPicture::prepareGrid(Grid& grid, TextureWork& work) {
  // A grid with no columns or no rows counts no frames, so the loop returns at once and never
  // reaches the divisions by Columns below.
  const size_t count = grid.Columns > 0 && grid.Rows > 0
                           ? static_cast<size_t>(grid.Columns) * static_cast<size_t>(grid.Rows)
                           : 0;
  const int32_t wide = grid.Columns > 0 ? sheet_.Width / grid.Columns : 0;
  const int32_t high = grid.Rows > 0 ? sheet_.Height / grid.Rows : 0;
  for (;;) {
    // Tested before the allowance, so a finished grid answers true even when nothing is left to
    // spend.
    if (grid.Row < 0 && grid.Frames.size() >= count) return true;
    if (work.Spent()) return false;
    if (grid.Row < 0) {  // the next frame: cut from the pixels, given to the GL from its top
      const auto index = static_cast<int32_t>(grid.Frames.size());
      const int32_t row = index / grid.Columns;
      const int32_t column = index % grid.Columns;
      // Frame 5 of a grid of 4 columns is row 1, column 1; in a mirrored picture it is cut from
      // column 2.
      const int32_t x = mirrored_ ? grid.Columns - 1 - column : column;
      auto frame = std::make_unique<TGLTexture>();
      const bool cut = frame->CutFrom(sheet_, x * wide, row * high, wide, high);
      // Kept even when the cut failed: a frame's place in the list is its number, and the count
      // must still be reached. Row stays -1 in that case, so nothing is uploaded for it.
      grid.Frames.push_back(std::move(frame));
      --work.Textures;
      if (!cut) continue;
      grid.Row = 0;
    }
    TGLTexture& frame = *grid.Frames.back();
    if (upload(frame, grid.Row, work)) {
      frame.FreePixels();  // the GL has its copy; Width and Height stay
      grid.Row = -1;
    }
  }
}

uint64_t CachedPicture::Bytes() const {
  uint64_t bytes = sheet_.Data ? uint64_t{4} * static_cast<uint64_t>(sheet_.Width) *
                                     static_cast<uint64_t>(sheet_.Height)
                               : 0;
  // Counted at full size as soon as there is an id, even while rows are still being given.
  if (sheet_.TextureID != 0) bytes += TextureBytes(sheet_.Width, sheet_.Height);
  for (const auto& grid : grids_) {
    for (const auto& frame : grid->Frames) {
      if (frame->TextureID != 0) bytes += TextureBytes(frame->Width, frame->Height);
      if (frame->Data)
        bytes += uint64_t{4} * static_cast<uint64_t>(frame->Width) *
                 static_cast<uint64_t>(frame->Height);
    }
  }
  return bytes;
}

std::shared_ptr<CachedPicture> PictureCache::Load(const std::string& Path, std::string& Reason) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(Path, error);
  const uintmax_t bytes = error ? 0 : std::filesystem::file_size(Path, error);
  {
    // The lock covers the lookup alone, so that other callers do not wait while a picture is
    // decoded.
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [](const auto& entry) { return entry.second.Picture.expired(); });
    std::erase_if(read_, [](const auto& picture) { return picture.expired(); });
    const auto found = entries_.find(Path);
    if (!error && found != entries_.end() && found->second.Written == written &&
        found->second.Bytes == bytes) {
      // The last holder may let go on another thread after the expired entries were dropped above,
      // so the lock() can still give null; the file is then read anew.
      if (auto picture = found->second.Picture.lock()) return picture;
    }
  }
  auto picture = std::make_shared<CachedPicture>(Path);
  ++Reads;
  const bool read = picture->Read(Reason);
  const std::optional<uint64_t> digest = !read || error ? std::nullopt : FileDigest(Path);
  std::error_code after;
  // Time and size are looked at again after decoding and digesting: a file saved meanwhile could
  // pair the old pixels with the new file's digest.
  const bool same = digest && std::filesystem::last_write_time(Path, after) == written && !after &&
                    std::filesystem::file_size(Path, after) == bytes;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!read) {
    entries_.erase(Path);
    return nullptr;
  }
  // Recorded whether or not it can be shared, so that Alive counts its memory too.
  read_.push_back(picture);
  if (!same) {
    entries_.erase(Path);  // read, but not known well enough to share
  } else {
    entries_[Path] = Entry{picture, written, bytes, *digest};
  }
  return picture;
}

bool PictureCache::Changed(const std::string& Path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(Path);
  if (found == entries_.end() || found->second.Picture.expired()) return true;
  Entry& entry = found->second;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(Path, error);
  const uintmax_t bytes = error ? 0 : std::filesystem::file_size(Path, error);
  // A different size settles the matter without reading the file. The lock is held through the
  // digest, so a Load on another thread waits for it.
  const std::optional<uint64_t> digest =
      error || bytes != entry.Bytes ? std::nullopt : FileDigest(Path);
  if (!digest || *digest != entry.Digest) {
    entries_.erase(found);
    return true;
  }
  // Takes the new time of writing, so that the next Load finds a match and returns the picture
  // already held.
  entry.Written = written;
  return false;
}

bool PictureCache::Holds(const std::string& Path) const {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(Path, error);
  const uintmax_t bytes = error ? 0 : std::filesystem::file_size(Path, error);
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(Path);
  // The same test as Load's, on time and size, with no digest, so the file's contents are not
  // read.
  return !error && found != entries_.end() && !found->second.Picture.expired() &&
         found->second.Written == written && found->second.Bytes == bytes;
}

std::vector<std::shared_ptr<CachedPicture>> PictureCache::Alive() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::shared_ptr<CachedPicture>> alive;
  for (const auto& held : read_) {
    // The list returned holds the pictures itself, so none is released while the caller goes
    // through it.
    if (auto picture = held.lock()) alive.push_back(std::move(picture));
  }
  return alive;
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
    // The block size is a multiple of 8, so a full block leaves no tail. A file of exactly 65536
    // bytes goes round twice, the second time with nothing got.
    const size_t words = got / 8;
    for (size_t i = 0; i < words; ++i) {
      uint64_t w = 0;
      std::memcpy(&w, block.data() + i * 8, 8);
      a = rotate(a ^ (w * kTwo), 31) * kOne;
      b = rotate(b + (w ^ a), 27) * kTwo + 0x52DCE729;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, block.data() + words * 8, got - words * 8);
    // The tail's length is mixed in with its bytes, because the zeros that pad the word would
    // otherwise look like zeros of the file.
    a = rotate(a ^ (tail * kTwo) ^ (got - words * 8), 33) * kOne;
    length += got;
    if (got < block.size()) break;
  }
  // A short block ends the loop at the end of the file and on a read error alike; only this tells
  // them apart.
  if (std::ferror(file.stream.get())) return std::nullopt;
  uint64_t h = a ^ rotate(b, 17) ^ (length * kTwo);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return h;
}
