// Effect files bound to F5 to F12: read at start, read again when the watcher says so, and a
// wrong file reported while its key keeps the version before. The scene runs on a real GL
// context with fake keys, a hand-stepped clock and a fake watcher over a real folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
#include "effects/FilePictures.h"
#include "platform/HeadlessGl.h"
#include "platform/InotifyFolderWatcher.h"
#include "services/Clock.h"
#include "tests/app/SceneRig.h"
#include "tests/platform/FakeFolderWatcher.h"
#include "tests/platform/FakeHosts.h"
#include "texture/PngWriter.h"

namespace {

namespace fs = std::filesystem;

// count particles tagged with kind, living for lifetime seconds.
std::string effect(int count, int kind, double lifetime = 1) {
  return "[[group]]\ncount = " + std::to_string(count) + "\nkind = " + std::to_string(kind) +
         "\npicture = \"clign.png\"\nsize = { divisor = 100 }\nlifetime = " +
         std::to_string(lifetime) + "\n";
}

// count particles tagged with kind showing the picture file at path (on line 4, column 11).
std::string ownPicture(const std::string& path, int count, int kind, double lifetime = 1) {
  return "[[group]]\ncount = " + std::to_string(count) + "\nkind = " + std::to_string(kind) +
         "\npicture = \"" + path +
         "\"\nsize = { divisor = 100 }\nlifetime = " + std::to_string(lifetime) + "\n";
}

// The picture file the binding of key shows in its first group, or "".
std::string shownPath(const EffectFiles& files, int key) {
  const EffectDescription* effect = files.Effect(key);
  if (!effect || !effect->Groups[0].Files) return "";
  return effect->Groups[0].Files->Shown.Path;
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
  // A square PNG of one opaque colour.
  void writePicture(const std::string& name, int side, uint8_t red, uint8_t green, uint8_t blue) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < side * side; ++i) rgba.insert(rgba.end(), {red, green, blue, 255});
    std::string error;
    ASSERT_TRUE(WritePng(path(name), side, side, rgba, error)) << error;
  }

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
    for (const ParticleReading& p : scene->Effets->Read()) n += p.Kind == kind ? 1 : 0;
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
  const double age = scene->Effets->ReadOne(0).Age;
  frame();
  EXPECT_GT(scene->Effets->ReadOne(0).Age, age);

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
  EXPECT_EQ(scene->Effets->Held(), 0) << "and all of them die in their time";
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
  const float first = scene->Effets->ReadOne(0).SpinAngle;
  const float second = scene->Effets->ReadOne(1).SpinAngle;
  EXPECT_NE(first, second);
  tap('C');
  tap('R');
  ASSERT_EQ(alive(71), 2);
  EXPECT_EQ(scene->Effets->ReadOne(0).SpinAngle, first) << "the same draws";
  EXPECT_EQ(scene->Effets->ReadOne(1).SpinAngle, second);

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
  EXPECT_EQ(scene->Effets->Held(), 0);
  pressAndRelease(3);
  EXPECT_EQ(scene->Effets->Held(), 123) << "F3 plays its own burst";
  pressAndRelease(6);
  EXPECT_EQ(alive(61), 4);
}

// Without a scene: which files bind which keys as files come, go and break.
TEST_F(EffectFilesTest, FilesBindTheirKeysAsTheyComeAndGo) {
  write("F6.toml", "[[group]]\ncount = 1\npicture = 7\n");
  write("F12.toml", effect(1, 1));
  write("F13.toml", effect(1, 1));
  write("f7.toml", effect(1, 1));
  const auto files = open();
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind(path("F6.toml") + ":3:11: 'picture' must be a picture's name", 0), 0u)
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

