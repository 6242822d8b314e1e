// Baked sprite sheets: the transparency recovered from a render on black and one on white
// against scenes of known coverage drawn by the real GL, the sheet's layout and its note, and
// a whole bake of the burst as the tool writes it.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Screenshot.h"
#include "texture/TGLTexture.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/OffscreenScene.h"
#include "tools/filmstrip/SpriteSheet.h"

namespace {

struct Colour {
  float R, G, B, A;
};

enum class Blend { Opaque, Additive, Over };

struct Quad {
  int X, Y;  // lower left corner in window pixels; 100 pixels a side
  Colour Paint;
  Blend How;
};

constexpr int kSide = 100;

// The quads on a cleared window of the off-screen scene, read back top row first.
Picture drawQuads(const std::vector<Quad>& quads, float background) {
  glViewport(0, 0, OffscreenScene::kWidth, OffscreenScene::kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, OffscreenScene::kWidth, 0, OffscreenScene::kHeight);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glClearColor(background, background, background, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  for (const Quad& q : quads) {
    if (q.How == Blend::Opaque) {
      glDisable(GL_BLEND);
    } else {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, q.How == Blend::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4f(q.Paint.R, q.Paint.G, q.Paint.B, q.Paint.A);
    glRecti(q.X, q.Y, q.X + kSide, q.Y + kSide);
  }
  glDisable(GL_BLEND);
  return Picture(OffscreenScene::kWidth, OffscreenScene::kHeight,
                 ReadBackBuffer(OffscreenScene::kWidth, OffscreenScene::kHeight));
}

// The middle of a quad, in the top-row-first picture.
const uint8_t* middle(const Picture& picture, const Quad& q) {
  return picture.At(q.X + kSide / 2, OffscreenScene::kHeight - 1 - (q.Y + kSide / 2));
}

// A straight RGBA pixel over a grey background, as "over" compositing shows it, and added.
int over(const uint8_t* p, int c, int background) {
  return static_cast<int>(std::lround((p[c] * p[3] + background * (255 - p[3])) / 255.0));
}
int added(const uint8_t* p, int c, int background) {
  return std::min(255, background + static_cast<int>(std::lround(p[c] * p[3] / 255.0)));
}

TEST(SpriteSheetTest, RecoveredAlphaCompositesBackToTheRendersOfKnownCoverage) {
  OffscreenScene rig;
  ASSERT_TRUE(rig.ok()) << rig.Error();
  const Quad opaque{100, 100, {0.8f, 0.3f, 0.1f, 1}, Blend::Opaque};
  const Quad additive{300, 100, {0.9f, 0.5f, 0.2f, 0.6f}, Blend::Additive};
  const Quad blended{500, 100, {0.2f, 0.6f, 1.0f, 0.5f}, Blend::Over};
  const Quad addedOnBlended{700, 100, {0.2f, 0.6f, 1.0f, 0.5f}, Blend::Over};
  const Quad glowOnTop{700, 100, {1.0f, 0.4f, 0.4f, 0.3f}, Blend::Additive};
  const std::vector<Quad> scene = {opaque, additive, blended, addedOnBlended, glowOnTop};
  const Picture onBlack = drawQuads(scene, 0);
  const Picture onWhite = drawQuads(scene, 1);
  const Picture recovered = RecoverAlpha(onBlack, onWhite);
  ASSERT_TRUE(recovered.Valid());

  EXPECT_EQ(recovered.At(10, 10)[3], 0) << "the background is transparent";
  EXPECT_EQ(recovered.At(10, 10)[0], 0) << "and black, so filtering it in adds no fringe";

  const uint8_t* o = middle(recovered, opaque);
  EXPECT_EQ(o[3], 255) << "an opaque quad is opaque";
  EXPECT_NEAR(o[0], 204, 1);
  EXPECT_NEAR(o[1], 77, 1);
  EXPECT_NEAR(o[2], 26, 1);

  // Light added to the background: the sheet adds the same light back.
  const uint8_t* a = middle(recovered, additive);
  const uint8_t* k = middle(onBlack, additive);
  const uint8_t* w = middle(onWhite, additive);
  EXPECT_NEAR(a[3], std::lround(0.9 * 0.6 * 255), 1) << "the brightest channel's light";
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(added(a, c, 0), k[c], 1) << "added over black, channel " << c;
    EXPECT_EQ(added(a, c, 255), w[c]) << "added over white, channel " << c;
    EXPECT_NEAR(over(a, c, 0), k[c], 1) << "laid over black, channel " << c;
  }
  EXPECT_NEAR(a[0], 255, 1);
  EXPECT_NEAR(a[1], std::lround(255 * 0.5 / 0.9), 1);
  EXPECT_NEAR(a[2], std::lround(255 * 0.2 / 0.9), 1);

  // Alpha-blended: the quad's own colour and opacity, whatever the background.
  for (const Quad& q : {blended, addedOnBlended}) {
    const uint8_t* b = middle(recovered, q);
    const uint8_t* bk = middle(onBlack, q);
    const uint8_t* bw = middle(onWhite, q);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(over(b, c, 0), bk[c], 1) << "over black, channel " << c << " at " << q.X;
      if (q.X == blended.X) {
        EXPECT_NEAR(over(b, c, 255), bw[c], 1) << "over white, channel " << c;
      }
    }
    if (q.X == blended.X) {
      EXPECT_NEAR(b[3], 128, 1);
      EXPECT_NEAR(b[0], 51, 2);
      EXPECT_NEAR(b[1], 153, 2);
      EXPECT_NEAR(b[2], 255, 1);
    }
  }
}

// Two layers drawn back over a background, as the note plays them, at one pixel: the cover laid
// over what is behind and the light added, in the layers' order (the frame buffer saturating at
// each step, as the GL's does).
int playedBack(const uint8_t* light, const uint8_t* cover, LayerOrder order, int c, int ground) {
  if (order == LayerOrder::LightUnderCover) {
    const uint8_t lit[4] = {static_cast<uint8_t>(added(light, 0, ground)),
                            static_cast<uint8_t>(added(light, 1, ground)),
                            static_cast<uint8_t>(added(light, 2, ground)), 255};
    return over(cover, c, lit[c]);
  }
  return added(light, c, over(cover, c, ground));
}

// Light and cover in each order the drawing may take, as the GL draws them live, against their
// two layers recovered and played back in the order chosen for them, on black, grey and white.
TEST(SpriteSheetTest, TwoLayersPlayBackAsTheLiveDrawingInTheOrderChosen) {
  OffscreenScene rig;
  ASSERT_TRUE(rig.ok()) << rig.Error();
  const Quad fire{100, 100, {0.9f, 0.6f, 0.3f, 0.8f}, Blend::Additive};
  const Quad smoke{100, 100, {0.2f, 0.2f, 0.25f, 0.6f}, Blend::Over};
  const Quad sparks{100, 100, {0.3f, 0.2f, 0.1f, 0.9f}, Blend::Additive};
  const struct {
    const char* name;
    std::vector<Quad> live;
    LayerOrder order;
    std::vector<int> grounds;  // levels
  } cases[] = {
      {"fire, then smoke: light under cover",
       {fire, smoke},
       LayerOrder::LightUnderCover,
       {0, 128, 255}},
      {"smoke, then fire: light over cover",
       {smoke, fire},
       LayerOrder::LightOverCover,
       {0, 128, 255}},
      // On white the fire saturates before the smoke dims it, which no stack of two layers
      // keeps: exact where nothing adds past white.
      {"fire, smoke, sparks: light over cover",
       {fire, smoke, sparks},
       LayerOrder::LightOverCover,
       {0, 64}},
  };
  const auto only = [](const std::vector<Quad>& quads, bool light) {
    std::vector<Quad> kept;
    for (const Quad& q : quads) {
      if ((q.How == Blend::Additive) == light) kept.push_back(q);
    }
    return kept;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture coverOnBlack = drawQuads(only(c.live, false), 0);
    const Picture cover = RecoverAlpha(coverOnBlack, drawQuads(only(c.live, false), 1));
    const bool under = c.order == LayerOrder::LightUnderCover;
    const Picture lightOnBlack = drawQuads(under ? only(c.live, true) : c.live, 0);
    const Picture light = RecoverLight(lightOnBlack, under ? nullptr : &coverOnBlack, false);
    const Picture premultiplied = RecoverLight(lightOnBlack, under ? nullptr : &coverOnBlack, true);
    const uint8_t* l = middle(light, fire);
    const uint8_t* p = middle(premultiplied, fire);
    EXPECT_EQ(p[3], 0) << "premultiplied light covers nothing";
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], l[ch] * l[3] / 255.0, 1) << ch;
    for (const int ground : c.grounds) {
      const Picture live = drawQuads(c.live, ground / 255.0f);
      for (int ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(playedBack(l, middle(cover, fire), c.order, ch, ground), middle(live, fire)[ch],
                    2)
            << "on " << ground << ", channel " << ch;
      }
    }
  }
  // The order matters: fire under smoke, stacked over it instead, shows brighter on white.
  const std::vector<Quad> fireThenSmoke = {fire, smoke};
  const Picture coverOnBlack = drawQuads({smoke}, 0);
  const Picture cover = RecoverAlpha(coverOnBlack, drawQuads({smoke}, 1));
  const Picture over = RecoverLight(drawQuads(fireThenSmoke, 0), &coverOnBlack, false);
  const Picture live = drawQuads(fireThenSmoke, 1);
  EXPECT_GT(
      playedBack(middle(over, fire), middle(cover, fire), LayerOrder::LightOverCover, 0, 255) -
          middle(live, fire)[0],
      40);
}

