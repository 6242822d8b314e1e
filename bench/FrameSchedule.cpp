/*
 * Turns a number of effects into a spawn plan and a particle total, then judges frames and
 * measured points against such totals. SpawnSchedule and ParticlesOf rest on the same alternation,
 * burst first, so a change to one needs the same change in the other.
 */
#include "bench/FrameSchedule.h"

#include <algorithm>
#include <cmath>

namespace framebench {

std::vector<std::vector<Effect>> SpawnSchedule(int effects) {
  if (effects <= 0) return {};
  const int frames = std::min(effects, kMostSpawnFrames);
  std::vector<std::vector<Effect>> schedule(static_cast<size_t>(frames));
  // The first effects % frames frames take one more, so no two frames differ by more.
  int next = 0;
  for (int f = 0; f < frames; ++f) {
    const int count = effects / frames + (f < effects % frames ? 1 : 0);
    for (int i = 0; i < count; ++i, ++next) {
      schedule[static_cast<size_t>(f)].push_back(next % 2 == 0 ? Effect::Burst : Effect::Sparkle);
    }
  }
  return schedule;
}

int ParticlesOf(int effects) {
  // An odd count has one burst more: 3 effects are 2 bursts and 1 sparkle, 352 particles.
  const int bursts = (effects + 1) / 2;
  return bursts * kBurstParticles + (effects - bursts) * kSparkleParticles;
}

int EffectsFor(int particles) {
  int best = 1;
  // Totals grow with e, so the search stops once one reaches the target; for 300, 352 beats 229
  // and the answer is 3. A tie keeps the smaller count.
  for (int e = 2; ParticlesOf(e - 1) < particles; ++e) {
    if (std::abs(ParticlesOf(e) - particles) < std::abs(ParticlesOf(best) - particles)) best = e;
  }
  return best;
}

bool FrameQualifies(const FrameCounts& frame, int expected) {
  return frame.AliveBefore == expected && frame.AliveAfter == expected && frame.Drawn > 0;
}

std::string NothingMeasured(const std::vector<size_t>& framesPerPoint,
                            const std::vector<int>& particles) {
  if (framesPerPoint.empty()) return "no point was measured";
  std::string empty;
  for (size_t i = 0; i < framesPerPoint.size(); ++i) {
    if (framesPerPoint[i] > 0) continue;
    empty += (empty.empty() ? "" : ", ") + std::to_string(particles.at(i));
  }
  if (empty.empty()) return {};
  return "no frame had all " + empty + " particles alive and drew any: nothing was measured there";
}

}  // namespace framebench
