#include "tools/filmstrip/ContactSheet.h"

#include <algorithm>

#include "tools/filmstrip/BitmapFont.h"

namespace {

constexpr int kMargin = 12;
constexpr int kTextScale = 2;
constexpr uint8_t kBackground = 24;
constexpr TextColour kTextColour{235, 235, 235};

int bandHeight() {
  return TextHeight(kTextScale) + kMargin;
}

}  // namespace

int ContactSheetTitleHeight() {
  return kMargin + bandHeight();
}

Picture MakeContactSheet(std::string_view title, const std::vector<SheetFrame>& frames,
                         int columns) {
  if (frames.empty()) return {};
  columns = std::clamp(columns, 1, static_cast<int>(frames.size()));
  const int rows = (static_cast<int>(frames.size()) + columns - 1) / columns;
  const int frameWidth = frames.front().Image.Width;
  const int frameHeight = frames.front().Image.Height;
  const int cellWidth = frameWidth + kMargin;
  const int cellHeight = frameHeight + bandHeight();
  const int top = ContactSheetTitleHeight();
  Picture sheet(kMargin + columns * cellWidth, top + rows * cellHeight, kBackground, kBackground,
                kBackground);
  DrawText(sheet, kMargin, kMargin, title, kTextScale, kTextColour);
  for (size_t i = 0; i < frames.size(); ++i) {
    const int x = kMargin + static_cast<int>(i) % columns * cellWidth;
    const int y = top + static_cast<int>(i) / columns * cellHeight;
    Paste(sheet, frames[i].Image, x, y);
    const std::string& caption = frames[i].Caption;
    DrawText(sheet, x + (frameWidth - TextWidth(caption, kTextScale)) / 2,
             y + frameHeight + kMargin / 2, caption, kTextScale, kTextColour);
  }
  return sheet;
}
