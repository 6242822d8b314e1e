#include "app/Views.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>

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

// The overlay projection on both matrices, pushed; popOverlay undoes it.
void pushOverlay() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, kOverlayWidth, kOverlayHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void popOverlay() {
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
  popOverlay();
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

void ClearToBackground(Background background, bool stencil) {
  GLfloat level = kGrey;
  if (background == Background::Black) level = 0;
  if (background == Background::White) level = 1;
  if (background == Background::Checker) level = kCheckerDark;
  glClearColor(level, level, level, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (stencil ? GL_STENCIL_BUFFER_BIT : 0));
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

OverdrawFigures MeasureOverdraw(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  std::vector<uint8_t> counts(static_cast<size_t>(width) * static_cast<size_t>(height));
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, counts.data());
  glPopClientAttrib();
  return FiguresOfCounts(counts);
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

// Band after band over the whole window, each where the count is at least its From, so the
// last band painted on a pixel is its own.
void PaintOverdraw() {
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_STENCIL_BUFFER_BIT |
               GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  pushOverlay();
  for (const OverdrawBand& band : OverdrawBands()) {
    glStencilFunc(GL_LEQUAL, band.From, 0xFF);  // passes where From <= the count
    glColor3f(band.Red, band.Green, band.Blue);
    glRecti(0, 0, kOverlayWidth, kOverlayHeight);
  }
  popOverlay();
  glPopAttrib();
}

void DrawOverdrawLegend(const OverdrawFigures& figures) {
  constexpr int kLeft = 8;
  constexpr int kSwatch = 14;
  constexpr int kColumn = 72;  // overlay units from one band to the next
  const std::vector<OverdrawBand>& bands = OverdrawBands();
  const int width = static_cast<int>(bands.size()) * kColumn + 10;
  const int top = kOverlayHeight - 8 - 48;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  DrawShadeBox(kLeft - 5, top, width, 48);
  DrawShadowedText(kLeft, top + 16, "overdraw: " + DescribeOverdraw(figures), 1, 1, 1);
  for (size_t i = 0; i < bands.size(); ++i) {
    const int x = kLeft + static_cast<int>(i) * kColumn;
    glColor3f(bands[i].Red, bands[i].Green, bands[i].Blue);
    glRecti(x, top + 26, x + kSwatch, top + 40);
    DrawShadowedText(x + kSwatch + 4, top + 38, bands[i].Label, 1, 1, 1);
  }
  glPopAttrib();
}
