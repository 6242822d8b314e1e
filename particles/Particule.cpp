#include "particles/Particule.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "maths/Numeric.h"
#include "particles/BlendFunction.h"
#include "particles/QuadMaths.h"
#include "texture/TGLTexture.h"

using namespace quad_maths;  // NOLINT(google-build-using-namespace)

namespace {

// Read after the particle's own translations and spin, so a billboard faces the camera
// whatever the spin: the rows of the rotation part are the camera's axes in local space.
QuadAxes billboardAxes() {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return {VecFromSingles(m[0], m[4], m[8]), VecFromSingles(m[1], m[5], m[9])};
}

void translate(const TVecteur& v) {
  glTranslatef(static_cast<GLfloat>(v.X), static_cast<GLfloat>(v.Y), static_cast<GLfloat>(v.Z));
}

}  // namespace

void SetBlendFunction(ParticleBlend Blend) {
  switch (Blend) {
    case ParticleBlend::Add:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      return;
    case ParticleBlend::Alpha:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      return;
    case ParticleBlend::Premultiplied:
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      return;
  }
}

void QuadBatch::Add(const std::array<std::array<GLfloat, 3>, 4>& Corners,
                    const std::array<GLfloat, 4>& Frame,
                    const std::array<std::array<GLfloat, 4>, 4>& Colours) {
  const GLfloat u[4] = {Frame[0], Frame[2], Frame[2], Frame[0]};
  const GLfloat v[4] = {Frame[1], Frame[1], Frame[3], Frame[3]};
  for (size_t k = 0; k < 4; ++k) {
    const std::array<GLfloat, 4>& c = Colours[k];
    vertices_.push_back(
        {u[k], v[k], c[0], c[1], c[2], c[3], Corners[k][0], Corners[k][1], Corners[k][2]});
  }
}

// The current colour is left as the last corner's, as after a quad drawn on its own.
void QuadBatch::Draw() {
  if (vertices_.empty()) return;
  constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, &vertices_[0].X);
  glColorPointer(4, GL_FLOAT, stride, &vertices_[0].Red);
  glTexCoordPointer(2, GL_FLOAT, stride, &vertices_[0].U);
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices_.size()));
  glPopClientAttrib();
  const Vertex& last = vertices_.back();
  glColor4f(last.Red, last.Green, last.Blue, last.Alpha);
  vertices_.clear();
}

void DrawingPass::Begin(TGLTexture* Texture, ParticleBlend Blend) {
  Flush();
  beginBlending(Texture, Blend);
}

void DrawingPass::beginBlending(TGLTexture* Texture, ParticleBlend Blend) {
  if (!additive_) {
    glEnable(GL_BLEND);
    SetBlendFunction(Blend);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    additive_ = true;
    blend_ = Blend;
  } else if (Blend != blend_) {
    SetBlendFunction(Blend);
    blend_ = Blend;
  }
  // A picture without a texture object binds nothing: the object bound before stays, and
  // the parameters below go to it, as they would for a particle drawn alone.
  const GLuint name = Texture ? Texture->TextureID : 0;
  if (name != 0 && !(bound_ && boundName_ == name)) {
    Texture->Bind();
    bound_ = true;
    boundName_ = name;
    parametersSet_ = false;
  }
  // The parameters belong to the texture object, and a new one comes with REPEAT: set them
  // once per object bound in the pass. Nothing else touches them between two particles.
  if (!parametersSet_) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    parametersSet_ = true;
  }
}

void DrawingPass::BeginCounting() {
  Flush();
  beginCounting();
}

void DrawingPass::beginCounting() {
  if (countingSet_) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
               GL_POLYGON_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_INCR, GL_INCR);  // counts up to 255 and stays there
  countingSet_ = true;
}

// In the counting pass every quad counts alike, so one batch takes them all; otherwise a
// batch holds one picture and one blend.
QuadBatch& DrawingPass::Queue(TGLTexture* Texture, ParticleBlend Blend) {
  if (!counting_ && !batch_->Empty() && (Texture != batchTexture_ || Blend != batchBlend_)) {
    Flush();
  }
  batchTexture_ = Texture;
  batchBlend_ = Blend;
  return *batch_;
}

void DrawingPass::Flush() {
  if (!batch_ || batch_->Empty()) return;
  if (!drawing_) {
    batch_->Drop();
    return;
  }
  if (counting_) {
    beginCounting();
  } else {
    beginBlending(batchTexture_, batchBlend_);
  }
  batch_->Draw();
}

