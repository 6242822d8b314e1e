// Particles that make particles: at its birth, its death and over its life, a particle of a
// group with events asks its effect's ChildSource for children of another group of the same
// file, made where the particle is then. Every child counts among the live particles of the
// effect files, under the one bound the emitters (effects/Emitter) keep; children that find no
// room wait in their ChildRoom until the emitters make them, and past kMostWaiting more are
// dropped. The ones dropped are counted in one step however many an event asks for, so the
// work of children in a frame is at most the room there is and the places left to wait in.
// Each group draws its children's numbers from a generator of its own, seeded when the effect
// starts, so the same start makes the same children through the same events.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "effects/EffectDescription.h"
#include "maths/Vecteur.h"

class TEffets;
class TParticule;
class ChildSource;

// What a child takes from its parent at the event.
struct ParentState {
  TVecteur Position;    // where the child starts, before its group's own 'position'
  TVecteur Velocity;    // added to the child's own: the parent's times the share
  bool Tinted = false;  // the child's colours are multiplied by Colour
  TVecteur Colour{1, 1, 1};
};

// The room of the effect files' particles, kept by the emitters and shared by every source they
// start: the one bound on those alive at once (presses, emissions and children), the children
// waiting for room, and what did not fit.
struct ChildRoom {
  static constexpr int32_t kMostWaiting = 20000;  // children waiting for room, in all

  struct Waiting {
    std::shared_ptr<ChildSource> Source;
    size_t Group = 0;
    int32_t Index = 0;
    ParentState Parent;
  };

  const TEffets* Effets = nullptr;  // borrowed: its particles that came in through Add count
  int32_t MostLive = 0;
  std::deque<Waiting> Queue;  // oldest first
  int64_t Dropped = 0;        // children refused since the start: the queue was full
  int64_t Made = 0;           // children made since the start

  int64_t Room() const;  // particles that may be made now, whatever makes them
  bool HasRoom() const { return Room() > 0; }
  // Of Count children asked for together, how many are made at once or wait (the first ones);
  // the rest are counted as dropped, in this one step.
  int64_t Admit(int64_t Count);
  void MakeWaiting();  // as many of the waiting children as there is room for, oldest first
};

class ChildSource : public std::enable_shared_from_this<ChildSource> {
 public:
  // Draws one seed per group from the generator in force.
  ChildSource(TEffets& Effets, std::shared_ptr<const EffectDescription> Effect,
              std::weak_ptr<ChildRoom> Room);

  const EffectDescription& Effect() const { return *effect_; }

  // Count children of the event's group, indices 0 to Count - 1 after the group's
  // first_index, or as many as there is room for, the rest waiting or dropped (ChildRoom::Admit).
  // Made during the manager's pass, they are drawn after the particles already there.
  void Make(const ChildEvent& Event, int32_t Count, int32_t FirstChild, const ParentState& Parent);
  // The two steps of Make, for children that each start at a place of their own: how many of
  // Count are made or wait (the rest are counted as dropped), then each of those.
  int64_t Admit(int64_t Count);
  void Place(size_t Group, int32_t Index, const ParentState& Parent);
  void MakeOne(size_t Group, int32_t Index, const ParentState& Parent);

 private:
  TEffets& effets_;  // borrowed: the manager outlives every particle it holds
  std::shared_ptr<const EffectDescription> effect_;
  std::weak_ptr<ChildRoom> room_;
  std::vector<uint32_t> generators_;  // one per group
};

// A particle's share: its group's events, its source, and where it stands in them.
class ParticleFamily {
 public:
  ParticleFamily(std::shared_ptr<ChildSource> Source, const GroupEvents& Events)
      : source_(std::move(Source)), events_(Events) {}

  // After each update of the particle; Colour is its colour of the moment (for inherit_colour)
  // and Start where it started. Hit is where the update landed on the ground plane, or null.
  void Updated(const TParticule& Particle, double Step, const TVecteur& Colour,
               const TVecteur* Hit = nullptr);
  void Started(const TVecteur& Start) { last_ = Start; }

 private:
  ParentState parentAt(const TParticule& particle, const ChildEvent& event,
                       const TVecteur& position, const TVecteur& colour) const;

  std::shared_ptr<ChildSource> source_;
  const GroupEvents& events_;  // into the source's description
  bool born_ = false;
  bool died_ = false;
  double owed_ = 0;        // while-alive children due but not yet made, as a share of one
  int32_t madeAlive_ = 0;  // while-alive children made so far: the next one's index
  TVecteur last_;          // where the particle was at its previous update
};