// A picture that cannot be read makes the file naming it wrong, with the reader's own reason at
// the line and column of the name, and the key keeps the version before and its picture.
TEST_F(EffectFilesTest, PictureFaultsMakeTheFileWrongAndKeepTheLastGood) {
  writePicture("good.png", 4, 255, 0, 0);
  write("F5.toml", ownPicture("good.png", 1, 5));
  const auto files = open();
  ASSERT_EQ(shownPath(*files, 5), path("good.png"));
  std::ofstream(folder / "empty.png").flush();
  std::ofstream(folder / "damaged.png") << "this is no picture";
  std::ofstream(folder / "cut.png") << std::ifstream(path("good.png")).rdbuf();
  fs::resize_file(folder / "cut.png", 40);
  // A TGA header asking for 5000 x 5000 pixels of 32 bits, and nothing after it.
  const unsigned char huge[18] = {0, 0, 2, 0,    0,    0,    0,    0,  0,
                                  0, 0, 0, 0x88, 0x13, 0x88, 0x13, 32, 8};
  std::ofstream(folder / "huge.tga", std::ios::binary)
      .write(reinterpret_cast<const char*>(huge), sizeof huge);
  fs::create_directories(folder / "folder.png");
  ASSERT_EQ(mkfifo(path("pipe.png").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"missing.png", "no such file"},
      {"empty.png", "empty file"},
      {"damaged.png", "not a PNG file"},
      {"cut.png", "the file ends early"},
      {"huge.tga", "a picture of 5000 x 5000 pixels, more than the 16777216 allowed"},
      {"folder.png", "a folder, not a file"},
      {"pipe.png", "not a regular file"},  // unreadable as a picture whoever runs the test
      {"picture.gif", "not a .bmp, .jpg, .png or .tga file name"},
  };
  for (const auto& c : cases) {
    save("F5.toml", ownPicture(c.name, 2, 6));
    files->Refresh();
    const std::string line = path("F5.toml") + ":4:11: picture '" + path(c.name) + "': " + c.reason;
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.back(), line);
    EXPECT_EQ(files->Problem(5), line);
    EXPECT_EQ(shownPath(*files, 5), path("good.png")) << c.name << ": the last good version";
    ASSERT_NE(files->Effect(5), nullptr);
    EXPECT_EQ(files->Effect(5)->Groups[0].Files->Shown.Loaded->Width(), 4) << "and its picture";
  }
  EXPECT_EQ(problems.size(), std::size(cases));
  if (geteuid() == 0) return;  // root reads every file whatever its mode
  writePicture("locked.png", 4, 0, 0, 255);
  fs::permissions(folder / "locked.png", fs::perms::none);
  save("F5.toml", ownPicture("locked.png", 2, 6));
  files->Refresh();
  EXPECT_EQ(problems.back(), path("F5.toml") + ":4:11: picture '" + path("locked.png") +
                                 "': cannot be opened: Permission denied");
}

