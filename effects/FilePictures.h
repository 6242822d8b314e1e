// What an effect file says about pictures of the user's own: a picture file named by its path
// instead of one of the fifteen, and a flipbook (a grid of frames in one picture, shown one
// frame at a time over the particle's life). The reader fills the paths; LoadEffectPictures
// then reads the pictures through a PictureCache, and the recipe hands each particle the
// picture it shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "effects/PictureBudget.h"
#include "effects/PictureCache.h"

class TParticule;

// A picture file named by an effect file, and where the file names it.
struct PictureFile {
  std::string Path;  // relative to the effect file's folder, or absolute, made whole
  uint32_t Line = 0;
  uint32_t Column = 0;
  std::shared_ptr<CachedPicture> Loaded;  // null until LoadEffectPictures
};

struct Flipbook {
  int32_t Columns = 1;
  int32_t Rows = 1;
  int32_t Frames = 1;      // the first Frames of the grid in reading order
  long double Fps = 0;     // frames per second of age; 0 with OverLife
  bool OverLife = false;   // every frame once over the particle's lifetime instead
  bool Loop = true;        // false: the last frame stays once reached
  EffectValue StartFrame;  // added to each particle's frame: a whole number 0 to Frames - 1
};

// The frame a particle shows at that age: floor(age x fps), or the share of its lifetime
// gone times Frames, plus its start, then looped or held at the last frame.
int32_t FlipbookFrame(const Flipbook& Book, int32_t Start, double Age, double Lifetime);

// A group's pictures beyond the fifteen; a group that names only the fifteen has none.
struct GroupPictures {
  PictureFile Shown;             // 'picture', when it is a file of the user's own
  PictureFile Sizing;            // 'size.picture', when it is a file of the user's own
  bool SizeGiven = false;        // 'size.picture' was given (as a file or one of the fifteen)
  std::optional<Flipbook> Book;  // the shown picture is a grid of frames
  PictureFile Trail;             // 'trail.picture', when it is a file of the user's own
};

// What a particle of such a group holds: the picture it shows, alive while the particle is.
struct ParticlePicture {
  std::shared_ptr<CachedPicture> Owned;
  const FrameTextures* Frames = nullptr;  // into Owned: the flipbook's frames, or null
  Flipbook Book;
  int32_t Start = 0;  // the particle's start frame

  // Points its texture at the frame for its age; an object or a packed row alike.
  template <typename Held>
  void Show(Held& Particle) const;
};

// The resolved paths of every picture file the description names, each once, sorted.
std::vector<std::string> PicturePaths(const EffectDescription& Description);

// At most this many picture files in one effect file: each may be 64 MiB of pixels.
constexpr size_t kMostPictureFiles = 16;

// Reads every picture file the description names through the cache. On the first that cannot
// be read, or whose flipbook grid does not split it into equal frames, fills error with the
// line and column where File names it and the reader's reason, and returns false. So too, with
// the figure, once the pictures read so far would take the pictures of the bound files (Bound,
// which this one's version replaces, with the pictures held outside them; none when null) over
// Budget: reading stops there. It touches no GL: it may run on a thread of its own.
bool LoadEffectPictures(EffectDescription& Description, const std::string& File,
                        PictureCache& Cache, EffectFileError& Error,
                        const PictureTally* Bound = nullptr, uint64_t Budget = kPictureBudgetBytes);
