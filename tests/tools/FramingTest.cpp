// --fit: the quads of a known effect, drawn by the real frame in the debug view (each
// particle an exact yellow outline of its quad), must stay inside the frame at the distance
// the fit chose, and reach close to its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
Reach yellowReach(const FilmstripOptions& options, const std::vector<double>& times,
                  std::string& error) {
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
  EffectDescription none;
  RunEffect(options, none, times, RunLook{}, capture, error);
  return reach;
}

TEST(FramingTest, FitKeepsEveryQuadInsideTheFrameAndReachesNearItsEdge) {
  const struct {
    std::vector<std::string> words;
  } cases[] = {
      {{"F3", "--fit"}},
      {{"F4", "--fit", "--turn", "-70", "--tilt", "5", "--times", "0.3:1.5:0.3"}},
      {{"F1", "47", "--fit", "--turn", "90", "--tilt", "10", "--times", "0.05,0.3,0.6"}},
  };
  const double half = HalfViewTangent();
  for (const auto& c : cases) {
    const std::string name = c.words[0];
    FilmstripOptions options;
    std::string error;
    ASSERT_TRUE(ParseFilmstripArguments(c.words, options, error)) << error;
    EffectDescription none;
    WorldBox box;
    ASSERT_TRUE(FitToEffect(options, none, options.Times, half * 4 / 3, half, error, &box))
        << error;
    ASSERT_TRUE(options.Distance.has_value());
    EXPECT_FALSE(box.Empty);
    const Reach reach = yellowReach(options, options.Times, error);
    ASSERT_GE(reach.Right, 0) << name << ": no quad drawn: " << error;
    // Inside: no quad touches the frame's edge.
    EXPECT_GT(reach.Left, 0) << name;
    EXPECT_GT(reach.Top, 0) << name;
    EXPECT_LT(reach.Right, OffscreenScene::kWidth - 1) << name;
    EXPECT_LT(reach.Bottom, OffscreenScene::kHeight - 1) << name;
    // Filling: the frame looks at the origin, so the quad farthest out reaches near one edge.
    const double cx = OffscreenScene::kWidth / 2.0, cy = OffscreenScene::kHeight / 2.0;
    const double fill = std::max({(cx - reach.Left) / cx, (reach.Right + 1 - cx) / cx,
                                  (cy - reach.Top) / cy, (reach.Bottom + 1 - cy) / cy});
    EXPECT_GT(fill, kFitReach - 0.02) << name << " at " << *options.Distance << " units";
    EXPECT_LE(fill, 1.0) << name;

    // Nearer than the fit, some quad leaves the frame.
    FilmstripOptions nearer = options;
    nearer.Distance = *options.Distance * 0.8;
    const Reach cut = yellowReach(nearer, options.Times, error);
    EXPECT_TRUE(cut.Left == 0 || cut.Top == 0 || cut.Right == OffscreenScene::kWidth - 1 ||
                cut.Bottom == OffscreenScene::kHeight - 1)
        << name;
  }
}

}  // namespace
