// The last effect spawned, kept so that it can be spawned again with the same random draws.
// Every spawner (a key, a file) goes through Spawn with a small callable that spawns its
// effect; the generator's state is noted just before it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "services/Clock.h"

class LastEffect {
 public:
  // The clock the effects run on, read at every spawn and replay; it must outlive this.
  explicit LastEffect(const Clock& clock) : clock_(clock) {}

  // Notes the generator's state, runs spawn, and keeps both under this name.
  void Spawn(std::string name, std::function<void()> spawn);

  // Runs the last spawn again from the noted state, so it draws the same numbers and makes
  // the same particles; then puts the generator back where it was, so a replay changes
  // nothing that later spawns draw. False, doing nothing, when nothing was spawned yet.
  bool Replay();

  bool Empty() const { return !spawn_; }
  const std::string& Name() const { return name_; }  // "" until the first spawn
  uint32_t Seed() const { return seed_; }            // the generator's state before it
  // The clock's reading at the last spawn or replay: the moment the effect's particles began.
  double SpawnTime() const { return spawnTime_; }

 private:
  const Clock& clock_;  // borrowed
  double spawnTime_ = 0;
  std::string name_;
  uint32_t seed_ = 0;
  std::function<void()> spawn_;
};
