// Filmstrips: one effect of the scene, spawned by its key with a fixed seed, rendered by the
// real frame on a clock stepped by hand, and shown at chosen moments side by side in one
// picture with each moment written under its frame. The same run bakes sprite sheets
// (SpriteSheet.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Views.h"
#include "tools/filmstrip/Picture.h"

struct FilmstripOptions {
  int Key = 3;                    // F1 to F4; 0 with an effect file
  std::string EffectFile;         // an effect file spawned instead of a key's effect
  std::optional<int32_t> Number;  // F1, F2: this number instead of the one the key draws
  uint32_t Seed = 1;              // RandomSeed just before the key
  std::vector<double> Times;      // seconds after the key, ascending; empty: the default run
  int FramesPerSecond = 60;       // the clock's step between frames is its inverse
  int Shrink = 2;                 // each frame shown at 1/Shrink of its size
  int Columns = 3;                // frames per row of the sheet
  std::string Output;             // empty: out/filmstrip/<key>[-<number>].png (out/sheet/ baking)

  // The orbit camera; unset: the program's starting camera (30 units, 20 and 40 degrees).
  std::optional<double> Distance;  // units from the origin, 0.1 to 1000000
  std::optional<double> Turn;      // degrees about the vertical axis, from +Z towards +X
  std::optional<double> Tilt;      // degrees above the horizontal, strictly inside +-90
  std::optional<std::array<double, 3>> Target;  // the point looked at; unset: the origin
  bool Fit = false;  // target and distance at which what the effect draws fills the frame

  // What each frame is cleared to, as the program's b key chooses it (not for a bake).
  Background Ground = Background::Grey;

  // Baking (SpriteSheet.h): a sheet of SheetColumns x SheetRows frames, numbered frame files
  // in FramesFolder, or both.
  int SheetColumns = 0;  // 0: no sheet
  int SheetRows = 0;
  int FrameSize = 256;         // pixels a side of one baked frame
  std::string FramesFolder;    // empty: no frame files
  bool Loop = false;           // one round of a looping effect in its steady state
  int Crossfade = 0;           // --loop: the last frames blended into the first (0: none)
  double MostSeam = 2.0;       // --loop: the seam refused above this many mean steps
  bool Premultiplied = false;  // the sheet's colours multiplied by their alpha
  bool PlayBack = true;        // a sheet's note played back against the live effect, and said

  bool Baking() const { return SheetColumns > 0 || !FramesFolder.empty(); }
};

// 0.1 to 2.5 s in steps of 0.3 s.
std::vector<double> DefaultFilmstripTimes();

std::string FilmstripUsage();

// Reads the words after the program's name:
//   KEY [NUMBER] | FILE.toml [--seed N] [--times LIST | FROM:TO:STEP] [--fps N] [--shrink N]
//   [--columns N] [--distance D] [--turn DEG] [--tilt DEG] [--target X,Y,Z] [--fit]
//   [--sheet CxR] [--frame-size N] [--frames DIR] [--loop [--crossfade N] [--seam-limit R]]
//   [--premultiplied] [--no-playback]
//   [--background grey|black|white|checker] [--out FILE]
// Fills in the defaults (the default times only for a strip: a bake spreads its frames over
// the effect's life). On bad input, or options that do not go together, returns false and
// says why in error.
bool ParseFilmstripArguments(const std::vector<std::string>& words, FilmstripOptions& options,
                             std::string& error);

// The file name used when no --out is given.
std::string DefaultFilmstripPath(const FilmstripOptions& options);

// Renders the strip. Runs from the project root (the pictures load from Modeles/Particules
// below the current directory) and needs an X display. false with error when it cannot, or
// when the effect file is wrong (error then says where, as the program would).
bool RenderFilmstrip(const FilmstripOptions& options, Picture& sheet, std::string& error);
