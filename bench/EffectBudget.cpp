#include "bench/EffectBudget.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>

#include "app/OGL.h"
#include "bench/BenchSupport.h"
#include "bench/EffectCurve.h"
#include "effects/Children.h"
#include "effects/Emitter.h"
#include "effects/FilePictures.h"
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
    if (!effect.Looping && k > 0 && scene.Effets->Held() == 0 && scene.Emission->Count() == 0) {
      break;
    }
  }
  scene.Emission->StopAll();
  scene.Effets->Clear();
}

bool steady(double before, double now) {
  return std::fabs(now - before) <= kSteadyChange * std::max(before, now);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A frame between those measured: the particles move and nothing of them is drawn or counted,
// as the program moves those its drawing budget leaves out.
void unseenFrame(OffscreenScene& rig) {
  rig.Step();
}

// A frame nobody looks at: the particles move, their quads are worked out and counted, and
// nothing is drawn (the paths are the same drawn or not).
void quietFrame(OffscreenScene& rig) {
  TOGL& scene = rig.Scene();
  const bool overdraw = scene.Overdraw;
  scene.Overdraw = false;
  scene.Effets->Drawing = 0;
  rig.Frame();
  scene.Effets->Drawing = 1;
  scene.Overdraw = overdraw;
}

constexpr int32_t kEveryGroup = -1;

// Runs body(), a frame of the scene, with only the particles of one group (or of every group)
// that the whole frame just drew (listed in drawn) and that live on in the manager's list, borrowed
// from it, without the drawing budget (they are already the ones it let through), on a clock that
// has not moved since the real frame: nothing is made, moved or ended. false in kept when the frame
// changed the list after all, which is then mended (a particle it ended leaves the real list too,
// one it made joins it). The packed particles are copies: on a clock that has not moved none
// updates or dies.
template <typename F>
void alone(TOGL& scene, int32_t group, const std::vector<uint64_t>& drawn,
           TEffets::HeldSet& aloneSet, bool& kept, F&& body, GroupChange* change = nullptr) {
  TEffets& effets = *scene.Effets;
  std::unique_ptr<TListe<TParticule>>& list = aloneSet.List;
  list->DeleteIf([](const TParticule*) { return true; });
  aloneSet.Rows.clear();
  // Those that died in the frame were drawn in it, and are gone.
  const std::unordered_set<uint64_t> listed(drawn.begin(), drawn.end());
  const TListe<TParticule>& all = *effets.Particles;
  for (int32_t i = 0; i < all.Count(); ++i) {
    TParticule* p = all.Item(i);
    if ((group == kEveryGroup || p->Group == group) && listed.contains(p->Arrival)) {
      list->Add(p);  // borrowed, never deleted
    }
  }
  for (const PackedParticle& p : effets.PackedRows()) {
    if ((group == kEveryGroup || p.Group == group) && listed.contains(p.Arrival)) {
      aloneSet.Rows.push_back(p);
    }
  }
  aloneSet.AddedAlive = effets.AddedAlive();
  std::vector<TParticule*> before;
  for (int32_t i = 0; i < list->Count(); ++i) before.push_back(list->Item(i));
  effets.SwapHeld(aloneSet);
  std::vector<uint64_t>* record = effets.DrawnRecord;
  effets.DrawnRecord = nullptr;
  const int32_t mostDrawn = effets.MostAddedDrawn;
  const long double mostWindows = effets.MostAddedWindows;
  effets.MostAddedDrawn = 0;
  effets.MostAddedWindows = 0;
  body();
  effets.MostAddedDrawn = mostDrawn;
  effets.MostAddedWindows = mostWindows;
  effets.DrawnRecord = record;
  effets.SwapHeld(aloneSet);
  if (list->Count() == static_cast<int32_t>(before.size())) {
    bool same = true;
    for (size_t k = 0; same && k < before.size(); ++k)
      same = list->Item(static_cast<int32_t>(k)) == before[k];
    if (same) return;
  }
  kept = false;
  const std::unordered_set<const TParticule*> was(before.begin(), before.end());
  std::unordered_set<const TParticule*> is;
  std::vector<TParticule*> made;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TParticule* p = list->Item(i);
    is.insert(p);
    if (!was.contains(p)) made.push_back(p);
  }
  int64_t ended = 0;
  effets.Particles->DeleteIf([&](const TParticule* p) {
    const bool gone = was.contains(p) && !is.contains(p);
    ended += gone ? 1 : 0;
    return gone;
  });
  for (TParticule* p : made) effets.Particles->Add(p);
  if (change) {
    change->Ended += ended;
    change->Made += static_cast<int64_t>(made.size());
  }
}

