#include "effects/Emitter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "effects/Children.h"
#include "effects/EffectRecipe.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"

namespace {

long double drawShare() {
  return static_cast<long double>(RandomBelow(UINT32_MAX)) / UINT32_MAX;
}

}  // namespace

struct Emitters::Running {
  std::shared_ptr<const EffectDescription> Effect;
  TVecteur Position;
  std::string Name;
  uint32_t Generator = 0;            // the groups without 'emit'
  std::vector<uint32_t> Generators;  // one per group with 'emit'
  double Origin = 0;                 // clock seconds of the start, later by every wait
  double LastRun = 0;
  bool Waited = false;                  // the last run left a due particle unmade
  int64_t Rounds = 0;                   // rounds begun
  std::vector<int64_t> Made;            // per group with 'emit', over every round
  std::vector<long double> NextAt;      // per group with 'emit', seconds after Origin
  int64_t Particles = 0;                // made in all
  long double Credit = 0;               // particles it may still make of the room dealt by rate
  std::shared_ptr<ChildSource> Source;  // what its particles' events make; null: none
};

Emitters::Emitters(TEffets& Effets, const Clock& Clock, int32_t MostLive)
    : effets_(Effets), clock_(Clock), mostLive_(MostLive), room_(std::make_shared<ChildRoom>()) {
  room_->Effets = &effets_;
  room_->MostLive = mostLive_;
}

Emitters::~Emitters() = default;

void Emitters::Start(const EffectDescription& Effect, const TVecteur& Position,
                     const std::string& Name) {
  if (!Effect.Emits() && !Effect.MakesChildren()) {
    const int64_t asked = Effect.ParticleCount();
    const int64_t made = SpawnEffect(effets_, Effect, Position, room_->Room());
    if (made < asked) {
      presses_ = {presses_.Unmade + asked - made, Name, asked, made};
    } else {
      presses_.Last.clear();  // the line speaks of the latest press only
    }
    return;
  }
  if (Effect.Looping) Stop(Name);
  auto running = std::make_unique<Running>();
  running->Effect = std::make_shared<const EffectDescription>(Effect);
  running->Position = Position;
  running->Name = Name;
  running->Generator = RandomBelow(UINT32_MAX);
  {
    BorrowedGenerator generator(running->Generator);
    for (size_t g = 0; g < Effect.Groups.size(); ++g) {
      running->Generators.push_back(RandomBelow(UINT32_MAX));
    }
    if (Effect.MakesChildren()) {
      running->Source = std::make_shared<ChildSource>(effets_, running->Effect, room_);
    }
  }
  running->Made.assign(Effect.Groups.size(), 0);
  running->NextAt.assign(Effect.Groups.size(), 0);
  for (size_t g = 0; g < Effect.Groups.size(); ++g) {
    if (Effect.Groups[g].Emit.On) schedule(*running, g);
  }
  const double now = clock_.Now();
  running->Origin = running->LastRun = now;
  effets_.BeginSpawn();
  const bool emitting = runOne(*running, now, INT64_MAX);
  if (emitting) running_.push_back(std::move(running));
}

// The time of the group's next particle: its place in the round at the rate, moved later by
// up to Jitter of the period.
void Emitters::schedule(Running& running, size_t group) {
  const EffectGroup& g = running.Effect->Groups[group];
  const int64_t k = running.Made[group];
  const int64_t round = k / g.Count;
  const long double place = static_cast<long double>(k % g.Count);
  long double jitter = 0;
  if (g.Emit.Jitter > 0) {
    BorrowedGenerator generator(running.Generators[group]);
    jitter = g.Emit.Jitter * drawShare();
  }
  running.NextAt[group] = static_cast<long double>(round) * running.Effect->RoundSeconds +
                          (place + jitter) / g.Emit.Rate;
}

// The groups without 'emit', all at once, as SpawnEffect makes them.
void Emitters::beginRound(Running& running) {
  BorrowedGenerator generator(running.Generator);
  for (const EffectGroup& group : running.Effect->Groups) {
    if (group.Emit.On) continue;
    for (int32_t n = 0; n < group.Count; ++n) {
      SpawnParticle(effets_, group, group.FirstIndex + n, running.Position, running.Source);
      ++running.Particles;
    }
  }
  ++running.Rounds;
}

// Makes what is due, at most most particles; false once the effect has made all it will make.
bool Emitters::runOne(Running& running, double now, int64_t most) {
  const EffectDescription& effect = *running.Effect;
  const int64_t before = running.Particles;
  if (running.Waited) running.Origin += now - running.LastRun;
  running.Waited = false;
  running.LastRun = now;
  while (running.Rounds == 0 ||
         (effect.Looping &&
          running.Origin + static_cast<double>(running.Rounds * effect.RoundSeconds) <= now)) {
    int32_t round = 0;
    for (const EffectGroup& group : effect.Groups) round += group.Emit.On ? 0 : group.Count;
    if ((room_->Room() < round || running.Particles - before + round > most) && round > 0) {
      running.Waited = true;
      return true;
    }
    beginRound(running);
  }
  bool more = effect.Looping;
  for (size_t g = 0; g < effect.Groups.size(); ++g) {
    const EffectGroup& group = effect.Groups[g];
    if (!group.Emit.On) continue;
    while ((effect.Looping || running.Made[g] < group.Count) &&
           running.Origin + static_cast<double>(running.NextAt[g]) <= now) {
      if (!room_->HasRoom() || running.Particles - before >= most) {
        running.Waited = true;
        return true;
      }
      const auto index = static_cast<int32_t>(running.Made[g] % group.Count);
      {
        BorrowedGenerator generator(running.Generators[g]);
        SpawnParticle(effets_, group, group.FirstIndex + index, running.Position, running.Source);
      }
      ++running.Made[g];
      ++running.Particles;
      schedule(running, g);
    }
    if (running.Made[g] < group.Count) more = true;
  }
  return more;
}

