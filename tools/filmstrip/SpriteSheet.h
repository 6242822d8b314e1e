// Baking an effect into a sprite sheet: its frames on a transparent background, without the
// cubes or the display, for engines that play flipbooks instead of live particles.
//
// Transparency is recovered from two renders of every frame, one on black (K) and one on
// white (W). Over a background B, a frame of straight colour C and opacity A shows
// C A + B (1 - A), so W - K = 1 - A: alpha is one minus the difference, and the colour is
// K / A. Alpha-blended particles come back exactly. Additive particles add light, so on
// white they show white (W = 1) and each channel would want an alpha of its own (K); the
// sheet keeps the largest, A = max K, which makes C A = K in every channel: played back
// additively, as the flipbooks are, the sheet gives the black render back exactly and
// stays white on white, like the live effect; the colour never leaves 0 to 1, and an empty
// pixel is transparent black, so there is no black background and no grey fringe. In
// every channel it is 1 - min(W - K), so rounding that makes one channel's difference a
// level larger cannot push a colour past 1.
#pragma once

#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/Picture.h"

// Straight (not premultiplied) RGBA from the two opaque renders of one frame, as above.
Picture RecoverAlpha(const Picture& onBlack, const Picture& onWhite);

// The centre square of a frame, as tall as the frame: what a sheet's frame shows.
Picture CentreSquare(const Picture& frame);

// The picture at size x size pixels, each the area-weighted mean of the pixels it covers.
Picture Resample(const Picture& picture, int size);

// The frames, all of one size, left to right from the top row, the places after the last
// transparent.
Picture LayOutSheet(const std::vector<Picture>& frames, int columns, int rows);

struct BakedEffect {
  std::vector<Picture> Frames;  // straight RGBA, FrameSize pixels a side
  std::vector<double> Times;    // seconds after the key of each frame
  int FramesPerSecond = 0;      // of the flipbook: the frames' spacing in time
  double Distance = 0;          // units from the origin of the camera that saw them
  double Life = 0;              // seconds until the last particle died (0: not measured)
};

// Seconds until no particle is left, on the options' stepped clock (at most 30).
bool MeasureLife(const FilmstripOptions& options, const EffectDescription& described, double& life,
                 std::string& error);

// Frames evenly spaced over a life: each at the middle of its interval, at a whole number
// of frames a second, chosen so that they end no later than the life does.
std::vector<double> SpreadOverLife(int frames, double life, int& framesPerSecond);

// Renders the frames as the options ask (times or the effect's life, framing, frame size).
bool BakeEffect(const FilmstripOptions& options, BakedEffect& baked, std::string& error);

// The text beside a sheet: what it holds, and the flipbook field that plays it, ready to
// paste into an effect file's [[group]].
std::string SheetNote(const std::string& sheetFile, const FilmstripOptions& options,
                      const BakedEffect& baked);

// NAME.png -> NAME.txt.
std::string SheetNotePath(const std::string& sheetPath);

// Writes what the options ask for: the sheet at sheetPath and its note, the frame files.
// written gets each file's path.
bool WriteBake(const FilmstripOptions& options, const BakedEffect& baked,
               const std::string& sheetPath, std::vector<std::string>& written, std::string& error);
