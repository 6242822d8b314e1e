// One effect's budget over its life: the file played as its key plays it, from the starting
// camera, on a clock stepped by 1/60 s, once with the overdraw view counting its layers and
// over a few timed rounds against the empty scene; its peaks, each with its time, a table for
// a plot and a line to paste into a review.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Views.h"
#include "effects/EffectDescription.h"
#include "tools/filmstrip/OffscreenScene.h"

namespace framebench {

// One frame of the effect's life.
struct BudgetMoment {
  double Seconds = 0;      // since the key, on the stepped clock
  int32_t Particles = 0;   // drawn in this frame: every live particle that has started
  OverdrawFigures Layers;  // of this frame's quads
  double FrameMs = 0;      // the frame, median over the timed rounds
  double EmptyMs = 0;      // the empty scene's frame drawn next to it, median likewise
  // Since the key: children made and dropped (20,000 were waiting), and particles of the
  // press not made for the bound of live particles.
  int64_t ChildrenMade = 0;
  int64_t ChildrenDropped = 0;
  int64_t Unmade = 0;
};

struct BudgetPeaks {
  BudgetMoment MostParticles;  // the first frame with the most particles
  BudgetMoment MostFills;      // the first frame with the most quad fills (covered x layers)
  BudgetMoment DeepestPile;    // the first frame with the most layers on one pixel
  BudgetMoment Heaviest;       // the frame whose cost above the empty scene's is greatest
  double EmptyMs = 0;          // the empty scene, median over every frame
};

constexpr double kBudgetStep = 1.0 / 60;
constexpr int kLoopRounds = 3;  // a looping effect is measured over this many rounds

// The effect's whole life (a looping one over kLoopRounds rounds, then stopped as its key stops
// it, until its last particle is gone; at most 60 s), frame by frame; timedRounds of timing.
std::vector<BudgetMoment> MeasureBudget(OffscreenScene& rig, const EffectDescription& effect,
                                        uint32_t seed, int timedRounds);

BudgetPeaks PeaksOf(const std::vector<BudgetMoment>& moments);

// "smoke.toml: 50 particles at 1.97 s; 6.2 layers (19 at most) at 1.20 s; +9.3 ms at 1024 x 768"
std::string BudgetSummary(const std::string& name, const BudgetPeaks& peaks);

struct BudgetOptions {
  std::string Effect;
  uint32_t Seed = 1;
  std::string Data;  // the table for the plot, when not empty
};

// Status 2 when the file or a picture cannot be read, 1 when nothing was drawn.
int RunEffectBudget(OffscreenScene& rig, const BudgetOptions& options);

}  // namespace framebench
