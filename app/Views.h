// The scene's views: the background every frame is cleared to (key b), and the overdraw view
// (key o), which shows how many particle quads cover each pixel, in colour bands with a
// legend, and measures it. The filmstrip tool sets the background of its off-screen scene.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Background { Grey, Black, White, Checker };  // in the order b goes through them

const char* BackgroundName(Background background);  // "grey", "black", "white", "checker"
Background NextBackground(Background background);
// A name as BackgroundName gives it; false for any other word.
bool ParseBackground(std::string_view name, Background& background);

// Clears the colour, depth and stencil buffers (the overdraw view counts in the stencil; a
// clear of all three is the cheapest), and paints the background. The checkerboard's squares are 32
// units of the 1024 x 768 overlay, so they scale with the window. Leaves the matrices and state as
// found.
void ClearToBackground(Background background);

// What the overdraw view measures on a drawn frame.
struct OverdrawFigures {
  double CoveredShare = 0;  // of the window's pixels, those under at least one quad, 0 to 1
  double MeanLayers = 0;    // quads over a covered pixel, on average; 0 when none is covered
  int32_t MostLayers = 0;   // on one pixel; the stencil buffer stops counting at 255
};

// Figures of one layer count per pixel.
OverdrawFigures FiguresOfCounts(const std::vector<uint8_t>& counts);

// "23.4 % covered, 3.21 layers on average there, 41 at most"
std::string DescribeOverdraw(const OverdrawFigures& figures);

// One band of the overdraw view's colour scale: pixels with From layers or more, up to the
// next band's From.
struct OverdrawBand {
  int From;
  float Red, Green, Blue;
  const char* Label;
};
const std::vector<OverdrawBand>& OverdrawBands();

// The layer counts of the frame just drawn, read once from the stencil buffer, measured, and
// painted over the scene in the bands' colours.
class OverdrawView {
 public:
  // Reads the stencil buffer of the current framebuffer (width x height) and measures it.
  OverdrawFigures Measure(int width, int height);

  // Paints every pixel that one quad or more covered, as Measure read them, in its band's
  // colour, in one picture; the pixels no quad covers keep the scene. Leaves the matrices and
  // state as found; the viewport must be the whole framebuffer.
  void Paint();

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> counts_;  // bottom row first, as GL reads them
  std::vector<uint8_t> rgba_;    // the painted picture; alpha 0 where nothing covers
};

// The legend at the bottom left of the overlay projection (1024 x 768, y downwards): what was
// counted (counted, on a line of its own above when not ""), the figures, then the bands' colours
// with their layer counts. Needs GLUT, for its font.
void DrawOverdrawLegend(const OverdrawFigures& figures, const std::string& counted = "");
