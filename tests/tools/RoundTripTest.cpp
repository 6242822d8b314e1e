// A baked sheet played back as a flipbook gives the live effect's frames back: the burst is
// baked, the sheet is read back from its PNG file as the program reads pictures, and each of
// its frames is drawn as one particle at the effect's origin, facing the camera, added to a
// black background, seen from the camera that baked it. Compared with the live effect drawn
// on black by the same camera, so that baking cannot drift.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "maths/Numeric.h"
#include "texture/TGLTexture.h"
#include "tools/filmstrip/EffectRun.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/Framing.h"
#include "tools/filmstrip/OffscreenScene.h"
#include "tools/filmstrip/SpriteSheet.h"

namespace {

// The tolerance the round trip keeps, per frame: the sheet is a 256-pixel picture of a
// 768-pixel view, magnified 3 times by the GL's bilinear filter on playback and reduced
// again, which softens the smallest balls by a few levels (measured: means of 0.005 to
// 0.08 levels, at most 0.07 % of the pixels beyond 16 levels, none beyond 39).
constexpr double kMostMeanDifference = 0.5;  // levels, over all channels of all pixels
constexpr double kMostShareBeyond = 0.002;   // of the pixels, a channel more than ...
constexpr int kBeyond = 16;                  // ... this many levels apart
constexpr int kMostDifference = 64;          // levels: no pixel farther off
constexpr int kSize = 256;

// Shows one frame of the sheet: a cell of columns x rows, top row first.
class SheetFrame final : public ParticleExtension {
 public:
  SheetFrame(int columns, int rows) : columns_(columns), rows_(rows) {}
  void Look(const TParticule&, QuadLook& look) override {
    const int column = Index % columns_, row = Index / columns_;
    look.Frame = {static_cast<GLfloat>(column) / columns_, static_cast<GLfloat>(row) / rows_,
                  static_cast<GLfloat>(column + 1) / columns_,
                  static_cast<GLfloat>(row + 1) / rows_};
  }
  int Index = 0;

 private:
  int columns_, rows_;
};

struct Difference {
  double Mean = 0;
  double ShareBeyond = 0;
  int Largest = 0;
};

Difference compare(const Picture& a, const Picture& b) {
  Difference d;
  size_t beyond = 0;
  double sum = 0;
  for (size_t i = 0; i < a.Rgba.size(); i += 4) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) {
      const int gap = std::abs(a.Rgba[i + c] - b.Rgba[i + c]);
      sum += gap;
      largest = std::max(largest, gap);
    }
    beyond += largest > kBeyond;
    d.Largest = std::max(d.Largest, largest);
  }
  const double pixels = static_cast<double>(a.Rgba.size() / 4);
  d.Mean = sum / (pixels * 3);
  d.ShareBeyond = beyond / pixels;
  return d;
}

Picture asSeen(OffscreenScene& rig) {
  const Picture frame(OffscreenScene::kWidth, OffscreenScene::kHeight, rig.CaptureFrame());
  return Resample(CentreSquare(frame), kSize);
}

TEST(RoundTripTest, BakedSheetPlayedAsAFlipbookGivesTheLiveFramesBack) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tp-round-trip-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  FilmstripOptions options;
  std::string error;
  ASSERT_TRUE(ParseFilmstripArguments({"F3", "--sheet", "4x2", "--frame-size", "256", "--distance",
                                       "40", "--turn", "35", "--tilt", "25"},
                                      options, error))
      << error;
  BakedEffect baked;
  ASSERT_TRUE(BakeEffect(options, baked, error)) << error;
  std::vector<std::string> written;
  const std::string sheetPath = (folder / "burst.png").string();
  ASSERT_TRUE(WriteBake(options, baked, sheetPath, written, error)) << error;

  // The live effect, as the bake saw it, but drawn here on its own.
  std::vector<Picture> live;
  RunLook onBlack;
  onBlack.Cubes = false;
  onBlack.Clear = {0, 0, 0};
  EffectDescription none;
  ASSERT_TRUE(RunEffect(
      options, none, baked.Times, onBlack,
      [&](OffscreenScene& rig, double) {
        live.push_back(asSeen(rig));
        return true;
      },
      error))
      << error;
  ASSERT_EQ(live.size(), baked.Times.size());

  // The flipbook: one particle the size of the view at the origin, on the same camera.
  OffscreenScene rig;
  ASSERT_TRUE(rig.ok()) << rig.Error();
  rig.Scene().CubesShown = false;
  rig.SetClearColour(0, 0, 0);
  TCamera& camera = *rig.Scene().Camera;
  camera.Distance = *options.Distance;
  camera.Yaw = ToRadians(*options.Turn);
  camera.Pitch = ToRadians(*options.Tilt);
  camera.PlaceEye();
  TGLTexture sheet;
  ASSERT_TRUE(sheet.LoadImage(sheetPath)) << sheet.FailureReason();
  sheet.GenTexture();
  TEffets& effets = *rig.Scene().Effets;
  effets.BeginSpawn();
  std::unique_ptr<TParticule> flipbook = effets.NewParticle(0);
  const double across = 2 * *options.Distance * HalfViewTangent();
  flipbook->Width = flipbook->Height = static_cast<float>(across);
  flipbook->Texture = &sheet;
  flipbook->MaxAlpha = flipbook->Alpha = 1;
  flipbook->Lifetime = 60;
  auto look = std::make_unique<SheetFrame>(options.SheetColumns, options.SheetRows);
  SheetFrame& shown = *look;
  flipbook->Extension = std::move(look);
  effets.Add(std::move(flipbook));

  for (size_t i = 0; i < live.size(); ++i) {
    shown.Index = static_cast<int>(i);
    rig.Clock().Set(0.1 * static_cast<double>(i + 1));
    const Picture played = asSeen(rig);
    const Difference d = compare(played, live[i]);
    RecordProperty("frame_" + std::to_string(i) + "_mean", std::to_string(d.Mean));
    EXPECT_LE(d.Mean, kMostMeanDifference) << "frame " << i << " at " << baked.Times[i] << " s";
    EXPECT_LE(d.ShareBeyond, kMostShareBeyond) << "frame " << i;
    EXPECT_LE(d.Largest, kMostDifference) << "frame " << i;
    std::printf("frame %zu at %.3f s: mean %.3f, beyond %d: %.5f, largest %d\n", i, baked.Times[i],
                d.Mean, kBeyond, d.ShareBeyond, d.Largest);
  }
  // The comparison is not blind: the frames played one place late differ.
  const Difference shifted = compare(live[3], live[2]);
  EXPECT_GT(shifted.ShareBeyond, kMostShareBeyond);
  std::filesystem::remove_all(folder);
}

}  // namespace
