// The places of every trail of a manager's particles, held in one block of memory: rings of
// kMostPoints places one after another, a ring for each trail. A trail takes a ring when its
// particle is made and gives it back when the particle goes; a ring given back is taken again
// before the block grows, so that once the pool has grown to the most trails alive at once a new
// trail allocates nothing. A ring holds all that is needed to draw its trail (its look and its
// picture besides its places), so that it could be drawn without its particle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TrailLook;  // effects/Trail.h: what a group's file says of its trails
class TGLTexture;
class CachedPicture;

// One place of a trail's history: the particle's age and position there.
struct TrailPoint {
  double Age = 0;
  float X = 0, Y = 0, Z = 0;
};

class TrailPool {
 public:
  static constexpr size_t kMostPoints = 34;      // a trail's memory, whatever its length
  static constexpr uint32_t kMostRings = 20000;  // a trail for each live file particle at most
  static constexpr uint32_t kNone = UINT32_MAX;

  // A trail's ring besides its places.
  struct Ring {
    std::shared_ptr<const TrailLook> Look;
    TGLTexture* Texture = nullptr;         // what the strip shows; null: a plain strip
    std::shared_ptr<CachedPicture> Owned;  // a picture of the user's own, alive with the ring
    uint32_t First = 0;                    // the slot of the oldest place
    uint32_t Count = 0;                    // places held, from First round the ring
  };

  // A ring with no places for a new trail, or kNone when kMostRings are in use.
  uint32_t Take();
  void Give(uint32_t Index);  // its look and picture let go, the ring free for the next trail
  Ring& At(uint32_t Index) { return rings_[Index]; }
  const Ring& At(uint32_t Index) const { return rings_[Index]; }
  TrailPoint* Points(uint32_t Index) { return points_.data() + Index * kMostPoints; }
  const TrailPoint* Points(uint32_t Index) const { return points_.data() + Index * kMostPoints; }

  uint32_t InUse() const { return static_cast<uint32_t>(rings_.size() - free_.size()); }
  uint32_t Rings() const { return static_cast<uint32_t>(rings_.size()); }  // grown so far
  // The memory one ring takes: its places and its record (the pictures and look are shared).
  static constexpr size_t kRingBytes = kMostPoints * sizeof(TrailPoint) + sizeof(Ring);

 private:
  std::vector<TrailPoint> points_;  // ring r's places: kMostPoints from r * kMostPoints
  std::vector<Ring> rings_;
  std::vector<uint32_t> free_;  // rings given back, taken again first
};
