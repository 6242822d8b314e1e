// The effect benchmarks on the real scene in a hidden window: an effect file with a picture of
// its own is drawn by the bench with that picture, a curve whose particles show nothing is
// refused, and an effect's budget over its life finds peaks known in advance. No time is
// asserted: the figures that are timings are only required to have been measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/EffectBudget.h"
#include "bench/EffectCurve.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "tests/particles/Pictures.h"
#include "tools/filmstrip/OffscreenScene.h"

namespace {

namespace fs = std::filesystem;
using namespace framebench;

class EffectBenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << rig_.Error();
    folder_ = fs::path(TP_TEST_OUTPUT) / "effect_bench";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    WriteSolidPicture(folder_ / "magenta.png", 32, 32, {255, 0, 255, 255});
  }

  std::string write(const std::string& name, const std::string& text) const {
    const fs::path path = folder_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  // Pixels of the frame that are the picture's magenta, and not the grey, cubes or blue balls.
  static size_t magentaPixels(const std::vector<uint8_t>& rgba) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      if (rgba[i] > 200 && rgba[i + 1] < 60 && rgba[i + 2] > 200) ++n;
    }
    return n;
  }

  OffscreenScene rig_;
  fs::path folder_;
};

constexpr char kOwnPicture[] =
    "[[group]]\ncount = 30\npicture = \"magenta.png\"\nsize = { divisor = 16 }\nlifetime = 60\n"
    "blend = \"alpha\"\n"
    "position = [{ between = [-4, 4] }, { between = [0, 4] }, { between = [-4, 4] }]\n";

TEST_F(EffectBenchTest, OwnPictureIsLoadedAndDrawnAsTheProgramDrawsIt) {
  PictureCache cache;
  EffectDescription effect;
  std::string error;
  ASSERT_TRUE(LoadBenchEffect(write("own.toml", kOwnPicture), cache, effect, error)) << error;

  rig_.Scene().Emission->Start(effect, VecFromInts(0, 0, 0), "test");
  rig_.Frame();  // starts them: drawn at opacity 0, as every particle's first frame
  rig_.Clock().Advance(0.1);
  rig_.Frame();
  rig_.Clock().Advance(0.1);
  EXPECT_GT(magentaPixels(rig_.CaptureFrame()), 2000u) << "the picture must be drawn";
  rig_.Scene().Effets->Clear();

  EffectCurve curve(rig_, effect);
  const std::vector<EffectPoint> point = curve.Measure(30, {kStartView}, 4);
  ASSERT_FALSE(point[0].Batched.empty()) << "the count must settle";
  EXPECT_EQ(NothingDrawn({30}, {point}), "");
  EXPECT_GE(*std::min_element(point[0].Drawn.begin(), point[0].Drawn.end()), 25);
  EXPECT_GT(point[0].Compared, 0);
  EXPECT_LT(point[0].Pixels.DifferingShare(), 0.001) << "the reference draws the same quads";
}

