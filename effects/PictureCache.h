// The pictures of the user's own that effect files name: each file read once and shared by
// every effect that names its path, its textures made a slice at a time ahead of the drawing
// that needs them, or at that drawing. Whoever may still draw a picture (a bound effect, a live
// particle, a replay through its bound effect) holds it by a std::shared_ptr, and the cache
// itself only remembers it: a picture is released when the last of them lets it go, never under
// one of them. Load may run on another thread than the rest (pictures read in the background);
// everything that makes or draws a texture runs where the GL context is.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "texture/TGLTexture.h"

using FrameTextures = std::vector<std::unique_ptr<TGLTexture>>;

// What one frame may spend making textures: bytes the GL writes (a texture's level as it is
// made, which the GL clears, then the pixels given to it), and textures made. A slice of work
// goes on while both are left, and always does at least one step. A step that cannot be split
// (making a level, or a texture whole through GLU) and is more than what is left waits for
// the next slice, where it is the first step: a big one has a frame of its own.
struct TextureWork {
  int64_t Bytes = INT64_MAX;
  int64_t Textures = INT64_MAX;
  bool Begun = false;  // something was spent from it
  bool Full = false;   // a step that did not fit ended the slice
  bool Spent() const { return Full || Bytes <= 0 || Textures <= 0; }
  // Whether a step of that many bytes, which cannot be split, may be taken now; when not, the
  // slice ends.
  bool Fits(int64_t bytes) {
    if (bytes <= Bytes || !Begun) return true;
    Full = true;
    return false;
  }
  void Spend(int64_t bytes) {
    Bytes -= bytes;
    Begun = true;
  }
};

// One picture file as read, and the textures made from it.
class CachedPicture {
 public:
  explicit CachedPicture(std::string path) : path_(std::move(path)) {}
  CachedPicture(const CachedPicture&) = delete;
  CachedPicture& operator=(const CachedPicture&) = delete;

  bool Read(std::string& reason);  // through the texture object's readers

  const std::string& Path() const { return path_; }
  int32_t Width() const { return sheet_.Width; }  // pixels of the whole picture
  int32_t Height() const { return sheet_.Height; }

  // The whole picture as one texture, made at the first call if Prepare has not made it (the
  // GL context must be current).
  TGLTexture* Whole();

  // The frames of a grid of Columns x Rows, in reading order (left to right, the top row
  // first, as the file shows it), made at the first call for that grid if Prepare has not made
  // them. Each frame is a texture of its own, so no filtering at any size can reach into a
  // neighbour. A BMP, TGA or JPEG picture is held with each row mirrored, as the texture
  // object holds every such picture: its frames are found where the mirror put them, and each
  // shows mirrored likewise.
  const FrameTextures& Frames(int32_t Columns, int32_t Rows);

  // Makes the textures of one use, the whole picture (Columns 0) or a grid's frames, as far
  // as Work allows, and takes what it spent from Work: the empty level of a texture whose sides
  // are powers of two, then bands of its rows, or a texture whole (GLU scales the others in one
  // step). True once every texture of that use is made.
  bool Prepare(int32_t Columns, int32_t Rows, TextureWork& Work);

  // What it holds now: its decoded pixels and every texture made, at the size the GL holds.
  uint64_t Bytes() const;

 private:
  struct Grid {
    int32_t Columns;
    int32_t Rows;
    FrameTextures Frames;  // whole once Row is -1 and there are Columns x Rows of them
    int32_t Row = -1;      // the next row of the last frame, while it is given to the GL
  };

  Grid& gridOf(int32_t Columns, int32_t Rows);
  bool prepareWhole(TextureWork& work);
  bool prepareGrid(Grid& grid, TextureWork& work);
  // Gives the texture rows from row on within work; true when all are given.
  static bool upload(TGLTexture& texture, int32_t& row, TextureWork& work);

  std::string path_;
  TGLTexture sheet_;      // the decoded pixels, kept for the grids asked for later
  int32_t wholeRow_ = 0;  // the rows of the whole picture given to the GL so far
  bool wholeMade_ = false;
  bool mirrored_ = false;                     // BMP, TGA, JPEG: each row right to left
  std::vector<std::unique_ptr<Grid>> grids_;  // by pointer: a grid handed out never moves
};

class PictureCache {
 public:
  // The picture at Path: the one read before while anyone still holds it and the file has not
  // changed on disk since (same time of writing, same size), otherwise read now. Null, with
  // the reader's reason, when it cannot be read.
  std::shared_ptr<CachedPicture> Load(const std::string& Path, std::string& Reason);

  // Whether the file at Path holds other bytes than the picture read from it, which someone
  // still holds: true when it was never read, failed, was let go, changed size or bytes, or
  // cannot be looked at. When it is the same bytes saved again, the picture read stays the
  // one a Load returns (its texture is used again) and this is false. A true makes the next
  // Load read the file again; holders keep the old picture.
  bool Changed(const std::string& Path);

  // Whether a Load of Path now would read nothing: the picture read from it is held, and the
  // file has the same time of writing and size.
  bool Holds(const std::string& Path) const;

  // Every picture read that someone still holds, the versions of a file saved since included.
  std::vector<std::shared_ptr<CachedPicture>> Alive() const;

  std::atomic<int64_t> Reads = 0;  // files decoded so far: a shared picture counts once

 private:
  struct Entry {
    std::weak_ptr<CachedPicture> Picture;
    std::filesystem::file_time_type Written;
    uintmax_t Bytes = 0;
    uint64_t Digest = 0;  // of the bytes read, to tell a save of the same bytes
  };
  mutable std::mutex mutex_;  // over entries_ and read_
  std::map<std::string, Entry> entries_;
  std::vector<std::weak_ptr<CachedPicture>> read_;  // every picture read, to count the held
};

// A digest of the file's bytes read in blocks, or nothing when it cannot be read or is larger
// than any picture file may be.
std::optional<uint64_t> FileDigest(const std::string& Path);