const ViewFacing& DrawingPass::View() {
  if (viewRead_) return view_;
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  view_.Right = {m[0], m[4], m[8]};
  view_.Up = {m[1], m[5], m[9]};
  // The eye is where the view's rotation takes the negated translation back to.
  const double t[3] = {-static_cast<double>(m[12]), -static_cast<double>(m[13]),
                       -static_cast<double>(m[14])};
  view_.Eye = {m[0] * t[0] + m[1] * t[1] + m[2] * t[2], m[4] * t[0] + m[5] * t[1] + m[6] * t[2],
               m[8] * t[0] + m[9] * t[1] + m[10] * t[2]};
  viewRead_ = true;
  return view_;
}

// The blend function and the texture environment stay as set.
void DrawingPass::End() {
  Flush();
  if (countingSet_) {
    glPopAttrib();
    countingSet_ = false;
  }
  if (!additive_) return;
  glDisable(GL_TEXTURE_2D);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  additive_ = false;
}

TParticule::TParticule(int32_t Kind, const Clock& clock) : TParticule(Kind, clock, true) {}

TParticule::TParticule(int32_t Kind, const Clock& clock, bool Timed) : Kind(Kind), clock_(&clock) {
  if (Timed) {
    FrameTimer = GetTiklo(clock);
    DelayTimer = GetTiklo(clock);
  } else {
    made_ = clock.Now();
    frameStart_ = made_;
  }
}

void TParticule::RestartFrame() {
  if (FrameTimer) {
    FrameTimer->Reset();
  } else {
    frameStart_ = clock_->Now();
  }
}

// The members go in reverse order: the frame timer first, then the delay timer. The
// texture belongs to the manager.
TParticule::~TParticule() = default;

// Alone, the particle sets the whole state and undoes it round its own quad.
void TParticule::Animate() {
  DrawingPass pass;
  draw(pass);
  pass.End();
  update();
}

WindowMeasure::WindowMeasure() {
  glGetFloatv(GL_MODELVIEW_MATRIX, view_);
  glGetFloatv(GL_PROJECTION_MATRIX, projection_);
  perspective_ = projection_[11] != 0;
  if (perspective_ && projection_[10] != 1) {
    near_ = projection_[14] / (projection_[10] - 1.0L);  // from glFrustum's third column
  }
}

namespace {

// The share of the window's width (or height) that [centre - half, centre + half] covers in
// normalised device coordinates, where the window spans -1 to 1.
long double windowSpan(long double centre, long double half) {
  const long double from = std::max<long double>(-1, centre - half);
  const long double to = std::min<long double>(1, centre + half);
  return to > from ? (to - from) / 2 : 0;
}

using WindowPoint = std::array<long double, 2>;

// The area of the triangle a, b, c that lies within the window (-1 to 1 both ways), in
// normalised device coordinates: the triangle cut at each of the window's four edges in turn.
long double areaWithinWindow(const WindowPoint& a, const WindowPoint& b, const WindowPoint& c) {
  std::array<WindowPoint, 9> polygon{a, b, c};  // a triangle cut four times has 7 corners at most
  size_t count = 3;
  for (int edge = 0; edge < 4; ++edge) {
    const size_t axis = static_cast<size_t>(edge / 2);
    const long double sign = edge % 2 == 0 ? 1 : -1;  // kept: sign * coordinate <= 1
    const auto inside = [&](const WindowPoint& p) { return sign * p[axis] <= 1; };
    std::array<WindowPoint, 9> kept{};
    size_t keptCount = 0;
    for (size_t k = 0; k < count; ++k) {
      const WindowPoint& from = polygon[k];
      const WindowPoint& to = polygon[(k + 1) % count];
      if (inside(from)) kept[keptCount++] = from;
      if (inside(from) != inside(to)) {
        const long double share = (sign - from[axis]) / (to[axis] - from[axis]);
        kept[keptCount++] = {from[0] + (to[0] - from[0]) * share,
                             from[1] + (to[1] - from[1]) * share};
      }
    }
    polygon = kept;
    count = keptCount;
    if (count < 3) return 0;
  }
  long double twice = 0;
  for (size_t k = 0; k < count; ++k) {
    const WindowPoint& p = polygon[k];
    const WindowPoint& q = polygon[(k + 1) % count];
    twice += p[0] * q[1] - q[0] * p[1];
  }
  return std::fabs(twice) / 2;
}

}  // namespace

