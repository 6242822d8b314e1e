#include "app/OGL.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr char kTitle[] = "Test Particules";
constexpr int32_t kDebugKey = 'x';

// glutSolidCube ends the process unless GLUT was initialised, and glutInit ends it when it
// cannot reach a display, so it runs once the window is open, and only once per process.
void initGlutOnce() {
  if (glutGet(GLUT_INIT_STATE)) return;
  int argc = 1;
  char name[] = "testparticules";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
}

}  // namespace

std::unique_ptr<TOGL> TOGL::Create(WindowHost& window, TInputs& inputs, const Clock& clock) {
  if (!window.Open(kWidth, kHeight, kTitle)) return nullptr;
  initGlutOnce();
  return std::unique_ptr<TOGL>(new TOGL(window, inputs, clock));
}

TOGL::TOGL(WindowHost& window, TInputs& inputs, const Clock& clock)
    : Inputs(inputs), window_(window), clock_(clock) {
  setFixedState();
  SetProjection();
  ResetModelView();
  Camera = std::make_unique<TCamera>(Inputs, clock_);
  // Effects manager hook (create): the particle engine's TEffets is made here, after the
  // camera; it loads and uploads its textures, so the GL context must exist. It takes
  // clock_ for its particle timers.
  DebugMode = 0;
}

// Effects manager hook (destroy): TEffets goes after the camera, while the window and its
// GL context still exist, so that its textures are deleted on a live context.
TOGL::~TOGL() {
  Camera.reset();
}

// The only viewport call: after a resize the viewport keeps this size while the projection
// follows the window.
void TOGL::setFixedState() {
  int width = 0;
  int height = 0;
  window_.GetSize(width, height);
  glViewport(0, 0, width, height);
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClearDepth(1.0);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A height of 0 gives an infinite (or NaN) aspect ratio, passed on as it is: the masked
// floating-point environment lets it through without a trap.
void TOGL::SetProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  int width = 0;
  int height = 0;
  window_.GetSize(width, height);
  const long double aspect = static_cast<long double>(width) / static_cast<long double>(height);
  gluPerspective(45.0, static_cast<double>(aspect), 0.1, 1000000.0);
}

void TOGL::ResetModelView() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void TOGL::SetDepthTest() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
}

void TOGL::Present() {
  window_.SwapBuffers();
  glFlush();
  window_.PollEvents();
}

// Always outlines, whatever the debug mode; the second cube overlaps the first by 0.2.
void TOGL::drawCubes() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glPushMatrix();
  glColor3f(1, 1, 1);
  glTranslatef(0, 0.5f, 0);
  glutSolidCube(1.0);
  glTranslatef(0, 0.8f, 0);
  glutSolidCube(1.0);
  glPopMatrix();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void TOGL::handleDebugKey() {
  if (Inputs.Clavier->KeyState(kDebugKey) == 1) DebugMode ^= 1;
  glPolygonMode(GL_FRONT_AND_BACK, DebugMode != 0 ? GL_LINE : GL_FILL);
}

// Fixed at 1024 x 768 whatever the window size; nothing is drawn in it yet.
void TOGL::setOverlay() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, kWidth, kHeight, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void TOGL::Frame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetProjection();
  ResetModelView();
  Camera->Update();
  SetDepthTest();
  drawCubes();
  handleDebugKey();
  // Effects manager hook (frame): the effects pass runs here, in this order: hand
  // DebugMode to TEffets.SetDebug, fire the effect keys F1 to F4 (codes 1 to 4, each on a
  // counter of exactly 1), then TEffets.UpdateAll. The polygon mode set above holds for it.
  setOverlay();
  Present();
}
