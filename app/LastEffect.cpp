/*
 * Replays a stored callable by rewinding RandomSeed around its call.
 */
#include "app/LastEffect.h"

#include <utility>

#include "maths/Numeric.h"

void LastEffect::Spawn(std::string name, std::function<void()> spawn) {
  name_ = std::move(name);
  seed_ = RandomSeed;
  spawn_ = std::move(spawn);
  spawnTime_ = clock_.Now();
  // Runs last, as its draws may move RandomSeed past the seed noted.
  spawn_();
}

bool LastEffect::Replay() {
  if (!spawn_) return false;
  const uint32_t resume = RandomSeed;
  RandomSeed = seed_;
  spawnTime_ = clock_.Now();
  spawn_();
  RandomSeed = resume;
  return true;
}
