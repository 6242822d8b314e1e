// Whose each group's figures are in the window: the pass counts what it draws by the place a
// particle carries (TEffets::LastGroups), and each key F5 to F12 plays its file's groups at
// places of its own, so that the figures of two files playing at once stay apart and the
// display and the inspector can tell them by key. The tools and benchmarks play one file at a
// time and count its groups from place 1, as the file numbers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "particles/Effets.h"

// Places for each key: eight keys of 31 and the built-in effects' place 0 fit the byte a
// particle carries its place in.
constexpr size_t kPlacesPerKey = 31;

// The effect as the key plays it in the window: its groups counted at the key's places. A
// file's groups past the 31st are counted with its 31st.
EffectDescription PlacedForKey(EffectDescription effect, int32_t key);

// The place the pass counts the group (from 0 in its file) of the key's file at.
size_t PlaceOf(int32_t key, size_t group);

struct PlaceOwner {
  int32_t Key = 0;   // F5 to F12; 0: the built-in effects' place, or one past the keys'
  size_t Group = 0;  // the group's place in its file, from 0
};
PlaceOwner OwnerOfPlace(size_t place);

// What the last pass drew of each group of the key's file, by the group's place in the file, as
// long as its last group drawn (plus one).
std::vector<TEffets::GroupFigures> FiguresOfKey(const std::vector<TEffets::GroupFigures>& all,
                                                int32_t key);

// Quads of each kind in all: what the pass drew of every group, the built-in effects' too.
TEffets::GroupFigures TotalFigures(const std::vector<TEffets::GroupFigures>& all);

// "353 particles, 80 children, 11,200 trail quads": each count that is not 0, in that order;
// "nothing drawn" when all are 0. Short: "353 p, 80 ch, 11,200 tq", where room is scarce.
std::string FiguresText(const TEffets::GroupFigures& figures, bool shortWords = false);

// The overdraw view's line of what it counted: "counted: 353 particles, 80 children, 11,200 trail
// quads", every group's and the built-in effects' together.
std::string OverdrawCountedLine(const std::vector<TEffets::GroupFigures>& all);