WindowMeasure::EyePoint WindowMeasure::inEyeSpace(long double X, long double Y,
                                                  long double Z) const {
  return {view_[0] * X + view_[4] * Y + view_[8] * Z + view_[12],
          view_[1] * X + view_[5] * Y + view_[9] * Z + view_[13],
          -(view_[2] * X + view_[6] * Y + view_[10] * Z + view_[14])};
}

// What is nearer than the near plane is taken on it; an orthographic projection keeps sizes
// whatever the depth.
WindowMeasure::WindowPlace WindowMeasure::onWindow(const EyePoint& At) const {
  const long double depth = perspective_ ? std::max(At.Depth, near_) : At.Depth;
  const long double w = perspective_ ? depth : 1;
  return {
      (projection_[0] * At.X + projection_[4] * At.Y - projection_[8] * depth + projection_[12]) /
          w,
      (projection_[1] * At.X + projection_[5] * At.Y - projection_[9] * depth + projection_[13]) /
          w,
      w};
}

long double WindowMeasure::CentreShare(long double X, long double Y, long double Z,
                                       long double Wide, long double High, bool Square) const {
  const long double halfWide = std::fabs(Wide) / 2;
  const long double halfHigh = std::fabs(High) / 2;
  const EyePoint centre = inEyeSpace(X, Y, Z);
  if (perspective_) {
    const long double reach = Square ? 0 : std::hypot(halfWide, halfHigh);
    if (centre.Depth + reach <= near_) return 0;
  }
  const WindowPlace at = onWindow(centre);
  const long double hx = halfWide * std::fabs(projection_[0]) / at.W;
  const long double hy = halfHigh * std::fabs(projection_[5]) / at.W;
  return windowSpan(at.X, hx) * windowSpan(at.Y, hy);
}

long double WindowMeasure::QuadShare(const std::array<TVecteur, 4>& Corners) const {
  std::array<EyePoint, 4> corners{};
  bool beyond = !perspective_;
  for (size_t k = 0; k < 4; ++k) {
    corners[k] = inEyeSpace(Corners[k].X, Corners[k].Y, Corners[k].Z);
    if (corners[k].Depth > near_) beyond = true;
  }
  if (!beyond) return 0;  // wholly nearer than the near plane: nothing of it is drawn
  std::array<WindowPoint, 4> at{};
  for (size_t k = 0; k < 4; ++k) {
    const WindowPlace place = onWindow(corners[k]);
    at[k] = {place.X, place.Y};
  }
  const auto triangle = [&at](size_t a, size_t b, size_t c) {
    return areaWithinWindow(at[a], at[b], at[c]);
  };
  // The window is 2 x 2 in normalised coordinates.
  const long double area =
      std::max(triangle(0, 1, 2) + triangle(0, 2, 3), triangle(0, 1, 3) + triangle(1, 2, 3));
  return std::min<long double>(1, area / 4);
}

TVecteur WindowMeasure::Eye() const {
  const long double t[3] = {view_[12], view_[13], view_[14]};
  TVecteur eye;
  eye.X = -(view_[0] * t[0] + view_[1] * t[1] + view_[2] * t[2]);
  eye.Y = -(view_[4] * t[0] + view_[5] * t[1] + view_[6] * t[2]);
  eye.Z = -(view_[8] * t[0] + view_[9] * t[1] + view_[10] * t[2]);
  return eye;
}

void TParticule::Animate(DrawingPass& Pass) {
  draw(Pass);
  update();
}

void TParticule::AnimateUnseen() {
  update();
}

// A particle whose picture did not load shows nothing rather than whatever texture is bound:
// that would be another picture. In the debug view it still shows as its yellow quad.
void TParticule::draw(DrawingPass& pass) const {
  if (Extension) Extension->Behind(*this, pass);
  if (Debug != 1 && (!Texture || Texture->TextureID == 0)) return;
  ++pass.Quads;
  if (Batched == 1 && Debug != 1 && pass.Batching()) {
    queue(pass);
    return;
  }
  pass.Flush();  // the quads waiting in the batch are in world space: before any transform
  QuadLook look;
  if (Extension) lookThisFrame(pass, look);  // reads the view: before the particle's transforms
  glPushMatrix();
  translate(Position);
  glRotatef(SpinAngle, 0, 1, 0);
  if (!isZero(OrbitOffset)) translate(OrbitOffset);
  const QuadAxes axes =
      Billboard == 1 ? billboardAxes() : QuadAxes{VecMake(1, 0, 0), VecMake(0, 0, 1)};
  if (!Extension) {
    drawQuad(pass, axes);
  } else {
    drawQuad(pass, axes, look);
  }
  glPopMatrix();
}

