// Particles that make particles: at its birth, its death and over its life, a particle of a
// group with events asks its effect's ChildSource for children of another group of the same
// file, made where the particle is then. Every child holds a place among the live particles of
// the emitters (effects/Emitter), under the same bound; children that find no room wait in
// their ChildRoom until the emitters make them, and past kMostWaiting more are dropped and
// counted. Each group draws its children's numbers from a generator of its own, seeded when
// the effect starts, so the same start makes the same children through the same events.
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

// The room the emitters keep for their particles, shared by every source they start.
struct ChildRoom {
  static constexpr int32_t kMostWaiting = 20000;  // children waiting for room, in all

  struct Waiting {
    std::shared_ptr<ChildSource> Source;
    size_t Group = 0;
    int32_t Index = 0;
    ParentState Parent;
  };

  std::shared_ptr<int32_t> Live;  // particles of the emitters alive, children included
  int32_t MostLive = 0;
  std::deque<Waiting> Queue;  // oldest first
  int64_t Dropped = 0;        // children refused since the start: the queue was full
  int64_t Made = 0;           // children made since the start

  bool HasRoom() const { return *Live < MostLive; }
  void MakeWaiting();  // as many of the waiting children as there is room for, oldest first
};

class ChildSource : public std::enable_shared_from_this<ChildSource> {
 public:
  // Draws one seed per group from the generator in force.
  ChildSource(TEffets& Effets, std::shared_ptr<const EffectDescription> Effect,
              std::weak_ptr<ChildRoom> Room);

  const EffectDescription& Effect() const { return *effect_; }

  // Count children of the event's group, indices 0 to Count - 1 after the group's
  // first_index, or as many as there is room for, the rest waiting. Made during the manager's
  // pass, they are drawn after the particles already there.
  void Make(const ChildEvent& Event, int32_t Count, int32_t FirstChild, const ParentState& Parent);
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
