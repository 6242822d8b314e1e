// A baked sheet played back by the note beside it gives the live effect's frames back: the
// note is an effect file of one particle (the flipbook, its blend, its size at the point looked
// at, its lifetime and start), played by the camera that baked it at the moments the frames
// were baked, on grey and on black, and compared with the live effect drawn on the same ground
// by the same camera, reduced alike. An additive effect (the burst) and an alpha-blended one
// (the smoke), each as a straight sheet and as a premultiplied one, so that every blend the note
// can say is played, the premultiplied blend's factors among them; and effects that both add
// light and cover, baked as two layers, played on all four backgrounds.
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

// The fireball's sparks are a few pixels wide, and more of them soften under the filter
// (measured: at most 0.26 % of a frame's pixels beyond 16 levels, on black, as with one sheet).
constexpr double kMostShareBeyondSparks = 0.004;
// Light that comes before and after what covers is stacked over the cover: the flash that live
// adds past white and then goes under the smoke shows brighter played back on white (measured:
// at most 0.63 % of a frame's pixels beyond 16 levels, largest 110; means at most 0.27).
constexpr double kMostShareBeyondInterleaved = 0.012;
constexpr int kMostDifferenceInterleaved = 140;

const std::vector<Background> kGreyAndBlack = {Background::Grey, Background::Black};
const std::vector<Background> kEveryGround = {Background::Grey, Background::Black,
                                              Background::White, Background::Checker};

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

std::string readText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The frames of one run at the times, on that ground, seen as a sheet's frame sees.
bool capture(const FilmstripOptions& options, const EffectDescription& effect,
             const std::vector<double>& times, Background ground, std::vector<Picture>& frames,
             std::string& error) {
  RunLook look;
  look.Cubes = false;
  look.Ground = ground;
  return RunEffect(
      options, effect, times, look,
      [&](OffscreenScene& rig, double) {
        frames.push_back(asSeen(rig));
        return true;
      },
      error);
}

TEST(RoundTripTest, TheNotePlaysTheSheetBackAsTheEffectLooked) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tp-round-trip-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::vector<const char*> blends;  // the note's, in order
    std::vector<Background> grounds = kGreyAndBlack;
    double mostShareBeyond = kMostShareBeyond;
    int mostDifference = kMostDifference;
  } cases[] = {
      {"burst",
       {"F3", "--sheet", "4x2", "--distance", "40", "--turn", "35", "--tilt", "25"},
       {"add"}},
      {"burst-premultiplied",
       {"F3", "--sheet", "4x2", "--distance", "40", "--turn", "35", "--tilt", "25",
        "--premultiplied"},
       {"premultiplied"}},
      {"smoke", {"Modeles/Effets/examples/smoke.toml", "--sheet", "4x2", "--fit"}, {"alpha"}},
      {"smoke-premultiplied",
       {"Modeles/Effets/examples/smoke.toml", "--sheet", "4x2", "--fit", "--premultiplied"},
       {"premultiplied"}},
      // Fire and sparks, then smoke: the light under the cover.
      {"fireball",
       {"tests/tools/framing/fireball.toml", "--sheet", "4x2", "--fit"},
       {"add", "alpha"},
       kEveryGround,
       kMostShareBeyondSparks},
      {"fireball-premultiplied",
       {"tests/tools/framing/fireball.toml", "--sheet", "4x2", "--fit", "--premultiplied"},
       {"premultiplied", "premultiplied"},
       {Background::Grey, Background::White},
       kMostShareBeyondSparks},
      // A flash, smoke, then sparks: the light as it shows through the cover, over it.
      {"fireball-sparks-last",
       {"tests/tools/framing/fireball-sparks-last.toml", "--sheet", "4x2", "--fit"},
       {"alpha", "add"},
       kEveryGround,
       kMostShareBeyondInterleaved,
       kMostDifferenceInterleaved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmstripOptions options;
    std::string error;
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"--frame-size", std::to_string(kSize)});
    ASSERT_TRUE(ParseFilmstripArguments(words, options, error)) << error;
    BakedEffect baked;
    ASSERT_TRUE(BakeEffect(options, baked, error)) << error;
    std::vector<std::string> written;
    const std::string sheetPath = (folder / (std::string(c.name) + ".png")).string();
    ASSERT_TRUE(WriteBake(options, baked, sheetPath, written, error)) << error;

    // The note as it is, saved as an effect file beside the sheet.
    const std::string note = readText(SheetNotePath(sheetPath));
    size_t at = 0;
    for (const char* blend : c.blends) {
      at = note.find(std::string("blend = \"") + blend + "\"", at);
      ASSERT_NE(at, std::string::npos) << "the blends " << c.blends.size() << " in order:\n"
                                       << note;
      ++at;
    }
    EXPECT_EQ(note.find("blend = ", at), std::string::npos) << "one particle a layer:\n" << note;
    const std::string effectFile = (folder / (std::string(c.name) + ".toml")).string();
    std::ofstream(effectFile) << note;
    FilmstripOptions playback;
    playback.Key = 0;
    playback.EffectFile = effectFile;
    playback.Seed = options.Seed;
    FilmstripOptions live = options;
    live.Fit = false;
    for (FilmstripOptions* camera : {&playback, &live}) {
      camera->Distance = baked.Distance;
      camera->Target = baked.Target;
      camera->Turn = TurnDegrees(options);
      camera->Tilt = TiltDegrees(options);
    }
    EffectDescription liveEffect;
    if (!options.EffectFile.empty()) liveEffect = described(options.EffectFile);

    for (const Background ground : c.grounds) {
      SCOPED_TRACE(BackgroundName(ground));
      std::vector<Picture> seen, played;
      ASSERT_TRUE(capture(live, liveEffect, baked.Times, ground, seen, error)) << error;
      ASSERT_TRUE(capture(playback, described(effectFile), baked.Times, ground, played, error))
          << error;
      ASSERT_EQ(played.size(), seen.size());
      for (size_t i = 0; i < seen.size(); ++i) {
        const Difference d = compare(played[i], seen[i]);
        EXPECT_LE(d.Mean, kMostMeanDifference) << "frame " << i << " at " << baked.Times[i] << " s";
        EXPECT_LE(d.ShareBeyond, c.mostShareBeyond) << "frame " << i;
        EXPECT_LE(d.Largest, c.mostDifference) << "frame " << i;
        std::printf("%s on %s, frame %zu at %.3f s: mean %.3f, beyond %d: %.5f, largest %d\n",
                    c.name, BackgroundName(ground), i, baked.Times[i], d.Mean, kBeyond,
                    d.ShareBeyond, d.Largest);
      }
      // The comparison is not blind: a frame played one place late differs.
      const Difference shifted = compare(played[2], seen[3]);
      EXPECT_GT(shifted.ShareBeyond, kMostShareBeyond);
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
