// Pictures and effect files saved while the program runs, as a careless or hostile user would
// save them: the scene runs on a real GL context with fake keys, a hand-stepped clock and a
// fake watcher over a real folder, and nothing they hold may take it down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/EffectFiles.h"
#include "app/OGL.h"
#include "app/PanelReplay.h"
#include "effects/FilePictures.h"
#include "effects/PictureBudget.h"
#include "maths/Numeric.h"
#include "tests/app/SceneRig.h"
#include "tests/platform/FakeFolderWatcher.h"
#include "texture/ReaderSupport.h"
#include "tools/encoders/Encoders.h"

namespace {

namespace fs = std::filesystem;

Bytes solidPixels(int side, int components) {
  return Bytes(static_cast<size_t>(side * side * components), 200);
}

Bytes goodPng(int side) {
  PngFields png;
  png.width = png.height = static_cast<uint32_t>(side);
  for (int y = 0; y < side; ++y) png.rows.push_back(Bytes(static_cast<size_t>(side) * 4, 200));
  return EncodePng(png);
}

Bytes goodBmp(int side) {
  BmpFields bmp;
  bmp.width = bmp.height = side;
  for (int y = 0; y < side; ++y) bmp.rows.push_back(Bytes(static_cast<size_t>(side) * 3, 90));
  return EncodeBmp(bmp);
}

class HostileFilesTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override {
    OpenScene();
    folder = fs::temp_directory_path() / ("hostile-files-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "pictures");
  }
  void TearDown() override {
    scene.reset();
    files.reset();
    fs::remove_all(folder);
  }

