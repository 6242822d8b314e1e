#include "app/Views.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "app/Hud.h"

namespace {

constexpr int kOverlayWidth = 1024;
constexpr int kOverlayHeight = 768;
constexpr int kSquare = 32;  // overlay units of a checkerboard square
constexpr GLfloat kGrey = 0.5f;
constexpr GLfloat kCheckerDark = 0.35f;
constexpr GLfloat kCheckerLight = 0.65f;

struct NamedBackground {
  Background Kind;
  const char* Name;
};
constexpr std::array<NamedBackground, 4> kBackgrounds = {{{Background::Grey, "grey"},
                                                          {Background::Black, "black"},
                                                          {Background::White, "white"},
                                                          {Background::Checker, "checker"}}};

// The overlay projection on both matrices, pushed; popMatrices undoes it.
void pushOverlay() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, kOverlayWidth, kOverlayHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void popMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void drawCheckerboard() {
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  pushOverlay();
  glColor3f(kCheckerLight, kCheckerLight, kCheckerLight);
  glBegin(GL_QUADS);
  for (int y = 0; y < kOverlayHeight; y += kSquare) {
    for (int x = (y / kSquare) % 2 * kSquare; x < kOverlayWidth; x += 2 * kSquare) {
      glVertex2i(x, y);
      glVertex2i(x + kSquare, y);
      glVertex2i(x + kSquare, y + kSquare);
      glVertex2i(x, y + kSquare);
    }
  }
  glEnd();
  popMatrices();
  glPopAttrib();
}

}  // namespace

const char* BackgroundName(Background background) {
  for (const NamedBackground& named : kBackgrounds) {
    if (named.Kind == background) return named.Name;
  }
  return "grey";
}

Background NextBackground(Background background) {
  for (size_t i = 0; i < kBackgrounds.size(); ++i) {
    if (kBackgrounds[i].Kind == background) return kBackgrounds[(i + 1) % kBackgrounds.size()].Kind;
  }
  return Background::Grey;
}

bool ParseBackground(std::string_view name, Background& background) {
  for (const NamedBackground& named : kBackgrounds) {
    if (name == named.Name) {
      background = named.Kind;
      return true;
    }
  }
  return false;
}

void ClearToBackground(Background background) {
  GLfloat level = kGrey;
  if (background == Background::Black) level = 0;
  if (background == Background::White) level = 1;
  if (background == Background::Checker) level = kCheckerDark;
  glClearColor(level, level, level, 1.0f);
  // The stencil buffer too, used or not: the window has one (for the overdraw view), and on
  // the software renderer a clear that leaves it costs more than one of all three buffers.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (background == Background::Checker) drawCheckerboard();
}

OverdrawFigures FiguresOfCounts(const std::vector<uint8_t>& counts) {
  OverdrawFigures figures;
  uint64_t covered = 0;
  uint64_t layers = 0;
  uint8_t most = 0;
  for (const uint8_t count : counts) {
    covered += count != 0;
    layers += count;
    most = std::max(most, count);
  }
  if (counts.empty()) return figures;
  figures.CoveredShare = static_cast<double>(covered) / static_cast<double>(counts.size());
  figures.MeanLayers = covered ? static_cast<double>(layers) / static_cast<double>(covered) : 0;
  figures.MostLayers = most;
  return figures;
}

std::string DescribeOverdraw(const OverdrawFigures& figures) {
  char text[128];
  std::snprintf(text, sizeof text, "%.1f %% covered, %.2f layers on average there, %d%s at most",
                100 * figures.CoveredShare, figures.MeanLayers, figures.MostLayers,
                figures.MostLayers >= 255 ? " or more" : "");
  return text;
}

