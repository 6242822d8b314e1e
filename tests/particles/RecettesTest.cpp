// The recipes and the manager's bookkeeping, without a GL context: the pictures' folder is
// missing, so no texture is uploaded and nothing is drawn. Leak detection is on here, so a
// manager that forgets a particle fails.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <string>

#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "services/Clock.h"

namespace {

// Makes delays usable as map keys. Rounding matters because a product can fall just short: 0.29 *
// 100 gives 28.999999999999996, which truncation would turn into 28.
int hundredths(double seconds) {
  return static_cast<int>(std::lround(seconds * 100));
}

class RecettesTest : public ::testing::Test {
 protected:
  // The seed is a global that outlives the fixture, so each test sets it again and does not depend
  // on which tests ran before.
  void SetUp() override { RandomSeed = 12345; }

  TParticule& at(int32_t i) const { return *effets_.Particles->Item(i); }
  int32_t count() const { return effets_.Particles->Count(); }
  static double x(const TVecteur& v) { return static_cast<double>(v.X); }
  static double y(const TVecteur& v) { return static_cast<double>(v.Y); }
  static double z(const TVecteur& v) { return static_cast<double>(v.Z); }

  ManualClock clock_{0};
  // Declared after clock_ because it is built from it; members are destroyed in reverse order, so
  // the clock also outlives the manager.
  TEffets effets_{clock_, "/nonexistent/particle/pictures"};
  const TVecteur origin_ = VecFromInts(0, 0, 0);
};

TEST_F(RecettesTest, ZeroAndNegativeNumbersGiveOneMissBillboard) {
  // INT_MIN has no positive counterpart in int32_t, so code that negated the number to get at its
  // digits would overflow. Particles pile up across the cases, which makes the old count the index
  // of the new one.
  for (int32_t number : {0, -1, -20, INT_MIN}) {
    const int32_t before = count();
    effets_.SpawnNumber(number, origin_, VecMake(0.5L, 0.2L, 0.1L));
    ASSERT_EQ(count(), before + 1) << number;
    const TParticule& p = at(before);
    EXPECT_EQ(p.Texture, effets_.MissTexture.get()) << number;
    EXPECT_FLOAT_EQ(p.MaxAlpha, 0.9f);
    EXPECT_EQ(y(p.Acceleration), -80);
    EXPECT_EQ(x(p.CornerColours[0]), 0.5);
    // X and Z are the cosine and sine of one heading times 20, so their length is 20 whatever
    // heading was drawn.
    const double horizontal = std::hypot(x(p.Velocity), z(p.Velocity));
    EXPECT_NEAR(horizontal, 20, 1e-9);
    // The rise is 30 times the sine of an angle from 60.0 to 89.9 degrees, so it runs from about
    // 25.98 to just under 30. The small slack absorbs rounding at the lower end.
    EXPECT_GE(y(p.Velocity), 30 * std::sin(60 * M_PI / 180) - 1e-9);
    EXPECT_LT(y(p.Velocity), 30.0);
  }
}

TEST_F(RecettesTest, NumbersGiveOneDigitBillboardPerDigitSharingOneVelocity) {
  const struct {
    int32_t number;
    std::vector<int> digits;
  } cases[] = {{1, {1}}, {98, {9, 8}}, {10, {1, 0}}, {2024, {2, 0, 2, 4}}};
  for (const auto& c : cases) {
    const int32_t first = count();
    effets_.SpawnNumber(c.number, origin_, VecMake(0.1L, 0.9L, 0));
    ASSERT_EQ(count() - first, static_cast<int32_t>(c.digits.size())) << c.number;
    for (size_t k = 0; k < c.digits.size(); ++k) {
      // Digits are stored in reading order, most significant first: 98 gives the texture of 9,
      // then that of 8, and the zeros in 10 and 2024 get particles of their own.
      const TParticule& p = at(first + static_cast<int32_t>(k));
      EXPECT_EQ(p.Texture, effets_.DigitTextures[static_cast<size_t>(c.digits[k])].get());
      EXPECT_EQ(p.Kind, 1);
      EXPECT_EQ(y(p.Acceleration), -60);
      EXPECT_EQ(p.Lifetime, 1.0);
      EXPECT_EQ(p.FadeOut, 0.8);
      EXPECT_EQ(x(p.Velocity), x(at(first).Velocity)) << "all digits leave together";
      EXPECT_EQ(z(p.Velocity), z(at(first).Velocity));
      EXPECT_EQ(y(p.Velocity), y(at(first).Velocity));
    }
    EXPECT_NEAR(std::hypot(x(at(first).Velocity), z(at(first).Velocity)), 10, 1e-9);
  }
}

TEST_F(RecettesTest, BurstMakes123ParticlesInThreeGroupsAndSixWaves) {
  effets_.SpawnBurst(VecFromInts(1, 2, 3));
  ASSERT_EQ(count(), 123);
  std::map<int, int> waves1, waves2, waves3;  // hundredths of a second: count
  // The groups are told apart by index alone, so the order of creation is part of what is tested:
  // 0 to 80, 81 to 101 and 102 to 122.
  for (int32_t i = 0; i < 123; ++i) {
    const TParticule& p = at(i);
    if (i < 81) {
      EXPECT_EQ(p.Kind, 2);
      EXPECT_EQ(p.Texture, effets_.BlueBallTexture.get());
      EXPECT_TRUE(VecIsZero(p.OrbitOffset));
      EXPECT_FLOAT_EQ(p.SpinStep, 1.5f);
      EXPECT_NEAR(std::hypot(x(p.Velocity), z(p.Velocity)), 15, 1e-9);
      EXPECT_EQ(x(p.Position), 1);
      ++waves1[hundredths(p.StartDelay)];
    } else if (i < 102) {
      const int k = i - 81;
      EXPECT_EQ(p.Kind, 2);
      EXPECT_EQ(p.Texture, effets_.BlueBallTexture.get());
      // The offsets cycle through four corners as (X, Z): k = 0 gives (-2, -2), 1 gives (-2, 2), 2
      // gives (2, -2) and 3 gives (2, 2).
      EXPECT_EQ(x(p.OrbitOffset), k % 4 < 2 ? -2 : 2) << k;
      EXPECT_EQ(z(p.OrbitOffset), k % 2 == 0 ? -2 : 2) << k;
      EXPECT_FLOAT_EQ(p.SpinStep, 10.0f);
      EXPECT_EQ(y(p.Velocity), 30);
      ++waves2[hundredths(p.StartDelay)];
    } else {
      EXPECT_EQ(p.Kind, 3);
      EXPECT_EQ(p.Texture, effets_.LightTexture.get());
      EXPECT_EQ(p.SpinAngle, 0);
      EXPECT_EQ(y(p.CornerColours[2]), 1);
      EXPECT_EQ(x(p.CornerColours[2]), 0);
      EXPECT_EQ(p.FadeIn, 0.6);
      EXPECT_EQ(p.Lifetime, 1.7);
      ++waves3[hundredths(p.StartDelay)];
    }
    EXPECT_FLOAT_EQ(p.MaxAlpha, 0.4f);
    EXPECT_TRUE(p.Billboard);
    // No frame runs in this test, so even particles with a delay of zero are still waiting.
    EXPECT_EQ(p.Waiting, 1);
  }
  // Comparing whole maps catches a stray wave as well as a missing one. The last wave takes the
  // remainder: 81 = 5 x 14 + 11, then 21 = 5 x 4 + 1 and 21 = 4 x 5 + 1.
  const std::map<int, int> expected1 = {{0, 14}, {15, 14}, {30, 14}, {45, 14}, {60, 14}, {75, 11}};
  const std::map<int, int> expected2 = {{0, 4}, {15, 4}, {30, 4}, {45, 4}, {60, 4}, {75, 1}};
  const std::map<int, int> expected3 = {{0, 5}, {20, 5}, {40, 5}, {60, 5}, {80, 1}};
  EXPECT_EQ(waves1, expected1);
  EXPECT_EQ(waves2, expected2);
  EXPECT_EQ(waves3, expected3);
}

TEST_F(RecettesTest, SparkleMakes106ParticlesWithFlatGlowsFromPointFour) {
  effets_.SpawnSparkle(origin_);
  ASSERT_EQ(count(), 106);
  std::map<int, int> waves;
  for (int32_t i = 0; i < 101; ++i) {
    const TParticule& p = at(i);
    EXPECT_EQ(p.Kind, 4);
    EXPECT_EQ(p.Billboard, 1);
    EXPECT_EQ(p.Texture, effets_.BlinkTexture.get());
    EXPECT_EQ(p.FadeIn, 0.2);
    EXPECT_EQ(p.Lifetime, 1.5);
    ++waves[hundredths(p.StartDelay)];
  }
  // Waves of four start 0.1 s apart. Particle 100 is in wave 100 / 4 = 25, alone, at 2.5 s, which
  // makes 26 waves counting wave 0.
  EXPECT_EQ(waves.size(), 26u);
  EXPECT_EQ(waves.begin()->second, 4);
  EXPECT_EQ(waves.rbegin()->first, 250);
  EXPECT_EQ(waves.rbegin()->second, 1);
  const int glowDelays[] = {40, 60, 80, 100, 120};
  for (int32_t i = 101; i < 106; ++i) {
    const TParticule& p = at(i);
    EXPECT_EQ(p.Kind, 5);
    EXPECT_EQ(p.Billboard, 0);
    EXPECT_EQ(p.Texture, effets_.GlowTexture.get());
    EXPECT_EQ(p.SpinAngle, 0);
    EXPECT_EQ(p.Lifetime, 2.6);
    EXPECT_EQ(p.FadeOut, 1.5);
    EXPECT_EQ(hundredths(p.StartDelay), glowDelays[i - 101]);
  }
}

// Many draws on several seeds: every drawn field stays in its range.
TEST_F(RecettesTest, RandomFieldsStayInTheirRanges) {
  // Accepts whole tenths from low up to but not including high, as the generator draws them: -10,
  // 10 allows -1.0 to 0.9. The tolerance is for float fields, where 1.9f times 10 is not exactly
  // 19.
  const auto inTenths = [](long double v, int low, int high) {
    const long double k = v * 10;
    return std::fabs(k - std::round(k)) < 1e-5 && std::round(k) >= low && std::round(k) <= high - 1;
  };
  for (uint32_t seed : {1u, 77u, 4000000000u}) {
    RandomSeed = seed;
    // Three seeds with 20 rounds of 123 + 106 particles give 13740 to check, all kept in the one
    // list.
    for (int n = 0; n < 20; ++n) {
      effets_.SpawnBurst(origin_);
      effets_.SpawnSparkle(origin_);
    }
  }
  for (int32_t i = 0; i < count(); ++i) {
    const TParticule& p = at(i);
    if (p.Kind == 2 || p.Kind == 4) {
      // Whole degrees 1 to 359 in radians, drawn as degrees.
      EXPECT_GE(p.SpinAngle, static_cast<float>(M_PI / 180));
      // The bound is rounded to float like the field; against the double value, a correct angle
      // could fail by the rounding alone.
      EXPECT_LE(p.SpinAngle, static_cast<float>(359 * M_PI / 180));
    }
    // A zero orbit offset singles out the burst's first group. The second group shares Kind 2 but
    // rises at exactly 30, which the upper limit would reject.
    if (p.Kind == 2 && VecIsZero(p.OrbitOffset)) {
      EXPECT_GE(y(p.Velocity), 30 * std::sin(20 * M_PI / 180) - 1e-9);
      EXPECT_LT(y(p.Velocity), 30.0);
    }
    if (p.Kind == 3) {
      EXPECT_TRUE(inTenths(p.Position.X, -10, 10) && inTenths(p.Position.Y, -10, 10) &&
                  inTenths(p.Position.Z, -10, 10));
    }
    if (p.Kind == 4) {
      EXPECT_TRUE(inTenths(p.OrbitOffset.X, -20, 20) && inTenths(p.OrbitOffset.Y, -5, 20) &&
                  inTenths(p.OrbitOffset.Z, -20, 20));
      EXPECT_TRUE(inTenths(p.SpinStep, 1, 20)) << p.SpinStep;
      EXPECT_TRUE(inTenths(p.Velocity.X, 0, 10) && inTenths(p.Velocity.Y, 0, 10) &&
                  inTenths(p.Velocity.Z, 0, 10));
    }
    if (p.Kind == 5) {
      EXPECT_TRUE(inTenths(p.Velocity.Y, 5, 20));
    }
    if (p.Kind == 4 || p.Kind == 5) {
      EXPECT_TRUE(inTenths(p.CornerColours[0].X, 0, 10));
      EXPECT_EQ(y(p.CornerColours[0]), 1);
      EXPECT_EQ(x(p.CornerColours[2]), 0);
      EXPECT_TRUE(inTenths(p.CornerColours[2].Y, 0, 10) && inTenths(p.CornerColours[2].Z, 0, 10));
    }
  }
}

// The draws of each particle come in a fixed order: replaying the generator from the same
// seed must give every drawn field. A draw moved or added shifts all the fields after it.
TEST_F(RecettesTest, RandomDrawsComeInTheirOrder) {
  // Every call to one of these helpers uses up one number of the generator, so the calls below
  // must follow the order in which the recipes draw.
  const auto tenths = [](int32_t low, int32_t high) {
    return static_cast<long double>(RandomBetween(low, high)) / 10;
  };
  const auto angle = [](int32_t low, int32_t high) {
    return ToRadians(static_cast<long double>(RandomBetween(low, high)) / 10);
  };
  // Whole degrees are converted in extended precision and only then cut to float; the exact
  // comparisons below depend on the same rounding.
  const auto spin = [] { return static_cast<float>(ToRadians(RandomBetween(1, 360))); };
  // The widths must be set before spawning, because a particle's size is worked out from its
  // texture at that moment.
  effets_.BlueBallTexture->Width = 400;  // sizes show the scale draws
  effets_.GlowTexture->Width = 90;

  RandomSeed = 2024;
  effets_.SpawnSparkle(origin_);
  effets_.SpawnNumber(-3, origin_, VecMake(1, 0, 0));
  effets_.SpawnBurst(origin_);
  ASSERT_EQ(count(), 106 + 1 + 123);
  // Rewinding to the seed used before the three spawns lets the checks draw the same sequence.
  // They must therefore go through sparkle, miss word and burst in that order, at indexes 0, 106
  // and 107 onwards.
  RandomSeed = 2024;
  for (int32_t i = 0; i < 106; ++i) {
    SCOPED_TRACE("sparkle particle " + std::to_string(i));
    const TParticule& p = at(i);
    if (i < 101) {
      // The depth offset is drawn before the height. Declarators in one declaration are evaluated
      // from left to right, so this line fixes the order X, Z, Y.
      const long double ox = tenths(-20, 20), oz = tenths(-20, 20), oy = tenths(-5, 20);
      EXPECT_EQ(p.OrbitOffset.X, ox);
      EXPECT_EQ(p.OrbitOffset.Y, oy);
      EXPECT_EQ(p.OrbitOffset.Z, oz);
      EXPECT_EQ(p.SpinAngle, spin());
      EXPECT_EQ(p.SpinStep, static_cast<float>(tenths(1, 20)));
    }
    // Only three colour components use a draw. The others are constants, so replaying a draw for
    // them would shift everything after it.
    EXPECT_EQ(p.CornerColours[0].X, tenths(0, 10));
    EXPECT_EQ(p.CornerColours[2].Y, tenths(0, 10));
    EXPECT_EQ(p.CornerColours[2].Z, tenths(0, 10));
    if (i < 101) {
      EXPECT_EQ(p.Velocity.X, tenths(0, 10));
      EXPECT_EQ(p.Velocity.Y, tenths(0, 10));
      EXPECT_EQ(p.Velocity.Z, tenths(0, 10));
    } else {
      // Glows draw a vertical speed only, one number where the other sparkle particles use three.
      EXPECT_EQ(p.Velocity.Y, tenths(5, 20));
    }
    // The scale passes through float before the division, and skipping that step would break the
    // exact match. A drawn 2.0 gives a width of 400 / (500 x 2) = 0.4, or for a glow 90 / (45 x 2)
    // = 1.
    const long double scale = static_cast<float>(i < 101 ? tenths(10, 30) : tenths(10, 40));
    EXPECT_EQ(p.Width, static_cast<float>(i < 101 ? 400 / (500 * scale) : 90 / (45 * scale)));
  }
  {
    SCOPED_TRACE("miss word");
    // The heading is drawn first and the elevation second. X and Z share the heading, so the miss
    // word uses two numbers, not three.
    const long double a = angle(0, 3600), b = angle(600, 900);
    const TParticule& p = at(106);
    EXPECT_EQ(p.Velocity.X, 20 * std::cos(a));
    EXPECT_EQ(p.Velocity.Y, 30 * std::sin(b));
    EXPECT_EQ(p.Velocity.Z, 20 * std::sin(a));
  }
  for (int32_t i = 0; i < 123; ++i) {
    SCOPED_TRACE("burst particle " + std::to_string(i));
    const TParticule& p = at(107 + i);
    // The groups use different draws: the first a spin and two angles, the second only a spin, the
    // third only a position.
    if (i < 102) {
      EXPECT_EQ(p.SpinAngle, spin());
    }
    if (i < 81) {
      const long double a = angle(0, 3600), b = angle(200, 900);
      EXPECT_EQ(p.Velocity.X, 15 * std::cos(a));
      EXPECT_EQ(p.Velocity.Y, 30 * std::sin(b));
    } else if (i >= 102) {
      EXPECT_EQ(p.Position.X, tenths(-10, 10));
      EXPECT_EQ(p.Position.Y, tenths(-10, 10));
      EXPECT_EQ(p.Position.Z, tenths(-10, 10));
    }
  }
}

// Delays are a wave number times a step in extended precision, kept as doubles: each is the
// double nearest the exact delay, so waves start on the frame a clock of whole frames reaches
// it. Products in doubles miss by one ulp: 3 x 0.2 gives 0.6000000000000001, 3 x 0.15 gives
// 0.44999999999999996.
TEST_F(RecettesTest, WaveDelaysAreTheDoublesNearestTheirExactValues) {
  effets_.SpawnBurst(origin_);
  effets_.SpawnSparkle(origin_);
  ASSERT_EQ(count(), 123 + 106);
  // Delay of particle i as a fraction numerator / denominator, each exact.
  const auto expected = [](int32_t i) -> double {
    if (i < 81) return ((i / 14) * 15) / 100.0;
    if (i < 102) return (((i - 81) / 4) * 15) / 100.0;
    if (i < 123) return ((i - 102) / 5) / 5.0;
    if (i < 224) return ((i - 123) / 4) / 10.0;
    return (i - 224 + 2) / 5.0;
  };
  // The comparison is exact on purpose: a tolerance would let through the one-ulp errors this test
  // exists to catch.
  for (int32_t i = 0; i < count(); ++i) EXPECT_EQ(at(i).StartDelay, expected(i)) << i;
  EXPECT_EQ(at(102 + 15).StartDelay, 0.6);
  EXPECT_EQ(at(3 * 14).StartDelay, 0.45);
}

TEST_F(RecettesTest, SetDebugReachesWaitingParticlesAndNewOnes) {
  effets_.SpawnBurst(origin_);
  // The flag has to be both passed to the particles already listed and remembered for later ones;
  // the spawn below checks the second half.
  effets_.SetDebug(1);
  for (int32_t i = 0; i < count(); ++i) EXPECT_EQ(at(i).Debug, 1) << i;
  effets_.SpawnNumber(7, origin_, VecMake(1, 0, 0));
  EXPECT_EQ(at(count() - 1).Debug, 1) << "a new particle takes the manager's flag";
  effets_.SetDebug(0);
  for (int32_t i = 0; i < count(); ++i) EXPECT_EQ(at(i).Debug, 0) << i;
}

// Destroying the manager with particles still waiting must release every one of them: the
// leak checker of this test fails the run otherwise.
TEST(RecettesLifetime, DestroyingTheManagerReleasesWaitingParticles) {
  // The clock comes before the manager that refers to it, so it is still alive if an early exit
  // destroys both.
  ManualClock clock(0);
  auto effets = std::make_unique<TEffets>(clock, "/nonexistent/particle/pictures");
  effets->SpawnBurst(VecFromInts(0, 0, 0));
  effets->SpawnSparkle(VecFromInts(0, 0, 0));
  effets->SpawnNumber(42, VecFromInts(0, 0, 0), VecMake(1, 1, 1));
  // The number 42 adds two particles, one per digit. The count shows that there is something to
  // release.
  EXPECT_EQ(effets->Particles->Count(), 123 + 106 + 2);
  effets.reset();
}

}  // namespace