  void open(std::optional<TextureWork> ahead = std::nullopt) {
    files = std::make_unique<EffectFiles>(
        folder.string(), watcher, [this](const std::string& line) { problems.push_back(line); },
        [this](const std::string& line) { notes.push_back(line); }, &clock, ahead);
    scene->Files = files.get();
  }
  // Frames until no file's pictures are being read or made ready (their thread takes real
  // time); the work spent each frame goes to spent.
  void frameUntilBound(std::vector<TextureWork>* spent = nullptr) {
    for (int i = 0; i < 20000; ++i) {
      frame();
      const TextureWork& work = files->LastTextureWork();
      if (spent && (work.Bytes > 0 || work.Textures > 0)) spent->push_back(work);
      if (files->KeyBeingBound() == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "F" << files->KeyBeingBound() << " never bound";
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  void write(const std::string& name, const Bytes& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void writeText(const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
  }
  // Frames enough for a wrong read to be read again once it has settled.
  void settle() {
    for (int i = 0; i < 12; ++i) frame();
  }
  void pressAndRelease(int f) { press(static_cast<uint8_t>(vk::kF1 + f - 1)); }
  int alive() const { return scene->Effets->Held(); }

  fs::path folder;
  FakeFolderWatcher watcher;
  std::unique_ptr<EffectFiles> files;
  std::vector<std::string> problems;
  std::vector<std::string> notes;
};

// Each damaged picture is saved over a good one that the key shows and whose particles fly:
// one line names the file, the line and column and the reason, the key keeps the version before
// with its picture, and the program draws on.
TEST_F(HostileFilesTest, DamagedPicturesSavedWhileRunningAreOneLineEachAndKeepTheLastGood) {
  Bytes jpeg = EncodeJpeg(16, 16, 3, solidPixels(16, 3));
  Bytes badMarker = jpeg;
  badMarker.insert(badMarker.end() - 2, {0xFF, 0x02});  // an unknown marker before the end
  const Bytes png = goodPng(16);
  const Bytes cutPng(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  BmpFields claim;  // a header asking for 32768 x 32768 pixels of 32 bits: 4 GiB
  claim.width = claim.height = 32768;
  claim.bits = 32;
  const Bytes bmp4G = EncodeBmp(claim);
  struct Case {
    const char* name;  // below pictures/
    Bytes good;
    Bytes damaged;
    uint64_t sparseSize;  // the damaged file made this large with a hole, when not 0
    const char* reason;
  };
  const Case cases[] = {
      {"marker.jpg", jpeg, badMarker, 0, "unsupported marker type 0x02"},
      {"cut.png", png, cutPng, 0, "the file ends early"},
      {"claim.bmp", goodBmp(16), bmp4G, 0,
       "a picture of 32768 x 32768 pixels, more than the 16777216 allowed"},
      {"sparse.png", png, png, uint64_t{100} << 30,
       "a file of 107.4 GB, more than any picture of at most 16777216 pixels needs (167.8 MB)"},
      {"padded.png", png, png, uint64_t{50} << 20,
       "a file of 52.4 MB for a picture of 16 x 16 pixels, which needs at most 16.8 MB"},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string picture = std::string("pictures/") + c.name;
    write(picture, c.good);
    writeText("F5.toml", "[[group]]\ncount = 5\nlifetime = 30\npicture = \"" + picture +
                             "\"\nsize = { divisor = 100 }\n");
    watcher.Report("F5.toml");
    settle();
    ASSERT_NE(files->Effect(5), nullptr) << (problems.empty() ? "" : problems.back());
    const std::shared_ptr<CachedPicture> good = files->Effect(5)->Groups[0].Files->Shown.Loaded;
    pressAndRelease(5);
    const int flying = alive();
    ASSERT_GT(flying, 0);
    const size_t before = problems.size();

    write(picture, c.damaged);
    if (c.sparseSize) fs::resize_file(folder / picture, c.sparseSize);
    watcher.Report(path(picture));
    settle();
    ASSERT_EQ(problems.size(), before + 1) << "one line";
    EXPECT_EQ(problems.back(),
              path("F5.toml") + ":4:11: picture '" + path(picture) + "': " + c.reason);
    ASSERT_NE(files->Effect(5), nullptr);
    EXPECT_EQ(files->Effect(5)->Groups[0].Files->Shown.Loaded, good) << "the last good kept";
    EXPECT_EQ(alive(), flying) << "its particles fly on";
    pressAndRelease(5);
    EXPECT_EQ(alive(), flying + 5) << "and the key plays the last good version";
    scene->Effets->Clear();
  }
}

}  // namespace

// One 4096 x 4096 picture named in all 49 grids it splits into (1 to 64 columns and rows by
// powers of two): each grid is a texture a frame, so the file would need gigabytes. It is refused
// with the figure before any texture is made, and the key keeps its version before; the same
// picture in one grid fits.
TEST_F(HostileFilesTest, PicturesOverTheBudgetAreRefusedWithTheFigure) {
  PngFields sheet;
  sheet.width = sheet.height = 4096;
  sheet.colourType = 0;  // grey, 8 bits: a small file, 64 MiB once decoded
  sheet.rows.assign(4096, Bytes(4096, 128));
  write("pictures/sheet.png", EncodePng(sheet));
  std::string grids;
  for (int columns = 1; columns <= 64; columns *= 2) {
    for (int rows = 1; rows <= 64; rows *= 2) {
      grids += "[[group]]\ncount = 1\npicture = { file = \"pictures/sheet.png\", columns = " +
               std::to_string(columns) + ", rows = " + std::to_string(rows) +
               ", fps = 10 }\nsize = { divisor = 1000 }\nlifetime = 1\n";
    }
  }
  const std::string oneGrid =
      "[[group]]\ncount = 1\npicture = { file = \"pictures/sheet.png\", columns = 64, rows = 64, "
      "fps = 10 }\nsize = { divisor = 1000 }\nlifetime = 1\n";
  writeText("F5.toml", oneGrid);
  open();
  ASSERT_NE(files->Effect(5), nullptr) << (problems.empty() ? "" : problems.back());
  EXPECT_EQ(files->PictureBytes(), uint64_t{4096} * 4096 * 4 + 4096 * TextureBytes(64, 64))
      << "the pixels kept, and 4,096 frames of 64 x 64";

  writeText("F5.toml", grids);
  watcher.Report("F5.toml");
  settle();
  ASSERT_EQ(problems.size(), 1u);
  constexpr int kOverAt = 15;  // groups before the one that goes over, each of five lines
  EXPECT_EQ(problems.back(),
            path("F5.toml") + ":" + std::to_string(3 + 5 * kOverAt) +
                ":20: its pictures need 3.4 GB in memory; the budget for the pictures of all "
                "bound effect files is 1 GiB")
      << "the figure, at the group that went over";
  ASSERT_NE(files->Effect(5), nullptr);
  EXPECT_EQ(files->Effect(5)->Groups.size(), 1u) << "the last good version kept";
  EXPECT_LE(files->PictureBytes(), kPictureBudgetBytes);
}

// The bound files' pictures count every picture a group chooses from and its trail's picture,
// each once: three pictures of 16 x 16, each shown whole, with their mipmaps.
TEST_F(HostileFilesTest, ChosenAndTrailPicturesCountTowardTheBudget) {
  for (const char* name : {"pictures/a.bmp", "pictures/b.bmp", "pictures/t.bmp"}) {
    write(name, goodBmp(16));
  }
  writeText("F5.toml",
            "[[group]]\ncount = 1\npicture = { choose = [\"pictures/a.bmp\", \"pictures/b.bmp\", "
            "\"pictures/a.bmp\"] }\nsize = { divisor = 100 }\nlifetime = 1\n"
            "trail = { length = 0.2, width = 0.1, picture = \"pictures/t.bmp\" }\n");
  open();
  ASSERT_NE(files->Effect(5), nullptr) << (problems.empty() ? "" : problems.back());
  EXPECT_EQ(files->PictureBytes(), 3 * (uint64_t{16} * 16 * 4 + TextureBytes(16, 16)));
}

// The same bytes saved again, or the picture only touched (as a change of its folder reports
// it), read nothing and rebind nothing: the key keeps the very picture and its textures. Other
// bytes of the same size are read.
TEST_F(HostileFilesTest, SameBytesReuseThePictureAndOtherBytesAreRead) {
  const Bytes bmp = goodBmp(16);
  write("pictures/p.bmp", bmp);
  writeText("F5.toml",
            "[[group]]\ncount = 1\npicture = \"pictures/p.bmp\"\n"
            "size = { divisor = 100 }\nlifetime = 1\n");
  open();
  ASSERT_NE(files->Effect(5), nullptr);
  Bytes changed = bmp;
  changed.back() ^= 1;  // a pixel: the same size, other bytes
  struct Case {
    const char* what;
    std::function<void()> change;
    bool read;
  };
  const Case cases[] = {
      {"saved with the same bytes", [&] { write("pictures/p.bmp", bmp); }, false},
      {"touched",
       [&] {
         fs::last_write_time(folder / "pictures/p.bmp",
                             fs::file_time_type::clock::now() + std::chrono::seconds(5));
       },
       false},
      {"other bytes of the same size", [&] { write("pictures/p.bmp", changed); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<CachedPicture> before = files->Effect(5)->Groups[0].Files->Shown.Loaded;
    const int64_t reads = files->Pictures().Reads;
    const size_t noted = notes.size();
    c.change();
    watcher.Report(path("pictures/p.bmp"));
    settle();
    EXPECT_EQ(files->Pictures().Reads, reads + (c.read ? 1 : 0));
    EXPECT_EQ(notes.size(), noted + (c.read ? 1 : 0)) << "rebound only when read";
    EXPECT_EQ(files->Effect(5)->Groups[0].Files->Shown.Loaded == before, !c.read);
  }
}

constexpr char kLooping[] =
    "looping = true\n[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n"
    "lifetime = 1\nemit = { rate = 40, duration = 0.5 }\n";

// An emitter belongs to its key: a file removed, or renamed to another key, ends the emission
// its key started, as pressing the key would; the key it was renamed to starts its own.
TEST_F(HostileFilesTest, EmittersEndWithTheirFileRemovedOrRenamed) {
  writeText("F5.toml", kLooping);
  writeText("F6.toml", kLooping);
  open();
  pressAndRelease(5);
  pressAndRelease(6);
  ASSERT_EQ(scene->Emission->Count(), 2u);

  fs::remove(folder / "F5.toml");
  watcher.Report("F5.toml");
  frame();
  EXPECT_FALSE(scene->Emission->Looping("F5")) << "removed";
  EXPECT_TRUE(scene->Emission->Looping("F6"));

  fs::rename(folder / "F6.toml", folder / "F7.toml");
  watcher.Report("F6.toml");
  watcher.Report("F7.toml");
  frame();
  EXPECT_EQ(scene->Emission->Count(), 0u) << "renamed away";
  ASSERT_NE(files->Effect(7), nullptr);
  pressAndRelease(7);
  EXPECT_EQ(scene->Emission->Count(), 1u) << "F7 starts its own";
  pressAndRelease(7);
  EXPECT_EQ(scene->Emission->Count(), 0u) << "and stops it";
  for (int k = 0; k < 60; ++k) frame();
  EXPECT_EQ(alive(), 0) << "no emitter left behind";
}

// Home replays the last effect alone: an emission of another key ends with its particles, so no
// line says it emits while it makes nothing.
TEST_F(HostileFilesTest, HomeLeavesNoEmitterThatClaimsToEmit) {
  writeText("F5.toml", kLooping);
  open();
  pressAndRelease(5);
  for (int k = 0; k < 20; ++k) frame();
  pressAndRelease(3);
  keyboard.down[0x24] = true;  // Home
  frame();
  keyboard.down[0x24] = false;
  frame();
  EXPECT_EQ(scene->Emission->Count(), 0u);
  EXPECT_TRUE(scene->Emission->Lines().empty());
  for (int32_t i = 0; i < scene->Effets->Held(); ++i) {
    EXPECT_FALSE(scene->Effets->ReadOne(i).FromFile) << "F3's particles alone";
  }
}

// Every live particle's place, look and age, to compare two runs field by field.
std::vector<std::string> particleStates(const TEffets& effets) {
  std::vector<std::string> all;
  for (int32_t i = 0; i < effets.Held(); ++i) {
    const ParticleReading p = effets.ReadOne(i);
    char state[300];
    std::snprintf(state, sizeof state, "%a %a %a size %a %a age %a alpha %a waiting %d",
                  static_cast<double>(p.Position.X), static_cast<double>(p.Position.Y),
                  static_cast<double>(p.Position.Z), p.Width, p.Height, p.Age, p.Alpha, p.Waiting);
    all.push_back(state);
  }
  return all;
}

// The filmstrip's clock for an emitting effect: spawned at 0 and drawn at k / 60 s for frame
// k, the emission run before each frame's particles, as tools/filmstrip makes it. Paused, 61
// Rights and one Left give frame 60's particles, each where the strip has it (they used to be
// made all at once, at one point).
TEST_F(HostileFilesTest, LeftOnAnEmittingEffectGivesTheFilmstripsFrame) {
  writeText("F5.toml",
            "[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\nlifetime = 3\n"
            "velocity = [{ random = [-5, 6] }, 2, 0]\ndraws = [\"velocity.x\"]\n"
            "emit = { rate = 100, duration = 2 }\n");
  open();
  constexpr int kFrames = 62;
  constexpr uint32_t kSeed = 4321;
  constexpr uint8_t kF5 = 0x74;
  RandomSeed = kSeed;
  std::vector<std::vector<std::string>> strip;
  for (int k = 0; k <= kFrames; ++k) {
    clock.Set(static_cast<double>(k) / 60);
    keyboard.down[kF5] = k == 0;
    inputs.Update();
    scene->Frame();
    strip.push_back(particleStates(*scene->Effets));
  }
  keyboard.down[kF5] = false;
  ASSERT_GT(strip[60].size(), 50u);

  press('C');
  press(' ');
  RandomSeed = kSeed;
  press(kF5);
  for (int n = 0; n < 61; ++n) press(0x27);  // Right
  press(0x25);                               // Left
  EXPECT_EQ(particleStates(*scene->Effets), strip[60]);
}

// 20,000 particles of a file, small: a frame draws 4,000 of them, spread through the list, says
// so on the display, and c clears them in the next frame; 200 that each cover the window are
// held to the budget's windows of pixels. The built-in effects alone are drawn whole, with no
// such line.
TEST_F(HostileFilesTest, DrawingBudgetHoldsFileParticlesAndSaysSo) {
  const std::string puffs =
      "[[group]]\ncount = 10000\npicture = \"lueur2.png\"\nsize = { divisor = 450 }\n"
      "lifetime = 30\nmax_alpha = 0.05\nblend = \"alpha\"\n";
  writeText("F5.toml", puffs + puffs);
  open();
  ASSERT_NE(files->Effect(5), nullptr) << (problems.empty() ? "" : problems.back());
  const auto lines = [&] { return scene->Display.Lines(HudFacts{}); };
  const std::string cut = "drawn 4,000 of 20,000 file particles: over the drawing budget";
  pressAndRelease(3);
  EXPECT_EQ(scene->Effets->LastPass.Added, 0);
  const std::vector<std::string> before = lines();
  EXPECT_EQ(std::find(before.begin(), before.end(), cut), before.end());

  pressAndRelease(5);
  EXPECT_EQ(scene->Effets->LastPass.Added, 20000);
  EXPECT_EQ(scene->Effets->LastPass.Drawn, 4000);
  const std::vector<std::string> shown = lines();
  EXPECT_NE(std::find(shown.begin(), shown.end(), cut), shown.end());

  keyboard.down['C'] = true;
  frame();
  keyboard.down['C'] = false;
  EXPECT_EQ(scene->Effets->Held(), 0) << "c at the next frame";
  frame();
  const std::vector<std::string> after = lines();
  EXPECT_EQ(std::find(after.begin(), after.end(), cut), after.end()) << "the line goes with them";

  // 200 puffs, each over the whole window: 200 windows of pixels, the budget's of them drawn.
  writeText("F5.toml",
            "[[group]]\ncount = 200\npicture = \"lueur2.png\"\nsize = { divisor = 0.1 }\n"
            "lifetime = 30\nmax_alpha = 0.05\nblend = \"alpha\"\n");
  watcher.Report("F5.toml");
  frame();
  pressAndRelease(5);
  EXPECT_EQ(scene->Effets->LastPass.Added, 200);
  const int32_t budget = static_cast<int32_t>(kMostFileWindowsDrawn);
  EXPECT_EQ(scene->Effets->LastPass.Drawn, budget);
  const std::vector<std::string> windows = lines();
  EXPECT_NE(std::find(windows.begin(), windows.end(),
                      "drawn " + std::to_string(budget) +
                          " of 200 file particles: over the drawing budget"),
            windows.end());
}

// One file of 20,000 particles on every key from F5 to F12, all pressed in one frame: F5 makes
// its 20,000 and the others nothing, the last saying so, as the particles of every file count
// toward one bound. They die together in one frame, and a press then makes them all again.
TEST_F(HostileFilesTest, PressesOfEveryKeyKeepToTheOneBoundOfLiveParticles) {
  const std::string puffs =
      "[[group]]\ncount = 10000\npicture = \"lueur2.png\"\nsize = { divisor = 450 }\n"
      "lifetime = 0.3\n";
  for (int key = 5; key <= 12; ++key) writeText("F" + std::to_string(key) + ".toml", puffs + puffs);
  open();
  for (int key = 5; key <= 12; ++key) ASSERT_NE(files->Effect(key), nullptr) << key;
  for (int key = 5; key <= 12; ++key) keyboard.down[vk::kF1 + key - 1] = true;
  frame();
  for (int key = 5; key <= 12; ++key) keyboard.down[vk::kF1 + key - 1] = false;
  frame();
  EXPECT_EQ(alive(), Emitters::kMostLive);
  EXPECT_EQ(scene->Emission->Presses().Unmade, 7 * 20000);
  const std::vector<std::string> lines = scene->Facts().Emitting;
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "F12 made 0 of its 20000 particles: the effect files' particles are at "
                      "their bound of 20000 alive"),
            lines.end());
  for (int k = 0; k < 12 && alive() > 0; ++k) frame();
  EXPECT_EQ(alive(), 0);
  EXPECT_EQ(scene->Effets->AddedAlive(), 0);
  pressAndRelease(6);
  EXPECT_EQ(alive(), 20000);
}

// 400 small particles thrown outwards, each drawing a trail 16 units wide: their quads are far
// within the budget but their strips are not. The overdraw view's count of the pixels really
// drawn stays within its fifth of the budget's windows, and the scene draws a share of them and
// says so.
TEST_F(HostileFilesTest, TrailsCountTowardTheDrawingBudget) {
  writeText("F5.toml",
            "[[group]]\ncount = 400\npicture = \"lueur2.png\"\nsize = { divisor = 450 }\n"
            "lifetime = 30\nvelocity = { speed = 10, rise = 0, heading = { between = [0, 360] }, "
            "elevation = 0 }\ntrail = { length = 2, width = 16 }\n");
  open();
  ASSERT_NE(files->Effect(5), nullptr) << (problems.empty() ? "" : problems.back());
  scene->Overdraw = true;
  pressAndRelease(5);
  for (int k = 0; k < 70; ++k) frame();  // the trails grow to their 2 s
  const OverdrawFigures& drawn = scene->Layers;
  std::printf("overdraw view: %d of 400 drawn, %.1f windows counted, %.2f drawn (%s)\n",
              scene->Effets->LastPass.Drawn, static_cast<double>(scene->Effets->LastPass.Windows),
              drawn.CoveredShare * drawn.MeanLayers, DescribeOverdraw(drawn).c_str());
  const double budget = static_cast<double>(kMostFileWindowsDrawn);
  EXPECT_GT(scene->Effets->LastPass.Windows, budget) << "the strips are counted";
  EXPECT_LT(scene->Effets->LastPass.Drawn, 400 / 5);
  EXPECT_LE(drawn.CoveredShare * drawn.MeanLayers, budget / 5)
      << "windows of pixels counted in the stencil: " << DescribeOverdraw(drawn);
  EXPECT_GT(drawn.CoveredShare, 0) << "some trails are drawn";

  scene->Overdraw = false;
  frame();
  const TEffets::PassFigures& pass = scene->Effets->LastPass;
  EXPECT_EQ(pass.Added, 400);
  EXPECT_LT(pass.Drawn, 400);
  EXPECT_LE(pass.Windows * pass.Drawn / pass.Added, budget + budget / pass.Drawn)
      << "an even spread of them, about the budget's windows";
  const std::vector<std::string> shown = scene->Display.Lines(HudFacts{});
  EXPECT_NE(std::find(shown.begin(), shown.end(),
                      "drawn " + std::to_string(pass.Drawn) +
                          " of 400 file particles: over the drawing budget"),
            shown.end());
}

namespace {

// A grey picture of side x side, each byte the value: a small file however large.
Bytes greyPng(int side, uint8_t value) {
  PngFields png;
  png.width = png.height = static_cast<uint32_t>(side);
  png.colourType = 0;
  png.rows.assign(static_cast<size_t>(side), Bytes(static_cast<size_t>(side), value));
  return EncodePng(png);
}

// What the pictures the effect names hold now, each once.
uint64_t heldBy(const EffectDescription& effect) {
  std::set<const CachedPicture*> seen;
  uint64_t bytes = 0;
  for (const EffectGroup& group : effect.Groups) {
    const GroupPictures& files = *group.Files;
    for (const PictureFile* file : {&files.Shown, &files.Sizing, &files.Trail}) {
      if (file->Loaded && seen.insert(file->Loaded.get()).second) bytes += file->Loaded->Bytes();
    }
  }
  return bytes;
}

}  // namespace

// Made ahead, as the program makes them: a file saved while the program runs has its pictures
// read on their own thread and its textures made a slice a frame, never more than the frame's
// work (a band of rows, a number of frames), while its key plays the version before. It binds
// once every texture is made, so its press makes none; an edit that names the same pictures
// binds at once.
TEST_F(HostileFilesTest, TexturesAreMadeASliceAFrameBeforeTheFileBinds) {
  write("pictures/whole.png", goodPng(64));  // 16 KiB as a texture: 256 bytes a row
  write("pictures/book.png", goodPng(64));   // 4 x 4 frames of 16 x 16, 1 KiB each
  writeText("F5.toml",
            "[[group]]\ncount = 1\npicture = \"6.png\"\nsize = { divisor = 100 }\n"
            "lifetime = 30\n");
  constexpr TextureWork kWork{3000, 3};  // 11 rows of the whole picture, not whole frames
  open(kWork);
  ASSERT_NE(files->Effect(5), nullptr);
  writeText("F5.toml",
            "[[group]]\ncount = 2\npicture = \"pictures/whole.png\"\nsize = { divisor = 100 }\n"
            "lifetime = 30\n[[group]]\ncount = 2\npicture = { file = \"pictures/book.png\", "
            "columns = 4, rows = 4, fps = 10 }\nsize = { divisor = 100 }\nlifetime = 30\n");
  watcher.Report("F5.toml");
  frame();
  ASSERT_EQ(files->KeyBeingBound(), 5);
  EXPECT_EQ(files->Effect(5)->Groups.size(), 1u) << "the version before plays meanwhile";
  std::vector<TextureWork> spent;
  frameUntilBound(&spent);
  ASSERT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(files->Effect(5)->Groups.size(), 2u);
  int64_t bytes = 0, textures = 0;
  for (const TextureWork& work : spent) {
    // The whole picture's level, which the GL clears in one step, is more than a frame's work:
    // it is made alone in a frame. Every other step keeps within the frame's work.
    EXPECT_TRUE(work.Bytes <= kWork.Bytes || work.Bytes == 64 * 64 * 4) << work.Bytes;
    EXPECT_LE(work.Textures, kWork.Textures);
    bytes += work.Bytes;
    textures += work.Textures;
  }
  EXPECT_EQ(bytes, 2 * 2 * 64 * 64 * 4)
      << "the levels of the whole picture and the sixteen frames, then their pixels, once each";
  EXPECT_EQ(textures, 1 + 16);
  EXPECT_GE(spent.size(), 16u / 3) << "spread over frames";

  const uint64_t made = heldBy(*files->Effect(5));
  pressAndRelease(5);
  EXPECT_EQ(alive(), 4);
  EXPECT_EQ(heldBy(*files->Effect(5)), made) << "the press made no texture";

  // An edit of the file alone (as the panel saves one) names pictures read and made already:
  // it binds in the very frame that sees it, so a replay of the edit plays the edit.
  writeText("F5.toml",
            "[[group]]\ncount = 3\npicture = \"pictures/whole.png\"\nsize = { divisor = 100 }\n"
            "lifetime = 30\n[[group]]\ncount = 2\npicture = { file = \"pictures/book.png\", "
            "columns = 4, rows = 4, fps = 10 }\nsize = { divisor = 100 }\nlifetime = 30\n");
  watcher.Report("F5.toml");
  frame();
  EXPECT_EQ(files->KeyBeingBound(), 0);
  EXPECT_EQ(files->Effect(5)->Groups[0].Count, 3);
}

// The panel's replay after a change that names a picture not read yet (one just picked) waits
// while the key is being bound, and plays the new version in the frame it binds. A replay of
// another key plays at once, and a later replay asked meanwhile takes the place of the first.
TEST_F(HostileFilesTest, ThePanelsReplayOfAPictureNotReadYetPlaysItOnceItBinds) {
  write("pictures/picked.png", goodPng(64));
  writeText("F5.toml",
            "[[group]]\ncount = 1\npicture = \"6.png\"\nsize = { divisor = 100 }\n"
            "lifetime = 30\n");
  open(TextureWork{2048, 3});
  ASSERT_NE(files->Effect(5), nullptr);
  writeText("F5.toml",
            "[[group]]\ncount = 1\npicture = \"pictures/picked.png\"\nsize = { divisor = 100 }"
            "\nlifetime = 30\n");
  watcher.Report("F5.toml");
  frame();
  ASSERT_EQ(files->KeyBeingBound(), 5);
  ReplayAfterBinding replay;
  EXPECT_FALSE(replay.Next(InspectorReplay{5, 7}, files->KeyBeingBound()));
  EXPECT_FALSE(replay.Next(InspectorReplay{5, 8}, files->KeyBeingBound()));
  const std::optional<InspectorReplay> other = replay.Next(std::nullopt, 6);
  ASSERT_TRUE(other) << "not held for another key's binding";
  EXPECT_FALSE(replay.Waiting());
  EXPECT_FALSE(replay.Next(InspectorReplay{5, 9}, files->KeyBeingBound()));

  std::optional<InspectorReplay> played;
  int frames = 1;
  for (; frames < 20000 && !played; ++frames) {
    frame();
    played = replay.Next(std::nullopt, files->KeyBeingBound());
    if (!played) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(played) << "never played";
  EXPECT_EQ(played->Seed, 9u) << "the latest replay asked";
  EXPECT_GT(frames, 16 / 2) << "its level in a frame, then 8 rows a frame";
  ASSERT_TRUE(problems.empty()) << problems.front();
  const EffectGroup& group = files->Effect(5)->Groups.at(0);
  ASSERT_TRUE(group.Files && group.Files->Shown.Loaded);
  EXPECT_EQ(group.Files->Shown.Loaded->Path(), path("pictures/picked.png"))
      << "the replay plays the version the change made";
}

// A picture saved again while particles of its earlier version live: both versions would be in
// memory, so the earlier one counts toward the budget for what it holds. Over it, the new
// version waits with one line that says why, the key playing the earlier one; once those
// particles are gone (c), it binds by itself. Memory never holds more than the budget's pictures.
TEST_F(HostileFilesTest, PicturesThatLiveParticlesStillShowCountTowardTheBudget) {
  write("pictures/sheet.png", greyPng(4096, 100));
  std::string text;  // eight grids of frames whose sides are powers of two: 64 MiB each
  for (const auto& [columns, rows] :
       {std::pair{1, 1}, {2, 2}, {4, 4}, {8, 8}, {16, 16}, {32, 32}, {64, 64}, {1, 2}}) {
    text += "[[group]]\ncount = 1\npicture = { file = \"pictures/sheet.png\", columns = " +
            std::to_string(columns) + ", rows = " + std::to_string(rows) +
            ", fps = 10 }\nsize = { divisor = 1000 }\nlifetime = 30\n";
  }
  writeText("F5.toml", text);
  open(TextureWork{});
  ASSERT_NE(files->Effect(5), nullptr) << (problems.empty() ? "" : problems.back());
  // Only looked at: a holder here would count as one more.
  const CachedPicture* first = files->Effect(5)->Groups[0].Files->Shown.Loaded.get();
  constexpr uint64_t kOne = uint64_t{9} << 26;  // the pixels and eight grids: 576 MiB
  ASSERT_EQ(first->Bytes(), kOne) << "every texture made before the first frame";
  pressAndRelease(5);
  ASSERT_EQ(alive(), 8);

  write("pictures/sheet.png", greyPng(4096, 200));
  watcher.Report(path("pictures/sheet.png"));
  frameUntilBound();
  settle();
  frameUntilBound();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems.back(), path("F5.toml") + ":33:20: its pictures need " + BytesInWords(kOne) +
                                 " in memory beside the " + BytesInWords(kOne) +
                                 " of pictures that live particles still show; the budget for "
                                 "the pictures of all bound effect files is 1 GiB; it is read "
                                 "again once those particles are gone");
  EXPECT_EQ(files->Effect(5)->Groups[0].Files->Shown.Loaded.get(), first) << "the earlier one";
  EXPECT_LE(files->PictureBytes() + files->HeldPictureBytes(), kPictureBudgetBytes);
  pressAndRelease(5);
  frameUntilBound();
  EXPECT_EQ(problems.size(), 1u) << "a press of the earlier version asks nothing again";

  const size_t noted = notes.size();
  scene->Effets->Clear();
  frame();
  frameUntilBound();
  EXPECT_EQ(notes.size(), noted + 1) << "bound once they are gone";
  ASSERT_NE(files->Effect(5)->Groups[0].Files->Shown.Loaded.get(), first);
  EXPECT_EQ(files->Effect(5)->Groups[0].Files->Shown.Loaded->Bytes(), kOne);
  EXPECT_EQ(files->HeldPictureBytes(), 0u);
  EXPECT_EQ(problems.size(), 1u);
}
