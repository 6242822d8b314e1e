// The frame with many bursts and sparkles alive against a reference renderer that draws the
// same quads with its state set once and one glBegin(GL_QUADS) for all, the floor for this
// pipeline on this machine, measured in the same run; at one count (K bursts and K sparkles)
// or along a curve of counts, from the starting camera and from far. Also times one keyboard
// poll against the live X keymap.
#pragma once

#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "tools/filmstrip/OffscreenScene.h"

namespace framebench {

struct FrameOptions {
  int Runs = 0;  // 0: the mode's own default
  int K = 10;
  std::vector<int> Points{500, 2000, 5000, 10000, 20000};
  std::vector<View> Views{kStartView, kFarView};
  std::string Data;  // the curve's table for plotting, when not empty
};

// K bursts and K sparkles from the starting camera; status 1 when nothing was measured.
int RunFixed(OffscreenScene& rig, const FrameOptions& options);
// The curve of counts; status 1 when a point measured nothing or the table cannot be written.
int RunCurve(OffscreenScene& rig, const FrameOptions& options);

}  // namespace framebench