bool drewAny(const TEffets::GroupFigures& group) {
  return group.Particles > 0 || group.Children > 0 || group.TrailQuads > 0;
}

// "group 2 'trails' (lumiere1.png)": its place, its name when it has one, and its picture.
std::string groupLabel(const EffectGroup& group) {
  std::string label = "group " + std::to_string(group.Place + 1);
  if (!group.Name.empty()) label += " '" + group.Name + "'";
  std::string picture;
  if (!group.Choices.empty()) {
    picture = "pictures by choice";
  } else if (group.Files && !group.Files->Shown.Path.empty()) {
    picture = std::filesystem::path(group.Files->Shown.Path).filename().string();
    if (group.Files->Book) picture += ", a flipbook";
  } else if (group.Picture < TEffets::PictureNames().size()) {
    picture = TEffets::PictureNames()[group.Picture];
  }
  if (!picture.empty()) label += " (" + picture + ")";
  if (group.Child) label += ", children";
  return label;
}

// The most of one count of a group over the frames, and its first moment.
template <typename Count>
std::string mostOf(const std::vector<BudgetMoment>& moments, size_t g, Count count,
                   const char* what) {
  int64_t most = 0;
  double at = 0;
  for (const BudgetMoment& m : moments) {
    if (count(m.Groups[g]) > most) {
      most = count(m.Groups[g]);
      at = m.Seconds;
    }
  }
  if (most == 0) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%s %s at %.2f s, ", WithThousands(most).c_str(), what, at);
  return text;
}

// The moment a group's quads filled the most pixels (covered x layers): "41,000 pixels (5.2 %
// of the window) 2.10 layers deep at 0.80 s, 19 at most at 0.95 s, ".
std::string mostCovered(const std::vector<BudgetMoment>& moments, size_t g) {
  const BudgetMoment* fullest = nullptr;
  const BudgetMoment* deepest = nullptr;
  const auto fills = [g](const BudgetMoment& m) {
    return m.GroupLayers[g].CoveredShare * m.GroupLayers[g].MeanLayers;
  };
  for (const BudgetMoment& m : moments) {
    if (g >= m.GroupLayers.size()) continue;
    if (fills(m) > 0 && (!fullest || fills(m) > fills(*fullest))) fullest = &m;
    if (m.GroupLayers[g].MostLayers > 0 &&
        (!deepest || m.GroupLayers[g].MostLayers > deepest->GroupLayers[g].MostLayers)) {
      deepest = &m;
    }
  }
  if (!fullest || !deepest) return {};
  const OverdrawFigures& f = fullest->GroupLayers[g];
  const double window = static_cast<double>(OffscreenScene::kWidth) * OffscreenScene::kHeight;
  char text[160];
  std::snprintf(text, sizeof text,
                "%s pixels (%.1f %% of the window) %.2f layers deep at %.2f s, %d at most at "
                "%.2f s, ",
                WithThousands(std::llround(f.CoveredShare * window)).c_str(), 100 * f.CoveredShare,
                f.MeanLayers, fullest->Seconds, deepest->GroupLayers[g].MostLayers,
                deepest->Seconds);
  return text;
}

