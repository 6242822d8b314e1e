// What the pictures of the effect files take in memory, and the most they may take together.
// A picture counts once however many files and groups name it: its decoded pixels, kept for
// the grids asked for later, plus every texture made from it (the whole picture for a group
// that shows it whole, every frame of each flipbook grid). A picture no bound file names but
// that something else still holds (live particles of an earlier version) counts what it holds.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "effects/EffectDescription.h"

class CachedPicture;
struct GroupPictures;

// 1 GiB: eight pictures at the pixel limit (4096 x 4096) shown whole, or eight such flipbooks
// of 64 x 64 frames, 134 MB each with their pixels and textures; the program and the particles
// keep their room on a machine of 4 GB.
constexpr uint64_t kPictureBudgetBytes = uint64_t{1} << 30;

// The bytes of a texture made from a picture of that size with all its mipmaps, at the size
// GLU scales it to (the nearest power of two a side, at most kMostTextureSide).
uint64_t MipmappedBytes(int64_t Width, int64_t Height);
constexpr int64_t kMostTextureSide = 16384;

// The bytes the GL holds for a picture of that size made a texture: one level when its sides
// are powers of two (taken as they are), else GLU's scaled copy with all its mipmaps.
uint64_t TextureBytes(int64_t Width, int64_t Height);

class PictureTally {
 public:
  void AddGroup(const GroupPictures& Pictures);     // its loaded pictures and their uses
  void AddEffect(const EffectDescription& Effect);  // every group's
  // A picture held outside the bound files, at the bytes it holds now; a picture that a group
  // added names too counts once, at the more of the two.
  void AddHeld(const CachedPicture& Picture, uint64_t Bytes);
  uint64_t Bytes() const;
  uint64_t HeldBytes() const;  // those of the pictures only held, that no group added names

 private:
  struct Uses {
    int64_t Width = 0;
    int64_t Height = 0;
    bool Whole = false;
    std::set<std::pair<int32_t, int32_t>> Grids;  // columns, rows
    uint64_t Held = 0;                            // bytes held outside the bound files
  };
  static uint64_t named(const Uses& uses);  // what the groups that name it ask of it
  std::map<const CachedPicture*, Uses> uses_;
};

// "1 GiB" for the budget's message, else BytesInWords.
std::string BudgetInWords(uint64_t Bytes);
