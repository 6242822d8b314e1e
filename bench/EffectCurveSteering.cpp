// How the curve keeps an effect near its target count (pressing, steering a looping effect
// round by round, stopping the oldest press), and what it says of a point that never settled.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/OGL.h"
#include "bench/EffectCurve.h"
#include "effects/Emitter.h"
#include "maths/Vecteur.h"
#include "particles/Effets.h"

namespace framebench {

// A one-shot effect is pressed until there are enough; one that emits is pressed while the
// particles alive and a press's worth for each running emitter fall short (counting half, two
// emitters ran where one was due, and the count swung far over the target); a
// looping one round by round (keepLooping).
void EffectCurve::keepAlive(int target) {
  TOGL& scene = rig_.Scene();
  const int alive = scene.Effets->Held();
  const int each = effect_.ParticleCount();
  if (effect_.Looping) {
    keepLooping(target);
    return;
  }
  if (effect_.Emits()) {
    // What the presses still running have yet to make, each a share of its particles by the
    // time left of its emission. (Counting every running emitter's whole press, the particles
    // it had made were counted twice, alive and to come: the smoke held about 200 alive for a
    // target of 300, near it in one timed frame of ten.)
    const double now = rig_.Clock().Now();
    const double emission = std::max(static_cast<double>(effect_.RoundSeconds), kStepSeconds);
    while (!pressTimes_.empty() && now - pressTimes_.front() >= emission) pressTimes_.pop_front();
    double coming = alive;
    for (const double at : pressTimes_) coming += each * (1 - (now - at) / emission);
    for (int n = 0; n < 10 && coming < target; ++n, coming += each) {
      press();
      pressTimes_.push_back(now);
    }
    return;
  }
  for (int n = alive; n < target; n += each) press();
}

// A looping effect's count moves by a whole emitter's particles at each press or stop, and swings
// within its round, so it is steered by its mean over whole rounds (at least 0.5 s each). One
// emitter is pressed and followed round by round until its mean moves by at most 10 % (five
// rounds at most): that is what one emitter keeps alive, and as many more are pressed at once as
// bring the count nearest the target. From then on, at the end of each round, an emitter is
// pressed or the oldest stopped when that brings the mean nearer the target, and none again
// until a whole round has shown the change. (Pressed every 0.5 s under 90 % of the target and
// stopped over 110 %, the smoke at 300 swung about its target and was near it in one timed frame
// of ten.)
void EffectCurve::keepLooping(int target) {
  TOGL& scene = rig_.Scene();
  if (pressed_ == 0) {
    press();
    return;
  }
  const int round =
      std::max(1, static_cast<int>(std::lround(std::max<long double>(effect_.RoundSeconds, 0.5) /
                                               static_cast<long double>(kStepSeconds))));
  roundSum_ += scene.Effets->Held();
  if (++roundFrames_ < round) return;
  const double mean = roundSum_ / roundFrames_;
  const double before = lastRound_;
  roundSum_ = 0;
  roundFrames_ = 0;
  lastRound_ = mean;
  ++rounds_;
  if (perEmitter_ == 0) {
    const bool steady = rounds_ >= 2 && std::fabs(mean - before) <= 0.1 * std::max(mean, before);
    if (!steady && rounds_ < 5) return;
    perEmitter_ = std::max(1.0, mean);
    const long most = std::max(1L, std::lround(target / perEmitter_));
    for (long n = 1; n < most && n < 1000; ++n) press();
    holdRounds_ = 1;
    return;
  }
  if (holdRounds_ > 0) {
    --holdRounds_;
    return;
  }
  const int running = pressed_ - oldest_;
  const double each = mean / std::max(1, running);
  const double off = std::fabs(mean - target);
  if (std::fabs(mean + each - target) < off) {
    press();
    holdRounds_ = 1;
  } else if (running > 1 && std::fabs(mean - each - target) < off) {
    scene.Emission->Stop("bench " + std::to_string(oldest_++));
    holdRounds_ = 1;
  }
}

void EffectCurve::press() {
  rig_.Scene().Emission->Start(effect_, VecFromInts(0, 0, 0),
                               "bench " + std::to_string(pressed_++));
}

void EffectCurve::look(const View& view) {
  TCamera& camera = *rig_.Scene().Camera;
  camera.Distance = view.Distance;
  camera.PlaceEye();
}

void EffectCurve::clear() {
  rig_.Scene().Emission->StopAll();
  rig_.Scene().Effets->Clear();
  oldest_ = pressed_ = 0;
  roundSum_ = lastRound_ = perEmitter_ = 0;
  roundFrames_ = rounds_ = holdRounds_ = 0;
  pressTimes_.clear();
  look(kStartView);
}

EffectKind KindOf(const EffectDescription& effect) {
  if (effect.MakesChildren()) return EffectKind::Children;
  if (effect.Looping) return EffectKind::Looping;
  if (effect.Emits()) return EffectKind::Emitting;
  return EffectKind::OneShot;
}

std::string NeverSettled(const EffectDescription& effect, int target, const CountSpan& span) {
  const int each = effect.ParticleCount();
  std::string why;
  if (target > Emitters::kMostLive) {
    why = "the target is over the bound of " + WithThousands(Emitters::kMostLive) +
          " particles alive";
  } else {
    switch (KindOf(effect)) {
      case EffectKind::OneShot:
        why = "made all at once, " + WithThousands(each) +
              " particles a press, its count moves by as many at each press: it settles only "
              "near targets well above that";
        break;
      case EffectKind::Emitting:
        why = "emitting over time, " + WithThousands(each) +
              " particles a press, it is pressed while the particles alive and those its running "
              "emitters have yet to make fall short, and its count swings as each one starts and "
              "ends";
        break;
      case EffectKind::Looping:
        why =
            "looping, its count moves by a whole emitter's particles at each press or stop (one "
            "emitter's count measured over its first rounds, then once a round an emitter "
            "pressed or the oldest stopped when that brings the round's mean nearer the target), "
            "and swings within its rounds";
        break;
      case EffectKind::Children:
        why =
            "its particles make children, counted with them, who come in bursts at their "
            "parents' events and wait for room under the bound";
        break;
    }
  }
  char counts[160];
  std::snprintf(counts, sizeof counts,
                "; over its last 0.5 s the count ran from %s to %s, %s on "
                "average",
                WithThousands(span.Least).c_str(), WithThousands(span.Most).c_str(),
                WithThousands(std::llround(span.Mean)).c_str());
  return why + counts;
}

std::string NothingDrawn(const std::vector<int>& targets,
                         const std::vector<std::vector<EffectPoint>>& byView) {
  for (size_t i = 0; i < targets.size(); ++i) {
    for (const std::vector<EffectPoint>& view : byView) {
      if (i >= view.size() || view[i].Drawn.empty()) continue;
      if (*std::max_element(view[i].Drawn.begin(), view[i].Drawn.end()) == 0) {
        return "nothing was drawn at " + std::to_string(targets[i]) +
               " particles: they are alive but show nothing (a picture not bound?)";
      }
    }
  }
  return {};
}

}  // namespace framebench
