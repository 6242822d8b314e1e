#include "bench/EffectBudget.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "bench/BenchSupport.h"
#include "bench/EffectCurve.h"
#include "effects/Children.h"
#include "effects/Emitter.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"

namespace framebench {
namespace {

constexpr char kKey[] = "F5";  // the name its emitters run under, as a key's

// One play of the effect from its key, calling frame(k) for every frame k from the key's own
// while it says to go on: a one-shot effect until its last particle is gone, a looping one until
// frame(k) says to stop; either for at most kLongestLife.
template <typename F>
void play(OffscreenScene& rig, const EffectDescription& effect, uint32_t seed, F&& frame) {
  TOGL& scene = rig.Scene();
  scene.Emission->StopAll();
  scene.Effets->Clear();
  scene.Camera->Distance = 30;  // the starting camera
  scene.Camera->PlaceEye();
  RandomSeed = seed;
  scene.Emission->Start(effect, VecFromInts(0, 0, 0), kKey);
  for (int k = 0; k * kBudgetStep <= kLongestLife; ++k) {
    if (k > 0) rig.Clock().Advance(kBudgetStep);
    if (!frame(k)) break;
    if (!effect.Looping && k > 0 && scene.Effets->Particles->Count() == 0 &&
        scene.Emission->Count() == 0) {
      break;
    }
  }
  scene.Emission->StopAll();
  scene.Effets->Clear();
}

bool steady(double before, double now) {
  return std::fabs(now - before) <= kSteadyChange * std::max(before, now);
}

}  // namespace

BudgetRun MeasureBudget(OffscreenScene& rig, const EffectDescription& effect, uint32_t seed,
                        int timedRounds) {
  TOGL& scene = rig.Scene();
  BudgetRun run;
  const int roundFrames =
      effect.Looping
          ? std::max(1,
                     static_cast<int>(std::lround(
                         std::max<long double>(effect.RoundSeconds, kShortestRound) / kBudgetStep)))
          : 0;
  run.Round = roundFrames * kBudgetStep;
  int first = 0;           // the first frame measured
  int last = INT_MAX;      // and the last, once known
  double liveInRound = 0;  // live particles summed over the frames of the round so far
  std::vector<BudgetMoment> played;
  scene.Overdraw = true;
  const Emitters::ChildFigures children = scene.Emission->Children();
  const int64_t unmade = scene.Emission->Presses().Unmade;
  play(rig, effect, seed, [&](int k) {
    rig.Frame();
    BudgetMoment moment;
    moment.Seconds = k * kBudgetStep;
    moment.Particles = scene.Effets->QuadsDrawn;
    moment.Layers = scene.Layers;
    moment.ChildrenMade = scene.Emission->Children().Made - children.Made;
    moment.ChildrenDropped = scene.Emission->Children().Dropped - children.Dropped;
    moment.Unmade = scene.Emission->Presses().Unmade - unmade;
    played.push_back(moment);
    if (!effect.Looping) return true;
    liveInRound += scene.Effets->Particles->Count();
    if ((k + 1) % roundFrames == 0) {
      run.Counts.push_back(liveInRound / roundFrames);
      liveInRound = 0;
      const size_t n = run.Counts.size();
      if (last == INT_MAX && n >= 3 && steady(run.Counts[n - 3], run.Counts[n - 1]) &&
          steady(run.Counts[n - 2], run.Counts[n - 1])) {
        first = k + 1;
        last = first + kSteadyRoundsMeasured * roundFrames - 1;
      }
    }
    return k < last;
  });
  scene.Overdraw = false;
  if (effect.Looping && (last == INT_MAX || played.size() <= static_cast<size_t>(last))) {
    run.Steady = false;
    return run;
  }
  if (!effect.Looping) last = static_cast<int>(played.size()) - 1;
  run.SteadyAfter = first * kBudgetStep;
  run.Moments.assign(played.begin() + first, played.begin() + last + 1);
  // The empty scene is the same frame with the manager's list swapped for an empty one: the
  // clock has not moved since the real frame, so no emitter makes anything in it. The frames
  // before the first measured are played, not timed.
  const size_t measured = run.Moments.size();
  std::vector<std::vector<double>> real(measured), empty(measured);
  auto none = GetRanvel<TParticule>();
  for (int round = 0; round < timedRounds; ++round) {
    play(rig, effect, seed, [&](int k) {
      rig.Poll();
      if (k < first) {
        scene.Frame();
        return true;
      }
      const Timing frame = Timed([&] { scene.Frame(); });
      std::swap(scene.Effets->Particles, none);
      const Timing bare = Timed([&] { scene.Frame(); });
      std::swap(scene.Effets->Particles, none);
      const auto at = static_cast<size_t>(k - first);
      if (at >= measured) return false;
      real[at].push_back(frame.Milliseconds);
      empty[at].push_back(bare.Milliseconds);
      return k < last;
    });
  }
  for (size_t k = 0; k < measured; ++k) {
    run.Moments[k].FrameMs = Median(real[k]);
    run.Moments[k].EmptyMs = Median(empty[k]);
  }
  return run;
}

BudgetPeaks PeaksOf(const std::vector<BudgetMoment>& moments) {
  BudgetPeaks peaks;
  std::vector<double> empty;
  const auto fills = [](const BudgetMoment& m) {
    return m.Layers.CoveredShare * m.Layers.MeanLayers;
  };
  for (const BudgetMoment& m : moments) {
    if (m.Particles > peaks.MostParticles.Particles) peaks.MostParticles = m;
    if (fills(m) > fills(peaks.MostFills)) peaks.MostFills = m;
    if (m.Layers.MostLayers > peaks.DeepestPile.Layers.MostLayers) peaks.DeepestPile = m;
    empty.push_back(m.EmptyMs);
  }
  const size_t half = kPeakFrames / 2;
  std::vector<double> costs;
  for (size_t k = 0; k < moments.size(); ++k) {
    const size_t from = k >= half ? k - half : 0;
    const size_t to = std::min(moments.size(), k + half + 1);
    costs.clear();
    for (size_t j = from; j < to; ++j) costs.push_back(moments[j].FrameMs - moments[j].EmptyMs);
    const double cost = Median(costs);
    if (k == 0 || cost > peaks.HeaviestMs) {
      peaks.Heaviest = moments[k];
      peaks.HeaviestMs = cost;
      peaks.HeaviestFrames = static_cast<int>(to - from);
    }
  }
  peaks.EmptyMs = Median(empty);
  return peaks;
}

std::string BudgetSummary(const std::string& name, const BudgetPeaks& peaks) {
  char line[320];
  std::snprintf(line, sizeof line,
                "%s: %d particles at %.2f s; %.1f layers at %.2f s; %d layers at most at %.2f s; "
                "%+.1f ms at %.2f s (median of %d frames); %d x %d",
                name.c_str(), peaks.MostParticles.Particles, peaks.MostParticles.Seconds,
                peaks.MostFills.Layers.MeanLayers, peaks.MostFills.Seconds,
                peaks.DeepestPile.Layers.MostLayers, peaks.DeepestPile.Seconds, peaks.HeaviestMs,
                peaks.Heaviest.Seconds, peaks.HeaviestFrames, OffscreenScene::kWidth,
                OffscreenScene::kHeight);
  return line;
}

int RunEffectBudget(OffscreenScene& rig, const BudgetOptions& options) {
  PictureCache cache;
  EffectDescription effect;
  std::string error;
  if (!LoadBenchEffect(options.Effect, cache, effect, error)) {
    std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
    return 2;
  }
  constexpr int kTimedRounds = 3;
  std::printf(
      "  effect %s, seed %u: played as its key plays it from the starting camera, on 1/60 s "
      "steps;\n  overdraw counted on one play, the frame timed on %d more against the empty "
      "scene%s\n",
      options.Effect.c_str(), options.Seed, kTimedRounds,
      effect.Looping ? " (looping: measured over two rounds once steady)" : "");
  std::fflush(stdout);
  MeasureBudget(rig, effect, options.Seed, 1);  // warms up the renderer
  const BudgetRun run = MeasureBudget(rig, effect, options.Seed, kTimedRounds);
  std::string counts;
  for (const double count : run.Counts) {
    char one[32];
    std::snprintf(one, sizeof one, "%s%.0f", counts.empty() ? "" : ", ", count);
    counts += one;
  }
  if (!run.Steady) {
    std::printf(
        "  never steady: the mean count of live particles over its rounds of %.2f s (%s) still "
        "changed by more than %.0f %% from one round to the next, or too late to measure two "
        "more, within %.0f s\n",
        run.Round, counts.c_str(), 100 * kSteadyChange, kLongestLife);
    return 1;
  }
  if (effect.Looping) {
    std::printf(
        "  looping: steady after %.2f s (round %.0f); mean live counts over its rounds of %.2f s: "
        "%s\n",
        run.SteadyAfter, run.SteadyAfter / run.Round, run.Round, counts.c_str());
  }
  const std::vector<BudgetMoment>& moments = run.Moments;
  const BudgetPeaks peaks = PeaksOf(moments);
  if (peaks.MostParticles.Particles == 0) {
    std::printf("  measured nothing: no frame drew a particle of it\n");
    return 1;
  }
  const auto frameOf = [](const BudgetMoment& m) { return std::lround(m.Seconds / kBudgetStep); };
  std::printf("  %zu frames measured, %.2f s to %.2f s\n", moments.size(), moments.front().Seconds,
              moments.back().Seconds);
  std::printf("  most particles: %d at %.2f s (frame %ld)\n", peaks.MostParticles.Particles,
              peaks.MostParticles.Seconds, frameOf(peaks.MostParticles));
  const OverdrawFigures& most = peaks.MostFills.Layers;
  std::printf(
      "  most overdraw: %.1f %% of the window covered, %.2f layers on average there, %d at most, "
      "at %.2f s (frame %ld)\n",
      100 * most.CoveredShare, most.MeanLayers, most.MostLayers, peaks.MostFills.Seconds,
      frameOf(peaks.MostFills));
  std::printf("  deepest pile: %d layers at %.2f s (frame %ld)\n",
              peaks.DeepestPile.Layers.MostLayers, peaks.DeepestPile.Seconds,
              frameOf(peaks.DeepestPile));
  std::printf(
      "  heaviest: %+.2f ms above the empty scene, the median of the %d frames around %.2f s "
      "(frame %ld), where the frame took %.2f ms against %.2f ms; the empty scene's median "
      "%.2f ms\n",
      peaks.HeaviestMs, peaks.HeaviestFrames, peaks.Heaviest.Seconds, frameOf(peaks.Heaviest),
      peaks.Heaviest.FrameMs, peaks.Heaviest.EmptyMs, peaks.EmptyMs);
  const BudgetMoment& last = moments.back();  // the counts run from the key
  std::printf(
      "  children: %lld made, %lld dropped (at most %d wait for room); particles of the press "
      "not made for the bound of %d alive: %lld\n",
      static_cast<long long>(last.ChildrenMade), static_cast<long long>(last.ChildrenDropped),
      ChildRoom::kMostWaiting, Emitters::kMostLive, static_cast<long long>(last.Unmade));
  const std::string name = std::filesystem::path(options.Effect).filename().string();
  std::printf("%s\n", BudgetSummary(name, peaks).c_str());
  if (!options.Data.empty()) {
    FILE* file = std::fopen(options.Data.c_str(), "w");
    if (!file) {
      std::fprintf(stderr, "frame_bench: cannot write %s\n", options.Data.c_str());
      return 1;
    }
    std::fprintf(file,
                 "# %s, seed %u\n# seconds particles covered_share mean_layers most_layers "
                 "frame_ms empty_ms\n",
                 options.Effect.c_str(), options.Seed);
    for (const BudgetMoment& m : moments) {
      std::fprintf(file, "%.4f %d %.5f %.3f %d %.3f %.3f\n", m.Seconds, m.Particles,
                   m.Layers.CoveredShare, m.Layers.MeanLayers, m.Layers.MostLayers, m.FrameMs,
                   m.EmptyMs);
    }
    std::fclose(file);
  }
  return 0;
}

}  // namespace framebench
