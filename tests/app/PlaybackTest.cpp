// The playback keys on the real scene (an off-screen context, fake keys, a clock stepped by
// hand): pause, step and speed act on the particles only, replay makes the same particles,
// loop replays once the last one is gone, c clears, h shows the display, p saves the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/OGL.h"
#include "maths/Numeric.h"
#include "platform/HeadlessGl.h"
#include "tests/app/SceneRig.h"
#include "tests/platform/FakeHosts.h"
#include "texture/TGLTexture.h"

namespace {

constexpr uint8_t kRight = 0x27;
constexpr uint8_t kUp = 0x26;
constexpr uint8_t kDown = 0x28;
constexpr uint8_t kLeft = 0x25;
constexpr uint8_t kHome = 0x24;

// Every field a recipe fills, printed exactly (hexadecimal floats), so two particles made
// from the same draws print the same.
std::string describe(const ParticleReading& p) {
  char text[1024];
  const auto v = [](const TVecteur& a) {
    char part[160];
    std::snprintf(part, sizeof part, "(%La %La %La)", a.X, a.Y, a.Z);
    return std::string(part);
  };
  std::string corners;
  for (const TVecteur& c : p.CornerColours) corners += v(c);
  std::snprintf(text, sizeof text,
                "kind %d size %a %a spin %a %a alpha %a shift %a %a life %a %a %a delay %a "
                "texture %p billboard %d",
                p.Kind, p.Width, p.Height, p.SpinAngle, p.SpinStep, p.MaxAlpha, p.ShiftX, p.ShiftY,
                p.Lifetime, p.FadeIn, p.FadeOut, p.StartDelay, static_cast<const void*>(p.Texture),
                p.Billboard);
  return text + v(p.Position) + v(p.Velocity) + v(p.Acceleration) + v(p.OrbitOffset) + corners;
}

class PlaybackTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override {
    OpenScene();
    if (HasFatalFailure()) return;
    frame();
  }

  // One press: down for one frame, up in the next.
  void tap(uint8_t virtualKey) {
    keyboard.down[virtualKey] = true;
    frame();
    keyboard.down[virtualKey] = false;
    frame();
  }
  void tapF(int f) { tap(static_cast<uint8_t>(0x6F + f)); }
  std::vector<std::string> fields() const {
    std::vector<std::string> all;
    for (const ParticleReading& p : scene->Effets->Read()) all.push_back(describe(p));
    return all;
  }
};

TEST_F(PlaybackTest, UntouchedTheParticlesRunOnTheScenesClock) {
  EXPECT_EQ(scene->Playback.Now(), clock.Now());
  EXPECT_FALSE(scene->Display.Shown);
  EXPECT_FALSE(scene->Keys->Looping);
}

TEST_F(PlaybackTest, SpaceFreezesTheParticlesRightStepsThemAndSpaceAgainResumes) {
  tapF(3);
  for (int n = 0; n < 10; ++n) frame();
  tap(' ');
  ASSERT_TRUE(scene->Playback.Paused());
  const int32_t count = scene->Effets->Held();
  const std::vector<std::string> paused = fields();
  const double age = scene->Effets->ReadOne(0).Age;
  for (int n = 0; n < 20; ++n) frame();
  EXPECT_EQ(scene->Effets->Held(), count);
  EXPECT_EQ(fields(), paused) << "nothing moves while paused";
  EXPECT_EQ(scene->Effets->ReadOne(0).Age, age);

  tap(kRight);
  EXPECT_NEAR(scene->Effets->ReadOne(0).Age, age + 1.0 / 60, 1e-9) << "one 1/60 s update";
  EXPECT_NE(fields(), paused);
  const std::vector<std::string> stepped = fields();
  for (int n = 0; n < 5; ++n) frame();
  EXPECT_EQ(fields(), stepped) << "a step does not resume";

  tap(' ');
  EXPECT_FALSE(scene->Playback.Paused());
  for (int n = 0; n < 5; ++n) frame();
  EXPECT_GT(scene->Effets->ReadOne(0).Age, age + 0.1);
}

TEST_F(PlaybackTest, RightArrowDoesNothingWhilePlaying) {
  const double before = scene->Playback.Now() - clock.Now();
  tap(kRight);
  EXPECT_EQ(scene->Playback.Now() - clock.Now(), before);
}

TEST_F(PlaybackTest, UpAndDownDoubleAndHalveTheSpeedWithinASixteenthAndFour) {
  const struct {
    uint8_t key;
    double speed;
  } steps[] = {{kUp, 2},          {kUp, 4},          {kUp, 4},      {kDown, 2},
               {kDown, 1},        {kDown, 0.5},      {kDown, 0.25}, {kDown, 0.125},
               {kDown, 1.0 / 16}, {kDown, 1.0 / 16}, {kUp, 1.0 / 8}};
  for (const auto& s : steps) {
    tap(s.key);
    EXPECT_EQ(scene->Playback.Speed(), s.speed);
  }
  const double start = scene->Playback.Now();
  clock.Advance(8);
  EXPECT_DOUBLE_EQ(scene->Playback.Now() - start, 1);
}

