#include "tools/filmstrip/OffscreenScene.h"

#include <GL/gl.h>

#include <algorithm>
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

std::vector<uint8_t> ReadBackBuffer(int width, int height) {
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  for (int y = 0; y < height; ++y) {
    std::copy_n(bottomUp.data() + row * static_cast<size_t>(height - 1 - y), row,
                topDown.data() + row * static_cast<size_t>(y));
  }
  for (size_t i = 3; i < topDown.size(); i += 4) topDown[i] = 255;
  return topDown;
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
  if (!scene_) error_ = "cannot open the hidden window: " + window_.Error();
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

const std::vector<uint8_t>& OffscreenScene::CaptureFrame() {
  host_.CaptureNextSwap();
  Frame();
  return host_.Captured();
}
