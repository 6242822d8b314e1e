// Children and trails under the playback keys, on the real scene (an off-screen context, fake
// keys, a clock stepped by hand): a shell that bursts at its death into sparks that burst in
// turn, spawned as a key spawns it, against the filmstrip's frames; Left and Home give those
// frames, children and trails included, and r starts it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/OGL.h"
#include "effects/EffectDescription.h"
#include "effects/FileParticle.h"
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
  void spawnShell() {
    scene->LastSpawn.Spawn("F5 shell.toml",
                           [this] { scene->Emission->Start(shell_, VecFromInts(0, 0, 0), "F5"); });
  }

  // Every particle's kind, place, age and opacity, and the length of its trail, exactly.
  std::vector<std::string> live() const {
    std::vector<std::string> all;
    const TListe<TParticule>& list = *scene->Effets->Particles;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TParticule& p = *list.Item(i);
      const auto* file = dynamic_cast<const FileParticle*>(p.Extension.get());
      const size_t trail = file && file->Trail ? file->Trail->Points().size() : 0;
      char state[320];
      std::snprintf(state, sizeof state, "kind %d at %La %La %La age %a alpha %a trail %zu", p.Kind,
                    p.Position.X, p.Position.Y, p.Position.Z, p.Age, p.Alpha, trail);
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
  constexpr int kFrames = 36;
  constexpr uint32_t kSeed = 77;
  RandomSeed = kSeed;
  std::vector<std::vector<std::string>> strip;
  for (int k = 0; k <= kFrames; ++k) {  // the filmstrip's loop
    clock.Set(static_cast<double>(k) / 60);
    if (k == 0) spawnShell();
    inputs.Update();
    scene->Frame();
    strip.push_back(live());
  }
  ASSERT_GT(ofKind(strip[20], 2), 12) << "both shells burst by 0.33 s";
  ASSERT_GT(ofKind(strip[kFrames], 3), 0) << "and their sparks by 0.6 s";
  press('C');

  press(' ');
  RandomSeed = kSeed;
  spawnShell();
  frame();
  for (int n = 0; n < 30; ++n) press(kRight);
  press(kLeft);
  press(kLeft);
  EXPECT_EQ(live(), strip[28]) << "Left: frame 28, sparks and embers as the strip has them";
  press(kHome);
  EXPECT_EQ(live(), strip[0]) << "Home";
  for (int n = 0; n < kFrames; ++n) press(kRight);
  press(kLeft);
  EXPECT_EQ(live(), strip[kFrames - 1]) << "Left after Home and Right to the end";

  // r makes the shells again from the same draws, at the clock's time of the moment; what
  // their children then draw is held by the emitters' own test (same steps, same frames).
  press('C');
  RandomSeed = 1;
  keyboard.down['R'] = true;
  frame();
  keyboard.down['R'] = false;
  EXPECT_EQ(live(), strip[0]) << "r";
}

}  // namespace