long double Emitters::rateOf(const Running& running) {
  const EffectDescription& effect = *running.Effect;
  long double rate = 0;
  for (const EffectGroup& group : effect.Groups) {
    if (group.Emit.On) {
      rate += group.Emit.Rate;
    } else if (effect.Looping && effect.RoundSeconds > 0) {
      rate += group.Count / effect.RoundSeconds;
    }
  }
  return rate;
}

// Without a wait, each effect makes all that is due, as it always did. Once one waited for
// room, the room is dealt by rate: each effect still waiting earns its share of it as credit
// (fractions carry to the next frame) and makes what its credit allows; what rounding leaves
// goes to those still waiting, by turns, on credit. An effect that made all it had due starts
// again from no credit, so the room it did not need goes to the others.
void Emitters::Run() {
  if (running_.empty() && room_->Queue.empty()) return;
  const double now = clock_.Now();
  effets_.BeginSpawn();
  room_->MakeWaiting();
  const bool crowded = std::any_of(running_.begin(), running_.end(),
                                   [](const std::unique_ptr<Running>& r) { return r->Waited; });
  std::vector<bool> done(running_.size(), false);
  if (crowded) {
    const int64_t room = room_->Room();
    long double total = 0;
    for (const auto& r : running_) total += rateOf(*r);
    for (size_t i = 0; i < running_.size(); ++i) {
      Running& r = *running_[i];
      if (total > 0) r.Credit += room * rateOf(r) / total;
      const int64_t before = r.Particles;
      done[i] = !runOne(r, now, std::max<int64_t>(0, static_cast<int64_t>(std::floor(r.Credit))));
      r.Credit = r.Waited ? r.Credit - static_cast<long double>(r.Particles - before) : 0;
    }
  }
  const size_t count = running_.size();
  const size_t first = crowded ? firstServed_++ % count : 0;
  for (size_t n = 0; n < count; ++n) {
    Running& r = *running_[(first + n) % count];
    if (done[(first + n) % count] || (crowded && !r.Waited)) continue;
    const int64_t before = r.Particles;
    done[(first + n) % count] = !runOne(r, now, INT64_MAX);
    r.Credit = r.Waited ? r.Credit - static_cast<long double>(r.Particles - before) : 0;
  }
  size_t i = 0;
  std::erase_if(running_, [&](const std::unique_ptr<Running>&) { return done[i++]; });
}

bool Emitters::Looping(const std::string& Name) const {
  return std::any_of(running_.begin(), running_.end(), [&](const std::unique_ptr<Running>& r) {
    return r->Name == Name && r->Effect->Looping;
  });
}

void Emitters::Stop(const std::string& Name) {
  std::erase_if(running_, [&](const std::unique_ptr<Running>& r) {
    return r->Name == Name && r->Effect->Looping;
  });
}

void Emitters::StopNamed(const std::string& Name) {
  std::erase_if(running_, [&](const std::unique_ptr<Running>& r) { return r->Name == Name; });
}

void Emitters::StopAll() {
  running_.clear();
  room_->Queue.clear();
  presses_.Last.clear();
}

size_t Emitters::Count() const {
  return running_.size();
}

Emitters::ChildFigures Emitters::Children() const {
  return {room_->Made, room_->Queue.size(), room_->Dropped};
}

int32_t Emitters::Live() const {
  return effets_.AddedAlive();
}

std::vector<std::string> Emitters::Lines() const {
  std::vector<std::string> lines;
  for (const auto& r : running_) {
    char line[200];
    std::snprintf(line, sizeof line, "emitting: %s%s, %lld particles made%s", r->Name.c_str(),
                  r->Effect->Looping ? " (looping: its key stops it)" : "",
                  static_cast<long long>(r->Particles), r->Waited ? ", waiting for room" : "");
    lines.push_back(line);
  }
  if (!room_->Queue.empty() || room_->Dropped > 0) {
    char line[200];
    std::snprintf(
        line, sizeof line, "children: %zu waiting for room, %lld dropped (%d waiting at most)",
        room_->Queue.size(), static_cast<long long>(room_->Dropped), ChildRoom::kMostWaiting);
    lines.push_back(line);
  }
  if (!presses_.Last.empty()) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "%s made %lld of its %lld particles: the effect files' particles are at their "
                  "bound of %d alive",
                  presses_.Last.c_str(), static_cast<long long>(presses_.LastMade),
                  static_cast<long long>(presses_.LastAsked), mostLive_);
    lines.push_back(line);
  }
  return lines;
}
