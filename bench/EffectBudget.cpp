#include "bench/EffectBudget.h"

#include <algorithm>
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

constexpr double kLongestLife = 60;  // seconds of the effect's time
constexpr char kKey[] = "F5";        // the name its emitters run under, as a key's

// One play of the effect from its key, calling frame(k) for every frame k from the key's own.
template <typename F>
void play(OffscreenScene& rig, const EffectDescription& effect, uint32_t seed, F&& frame) {
  TOGL& scene = rig.Scene();
  scene.Emission->StopAll();
  scene.Effets->Clear();
  scene.Camera->Distance = 30;  // the starting camera
  scene.Camera->PlaceEye();
  RandomSeed = seed;
  scene.Emission->Start(effect, VecFromInts(0, 0, 0), kKey);
  const long double rounds =
      effect.Looping ? std::min<long double>(kLoopRounds * effect.RoundSeconds, kLongestLife) : 0;
  for (int k = 0; k * kBudgetStep <= kLongestLife; ++k) {
    if (k > 0) rig.Clock().Advance(kBudgetStep);
    if (effect.Looping && k * kBudgetStep >= rounds) scene.Emission->Stop(kKey);
    frame(k);
    if (k > 0 && scene.Effets->Particles->Count() == 0 && scene.Emission->Count() == 0) break;
  }
  scene.Emission->StopAll();
  scene.Effets->Clear();
}

}  // namespace

std::vector<BudgetMoment> MeasureBudget(OffscreenScene& rig, const EffectDescription& effect,
                                        uint32_t seed, int timedRounds) {
  TOGL& scene = rig.Scene();
  std::vector<BudgetMoment> moments;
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
    moments.push_back(moment);
  });
  scene.Overdraw = false;
  // The empty scene is the same frame with the manager's list swapped for an empty one: the
  // clock has not moved since the real frame, so no emitter makes anything in it.
  std::vector<std::vector<double>> real(moments.size()), empty(moments.size());
  auto none = GetRanvel<TParticule>();
  for (int round = 0; round < timedRounds; ++round) {
    play(rig, effect, seed, [&](int k) {
      rig.Poll();
      const Timing frame = Timed([&] { scene.Frame(); });
      std::swap(scene.Effets->Particles, none);
      const Timing bare = Timed([&] { scene.Frame(); });
      std::swap(scene.Effets->Particles, none);
      if (static_cast<size_t>(k) >= moments.size()) return;
      real[static_cast<size_t>(k)].push_back(frame.Milliseconds);
      empty[static_cast<size_t>(k)].push_back(bare.Milliseconds);
    });
  }
  for (size_t k = 0; k < moments.size(); ++k) {
    moments[k].FrameMs = Median(real[k]);
    moments[k].EmptyMs = Median(empty[k]);
  }
  return moments;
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
    if (m.FrameMs - m.EmptyMs > peaks.Heaviest.FrameMs - peaks.Heaviest.EmptyMs) peaks.Heaviest = m;
    empty.push_back(m.EmptyMs);
  }
  peaks.EmptyMs = Median(empty);
  return peaks;
}

std::string BudgetSummary(const std::string& name, const BudgetPeaks& peaks) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%s: %d particles at %.2f s; %.1f layers (%d at most) at %.2f s; %+.1f ms at %d x "
                "%d",
                name.c_str(), peaks.MostParticles.Particles, peaks.MostParticles.Seconds,
                peaks.MostFills.Layers.MeanLayers, peaks.DeepestPile.Layers.MostLayers,
                peaks.MostFills.Seconds, peaks.Heaviest.FrameMs - peaks.Heaviest.EmptyMs,
                OffscreenScene::kWidth, OffscreenScene::kHeight);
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
      effect.Looping ? " (looping: 3 rounds, then stopped)" : "");
  std::fflush(stdout);
  MeasureBudget(rig, effect, options.Seed, 1);  // warms up the renderer
  const std::vector<BudgetMoment> moments = MeasureBudget(rig, effect, options.Seed, kTimedRounds);
  const BudgetPeaks peaks = PeaksOf(moments);
  if (peaks.MostParticles.Particles == 0) {
    std::printf("  measured nothing: no frame drew a particle of it\n");
    return 1;
  }
  const auto frameOf = [](const BudgetMoment& m) { return std::lround(m.Seconds / kBudgetStep); };
  std::printf("  %zu frames, %.2f s\n", moments.size(), moments.back().Seconds);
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
      "  heaviest frame: %.2f ms against %.2f ms for the empty scene next to it (%+.2f ms) at "
      "%.2f s (frame %ld); the empty scene's median %.2f ms\n",
      peaks.Heaviest.FrameMs, peaks.Heaviest.EmptyMs,
      peaks.Heaviest.FrameMs - peaks.Heaviest.EmptyMs, peaks.Heaviest.Seconds,
      frameOf(peaks.Heaviest), peaks.EmptyMs);
  const BudgetMoment& last = moments.back();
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