// A number draws its colour and value from the generator, the burst its motions: replaying
// either must draw the same numbers again and leave the generator where it was.
TEST_F(PlaybackTest, ReplayMakesTheSameParticlesAndLeavesTheGeneratorAlone) {
  for (int f : {1, 3, 4}) {
    RandomSeed = 4242u + static_cast<uint32_t>(f);
    keyboard.down[static_cast<uint8_t>(0x6F + f)] = true;
    frame();  // spawned before the particles first move
    keyboard.down[static_cast<uint8_t>(0x6F + f)] = false;
    const std::vector<std::string> original = fields();
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(scene->LastSpawn.Seed(), 4242u + static_cast<uint32_t>(f));
    tap('C');
    ASSERT_EQ(scene->Effets->Held(), 0) << "c removes every particle";
    const uint32_t generator = RandomSeed;
    keyboard.down['R'] = true;
    frame();
    keyboard.down['R'] = false;
    EXPECT_EQ(fields(), original) << "F" << f;
    EXPECT_EQ(RandomSeed, generator);
    tap('C');
  }
}

TEST_F(PlaybackTest, ReplayWithNothingSpawnedDoesNothing) {
  tap('R');
  EXPECT_EQ(scene->Effets->Held(), 0);
  EXPECT_TRUE(scene->LastSpawn.Empty());
}

TEST_F(PlaybackTest, LoopReplaysTheLastEffectOnceItsLastParticleIsGoneUntilLAgain) {
  RandomSeed = 99;
  tapF(1);
  const std::string first = describe(scene->Effets->ReadOne(0));
  tap('L');
  ASSERT_TRUE(scene->Keys->Looping);
  int restarts = 0;
  bool wasEmpty = false;
  for (int n = 0; n < 200; ++n) {  // 6 s: the number lives 1 s
    frame();
    if (scene->Effets->Held() == 0) wasEmpty = true;
    if (wasEmpty && scene->Effets->Held() > 0) {
      ++restarts;
      wasEmpty = false;
    }
  }
  EXPECT_GE(restarts, 3);
  ASSERT_GT(scene->Effets->Held(), 0);
  tap('L');
  for (int n = 0; n < 60; ++n) frame();
  EXPECT_EQ(scene->Effets->Held(), 0) << "no more replays once l is pressed again";
  tap('L');
  for (int n = 0; n < 60 && scene->Effets->Held() == 0; ++n) frame();
  ASSERT_GT(scene->Effets->Held(), 0);
  tap('C');
  EXPECT_FALSE(scene->Keys->Looping) << "c stops the loop";
  for (int n = 0; n < 10; ++n) frame();
  EXPECT_EQ(scene->Effets->Held(), 0) << "and the scene stays empty";
  tap('R');
  EXPECT_EQ(describe(scene->Effets->ReadOne(0)).substr(0, 40), first.substr(0, 40));
}

bool isGrey(const std::array<uint8_t, 4>& p) {
  return std::abs(p[0] - 128) <= 2 && std::abs(p[1] - 128) <= 2 && std::abs(p[2] - 128) <= 2;
}

// Frames are read back before their swap, as the fake window swaps nothing.
int nonGreyInCorner(const HeadlessGl& gl) {
  int count = 0;
  for (int y = 0; y < 120; y += 2)
    for (int x = 0; x < 500; x += 2) count += isGrey(gl.Pixel(x, y)) ? 0 : 1;
  return count;
}

TEST_F(PlaybackTest, HShowsTheDisplayInTheTopLeftCornerAndHidesItAgain) {
  frame();
  EXPECT_EQ(nonGreyInCorner(gl), 0);
  tap('H');
  EXPECT_TRUE(scene->Display.Shown);
  EXPECT_GT(nonGreyInCorner(gl), 1000);
  const auto centre = gl.Pixel(700, 600);
  EXPECT_TRUE(isGrey(centre)) << "the rest of the picture stays as it was";
  scene->Display.SetStatus("files", "effects/boom.toml:3:7: expected a number", true);
  frame();
  const int withStatus = nonGreyInCorner(gl);
  tap('H');
  EXPECT_FALSE(scene->Display.Shown);
  EXPECT_EQ(nonGreyInCorner(gl), 0);
  EXPECT_GT(withStatus, 1000);
}