// A line a group: the most of its particles, children and trail pieces drawn in one frame, each
// with its moment, and its share of the effect's time.
bool printGroups(const EffectDescription& effect, const BudgetRun& run) {
  const std::vector<BudgetMoment>& moments = run.Moments;
  const bool measured = run.GroupsMeasured;
  GroupShares shares;
  std::string why;
  const bool shared = measured && SharesOf(moments, effect.Groups.size(), shares, why);
  if (!measured) {
    why =
        "a group's frames drawn alone, on a clock that had not moved, ended particles at the "
        "very end of their lives or made some (children of those ends, say), so that they "
        "timed other particles than the effect's frame drew";
    for (const EffectGroup& group : effect.Groups) {
      const auto g = static_cast<size_t>(group.Place + 1);
      if (g >= run.Changed.size() || (run.Changed[g].Ended == 0 && run.Changed[g].Made == 0)) {
        continue;
      }
      why += "; " + groupLabel(group) + " alone ended " + WithThousands(run.Changed[g].Ended) +
             " and made " + WithThousands(run.Changed[g].Made);
    }
    why += " over the timed rounds";
  }
  std::printf(
      "  by group (each one's time: its particles alone drawn in each frame, above the "
      "empty scene, summed over the frames):\n");
  for (const EffectGroup& group : effect.Groups) {
    const auto g = static_cast<size_t>(group.Place + 1);
    std::string line =
        mostOf(
            moments, g, [](const auto& f) { return int64_t{f.Particles}; }, "particles") +
        mostOf(
            moments, g, [](const auto& f) { return int64_t{f.Children}; }, "children") +
        mostOf(
            moments, g, [](const auto& f) { return f.TrailQuads; }, "trail quads");
    line += mostCovered(moments, g);
    if (line.empty()) line = "nothing drawn, ";
    char share[64] = "its share of the time not measured";
    if (shared) {
      std::snprintf(share, sizeof share, "%.0f %% of the effect's time", 100 * shares.Shares[g]);
    }
    std::printf("    %s: %s%s\n", groupLabel(group).c_str(), line.c_str(), share);
  }
  if (!shared) {
    std::printf("  the groups' shares of the time cannot be measured: %s\n", why.c_str());
    return false;
  }
  if (effect.Groups.size() > 1) {
    std::printf(
        "  the groups timed alone: %+.1f ms in all over the frames, the effect drawn "
        "whole %+.1f ms\n",
        shares.AloneMs, shares.WholeMs);
  }
  return true;
}

}  // namespace