// Light under cover only when the particles are drawn in their groups' order and every light
// group comes first.
TEST(SpriteSheetTest, TheLightGoesUnderTheCoverOnlyWhenAllOfItIsDrawnFirst) {
  const auto effect = [](std::vector<ParticleBlend> blends, bool emits) {
    EffectDescription described;
    for (const ParticleBlend blend : blends) {
      EffectGroup group;
      group.Count = 1;
      group.Blend = blend;
      described.Groups.push_back(group);
    }
    described.Groups.front().Emit.On = emits;
    return described;
  };
  using PB = ParticleBlend;
  const struct {
    const char* name;
    EffectDescription described;
    LayerOrder order;
  } cases[] = {
      {"fire, then smoke", effect({PB::Add, PB::Add, PB::Alpha}, false),
       LayerOrder::LightUnderCover},
      {"fire, then premultiplied smoke", effect({PB::Add, PB::Premultiplied}, false),
       LayerOrder::LightUnderCover},
      {"smoke, then fire", effect({PB::Alpha, PB::Add}, false), LayerOrder::LightOverCover},
      {"fire, smoke, sparks", effect({PB::Add, PB::Alpha, PB::Add}, false),
       LayerOrder::LightOverCover},
      {"fire emitted over time, then smoke", effect({PB::Add, PB::Alpha}, true),
       LayerOrder::LightOverCover},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseLayerOrder(c.described), c.order) << c.name;
  }
}