// The watcher watches the pictures the bindings name (a missing one too, so that it is seen when
// it comes); a saved picture is read once and rebinds every file that names it; a picture no
// file names any more is no longer watched.
TEST_F(EffectFilesTest, SavedPicturesRebindEveryFileThatNamesThem) {
  fs::create_directories(folder / "pics");
  writePicture("pics/shared.png", 4, 255, 0, 0);
  write("F5.toml", ownPicture("pics/shared.png", 1, 5));
  write("F6.toml", ownPicture("pics/shared.png", 1, 6));
  write("F7.toml", ownPicture("pics/later.png", 1, 7));
  const auto files = open();
  const std::string shared = path("pics/shared.png"), later = path("pics/later.png");
  EXPECT_EQ(files->Pictures().Reads, 2) << "the shared picture once, the missing one once";
  ASSERT_NE(files->Effect(5), nullptr);
  ASSERT_NE(files->Effect(6), nullptr);
  EXPECT_EQ(files->Effect(5)->Groups[0].Files->Shown.Loaded,
            files->Effect(6)->Groups[0].Files->Shown.Loaded);
  EXPECT_EQ(files->Effect(7), nullptr);
  EXPECT_EQ(watcher.watched.size(), 2u);
  EXPECT_TRUE(watcher.Watches(shared));
  EXPECT_TRUE(watcher.Watches(later));

  writePicture("pics/later.png", 2, 0, 0, 255);
  watcher.Report(later);
  files->Refresh();
  ASSERT_NE(files->Effect(7), nullptr) << "the missing picture came: F7 binds";

  const size_t notesBefore = notes.size();
  writePicture("pics/shared.png", 8, 0, 255, 0);
  watcher.Report(shared);
  files->Refresh();
  EXPECT_EQ(files->Pictures().Reads, 4) << "the saved picture read once for both files";
  ASSERT_NE(files->Effect(5), nullptr);
  EXPECT_EQ(files->Effect(5)->Groups[0].Files->Shown.Loaded->Width(), 8);
  EXPECT_EQ(files->Effect(5)->Groups[0].Files->Shown.Loaded,
            files->Effect(6)->Groups[0].Files->Shown.Loaded);
  EXPECT_EQ(std::vector<std::string>(notes.begin() + static_cast<long>(notesBefore), notes.end()),
            (std::vector<std::string>{"F5 plays " + path("F5.toml") + " (1 group, 1 particle)",
                                      "F6 plays " + path("F6.toml") + " (1 group, 1 particle)"}));

  // A picture in the effect folder itself is seen by the folder's own watch, by its name.
  writePicture("beside.png", 4, 255, 0, 0);
  save("F8.toml", ownPicture("beside.png", 1, 8));
  files->Refresh();
  ASSERT_NE(files->Effect(8), nullptr);
  writePicture("beside.png", 16, 0, 255, 0);
  watcher.Report("beside.png");
  files->Refresh();
  EXPECT_EQ(files->Effect(8)->Groups[0].Files->Shown.Loaded->Width(), 16);

  save("F5.toml", effect(1, 5));
  files->Refresh();
  EXPECT_TRUE(watcher.Watches(shared)) << "F6 still shows it";
  fs::remove(folder / "F6.toml");
  watcher.Report("F6.toml");
  files->Refresh();
  EXPECT_FALSE(watcher.Watches(shared)) << "no file names it any more";
  EXPECT_TRUE(watcher.Watches(later));
}

// A picture saved, then removed, then the file broken, while particles of every version fly:
// each particle keeps drawing the picture it was made with (AddressSanitizer watches every
// drawing), a picture goes only once nothing can draw it, and the key keeps its last good one.
TEST_F(EffectFilesSceneTest, PicturesOutliveTheirParticlesThroughSaveRemoveAndBreak) {
  writePicture("puff.png", 8, 255, 0, 0);
  write("F5.toml", ownPicture("puff.png", 3, 51, 1));
  const auto files = open();
  scene->Files = files.get();
  pressAndRelease(5);
  ASSERT_EQ(alive(51), 3);
  std::weak_ptr<CachedPicture> first = files->Effect(5)->Groups[0].Files->Shown.Loaded;
  const TGLTexture* firstTexture = scene->Effets->ReadOne(0).Texture;
  ASSERT_NE(firstTexture, nullptr);
  EXPECT_NE(firstTexture->TextureID, 0u);

  writePicture("puff.png", 8, 0, 255, 0);
  watcher.Report(path("puff.png"));
  pressAndRelease(5);
  ASSERT_EQ(alive(51), 6) << "the new picture from the next press";
  const TGLTexture* secondTexture = scene->Effets->ReadOne(5).Texture;
  EXPECT_NE(secondTexture, firstTexture);
  EXPECT_EQ(scene->Effets->ReadOne(0).Texture, firstTexture) << "the old ones keep theirs";
  std::weak_ptr<CachedPicture> second = files->Effect(5)->Groups[0].Files->Shown.Loaded;
  EXPECT_FALSE(first.expired());

  fs::remove(folder / "puff.png");
  watcher.Report(path("puff.png"));
  frame();
  EXPECT_EQ(files->Problem(5),
            path("F5.toml") + ":4:11: picture '" + path("puff.png") + "': no such file");
  save("F5.toml", "broken");
  frame();
  EXPECT_EQ(files->Problem(5).rfind(path("F5.toml") + ":1:7: ", 0), 0u) << files->Problem(5);
  pressAndRelease(5);
  ASSERT_EQ(alive(51), 9) << "the last good version, with the picture it had";
  EXPECT_EQ(scene->Effets->ReadOne(8).Texture, secondTexture);
  tap('R');
  EXPECT_EQ(alive(51), 12) << "a replay draws it too";

  for (int n = 0; n < 100 && alive(51) > 0; ++n) frame();
  EXPECT_EQ(alive(51), 0);
  EXPECT_TRUE(first.expired()) << "released with its last particle";
  EXPECT_FALSE(second.expired()) << "the key still plays it";
  save("F5.toml", effect(1, 52));
  frame();
  EXPECT_TRUE(second.expired()) << "released once no file names it";
}

