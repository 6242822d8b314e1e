// One picture holding a run of frames in rows, each with its caption under it, and a title
// line above them all. The words come drawn already (Labels.h), on the sheet's own paper.
#pragma once

#include <vector>

#include "tools/filmstrip/Labels.h"
#include "tools/filmstrip/Picture.h"

struct SheetFrame {
  Picture Image;    // all frames of one sheet have the same size
  Picture Caption;  // kLabelHeight rows, centred under the frame
};

constexpr TextColour kSheetPaper{24, 24, 24};
constexpr TextColour kSheetInk{235, 235, 235};

Picture MakeContactSheet(const Picture& title, const std::vector<SheetFrame>& frames, int columns);

// The rows above the first frame, where the title is: two sheets of the same frames under
// different titles agree below it.
int ContactSheetTitleHeight();

// Where frame `index` of a sheet with these frames and columns sits (its top left corner).
void ContactSheetFramePlace(int frameWidth, int frameHeight, int columns, int index, int& x,
                            int& y);