TEST(SpriteSheetTest, SheetReadsLeftToRightFromTheTopRowAndItsNoteIsAnEffectFile) {
  std::vector<Picture> frames;
  for (int i = 0; i < 5; ++i) frames.emplace_back(4, 4, static_cast<uint8_t>(10 * (i + 1)), 0, 0);
  const Picture sheet = LayOutSheet(frames, 3, 2);
  ASSERT_EQ(sheet.Width, 12);
  ASSERT_EQ(sheet.Height, 8);
  const int expected[2][3] = {{10, 20, 30}, {40, 50, 0}};
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      const uint8_t* p = sheet.At(column * 4 + 1, row * 4 + 2);
      EXPECT_EQ(p[0], expected[row][column]) << row << "," << column;
      EXPECT_EQ(p[3], expected[row][column] ? 255 : 0) << "the place after the last is empty";
    }
  }

  FilmstripOptions options;
  std::string error;
  ASSERT_TRUE(
      ParseFilmstripArguments({"F3", "--sheet", "3x2", "--frame-size", "8"}, options, error))
      << error;
  BakedEffect baked;
  baked.Frames = frames;
  baked.Times = {0.1, 0.2, 0.3, 0.4, 0.5};
  baked.FramesPerSecond = 10;
  baked.Distance = 30;
  const std::string note = SheetNote("odd \"name\".png", options, baked);
  toml::table read;
  try {
    read = toml::parse(note);
  } catch (const toml::parse_error& problem) {
    FAIL() << problem.description() << "\n" << note;
  }
  ASSERT_TRUE(read["group"][0]["picture"].is_table()) << note;
  const toml::table& picture = *read["group"][0]["picture"].as_table();
  EXPECT_EQ(picture["file"].value<std::string>(), "odd \"name\".png");
  EXPECT_EQ(picture["columns"].value<int>(), 3);
  EXPECT_EQ(picture["rows"].value<int>(), 2);
  EXPECT_EQ(picture["frames"].value<int>(), 5);
  EXPECT_EQ(picture["fps"].value<int>(), 10);
  EXPECT_EQ(picture.size(), 5u) << note;
  // The whole group: one particle, the live size at the point looked at, the blend of the
  // burst (it adds light), every frame once.
  const toml::table& group = *read["group"][0].as_table();
  EXPECT_EQ(group["count"].value<int>(), 1);
  EXPECT_NEAR(group["size"]["divisor"].value_or(0.0), 8 / (2 * 30 * std::tan(M_PI / 8)), 1e-4);
  EXPECT_EQ(group["blend"].value<std::string>(), "add");
  EXPECT_NEAR(group["lifetime"].value_or(0.0), 0.5, 1e-9);
  EXPECT_EQ(group["start_delay"].value_or(0.0), 0.05) << "frame 0 shows from 0.05 to 0.15 s";
  EffectDescription played;
  EffectFileError problem;
  EXPECT_TRUE(ReadEffectDescription(note, "odd.txt", played, problem)) << problem.Describe();
  EXPECT_EQ(note.rfind("# odd \"name\".png: 5 frames of 8 x 8 pixels, 3 columns x 2 rows, "
                       "10 frames a second\n",
                       0),
            0u)
      << note;
  EXPECT_EQ(SheetNotePath("out/fire.png"), "out/fire.txt");
}

