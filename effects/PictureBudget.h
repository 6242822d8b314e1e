// What the pictures of the bound effect files take in memory, and the most they may take
// together. A picture counts once however many files and groups name it: its decoded pixels,
// kept for the grids asked for later, plus every texture made from it with all its mipmaps
// (the whole picture for a group that shows it whole, every frame of each flipbook grid).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "effects/EffectDescription.h"

class CachedPicture;
struct GroupPictures;

// 1 GiB: six pictures at the pixel limit (4096 x 4096) shown whole, or six such flipbooks of
// 64 x 64 frames, 157 MB each with their pixels and mipmaps; the program, the GL's own copies
// and the particles keep their room on a machine of 4 GB.
constexpr uint64_t kPictureBudgetBytes = uint64_t{1} << 30;

// The bytes of a texture made from a picture of that size with all its mipmaps, at the size
// GLU scales it to (the nearest power of two a side, at most kMostTextureSide).
uint64_t MipmappedBytes(int64_t Width, int64_t Height);
constexpr int64_t kMostTextureSide = 16384;

class PictureTally {
 public:
  void AddGroup(const GroupPictures& Pictures);     // its loaded pictures and their uses
  void AddEffect(const EffectDescription& Effect);  // every group's
  uint64_t Bytes() const;

 private:
  struct Uses {
    int64_t Width = 0;
    int64_t Height = 0;
    bool Whole = false;
    std::set<std::pair<int32_t, int32_t>> Grids;  // columns, rows
  };
  std::map<const CachedPicture*, Uses> uses_;
};

// "1 GiB" for the budget's message, else BytesInWords.
std::string BudgetInWords(uint64_t Bytes);