BudgetRun MeasureBudget(OffscreenScene& rig, const EffectDescription& effect, uint32_t seed,
                        int mostRounds, bool byGroup, const BudgetLimits& limits) {
  TOGL& scene = rig.Scene();
  TEffets& effets = *scene.Effets;
  BudgetRun run;
  const int roundFrames =
      effect.Looping
          ? std::max(1,
                     static_cast<int>(std::lround(
                         std::max<long double>(effect.RoundSeconds, kShortestRound) / kBudgetStep)))
          : 0;
  run.Round = roundFrames * kBudgetStep;
  // The machine's time, in seconds.
  const auto steadyStart = std::chrono::steady_clock::now();
  const std::function<double()> now =
      limits.Seconds ? limits.Seconds : [steadyStart] { return secondsSince(steadyStart); };
  // The whole run, every play of it, stops once past its time, saying at what moment of the
  // effect and in which play. Every frame asks, and every frame drawn again for a group.
  const double start = now();
  const double deadline = start + limits.MostPlaySeconds;
  const auto overdue = [&](int k, const char* play) {
    if (!run.Stopped.empty()) return true;
    if (now() <= deadline) return false;
    char why[200];
    std::snprintf(why, sizeof why, "took more than %g s, while %s, at %.2f s of the effect's time",
                  limits.MostPlaySeconds, play, k * kBudgetStep);
    run.Stopped = why;
    return true;
  };
  double began = 0;
  const auto finish = [&] { run.TookInAll = now() - start; };
  // First its life, played without drawing: the frames to measure.
  int first = 0;           // the first frame measured
  int last = INT_MAX;      // and the last, once known
  double liveInRound = 0;  // live particles summed over the frames of the round so far
  int played = 0;
  UseDrawingBudget(effets);  // the hidden scene leaves it off
  began = now();
  play(rig, effect, seed, [&](int k) {
    if (overdue(k, "playing its life through")) return false;
    unseenFrame(rig);  // the count of live particles is all it needs
    played = k + 1;
    if (!effect.Looping) return true;
    liveInRound += effets.Held();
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
  run.Took[0] = now() - began;
  if (!run.Stopped.empty() || (effect.Looping && (last == INT_MAX || played <= last))) {
    run.Steady = run.Stopped.empty() ? false : run.Steady;
    finish();
    return run;
  }
  if (!effect.Looping) last = played - 1;
  run.SteadyAfter = first * kBudgetStep;
  run.Stride = std::max(1, (last - first) / std::max(1, limits.MostFramesMeasured) + 1);
  const auto measured = [&](int k) {
    return k >= first && k <= last && (k - first) % run.Stride == 0;
  };

  // Then the overdraw view's count of the frames measured, of the whole and of each group.
  const size_t groups = effect.Groups.size() + 1;
  const bool splitGroups = byGroup && effect.Groups.size() > 1;
  std::vector<uint64_t> drawn;
  TEffets::HeldSet some;
  const Emitters::ChildFigures children = scene.Emission->Children();
  const int64_t unmade = scene.Emission->Presses().Unmade;
  effets.DrawnRecord = &drawn;
  // The renderer's first frames of a kind run slower than the next: the first frames measured
  // here are drawn as the program draws them, which warms it for the timed rounds.
  constexpr size_t kWarmingFrames = 30;
  began = now();
  play(rig, effect, seed, [&](int k) {
    if (overdue(k, "counting its layers")) return false;
    if (!measured(k)) {
      unseenFrame(rig);
      return k < last;
    }
    // The frame as the program plays it, which chooses what the drawing budget lets through
    // and moves everything, then what it drew, as it stands after it, counted by the overdraw
    // view: whole, then group by group, so that the figures of one moment are of one state.
    if (run.Moments.size() < kWarmingFrames) {
      rig.Frame();
    } else {
      quietFrame(rig);
    }
    const TEffets::PassFigures pass = effets.LastPass;
    scene.Overdraw = true;
    // A particle at the end of its life may end in a frame that moves nothing; the list is
    // mended, and only the timed rounds' shares are at stake in that (GroupsMeasured).
    bool mended = true;
    alone(scene, kEveryGroup, drawn, some, mended, [&] { scene.Frame(); });
    BudgetMoment moment;
    moment.Seconds = k * kBudgetStep;
    moment.Particles = effets.QuadsDrawn;
    moment.Started = pass.Added;
    moment.Undrawn = pass.Added - pass.Drawn;
    moment.Layers = scene.Layers;
    moment.ChildrenMade = scene.Emission->Children().Made - children.Made;
    moment.ChildrenDropped = scene.Emission->Children().Dropped - children.Dropped;
    moment.Unmade = scene.Emission->Presses().Unmade - unmade;
    moment.TrailQuads = effets.TrailQuadsDrawn;
    moment.Groups = effets.LastGroups;
    moment.Groups.resize(std::max(moment.Groups.size(), groups));
    moment.GroupMs.assign(moment.Groups.size(), 0);
    moment.GroupLayers.assign(moment.Groups.size(), {});
    for (size_t g = 1; g < groups; ++g) {
      if (!drewAny(moment.Groups[g])) continue;
      if (groups == 2) {
        moment.GroupLayers[g] = moment.Layers;
      } else if (splitGroups) {
        if (overdue(k, "counting its layers")) return false;
        alone(scene, static_cast<int32_t>(g), drawn, some, mended, [&] { scene.Frame(); });
        moment.GroupLayers[g] = scene.Layers;
      }
    }
    scene.Overdraw = false;
    run.Moments.push_back(moment);
    return k < last;
  });
  scene.Overdraw = false;
  run.Took[1] = now() - began;
  if (!run.Stopped.empty()) {
    effets.DrawnRecord = nullptr;
    finish();
    return run;
  }

  // Then the timed rounds. The empty scene is the same frame with the manager's list swapped for
  // an empty one: the clock has not moved since the real frame, so no emitter makes anything in
  // it. The frames not measured are played, not drawn.
  const size_t count = run.Moments.size();
  std::vector<std::vector<double>> real(count), empty(count);
  std::vector<std::vector<std::vector<double>>> lone(splitGroups ? count : 0,
                                                     std::vector<std::vector<double>>(groups));
  // After each round, the frames' median costs above the empty scene so far, summed.
  std::vector<double> sums;
  TEffets::HeldSet none;
  const double timing = now();
  for (int round = 1; round <= mostRounds; ++round) {
    size_t at = 0;
    began = now();
    play(rig, effect, seed, [&](int k) {
      if (overdue(k, "timing its frames")) return false;
      if (!measured(k)) {
        unseenFrame(rig);
        return k < last;
      }
      rig.Poll();
      const Timing frame = Timed([&] { scene.Frame(); });
      effets.SwapHeld(none);
      effets.DrawnRecord = nullptr;  // keeps the real frame's list for the groups'
      const Timing bare = Timed([&] { scene.Frame(); });
      effets.DrawnRecord = &drawn;
      effets.SwapHeld(none);
      if (at >= count) return false;
      real[at].push_back(frame.Milliseconds);
      empty[at].push_back(bare.Milliseconds);
      for (size_t g = 1; splitGroups && g < groups; ++g) {
        if (!drewAny(run.Moments[at].Groups[g])) continue;
        if (overdue(k, "timing its frames")) return false;
        Timing one{};
        run.Changed.resize(groups);
        alone(
            scene, static_cast<int32_t>(g), drawn, some, run.GroupsMeasured,
            [&] { one = Timed([&] { scene.Frame(); }); }, &run.Changed[g]);
        lone[at][g].push_back(one.Milliseconds - bare.Milliseconds);
      }
      ++at;
      return k < last;
    });
    if (!run.Stopped.empty()) break;
    const double roundSeconds = now() - began;
    double sum = 0;
    for (size_t k = 0; k < count; ++k) sum += Median(real[k]) - Median(empty[k]);
    sums.push_back(sum);
    run.TimedRounds = round;
    run.Moved = MovedBy(sums);
    if (round < std::min(kFewestTimedRounds, mostRounds)) continue;
    if (run.Moved <= kMostMoved) break;
    if (round < mostRounds && now() + roundSeconds - timing > kMostTimingSeconds) {
      run.OutOfTime = true;
      break;
    }
  }
  run.Took[2] = now() - timing;
  finish();
  effets.DrawnRecord = nullptr;
  if (!run.Stopped.empty()) return run;
  for (size_t k = 0; k < count && run.TimedRounds > 0; ++k) {
    BudgetMoment& m = run.Moments[k];
    m.FrameMs = Median(real[k]);
    m.EmptyMs = Median(empty[k]);
    for (size_t g = 1; g < groups; ++g) {
      if (groups == 2) {
        m.GroupMs[g] = drewAny(m.Groups[g]) ? m.FrameMs - m.EmptyMs : 0;
      } else if (splitGroups && !lone[k][g].empty()) {
        m.GroupMs[g] = Median(lone[k][g]);
      }
    }
  }
  return run;
}

double MovedBy(const std::vector<double>& sums) {
  if (sums.size() < 2) return 0;
  const double now = sums.back(), before = sums[sums.size() - 2];
  if (now == before) return 0;
  return now != 0 ? std::fabs(now - before) / std::fabs(now) : INFINITY;
}

bool SharesOf(const std::vector<BudgetMoment>& moments, size_t groups, GroupShares& shares,
              std::string& why) {
  shares = {};
  shares.Ms.assign(groups + 1, 0);
  shares.Shares.assign(groups + 1, 0);
  for (const BudgetMoment& m : moments) {
    shares.WholeMs += m.FrameMs - m.EmptyMs;
    for (size_t g = 1; g <= groups && g < m.GroupMs.size(); ++g) shares.Ms[g] += m.GroupMs[g];
  }
  for (size_t g = 1; g <= groups; ++g) shares.AloneMs += std::max(0.0, shares.Ms[g]);
  if (!(shares.AloneMs > 0)) {
    why = "no group's frames, timed with its particles alone, took longer than the empty scene's";
    return false;
  }
  for (size_t g = 1; g <= groups; ++g) {
    shares.Shares[g] = std::max(0.0, shares.Ms[g]) / shares.AloneMs;
  }
  return true;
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
  std::printf(
      "  effect %s, seed %u: played as its key plays it from the starting camera, on 1/60 s "
      "steps,\n  under the program's drawing budget; overdraw counted on one play, the frame "
      "timed against the\n  empty scene on %d to %d more, until one more moves its median "
      "cost by %.0f %% at most%s\n",
      options.Effect.c_str(), options.Seed, kFewestTimedRounds, kMostTimedRounds, 100 * kMostMoved,
      effect.Looping ? " (looping: measured over two rounds once steady)" : "");
  std::fflush(stdout);
  const BudgetRun run = MeasureBudget(rig, effect, options.Seed, kMostTimedRounds, true);
  if (!run.Stopped.empty()) {
    std::fprintf(stderr, "frame_bench: %s: stopped: %s\n", options.Effect.c_str(),
                 run.Stopped.c_str());
    return 1;
  }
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
  const std::string stride = run.Stride > 1
                                 ? " (every " + std::to_string(run.Stride) +
                                       "th frame of a long life; those between played, not drawn)"
                                 : "";
  std::printf("  %zu frames measured, %.2f s to %.2f s%s\n", moments.size(),
              moments.front().Seconds, moments.back().Seconds, stride.c_str());
  std::printf(
      "  timed over %d rounds, the last moving the median cost by %.1f %%%s; took %.1f s to play "
      "its life, %.1f s to count its layers, %.1f s to time it, %.1f s in all\n",
      run.TimedRounds, 100 * run.Moved,
      run.Moved <= kMostMoved ? ""
      : run.OutOfTime ? " (more than the 5 % sought, in the 30 s allowed: the timings are loose)"
                      : " (more than the 5 % sought: the timings are loose)",
      run.Took[0], run.Took[1], run.Took[2], run.TookInAll);
  BudgetMoment cut;
  for (const BudgetMoment& m : moments) {
    if (m.Undrawn > cut.Undrawn) cut = m;
  }
  if (cut.Undrawn > 0) {
    std::printf("  the drawing budget left out at most %s of %s particles started, at %.2f s\n",
                WithThousands(cut.Undrawn).c_str(), WithThousands(cut.Started).c_str(),
                cut.Seconds);
  }
  std::printf("  most particles: %d at %.2f s (frame %ld)\n", peaks.MostParticles.Particles,
              peaks.MostParticles.Seconds, frameOf(peaks.MostParticles));
  const OverdrawFigures& most = peaks.MostFills.Layers;
  std::printf(
      "  most overdraw: %.1f %% of the window covered, %.2f layers on average there, %d at most, "
      "at %.2f s (frame %ld)\n",
      100 * most.CoveredShare, most.MeanLayers, most.MostLayers, peaks.MostFills.Seconds,
      frameOf(peaks.MostFills));
  BudgetMoment trails, children;
  const auto childrenOf = [](const BudgetMoment& m) {
    int64_t n = 0;
    for (const TEffets::GroupFigures& g : m.Groups) n += g.Children;
    return n;
  };
  for (const BudgetMoment& m : moments) {
    if (m.TrailQuads > trails.TrailQuads) trails = m;
    if (childrenOf(m) > childrenOf(children)) children = m;
  }
  std::printf("  of them children: most %s at %.2f s; trail quads: most %s at %.2f s\n",
              WithThousands(childrenOf(children)).c_str(), children.Seconds,
              WithThousands(trails.TrailQuads).c_str(), trails.Seconds);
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
  if (!printGroups(effect, run)) return 1;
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
