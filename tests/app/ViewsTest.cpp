// The scene's views: the overdraw view's counts on quads whose overlaps are known, its colours
// and legend on the real scene, and the backgrounds of the b key as screenshots save them.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/OGL.h"
#include "app/Views.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "tests/app/SceneRig.h"
#include "texture/TGLTexture.h"

namespace {

using Rgb = std::array<int, 3>;

bool near(const std::array<uint8_t, 4>& pixel, const Rgb& colour) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(pixel[static_cast<size_t>(c)] - colour[static_cast<size_t>(c)]) > 2) return false;
  }
  return true;
}

Rgb bandColour(int layers) {
  const OverdrawBand* found = nullptr;
  for (const OverdrawBand& band : OverdrawBands()) {
    if (band.From <= layers) found = &band;
  }
  return {static_cast<int>(found->Red * 255 + 0.5f), static_cast<int>(found->Green * 255 + 0.5f),
          static_cast<int>(found->Blue * 255 + 0.5f)};
}

// Quads in pixel units, through the particles' own pass on a 256 x 128 window whose
// projection maps one unit to one pixel.
class OverdrawCountTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 128;

  void SetUp() override {
    ASSERT_TRUE(gl.ok()) << gl.error();
    effets = std::make_unique<TEffets>(clock);
    effets->Overdraw = 1;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  void quad(int centreX, int centreY, int width, int height) {
    auto* particle = new TParticule(1, clock);
    particle->Texture = effets->BlueBallTexture.get();
    particle->Position = VecFromInts(centreX, centreY, 0);
    particle->Width = static_cast<float>(width);
    particle->Height = static_cast<float>(height);
    particle->Lifetime = 10;
    effets->Particles->Add(particle);
  }

  // x from the left, y from the bottom, as the projection counts them
  std::array<uint8_t, 4> pixel(int x, int y) const { return gl.Pixel(x, kHeight - 1 - y); }

  HeadlessGl gl{kWidth, kHeight};
  ManualClock clock{0};
  std::unique_ptr<TEffets> effets;
  OverdrawView view;
};

TEST_F(OverdrawCountTest, CountsEveryQuadOverEachPixel) {
  const struct {
    int stacked;  // equal 100 x 50 quads, one over the other
    double covered;
    double mean;
    int most;
  } cases[] = {
      // 5 x 5000 pixels, and two 20 x 20 quads that overlap nothing
      {5, 5800.0 / (kWidth * kHeight), (5 * 5000.0 + 800) / 5800, 5},
      {1, 5800.0 / (kWidth * kHeight), 1, 1},
      // the stencil buffer stops counting at 255
      {300, 5800.0 / (kWidth * kHeight), (255 * 5000.0 + 800) / 5800, 255},
  };
  for (const auto& c : cases) {
    effets->Clear();
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (int k = 0; k < c.stacked; ++k) quad(60, 40, 100, 50);
    quad(170, 30, 20, 20);
    quad(220, 100, 20, 20);
    effets->UpdateAll();
    const OverdrawFigures figures = view.Measure(kWidth, kHeight);
    EXPECT_DOUBLE_EQ(figures.CoveredShare, c.covered) << c.stacked;
    EXPECT_DOUBLE_EQ(figures.MeanLayers, c.mean) << c.stacked;
    EXPECT_EQ(figures.MostLayers, c.most) << c.stacked;
    EXPECT_TRUE(near(pixel(60, 40), {0, 0, 0})) << "counting draws no colour";

    view.Paint();
    EXPECT_TRUE(near(pixel(60, 40), bandColour(c.most))) << c.stacked;
    EXPECT_TRUE(near(pixel(170, 30), bandColour(1)));
    EXPECT_TRUE(near(pixel(11, 16), bandColour(c.most))) << "the stack's corner pixel";
    EXPECT_TRUE(near(pixel(9, 40), {0, 0, 0})) << "just beside the stack";
    EXPECT_TRUE(near(pixel(200, 60), {0, 0, 0})) << "no quad there";
  }
  EXPECT_EQ(DescribeOverdraw(view.Measure(kWidth, kHeight)),
            "17.7 % covered, 219.97 layers on average there, 255 or more at most");
}

