// Effects whose particles start over time: a group with 'emit' makes its particles at its rate
// over its duration, and a looping effect starts again every round until it is stopped. Each
// running effect keeps a random generator per group of its own, drawn from the program's at
// its start, so what it makes does not depend on the frame times nor on what else is spawned
// meanwhile, and a replay from the same generator state makes the same particles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "maths/Vecteur.h"
#include "services/Clock.h"

class TEffets;
struct ChildRoom;

class Emitters {
 public:
  static constexpr int32_t kMostLive = 20000;  // particles of running effects alive at once

  // The clock is the particles' own (paused, stepped and scaled with them); both must outlive
  // this object. While MostLive particles made here are alive, emission waits.
  Emitters(TEffets& Effets, const Clock& Clock, int32_t MostLive = kMostLive);
  ~Emitters();
  Emitters(const Emitters&) = delete;
  Emitters& operator=(const Emitters&) = delete;

  // Plays the effect as its key does. One that neither emits nor loops is spawned at once by
  // SpawnEffect, exactly. Otherwise its groups without 'emit' are made now (and again at every
  // round of a looping effect) and the others when their time comes. A looping effect started
  // under a name that runs one already replaces it.
  void Start(const EffectDescription& Effect, const TVecteur& Position, const std::string& Name);

  bool Looping(const std::string& Name) const;  // a looping effect started under Name runs
  void Stop(const std::string& Name);           // ends its emission; the particles made live on
  void StopNamed(const std::string& Name);      // ends every emission under Name, looping or not
  void StopAll();  // ends every emission, and drops the children waiting for room

  // Makes the particles whose time has come, the children waiting for room first; once per
  // frame, before they are animated. While emission waits for room under MostLive, the room
  // there is goes to the effects in proportion to their rates (particles a second), not in the
  // order they started.
  void Run();

  size_t Count() const;                    // effects still emitting
  int32_t Live() const;                    // their particles alive, waiting ones included
  std::vector<std::string> Lines() const;  // one per effect still emitting, for the display

  struct ChildFigures {
    int64_t Made = 0;     // children made since this object was made
    size_t Waiting = 0;   // asked for, waiting for room
    int64_t Dropped = 0;  // refused: more than ChildRoom::kMostWaiting were waiting
  };
  ChildFigures Children() const;

 private:
  struct Running;

  bool runOne(Running& running, double now, int64_t most);  // most: particles it may make now
  static long double rateOf(const Running& running);        // particles a second
  void beginRound(Running& running);
  void schedule(Running& running, size_t group);

  TEffets& effets_;     // borrowed
  const Clock& clock_;  // borrowed
  int32_t mostLive_;
  std::shared_ptr<int32_t> live_;    // every particle made here holds a place in it
  std::shared_ptr<ChildRoom> room_;  // the same count, and the children waiting for room in it
  std::vector<std::unique_ptr<Running>> running_;  // in the order started
  size_t firstServed_ = 0;                         // turns in who gets the room left over
};
