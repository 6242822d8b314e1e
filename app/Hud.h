// The heads-up display: a few lines of text in the overlay's top left corner saying what
// the particles are doing and what they cost. Off until h is pressed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/Views.h"
#include "particles/Effets.h"

// Mean frame time and mean effects-pass time over the last 60 frames.
class FrameTimes {
 public:
  static constexpr int kFrames = 60;

  void Add(double frameSeconds, double effectsSeconds);
  double MeanFrame() const;    // seconds; 0 before the first frame
  double MeanEffects() const;  // seconds; 0 before the first frame

 private:
  std::array<double, kFrames> frames_{};
  std::array<double, kFrames> effects_{};
  int count_ = 0;  // frames kept, up to kFrames
  int next_ = 0;   // where the next frame goes
};

// What one frame of the display shows.
struct HudFacts {
  EffetsCounts Counts;
  bool Paused = false;
  double Speed = 1;
  bool Looping = false;
  double FrameSeconds = 0;    // mean of the last frames
  double EffectsSeconds = 0;  // the effects pass's part of it
  bool Fenced = false;        // the pass was timed to glFinish: its GL work is in it
  std::string LastEffect;     // "" when nothing was spawned yet
  uint32_t LastSeed = 0;      // the generator's state before it
  double EffectSeconds = 0;   // playback time since it was spawned
  Background Shown = Background::Grey;
  bool Overdraw = false;  // the overdraw view is on, and these are its figures
  OverdrawFigures Layers;
  double CameraDistance = 30;  // from the point the camera turns about
  bool Framed = false;         // that point is the middle of what f framed, not the origin

  std::vector<std::string> Emitting;  // one line per effect file still emitting
  // What the last pass drew of each group of the effect files (TEffets::LastGroups).
  std::vector<TEffets::GroupFigures> Groups;
};

// A line for each group of the effect files that the last pass drew something of, in the order
// of their places (app/FileGroups), at most kMostGroupLines, then "and N more groups": "group 2:
// 353 particles, 80 children, 11,200 trail quads, 41 % of the quads", the group counted from 1 in
// its file; when groups of several keys' files drew, each line starts with its key: "F6 group 2:
// ...". The share is of every quad and trail piece the pass drew of the effect files.
constexpr size_t kMostGroupLines = 4;
std::vector<std::string> GroupLines(const std::vector<TEffets::GroupFigures>& groups);

// The camera's distance as the display says it: "30.0", "0.150".
std::string DistanceText(double distance);

// Text in the 8 x 13 bitmap font at a baseline of the overlay, over a black shadow so it reads
// on light pictures too; and the translucent box behind such text. Need GLUT initialised.
void DrawShadowedText(int x, int y, const std::string& text, float red, float green, float blue);
void DrawShadeBox(int left, int top, int width, int height);

class Hud {
 public:
  // The lines shown, top to bottom: the fixed ones, then the status lines, then the running
  // emitters, then the groups drawn, then the keys.
  std::vector<std::string> Lines(const HudFacts& facts) const;

  // The lines as drawn: each cut to what fits the overlay's width, ending in "...", and no
  // more lines than fit its height (the last status lines give way, the keys line stays).
  // A message of any length costs a frame no more than a full line.
  std::vector<std::string> DrawnLines(const HudFacts& facts) const;

  // Draws the lines in the overlay projection (1024 x 768, y downwards); leaves the GL
  // state as it found it. Needs GLUT initialised, for its bitmap font.
  void Draw(const HudFacts& facts) const;

  // A line of its own for another part of the program, kept under a name and shown in the
  // order of first setting, after the fixed lines; text "" takes it away. A warning (a
  // file that failed to load, say) is drawn in a colour that stands out.
  void SetStatus(const std::string& name, std::string text, bool warning = false);

  bool Shown = false;  // h

 private:
  struct Status {
    std::string name;
    std::string text;
    bool warning;
  };
  std::vector<Status> statuses_;
};