TEST(OverdrawFigures, NothingCoveredGivesZeros) {
  const OverdrawFigures none = FiguresOfCounts(std::vector<uint8_t>(100, 0));
  EXPECT_EQ(none.CoveredShare, 0);
  EXPECT_EQ(none.MeanLayers, 0);
  EXPECT_EQ(none.MostLayers, 0);
  EXPECT_EQ(FiguresOfCounts({}).CoveredShare, 0);
}

class ViewsTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override {
    OpenScene();
    if (HasFatalFailure()) return;
    frame();
  }
  void tap(uint8_t virtualKey) {
    keyboard.down[virtualKey] = true;
    frame();
    keyboard.down[virtualKey] = false;
    frame();
  }
};

// Read from the files p saves, so the screenshots are known to show the background.
TEST_F(ViewsTest, BCyclesBlackWhiteCheckerAndGreyAndScreenshotsShowIt) {
  const auto folder =
      std::filesystem::temp_directory_path() /
      ("views_shots_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(folder);
  scene->ScreenshotFolder = folder.string();
  const struct {
    Background shown;
    Rgb square;  // the top left square, 32 pixels across
    Rgb next;    // the one to its right
  } cycle[] = {{Background::Black, {0, 0, 0}, {0, 0, 0}},
               {Background::White, {255, 255, 255}, {255, 255, 255}},
               {Background::Checker, {166, 166, 166}, {89, 89, 89}},
               {Background::Grey, {128, 128, 128}, {128, 128, 128}}};
  int shot = 0;
  for (const auto& step : cycle) {
    tap('B');
    EXPECT_EQ(scene->Shown, step.shown);
    testing::internal::CaptureStdout();
    tap('P');
    const std::string path = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(path.empty());
    TGLTexture saved(path.substr(0, path.size() - 1));
    ASSERT_NE(saved.Pixels, nullptr) << path;
    ++shot;
    const auto at = [&saved](int x, int y) {  // rows of the file, top row first
      const uint8_t* p = saved.Pixels + (static_cast<size_t>(y) * 1024 + x) * 4;
      return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(near(at(16, 16), step.square)) << BackgroundName(step.shown);
    EXPECT_TRUE(near(at(48, 16), step.next)) << BackgroundName(step.shown);
    EXPECT_TRUE(near(at(16, 48), step.next)) << BackgroundName(step.shown);
    EXPECT_TRUE(near(at(1000, 740), step.square))  // square 31 of row 23: as the first
        << BackgroundName(step.shown);
  }
  EXPECT_EQ(shot, 4);
  std::filesystem::remove_all(folder);
}

// The burst in flight, paused: o paints the covered pixels in band colours and shows the
// legend with figures; o again gives back the very picture of before.
TEST_F(ViewsTest, OShowsTheLayersWithTheirFiguresAndGivesThePictureBack) {
  RandomSeed = 1;
  tap(0x72);
  for (int n = 0; n < 15; ++n) frame();
  tap(' ');
  const std::vector<uint8_t> before = gl.ReadAll();
  tap('O');
  ASSERT_TRUE(scene->Overdraw);
  const OverdrawFigures figures = scene->Layers;
  EXPECT_GT(figures.CoveredShare, 0.01);
  EXPECT_LT(figures.CoveredShare, 1);
  EXPECT_GT(figures.MeanLayers, 1);
  EXPECT_GE(figures.MostLayers, 2);
  int banded = 0;
  for (int y = 100; y < 600; y += 4) {
    for (int x = 200; x < 824; x += 4) {
      for (const OverdrawBand& band : OverdrawBands())
        banded += near(gl.Pixel(x, y), bandColour(band.From));
    }
  }
  EXPECT_GT(banded, 100) << "covered pixels in band colours";
  int legend = 0;  // the box at the bottom left, with its swatches
  for (int y = 712; y < 760; ++y) {
    for (int x = 8; x < 700; ++x) legend += near(gl.Pixel(x, y), bandColour(1));
  }
  EXPECT_GT(legend, 50) << "the legend's first swatch";

  tap('O');
  EXPECT_FALSE(scene->Overdraw);
  EXPECT_EQ(gl.ReadAll(), before);
}

}  // namespace
