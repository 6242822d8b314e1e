// One effect's budget over its life: the file played as its key plays it, from the starting
// camera, on a clock stepped by 1/60 s, under the program's drawing budget: once to find its
// life, once with the overdraw view counting its layers, group by group, and over timed rounds
// against the empty scene until they agree; its peaks, each with its own time, a table for a
// plot and a line to paste into a review. A looping effect is measured once steady.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Views.h"
#include "effects/EffectDescription.h"
#include "particles/Effets.h"
#include "tools/filmstrip/OffscreenScene.h"

namespace framebench {

// One frame of the effect's life.
struct BudgetMoment {
  double Seconds = 0;      // since the key, on the stepped clock
  int32_t Particles = 0;   // quads drawn in this frame: particles and children that have started
  int32_t Started = 0;     // of them the file's particles started, drawn or left out by the budget
  int32_t Undrawn = 0;     // started but left out by the drawing budget
  OverdrawFigures Layers;  // of this frame's quads
  double FrameMs = 0;      // the frame, median over the timed rounds
  double EmptyMs = 0;      // the empty scene's frame drawn next to it, median likewise
  // Since the key: children made and dropped (20,000 were waiting), and particles of the
  // press not made for the bound of live particles.
  int64_t ChildrenMade = 0;
  int64_t ChildrenDropped = 0;
  int64_t Unmade = 0;
  int64_t TrailQuads = 0;  // the pieces of the strips drawn behind the particles, this frame
  // By group, at the index its particles carry (1 + its place in the file; 0 is the built-in
  // effects', none here): what this frame drew of it, and the frame with that group's particles
  // alone above the empty scene, median over the timed rounds (0 when it drew nothing).
  std::vector<TEffets::GroupFigures> Groups;
  std::vector<double> GroupMs;
  // By group likewise: the layers of what this frame drew of it, counted with its particles
  // alone (the pixels under two groups count in each, so the covered shares may add up to more
  // than the whole's; the quad fills, covered x layers, add up to the whole's).
  // The counts and layers are of what the frame drew, as it stands after the frame moved it
  // (a particle that died in it is not counted), drawn again on a clock that has not moved.
  std::vector<OverdrawFigures> GroupLayers;
};

// Each group's share of the effect's time: the frames drawn with that group's particles alone,
// each above the empty scene drawn next to it, summed over the frames measured, over the same
// sum for every group. A group measured below the empty scene counts 0. Shares[g] for group g
// (index 0 unused); false, with the reason, when no group's time could be told from the empty
// scene's.
struct GroupShares {
  std::vector<double> Shares;
  std::vector<double> Ms;  // each group's sum, milliseconds over the frames
  double AloneMs = 0;      // the sum over groups of the counted sums
  double WholeMs = 0;      // the effect's frames drawn whole, above the empty scene, summed
};
bool SharesOf(const std::vector<BudgetMoment>& moments, size_t groups, GroupShares& shares,
              std::string& why);

// A cost peak is the median of the frames' costs over a window of this many frames centred on
// it (about 0.1 s at 60 frames a second), so that one slow frame of the renderer's own is not
// taken for the effect's heaviest moment.
constexpr int kPeakFrames = 7;

struct BudgetPeaks {
  BudgetMoment MostParticles;  // the first frame with the most particles
  BudgetMoment MostFills;      // the first frame with the most quad fills (covered x layers)
  BudgetMoment DeepestPile;    // the first frame with the most layers on one pixel
  BudgetMoment Heaviest;       // the frame at the middle of the heaviest window of frames
  double HeaviestMs = 0;       // that window's median cost above the empty scene
  int HeaviestFrames = 0;      // frames in that window: kPeakFrames, fewer at the ends
  double EmptyMs = 0;          // the empty scene, median over every frame
};

constexpr double kBudgetStep = 1.0 / 60;
constexpr double kLongestLife = 60;       // seconds of the effect's time, at most
constexpr double kSteadyChange = 0.05;    // steady: a round's mean count within 5 % of the last's
constexpr double kShortestRound = 0.5;    // seconds: a looping effect's rounds, counted at least
constexpr int kSteadyRoundsMeasured = 2;  // a looping effect is measured over this many rounds
// Frames measured at most: over a longer life, every stride-th frame is counted and timed (the
// others are played, not drawn), so that 60 s of 20,000 particles takes minutes, not hours.
constexpr int kMostFramesMeasured = 600;
// The timed rounds stop once another round moves the effect's cost, the frames' medians above
// the empty scene summed over the frames, by at most 5 % (a shared machine's load drifts from
// round to round; the median over the rounds settles).
constexpr int kFewestTimedRounds = 2;
constexpr int kMostTimedRounds = 5;
constexpr double kMostMoved = 0.05;
// No round is started beyond the fewest once this many seconds of the machine's time have gone
// to timing, or would have by its end at the pace of the last: on a loaded machine the figures
// are then said to be loose, not waited for.
constexpr double kMostTimingSeconds = 30;
// Seconds of the machine's time the whole run may take, every play of it together: past it the
// run stops within the frame it is in, and says where it was.
constexpr double kMostPlaySeconds = 240;

// What a group's frames drawn alone changed, which a frame on a clock that has not moved should
// not: particles ended (at the very end of their lives) and particles made (children of those
// ends, say), summed over the timed rounds.
struct GroupChange {
  int64_t Ended = 0;
  int64_t Made = 0;
};

// The frames measured: a one-shot effect's whole life, from its key until its last particle is
// gone; a looping one's kSteadyRoundsMeasured rounds once steady, that is once the mean count
// of live particles over a round is within kSteadyChange of each of the two rounds before it.
struct BudgetRun {
  std::vector<BudgetMoment> Moments;
  bool Steady = true;          // false: a looping effect that was not steady within 60 s
  double SteadyAfter = 0;      // seconds from the key to the first frame measured
  double Round = 0;            // a looping effect's round as measured: at least kShortestRound
  std::vector<double> Counts;  // a looping effect's mean count over each round played
  bool GroupsMeasured = true;
  std::vector<GroupChange> Changed;  // by group, as the groups' figures are
  int Stride = 1;                    // every Stride-th frame of the life measured
  int TimedRounds = 0;               // rounds timed
  double Moved = 0;                  // the cost's change with the last round: see MovedBy
  bool OutOfTime = false;            // the rounds stopped at kMostTimingSeconds, not settled
  std::string Stopped;               // not empty: why the run stopped before its figures were whole
  double Took[3] = {};               // seconds: playing its life, counting its layers, timing it
  double TookInAll = 0;              // seconds, from the start of the run to its end or its stop
};

// The effect played up to mostRounds times more for timing (at least kFewestTimedRounds, or
// mostRounds when fewer, until the last moves the cost by at most kMostMoved), each frame measured
// against the empty scene next to it.
// With byGroup, each frame is also timed with each group's particles alone (a file of one
// group is the whole effect: its share is all of it, and it is not timed again). False in
// GroupsMeasured when a group's frame changed the particles (it made or ended one), which the
// empty clock rules out: the shares are then not to be trusted.
// Seconds tells the machine's time in seconds (the steady clock when not given; a test's own
// stepped clock otherwise).
struct BudgetLimits {
  int MostFramesMeasured = kMostFramesMeasured;
  double MostPlaySeconds = kMostPlaySeconds;
  std::function<double()> Seconds;
};
BudgetRun MeasureBudget(OffscreenScene& rig, const EffectDescription& effect, uint32_t seed,
                        int mostRounds, bool byGroup = false, const BudgetLimits& limits = {});

// How much the last round moved the summed cost: |last - the one before| / |last|, from the
// sums after each round; 0 for fewer than two.
double MovedBy(const std::vector<double>& sums);

BudgetPeaks PeaksOf(const std::vector<BudgetMoment>& moments);

// "smoke.toml: 50 particles at 1.97 s; 6.2 layers at 1.20 s; 19 layers at most at 1.27 s;
// +9.3 ms at 1.50 s (median of 7 frames); 1024 x 768"
std::string BudgetSummary(const std::string& name, const BudgetPeaks& peaks);

struct BudgetOptions {
  std::string Effect;
  uint32_t Seed = 1;
  std::string Data;  // the table for the plot, when not empty
};

// Status 2 when the file or a picture cannot be read, 1 when nothing was drawn.
int RunEffectBudget(OffscreenScene& rig, const BudgetOptions& options);

}  // namespace framebench
