// Effect files bound to F5 to F12: read at start, read again when the watcher says so, and a
// wrong file reported while its key keeps the version before. The scene runs on a real GL
// context with fake keys, a hand-stepped clock and a fake watcher over a real folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/EffectFiles.h"
#include "app/OGL.h"
#include "platform/HeadlessGl.h"
#include "tests/app/SceneRig.h"
#include "tests/platform/FakeFolderWatcher.h"
#include "tests/platform/FakeHosts.h"

namespace {

namespace fs = std::filesystem;

// count particles tagged with kind, living for lifetime seconds.
std::string effect(int count, int kind, double lifetime = 1) {
  return "[[group]]\ncount = " + std::to_string(count) + "\nkind = " + std::to_string(kind) +
         "\npicture = \"clign.png\"\nsize = { divisor = 100 }\nlifetime = " +
         std::to_string(lifetime) + "\n";
}

class EffectFilesFixture {
 protected:
  EffectFilesFixture() {
    folder = fs::temp_directory_path() / ("effect-files-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~EffectFilesFixture() { fs::remove_all(folder); }

  std::unique_ptr<EffectFiles> open() {
    return std::make_unique<EffectFiles>(
        folder.string(), watcher, [this](const std::string& line) { problems.push_back(line); },
        [this](const std::string& line) { notes.push_back(line); });
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
  }
  // A save the watcher has seen.
  void save(const std::string& name, const std::string& text) {
    write(name, text);
    watcher.Report(name);
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }

  fs::path folder;
  FakeFolderWatcher watcher;
  std::vector<std::string> problems;
  std::vector<std::string> notes;
};

class EffectFilesTest : public ::testing::Test, public EffectFilesFixture {};

class EffectFilesSceneTest : public ::testing::Test, public EffectFilesFixture, protected SceneRig {
 protected:
  void SetUp() override { OpenScene(); }

  // One press of F<f>, and the frame in which it goes up again.
  void pressAndRelease(int f) {
    keyboard.down[vk::kF1 + f - 1] = true;
    frame();
    keyboard.down[vk::kF1 + f - 1] = false;
    frame();
  }
  // A tap of a letter key, as the playback keys are read.
  void tap(char capital) {
    keyboard.down[static_cast<uint8_t>(capital)] = true;
    frame();
    keyboard.down[static_cast<uint8_t>(capital)] = false;
  }
  bool shown(const std::string& line) const {
    const std::vector<std::string> lines = scene->Display.Lines(HudFacts{});
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // How many live particles carry each kind.
  int alive(int kind) const {
    int n = 0;
    const TListe<TParticule>& list = *scene->Effets->Particles;
    for (int32_t i = 0; i < list.Count(); ++i) n += list.Item(i)->Kind == kind ? 1 : 0;
    return n;
  }
};

TEST_F(EffectFilesSceneTest, SavedFileIsPlayedAtTheNextPressAndAWrongOneKeepsTheLastGood) {
  write("F5.toml", effect(3, 51, 10));
  const auto files = open();
  scene->Files = files.get();
  EXPECT_EQ(notes,
            std::vector<std::string>{"F5 plays " + path("F5.toml") + " (1 group, 3 particles)"});

  pressAndRelease(5);
  EXPECT_EQ(alive(51), 3);

  save("F5.toml", effect(5, 52));
  pressAndRelease(5);
  EXPECT_EQ(alive(52), 5) << "the new version at the first press after the save";
  EXPECT_EQ(alive(51), 3) << "the particles already alive keep going";
  const double age = scene->Effets->Particles->Item(0)->Age;
  frame();
  EXPECT_GT(scene->Effets->Particles->Item(0)->Age, age);

  save("F5.toml", effect(5, 53) + "lifetime = \n");
  frame();
  const std::string wrong = path("F5.toml") +
                            ":7:12: Error while parsing key-value pair: "
                            "expected value, saw '\\n'";
  EXPECT_EQ(problems, std::vector<std::string>{wrong});
  EXPECT_EQ(files->Problems(), std::vector<std::string>{wrong});
  EXPECT_TRUE(shown(wrong)) << "on the display too";
  pressAndRelease(5);
  EXPECT_EQ(alive(52), 10) << "the last version that was right";
  EXPECT_EQ(alive(53), 0);

  save("F5.toml", effect(2, 53));
  pressAndRelease(5);
  EXPECT_EQ(alive(53), 2) << "mended";
  EXPECT_TRUE(files->Problems().empty());
  EXPECT_FALSE(shown(wrong)) << "gone from the display once mended";
  EXPECT_EQ(problems.size(), 1u);

  clock.Advance(20);
  frame();
  EXPECT_EQ(scene->Effets->Particles->Count(), 0) << "and all of them die in their time";
}

// r replays a file's effect with the same draws; with l on, each loop plays the version on
// disk at that moment.
TEST_F(EffectFilesSceneTest, ReplayRepeatsTheDrawsAndALoopPlaysTheLatestSave) {
  write("F7.toml", effect(2, 71, 0.3) + "spin_angle = { random = [1, 100000] }\n");
  const auto files = open();
  scene->Files = files.get();
  keyboard.down[vk::kF1 + 6] = true;
  frame();
  keyboard.down[vk::kF1 + 6] = false;
  ASSERT_EQ(alive(71), 2);
  EXPECT_EQ(scene->LastSpawn.Name(), "F7 " + path("F7.toml"));
  const float first = scene->Effets->Particles->Item(0)->SpinAngle;
  const float second = scene->Effets->Particles->Item(1)->SpinAngle;
  EXPECT_NE(first, second);
  tap('C');
  tap('R');
  ASSERT_EQ(alive(71), 2);
  EXPECT_EQ(scene->Effets->Particles->Item(0)->SpinAngle, first) << "the same draws";
  EXPECT_EQ(scene->Effets->Particles->Item(1)->SpinAngle, second);

  tap('L');
  save("F7.toml", effect(3, 72, 0.3));
  for (int n = 0; n < 40 && alive(72) == 0; ++n) frame();
  EXPECT_EQ(alive(72), 3) << "the loop after the save plays the new version";
  EXPECT_EQ(alive(71), 0);
}

// A looping file emits from the press of its key until the key is pressed again, which lets
// its particles finish; c ends every emission and clears; the display lists what emits.
TEST_F(EffectFilesSceneTest, LoopingFileRunsUntilItsKeyOrCStopsIt) {
  write("F8.toml",
        "looping = true\n" + effect(20, 81, 0.5) + "emit = { rate = 20, duration = 1 }\n");
  const auto files = open();
  scene->Files = files.get();
  pressAndRelease(8);
  for (int n = 0; n < 40; ++n) frame();  // 1.2 s
  EXPECT_GT(alive(81), 5);
  ASSERT_EQ(scene->Emission->Lines().size(), 1u);
  EXPECT_EQ(scene->Emission->Lines()[0].rfind("emitting: F8 (looping", 0), 0u);

  pressAndRelease(8);
  EXPECT_EQ(scene->Emission->Count(), 0u) << "its key stops it";
  EXPECT_GT(alive(81), 0) << "the particles made finish their lives";
  for (int n = 0; n < 30; ++n) frame();
  EXPECT_EQ(alive(81), 0);

  pressAndRelease(8);
  for (int n = 0; n < 10; ++n) frame();
  EXPECT_EQ(scene->Emission->Count(), 1u) << "pressed again, it starts again";
  tap('C');
  EXPECT_EQ(scene->Emission->Count(), 0u);
  EXPECT_EQ(alive(81), 0);
  for (int n = 0; n < 10; ++n) frame();
  EXPECT_EQ(alive(81), 0) << "nothing emits after c";
}

TEST_F(EffectFilesSceneTest, KeysWithoutAFileAndBuiltInKeysAreUnchanged) {
  write("F6.toml", effect(4, 61));
  const auto files = open();
  scene->Files = files.get();
  for (int f : {5, 7, 8, 9, 10, 11, 12}) pressAndRelease(f);
  EXPECT_EQ(scene->Effets->Particles->Count(), 0);
  pressAndRelease(3);
  EXPECT_EQ(scene->Effets->Particles->Count(), 123) << "F3 plays its own burst";
  pressAndRelease(6);
  EXPECT_EQ(alive(61), 4);
}

// Without a scene: which files bind which keys as files come, go and break.
TEST_F(EffectFilesTest, FilesBindTheirKeysAsTheyComeAndGo) {
  write("F6.toml", "[[group]]\ncount = 1\npicture = \"ball.png\"\n");
  write("F12.toml", effect(1, 1));
  write("F13.toml", effect(1, 1));
  write("f7.toml", effect(1, 1));
  const auto files = open();
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind(path("F6.toml") + ":3:11: unknown picture 'ball.png'", 0), 0u)
      << problems[0];
  EXPECT_EQ(files->Effect(6), nullptr) << "wrong from the start: binds nothing";
  ASSERT_NE(files->Effect(12), nullptr);
  for (int key : {4, 5, 7, 11, 13}) EXPECT_EQ(files->Effect(key), nullptr) << key;

  save("F6.toml", effect(2, 6));
  save("F13.toml", effect(9, 9));
  save("notes.txt", "");
  files->Refresh();
  ASSERT_NE(files->Effect(6), nullptr);
  EXPECT_EQ(files->Effect(6)->ParticleCount(), 2);
  EXPECT_TRUE(files->Problems().empty());
  EXPECT_EQ(files->Effect(13), nullptr);

  fs::remove(folder / "F12.toml");
  watcher.Report("F12.toml");
  files->Refresh();
  EXPECT_EQ(files->Effect(12), nullptr);
  EXPECT_EQ(notes.back(), "F12 plays nothing: " + path("F12.toml") + " is gone");

  // The folder itself changed: every file is read again.
  write("F7.toml", effect(7, 7));
  write("F6.toml", "oops");
  watcher.Report("");
  files->Refresh();
  ASSERT_NE(files->Effect(7), nullptr);
  EXPECT_EQ(files->Effect(7)->ParticleCount(), 7);
  ASSERT_NE(files->Effect(6), nullptr) << "keeps the version before";
  EXPECT_EQ(files->Effect(6)->ParticleCount(), 2);
  ASSERT_EQ(files->Problems().size(), 1u);
  EXPECT_EQ(files->Problems()[0].rfind(path("F6.toml") + ":1:5:", 0), 0u) << files->Problems()[0];
}

}  // namespace
