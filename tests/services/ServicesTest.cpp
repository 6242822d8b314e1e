#include <gtest/gtest.h>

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

TEST(Timer, SteadyClockNeverGoesBack) {
  SteadyClock clock;
  const double first = clock.Now();
  EXPECT_GE(clock.Now(), first);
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