// The frames cover the whole life, however long: 4 frames of a 20 s life at 0.2 a second.
TEST(SpriteSheetTest, FramesSpreadOverTheWholeLife) {
  for (const double life : {2.5, 20.0}) {
    double fps = 0;
    const std::vector<double> times = SpreadOverLife(32, life, fps);
    EXPECT_DOUBLE_EQ(fps, 32 / life);
    ASSERT_EQ(times.size(), 32u);
    EXPECT_NEAR(times.front(), 0.5 / fps, 1e-6) << "the first frame is not the empty spawn frame";
    EXPECT_NEAR(times.back(), life - 0.5 / fps, 1e-6) << "the last is late in the life";
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1 / fps, 1e-5);
  }
  double fps = 0;
  EXPECT_EQ(SpreadOverLife(4, 20, fps), (std::vector<double>{2.5, 7.5, 12.5, 17.5}));
  EXPECT_DOUBLE_EQ(fps, 0.2);
}

// A loop's cross-fade: the last frames lean more and more on the lead-in frames, and blending
// the renders on black and on white keeps the recovered transparency exact, as colour times
// alpha (blending the straight colours would give the last frame a colour of 0.33, not 0.45).
// One grey pixel per frame, of straight colour C and alpha A.
TEST(SpriteSheetTest, CrossfadeBlendsTheLastFramesIntoTheLeadInAsCoverage) {
  const auto renders = [](double colour, double alpha) {
    const auto level = [](double v) { return static_cast<uint8_t>(std::lround(v * 255)); };
    const uint8_t k = level(colour * alpha), w = level(colour * alpha + 1 - alpha);
    return std::pair<Picture, Picture>{Picture(1, 1, k, k, k), Picture(1, 1, w, w, w)};
  };
  // A round of opaque white frames, its last two blended into lead-in frames of black at 0.6.
  std::vector<Picture> black, white, leadBlack, leadWhite;
  for (int i = 0; i < 4; ++i) {
    const auto [k, w] = renders(1, 1);
    black.push_back(k);
    white.push_back(w);
  }
  for (int i = 0; i < 2; ++i) {
    const auto [k, w] = renders(0, 0.6);
    leadBlack.push_back(k);
    leadWhite.push_back(w);
  }
  CrossfadeInto(black, leadBlack);
  CrossfadeInto(white, leadWhite);
  // Frame 2 keeps 2/3 of itself, frame 3 (the last) only 1/3: mostly the frame before the first.
  const struct {
    size_t Frame;
    double Kept;
  } cases[] = {{0, 1}, {1, 1}, {2, 2.0 / 3}, {3, 1.0 / 3}};
  for (const auto& c : cases) {
    const Picture recovered = RecoverAlpha(black[c.Frame], white[c.Frame]);
    const double alpha = c.Kept + (1 - c.Kept) * 0.6, colour = c.Kept / alpha;
    EXPECT_NEAR(recovered.Rgba[3], alpha * 255, 1.01) << "frame " << c.Frame;
    EXPECT_NEAR(recovered.Rgba[0], colour * 255, 1.01) << "frame " << c.Frame;
  }
}

Picture loadPng(const std::string& path) {
  TGLTexture texture;
  if (!texture.LoadPNG(path) || !texture.Data) return {};
  return Picture(
      texture.Width, texture.Height,
      std::vector<uint8_t>(texture.Data,
                           texture.Data + static_cast<size_t>(texture.Width) * texture.Height * 4));
}

