// What an effect file costs: the file read as the program reads it (its own pictures and
// flipbooks included), pressed as its key would be to keep about a number of its particles
// alive, and its frame timed from the starting camera and from far, beside a reference that
// draws the same quads in as few batches as their pictures and blends allow, and beside the
// same frame with every particle drawn on its own, as before batching.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "effects/EffectDescription.h"
#include "effects/PictureCache.h"
#include "tools/filmstrip/OffscreenScene.h"
#include "tools/filmstrip/Picture.h"

namespace framebench {

// Reads the effect file and the pictures it names through the cache, as the program does.
// false with the reason (the file, line and column where it is wrong, or the picture that
// cannot be read and why) when it cannot be played.
bool LoadBenchEffect(const std::string& path, PictureCache& cache, EffectDescription& effect,
                     std::string& error);

// The frames of one view near a point, each kind measured on frames of its own.
struct EffectPoint {
  std::vector<double> Batched;    // ms, the real frame as the program draws it
  std::vector<double> Alone;      // ms, the real frame with every particle drawn on its own
  std::vector<double> Reference;  // ms, the same quads as one of the two, drawn by the reference
  std::vector<double> BatchedRatios;  // each real frame over the reference frame next to it
  std::vector<double> AloneRatios;
  std::vector<double> Drawn;  // quads the real frames drew
  PictureDifference Pixels;   // real against reference, summed over the compared frames
  int Compared = 0;
};

constexpr double kNear = 0.15;  // a count within 15 % of the target is near it
// A point's view timed on fewer frames near its target is printed as such and fails the run.
constexpr size_t kFewestTimedFrames = 30;
// The machine's time the points of one run may take together, the renderer's warming included:
// a point is measured on frames, as many as it takes (or at most 1,440), not on seconds.
constexpr double kMostPointsSeconds = 120;

// The live count over the last frames a point settled on (or failed to): least, most, mean.
struct CountSpan {
  int Least = 0;
  int Most = 0;
  double Mean = 0;
};

class EffectCurve {
 public:
  EffectCurve(OffscreenScene& rig, const EffectDescription& effect);
  ~EffectCurve();

  // One point per view, empty when the count never settled near the target. Every
  // compareEvery-th turn is read back and compared with the reference instead of timed.
  // At most mostFrames frames measured (1,440 at most in any case).
  std::vector<EffectPoint> Measure(int target, const std::vector<View>& views, int compareEvery,
                                   int mostFrames = 1440);

  // Draws the quads of the scene's last frame as they were drawn, with nothing of the engine:
  // Note before the frame, Collect after it, then Frame.
  class Reference;

  // The count over the last frames of the last Measure's settling.
  const CountSpan& Span() const { return span_; }

  // The machine's time the points may take in all: a point measuring past it stops at once,
  // with the frames it has, and OutOfTime says so from then on.
  void Until(std::chrono::steady_clock::time_point until) { until_ = until; }
  bool OutOfTime() const { return outOfTime_; }

 private:
  void keepAlive(int target, int frame);
  void keepLooping(int target, int frame);
  void press(int frame);
  void look(const View& view);
  void clear();

  OffscreenScene& rig_;
  const EffectDescription& effect_;
  Reference* reference_;   // owned
  int pressed_ = 0;        // presses since the last clear; each emitter is named by its number
  int oldest_ = 0;         // the oldest looping emitter not yet stopped
  int lastPress_ = -1000;  // the frame of the last press
  // A looping effect's count over its rounds: summed over the round so far, its mean over the
  // last, the rounds counted, what one emitter keeps alive once measured (0 until then), and the
  // rounds to wait before the next press or stop, for the last to show.
  double roundSum_ = 0;
  int roundFrames_ = 0;
  double lastRound_ = 0;
  int rounds_ = 0;
  double perEmitter_ = 0;
  int holdRounds_ = 0;
  std::deque<double> pressTimes_;  // an emitting effect's presses still emitting, on its clock
  CountSpan span_;
  std::chrono::steady_clock::time_point until_ = std::chrono::steady_clock::time_point::max();
  bool outOfTime_ = false;
};

// How the curve keeps an effect alive, and why it may not settle: made all at once, emitting
// over time, looping, or making children (whatever else it does).
enum class EffectKind { OneShot, Emitting, Looping, Children };
EffectKind KindOf(const EffectDescription& effect);

// Why the count never settled near the target, in the effect's own terms, with the counts
// seen over the last frames.
std::string NeverSettled(const EffectDescription& effect, int target, const CountSpan& span);

// Why a curve says nothing true, or "": a point whose frames drew no quad at all (the
// particles are there, but nothing shows: a picture not bound, say).
std::string NothingDrawn(const std::vector<int>& targets,
                         const std::vector<std::vector<EffectPoint>>& byView);

struct EffectOptions {
  std::string Effect;
  std::vector<int> Points{500, 2000, 5000, 10000, 20000};
  std::vector<View> Views{kStartView, kFarView};
  std::string Data;  // the table for the plot, when not empty
};

// The curve, then what a particle with every change over life costs against a plain one.
// Status 2 when the file or a picture cannot be read, 1 when a point drew nothing or the
// count settled near none of the points.
int RunEffectCurve(OffscreenScene& rig, const EffectOptions& options);

}  // namespace framebench
