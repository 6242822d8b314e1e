// The frame benchmark's command: which measurement to make, on the real scene (TOGL with its
// effects manager, pictures and camera) in a hidden window on a clock stepped by hand.
//
//   frame_bench [--runs N] [--k K]    K bursts and K sparkles, from the starting camera, against
//                                     a reference renderer of the same quads (FrameCurve)
//   frame_bench --curve [--points 500,2000,...] [--views start,far] [--runs N] [--data FILE]
//                                     a curve of particle counts, each from the starting
//                                     camera and from far; FILE gets the table for a plot
//   frame_bench --curve --effect FILE.toml [--points ...] [--data FILE]
//                                     the same for an effect file, pressed as its key would
//                                     be, against a reference of its quads; then what a
//                                     particle with every change over life, and a streak with
//                                     turbulence and ground hits, cost (EffectCurve)
//   frame_bench --budget FILE.toml [--seed N] [--data FILE]
//                                     one effect over its life: its peaks of particles,
//                                     overdraw and frame cost (EffectBudget)
//
// Run from the project root, with an X display; scripts/bench does both.

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/EffectBudget.h"
#include "bench/EffectCurve.h"
#include "bench/FrameCurve.h"
#include "particles/Effets.h"
#include "tools/filmstrip/OffscreenScene.h"

namespace {

using namespace framebench;

struct Options {
  FrameOptions Frame;
  bool Curve = false;
  std::string Effect;  // an effect file whose curve is drawn instead of the built-in effects'
  std::string Budget;  // an effect file measured over its life
  uint32_t Seed = kSeed;
};

bool parseCount(const std::string& text, long low, long high, long& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool parseInt(const std::string& text, int low, int high, int& value) {
  long parsed = 0;
  if (!parseCount(text, low, high, parsed)) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool parsePoints(const std::string& text, std::vector<int>& points) {
  points.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    int value = 0;
    if (!parseInt(text.substr(start, comma - start), 1, 50000, value)) return false;
    points.push_back(value);
    start = comma + 1;
  }
  std::sort(points.begin(), points.end());
  return true;
}

// One view alone (to profile it, say) or both, in the order given.
bool parseViews(const std::string& text, std::vector<View>& views) {
  views.clear();
  for (const View& view : {kStartView, kFarView}) {
    if (text == view.Name) views = {view};
  }
  if (text == "start,far") views = {kStartView, kFarView};
  if (text == "far,start") views = {kFarView, kStartView};
  return !views.empty();
}

bool parseArguments(int argc, char** argv, Options& options) {
  FrameOptions& frame = options.Frame;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--curve") {
      options.Curve = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    bool ok = false;
    long seed = 0;
    if (word == "--runs") {
      ok = parseInt(value, 1, 100, frame.Runs);
    } else if (word == "--k") {
      ok = parseInt(value, 1, 100, frame.K);
    } else if (word == "--points") {
      ok = parsePoints(value, frame.Points);
    } else if (word == "--views") {
      ok = parseViews(value, frame.Views);
    } else if (word == "--data") {
      frame.Data = value;
      ok = !value.empty();
    } else if (word == "--effect") {
      options.Effect = value;
      ok = !value.empty();
    } else if (word == "--budget") {
      options.Budget = value;
      ok = !value.empty();
    } else if (word == "--seed") {
      ok = parseCount(value, 0, 4294967295L, seed);
      options.Seed = static_cast<uint32_t>(seed);
    }
    if (!ok) return false;
  }
  return options.Budget.empty() || (!options.Curve && options.Effect.empty());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: frame_bench [--runs N] [--k K]   (N, K from 1 to 100)\n"
                 "       frame_bench --curve [--points P,P,...] [--views start|far|start,far]\n"
                 "                           [--runs N] [--data FILE]   (P from 1 to 50000)\n"
                 "       frame_bench --curve --effect FILE.toml [--points ...] [--data FILE]\n"
                 "       frame_bench --budget FILE.toml [--seed N] [--data FILE]\n");
    return 2;
  }
  OffscreenScene rig;
  if (!rig.ok()) {
    std::fprintf(stderr, "frame_bench: %s\n", rig.Error().c_str());
    return 1;
  }
  if (rig.Scene().Effets->BlueBallTexture->TextureID == 0) {
    std::fprintf(stderr, "frame_bench: no particle pictures: run from the project root\n");
    return 1;
  }
  std::printf("Frame benchmark: %d x %d on %s\n", OffscreenScene::kWidth, OffscreenScene::kHeight,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  if (!options.Budget.empty()) {
    return RunEffectBudget(rig, {options.Budget, options.Seed, options.Frame.Data});
  }
  if (!options.Effect.empty()) {
    return RunEffectCurve(
        rig, {options.Effect, options.Frame.Points, options.Frame.Views, options.Frame.Data});
  }
  return options.Curve ? RunCurve(rig, options.Frame) : RunFixed(rig, options.Frame);
}
