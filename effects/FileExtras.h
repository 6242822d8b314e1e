// A file particle's picture, motion and changes over life, for the particle held as an object
// (FileParticle, its extension) or as a packed row (FileExtras, the side arrays of the rows):
// one update and one look for both, so a particle moves and draws the same either way.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "effects/FilePictures.h"
#include "effects/Motion.h"
#include "effects/OverLife.h"
#include "particles/Packed.h"

class FileParticle;

// After the engine's update of Step seconds: the frame of its picture, its motion, its drag.
template <typename Held>
void UpdateShares(const ParticlePicture& Picture, MotionState& Motion, LifeChanges& Life,
                  Held& Particle, double Step) {
  Picture.Show(Particle);
  ApplyMotion(Motion, Particle, Step);
  ApplyDrag(Life, Particle, Step);
}

// Its quad's look this frame: over its life, then its facing.
template <typename Held>
void LookOfShares(const LifeChanges& Life, const MotionState& Motion, const Held& Particle,
                  QuadLook& Look) {
  ApplyLifeLook(Life, Particle, Look);
  FaceQuad(Motion, Particle, Look);
}

// One kind of share of the rows, each at a place that stays its own while it lives (1 + its
// index: 0 is no place); a place let go is taken again by the next row.
template <typename Share>
class SidePool {
 public:
  uint32_t Take(Share&& Value) {
    if (free_.empty()) {
      shares_.push_back(std::move(Value));
      return static_cast<uint32_t>(shares_.size());
    }
    const uint32_t place = free_.back();
    free_.pop_back();
    shares_[place - 1] = std::move(Value);
    return place;
  }
  Share& operator[](uint32_t Place) { return shares_[Place - 1]; }
  // What the share held (the group's rules, a picture) goes with it.
  void Release(uint32_t Place) {
    shares_[Place - 1] = Share{};
    free_.push_back(Place);
    if (free_.size() == shares_.size()) {  // none left: the next rows take places in order
      shares_.clear();
      free_.clear();
    }
  }
  size_t Held() const { return shares_.size() - free_.size(); }

 private:
  std::vector<Share> shares_;
  std::vector<uint32_t> free_;
};

// The side arrays of the file particles held as rows: a row has a place in each kind of share
// it uses, and none in the others, which read as a share that changes nothing. The group's rules
// (curves, motion rules) are shared by pointer, as the objects share them.
class FileExtras final : public PackedExtras {
 public:
  enum Side : size_t { kLife = 0, kMotion = 1, kPicture = 2 };  // into PackedParticle::Sides

  void Updated(PackedParticle& Row, double Step) override {
    UpdateShares(pictureOf(Row), motionOf(Row), lifeOf(Row), Row, Step);
  }
  void Look(const PackedParticle& Row, QuadLook& Look) override {
    LookOfShares(lifeOf(Row), motionOf(Row), Row, Look);
  }
  long double SizeScale(const PackedParticle& Row) override {
    return LifeSizeScale(lifeOf(Row), Row);
  }
  void Release(PackedParticle& Row) override;
  // Moves the extension's shares into the side arrays, at the row's places.
  void Take(FileParticle& Extension, PackedParticle& Row);
  // The shares held, of each kind (a test reads them).
  size_t Lives() const { return lives_.Held(); }
  size_t Motions() const { return motions_.Held(); }
  size_t Pictures() const { return pictures_.Held(); }

 private:
  LifeChanges& lifeOf(const PackedParticle& row) {
    return row.Sides[kLife] != 0 ? lives_[row.Sides[kLife]] : noLife_;
  }
  MotionState& motionOf(const PackedParticle& row) {
    return row.Sides[kMotion] != 0 ? motions_[row.Sides[kMotion]] : noMotion_;
  }
  const ParticlePicture& pictureOf(const PackedParticle& row) {
    return row.Sides[kPicture] != 0 ? pictures_[row.Sides[kPicture]] : noPicture_;
  }

  SidePool<LifeChanges> lives_;
  SidePool<MotionState> motions_;
  SidePool<ParticlePicture> pictures_;
  // What a row without a place of that kind reads: no curve, no drag, no rules, no picture.
  LifeChanges noLife_;
  MotionState noMotion_;  // its hit flags are written and never read
  ParticlePicture noPicture_;
};
