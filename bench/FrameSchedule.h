// How the frame benchmark fills the scene and which of its frames it counts: no GL here, so
// the rules can be checked without a window or a clock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace framebench {

constexpr int kBurstParticles = 123;
constexpr int kSparkleParticles = 106;
// The effects are spawned within this many frames, so that on the 16 ms steps of the
// benchmark the last of them comes 0.3 s after the first, well before the first particles
// die (the burst's first wave at 1.2 s).
constexpr int kMostSpawnFrames = 20;

enum class Effect { Burst, Sparkle };

// The effects to spawn on each frame, bursts and sparkles alternating with a burst first,
// spread over as few frames as the limit allows, and one a frame while there are no more
// effects than frames (so 20 effects go on 20 consecutive frames, one each).
std::vector<std::vector<Effect>> SpawnSchedule(int effects);

// Bursts and sparkles alternating that come nearest to the given number of particles (at
// least one effect).
int EffectsFor(int particles);

// Particles alive once every effect of the schedule is spawned.
int ParticlesOf(int effects);

// What a frame of the measured window saw: the live particles before it and after it, and
// the quads it drew.
struct FrameCounts {
  int AliveBefore = 0;
  int AliveAfter = 0;
  size_t Drawn = 0;
};

// A frame counts when every spawned particle was alive before it and still is after it (one
// that died in it was drawn but took no part in the frames after), and it drew something.
bool FrameQualifies(const FrameCounts& frame, int expected);

// Why a set of measured points says nothing, or an empty string when every point has at
// least one counted frame. framesPerPoint[i] is how many frames point i counted; particles[i]
// how many particles it was meant to keep alive.
std::string NothingMeasured(const std::vector<size_t>& framesPerPoint,
                            const std::vector<int>& particles);

}  // namespace framebench
