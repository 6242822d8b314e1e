// What every measurement of the frame benchmark shares: the stepped clock and seed, the two
// views, wall and CPU time of a piece of GL work until the GL has finished, and the medians and
// quantiles the figures are made of. No window here: the rig is tools/filmstrip's.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace framebench {

constexpr double kStepSeconds = 0.016;
constexpr uint32_t kSeed = 1;
constexpr double kFrameBudgetMs = 1000.0 / 60;

double Milliseconds(std::chrono::steady_clock::duration d);
double ThreadCpuMicroseconds();

// Wall time until the GL has finished, and this thread's CPU time: the renderer rasterises
// on threads of its own, so the CPU time is what the engine and the GL's front end cost.
struct Timing {
  double Milliseconds;
  double CpuMicroseconds;
};

template <typename F>
Timing Timed(F&& work) {
  const double cpuStart = ThreadCpuMicroseconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  glFinish();
  return {Milliseconds(std::chrono::steady_clock::now() - start),
          ThreadCpuMicroseconds() - cpuStart};
}

double Median(std::vector<double> values);
// The value below which a share q of the values lie, nearest rank.
double Quantile(std::vector<double> values, double q);
// "1.20 3.45 ..."
std::string List(const std::vector<double>& values);

// Where the camera stands: the starting distance, where large additive quads fill much of
// the picture, or far, where the quads are a few pixels and the engine's own cost shows.
struct View {
  const char* Name;
  long double Distance;
};
constexpr View kStartView{"start", 30};
constexpr View kFarView{"far", 300};

}  // namespace framebench
