// The display's effect cost on the scene (an off-screen context, fake input): while the display
// is shown the effects pass is timed to glFinish, so a fill-heavy effect's share grows with the
// pixels it covers. The times are wall times; only their ratio in one run is asserted.
#include <gtest/gtest.h>

#include <string>

#include "effects/EffectDescription.h"
#include "effects/EffectRecipe.h"
#include "maths/Vecteur.h"
#include "tests/app/SceneRig.h"

namespace {

class EffectCostTest : public ::testing::Test, protected SceneRig {
 protected:
  void SetUp() override { OpenScene(); }

  // Forty alpha-blended glows at the cubes, each `divisor` picture pixels a unit: the larger
  // ones fill the window forty times over, the small ones a few hundred pixels.
  HudFacts costOf(int divisor) {
    const std::string text =
        "[[group]]\ncount = 40\npicture = \"lueur2.png\"\nsize = { divisor = " +
        std::to_string(divisor) + " }\nlifetime = 60\nblend = \"alpha\"\nposition = [0, 1, 0]\n";
    EffectDescription effect;
    EffectFileError error;
    EXPECT_TRUE(ReadEffectDescription(text, "cost.toml", effect, error)) << error.Describe();
    scene->Effets->Clear();
    SpawnEffect(*scene->Effets, effect, VecFromInts(0, 0, 0));
    for (int i = 0; i < 70; ++i) frame();  // the means are over the last 60 frames
    return scene->Facts();
  }
};

TEST_F(EffectCostTest, EffectShareGrowsWithThePixelsCovered) {
  scene->Display.Shown = true;
  const HudFacts small = costOf(2000);
  const HudFacts large = costOf(10);
  EXPECT_TRUE(small.Fenced);
  ASSERT_GT(small.FrameSeconds, 0);
  ASSERT_GT(large.FrameSeconds, 0);
  const double smallShare = small.EffectsSeconds / small.FrameSeconds;
  const double largeShare = large.EffectsSeconds / large.FrameSeconds;
  EXPECT_GT(large.EffectsSeconds, 4 * small.EffectsSeconds)
      << small.EffectsSeconds << " s, then " << large.EffectsSeconds << " s";
  EXPECT_GT(largeShare, smallShare + 0.3) << smallShare << ", then " << largeShare;
  EXPECT_LE(largeShare, 1.0);

  scene->Display.Shown = false;
  frame();
  frame();
  EXPECT_FALSE(scene->Facts().Fenced) << "hidden, the pass is not fenced";
}

}  // namespace