void TParticule::lookThisFrame(DrawingPass& pass, QuadLook& look) const {
  const ViewFacing& view = pass.View();
  look.ViewRight = view.Right;
  look.ViewUp = view.Up;
  look.Eye = view.Eye;
  if (Extension) Extension->Look(*this, look);
}

void TParticule::queue(DrawingPass& pass) const {
  QuadLook look;
  lookThisFrame(pass, look);
  QueueQuadOf(*this, pass, look);
}

std::array<std::array<GLfloat, 4>, 4> TParticule::cornerColours(const QuadLook& look) const {
  return CornerColoursOf(*this, look);
}

// The built-in particles' quad, as it has always been drawn.
void TParticule::drawQuad(DrawingPass& pass, const QuadAxes& axes) const {
  if (pass.Counting()) {
    pass.BeginCounting();
  } else if (Debug == 1) {
    pass.End();  // a yellow quad is drawn untextured and opaque
    glColor3f(1, 1, 0);
  } else {
    pass.Begin(Texture);
  }
  const long double w = Width, h = Height;
  const long double across[4] = {ShiftX - w / 2, ShiftX + w / 2, ShiftX + w / 2, ShiftX - w / 2};
  const long double up[4] = {ShiftY + h / 2, ShiftY + h / 2, ShiftY - h / 2, ShiftY - h / 2};
  constexpr GLfloat kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBegin(GL_QUADS);
  for (int k = 0; k < 4; ++k) {
    const TVecteur& colour = CornerColours[static_cast<size_t>(k)];
    if (Debug != 1 && (k == 0 || !isZero(colour))) {
      glColor4f(static_cast<GLfloat>(colour.X), static_cast<GLfloat>(colour.Y),
                static_cast<GLfloat>(colour.Z), Alpha);
    }
    glTexCoord2f(kTexCoords[k][0], kTexCoords[k][1]);
    const TVecteur corner = scaledSum(axes.Right, across[k], axes.Up, up[k]);
    glVertex3f(static_cast<GLfloat>(corner.X), static_cast<GLfloat>(corner.Y),
               static_cast<GLfloat>(corner.Z));
  }
  glEnd();
}

// The same quad as the extension wants it this frame: scaled about its centre, turned in its
// own plane by the roll, tinted, faded, showing one frame of its picture, blended its way.
void TParticule::drawQuad(DrawingPass& pass, const QuadAxes& axes, const QuadLook& look) const {
  if (pass.Counting()) {
    pass.BeginCounting();
  } else if (Debug == 1) {
    pass.End();
    glColor3f(1, 1, 0);
  } else {
    pass.Begin(Texture, look.Blend);
  }
  // In double rather than extended precision: nothing here needs to match a built-in particle
  // to the bit, and the extended sine, cosine and sums cost more than the look itself.
  const double w = Width * static_cast<double>(look.SizeScale) / 2;
  const double h = Height * static_cast<double>(look.SizeScale) / 2;
  const auto roll = static_cast<double>(ToRadians(look.Roll));
  const double c = look.Roll == 0 ? 1 : std::cos(roll), s = look.Roll == 0 ? 0 : std::sin(roll);
  const double across[4] = {-w, w, w, -w};
  const double up[4] = {h, h, -h, -h};
  const double right[3] = {static_cast<double>(axes.Right.X), static_cast<double>(axes.Right.Y),
                           static_cast<double>(axes.Right.Z)};
  const double upAxis[3] = {static_cast<double>(axes.Up.X), static_cast<double>(axes.Up.Y),
                            static_cast<double>(axes.Up.Z)};
  const GLfloat texCoords[4][2] = {{look.Frame[0], look.Frame[1]},
                                   {look.Frame[2], look.Frame[1]},
                                   {look.Frame[2], look.Frame[3]},
                                   {look.Frame[0], look.Frame[3]}};
  const auto alpha = static_cast<GLfloat>(Alpha * look.AlphaScale);
  const double tint[3] = {look.Tint.X, look.Tint.Y, look.Tint.Z};
  if (look.OwnAxes || !isZero(look.Offset)) {
    drawOwnQuad(axes, look, texCoords);
    return;
  }
  glBegin(GL_QUADS);
  for (size_t k = 0; k < 4; ++k) {
    const TVecteur& colour = CornerColours[k];
    if (Debug != 1 && (k == 0 || !isZero(colour))) {
      glColor4f(static_cast<GLfloat>(static_cast<double>(colour.X) * tint[0]),
                static_cast<GLfloat>(static_cast<double>(colour.Y) * tint[1]),
                static_cast<GLfloat>(static_cast<double>(colour.Z) * tint[2]), alpha);
    }
    glTexCoord2f(texCoords[k][0], texCoords[k][1]);
    const double x = ShiftX + across[k] * c - up[k] * s;
    const double y = ShiftY + across[k] * s + up[k] * c;
    glVertex3f(static_cast<GLfloat>(right[0] * x + upAxis[0] * y),
               static_cast<GLfloat>(right[1] * x + upAxis[1] * y),
               static_cast<GLfloat>(right[2] * x + upAxis[2] * y));
  }
  glEnd();
}

