/*
 * Puts a solo or mute choice into words, and applies it to a copy of the effect.
 */
#include "effects/GroupChoice.h"

namespace {

std::string listed(const std::set<size_t>& groups) {
  std::string text;
  // Indices 0 and 2 read "1, 3", in the set's rising order.
  for (const size_t g : groups) text += (text.empty() ? "" : ", ") + std::to_string(g + 1);
  return text;
}

}  // namespace

std::string GroupChoice::Describe() const {
  // Solo comes first, as in Plays, where Muted counts only without it.
  if (!Soloed.empty())
    return (Soloed.size() == 1 ? "solo group " : "solo groups ") + listed(Soloed);
  if (!Muted.empty()) return (Muted.size() == 1 ? "group " : "groups ") + listed(Muted) + " muted";
  return "";
}

EffectDescription ChosenGroups(const EffectDescription& effect, const GroupChoice& choice) {
  EffectDescription chosen = effect;
  for (size_t g = 0; g < chosen.Groups.size(); ++g) {
    if (choice.Plays(g)) continue;
    // Silenced but not erased, so the other groups keep their indices.
    chosen.Groups[g].Count = 0;  // a child group's is 0 already: its parents make it
    chosen.Groups[g].Emit.On = false;
  }
  return chosen;
}
