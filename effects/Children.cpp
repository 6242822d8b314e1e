#include "effects/Children.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "effects/EffectRecipe.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "particles/Particule.h"

namespace {

TVecteur between(const TVecteur& a, const TVecteur& b, long double share) {
  return {a.X + (b.X - a.X) * share, a.Y + (b.Y - a.Y) * share, a.Z + (b.Z - a.Z) * share};
}

constexpr int32_t kLastChildIndex = 1000000;  // while-alive children's indices wrap here

}  // namespace

int64_t ChildRoom::Room() const {
  return std::max<int64_t>(0, static_cast<int64_t>(MostLive) - Effets->AddedAlive());
}

int64_t ChildRoom::Admit(int64_t Count) {
  const int64_t now = Queue.empty() ? Room() : 0;
  const int64_t places = now + (kMostWaiting - static_cast<int64_t>(Queue.size()));
  const int64_t admitted = std::clamp<int64_t>(Count, 0, places);
  Dropped += std::max<int64_t>(0, Count - admitted);
  return admitted;
}

void ChildRoom::MakeWaiting() {
  while (!Queue.empty() && HasRoom()) {
    Waiting next = std::move(Queue.front());
    Queue.pop_front();
    next.Source->MakeOne(next.Group, next.Index, next.Parent);
  }
}

ChildSource::ChildSource(TEffets& Effets, std::shared_ptr<const EffectDescription> Effect,
                         std::weak_ptr<ChildRoom> Room)
    : effets_(Effets), effect_(std::move(Effect)), room_(std::move(Room)) {
  for (size_t g = 0; g < effect_->Groups.size(); ++g) {
    generators_.push_back(RandomBelow(UINT32_MAX));
  }
}

// Children queue behind those already waiting, so they are made in the order asked.
void ChildSource::Make(const ChildEvent& Event, int32_t Count, int32_t FirstChild,
                       const ParentState& Parent) {
  if (!Event.On()) return;
  const int64_t admitted = Admit(Count);
  for (int64_t k = 0; k < admitted; ++k) {
    Place(static_cast<size_t>(Event.Group), FirstChild + static_cast<int32_t>(k), Parent);
  }
}

int64_t ChildSource::Admit(int64_t Count) {
  const std::shared_ptr<ChildRoom> room = room_.lock();
  return room ? room->Admit(Count) : 0;
}

void ChildSource::Place(size_t Group, int32_t Index, const ParentState& Parent) {
  const std::shared_ptr<ChildRoom> room = room_.lock();
  if (!room) return;
  if (room->Queue.empty() && room->HasRoom()) {
    MakeOne(Group, Index, Parent);
  } else {
    room->Queue.push_back({shared_from_this(), Group, Index, Parent});
  }
}

void ChildSource::MakeOne(size_t Group, int32_t Index, const ParentState& Parent) {
  const std::shared_ptr<ChildRoom> room = room_.lock();
  if (!room) return;
  const EffectGroup& group = effect_->Groups[Group];
  BorrowedGenerator generator(generators_[Group]);
  ++room->Made;
  SpawnChild(effets_, group, group.FirstIndex + Index, Parent, shared_from_this());
}

ParentState ParticleFamily::parentAt(const TParticule& particle, const ChildEvent& event,
                                     const TVecteur& position, const TVecteur& colour) const {
  ParentState parent;
  parent.Position = position;
  parent.Velocity = VecScale(particle.Velocity, event.InheritVelocity);
  parent.Tinted = event.InheritColour;
  parent.Colour = colour;
  return parent;
}

// Birth first (where the particle started), then what it made along this step's path, then
// its landing on the ground (where the step met it), then its death (where the step ended).
void ParticleFamily::Updated(const TParticule& Particle, double Step, const TVecteur& Colour,
                             const TVecteur* Hit) {
  if (!born_) {
    born_ = true;
    const ChildEvent& birth = events_.Birth;
    if (birth.On()) source_->Make(birth, birth.Count, 0, parentAt(Particle, birth, last_, Colour));
  }
  const ChildEvent& alive = events_.WhileAlive;
  if (alive.On() && Step > 0) {
    const long double before = owed_;
    const long double due = alive.Rate * Step;
    owed_ = static_cast<double>(before + due);
    // However long the step, the children due are counted: those the room cannot take are
    // dropped in one step rather than asked for one by one.
    const auto count = static_cast<int64_t>(std::min<long double>(std::floor(owed_), 1e15L));
    const int64_t admitted = source_->Admit(count);
    const auto group = static_cast<size_t>(alive.Group);
    // The j-th child came due where the owed share reached j, somewhere along the step.
    for (int64_t j = 1; j <= admitted; ++j) {
      const long double share = std::clamp<long double>((j - before) / due, 0, 1);
      source_->Place(group, static_cast<int32_t>((madeAlive_ + j - 1) % kLastChildIndex),
                     parentAt(Particle, alive, between(last_, Particle.Position, share), Colour));
    }
    madeAlive_ = static_cast<int32_t>((madeAlive_ + count) % kLastChildIndex);
    owed_ -= std::floor(owed_);
  }
  const ChildEvent& hit = events_.Hit;
  if (hit.On() && Hit) source_->Make(hit, hit.Count, 0, parentAt(Particle, hit, *Hit, Colour));
  if (Particle.Dead == 1 && !died_) {
    died_ = true;
    const ChildEvent& death = events_.Death;
    if (death.On()) {
      source_->Make(death, death.Count, 0, parentAt(Particle, death, Particle.Position, Colour));
    }
  }
  last_ = Particle.Position;
}
