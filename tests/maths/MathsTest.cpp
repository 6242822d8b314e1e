#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "maths/Cosines.h"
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

// Against the extended-precision cosine, within a few units of the double's last place: at
// every quarter turn (where the reduction picks the quadrant and the sign), on either side of
// one, far out where the reduction must stay exact, and past the largest phase taken.
TEST(Cosines, AgreeWithTheLibraryToTheLastPlacesOverEveryQuadrant) {
  std::vector<double> phases = {0.0,
                                -0.0,
                                1e-300,
                                0.5,
                                -0.5,
                                0.785398,
                                1.0,
                                3.0,
                                -7.6017719199836824,
                                100.0,
                                -79.985440513938102,
                                421597.0217202265,
                                524287.9,
                                524288.0,
                                1e7,
                                -3e12};
  for (int quarter = -40; quarter <= 40; ++quarter) {
    const double at = quarter * static_cast<double>(kPi) / 2;
    for (double off : {0.0, 1e-9, -1e-9, 0.3, -0.3, 0.785, -0.785}) phases.push_back(at + off);
  }
  std::vector<double> out(phases.size());
  Cosines(phases.data(), out.data(), phases.size());
  for (size_t k = 0; k < phases.size(); ++k) {
    const long double exact = std::cos(static_cast<long double>(phases[k]));
    // Relative to 1 at most: a cosine near 0 is good to the last place of the phase's part.
    const double tolerance =
        4 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(phases[k]) / 524288.0);
    EXPECT_NEAR(static_cast<double>(exact), out[k], tolerance) << "cos(" << phases[k] << ")";
  }
  // One phase out of range or not finite sends all to the library.
  const double mixed[3] = {0.5, std::numeric_limits<double>::quiet_NaN(), 2.0};
  double got[3];
  Cosines(mixed, got, 3);
  EXPECT_EQ(got[0], std::cos(0.5));
  EXPECT_TRUE(std::isnan(got[1]));
  EXPECT_EQ(got[2], std::cos(2.0));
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
