// What the new fields of an effect file do to its particles, on a real GL context with the
// committed pictures and a clock stepped by hand: changes over life at their stops and between
// them, drag, alpha blending against additive, far-first order from two sides, real draws and
// the default order of the draws.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectRecipe.h"
#include "effects/FileParticle.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"

namespace {

constexpr int kSize = 64;

class FileParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    effets_ = std::make_unique<TEffets>(clock_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.2, 100);
    lookFrom(10);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
  }

  // The eye on the Z axis at z, looking at the origin.
  static void lookFrom(double z) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (z < 0) glRotatef(180, 0, 1, 0);
    glTranslatef(0, 0, static_cast<GLfloat>(-std::abs(z) * (z < 0 ? -1 : 1)));
  }

  EffectDescription read(const std::string& text) {
    EffectDescription description;
    EffectFileError error;
    EXPECT_TRUE(ReadEffectDescription(text, "test.toml", description, error)) << error.Describe();
    return description;
  }

  // A frame of the manager alone: clear, draw and update, then the clock moves on.
  void frame(double step) {
    glClear(GL_COLOR_BUFFER_BIT);
    effets_->UpdateAll();
    clock_.Advance(step);
  }

  HeadlessGl gl_{kSize, kSize};
  ManualClock clock_{0};
  std::unique_ptr<TEffets> effets_;
};

constexpr char kOneGlow[] =
    "[[group]]\ncount = 1\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n";

// Stops at t = 0, 0.1, 0.4 and 1; a size curve from 0.2 to 0.8, held on both sides of it. The
// same for the particle held as a packed row and as an object: one arithmetic for both.
TEST_F(FileParticleTest, ChangesOverLifeFollowTheirStopsOnASteppedClock) {
  const EffectDescription effect =
      read(std::string(kOneGlow) +
           "lifetime = 1\nvelocity = [0, 4, 0]\ndrag = 0.5\nroll = 30\nroll_rate = 90\n"
           "colour_over_life = [[0, [1, 0.9, 0.5]], [0.4, [1, 0.3, 0]], [1, [0.2, 0.2, 0.2]]]\n"
           "alpha_over_life = [[0, 0], [0.1, 1], [1, 0]]\n"
           "size_over_life = [[0.2, 0.5], [0.8, 3]]\n");
  const struct {
    int steps;  // of 0.05 s
    std::array<double, 3> tint;
    double alpha, size;
  } cases[] = {
      {0, {1, 0.9, 0.5}, 0, 0.5},         // the first stops, held before the size curve
      {1, {1, 0.825, 0.4375}, 0.5, 0.5},  // between two stops
      {2, {1, 0.75, 0.375}, 1, 0.5},      // on the alpha curve's second stop
      {8, {1, 0.3, 0}, 1 - 0.3 / 0.9, 0.5 + 2.5 / 3},
      {14, {0.6, 0.25, 0.1}, 1 - 0.6 / 0.9, 0.5 + 2.5 * 5 / 6},
      {19, {1 - 0.8 * 11 / 12, 0.3 - 0.1 * 11 / 12, 0.2 * 11 / 12}, 1 - 0.85 / 0.9, 3},  // held
  };
  for (const uint8_t packing : {1, 0}) {
    effets_->Clear();
    clock_.Set(0);
    effets_->Packing = packing;
    SpawnEffect(*effets_, effect, VecMake(0, 0, 0));
    ASSERT_EQ(effets_->Held(), 1);
    ASSERT_EQ(effets_->PackedRows().size(), packing) << "curves alone need no object";
    int done = 0;
    frame(0.05);  // the start: drawn once at age 0, updated by the next frames
    for (const auto& c : cases) {
      for (; done < c.steps; ++done) frame(0.05);
      const ParticleReading p = effets_->ReadOne(0);
      ASSERT_NEAR(p.Age, 0.05 * c.steps, 1e-9) << c.steps;
      const QuadLook& look = p.Look;
      EXPECT_NEAR(static_cast<double>(look.Tint.X), c.tint[0], 1e-9) << "age " << p.Age;
      EXPECT_NEAR(static_cast<double>(look.Tint.Y), c.tint[1], 1e-9) << "age " << p.Age;
      EXPECT_NEAR(static_cast<double>(look.Tint.Z), c.tint[2], 1e-9) << "age " << p.Age;
      EXPECT_NEAR(static_cast<double>(look.AlphaScale), c.alpha, 1e-9) << "age " << p.Age;
      EXPECT_NEAR(static_cast<double>(look.SizeScale), c.size, 1e-9) << "age " << p.Age;
      EXPECT_NEAR(static_cast<double>(look.Roll), 30 + 90 * p.Age, 1e-9) << "age " << p.Age;
      EXPECT_EQ(look.Blend, ParticleBlend::Add);
      // Half the velocity is lost per second, whatever the steps.
      EXPECT_NEAR(static_cast<double>(p.Velocity.Y), 4 * std::pow(0.5, p.Age), 1e-9);
    }
  }
}

