/*
 * Computes a grid of equally sized frames and pastes title, frames and captions into it. The
 * sheet's size and each frame's place come from the same margins and band height, so those must
 * change together.
 */
#include "tools/filmstrip/ContactSheet.h"

#include <algorithm>

namespace {

constexpr int kMargin = 12;

int bandHeight() {
  return kLabelHeight + kMargin;
}

}  // namespace

int ContactSheetTitleHeight() {
  return kMargin + bandHeight();
}

void ContactSheetFramePlace(int frameWidth, int frameHeight, int columns, int index, int& x,
                            int& y) {
  // With 3 columns and frames 100 wide, index 5 falls in column 2: 12 + 2 * 112 = 236.
  x = kMargin + index % columns * (frameWidth + kMargin);
  y = ContactSheetTitleHeight() + index / columns * (frameHeight + bandHeight());
}

Picture MakeContactSheet(const Picture& title, const std::vector<SheetFrame>& frames, int columns) {
  if (frames.empty()) return {};
  // At least one column, and no more than there are frames, so no column stays empty.
  columns = std::clamp(columns, 1, static_cast<int>(frames.size()));
  // Rounds up: 7 frames in 3 columns take 3 rows.
  const int rows = (static_cast<int>(frames.size()) + columns - 1) / columns;
  const int frameWidth = frames.front().Image.Width;
  const int frameHeight = frames.front().Image.Height;
  Picture sheet(kMargin + columns * (frameWidth + kMargin),
                ContactSheetTitleHeight() + rows * (frameHeight + bandHeight()), kSheetPaper.R,
                kSheetPaper.G, kSheetPaper.B);
  if (title.Valid()) Paste(sheet, title, kMargin, kMargin);
  for (size_t i = 0; i < frames.size(); ++i) {
    int x = 0, y = 0;
    ContactSheetFramePlace(frameWidth, frameHeight, columns, static_cast<int>(i), x, y);
    Paste(sheet, frames[i].Image, x, y);
    const Picture& caption = frames[i].Caption;
    if (caption.Valid()) {
      Paste(sheet, caption, x + (frameWidth - caption.Width) / 2, y + frameHeight + kMargin / 2);
    }
  }
  return sheet;
}
