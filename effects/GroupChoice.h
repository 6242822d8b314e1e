// Solo and mute: which of an effect's groups a press plays, a view setting of the inspector that
// is never written to the file. A group not played makes nothing at the key and emits nothing;
// the children of the groups played are made as ever, and those of a group not played are not,
// as it has no particles to make them.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "effects/EffectDescription.h"

struct GroupChoice {
  std::set<size_t> Soloed;  // when any, only these play
  std::set<size_t> Muted;   // otherwise, all but these

  bool Any() const { return !Soloed.empty() || !Muted.empty(); }
  bool Plays(size_t group) const {
    return Soloed.empty() ? !Muted.count(group) : Soloed.count(group) > 0;
  }
  // "solo group 2", "groups 1, 3 muted", "" with no choice (groups counted from 1).
  std::string Describe() const;
};

// The effect as a press plays it with that choice.
EffectDescription ChosenGroups(const EffectDescription& effect, const GroupChoice& choice);
