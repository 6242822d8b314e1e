// One picture holding a run of frames in rows, each with its caption under it, and a title
// line above them all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/filmstrip/Picture.h"

struct SheetFrame {
  Picture Image;  // all frames of one sheet have the same size
  std::string Caption;
};

Picture MakeContactSheet(std::string_view title, const std::vector<SheetFrame>& frames,
                         int columns);

// The rows above the first frame, where the title is: two sheets of the same frames under
// different titles agree below it.
int ContactSheetTitleHeight();
