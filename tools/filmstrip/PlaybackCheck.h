// How a baked sheet plays back against the live effect: the note beside it, as written, played
// by the baking camera at the frames' moments on each of the four backgrounds the program
// shows, against the live effect drawn alike (its last frames cross-faded as the sheet's were),
// both seen as a sheet's frame sees the view.
#pragma once

#include <string>
#include <vector>

#include "app/Views.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/SpriteSheet.h"

struct GroundDifference {
  Background Ground = Background::Grey;
  double Mean = 0;    // levels, over every colour channel of every pixel of every frame
  int Largest = 0;    // levels, of one channel of one pixel
  double Beyond = 0;  // the share of the pixels with a channel more than kFarLevels off
};

constexpr int kFarLevels = 16;  // a difference the eye sees at once

// The colour channels' differences of two pictures of one size, added up: their sum (levels),
// the largest, the pixels compared and those with a channel more than kFarLevels off.
struct DifferenceSum {
  double Sum = 0;
  int Largest = 0;
  size_t Pixels = 0;
  size_t Far = 0;

  void Add(const Picture& a, const Picture& b);
  double Mean() const;      // levels
  double FarShare() const;  // of the pixels
};

// Plays the note at notePath (written by WriteBake for this bake) on grey, black, white and
// checker, and the live effect the options name likewise. false with error when a run cannot
// be made or the note cannot be read.
bool ComparePlayback(const FilmstripOptions& options, const BakedEffect& baked,
                     const std::string& notePath, std::vector<GroundDifference>& differences,
                     std::string& error);

// "grey: mean 0.41, largest 87, 0.05 % beyond 16; black: ... (levels)" in the order given.
std::string DescribeDifferences(const std::vector<GroundDifference>& differences);