// Dark blue for a single layer up to white where the counter stops: each band doubles the
// layers of the one before, as overdraw cost does.
const std::vector<OverdrawBand>& OverdrawBands() {
  static const std::vector<OverdrawBand> bands = {
      {1, 0.10f, 0.10f, 0.50f, "1"},         {2, 0.10f, 0.30f, 0.90f, "2"},
      {3, 0.00f, 0.65f, 0.90f, "3-4"},       {5, 0.10f, 0.75f, 0.35f, "5-8"},
      {9, 0.65f, 0.85f, 0.10f, "9-16"},      {17, 1.00f, 0.85f, 0.00f, "17-32"},
      {33, 1.00f, 0.50f, 0.00f, "33-64"},    {65, 0.90f, 0.10f, 0.05f, "65-128"},
      {129, 0.85f, 0.25f, 0.75f, "129-254"}, {255, 1.00f, 1.00f, 1.00f, "255+"},
  };
  return bands;
}

OverdrawFigures OverdrawView::Measure(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  width_ = width;
  height_ = height;
  counts_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, counts_.data());
  glPopClientAttrib();
  return FiguresOfCounts(counts_);
}

// The colours come from a table of the 256 counts; a pixel of count 0 is left out by the
// alpha test. One picture costs less than a pass over the window per band.
void OverdrawView::Paint() {
  if (counts_.empty()) return;
  std::array<std::array<uint8_t, 4>, 256> colours{};
  for (const OverdrawBand& band : OverdrawBands()) {
    for (int count = band.From; count < 256; ++count) {
      colours[static_cast<size_t>(count)] = {static_cast<uint8_t>(band.Red * 255 + 0.5f),
                                             static_cast<uint8_t>(band.Green * 255 + 0.5f),
                                             static_cast<uint8_t>(band.Blue * 255 + 0.5f), 255};
    }
  }
  rgba_.resize(counts_.size() * 4);
  for (size_t i = 0; i < counts_.size(); ++i) {
    const std::array<uint8_t, 4>& colour = colours[counts_[i]];
    std::copy(colour.begin(), colour.end(), rgba_.begin() + static_cast<std::ptrdiff_t>(i * 4));
  }
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();       // both identities: clip space, where -1, -1 is the lower left corner
  glRasterPos2f(-1, -1);  // the viewport's lower left corner
  glDrawPixels(width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
  popMatrices();
  glPopClientAttrib();
  glPopAttrib();
}

void DrawOverdrawLegend(const OverdrawFigures& figures, const std::string& counted) {
  constexpr int kLeft = 8;
  constexpr int kSwatch = 14;
  constexpr int kCharWidth = 8;  // of the display's font
  constexpr int kGap = 14;       // from one band's label to the next band's swatch
  constexpr int kHeight = 48;
  const std::vector<OverdrawBand>& bands = OverdrawBands();
  int width = 0;
  for (const OverdrawBand& band : bands) {
    width += kSwatch + 4 + static_cast<int>(std::strlen(band.Label)) * kCharWidth + kGap;
  }
  const int top = kOverlayHeight - 8 - kHeight;
  constexpr int kLine = 15;  // the display's line height
  const std::string described = "overdraw: " + DescribeOverdraw(figures);
  // A counted line goes above the rest, the box as wide as the bands or as it.
  width = std::max(width, static_cast<int>(counted.size()) * kCharWidth + 10);
  const int above = counted.empty() ? 0 : kLine;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  DrawShadeBox(kLeft - 5, top - above, width, kHeight + above);
  if (!counted.empty()) DrawShadowedText(kLeft, top - above + 16, counted, 1, 1, 1);
  DrawShadowedText(kLeft, top + 16, described, 1, 1, 1);
  int x = kLeft;
  for (const OverdrawBand& band : bands) {
    glColor3f(band.Red, band.Green, band.Blue);
    glRecti(x, top + 26, x + kSwatch, top + 40);
    DrawShadowedText(x + kSwatch + 4, top + 38, band.Label, 1, 1, 1);
    x += kSwatch + 4 + static_cast<int>(std::strlen(band.Label)) * kCharWidth + kGap;
  }
  glPopAttrib();
}
