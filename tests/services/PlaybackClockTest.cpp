// The clock the particles run on, driven from a clock stepped by hand.
#include <gtest/gtest.h>

#include "services/PlaybackClock.h"

namespace {

TEST(PlaybackClock, AtSpeedOneUntouchedItReadsItsSourceExactly) {
  ManualClock source(0);
  PlaybackClock playback(source);
  // Compared with EXPECT_EQ rather than EXPECT_DOUBLE_EQ: even 1e9 + 0.3 must come through without
  // a rounding error.
  for (double t : {0.0, 0.1, 7.3, 1234.5678901, 1e9 + 0.3}) {
    source.Set(t);
    EXPECT_EQ(playback.Now(), t);
  }
}

TEST(PlaybackClock, PauseHoldsTheReadingAndResumeGoesOnFromIt) {
  ManualClock source(10);
  PlaybackClock playback(source);
  source.Advance(0.5);
  playback.Pause();
  EXPECT_TRUE(playback.Paused());
  source.Advance(3);
  EXPECT_EQ(playback.Now(), 10.5);
  playback.Pause();  // a second pause changes nothing
  EXPECT_EQ(playback.Now(), 10.5);
  playback.Resume();
  EXPECT_FALSE(playback.Paused());
  // The source stands at 13.5 by now; the 3 seconds spent paused must stay out of the reading.
  EXPECT_DOUBLE_EQ(playback.Now(), 10.5) << "no jump on resuming";
  source.Advance(0.25);
  EXPECT_DOUBLE_EQ(playback.Now(), 10.75);
}

TEST(PlaybackClock, StepMovesTheReadingPausedOrPlaying) {
  ManualClock source(0);
  PlaybackClock playback(source);
  playback.Pause();
  playback.Step(1.0 / 60);
  playback.Step(1.0 / 60);
  EXPECT_DOUBLE_EQ(playback.Now(), 2.0 / 60);
  source.Advance(5);
  EXPECT_DOUBLE_EQ(playback.Now(), 2.0 / 60) << "a step does not resume";
  playback.Resume();
  // The step adds its 0.5 at once and the source's next second adds 1, together the 1.5 expected
  // below.
  playback.Step(0.5);
  source.Advance(1);
  EXPECT_DOUBLE_EQ(playback.Now(), 2.0 / 60 + 1.5);
}

TEST(PlaybackClock, SpeedScalesTheSourcesProgressFromTheMomentItChanges) {
  ManualClock source(100);
  PlaybackClock playback(source);
  source.Advance(1);  // 101 at speed 1
  // The reading reached so far must be kept when the factor changes: 0.25 applied to all 3 seconds
  // since the start would give 100.75 instead of 101.5.
  playback.SetSpeed(0.25);
  source.Advance(2);  // +0.5
  EXPECT_DOUBLE_EQ(playback.Now(), 101.5);
  playback.SetSpeed(4);
  source.Advance(0.5);  // +2
  EXPECT_DOUBLE_EQ(playback.Now(), 103.5);
  playback.Pause();
  playback.SetSpeed(2);  // changed while paused: counts from the resume
  source.Advance(10);
  playback.Resume();
  source.Advance(1);  // +2
  EXPECT_DOUBLE_EQ(playback.Now(), 105.5);
  // Back at speed 1 the reading goes on from 105.5 and does not jump to the source, which is at
  // 114.5 by now.
  playback.SetSpeed(1);
  source.Advance(1);
  EXPECT_DOUBLE_EQ(playback.Now(), 106.5);
}

TEST(PlaybackClock, SpeedStaysWithinASixteenthAndFour) {
  ManualClock source(0);
  PlaybackClock playback(source);
  // Zero and negative speeds become 1/16, so SetSpeed can neither stop nor reverse the clock. The
  // kept values are powers of two, exact in a double, so EXPECT_EQ is enough.
  const struct {
    double asked, kept;
  } cases[] = {{8, 4},         {4, 4},    {1.0 / 16, 1.0 / 16}, {1.0 / 32, 1.0 / 16}, {0, 1.0 / 16},
               {-1, 1.0 / 16}, {0.5, 0.5}};
  for (const auto& c : cases) {
    playback.SetSpeed(c.asked);
    EXPECT_EQ(playback.Speed(), c.kept) << c.asked;
  }
}

}  // namespace