// Whatever is made at a key's file, it binds or gets its one line, at start and as it comes;
// only a file really gone lets the key go.
TEST_F(EffectFilesTest, LinksFoldersAndPipesBindOrGetTheirLine) {
  const fs::path work = folder / "work";
  fs::create_directories(work);
  std::ofstream(work / "fire.toml") << effect(4, 4);
  fs::create_symlink("F6.toml", folder / "F6.toml");  // a loop
  fs::create_symlink("work/nothing.toml", folder / "F7.toml");
  const auto files = open();
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                path("F6.toml") + ": cannot read it (Too many levels of symbolic links)",
                path("F7.toml") + ": a link to 'work/nothing.toml', which is not there"}));
  problems.clear();

  fs::create_symlink("work/fire.toml", folder / "F8.toml");
  fs::create_hard_link(work / "fire.toml", folder / "F9.toml");
  fs::create_directory(folder / "F10.toml");
  ASSERT_EQ(mkfifo(path("F11.toml").c_str(), 0644), 0);
  for (const char* name : {"F8.toml", "F9.toml", "F10.toml", "F11.toml"}) watcher.Report(name);
  files->Refresh();
  ASSERT_NE(files->Effect(8), nullptr);
  ASSERT_NE(files->Effect(9), nullptr);
  EXPECT_EQ(notes.back(), "F9 plays " + path("F9.toml") + " (1 group, 4 particles)");
  EXPECT_EQ(problems, (std::vector<std::string>{path("F10.toml") + ": not a file",
                                                path("F11.toml") + ": not a file"}))
      << "a pipe is refused without waiting for a writer";

  // A link's target is watched through the link, and saving it reloads the key once.
  EXPECT_TRUE(watcher.Watches(path("F8.toml")));
  EXPECT_FALSE(watcher.Watches(path("F9.toml")));
  std::ofstream(work / "fire.toml") << effect(1, 5);
  watcher.Report(path("F8.toml"));
  watcher.Report("F8.toml");
  const size_t before = notes.size();
  files->Refresh();
  EXPECT_EQ(notes.size(), before + 1);
  EXPECT_EQ(notes.back(), "F8 plays " + path("F8.toml") + " (1 group, 1 particle)");

  // A link loop renamed over a bound file cannot be read: the last good version stays.
  fs::create_symlink("F8.toml", folder / "F8.part");
  fs::rename(folder / "F8.part", folder / "F8.toml");
  watcher.Report("F8.toml");
  files->Refresh();
  ASSERT_NE(files->Effect(8), nullptr);
  EXPECT_EQ(files->Effect(8)->ParticleCount(), 1);
  EXPECT_EQ(files->Problem(8),
            path("F8.toml") + ": cannot read it (Too many levels of symbolic links)");

  // Made a plain file again: no longer watched as a link. Removed: gone.
  fs::remove(folder / "F8.toml");
  std::ofstream(folder / "F8.toml") << effect(2, 2);
  watcher.Report("F8.toml");
  files->Refresh();
  EXPECT_FALSE(watcher.Watches(path("F8.toml")));
  fs::remove(folder / "F8.toml");
  watcher.Report("F8.toml");
  files->Refresh();
  EXPECT_EQ(files->Effect(8), nullptr);
  EXPECT_EQ(notes.back(), "F8 plays nothing: " + path("F8.toml") + " is gone");
}

