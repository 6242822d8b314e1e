// The manager of particles on a real GL context (it loads its pictures) and a clock stepped by
// hand: what the tests of emitters and children share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "effects/EffectDescription.h"
#include "effects/Emitter.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"

class EmitterRig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    effets_ = std::make_unique<TEffets>(clock_);
  }

  EffectDescription read(const std::string& text) {
    EffectDescription description;
    EffectFileError error;
    EXPECT_TRUE(ReadEffectDescription(text, "test.toml", description, error)) << error.Describe();
    return description;
  }

  // A frame as the scene runs it: the clock moves, the emitters make what is due, the
  // particles are drawn and updated.
  void frame(Emitters& emitters, double step) {
    clock_.Advance(step);
    emitters.Run();
    effets_->UpdateAll();
  }

  int32_t alive() const { return effets_->Held(); }

  HeadlessGl gl_{64, 64};
  ManualClock clock_{0};
  std::unique_ptr<TEffets> effets_;
};
