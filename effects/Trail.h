// A particle's trail: a strip of quads through the places the particle went over its last
// `length` seconds of age, facing the camera, as wide as `width` times a curve along the trail
// and faded by curves along it. The history is sampled by the particle's age, not by frames,
// and the strip is cut at exactly `length` seconds behind the head, so a trail looks the same
// at 20 and at 120 frames a second. Its places are in a ring of its manager's pool of trails
// (particles/TrailPool.h); the particle holds a handle, and the ring goes back with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "effects/OverLife.h"
#include "maths/Vecteur.h"
#include "particles/Particule.h"
#include "particles/TrailPool.h"

class TGLTexture;
class CachedPicture;

// What a group's file says of its trails; shared by the group's particles.
struct TrailLook {
  long double Length = 0;  // seconds of age behind the head
  long double Width = 0;   // world units across, times WidthCurve
  bool Named = false;      // Picture is one of the fifteen
  size_t Picture = 0;      // into TEffets::PictureNames(), when Named
  LifeCurve WidthCurve;    // over u: 0 at the head, 1 at the tail; empty: 1
  LifeCurve AlphaCurve;    // multiplies the particle's opacity of the moment
  LifeCurve ColourCurve;   // multiplies the particle's colour of the moment
};

// One vertex pair of the strip: the point on the trail, the half-width offset across it (toward
// the left edge; the right edge is Centre - Across), u along the trail, and its colour.
struct TrailVertex {
  TVecteur Centre;
  TVecteur Across;
  double U = 0;
  float Red = 1, Green = 1, Blue = 1, Alpha = 1;
};

// A particle's trail: its places, oldest first, kept at least Length / (kMostPoints - 2) seconds
// apart and for no longer than Length behind the newest (one older point stays, to cut the strip
// at exactly Length), in a ring of its manager's pool, with its look and picture. The particle
// holds only this handle; the ring goes back to the pool with it. Without a ring (made empty, or
// the pool at its bound) it is false and has no places.
class TrailHistory {
 public:
  static constexpr size_t kMostPoints = TrailPool::kMostPoints;

  TrailHistory() = default;
  TrailHistory(std::shared_ptr<TrailPool> Pool, std::shared_ptr<const TrailLook> Look,
               const TVecteur& Start, TGLTexture* Texture = nullptr,
               std::shared_ptr<CachedPicture> Owned = {});
  ~TrailHistory();
  TrailHistory(TrailHistory&& Other) noexcept;
  TrailHistory& operator=(TrailHistory&& Other) noexcept;
  TrailHistory(const TrailHistory&) = delete;
  TrailHistory& operator=(const TrailHistory&) = delete;

  explicit operator bool() const { return pool_ != nullptr; }
  void Add(double Age, const TVecteur& Position);  // after each update
  size_t Size() const { return pool_ ? pool_->At(ring_).Count : 0; }
  const TrailPoint& Point(size_t K) const {  // from 0, the oldest, to Size() - 1
    const TrailPool::Ring& ring = pool_->At(ring_);
    return pool_->Points(ring_)[(ring.First + K) % kMostPoints];
  }
  const TrailLook& Look() const { return *pool_->At(ring_).Look; }
  TGLTexture* Texture() const { return pool_->At(ring_).Texture; }

 private:
  void release();

  std::shared_ptr<TrailPool> pool_;  // null: no trail
  uint32_t ring_ = 0;
};

// The strip of a particle at its age and position, seen from Eye (world units), its colour
// and opacity those of the particle's quad this frame (Colour, Alpha) times the curves. From
// the head (u = 0) to the tail (u = Age / Length at most 1); empty when it has no length.
std::vector<TrailVertex> TrailStrip(const TrailHistory& History, double Age, const TVecteur& Head,
                                    const TVecteur& Eye, const TVecteur& Colour, double Alpha);

// What the strip TrailStrip makes now costs the drawing budget: a quad for each piece between
// two of its places, each counted at the area its four corners cover where the view puts them
// (a wide strip that turns is a fan of wedges, far larger than its length by its width).
DrawnCost TrailCost(const TrailHistory& History, double Age, const TVecteur& Head,
                    const WindowMeasure& View);

// Cuts the strip to the pieces from its head that cover at most Windows as TrailCost counts
// them (no piece at all when the first does not fit), and gives what the kept pieces cover.
long double CutTrailStrip(std::vector<TrailVertex>& Strip, const WindowMeasure& View,
                          long double Windows);

// Draws the strip in the pass, with the particle's blend and the trail's picture stretched
// along it (its left edge at the head); untextured without a picture, yellow in the debug view.
void DrawTrail(const std::vector<TrailVertex>& Strip, TGLTexture* Texture, ParticleBlend Blend,
               bool Debug, DrawingPass& Pass);
