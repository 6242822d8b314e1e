// --fit: the quads of an effect, drawn by the real frame in the debug view (each particle an
// exact yellow outline of its quad), must stay inside the frame at the target and distance the
// fit chose, reach close to its edge, and sit in its middle: for the built-in effects, a
// rising column (which the starting camera cuts off at the top) and an explosion whose far
// debris are let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/filmstrip/EffectRun.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/Framing.h"
#include "tools/filmstrip/OffscreenScene.h"

namespace {

bool yellow(const uint8_t* p) {
  return p[0] > 200 && p[1] > 200 && p[2] < 80;
}

struct Reach {
  int Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1;
};

// The yellow pixels of every frame at the chosen times, the camera at the options' place.
Reach yellowReach(const FilmstripOptions& options, const EffectDescription& effect,
                  const std::vector<double>& times, std::string& error) {
  Reach reach;
  const auto capture = [&](OffscreenScene& rig, double) {
    rig.Scene().DebugMode = 1;
    const std::vector<uint8_t>& frame = rig.CaptureFrame();
    for (int y = 0; y < OffscreenScene::kHeight; ++y) {
      for (int x = 0; x < OffscreenScene::kWidth; ++x) {
        if (!yellow(&frame[(static_cast<size_t>(y) * OffscreenScene::kWidth + x) * 4])) continue;
        reach.Left = std::min(reach.Left, x);
        reach.Right = std::max(reach.Right, x);
        reach.Top = std::min(reach.Top, y);
        reach.Bottom = std::max(reach.Bottom, y);
      }
    }
    return true;
  };
  RunLook look;
  look.Cubes = false;
  RunEffect(options, effect, times, look, capture, error);
  return reach;
}

EffectDescription described(const std::string& file) {
  EffectDescription effect;
  EffectFileError problem;
  if (!file.empty()) {
    EXPECT_TRUE(LoadEffectFile(file, effect, problem)) << problem.Describe();
  }
  return effect;
}

TEST(FramingTest, FitFramesTheMiddleOfWhatIsDrawnInsideTheFrameAndNearItsEdge) {
  const struct {
    std::vector<std::string> words;
    bool strays;  // the effect throws far debris, which the fit lets go
  } cases[] = {
      {{"F3", "--fit"}, false},
      {{"F4", "--fit", "--turn", "-70", "--tilt", "5", "--times", "0.3:1.5:0.3"}, false},
      {{"F1", "47", "--fit", "--turn", "90", "--tilt", "10", "--times", "0.05,0.3,0.6"}, false},
      {{"tests/tools/framing/column.toml", "--fit"}, false},
      {{"tests/tools/framing/explosion.toml", "--fit", "--times", "0.1:2.5:0.4"}, true},
  };
  const double half = HalfViewTangent();
  for (const auto& c : cases) {
    const std::string name = c.words[0];
    FilmstripOptions options;
    std::string error;
    ASSERT_TRUE(ParseFilmstripArguments(c.words, options, error)) << error;
    const EffectDescription effect = described(options.EffectFile);
    ViewFit fit;
    ASSERT_TRUE(FitToEffect(options, effect, options.Times, half * 4 / 3, half, error, &fit))
        << error;
    ASSERT_TRUE(options.Distance.has_value());
    ASSERT_TRUE(options.Target.has_value());
    // The debris are let go, and the body drawn without them (its draws come first, so it is
    // the same body) must fill the frame.
    EffectDescription body = effect;
    if (c.strays) {
      EXPECT_GE(fit.Strays, 4u) << name;
      EXPECT_LT(fit.StrayShare, 0.01) << name;
      body.Groups.pop_back();
    } else {
      EXPECT_EQ(fit.Strays, 0u) << name;
    }
    const Reach reach = yellowReach(options, body, options.Times, error);
    ASSERT_GE(reach.Right, 0) << name << ": no quad drawn: " << error;
    // Inside: no quad touches the frame's edge.
    EXPECT_GT(reach.Left, 0) << name;
    EXPECT_GT(reach.Top, 0) << name;
    EXPECT_LT(reach.Right, OffscreenScene::kWidth - 1) << name;
    EXPECT_LT(reach.Bottom, OffscreenScene::kHeight - 1) << name;
    // Filling: the quad farthest out reaches near one edge.
    const double cx = OffscreenScene::kWidth / 2.0, cy = OffscreenScene::kHeight / 2.0;
    const double fill = std::max({(cx - reach.Left) / cx, (reach.Right + 1 - cx) / cx,
                                  (cy - reach.Top) / cy, (reach.Bottom + 1 - cy) / cy});
    EXPECT_GT(fill, kFitReach - 0.02) << name << " at " << *options.Distance << " units";
    EXPECT_LE(fill, 1.0) << name;
    // Centred: what is drawn sits in the middle of the frame (perspective leaves a little
    // more room on the side nearer the camera).
    const double middleX = (reach.Left + reach.Right + 1) / 2.0 - cx;
    const double middleY = (reach.Top + reach.Bottom + 1) / 2.0 - cy;
    EXPECT_LT(std::abs(middleX) / cx, 0.1)
        << name << ": left " << reach.Left << ", right " << reach.Right;
    EXPECT_LT(std::abs(middleY) / cy, 0.1)
        << name << ": top " << reach.Top << ", bottom " << reach.Bottom;
    std::printf(
        "%s: target %.3f, %.3f, %.3f, distance %.3f, fill %.3f, off centre %.3f, %.3f, "
        "strays %zu (%.4f)\n",
        name.c_str(), (*options.Target)[0], (*options.Target)[1], (*options.Target)[2],
        *options.Distance, fill, middleX / cx, middleY / cy, fit.Strays, fit.StrayShare);

    // Nearer than the fit, some quad leaves the frame.
    FilmstripOptions nearer = options;
    nearer.Distance = *options.Distance * 0.8;
    const Reach cut = yellowReach(nearer, body, options.Times, error);
    EXPECT_TRUE(cut.Left == 0 || cut.Top == 0 || cut.Right == OffscreenScene::kWidth - 1 ||
                cut.Bottom == OffscreenScene::kHeight - 1)
        << name;
  }
}

// --target alone: the camera looks at the point given, so a column risen above the starting
// view comes into it.
TEST(FramingTest, TargetMovesWhatIsLookedAt) {
  FilmstripOptions options;
  std::string error;
  ASSERT_TRUE(ParseFilmstripArguments(
      {"tests/tools/framing/column.toml", "--target", "0,12,0", "--times", "2.5"}, options, error))
      << error;
  const EffectDescription effect = described(options.EffectFile);
  const Reach aimed = yellowReach(options, effect, options.Times, error);
  options.Target.reset();
  const Reach starting = yellowReach(options, effect, options.Times, error);
  EXPECT_EQ(starting.Top, 0) << "the starting camera cuts the column off at the top";
  EXPECT_GT(aimed.Top, 0) << "looking 12 units up, the column's top is in the frame";
  EXPECT_LT(aimed.Bottom, OffscreenScene::kHeight - 1) << "and its foot too";
}

// Quads larger than the camera can frame are refused with the reason, not drawn as an empty
// grey frame.
TEST(FramingTest, QuadsTooLargeToFrameAreRefused) {
  DrawnQuad huge;
  const double side = 2e6;
  huge.Corners = {{{-side, side, 0}, {side, side, 0}, {side, -side, 0}, {-side, -side, 0}}};
  huge.Weight = 1;
  huge.Size = 2 * side;
  const double half = HalfViewTangent();
  const ViewFit fit = FitQuads({huge}, CameraAxes::FromAngles(20, 40), half, half, kFitReach);
  EXPECT_FALSE(fit.Framed);
  EXPECT_NE(fit.Why.find("beyond its 1000000"), std::string::npos) << fit.Why;
}

}  // namespace