// A file read while it is being written reads wrong: that is reported only if it still
// reads wrong a moment later and nothing changed it since.
TEST_F(EffectFilesTest, WrongReadIsReportedOnlyWhenItLasts) {
  ManualClock clock;
  write("F5.toml", effect(3, 3));
  const auto files = std::make_unique<EffectFiles>(
      folder.string(), watcher, [this](const std::string& line) { problems.push_back(line); },
      [this](const std::string& line) { notes.push_back(line); }, &clock);
  save("F5.toml", "");  // truncated, the new text not written yet
  files->Refresh();
  clock.Advance(EffectFiles::kSettleSeconds / 2);
  files->Refresh();
  save("F5.toml", effect(4, 4));  // the write ends
  clock.Advance(EffectFiles::kSettleSeconds);
  files->Refresh();
  EXPECT_TRUE(problems.empty());
  ASSERT_NE(files->Effect(5), nullptr);
  EXPECT_EQ(files->Effect(5)->ParticleCount(), 4);

  save("F5.toml", "[[group]]\ncount = 0\n");  // really wrong
  files->Refresh();
  EXPECT_TRUE(problems.empty()) << "not yet";
  EXPECT_TRUE(files->Problem(5).empty());
  clock.Advance(EffectFiles::kSettleSeconds);
  files->Refresh();
  files->Refresh();
  EXPECT_EQ(problems, std::vector<std::string>{path("F5.toml") +
                                               ":2:9: 'count' must be from 1 to 10000, not 0"});
  EXPECT_EQ(files->Problem(5), problems[0]);
  EXPECT_EQ(files->Effect(5)->ParticleCount(), 4) << "the last good version all along";
}

// Another program writes the file in place in two halves, holding it open between them; the
// first half alone is a good file. It is not bound while held, and the whole is bound once let
// go; a program that keeps a file open without writing has it bound after kHeldSeconds.
TEST_F(EffectFilesTest, AFileHeldOpenForWritingIsNotBoundHalfWritten) {
  ManualClock clock;
  write("F5.toml", effect(3, 3));
  const auto files = std::make_unique<EffectFiles>(
      folder.string(), watcher, [this](const std::string& line) { problems.push_back(line); },
      [this](const std::string& line) { notes.push_back(line); }, &clock);
  const std::string half = effect(1, 1), rest = effect(4, 4);
  const int writer = ::open(path("F5.toml").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  watcher.Report("F5.toml");
  for (int i = 0; i < 10; ++i) {
    files->Refresh();
    clock.Advance(EffectFiles::kSettleSeconds);
    EXPECT_EQ(files->Effect(5)->ParticleCount(), 3) << "the half file was bound";
  }
  ASSERT_EQ(::write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(writer);
  files->Refresh();
  EXPECT_EQ(files->Effect(5)->ParticleCount(), 5) << "the whole, once let go";
  EXPECT_TRUE(problems.empty());

  const int keeper = ::open(path("F5.toml").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(keeper, 0);
  ASSERT_EQ(::write(keeper, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  watcher.Report("F5.toml");
  files->Refresh();
  EXPECT_EQ(files->Effect(5)->ParticleCount(), 5);
  for (double t = 0; t <= EffectFiles::kHeldSeconds; t += EffectFiles::kSettleSeconds) {
    clock.Advance(EffectFiles::kSettleSeconds);
    files->Refresh();
  }
  EXPECT_EQ(files->Effect(5)->ParticleCount(), 1) << "kept open, unchanged, for long";
  ::close(keeper);
}

// The real watcher on a real folder: a link made to a file elsewhere binds at the next frame,
// and saving its target reloads it.
TEST_F(EffectFilesTest, SymbolicLinkBindsAtOnceAndItsTargetReloads) {
  const fs::path work = folder / "work";
  fs::create_directories(work / "Effets");
  ManualClock clock;
  InotifyFolderWatcher inotify((work / "Effets").string(), clock);
  EffectFiles files((work / "Effets").string(), inotify, [](const std::string&) {},
                    [this](const std::string& line) { notes.push_back(line); }, &clock);
  std::ofstream(work / "fire.toml") << effect(2, 2);
  fs::create_symlink(work / "fire.toml", work / "Effets" / "F8.toml");
  files.Refresh();
  ASSERT_NE(files.Effect(8), nullptr);
  EXPECT_EQ(files.Effect(8)->ParticleCount(), 2);
  std::ofstream(work / "fire.toml") << effect(6, 6);
  files.Refresh();
  EXPECT_EQ(files.Effect(8)->ParticleCount(), 6);
}

}  // namespace
