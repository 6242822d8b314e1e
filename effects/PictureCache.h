// The pictures of the user's own that effect files name: each file read once and shared by
// every effect that names its path, its textures made at the first drawing that needs them.
// Whoever may still draw a picture (a bound effect, a live particle, a replay through its
// bound effect) holds it by a std::shared_ptr, and the cache itself only remembers it: a
// picture is released when the last of them lets it go, never under one of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "texture/TGLTexture.h"

using FrameTextures = std::vector<std::unique_ptr<TGLTexture>>;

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

  // The whole picture as one texture, made at the first call (the GL context must be current).
  TGLTexture* Whole();

  // The frames of a grid of Columns x Rows, in reading order (left to right, the top row
  // first, as the file shows it), made at the first call for that grid. Each frame is a
  // texture of its own with its own mipmaps, so no filtering at any size can reach into a
  // neighbour. A BMP, TGA or JPEG picture is held with each row mirrored, as the texture
  // object holds every such picture: its frames are found where the mirror put them, and each
  // shows mirrored likewise.
  const FrameTextures& Frames(int32_t Columns, int32_t Rows);

 private:
  struct Grid {
    int32_t Columns;
    int32_t Rows;
    FrameTextures Frames;
  };

  std::string path_;
  TGLTexture sheet_;  // the decoded pixels, kept for the grids asked for later
  bool uploaded_ = false;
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

  int64_t Reads = 0;  // files decoded so far: a shared picture counts once

 private:
  struct Entry {
    std::weak_ptr<CachedPicture> Picture;
    std::filesystem::file_time_type Written;
    uintmax_t Bytes = 0;
    uint64_t Digest = 0;  // of the bytes read, to tell a save of the same bytes
  };
  std::map<std::string, Entry> entries_;
};

// A digest of the file's bytes read in blocks, or nothing when it cannot be read or is larger
// than any picture file may be.
std::optional<uint64_t> FileDigest(const std::string& Path);
