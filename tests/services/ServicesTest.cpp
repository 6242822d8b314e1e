#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "services/Clock.h"
#include "services/Liste.h"
#include "services/Timer.h"

namespace {

TEST(Timer, CountsFromCreationAndFromReset) {
  ManualClock clock(100);
  auto timer = GetTiklo(clock);
  EXPECT_EQ(timer->Elapsed(), 0);
  clock.Advance(0.25);
  EXPECT_EQ(timer->Elapsed(), 0.25L);
  timer->Reset();
  clock.Advance(0.5);
  EXPECT_EQ(timer->Elapsed(), 0.5L);
}

// The real clock in seconds: a timer on it counts at least a pause it spans and at most the
// process's own monotonic time around it (no bound on how long the pause takes).
TEST(Timer, OnTheSteadyClockCountsSeconds) {
  SteadyClock clock;
  using Seconds = std::chrono::duration<double>;
  const auto outerStart = std::chrono::steady_clock::now();
  auto timer = GetTiklo(clock);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const long double elapsed = timer->Elapsed();
  const double outer = Seconds(std::chrono::steady_clock::now() - outerStart).count();
  EXPECT_GE(elapsed, 0.02L);
  EXPECT_LE(elapsed, outer);
}

TEST(Liste, DeleteClosesTheGapAndLeavesPointersAlone) {
  int a = 1, b = 2, c = 3;
  auto list = GetRanvel<int>();
  list->Add(&a);
  list->Add(&b);
  list->Add(&c);
  list->Delete(1);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Item(0), &a);
  EXPECT_EQ(list->Item(1), &c);
  EXPECT_EQ(b, 2);
}

}  // namespace