// The quad of QuadLook's contract in the particle's own frame, where the spin has turned the
// world: the world vectors are turned back by it; the facing's unit axes are already local.
void TParticule::drawOwnQuad(const QuadAxes& axes, const QuadLook& look,
                             const GLfloat (&texCoords)[4][2]) const {
  const double spin = static_cast<double>(SpinAngle) * std::numbers::pi / 180;
  const double c = SpinAngle == 0 ? 1 : std::cos(spin), s = SpinAngle == 0 ? 0 : std::sin(spin);
  const auto local = [c, s](const Triple& v) -> Triple {
    return {c * v[0] - s * v[2], v[1], s * v[0] + c * v[2]};
  };
  const Triple unitRight = toDoubles(axes.Right), unitUp = toDoubles(axes.Up);
  Triple right, up;
  if (look.OwnAxes) {
    right = local(toDoubles(look.Right));
    up = local(toDoubles(look.Up));
  } else {
    const double w = Width * static_cast<double>(look.SizeScale);
    const double h = Height * static_cast<double>(look.SizeScale);
    const auto roll = static_cast<double>(ToRadians(look.Roll));
    const double rc = look.Roll == 0 ? 1 : std::cos(roll), rs = look.Roll == 0 ? 0 : std::sin(roll);
    for (size_t i = 0; i < 3; ++i) {
      right[i] = w * (rc * unitRight[i] + rs * unitUp[i]);
      up[i] = h * (rc * unitUp[i] - rs * unitRight[i]);
    }
  }
  const Triple offset = local(toDoubles(look.Offset));
  constexpr double across[4] = {-0.5, 0.5, 0.5, -0.5};
  constexpr double upward[4] = {0.5, 0.5, -0.5, -0.5};
  const std::array<std::array<GLfloat, 4>, 4> colours = cornerColours(look);
  glBegin(GL_QUADS);
  for (size_t k = 0; k < 4; ++k) {
    if (Debug != 1) glColor4fv(colours[k].data());
    glTexCoord2f(texCoords[k][0], texCoords[k][1]);
    GLfloat corner[3];
    for (size_t i = 0; i < 3; ++i) {
      corner[i] = static_cast<GLfloat>(unitRight[i] * ShiftX + unitUp[i] * ShiftY + offset[i] +
                                       right[i] * across[k] + up[i] * upward[k]);
    }
    glVertex3fv(corner);
  }
  glEnd();
}

// Each step reads the frame timer anew; what passes between the last reading and the reset
// is not counted.
void TParticule::update() {
  // Seconds, as the double nearest 0.01 (timer readings come from a clock of doubles), so a
  // clock stepped by exactly 0.01 waits one more frame.
  constexpr double kUpdateStep = 0.01;
  if (!(SinceUpdate() > kUpdateStep)) return;
  StepOf(*this, SinceUpdate());
  if (Extension) Extension->Updated(*this, static_cast<double>(SinceUpdate()));
  RestartFrame();
}

void TParticule::updateAlpha() {
  UpdateOpacityOf(*this);
}
