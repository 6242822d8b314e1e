// A baked sheet played back as a flipbook gives the live effect's frames back: the burst is
// baked, and an effect file made of the note beside the sheet plays it as one particle at the
// effect's origin, facing the camera, added to a black background, seen from the camera that
// baked it, at the moments the frames were baked. Compared with the live effect drawn on
// black by the same camera, so that baking cannot drift.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

EffectDescription described(const std::string& file) {
  EffectDescription effect;
  EffectFileError problem;
  EXPECT_TRUE(LoadEffectFile(file, effect, problem)) << problem.Describe();
  return effect;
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
  onBlack.Ground = Background::Black;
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

  // The flipbook: the note pasted into a group of one particle, as wide as the view is at
  // the origin, playing the frames at their own pace.
  std::ifstream noteFile(SheetNotePath(sheetPath));
  std::stringstream note;
  note << noteFile.rdbuf();
  const double across = 2 * *options.Distance * HalfViewTangent();
  char size[64];
  std::snprintf(size, sizeof size, "size = { divisor = %.9g }\n", kSize / across);
  const std::filesystem::path effectFile = folder / "flipbook.toml";
  std::ofstream(effectFile) << "[[group]]\ncount = 1\n" << note.str() << size << "lifetime = 60\n";
  FilmstripOptions playback = options;
  playback.Key = 0;
  playback.EffectFile = effectFile.string();
  std::vector<Picture> played;
  ASSERT_TRUE(RunEffect(
      playback, described(effectFile.string()), baked.Times, onBlack,
      [&](OffscreenScene& rig, double) {
        played.push_back(asSeen(rig));
        return true;
      },
      error))
      << error;
  ASSERT_EQ(played.size(), live.size());

  for (size_t i = 0; i < live.size(); ++i) {
    const Difference d = compare(played[i], live[i]);
    RecordProperty("frame_" + std::to_string(i) + "_mean", std::to_string(d.Mean));
    EXPECT_LE(d.Mean, kMostMeanDifference) << "frame " << i << " at " << baked.Times[i] << " s";
    EXPECT_LE(d.ShareBeyond, kMostShareBeyond) << "frame " << i;
    EXPECT_LE(d.Largest, kMostDifference) << "frame " << i;
    std::printf("frame %zu at %.3f s: mean %.3f, beyond %d: %.5f, largest %d\n", i, baked.Times[i],
                d.Mean, kBeyond, d.ShareBeyond, d.Largest);
  }
  // The comparison is not blind: a frame played one place late differs.
  const Difference shifted = compare(played[2], live[3]);
  EXPECT_GT(shifted.ShareBeyond, kMostShareBeyond);
  std::filesystem::remove_all(folder);
}

}  // namespace
