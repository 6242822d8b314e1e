// Children and trails under the playback keys, on the real scene (an off-screen context, fake
// keys, a clock stepped by hand): a shell that bursts at its death into sparks that burst in
// turn, spawned as a key spawns it, against the filmstrip's frames; Left and Home give those
// frames, children and trails included, and r starts it again; likewise for the burst as a
// file, whose particles the manager packs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/OGL.h"
#include "effects/EffectDescription.h"
#include "maths/Numeric.h"
#include "tests/app/SceneRig.h"

namespace {

constexpr uint8_t kRight = 0x27;
constexpr uint8_t kLeft = 0x25;
constexpr uint8_t kHome = 0x24;

constexpr char kShell[] =
    "[[group]]\ncount = 2\nkind = 1\npicture = \"lueur2.png\"\nsize = { divisor = 90 }\n"
    "lifetime = 0.2\nvelocity = [{ between = [-1, 1] }, 4, 0]\n"
    "trail = { length = 0.2, width = 0.1 }\n"
    "on_death = { group = \"spark\", count = 12, inherit_velocity = 0.5, inherit_colour = true }\n"
    "[[group]]\nname = \"spark\"\nchild = true\nkind = 2\npicture = \"lumiere1.png\"\n"
    "size = { divisor = 900 }\nlifetime = { between = [0.1, 0.3] }\n"
    "velocity = { speed = { between = [1, 2] }, rise = 1, heading = { between = [0, 360] }, "
    "elevation = { between = [-90, 90] } }\n"
    "trail = { length = 0.1, width = 0.03 }\n"
    "on_death = { group = \"ember\", count = 2 }\n"
    "[[group]]\nname = \"ember\"\nchild = true\nkind = 3\npicture = \"clign.png\"\n"
    "size = { divisor = 900 }\nlifetime = 0.2\nvelocity = [0, -1, { between = [-1, 1] }]\n";

class ChildrenPlaybackTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override {
    OpenScene();
    EffectFileError error;
    ASSERT_TRUE(ReadEffectDescription(kShell, "shell.toml", shell_, error)) << error.Describe();
  }

  // As a file's key spawns it: through the last spawn, so r, Left and Home replay it.
  void spawn(const EffectDescription& effect) {
    scene->LastSpawn.Spawn("F5 effect.toml", [this, &effect] {
      scene->Emission->Start(effect, VecFromInts(0, 0, 0), "F5");
    });
  }

  // The effect's frames as the filmstrip's loop makes them: spawned at 0, frame k at k / 60 s.
  std::vector<std::vector<std::string>> filmstrip(const EffectDescription& effect, uint32_t seed,
                                                  int frames) {
    RandomSeed = seed;
    std::vector<std::vector<std::string>> strip;
    for (int k = 0; k <= frames; ++k) {
      clock.Set(static_cast<double>(k) / 60);
      if (k == 0) spawn(effect);
      inputs.Update();
      scene->Frame();
      strip.push_back(live());
    }
    return strip;
  }

  // Paused, Right and Left give the strip's frames, Home its first, and r makes it again.
  void checkTimeline(const EffectDescription& effect, uint32_t seed,
                     const std::vector<std::vector<std::string>>& strip) {
    const int frames = static_cast<int>(strip.size()) - 1;
    press('C');
    press(' ');
    RandomSeed = seed;
    spawn(effect);
    frame();
    for (int n = 0; n < 30; ++n) press(kRight);
    press(kLeft);
    press(kLeft);
    EXPECT_EQ(live(), strip[28]) << "Left: frame 28, as the strip has it";
    press(kHome);
    EXPECT_EQ(live(), strip[0]) << "Home";
    for (int n = 0; n < frames; ++n) press(kRight);
    press(kLeft);
    EXPECT_EQ(live(), strip[static_cast<size_t>(frames - 1)]) << "Left after Home and Right";

    // r makes the effect again from the same draws, at the clock's time of the moment; what
    // children then draw is held by the emitters' own test (same steps, same frames).
    press('C');
    RandomSeed = 1;
    keyboard.down['R'] = true;
    frame();
    keyboard.down['R'] = false;
    EXPECT_EQ(live(), strip[0]) << "r";
  }

  // Every particle's kind, place, age and opacity, and the length of its trail, exactly.
  std::vector<std::string> live() const {
    std::vector<std::string> all;
    for (const ParticleReading& p : scene->Effets->Read()) {
      char state[320];
      std::snprintf(state, sizeof state, "kind %d at %La %La %La age %a alpha %a trail %zu", p.Kind,
                    p.Position.X, p.Position.Y, p.Position.Z, p.Age, p.Alpha, p.TrailPlaces);
      all.push_back(state);
    }
    return all;
  }

  int32_t ofKind(const std::vector<std::string>& frame, int kind) const {
    int32_t n = 0;
    for (const std::string& line : frame) n += line.rfind("kind " + std::to_string(kind), 0) == 0;
    return n;
  }

  EffectDescription shell_;
};

TEST_F(ChildrenPlaybackTest, LeftHomeAndReplayGiveTheSameFramesChildrenIncluded) {
  constexpr uint32_t kSeed = 77;
  const std::vector<std::vector<std::string>> strip = filmstrip(shell_, kSeed, 36);
  ASSERT_GT(ofKind(strip[20], 2), 12) << "both shells burst by 0.33 s";
  ASSERT_GT(ofKind(strip[36], 3), 0) << "and their sparks by 0.6 s";
  checkTimeline(shell_, kSeed, strip);
}

// The burst written as a file: particles that need nothing beyond the built-in fields, which
// the manager packs, with start delays and fades to hold to the frame.
TEST_F(ChildrenPlaybackTest, LeftHomeAndReplayGiveTheSameFramesOfPlainParticles) {
  EffectDescription burst;
  EffectFileError error;
  ASSERT_TRUE(LoadEffectFile("Modeles/Effets/examples/burst.toml", burst, error))
      << error.Describe();
  constexpr uint32_t kSeed = 1234;
  const std::vector<std::vector<std::string>> strip = filmstrip(burst, kSeed, 40);
  ASSERT_FALSE(strip[40].empty());
  ASSERT_NE(strip[40], strip[0]);
  checkTimeline(burst, kSeed, strip);
}

}  // namespace