// Eight particles alike at the origin, 5 units across, seen from 10 units where the window is
// 10 units wide, under a budget of one window of pixels: the budget counts each quad at the size
// its curve draws it, held as a packed row or as an object.
TEST_F(FileParticleTest, DrawingBudgetCountsTheSizeOverLifeWhicheverWayTheParticleIsHeld) {
  const struct {
    const char* curve;
    int32_t drawn;
  } cases[] = {
      {"", 4},                                         // a quarter of the window each
      {"size_over_life = [[0, 2], [1, 2]]\n", 1},      // the whole window
      {"size_over_life = [[0, 0.5], [1, 0.5]]\n", 8},  // a sixteenth: all fit
  };
  effets_->MostAddedWindows = 1;
  for (const auto& c : cases) {
    for (const uint8_t packing : {1, 0}) {
      effets_->Clear();
      effets_->Packing = packing;
      const EffectDescription effect = read(
          "[[group]]\ncount = 8\npicture = \"lueur2.png\"\nsize = { divisor = 32 }\n"
          "lifetime = 10\n" +
          std::string(c.curve));
      SpawnEffect(*effets_, effect, VecMake(0, 0, 0));
      ASSERT_EQ(effets_->PackedRows().size(), packing == 1 ? 8u : 0u) << c.curve;
      clock_.Advance(0.02);
      lookFrom(10);
      effets_->UpdateAll();
      EXPECT_EQ(effets_->LastPass.Added, 8) << c.curve;
      EXPECT_EQ(effets_->LastPass.Drawn, c.drawn) << c.curve << "packing " << int{packing};
    }
  }
}

// The centre of one dark puff over the grey background: alpha blending darkens it, adding
// cannot.
TEST_F(FileParticleTest, AlphaBlendingDarkensWhatIsBehindAndAddingDoesNot) {
  const std::string puff =
      "[[group]]\ncount = 1\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n"
      "lifetime = 5\ncolour0 = [0.05, 0.05, 0.05]\n";
  const struct {
    const char* blend;
    bool darker;
  } cases[] = {{"", false}, {"blend = \"add\"\n", false}, {"blend = \"alpha\"\n", true}};
  for (const auto& c : cases) {
    effets_->Clear();
    SpawnEffect(*effets_, read(puff + c.blend), VecMake(0, 0, 0));
    for (int k = 0; k < 3; ++k) frame(0.02);
    const std::array<uint8_t, 4> centre = gl_.Pixel(kSize / 2, kSize / 2);
    const std::array<uint8_t, 4> corner = gl_.Pixel(0, 0);
    EXPECT_NEAR(corner[0], 128, 1) << "the background, untouched";
    for (int channel = 0; channel < 3; ++channel) {
      if (c.darker) {
        EXPECT_LT(centre[channel], 100) << c.blend << " channel " << channel;
      } else {
        EXPECT_GE(centre[channel], 127) << c.blend << " channel " << channel;
      }
    }
  }
}

