#include "tools/filmstrip/OffscreenScene.h"

#include <GL/gl.h>

#include <cstdlib>

bool CapturingWindow::Open(int width, int height, const char* title) {
  width_ = width;
  height_ = height;
  return inner_.Open(width, height, title);
}

void CapturingWindow::SwapBuffers() {
  if (capture_) {
    captured_ = ReadBackBuffer(width_, height_);
    capture_ = false;
  }
  inner_.SwapBuffers();
}

// GLFW would only say that DISPLAY is missing after trying; glutInit, later, would end the
// process instead. Saying it here gives one clear message.
OffscreenScene::OffscreenScene() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    error_ = "no X display (DISPLAY is not set): the hidden window and GLUT need one";
    return;
  }
  glfw_ = std::make_unique<GlfwSession>();
  if (!glfw_->ok()) {
    error_ = "GLFW: " + glfw_->Error();
    return;
  }
  scene_ = TOGL::Create(host_, inputs_, clock_);
  if (!scene_) {
    error_ = "cannot open the hidden window: " + window_.Error();
    return;
  }
  scene_->Effets->MostAddedDrawn = 0;  // a strip shows every particle, however long it takes
  scene_->Effets->MostAddedWindows = 0;
}

OffscreenScene::~OffscreenScene() = default;

void OffscreenScene::PressFunctionKey(int number) {
  keyboard_.SetDown(static_cast<uint8_t>(vk::kF1 + number - 1), true);
}

void OffscreenScene::Poll() {
  inputs_.Update();
  keyboard_.ReleaseAll();
}

void OffscreenScene::Frame() {
  Poll();
  scene_->Frame();
}

void OffscreenScene::Step() {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 0, 0);
  scene_->Effets->Unseen = 1;
  Frame();
  scene_->Effets->Unseen = 0;
  glDisable(GL_SCISSOR_TEST);
}

const std::vector<uint8_t>& OffscreenScene::CaptureFrame() {
  host_.CaptureNextSwap();
  Frame();
  return host_.Captured();
}
