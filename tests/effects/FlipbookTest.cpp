// Flipbooks on a real GL context: which frame a particle shows on a clock stepped by hand, the
// frames cut in reading order from upright and turned pictures, and frames that never take a
// colour of their neighbours at any size.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effects/EffectRecipe.h"
#include "effects/FilePictures.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "texture/PngWriter.h"

namespace {

namespace fs = std::filesystem;
using Rgba = std::array<uint8_t, 4>;

// A picture of columns x rows frames of side x side pixels, each frame of one colour, in
// reading order; the pixels top row first.
std::vector<uint8_t> gridPixels(int columns, int rows, int side, const std::vector<Rgba>& colours) {
  const int width = columns * side;
  std::vector<uint8_t> rgba(static_cast<size_t>(width * rows * side) * 4);
  for (int y = 0; y < rows * side; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba& c = colours[static_cast<size_t>((y / side) * columns + x / side)];
      std::copy(c.begin(), c.end(), rgba.begin() + (y * width + x) * 4);
    }
  }
  return rgba;
}

// The same grid as an uncompressed 32-bit TGA stored the usual way, bottom row first.
void writeTga(const fs::path& path, int columns, int rows, int side,
              const std::vector<Rgba>& colours) {
  const int width = columns * side, height = rows * side;
  const std::vector<uint8_t> rgba = gridPixels(columns, rows, side, colours);
  std::vector<uint8_t> file = {0,
                               0,
                               2,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               static_cast<uint8_t>(width),
                               0,
                               static_cast<uint8_t>(height),
                               0,
                               32,
                               8};
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[static_cast<size_t>(y * width + x) * 4];
      file.insert(file.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The texels of a texture's first level.
std::vector<uint8_t> texels(const TGLTexture& texture) {
  glBindTexture(GL_TEXTURE_2D, texture.TextureID);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height) * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

class FlipbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    folder_ = fs::temp_directory_path() / ("flipbook-test-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    effets_ = std::make_unique<TEffets>(clock_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void writePng(const std::string& name, int columns, int rows, int side,
                const std::vector<Rgba>& colours) {
    std::string error;
    ASSERT_TRUE(WritePng((folder_ / name).string(), columns * side, rows * side,
                         gridPixels(columns, rows, side, colours), error))
        << error;
  }

  // The effect read and its pictures loaded, as the effect files do it.
  EffectDescription read(const std::string& text) {
    EffectDescription description;
    EffectFileError error;
    const std::string file = (folder_ / "F5.toml").string();
    EXPECT_TRUE(ReadEffectDescription(text, file, description, error)) << error.Describe();
    EXPECT_TRUE(LoadEffectPictures(description, file, cache_, error)) << error.Describe();
    return description;
  }

  // The frame each live particle of that kind shows, by its texture.
  std::vector<int> framesShown(int kind, const FrameTextures& frames) const {
    std::vector<int> shown;
    for (const ParticleReading& p : effets_->Read()) {
      if (p.Kind != kind) continue;
      int found = -1;
      for (size_t f = 0; f < frames.size(); ++f) {
        if (frames[f].get() == p.Texture) found = static_cast<int>(f);
      }
      shown.push_back(found);
    }
    return shown;
  }

  HeadlessGl gl_{256, 256};
  ManualClock clock_{0};
  fs::path folder_;
  PictureCache cache_;
  std::unique_ptr<TEffets> effets_;
};

// Textures made ahead go a slice at a time, each slice within its work: a band of rows of the
// whole picture, a number of frames, or bands of a frame. A texture's empty level, which the GL
// clears in one step, counts too: when it is more than a slice's work it is a slice alone.
// Made so, they hold what made at once holds, and asking for them then makes nothing more.
TEST_F(FlipbookTest, TexturesMadeInSlicesKeepToEachSlicesWork) {
  std::vector<Rgba> colours;
  for (uint8_t k = 0; k < 8; ++k) colours.push_back({static_cast<uint8_t>(30 * k), 0, 0, 255});
  writePng("grid.png", 4, 2, 16, colours);  // 64 x 32: 256 bytes a row, frames of 16 x 16
  struct Case {
    const char* what;
    int32_t columns;  // 0: the whole picture
    TextureWork work;
    int calls;
  };
  const Case cases[] = {
      {"the whole picture, its level then 8 rows a slice", 0, {2048, INT64_MAX}, 1 + 4},
      {"the grid, 3 frames a slice", 4, {INT64_MAX, 3}, 3},
      {"the grid, a frame's level then half a frame a slice", 4, {512, INT64_MAX}, 8 * 3},
      {"the grid, a level and its pixels then the next level waits", 4, {3000, INT64_MAX}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureCache cache;
    std::string reason;
    const std::shared_ptr<CachedPicture> picture =
        cache.Load((folder_ / "grid.png").string(), reason);
    ASSERT_NE(picture, nullptr) << reason;
    const int32_t rows = c.columns == 0 ? 0 : 2;
    int calls = 0;
    bool made = false;
    while (!made && calls < 100) {
      TextureWork work = c.work;
      made = picture->Prepare(c.columns, rows, work);
      ++calls;
      const int64_t level = c.columns == 0 ? 64 * 32 * 4 : 16 * 16 * 4;
      EXPECT_TRUE(work.Bytes >= 0 || c.work.Bytes - work.Bytes == level)
          << "within its work, or a level alone: " << c.work.Bytes - work.Bytes;
      EXPECT_GE(work.Textures, 0);
    }
    EXPECT_EQ(calls, c.calls);
    if (c.columns == 0) {
      const GLuint name = picture->Whole()->TextureID;
      EXPECT_EQ(texels(*picture->Whole()).size(), 64u * 32 * 4);
      EXPECT_EQ(picture->Whole()->TextureID, name) << "made once";
      continue;
    }
    const FrameTextures& frames = picture->Frames(4, 2);
    ASSERT_EQ(frames.size(), 8u) << "no frame more";
    for (size_t k = 0; k < frames.size(); ++k) {
      const std::vector<uint8_t> seen = texels(*frames[k]);
      ASSERT_EQ(seen.size(), 16u * 16 * 4);
      EXPECT_EQ(seen[0], colours[k][0]) << "frame " << k << ", its top left";
      EXPECT_EQ(seen[seen.size() - 4], colours[k][0]) << "frame " << k << ", its bottom right";
    }
  }
}

std::vector<Rgba> eightColours() {
  std::vector<Rgba> colours;
  for (uint8_t k = 0; k < 8; ++k) colours.push_back({static_cast<uint8_t>(30 * k), 0, 0, 255});
  return colours;
}

// A particle's frame at its age, by frames a second or over its life, looped or held, offset
// by its start frame; each update on a clock stepped 0.03 s a frame.
TEST_F(FlipbookTest, ParticlesShowTheFrameOfTheirAge) {
  writePng("grid.png", 4, 2, 4, eightColours());
  const std::string grid = "file = \"grid.png\", columns = 4, rows = 2";
  const auto group = [](int kind, const std::string& picture, double lifetime) {
    return "[[group]]\ncount = 1\nkind = " + std::to_string(kind) + "\npicture = { " + picture +
           " }\nsize = { divisor = 100 }\nlifetime = " + std::to_string(lifetime) + "\n";
  };
  const EffectDescription effect = read(
      group(1, grid + ", frames = 6, fps = 10", 5) + group(2, grid + ", over_life = true", 0.8) +
      group(3, grid + ", frames = 5, fps = 10, loop = false, start_frame = 2", 5) +
      group(4, grid + ", fps = 10, start_frame = 3", 5));
  const FrameTextures& frames = effect.Groups[0].Files->Shown.Loaded->Frames(4, 2);
  ASSERT_EQ(frames.size(), 8u);
  SpawnEffect(*effets_, effect, VecFromInts(0, 0, 0));
  EXPECT_EQ(framesShown(1, frames), std::vector<int>{0}) << "at the spawn: the start frame";
  EXPECT_EQ(framesShown(3, frames), std::vector<int>{2});
  EXPECT_EQ(framesShown(4, frames), std::vector<int>{3});
  // Updates so far, then the frames of the four groups (age 0.03 x updates: away from the
  // tenths where the frames change).
  const struct {
    int updates;
    std::array<int, 4> frames;
  } moments[] = {
      {1, {0, 0, 2, 3}},   // 0.03 s
      {5, {1, 1, 3, 4}},   // 0.15 s
      {12, {3, 3, 4, 6}},  // 0.36 s: the held group stays on its last frame
      {23, {0, 6, 4, 1}},  // 0.69 s: the six frames loop, the eight from the start frame 3
      {26, {1, 7, 4, 2}},  // 0.78 s: the whole life's eight frames shown once
  };
  int updates = 0;
  for (const auto& moment : moments) {
    for (; updates < moment.updates; ++updates) {
      clock_.Advance(0.03);
      effets_->UpdateAll();
    }
    for (int kind = 1; kind <= 4; ++kind) {
      EXPECT_EQ(framesShown(kind, frames), std::vector<int>{moment.frames[kind - 1]})
          << "group " << kind << " after " << updates << " updates, age "
          << effets_->ReadOne(0).Age;
    }
  }
}

// A random start frame offsets each particle: all frames reachable, none outside the book.
TEST_F(FlipbookTest, RandomStartFramesSpreadOverTheBook) {
  writePng("grid.png", 4, 2, 4, eightColours());
  const EffectDescription effect = read(
      "[[group]]\ncount = 200\nkind = 1\nsize = { divisor = 100 }\nlifetime = 1\n"
      "picture = { file = \"grid.png\", columns = 4, rows = 2, frames = 7, fps = 10, "
      "start_frame = \"random\" }\n");
  SpawnEffect(*effets_, effect, VecFromInts(0, 0, 0));
  const std::vector<int> shown = framesShown(1, effect.Groups[0].Files->Shown.Loaded->Frames(4, 2));
  EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

// Frames are cut in reading order as the file shows the picture, whatever its format, and each
// shows as the whole picture would; each frame's size counts for the particle's size.
TEST_F(FlipbookTest, FramesAreReadLeftToRightTopRowFirst) {
  const std::vector<Rgba> colours = {
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  writePng("grid.png", 2, 2, 2, colours);
  writeTga(folder_ / "grid.tga", 2, 2, 2, colours);
  for (const char* name : {"grid.png", "grid.tga"}) {
    const EffectDescription effect =
        read("[[group]]\ncount = 1\nsize = { divisor = 1 }\nlifetime = 1\npicture = { file = \"" +
             std::string(name) + "\", columns = 2, rows = 2, fps = 1 }\n");
    const FrameTextures& frames = effect.Groups[0].Files->Shown.Loaded->Frames(2, 2);
    ASSERT_EQ(frames.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
      const std::vector<uint8_t> pixels = texels(*frames[k]);
      ASSERT_EQ(pixels.size(), 16u) << name << " frame " << k << ": 2 x 2 texels";
      for (size_t p = 0; p < 4; ++p) {
        EXPECT_EQ((Rgba{pixels[4 * p], pixels[4 * p + 1], pixels[4 * p + 2], pixels[4 * p + 3]}),
                  colours[k])
            << name << " frame " << k;
      }
    }
    SpawnEffect(*effets_, effect, VecFromInts(0, 0, 0));
    EXPECT_EQ(effets_->ReadOne(effets_->Held() - 1).Width, 2.0f) << "one frame's pixels";
  }
  // How the whole picture shows on a quad: what the frames follow.
  glViewport(0, 0, 256, 256);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (const char* name : {"grid.png", "grid.tga"}) {
    const EffectDescription effect = read(
        "[[group]]\ncount = 1\nsize = { divisor = 2 }\n"
        "lifetime = 1\npicture = \"" +
        std::string(name) + "\"\n");
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    effets_->Clear();
    effets_->Packing = 0;  // the particle's own drawing, alone
    SpawnEffect(*effets_, effect, VecFromInts(0, 0, 0));
    TParticule& p = *effets_->Particles->Item(0);
    p.Alpha = 1;
    p.Animate();
    const auto at = [&](int x, int y) {
      const auto c = gl_.Pixel(x, y);
      return Rgba{c[0], c[1], c[2], 255};
    };
    const bool png = std::string(name) == "grid.png";
    // A PNG shows as its file does; the others mirrored left to right, top row still on top.
    EXPECT_EQ(at(64, 64), colours[png ? 0 : 1]) << name << ": top left";
    EXPECT_EQ(at(192, 64), colours[png ? 1 : 0]) << name << ": top right";
    EXPECT_EQ(at(64, 192), colours[png ? 2 : 3]) << name << ": bottom left";
  }
}

// The most green and how many red pixels the frame shows, drawn at that many pixels across
// centred at (x, y) pixels, through the particle's own drawing.
struct Seen {
  int MostGreen = 0;
  int Red = 0;
};

// A red frame beside a green one: drawn magnified and minified, at whole and half pixels, the
// red frame's edges take no green. The same rectangle cut from one texture of the whole picture
// does take green at its edge, which is what a frame of its own prevents.
TEST_F(FlipbookTest, AFramesEdgeTakesNoColourOfTheNext) {
  writePng("pair.png", 2, 1, 16, {{255, 0, 0, 255}, {0, 255, 0, 255}});
  const EffectDescription effect = read(
      "[[group]]\ncount = 1\nsize = { divisor = 1 }\nlifetime = 60\n"
      "picture = { file = \"pair.png\", columns = 2, rows = 1, fps = 0.001 }\n");
  CachedPicture& picture = *effect.Groups[0].Files->Shown.Loaded;
  const FrameTextures& frames = picture.Frames(2, 1);
  glViewport(0, 0, 256, 256);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 256, 0, 256, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const auto look = [&]() {
    Seen seen;
    const std::vector<uint8_t> all = gl_.ReadAll();
    for (size_t i = 0; i < all.size(); i += 4) {
      seen.MostGreen = std::max<int>(seen.MostGreen, all[i + 1]);
      seen.Red += all[i] > 0 ? 1 : 0;
    }
    return seen;
  };
  const auto drawParticle = [&](float across, float x, float y) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    effets_->Clear();
    effets_->Packing = 0;  // the particle's own drawing, alone
    SpawnEffect(*effets_, effect, VecMake(x, y, 0));
    TParticule& p = *effets_->Particles->Item(0);
    ASSERT_EQ(p.Texture, frames[0].get());
    p.Width = p.Height = across;
    p.Alpha = 1;
    p.Waiting = 0;
    p.Animate();
  };
  for (const float across : {250.0f, 97.5f, 16.0f, 7.0f, 3.0f, 1.5f, 0.6f}) {
    for (const float offset : {0.0f, 0.5f, 0.25f}) {
      drawParticle(across, 128 + offset, 128 + offset);
      const Seen seen = look();
      EXPECT_EQ(seen.MostGreen, 0) << across << " pixels across, offset " << offset;
      if (across >= 3) {
        EXPECT_GT(seen.Red, 0) << across << " pixels across";
      }
    }
  }
  // A frame is one level, drawn with GL_LINEAR: no mipmap of it holds a neighbour's colour.
  frames[0]->Bind();
  GLint below = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &below);
  EXPECT_EQ(below, 0);
  // The control: the left half of one texture of the whole picture, magnified.
  picture.Whole()->Bind();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(0, 256);
  glTexCoord2f(0.5f, 0), glVertex2f(256, 256);
  glTexCoord2f(0.5f, 1), glVertex2f(256, 0);
  glTexCoord2f(0, 1), glVertex2f(0, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  EXPECT_GT(look().MostGreen, 50) << "one shared texture bleeds: the check above can see it";
}

// The example plays the project's own flipbook from the first four frames, named from the
// example's folder.
TEST_F(FlipbookTest, TheFireExamplePlaysTheProjectsFlipbook) {
  const std::string file = "Modeles/Effets/examples/fire.toml";
  EffectDescription effect;
  EffectFileError error;
  ASSERT_TRUE(LoadEffectFile(file, effect, error)) << error.Describe();
  ASSERT_TRUE(LoadEffectPictures(effect, file, cache_, error)) << error.Describe();
  const CachedPicture& fire = *effect.Groups[0].Files->Shown.Loaded;
  EXPECT_EQ(fire.Path(), "Modeles/Particules/flipbooks/fire.png");
  EXPECT_EQ(fire.Width(), 1024);
  EXPECT_EQ(fire.Height(), 512);
  SpawnEffect(*effets_, effect, VecFromInts(0, 0, 0));
  const std::vector<int> shown = framesShown(6, effect.Groups[0].Files->Shown.Loaded->Frames(8, 4));
  EXPECT_EQ(shown.size(), 40u);
  EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), (std::set<int>{0, 1, 2, 3}));
}

}  // namespace

