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

#include <array>
#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "tools/filmstrip/BakeLayers.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/Picture.h"

// Straight (not premultiplied) RGBA from the two opaque renders of one frame, as above.
Picture RecoverAlpha(const Picture& onBlack, const Picture& onWhite);

// Premultiplied RGBA from the same renders: the colour is the black render itself (C A = K).
// Light that is only added covers nothing, so with lightOnly its alpha is 0: drawn with
// blend = "premultiplied" (colour + behind x (1 - alpha)) it adds, as the live effect did.
// Otherwise the alpha is the coverage 1 - min(W - K), as above.
Picture RecoverPremultiplied(const Picture& onBlack, const Picture& onWhite, bool lightOnly);

// The centre square of a frame, as tall as the frame: what a sheet's frame shows.
Picture CentreSquare(const Picture& frame);

// The picture at size x size pixels, each the area-weighted mean of the pixels it covers.
Picture Resample(const Picture& picture, int size);

// The frames, all of one size, left to right from the top row, the places after the last
// transparent.
Picture LayOutSheet(const std::vector<Picture>& frames, int columns, int rows);

// How the live effect meets what is behind it, and so how its sheet is played back.
enum class BakeBlend {
  Add,    // every group adds its light (the built-in effects, blend = "add")
  Alpha,  // some group covers what is behind (blend = "alpha" or "premultiplied")
};

struct BakedEffect {
  std::vector<Picture> Frames;     // straight or premultiplied RGBA, FrameSize pixels a side;
                                   // Layered: the covering layer's
  std::vector<Picture> Light;      // Layered: the light layer's frames, added (BakeLayers.h)
  std::vector<double> Times;       // seconds after the key of each frame
  double FramesPerSecond = 0;      // of the flipbook: the frames' spacing in time; not whole
  double Distance = 0;             // units from the point looked at, of the camera that saw them
  std::array<double, 3> Target{};  // the point looked at
  double Life = 0;                 // seconds until the last particle died (0: not measured)
  double Round = 0;                // --loop: the seconds of one round, which the frames cover once
  double Seam = 0;           // --loop: the last-to-first change over the mean neighbouring change
  double SeamUnblended = 0;  // --crossfade: the same before the blend
  int Crossfade = 0;         // --crossfade: the last frames blended into the lead-in
  int DrawnOnBlack = 0;      // frames rendered on each background (the moments between are
  int DrawnOnWhite = 0;      // stepped, not drawn)
  BakeBlend Blend = BakeBlend::Add;
  bool Mixed = false;    // groups that add and groups that cover, in one effect
  bool Layered = false;  // Mixed: baked as two layers, a sheet each
  LayerOrder Order = LayerOrder::LightUnderCover;  // Layered: how the note stacks them
  std::vector<double> LeadIn;  // --crossfade: the moments blended into the round's last frames
  // The whole effect's renders that the bake drew, its last frames cross-faded as the sheet's:
  // the live look the played-back note is compared with (empty: not drawn by the bake).
  std::vector<Picture> LiveOnBlack, LiveOnWhite;
};

// A loop's last N frames blended into the N frames that lead into its first (baked at the
// same spacing just before it): the round's frame n - N + k becomes (1 - w) of itself and
// w = (k + 1) / (N + 1) of lead-in frame k, so the last frame is mostly the one just before
// the first. The frames are opaque renders (on black or on white), where blending them blends
// colour times alpha and alpha alike, so the transparency recovered afterwards stays exact.
void CrossfadeInto(std::vector<Picture>& round, const std::vector<Picture>& leadIn);

// Seconds until no particle is left, on the options' stepped clock (at most 30).
bool MeasureLife(const FilmstripOptions& options, const EffectDescription& described, double& life,
                 std::string& error);

// Frames evenly spaced over a life: each at the middle of its share of it, so that they end
// with the life; framesPerSecond is their pace (frames over the life, not whole).
std::vector<double> SpreadOverLife(int frames, double life, double& framesPerSecond);

// The mean change between two frames: over every pixel and channel, in levels, of the colour
// as it adds to what is behind (times its alpha when straight) and of the alpha.
double MeanChange(const Picture& a, const Picture& b, bool premultiplied);

// The frames, on one background, of a run of the effect (or of the note that plays it back)
// at the times: the centre square of each, at size pixels.
bool RenderFrames(const FilmstripOptions& options, const EffectDescription& described,
                  const std::vector<double>& times, Background background, int size,
                  std::vector<Picture>& frames, std::string& error);

// Renders the frames as the options ask (times or the effect's life, framing, frame size).
bool BakeEffect(const FilmstripOptions& options, BakedEffect& baked, std::string& error);

// The text beside a sheet: what it holds, and an effect file of one particle that plays it
// back as the effect looked from the baking camera: the flipbook, the blend that gives the
// live look, the size that gives the live size at the point looked at (where the particle
// stands), and a lifetime (the frames once, or whole rounds of a loop). A layered bake's note
// has one such particle per layer, its sheet named by LayerSheetPath, in the order drawn.
std::string SheetNote(const std::string& sheetFile, const FilmstripOptions& options,
                      const BakedEffect& baked);

// NAME.png -> NAME.txt.
std::string SheetNotePath(const std::string& sheetPath);

// Writes what the options ask for: the sheet at sheetPath and its note, the frame files
// (a layered bake: a sheet per layer beside the note, the frame files in a folder per layer).
// written gets each file's path.
bool WriteBake(const FilmstripOptions& options, const BakedEffect& baked,
               const std::string& sheetPath, std::vector<std::string>& written, std::string& error);
