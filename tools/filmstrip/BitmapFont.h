// A small 5 x 7 pixel font built into the program, for the captions of the filmstrips: the
// same pixels on every machine, with no font files to install.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/filmstrip/Picture.h"

struct TextColour {
  uint8_t R, G, B;
};

// Width in pixels of the text at this scale (each font pixel a scale x scale square).
int TextWidth(std::string_view text, int scale);
int TextHeight(int scale);

// Draws the text with its top left corner at (x, y), clipped to the picture. Characters the
// font lacks are drawn as '?'.
void DrawText(Picture& picture, int x, int y, std::string_view text, int scale, TextColour colour);
