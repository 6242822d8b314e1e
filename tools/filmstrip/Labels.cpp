#include "tools/filmstrip/Labels.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kBaseline = 3;  // rows of paper under the baseline, for the descenders
// Characters drawn at a time: the line is drawn in pieces that each fit any window the
// scene opens, so a long file name in a title is not cut off.
constexpr size_t kPieceCharacters = 64;

// The piece of text as a kLabelHeight-row band, drawn in the lower left corner of the back
// buffer and read back top row first.
void drawPiece(std::string_view piece, TextColour ink, TextColour paper, Picture& label, int left) {
  const int width = static_cast<int>(piece.size()) * kGlyphWidth;
  glClearColor(paper.R / 255.0f, paper.G / 255.0f, paper.B / 255.0f, 1);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, width, kLabelHeight);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(ink.R, ink.G, ink.B);  // latched by glRasterPos: set it first
  glRasterPos2i(0, kBaseline);
  const std::string text(piece);
  glutBitmapString(GLUT_BITMAP_8_BY_13, reinterpret_cast<const unsigned char*>(text.c_str()));
  std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * kLabelHeight * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, kLabelHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  for (int y = 0; y < kLabelHeight; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* from = &bottomUp[(static_cast<size_t>(kLabelHeight - 1 - y) * width + x) * 4];
      uint8_t* to = label.At(left + x, y);
      std::copy_n(from, 3, to);
      to[3] = 255;
    }
  }
}

}  // namespace

Picture RenderLabel(std::string_view text, TextColour ink, TextColour paper) {
  const int width = static_cast<int>(text.size()) * kGlyphWidth;
  if (width == 0) return {};
  Picture label(width, kLabelHeight, paper.R, paper.G, paper.B);
  // Bitmaps are textured, blended, fogged and depth-tested like any fragment: the pushed
  // attributes come back with the matrices.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0, viewport[2], 0, viewport[3]);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  for (size_t start = 0; start < text.size(); start += kPieceCharacters) {
    drawPiece(text.substr(start, kPieceCharacters), ink, paper, label,
              static_cast<int>(start) * kGlyphWidth);
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  return label;
}
