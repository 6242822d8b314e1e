// The captions and titles of the filmstrips, in freeglut's 8 x 13 bitmap font: the display's
// own font, drawn by the GL of the current context and read back, so the strips and the
// program write alike and no font of our own is kept.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/filmstrip/Picture.h"

struct TextColour {
  uint8_t R, G, B;
};

constexpr int kLabelHeight = 14;  // pixels: the font's 13 rows and one above them

// One line of text on a band of paper exactly as wide as the text (8 pixels a character),
// kLabelHeight high, the glyphs' baseline 3 rows above the bottom. Needs a current GL context
// and GLUT initialised, as the off-screen scene has them; leaves the GL state as it found
// it, except the back buffer, which it uses to draw on. Characters the font lacks draw as
// nothing, as on the display.
Picture RenderLabel(std::string_view text, TextColour ink, TextColour paper);
