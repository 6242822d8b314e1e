#include <gtest/gtest.h>

#include <cmath>

#include "maths/Numeric.h"
#include "maths/Vecteur.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

TEST(Random, SeedZeroGivesTheKnownSequence) {
  RandomSeed = 0;
  EXPECT_EQ(RandomBelow(100), 0u);
  EXPECT_EQ(RandomSeed, 1u);
  EXPECT_EQ(RandomBelow(100), 3u);
  EXPECT_EQ(RandomBelow(100), 86u);
}

TEST(Random, BetweenKeepsItsBoundsAndTakesOneStepPerCall) {
  struct Case {
    int32_t a, b, low, high;  // expected range [low, high)
  };
  const Case cases[] = {{0, 3600, 0, 3600}, {1, 360, 1, 360},   {10, -10, -10, 10},
                        {-10, 10, -10, 10}, {-20, 99, -20, 99}, {600, 900, 600, 900}};
  RandomSeed = 12345;
  for (const Case& c : cases) {
    int32_t seenLow = INT32_MAX, seenHigh = INT32_MIN;
    for (int i = 0; i < 20000; ++i) {
      const int32_t v = RandomBetween(c.a, c.b);
      seenLow = std::min(seenLow, v);
      seenHigh = std::max(seenHigh, v);
    }
    EXPECT_EQ(seenLow, c.low) << c.a << ".." << c.b;
    EXPECT_EQ(seenHigh, c.high - 1) << c.a << ".." << c.b;
  }
  const uint32_t before = RandomSeed;
  EXPECT_EQ(RandomBetween(7, 7), 7);
  EXPECT_NE(RandomSeed, before);
  EXPECT_EQ(RandomBelow(0), 0u);
}

TEST(Numeric, ToRadiansMatchesPiInExtendedPrecision) {
  EXPECT_EQ(ToRadians(180), kPi);
  EXPECT_EQ(ToRadians(90), kPi / 2);
}

TEST(Numeric, MinAndMaxReturnTheLimitOnATie) {
  EXPECT_TRUE(std::signbit(FloatMin(+0.0L, -0.0L)));
  EXPECT_TRUE(std::signbit(FloatMax(+0.0L, -0.0L)));
  EXPECT_FALSE(std::signbit(FloatMin(-0.0L, +0.0L)));
  EXPECT_EQ(FloatMin(5, 1000000), 5);
  EXPECT_EQ(FloatMin(2000000, 1000000), 1000000);
  EXPECT_EQ(FloatMax(-1, 0.1L), 0.1L);
  EXPECT_EQ(FloatMax(3, 0.1L), 3);
}

TEST(Vecteur, BuildsAndCombinesExactly) {
  const TVecteur v = VecMake(1, 2, 3);
  EXPECT_EQ(v.X, 1);
  EXPECT_EQ(v.Z, 3);
  const TVecteur g = VecFromInts(0, -60, 0);
  EXPECT_EQ(g.Y, -60);
  const TVecteur s = VecFromSingles(0.1f, 0, 0);
  EXPECT_EQ(s.X, static_cast<long double>(0.1f));
  const TVecteur sum = VecAdd(v, VecScale(g, 0.5L));
  EXPECT_EQ(sum.X, 1);
  EXPECT_EQ(sum.Y, -28);
  EXPECT_EQ(sum.Z, 3);
  EXPECT_TRUE(VecIsZero(VecMake(-0.0L, 0, 0)));
  EXPECT_FALSE(VecIsZero(VecMake(0, 1e-30L, 0)));
}

}  // namespace