// Three opaque puffs on the line of sight, red far from the first eye, blue near it: each
// frame draws them far to near, whichever side the eye is on, so the nearest covers the rest.
TEST_F(FileParticleTest, FarFirstDrawsFromTheFarthestToTheNearestFromEitherSide) {
  const std::string three =
      "[[group]]\ncount = 3\npicture = \"lumiere1.png\"\nsize = { divisor = 45 }\n"
      "lifetime = 5\nblend = \"alpha\"\nposition = { cycle = [[0, 0, -5], [0, 0, 0], [0, 0, 5]] }\n"
      "colour0 = { cycle = [[1, 0, 0], [0, 1, 0], [0, 0, 1]] }\n";
  const struct {
    const char* sort;
    double eye;
    std::array<double, 3> order;  // z of the particles as drawn
    int top;                      // the channel that shows in the centre
  } cases[] = {
      {"sort = \"far_first\"\n", 10, {-5, 0, 5}, 2},
      {"sort = \"far_first\"\n", -10, {5, 0, -5}, 0},
      {"", -10, {-5, 0, 5}, 2},  // unsorted: the order they came in, wrong from this side
  };
  for (const auto& c : cases) {
    effets_->Clear();
    lookFrom(c.eye);
    SpawnEffect(*effets_, read(three + c.sort), VecMake(0, 0, 0));
    for (int k = 0; k < 3; ++k) frame(0.02);
    ASSERT_EQ(effets_->Held(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(static_cast<double>(effets_->ReadOne(i).Position.Z), c.order[i])
          << c.sort << " eye " << c.eye << " place " << i;
    }
    const std::array<uint8_t, 4> centre = gl_.Pixel(kSize / 2, kSize / 2);
    for (int channel = 0; channel < 3; ++channel) {
      if (channel == c.top) continue;
      EXPECT_GT(centre[c.top], centre[channel] + 100) << c.sort << " eye " << c.eye;
    }
  }
  lookFrom(10);
}

// Real numbers stay in [low, high) and fill it; the same holds for a drawn start delay.
TEST_F(FileParticleTest, BetweenStaysInsideItsRangeOverManyDraws) {
  RandomSeed = 7;
  const EffectDescription effect =
      read(std::string("[[group]]\ncount = 4000\npicture = \"lueur2.png\"\n"
                       "size = { divisor = 45 }\nlifetime = 1\n"
                       "max_alpha = { between = [0.25, 0.75] }\n"
                       "start_delay = { between = [0.5, 1.5] }\n"));
  SpawnEffect(*effets_, effect, VecMake(0, 0, 0));
  ASSERT_EQ(effets_->Held(), 4000);
  EXPECT_EQ(effets_->PackedRows().size(), 4000u) << "plain numbers need no object: packed";
  float lowest = 1, highest = 0;
  double earliest = 2, latest = 0;
  int lowHalf = 0;
  for (const ParticleReading& p : effets_->Read()) {
    lowest = std::min(lowest, p.MaxAlpha);
    highest = std::max(highest, p.MaxAlpha);
    earliest = std::min(earliest, p.StartDelay);
    latest = std::max(latest, p.StartDelay);
    lowHalf += p.MaxAlpha < 0.5f ? 1 : 0;
  }
  EXPECT_GE(lowest, 0.25f);
  EXPECT_LT(lowest, 0.2505f);
  EXPECT_LT(highest, 0.75f);
  EXPECT_GT(highest, 0.7495f);
  EXPECT_GE(earliest, 0.5);
  EXPECT_LT(earliest, 0.501);
  EXPECT_LT(latest, 1.5);
  EXPECT_GT(latest, 1.499);
  EXPECT_NEAR(lowHalf, 2000, 150) << "uniform: about half below the middle";
}

// Without 'draws' the draws follow the file's order: the same particles as with 'draws'
// listing them so, and not those of another order.
TEST_F(FileParticleTest, DrawsLeftOutAreMadeInTheOrderOfTheFile) {
  const std::string group =
      "[[group]]\ncount = 20\npicture = \"lueur2.png\"\nlifetime = 1\n"
      "size = { divisor = 45, scale = { between = [0.5, 2] } }\n"
      "velocity = [{ random = [-10, 10] }, 2, { between = [-1, 1] }]\n"
      "spin_angle = { random = [1, 360], radians = true }\n"
      "roll = { between = [0, 360] }\n";
  const auto spawned = [&](const std::string& text) {
    effets_->Clear();
    RandomSeed = 2024;
    SpawnEffect(*effets_, read(text), VecMake(0, 0, 0));
    std::vector<std::array<long double, 6>> all;
    for (const ParticleReading& p : effets_->Read()) {
      all.push_back({p.Width, p.Velocity.X, p.Velocity.Z, p.SpinAngle, p.Look.Roll, 0});
    }
    return all;
  };
  const auto inFileOrder = spawned(group);
  EXPECT_EQ(inFileOrder, spawned(group + "draws = [\"size.scale\", \"velocity.x\", \"velocity.z\","
                                         " \"spin_angle\", \"roll\"]\n"));
  EXPECT_NE(inFileOrder, spawned(group + "draws = [\"velocity.x\", \"size.scale\", \"velocity.z\","
                                         " \"spin_angle\", \"roll\"]\n"));
}

}  // namespace