// over_life from a start frame holds the last frame at the end of the life instead of wrapping
// back to the first ones; a file that writes loop = true still wraps, and fps still loops.
TEST(FlipbookWrapTest, OverLifeFromAStartFrameHoldsTheLastFrame) {
  const std::string grid =
      "[[group]]\ncount = 1\nsize = { divisor = 100 }\nlifetime = 1\n"
      "picture = { file = \"grid.png\", columns = 4, rows = 2, ";
  const struct {
    const char* picture;
    double age;
    int frame;
  } cases[] = {
      {"over_life = true, start_frame = 3 }", 0.30, 5},
      {"over_life = true, start_frame = 3 }", 0.70, 7},  // 3 + 5 = 8: held on 7, not 0
      {"over_life = true, start_frame = 3 }", 0.99, 7},
      {"over_life = true }", 0.99, 7},
      {"over_life = true, start_frame = 3, loop = true }", 0.70, 0},
      {"fps = 10, start_frame = 3 }", 0.75, 2},  // (3 + 7) mod 8
  };
  for (const auto& c : cases) {
    EffectDescription description;
    EffectFileError error;
    ASSERT_TRUE(ReadEffectDescription(grid + c.picture, "F5.toml", description, error))
        << error.Describe();
    const Flipbook& book = *description.Groups[0].Files->Book;
    const auto start = static_cast<int32_t>(book.StartFrame.Fixed);
    EXPECT_EQ(FlipbookFrame(book, start, c.age, 1), c.frame) << c.picture << " at " << c.age;
  }
}

