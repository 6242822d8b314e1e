// The effects pass of the scene: F1 to F4 spawn at the origin on a counter of exactly 1, and
// the debug flag reaches the particles in the frame in which x is pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/OGL.h"
#include "maths/Numeric.h"
#include "platform/HeadlessGl.h"
#include "tests/app/SceneRig.h"
#include "tests/platform/FakeHosts.h"

namespace {

class EffectKeysTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override { OpenScene(); }

  void press(int f, bool down) { keyboard.down[vk::kF1 + f - 1] = down; }

  // The number shown by the particles from index `from` on, read from their pictures as the
  // user reads them; 0 for the miss word (any number of 0 or less).
  int32_t shownNumber(int32_t from, int32_t to) const {
    int32_t number = 0;
    for (int32_t i = from; i < to; ++i) {
      const TGLTexture* picture = scene->Effets->ReadOne(i).Texture;
      if (picture == scene->Effets->MissTexture.get()) return 0;
      int32_t digit = 0;
      while (digit < 10 && scene->Effets->DigitTextures[digit].get() != picture) ++digit;
      EXPECT_LT(digit, 10) << "particle " << i << " shows neither a digit nor the miss word";
      number = number * 10 + digit;
    }
    return number;
  }
};

// Draws from the generator as the scene would, to replay its sequence.
void skipDraws(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  for (const auto& [low, high] : ranges) RandomBetween(low, high);
}

int32_t digitCount(int32_t number) {
  return number <= 0 ? 1 : static_cast<int32_t>(std::to_string(number).size());
}

int32_t asShown(int32_t number) {
  return number <= 0 ? 0 : number;
}

// Replays the generator: F1's colour and number, the two angles of its recipe, then F2's.
TEST_F(EffectKeysTest, F1AndF2InOneFrameSpawnTwoNumbersF1First) {
  for (uint32_t seed : {1u, 31337u, 900000000u}) {
    RandomSeed = seed;
    skipDraws({{5, 10}, {0, 5}, {0, 2}});
    const int32_t first = RandomBetween(-20, 99);
    skipDraws({{0, 3600}, {600, 900}});  // the two angles of its recipe
    skipDraws({{0, 5}, {5, 10}, {0, 2}});
    const int32_t second = RandomBetween(-20, 99);

    RandomSeed = seed;
    const int32_t before = scene->Effets->Held();
    press(1, true);
    press(2, true);
    frame();
    press(1, false);
    press(2, false);
    ASSERT_EQ(scene->Effets->Held() - before, digitCount(first) + digitCount(second)) << seed;
    const int32_t split = before + digitCount(first);
    EXPECT_EQ(shownNumber(before, split), asShown(first)) << seed;
    EXPECT_EQ(shownNumber(split, scene->Effets->Held()), asShown(second)) << seed;
    const TVecteur f1 = scene->Effets->ReadOne(before).CornerColours[0];
    const TVecteur f2 = scene->Effets->ReadOne(scene->Effets->Held() - 1).CornerColours[0];
    EXPECT_GT(f1.X, f1.Y) << "F1's number comes first, red dominant";
    EXPECT_GT(f2.Y, f2.X) << "F2's number comes last, green dominant";
    frame();
  }
}

// Enough presses to reach both ends of the numbers: the user sees 1 to 98 and the miss word,
// never 99.
TEST_F(EffectKeysTest, NumberColoursAndValuesStayInTheirRanges) {
  RandomSeed = 7;
  int32_t lowest[3] = {0, 99, 99}, highest[3] = {0, 0, 0}, misses[3] = {0, 0, 0};
  for (int n = 0; n < 600; ++n) {
    const int f = n % 2 == 0 ? 1 : 2;
    press(f, true);
    frame();
    press(f, false);
    ASSERT_GE(scene->Effets->Held(), 1);
    const TVecteur c = scene->Effets->ReadOne(0).CornerColours[0];
    const long double strong = f == 1 ? c.X : c.Y;
    const long double weak = f == 1 ? c.Y : c.X;
    EXPECT_GE(strong, 0.5L);
    EXPECT_LE(strong, 0.9L + 1e-12L);
    EXPECT_GE(weak, 0.0L);
    EXPECT_LE(weak, 0.4L + 1e-12L);
    EXPECT_TRUE(c.Z == 0 || c.Z == 0.1L);
    const int32_t number = shownNumber(0, scene->Effets->Held());
    if (number == 0) {
      ++misses[f];
    } else {
      lowest[f] = std::min(lowest[f], number);
      highest[f] = std::max(highest[f], number);
    }
    clock.Advance(1.5);  // the number dies before the next press
    frame();
    ASSERT_EQ(scene->Effets->Held(), 0);
  }
  for (int f : {1, 2}) {
    EXPECT_EQ(lowest[f], 1) << "F" << f;
    EXPECT_EQ(highest[f], 98) << "F" << f;
    EXPECT_GT(misses[f], 0) << "F" << f;
  }
}

TEST_F(EffectKeysTest, HoldingF3SpawnsOneBurst) {
  press(3, true);
  for (int n = 0; n < 5; ++n) frame();
  EXPECT_EQ(scene->Effets->Held(), 123);
  press(3, false);
  frame();
  press(3, true);
  frame();
  EXPECT_EQ(scene->Effets->Held(), 246) << "a new press spawns again";
}

TEST_F(EffectKeysTest, F4SpawnsTheSparkleAtTheOrigin) {
  press(4, true);
  frame();
  ASSERT_EQ(scene->Effets->Held(), 106);
  EXPECT_TRUE(VecIsZero(scene->Effets->ReadOne(0).Position));
  EXPECT_EQ(scene->Effets->ReadOne(105).Kind, 5);
}

TEST_F(EffectKeysTest, XAndF1InOneFrameSpawnInDebugAndXAgainTurnsItOff) {
  keyboard.down['X'] = true;
  press(1, true);
  frame();
  ASSERT_GE(scene->Effets->Held(), 1);
  EXPECT_EQ(scene->DebugMode, 1);
  for (int32_t i = 0; i < scene->Effets->Held(); ++i) EXPECT_EQ(scene->Effets->ReadOne(i).Debug, 1);
  keyboard.down['X'] = false;
  press(1, false);
  frame();
  keyboard.down['X'] = true;
  frame();  // no effect key: the flag still goes over
  for (int32_t i = 0; i < scene->Effets->Held(); ++i) EXPECT_EQ(scene->Effets->ReadOne(i).Debug, 0);
}

TEST_F(EffectKeysTest, ParticlesAreGoneAfterTheirLifetimes) {
  press(3, true);
  press(4, true);
  frame();
  press(3, false);
  press(4, false);
  while (clock.Now() < 5.5) frame();
  EXPECT_EQ(scene->Effets->Held(), 0);
}

}  // namespace
