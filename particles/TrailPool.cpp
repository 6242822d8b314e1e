/*
 * Hands out ring indices, the last returned first; a Take that grows the pool may invalidate
 * earlier references from At and pointers from Points.
 */
#include "particles/TrailPool.h"

uint32_t TrailPool::Take() {
  if (!free_.empty()) {
    const uint32_t index = free_.back();
    free_.pop_back();
    return index;
  }
  if (rings_.size() >= kMostRings) return kNone;
  rings_.emplace_back();
  points_.resize(points_.size() + kMostPoints);
  return static_cast<uint32_t>(rings_.size() - 1);
}

void TrailPool::Give(uint32_t Index) {
  rings_[Index] = Ring{};
  free_.push_back(Index);
}
