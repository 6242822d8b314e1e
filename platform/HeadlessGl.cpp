/*
 * Builds an off-screen GL context in the constructor, in order: display, configuration, pbuffer,
 * context, then making it current. A step that fails sets error_ and returns, so ok() turns false
 * and the destructor releases just the handles stored so far. Pixel and ReadAll read from
 * whichever context is current on the calling thread, so this one must still be current when they
 * run.
 */
#include "platform/HeadlessGl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>

HeadlessGl::HeadlessGl(int width, int height) : width_(width), height_(height) {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    error_ = "EGL has no eglGetPlatformDisplayEXT";
    return;
  }
  EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    error_ = "cannot open the surfaceless EGL display";
    return;
  }
  // Stored only once initialised: the destructor takes a null display_ to mean there is nothing to
  // release.
  display_ = display;
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_DEPTH_SIZE,
                                     24,
                                     EGL_STENCIL_SIZE,
                                     8,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,
                                     EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  // Finding no match still counts as success in EGL, with a count of 0, so both are tested.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
    error_ = "no EGL configuration with RGBA8 and a depth buffer";
    return;
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  if (surface == EGL_NO_SURFACE) {
    error_ = "cannot create the pbuffer";
    return;
  }
  surface_ = surface;
  // EGL creates OpenGL ES contexts by default, so desktop GL must be bound before
  // eglCreateContext.
  eglBindAPI(EGL_OPENGL_API);
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    error_ = "cannot create the GL context";
    return;
  }
  context_ = context;
  if (!eglMakeCurrent(display, surface, surface, context)) {
    error_ = "cannot make the GL context current";
    return;
  }
  glViewport(0, 0, width, height);
}

HeadlessGl::~HeadlessGl() {
  if (!display_) return;
  // A context that is still current would only be marked for destruction, so it is let go first.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  if (surface_) eglDestroySurface(display_, surface_);
  eglTerminate(display_);
}

std::array<uint8_t, 4> HeadlessGl::Pixel(int x, int y) const {
  std::array<uint8_t, 4> rgba{};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts rows from the bottom: in a picture 100 high, y 0 reads row 99.
  glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

std::vector<uint8_t> HeadlessGl::ReadAll() const {
  // Computed as size_t, so the byte count of a large picture does not overflow int.
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> bottomUp(row * height_);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  for (int y = 0; y < height_; ++y) {
    std::copy_n(bottomUp.data() + row * (height_ - 1 - y), row, topDown.data() + row * y);
  }
  return topDown;
}