TEST_F(PlaybackTest, PSavesTheFrameUnderTheNextFreeNameAndSaysWhere) {
  const auto folder =
      std::filesystem::temp_directory_path() /
      ("playback_shots_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(folder);
  scene->ScreenshotFolder = (folder / "out").string();
  tapF(3);
  for (int pass = 1; pass <= 2; ++pass) {
    testing::internal::CaptureStdout();
    keyboard.down['P'] = true;
    frame();
    keyboard.down['P'] = false;
    const std::string said = testing::internal::GetCapturedStdout();
    const std::vector<uint8_t> shown = gl.ReadAll();
    char name[32];
    std::snprintf(name, sizeof name, "screenshot-%04d.png", pass);
    const auto expected = folder / "out" / name;
    EXPECT_EQ(said, expected.string() + "\n");
    TGLTexture saved(expected.string());
    ASSERT_EQ(saved.Width, 1024);
    ASSERT_EQ(saved.Height, 768);
    ASSERT_NE(saved.Pixels, nullptr);
    size_t differing = 0;  // red, green and blue: the window's alpha is not part of the picture
    for (size_t i = 0; i < shown.size(); ++i)
      differing += i % 4 != 3 && saved.Pixels[i] != shown[i];
    EXPECT_EQ(differing, 0u) << "the file holds the frame as drawn";
    frame();
  }
  std::filesystem::remove_all(folder);
}

// Left and Home against the filmstrip's clock: the burst spawned at 0 and drawn at k / 60 s
// for frame k, as tools/filmstrip renders it. Paused, F3, Right n times and Left m times
// gives the particles of frame n - m field by field, age and opacity included; Home gives
// frame 0 whatever came before.
class TimelineTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override { OpenScene(); }

  std::vector<std::string> live() const {
    std::vector<std::string> all;
    for (const ParticleReading& p : scene->Effets->Read()) {
      char state[160];
      std::snprintf(state, sizeof state, " age %a alpha %a waiting %d dead %d", p.Age, p.Alpha,
                    p.Waiting, p.Dead);
      all.push_back(describe(p) + state);
    }
    return all;
  }
};

TEST_F(TimelineTest, LeftAndHomeGiveTheFilmstripsFrames) {
  constexpr int kFrames = 40;
  constexpr uint32_t kSeed = 1234;
  constexpr uint8_t kF3 = 0x72;
  RandomSeed = kSeed;
  std::vector<std::vector<std::string>> strip;
  for (int k = 0; k <= kFrames; ++k) {  // the filmstrip's loop
    clock.Set(static_cast<double>(k) / 60);
    keyboard.down[kF3] = k == 0;
    inputs.Update();
    scene->Frame();
    strip.push_back(live());
  }
  keyboard.down[kF3] = false;
  ASSERT_FALSE(strip[kFrames].empty());
  press('C');

  press(' ');
  press(0x73);  // F4's sparkle too, which the first Left takes away
  RandomSeed = kSeed;
  press(kF3);
  const uint32_t generator = RandomSeed;
  const struct {
    int right;
    int left;
  } runs[] = {{10, 1}, {5, 3}, {12, 12}, {0, 2}, {30, 1}, {0, 1}};
  int expected = 0;
  for (const auto& run : runs) {
    for (int n = 0; n < run.right; ++n) press(kRight);
    for (int n = 0; n < run.left; ++n) press(kLeft);
    expected += run.right - run.left;
    ASSERT_LE(expected, kFrames);
    EXPECT_EQ(live(), strip[static_cast<size_t>(expected)])
        << run.right << " right, " << run.left << " left: frame " << expected;
    EXPECT_EQ(Controls::FrameOf(scene->Playback.Now() - scene->LastSpawn.SpawnTime()), expected);
  }
  EXPECT_EQ(RandomSeed, generator) << "a rewind draws nothing that later spawns would";

  press(kRight);
  EXPECT_EQ(Controls::FrameOf(scene->Playback.Now() - scene->LastSpawn.SpawnTime()), expected + 1)
      << "Right steps on from there";
  press(' ');
  ASSERT_FALSE(scene->Playback.Paused());
  for (int n = 0; n < 5; ++n) frame();
  EXPECT_GT(scene->Playback.Now() - scene->LastSpawn.SpawnTime(), (expected + 1) / 60.0)
      << "Space resumes from there";

  press(kHome);
  EXPECT_TRUE(scene->Playback.Paused()) << "Home pauses";
  EXPECT_EQ(live(), strip[0]) << "Home: the spawn's frame";
  press(kLeft);
  EXPECT_EQ(live(), strip[0]) << "no frame before the first";
  press(kRight);
  press(kLeft);
  EXPECT_EQ(live(), strip[0]);
}

TEST_F(TimelineTest, LeftAndHomeWithNothingSpawnedDoNothing) {
  press(' ');
  const double now = scene->Playback.Now();
  press(kLeft);
  press(kHome);
  EXPECT_EQ(scene->Playback.Now(), now);
  EXPECT_EQ(scene->Effets->Held(), 0);
}

}  // namespace
