/*
 * Pins down the arithmetic a particle benchmark rests on: how many effects come nearest a wanted
 * particle count, how they spread over the spawn frames, which frames count, and what is reported
 * when a point yields none. The expected numbers hang together, since 20 effects make the 2290
 * particles that the frame checks use as the full count.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bench/FrameSchedule.h"

namespace framebench {
namespace {

TEST(FrameSchedule, SpreadsEffectsEvenlyOverAtMostTwentyFramesAlternatingKinds) {
  struct Case {
    int Effects;
    size_t Frames;
    size_t Most;  // effects on the busiest frame
  };
  const Case cases[] = {{1, 1, 1},   {4, 4, 1},   {20, 20, 1},  // one a frame, as the keys would
                        {21, 20, 2}, {80, 20, 4}, {175, 20, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Effects);
    const auto schedule = SpawnSchedule(c.Effects);
    ASSERT_EQ(schedule.size(), c.Frames);
    size_t fewest = SIZE_MAX, most = 0;
    // Runs on across frames, so the alternation must carry over from one frame to the next rather
    // than restart in each.
    int seen = 0;
    for (const auto& frame : schedule) {
      fewest = std::min(fewest, frame.size());
      most = std::max(most, frame.size());
      for (Effect effect : frame) {
        EXPECT_EQ(effect, seen % 2 == 0 ? Effect::Burst : Effect::Sparkle) << "effect " << seen;
        ++seen;
      }
    }
    EXPECT_EQ(seen, c.Effects);
    EXPECT_EQ(most, c.Most);
    // For 175 effects this means fifteen frames of 9 and five of 8.
    EXPECT_LE(most - fewest, 1u);
  }
  EXPECT_TRUE(SpawnSchedule(0).empty());
}

TEST(FrameSchedule, ChoosesTheEffectsNearestTheWantedParticles) {
  struct Case {
    int Wanted;
    int Effects;
    int Particles;
  };
  // A pair of effects makes 229 particles and an odd last one 123, so 500 gives 4 effects (458,
  // off by 42) rather than 5 (581, off by 81). Wanting 1 still gives one effect.
  const Case cases[] = {{1, 1, 123},       {123, 1, 123},       {229, 2, 229},
                        {500, 4, 458},     {2000, 17, 1955},    {5000, 44, 5038},
                        {10000, 87, 9970}, {20000, 175, 20046}, {2290, 20, 2290}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Wanted);
    EXPECT_EQ(EffectsFor(c.Wanted), c.Effects);
    EXPECT_EQ(ParticlesOf(c.Effects), c.Particles);
  }
}

TEST(FrameSchedule, CountsOnlyFramesWithEveryParticleAliveThroughoutThatDrewSomething) {
  struct Case {
    FrameCounts Frame;
    bool Counts;
  };
  const Case cases[] = {
      {{2290, 2290, 464}, true},
      {{2290, 2289, 464}, false},  // one died in it
      {{2200, 2200, 400}, false},  // not all spawned, or some gone before it
      {{2290, 2290, 0}, false},    // nothing drawn
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameQualifies(c.Frame, 2290), c.Counts)
        << c.Frame.AliveBefore << " " << c.Frame.AliveAfter << " " << c.Frame.Drawn;
  }
}

TEST(FrameSchedule, SaysWhichPointsMeasuredNothing) {
  EXPECT_EQ(NothingMeasured({55, 40}, {2290, 9160}), "");
  const std::string one = NothingMeasured({55, 0}, {2290, 9160});
  EXPECT_NE(one.find("9160"), std::string::npos) << one;
  EXPECT_EQ(one.find("2290"), std::string::npos) << one;
  const std::string both = NothingMeasured({0, 0}, {458, 1955});
  EXPECT_NE(both.find("458, 1955"), std::string::npos) << both;
  // No points at all must also give a message, so an empty run cannot pass for a measured one.
  EXPECT_FALSE(NothingMeasured({}, {}).empty());
}

}  // namespace
}  // namespace framebench