// The tool's whole bake: frames over the burst's life, the sheet upright as the program
// loads it, the note beside it and the frame files.
TEST(SpriteSheetTest, BakedBurstIsWrittenAsSheetNoteAndFrames) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tp-bake-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  FilmstripOptions options;
  std::string error;
  ASSERT_TRUE(ParseFilmstripArguments(
      {"F3", "--sheet", "4x2", "--frame-size", "96", "--frames", (folder / "frames").string()},
      options, error))
      << error;
  BakedEffect baked;
  ASSERT_TRUE(BakeEffect(options, baked, error)) << error;
  ASSERT_EQ(baked.Frames.size(), 8u);
  EXPECT_GT(baked.Life, 2.0) << "the burst's last light dies after 2 s";
  EXPECT_LT(baked.Life, 3.0);
  EXPECT_DOUBLE_EQ(baked.FramesPerSecond, 8 / baked.Life);
  EXPECT_LE(baked.Times.back(), baked.Life);

  std::vector<std::string> written;
  const std::string sheetPath = (folder / "burst.png").string();
  ASSERT_TRUE(WriteBake(options, baked, sheetPath, written, error)) << error;
  EXPECT_EQ(written.size(), 2u + 8u);
  const Picture sheet = loadPng(sheetPath);
  ASSERT_EQ(sheet.Width, 4 * 96);
  ASSERT_EQ(sheet.Height, 2 * 96);
  for (int i = 0; i < 8; ++i) {
    const Picture& frame = baked.Frames[static_cast<size_t>(i)];
    const Picture file =
        loadPng((folder / "frames" / ("frame-00" + std::to_string(i + 1) + ".png")).string());
    ASSERT_TRUE(file.Valid()) << i;
    EXPECT_EQ(file.Rgba, frame.Rgba) << "frame file " << i;
    int lit = 0;
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 96; ++x) {
        const uint8_t* s = sheet.At(i % 4 * 96 + x, i / 4 * 96 + y);
        ASSERT_TRUE(std::equal(s, s + 4, frame.At(x, y)))
            << "frame " << i << " at " << x << "," << y;
        lit += frame.At(x, y)[3] > 0;
      }
    }
    EXPECT_GT(lit, 0) << "frame " << i << " shows the burst";
    EXPECT_EQ(frame.At(0, 0)[3], 0) << "frame " << i << ": the corner is transparent";
  }
  std::ifstream note(SheetNotePath(sheetPath));
  std::stringstream text;
  text << note.rdbuf();
  EXPECT_NE(text.str().find("picture = { file = \"burst.png\", columns = 4, rows = 2, frames = 8"),
            std::string::npos)
      << text.str();
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::recursive_directory_iterator(folder)) {
    EXPECT_EQ(entry.path().string().find(".part-"), std::string::npos)
        << "a temporary file is left: " << entry.path();
  }
  std::filesystem::remove_all(folder);
}

// A bake without --times covers the whole life: one light of 20 s turning from red to blue
// is red in the first frame and blue in the last.
TEST(SpriteSheetTest, ABakeWithoutTimesSpreadsOverTheWholeLife) {
  FilmstripOptions options;
  std::string error;
  ASSERT_TRUE(ParseFilmstripArguments(
      {"tests/tools/framing/red-to-blue.toml", "--sheet", "4x1", "--frame-size", "32"}, options,
      error))
      << error;
  BakedEffect baked;
  ASSERT_TRUE(BakeEffect(options, baked, error)) << error;
  ASSERT_EQ(baked.Frames.size(), 4u);
  EXPECT_NEAR(baked.Life, 20, 0.1);
  EXPECT_NEAR(baked.Times.back(), 17.5, 0.1);
  const auto centre = [&](size_t i) { return baked.Frames[i].At(16, 16); };
  EXPECT_GT(centre(0)[0], 4 * centre(0)[2]) << "the first frame is red";
  EXPECT_GT(centre(3)[2], 4 * centre(3)[0]) << "the last frame is blue";
}

// The sheet's limit is the loader's: any shape of at most 16,777,216 pixels, with up to 64
// frames a side, as a flipbook's grid.
TEST(SpriteSheetTest, TheSheetsLimitIsThePictureLoadersLimit) {
  FilmstripOptions options;
  std::string error;
  EXPECT_TRUE(
      ParseFilmstripArguments({"F3", "--sheet", "64x2", "--frame-size", "256"}, options, error))
      << "16384 x 512: " << error;
  EXPECT_TRUE(
      ParseFilmstripArguments({"F3", "--sheet", "16x16", "--frame-size", "256"}, options, error))
      << "4096 x 4096: " << error;
  EXPECT_FALSE(
      ParseFilmstripArguments({"F3", "--sheet", "64x64", "--frame-size", "128"}, options, error));
  EXPECT_NE(error.find("8192 x 8192"), std::string::npos) << error;
}

}  // namespace