// The reference works out each quad itself: quads that turn to the eye (streaks, upright ones)
// must face the same eye as the program's, or the bench times other pixels than it shows.
// A curve's point keeps an effect that emits over time, or loops, near its target for enough
// frames to time: an emitting file is pressed by what its running presses have yet to make (all of
// each press counted, it held two thirds of the target), a looping one steered by its rounds.
TEST_F(EffectBenchTest, EmittingAndLoopingEffectsAreKeptNearTheirTarget) {
  const struct {
    const char* text;
    int target;
  } cases[] = {
      {"[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\n"
       "lifetime = { between = [2.4, 3] }\nemit = { rate = 25, duration = 2, jitter = 0.5 }\n",
       300},
      {"looping = true\n[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\n"
       "lifetime = { between = [2.4, 3] }\nemit = { rate = 25, duration = 2, jitter = 0.5 }\n",
       300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PictureCache cache;
    EffectDescription effect;
    std::string error;
    ASSERT_TRUE(LoadBenchEffect(write("kept.toml", c.text), cache, effect, error)) << error;
    EffectCurve curve(rig_, effect);
    // Two views take turns, as the command's: each gets a quarter of the frames, batched.
    const std::vector<EffectPoint> point = curve.Measure(c.target, {kStartView, kFarView}, 0);
    for (const EffectPoint& p : point) {
      EXPECT_GE(p.Batched.size(), kFewestTimedFrames);
      ASSERT_FALSE(p.Drawn.empty());
      EXPECT_NEAR(Median(p.Drawn), c.target, kNear * c.target);
    }
  }
}

TEST_F(EffectBenchTest, ReferenceDrawsEveryFacingAsTheProgramDoes) {
  const std::string cases[] = {
      "facing = \"upright\"\n",
      "facing = \"velocity\"\nstretch = 0.3\nvelocity = [{ between = [-2, 2] }, 1, 0]\n",
      "facing = { normal = [1, 1, 0] }\n",
  };
  for (const std::string& facing : cases) {
    SCOPED_TRACE(facing);
    PictureCache cache;
    EffectDescription effect;
    std::string error;
    ASSERT_TRUE(LoadBenchEffect(write("facing.toml", std::string(kOwnPicture) + facing), cache,
                                effect, error))
        << error;
    EffectCurve curve(rig_, effect);
    const std::vector<EffectPoint> point = curve.Measure(30, {kStartView}, 4);
    ASSERT_GT(point[0].Compared, 0);
    EXPECT_LT(point[0].Pixels.DifferingShare(), 0.001) << "the reference draws the same quads";
  }
}

// The bench draws with the program's drawing budget; over it the frame leaves particles out,
// and the reference must leave out the same ones, or it times and compares other quads.
TEST_F(EffectBenchTest, ReferenceLeavesOutWhatTheDrawingBudgetLeavesOut) {
  PictureCache cache;
  EffectDescription effect;
  std::string error;
  ASSERT_TRUE(LoadBenchEffect(write("own.toml", kOwnPicture), cache, effect, error)) << error;
  EffectCurve curve(rig_, effect);
  EXPECT_GT(rig_.Scene().Effets->MostAddedDrawn, 0) << "the program's budget";
  rig_.Scene().Effets->MostAddedDrawn = 10;
  const std::vector<EffectPoint> point = curve.Measure(30, {kStartView}, 4);
  ASSERT_GT(point[0].Compared, 0);
  ASSERT_FALSE(point[0].Drawn.empty());
  EXPECT_LE(*std::max_element(point[0].Drawn.begin(), point[0].Drawn.end()), 10);
  EXPECT_LT(point[0].Pixels.DifferingShare(), 0.001) << "the reference draws the same quads";
}

TEST_F(EffectBenchTest, PicturesNotBoundOrUnreadableAreRefused) {
  // Read without its pictures, as the bench once read it: alive, counted, but nothing shows.
  EffectDescription unbound;
  EffectFileError fault;
  ASSERT_TRUE(LoadEffectFile(write("own.toml", kOwnPicture), unbound, fault)) << fault.Describe();
  EffectCurve curve(rig_, unbound);
  const std::vector<EffectPoint> point = curve.Measure(30, {kStartView}, 0);
  ASSERT_FALSE(point[0].Batched.empty());
  EXPECT_NE(NothingDrawn({30}, {point}), "");

  PictureCache cache;
  EffectDescription effect;
  std::string error;
  std::string text = kOwnPicture;
  text.replace(text.find("magenta.png"), 11, "missing.png");
  EXPECT_FALSE(LoadBenchEffect(write("missing.toml", text), cache, effect, error));
  EXPECT_NE(error.find("missing.toml:3:"), std::string::npos) << error;
  EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
}

// Thirty particles a press never come within 15 % of five: the run must fail, not print goals
// over a curve with no point on it.
TEST_F(EffectBenchTest, ACurveThatSettledNowhereFails) {
  EffectOptions options;
  options.Effect = write("own.toml", kOwnPicture);
  options.Points = {5};
  options.Views = {kStartView};
  EXPECT_EQ(RunEffectCurve(rig_, options), 1);
}

// Four quads from the key for a second, two more from 0.505 s to 1.505 s, all the same size at
// the same place, so every covered pixel has as many layers as there are quads: six at most,
// from the first frame after 0.505 s (frame 31, 0.517 s) while the first four live.
TEST_F(EffectBenchTest, BudgetFindsThePeaksOfAKnownEffect) {
  const std::string text =
      "[[group]]\ncount = 4\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\nlifetime = 1\n"
      "position = [0, 1, 0]\n"
      "[[group]]\ncount = 2\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\nlifetime = 1\n"
      "position = [0, 1, 0]\nstart_delay = 0.505\n";
  PictureCache cache;
  EffectDescription effect;
  std::string error;
  ASSERT_TRUE(LoadBenchEffect(write("known.toml", text), cache, effect, error)) << error;
  const BudgetRun run = MeasureBudget(rig_, effect, 1, 1);
  const std::vector<BudgetMoment>& moments = run.Moments;
  const BudgetPeaks peaks = PeaksOf(moments);

  EXPECT_EQ(peaks.MostParticles.Particles, 6);
  EXPECT_NEAR(peaks.MostParticles.Seconds, 31.0 / 60, 1e-9);
  EXPECT_EQ(peaks.DeepestPile.Layers.MostLayers, 6);
  EXPECT_EQ(peaks.MostFills.Layers.MeanLayers, 6);
  EXPECT_NEAR(peaks.MostFills.Seconds, 31.0 / 60, 1e-9);
  EXPECT_GT(peaks.MostFills.Layers.CoveredShare, 0.002);
  EXPECT_EQ(moments.front().Particles, 4) << "the key's own frame draws the first four";
  EXPECT_GT(moments.back().Seconds, 1.5) << "until the last particle is gone";
  EXPECT_GT(peaks.Heaviest.FrameMs, 0);
  EXPECT_GE(peaks.HeaviestFrames, kPeakFrames / 2 + 1) << "a window, shorter only at the ends";
  EXPECT_GT(peaks.EmptyMs, 0);
  const std::string summary = BudgetSummary("known.toml", peaks);
  EXPECT_EQ(summary.rfind("known.toml: 6 particles at 0.52 s; 6.0 layers at 0.52 s; 6 layers at "
                          "most at 0.52 s; ",
                          0),
            0u)
      << summary;
  EXPECT_NE(summary.find(" frames); 1024 x 768"), std::string::npos) << summary;
}

// Each figure of the summary names its own moment: the most particles, the most layers on
// average and the deepest pile come at three different times here.
TEST_F(EffectBenchTest, EveryPeakOfTheSummaryNamesItsOwnMoment) {
  std::vector<BudgetMoment> moments(60);
  for (size_t k = 0; k < moments.size(); ++k) {
    moments[k].Seconds = static_cast<double>(k) / 60;
    moments[k].Particles = 10;
    moments[k].Layers = {0.01, 1.0, 1};
  }
  moments[12].Particles = 90;
  moments[30].Layers = {0.5, 3.0, 4};    // the most fills
  moments[45].Layers = {0.001, 2.0, 9};  // a small, deep pile
  const std::string summary = BudgetSummary("three.toml", PeaksOf(moments));
  EXPECT_EQ(summary.rfind("three.toml: 90 particles at 0.20 s; 3.0 layers at 0.50 s; 9 layers at "
                          "most at 0.75 s; ",
                          0),
            0u)
      << summary;
}

// The heaviest moment is the window of frames whose median cost is the greatest: one frame that
// took 50 ms among frames of 1 ms is the renderer's noise, not the effect's peak, while a run
// of 5 ms frames is.
TEST_F(EffectBenchTest, ACostPeakOverItsWindowIgnoresOneSlowFrame) {
  std::vector<BudgetMoment> moments(60);
  for (size_t k = 0; k < moments.size(); ++k) {
    moments[k].Seconds = static_cast<double>(k) / 60;
    moments[k].EmptyMs = 2;
    moments[k].FrameMs = 3;
  }
  moments[10].FrameMs = 52;
  EXPECT_DOUBLE_EQ(PeaksOf(moments).HeaviestMs, 1) << "one slow frame alone";

  for (size_t k = 30; k < 40; ++k) moments[k].FrameMs = 7;
  const BudgetPeaks peaks = PeaksOf(moments);
  EXPECT_DOUBLE_EQ(peaks.HeaviestMs, 5);
  EXPECT_GE(peaks.Heaviest.Seconds, 30.0 / 60);
  EXPECT_LE(peaks.Heaviest.Seconds, 39.0 / 60);
  EXPECT_EQ(peaks.HeaviestFrames, kPeakFrames);
}

// 60 particles a second over rounds of 0.5 s, each living 1 s: the count climbs for 1 s and
// then holds at about 60. The measure starts once three rounds agree, and covers two rounds;
// its timed rounds go on until their costs agree, or to the most allowed.
TEST_F(EffectBenchTest, ALoopingFileIsMeasuredOnceSteady) {
  const std::string text =
      "looping = true\n[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\n"
      "lifetime = 1\nemit = { rate = 60, duration = 0.5 }\n";
  PictureCache cache;
  EffectDescription effect;
  std::string error;
  ASSERT_TRUE(LoadBenchEffect(write("steady.toml", text), cache, effect, error)) << error;
  ASSERT_TRUE(effect.Looping);
  const BudgetRun run = MeasureBudget(rig_, effect, 1, kMostTimedRounds);
  ASSERT_TRUE(run.Steady);
  EXPECT_GE(run.TimedRounds, kFewestTimedRounds);
  EXPECT_LE(run.TimedRounds, kMostTimedRounds);
  if (run.TimedRounds < kMostTimedRounds && !run.OutOfTime) {
    EXPECT_LE(run.Moved, kMostMoved);
  }
  EXPECT_DOUBLE_EQ(run.Round, 0.5);
  EXPECT_GE(run.SteadyAfter, 1.5) << "not before the first particles die and a round agrees";
  EXPECT_LE(run.SteadyAfter, 3.0);
  ASSERT_EQ(run.Moments.size(), static_cast<size_t>(kSteadyRoundsMeasured * 30));
  EXPECT_NEAR(run.Moments.front().Seconds, run.SteadyAfter, 1e-9);
  for (const BudgetMoment& m : run.Moments) {
    EXPECT_GE(m.Particles, 57) << m.Seconds;
    EXPECT_LE(m.Particles, 63) << m.Seconds;
    EXPECT_GT(m.FrameMs, 0) << m.Seconds;
  }
}

// Each frame's particles, children and trail pieces, group by group, add up to what the pass
// drew; each group drawing something is timed alone, and the shares of the time add up to all
// of it. A one-shot file with a trail on a parent that makes children at its death and along
// its flight, the children trailing too; and one with its own picture beside a flipbook.
TEST_F(EffectBenchTest, GroupFiguresAddUpToTheWholeEffect) {
  WriteSolidPicture(folder_ / "sheet.png", 64, 32, {0, 255, 0, 255});
  const struct {
    const char* name;
    const char* text;
    size_t groups;
    bool childrenAndTrails;
  } files[] = {
      {"family.toml",
       "[[group]]\nname = \"parent\"\ncount = 3\npicture = \"lumiere1.png\"\n"
       "size = { divisor = 600 }\nlifetime = 0.5\nvelocity = [0, 4, 0]\n"
       "trail = { length = 0.3, width = 0.2, picture = \"lueur2.png\" }\n"
       "while_alive = { group = \"smoke\", rate = 20 }\n"
       "on_death = { group = \"spark\", count = 10, inherit_velocity = 0.25 }\n"
       "[[group]]\nname = \"smoke\"\nchild = true\npicture = \"lueur2.png\"\n"
       "size = { divisor = 200 }\nlifetime = 0.4\n"
       "[[group]]\nname = \"spark\"\nchild = true\npicture = \"lumiere1.png\"\n"
       "size = { divisor = 1000 }\nlifetime = 0.5\n"
       "velocity = { speed = 3, heading = { between = [0, 360] }, elevation = 0 }\n"
       "trail = { length = 0.3, width = 0.06 }\n",
       3, true},
      {"pictures.toml",
       // Quads large enough that a group drawn alone costs clearly more than the empty scene.
       "[[group]]\ncount = 5\npicture = \"magenta.png\"\nsize = { divisor = 6 }\nlifetime = 0.6\n"
       "[[group]]\ncount = 4\npicture = { file = \"sheet.png\", columns = 2, rows = 1, fps = 10 }\n"
       "size = { divisor = 6 }\nlifetime = 0.4\nposition = [1, 1, 0]\n",
       2, false},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    PictureCache cache;
    EffectDescription effect;
    std::string error;
    ASSERT_TRUE(LoadBenchEffect(write(file.name, file.text), cache, effect, error)) << error;
    ASSERT_EQ(effect.Groups.size(), file.groups);
    const BudgetRun run = MeasureBudget(rig_, effect, 1, 1, true);
    ASSERT_TRUE(run.GroupsMeasured);
    ASSERT_FALSE(run.Moments.empty());
    std::vector<int64_t> most(run.Moments.front().Groups.size(), 0);
    std::vector<double> coveredBy(most.size(), 0);
    int64_t children = 0, trails = 0;
    for (const BudgetMoment& m : run.Moments) {
      ASSERT_GE(m.Groups.size(), file.groups + 1) << m.Seconds;  // more after a larger file
      int64_t drawn = 0, pieces = 0;
      for (size_t g = 0; g < m.Groups.size(); ++g) {
        drawn += m.Groups[g].Particles + m.Groups[g].Children;
        pieces += m.Groups[g].TrailQuads;
        children += m.Groups[g].Children;
        most[g] = std::max<int64_t>(most[g], m.Groups[g].Particles + m.Groups[g].Children);
        const bool drew = m.Groups[g].Particles + m.Groups[g].Children + m.Groups[g].TrailQuads > 0;
        if (g > 0 && drew) {
          EXPECT_NE(m.GroupMs[g], 0) << "group " << g << " timed at " << m.Seconds;
        }
        if (g > file.groups) {
          EXPECT_FALSE(drew) << "no group " << g << " in the file";
        }
      }
      EXPECT_EQ(m.Groups[0].Particles + m.Groups[0].Children, 0) << "no built-in particle";
      EXPECT_EQ(drawn, m.Particles) << m.Seconds;
      EXPECT_EQ(pieces, m.TrailQuads) << m.Seconds;
      trails += m.TrailQuads;
      // The pixels: the groups' quad fills (covered x layers) add up to the whole's, and a pixel
      // under two groups counts as covered in each.
      ASSERT_EQ(m.GroupLayers.size(), m.Groups.size()) << m.Seconds;
      double fills = 0, covered = 0;
      for (size_t g = 1; g < m.GroupLayers.size(); ++g) {
        const OverdrawFigures& f = m.GroupLayers[g];
        fills += f.CoveredShare * f.MeanLayers;
        covered += f.CoveredShare;
        coveredBy[g] = std::max(coveredBy[g], f.CoveredShare);
        EXPECT_LE(f.MostLayers, m.Layers.MostLayers) << "group " << g << " at " << m.Seconds;
        EXPECT_LE(f.CoveredShare, m.Layers.CoveredShare + 1e-12) << g << " at " << m.Seconds;
      }
      EXPECT_NEAR(fills, m.Layers.CoveredShare * m.Layers.MeanLayers, 1e-9) << m.Seconds;
      EXPECT_GE(covered, m.Layers.CoveredShare - 1e-12) << m.Seconds;
    }
    for (size_t g = 1; g <= file.groups; ++g) {
      EXPECT_GT(most[g], 0) << "group " << g;
      EXPECT_GT(coveredBy[g], 0) << "group " << g << " covered no pixel";
    }
    if (file.childrenAndTrails) {
      EXPECT_GT(children, 0);
      EXPECT_GT(trails, 0);
      for (const BudgetMoment& m : run.Moments) {
        EXPECT_EQ(m.Groups[1].Children, 0) << "the parents are made at the key";
        EXPECT_EQ(m.Groups[2].Particles + m.Groups[3].Particles, 0) << "made only at events";
      }
    } else {
      EXPECT_EQ(children + trails, 0);
    }
    GroupShares shares;
    ASSERT_TRUE(SharesOf(run.Moments, file.groups, shares, error)) << error;
    double sum = 0, alone = 0;
    for (size_t g = 1; g <= file.groups; ++g) {
      EXPECT_GE(shares.Shares[g], 0);
      sum += shares.Shares[g];
      alone += std::max(0.0, shares.Ms[g]);
    }
    EXPECT_NEAR(sum, 1, 1e-9);
    EXPECT_NEAR(alone, shares.AloneMs, 1e-9);
  }
}

// The bench draws what the program draws: twenty puffs over the whole window are over the
// drawing budget of twelve windows, so twelve are drawn; and the overdraw view, which in the
// program draws a fifth of that, counts the layers of those twelve.
TEST_F(EffectBenchTest, TheBenchDrawsAndCountsWithinTheDrawingBudget) {
  PictureCache cache;
  EffectDescription effect;
  std::string error;
  const std::string text =
      "[[group]]\ncount = 20\npicture = \"lueur2.png\"\nsize = { divisor = 0.1 }\n"
      "lifetime = 0.05\nmax_alpha = 0.05\nblend = \"alpha\"\n";
  ASSERT_TRUE(LoadBenchEffect(write("window.toml", text), cache, effect, error)) << error;
  const BudgetRun run = MeasureBudget(rig_, effect, 1, 1);
  ASSERT_GE(run.Moments.size(), 3u);
  for (const BudgetMoment& m : run.Moments) {
    if (m.Seconds >= 0.05 - 1e-9) break;  // the frame they die in, drawn and gone after it
    EXPECT_EQ(m.Started, 20) << m.Seconds;
    EXPECT_EQ(m.Particles, 12) << m.Seconds;
    EXPECT_EQ(m.Undrawn, 8) << m.Seconds;
    EXPECT_EQ(m.Layers.MostLayers, 12) << m.Seconds;
    EXPECT_NEAR(m.Layers.CoveredShare, 1, 1e-9) << m.Seconds;
  }
}

// Over a life longer than the frames it may measure, the frames measured are spread through it,
// every third one here (two seconds, 123 frames, against 60), each counted and timed; and a run
// that goes past the time allowed stops in the frame it is in, saying at what moment it was.
TEST_F(EffectBenchTest, ALongLifeIsMeasuredOnAStrideAndAPlayPastItsTimeStops) {
  PictureCache cache;
  EffectDescription effect;
  std::string error;
  const std::string text =
      "[[group]]\ncount = 2\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\n"
      "lifetime = 2.04\nposition = [0, 1, 0]\n";
  ASSERT_TRUE(LoadBenchEffect(write("long.toml", text), cache, effect, error)) << error;
  const BudgetRun run = MeasureBudget(rig_, effect, 1, 1, false, {60, kMostPlaySeconds, {}});
  EXPECT_TRUE(run.Stopped.empty()) << run.Stopped;
  EXPECT_EQ(run.Stride, 3);
  ASSERT_GE(run.Moments.size(), 40u);
  EXPECT_LE(run.Moments.size(), 60u);
  for (size_t k = 1; k < run.Moments.size(); ++k) {
    EXPECT_NEAR(run.Moments[k].Seconds - run.Moments[k - 1].Seconds, 3 * kBudgetStep, 1e-9);
  }
  EXPECT_GE(run.Moments.back().Seconds, 1.95) << "until the last particle is gone";
  EXPECT_EQ(run.Moments.front().Particles, 2);
  for (const BudgetMoment& m : run.Moments) EXPECT_GT(m.FrameMs, 0) << m.Seconds;

  // The bound is the whole run's, every play of it together, each taking about 1.3 s of a
  // clock that moves 0.01 s each time it is read: it stops in the play it falls in, within a
  // frame of it.
  const struct {
    double most;
    const char* stopped;
  } stops[] = {
      {0, "took more than 0 s, while playing its life through, at 0.00 s of the effect's time"},
      {1.7, "took more than 1.7 s, while counting its layers, at "},
      {3.3, "took more than 3.3 s, while timing its frames, at "},
  };
  for (const auto& c : stops) {
    SCOPED_TRACE(c.most);
    double seconds = 0;
    const BudgetRun stopped = MeasureBudget(rig_, effect, 1, 5, false,
                                            {60, c.most, [&seconds] { return seconds += 0.01; }});
    EXPECT_EQ(stopped.Stopped.rfind(c.stopped, 0), 0u) << stopped.Stopped;
    EXPECT_GT(stopped.TookInAll, c.most);
    EXPECT_LE(stopped.TookInAll, c.most + 0.05);
  }
}

// A curve's point that never settled says why in the effect's own terms, with the counts seen:
// made all at once, emitting over time, looping, making children, or over the bound.
TEST(EffectCurveReasons, EachKindOfEffectGetsItsOwnReason) {
  const struct {
    const char* text;
    int target;
    EffectKind kind;
    const char* why;
  } cases[] = {
      {"[[group]]\ncount = 90\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\nlifetime = 1\n",
       50, EffectKind::OneShot,
       "made all at once, 90 particles a press, its count moves by as many at each press"},
      {"[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\nlifetime = 2\nemit = { rate "
       "= 30, duration = 3 }\n",
       100, EffectKind::Emitting, "emitting over time, 90 particles a press, it is pressed while"},
      {"looping = true\n[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\nlifetime = "
       "1\nemit = { rate = 60, duration = 0.5 }\n",
       300, EffectKind::Looping, "looping, its count moves by a whole emitter's particles"},
      {"looping = true\n[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\nlifetime = "
       "1\nemit = { rate = 60, duration = 0.5 }\n"
       "on_death = { group = \"b\", count = 5 }\n[[group]]\nname = \"b\"\nchild = true\n"
       "picture = \"lueur2.png\"\nsize = { divisor = 64 }\nlifetime = 1\n",
       300, EffectKind::Children, "its particles make children, counted with them"},
      {"[[group]]\ncount = 90\npicture = \"lueur2.png\"\nsize = { divisor = 64 }\nlifetime = 1\n",
       30000, EffectKind::OneShot, "the target is over the bound of 20,000 particles alive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EffectDescription effect;
    EffectFileError error;
    ASSERT_TRUE(ReadEffectDescription(c.text, "kind.toml", effect, error)) << error.Describe();
    EXPECT_EQ(KindOf(effect), c.kind);
    const std::string why = NeverSettled(effect, c.target, {80, 1130, 104.4});
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    EXPECT_NE(why.find("; over its last 0.5 s the count ran from 80 to 1,130, 104 on average"),
              std::string::npos)
        << why;
  }
}

// The timed rounds stop on how much the last one moved the summed median cost.
TEST_F(EffectBenchTest, TheLastRoundMovesTheCostByItsChangeOverItsValue) {
  const struct {
    std::vector<double> sums;
    double moved;
  } cases[] = {
      {{}, 0}, {{7}, 0}, {{10, 12}, 2.0 / 12}, {{10, 13, 10}, 0.3}, {{4, -2}, 3}, {{0, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(MovedBy(c.sums), c.moved, 1e-12);
  EXPECT_TRUE(std::isinf(MovedBy({1, 0})));
}

// A share that cannot be told from the empty scene is not guessed: with every group's frames
// no slower than the empty scene, there is no share; a group measured below it counts 0.
TEST_F(EffectBenchTest, SharesAreOfTheGroupsMeasuredTimesOrNone) {
  std::vector<BudgetMoment> moments(3);
  for (BudgetMoment& m : moments) m.GroupMs = {0, 2, 1, -0.5};
  GroupShares shares;
  std::string why;
  ASSERT_TRUE(SharesOf(moments, 3, shares, why)) << why;
  EXPECT_NEAR(shares.Shares[1], 2.0 / 3, 1e-12);
  EXPECT_NEAR(shares.Shares[2], 1.0 / 3, 1e-12);
  EXPECT_EQ(shares.Shares[3], 0);
  EXPECT_NEAR(shares.Ms[3], -1.5, 1e-12);
  for (BudgetMoment& m : moments) m.GroupMs = {0, 0, -0.1, 0};
  EXPECT_FALSE(SharesOf(moments, 3, shares, why));
  EXPECT_NE(why.find("empty scene"), std::string::npos) << why;
}

}  // namespace