// The fire example's puffs end their lives on the flipbook's last frames, never on its
// first (white-hot) ones, whatever frame they started on.
TEST_F(FlipbookTest, TheFireExampleEndsOnItsLastFrames) {
  const std::string file = "Modeles/Effets/examples/fire.toml";
  EffectDescription effect;
  EffectFileError error;
  ASSERT_TRUE(LoadEffectFile(file, effect, error)) << error.Describe();
  ASSERT_TRUE(LoadEffectPictures(effect, file, cache_, error)) << error.Describe();
  const FrameTextures& frames = effect.Groups[0].Files->Shown.Loaded->Frames(8, 4);
  SpawnEffect(*effets_, effect, VecFromInts(0, 0, 0));
  int late = 0;
  for (int step = 0; step < 300; ++step) {
    clock_.Advance(0.01);
    effets_->UpdateAll();
    for (const ParticleReading& p : effets_->Read()) {
      if (p.Waiting || p.Dead || p.Age < 0.9 * p.Lifetime) continue;
      ++late;
      int shown = -1;
      for (size_t f = 0; f < frames.size(); ++f) {
        if (frames[f].get() == p.Texture) shown = static_cast<int>(f);
      }
      // floor(0.9 x 32) = 28 frames played, plus the start frame, held on the last (31).
      EXPECT_GE(shown, 28) << "a puff at " << p.Age << " s of its " << p.Lifetime << " s";
    }
  }
  EXPECT_GT(late, 40) << "every puff is seen late in its life";
}
