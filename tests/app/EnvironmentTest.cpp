#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/Environment.h"
#include "maths/Numeric.h"

namespace {

#if defined(__i386__) || defined(__x86_64__)
TEST(Environment, ControlWordMasksEverythingRoundsToNearestWithFullPrecision) {
  SetFloatingPointEnvironment();
  // Bit 6 always reads back as 1.
  EXPECT_EQ(FloatingPointControlWord(), 0x137F);
}
#endif

TEST(Environment, DivisionByZeroAndInvalidOperationsGiveValuesNotTraps) {
  SetFloatingPointEnvironment();
  volatile long double zero = 0;
  EXPECT_EQ(1 / zero, std::numeric_limits<long double>::infinity());
  EXPECT_TRUE(std::isnan(zero / zero));
  // Extended precision survives: 1 + 2^-63 is not 1.
  volatile long double one = 1;
  EXPECT_NE(one + std::ldexp(1.0L, -63), one);
}

TEST(Environment, SeedIsTheLowWordOfTheCounterAtThatMoment) {
  RandomSeed = 0;
  const uint64_t before = HighResolutionCount();
  SeedRandom();
  const uint64_t after = HighResolutionCount();
  const uint32_t sinceBefore = RandomSeed - static_cast<uint32_t>(before);  // wraps
  EXPECT_LE(sinceBefore, after - before);
}

}  // namespace
