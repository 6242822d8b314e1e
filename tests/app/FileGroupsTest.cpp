// Whose each group's figures are: every key F5 to F12 plays its file's groups at places of its
// own, and the scene (an off-screen context, fake keys, a clock stepped by hand, a fake watcher
// over a real folder) counts what it draws there, so that two files playing at once stay apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/EffectFiles.h"
#include "app/FileGroups.h"
#include "app/Hud.h"
#include "app/OGL.h"
#include "tests/app/SceneRig.h"
#include "tests/platform/FakeFolderWatcher.h"

namespace {

namespace fs = std::filesystem;

// Every key's places are its own, in order, and a file's groups past the last place of its key
// share that place rather than spill into the next key's.
TEST(FileGroups, EachKeyHasPlacesOfItsOwn) {
  std::vector<bool> taken(PlaceOf(EffectFiles::kLastKey, kPlacesPerKey - 1) + 1);
  for (int32_t key = EffectFiles::kFirstKey; key <= EffectFiles::kLastKey; ++key) {
    for (size_t group = 0; group < kPlacesPerKey; ++group) {
      const size_t place = PlaceOf(key, group);
      ASSERT_LT(place, 256u) << "a particle carries its place in a byte";
      EXPECT_FALSE(taken[place]) << "F" << key << " group " << group;
      taken[place] = true;
      EXPECT_EQ(OwnerOfPlace(place).Key, key);
      EXPECT_EQ(OwnerOfPlace(place).Group, group);
    }
  }
  EXPECT_EQ(PlaceOf(5, 63), PlaceOf(5, kPlacesPerKey - 1));
  EXPECT_EQ(OwnerOfPlace(0).Key, 0) << "the built-in effects'";
  EXPECT_EQ(OwnerOfPlace(taken.size()).Key, 0) << "past the keys'";

  EffectDescription effect;
  effect.Groups.resize(40);
  for (size_t g = 0; g < effect.Groups.size(); ++g)
    effect.Groups[g].Place = static_cast<int32_t>(g);
  const EffectDescription placed = PlacedForKey(effect, 7);
  EXPECT_EQ(static_cast<size_t>(placed.Groups[0].Place + 1), PlaceOf(7, 0))
      << "counted at Place + 1";
  EXPECT_EQ(static_cast<size_t>(placed.Groups[39].Place + 1), PlaceOf(7, kPlacesPerKey - 1));
}

// A shell with a trail that bursts at its death into sparks with trails of their own.
constexpr char kShell[] =
    "[[group]]\ncount = 3\npicture = \"lueur2.png\"\nsize = { divisor = 90 }\n"
    "lifetime = 0.3\nvelocity = [{ between = [-1, 1] }, 4, 0]\n"
    "trail = { length = 0.3, width = 0.1 }\n"
    "on_death = { group = \"spark\", count = 8 }\n"
    "[[group]]\nname = \"spark\"\nchild = true\npicture = \"lumiere1.png\"\n"
    "size = { divisor = 900 }\nlifetime = 2\nvelocity = [{ between = [-2, 2] }, 1, 0]\n"
    "trail = { length = 0.3, width = 0.03 }\n";
constexpr char kGlow[] =
    "[[group]]\ncount = 5\npicture = \"lueur2.png\"\nsize = { divisor = 300 }\nlifetime = 5\n";

class FileGroupsTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override {
    OpenScene();
    folder = fs::temp_directory_path() / ("file-groups-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "F5.toml") << kShell;
    std::ofstream(folder / "F6.toml") << kGlow;
    files = std::make_unique<EffectFiles>(
        folder.string(), watcher, [](const std::string&) {}, [](const std::string&) {}, &clock);
    scene->Files = files.get();
  }
  void TearDown() override {
    scene.reset();
    files.reset();
    fs::remove_all(folder);
  }

  // Each key's figures add up to what the pass drew in all, and that is every quad it drew.
  void expectTheKeysAddUp() {
    const std::vector<TEffets::GroupFigures>& all = scene->Effets->LastGroups;
    TEffets::GroupFigures keys;
    for (int32_t key = EffectFiles::kFirstKey; key <= EffectFiles::kLastKey; ++key) {
      for (const TEffets::GroupFigures& f : FiguresOfKey(all, key)) {
        keys.Particles += f.Particles;
        keys.Children += f.Children;
        keys.TrailQuads += f.TrailQuads;
      }
    }
    const TEffets::GroupFigures total = TotalFigures(all);
    EXPECT_EQ(keys.Particles, total.Particles);
    EXPECT_EQ(keys.Children, total.Children);
    EXPECT_EQ(keys.TrailQuads, total.TrailQuads);
    EXPECT_EQ(total.Particles + total.Children, scene->Effets->QuadsDrawn);
    EXPECT_EQ(total.TrailQuads, scene->Effets->TrailQuadsDrawn);
  }

  fs::path folder;
  FakeFolderWatcher watcher;
  std::unique_ptr<EffectFiles> files;
};

TEST_F(FileGroupsTest, TwoFilesPlayingAreCountedApartAndTheDisplayTellsThemByKey) {
  press(vk::kF1 + 4);  // F5
  for (int i = 0; i < 3; ++i) frame();
  std::vector<TEffets::GroupFigures> f5 = FiguresOfKey(scene->Effets->LastGroups, 5);
  ASSERT_EQ(f5.size(), 1u) << "the shells, before any spark";
  EXPECT_EQ(f5[0].Particles, 3);
  EXPECT_GT(f5[0].TrailQuads, 0);
  std::vector<std::string> lines = GroupLines(scene->Effets->LastGroups);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("group 1: 3 particles, ", 0), 0u) << "one file: no key named";
  expectTheKeysAddUp();

  press(vk::kF1 + 5);  // F6, while F5's shells fly
  for (int i = 0; i < 40 && FiguresOfKey(scene->Effets->LastGroups, 5).size() < 2; ++i) {
    frame();
    expectTheKeysAddUp();
  }
  ASSERT_EQ(FiguresOfKey(scene->Effets->LastGroups, 5).size(), 2u) << "the sparks never came";
  for (int i = 0; i < 5; ++i) frame();  // their trails grow behind them
  expectTheKeysAddUp();
  f5 = FiguresOfKey(scene->Effets->LastGroups, 5);
  ASSERT_EQ(f5.size(), 2u);
  EXPECT_EQ(f5[1].Particles, 0);
  EXPECT_GT(f5[1].Children, 0);
  EXPECT_GT(f5[1].TrailQuads, 0);
  const std::vector<TEffets::GroupFigures> f6 = FiguresOfKey(scene->Effets->LastGroups, 6);
  ASSERT_EQ(f6.size(), 1u);
  EXPECT_EQ(f6[0].Particles, 5);
  EXPECT_EQ(f6[0].Children + f6[0].TrailQuads, 0);
  lines = GroupLines(scene->Effets->LastGroups);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("F6 group 1: 5 particles, ", 0), 0u) << lines.back();
  EXPECT_EQ(lines[lines.size() - 2].rfind("F5 group 2: ", 0), 0u) << lines[lines.size() - 2];

  // The overdraw view's counting pass counts the same way.
  scene->Overdraw = true;
  frame();
  expectTheKeysAddUp();
  EXPECT_EQ(FiguresOfKey(scene->Effets->LastGroups, 6).at(0).Particles, 5);
  EXPECT_GT(FiguresOfKey(scene->Effets->LastGroups, 5).at(1).Children, 0);
}

}  // namespace
