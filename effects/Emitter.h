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
  // Particles of effect files alive at once: presses, emissions and children alike.
  static constexpr int32_t kMostLive = 20000;

  // The clock is the particles' own (paused, stepped and scaled with them); both must outlive
  // this object. While MostLive particles of effect files are alive (the manager's particles
  // that came in through Add, whoever made them), emission waits, and a press makes no more.
  Emitters(TEffets& Effets, const Clock& Clock, int32_t MostLive = kMostLive);
  ~Emitters();
  Emitters(const Emitters&) = delete;
  Emitters& operator=(const Emitters&) = delete;

  // Plays the effect as its key does. One that neither emits nor loops is spawned at once by
  // SpawnEffect, exactly, as far as the bound leaves room: the particles past it are not made,
  // and Lines says how many. Otherwise its groups without 'emit' are made now (and again at every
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

  size_t Count() const;  // effects still emitting
  int32_t Live() const;  // particles of effect files alive, waiting ones included
  // One per effect still emitting, and one each for the children waiting or dropped and the
  // last press cut short by the bound, for the display.
  std::vector<std::string> Lines() const;

  struct ChildFigures {
    int64_t Made = 0;     // children made since this object was made
    size_t Waiting = 0;   // asked for, waiting for room
    int64_t Dropped = 0;  // refused: more than ChildRoom::kMostWaiting were waiting
  };
  ChildFigures Children() const;

  // Presses of one-shot effects since this object was made, and the particles they could not
  // make for the bound.
  struct PressFigures {
    int64_t Unmade = 0;  // in all
    std::string Last;    // the last press cut short: its name
    int64_t LastAsked = 0;
    int64_t LastMade = 0;
  };
  const PressFigures& Presses() const { return presses_; }

 private:
  struct Running;

  bool runOne(Running& running, double now, int64_t most);  // most: particles it may make now
  static long double rateOf(const Running& running);        // particles a second
  void beginRound(Running& running);
  void schedule(Running& running, size_t group);

  TEffets& effets_;     // borrowed
  const Clock& clock_;  // borrowed
  int32_t mostLive_;
  std::shared_ptr<ChildRoom> room_;  // the bound's room, and the children waiting for it
  PressFigures presses_;
  std::vector<std::unique_ptr<Running>> running_;  // in the order started
  size_t firstServed_ = 0;                         // turns in who gets the room left over
};
