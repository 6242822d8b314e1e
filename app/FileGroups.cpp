/*
 * Gives each key's file its own run of 31 places in the pass's figures and turns places back into
 * key and group. PlaceOf and OwnerOfPlace undo each other for the first 31 groups of a file.
 * PlacedForKey stamps those places on an effect before it plays, and FiguresOfKey later reads the
 * same places out of what the pass counted. TotalFigures and FiguresText sum and word such counts
 * whichever key they belong to.
 */
#include "app/FileGroups.h"

#include <algorithm>

#include "app/EffectFiles.h"
#include "app/OGL.h"

// Takes Place as the group's index in its file, so an effect already placed must not go through
// again: the second key's group 0 gets 31, which a second call would clamp to 30.
EffectDescription PlacedForKey(EffectDescription effect, int32_t key) {
  for (EffectGroup& group : effect.Groups) {
    // The pass counts a group at Place + 1.
    group.Place = static_cast<int32_t>(PlaceOf(key, static_cast<size_t>(group.Place)) - 1);
  }
  return effect;
}

size_t PlaceOf(int32_t key, size_t group) {
  // The key must not be below kFirstKey, or the unsigned product wraps. The second key's group 4
  // lands at 1 * 31 + 1 + 4 = 36.
  const auto first = static_cast<size_t>(key - EffectFiles::kFirstKey) * kPlacesPerKey + 1;
  return first + std::min(group, kPlacesPerKey - 1);
}

PlaceOwner OwnerOfPlace(size_t place) {
  constexpr size_t kKeys = EffectFiles::kLastKey - EffectFiles::kFirstKey + 1;
  if (place == 0 || place > kKeys * kPlacesPerKey) return {};
  return {EffectFiles::kFirstKey + static_cast<int32_t>((place - 1) / kPlacesPerKey),
          (place - 1) % kPlacesPerKey};
}

std::vector<TEffets::GroupFigures> FiguresOfKey(const std::vector<TEffets::GroupFigures>& all,
                                                int32_t key) {
  std::vector<TEffets::GroupFigures> figures;
  for (size_t group = 0; group < kPlacesPerKey; ++group) {
    const size_t place = PlaceOf(key, group);
    if (place >= all.size()) break;
    const TEffets::GroupFigures& f = all[place];
    if (f.Particles + f.Children + f.TrailQuads == 0) continue;
    // Grows only for a group that drew, so undrawn groups before it stay as zeros and those after
    // the last are left out: groups 0 and 3 drawn give four entries.
    figures.resize(group + 1);
    figures[group] = f;
  }
  return figures;
}

TEffets::GroupFigures TotalFigures(const std::vector<TEffets::GroupFigures>& all) {
  TEffets::GroupFigures total;
  for (const TEffets::GroupFigures& f : all) {
    total.Particles += f.Particles;
    total.Children += f.Children;
    total.TrailQuads += f.TrailQuads;
  }
  return total;
}

std::string FiguresText(const TEffets::GroupFigures& figures, bool shortWords) {
  std::string text;
  const auto add = [&text](int64_t n, const char* what) {
    if (n == 0) return;
    text += (text.empty() ? "" : ", ") + WithThousands(n) + " " + what;
  };
  add(figures.Particles, shortWords ? "p" : "particles");
  add(figures.Children, shortWords ? "ch" : "children");
  add(figures.TrailQuads, shortWords ? "tq" : "trail quads");
  return text.empty() ? "nothing drawn" : text;
}

std::string OverdrawCountedLine(const std::vector<TEffets::GroupFigures>& all) {
  return "counted: " + FiguresText(TotalFigures(all));
}
