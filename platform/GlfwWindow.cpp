/*
 * Ties GLFW's lifetime, one window with its GL context, and the clock to objects. A GlfwSession
 * has to succeed before Open and outlive the window, since glfwTerminate destroys any window left.
 * Open registers callbacks that PollEvents triggers; they keep the wheel total and framebuffer
 * size which the getters then return without asking GLFW.
 */
#include "platform/GlfwWindow.h"

#include <GLFW/glfw3.h>

#include <cmath>

std::string TakeGlfwError() {
  // glfwGetError also clears the error, so a second call straight after returns an empty string.
  const char* description = nullptr;
  glfwGetError(&description);
  return description ? description : "";
}

GlfwSession::GlfwSession() : ok_(glfwInit() == GLFW_TRUE) {
  if (!ok_) error_ = TakeGlfwError();
}

GlfwSession::~GlfwSession() {
  if (ok_) glfwTerminate();
}

bool GlfwWindow::Open(int width, int height, const char* title) {
  // Hints persist between window creations, so earlier ones are reset first.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);  // the overdraw view counts layers in it
  glfwWindowHint(GLFW_VISIBLE, visible_ ? GLFW_TRUE : GLFW_FALSE);
  window_.reset(glfwCreateWindow(width, height, title, nullptr, nullptr));
  if (!window_) {
    error_ = TakeGlfwError();
    return false;
  }
  glfwMakeContextCurrent(window_.get());
  // The callbacks get back to this object through the pointer, so it must keep its address while
  // the window is open.
  glfwSetWindowUserPointer(window_.get(), this);
  glfwSetScrollCallback(window_.get(), &GlfwWindow::onScroll);
  // Read once here, because the callback reports only later changes.
  glfwGetFramebufferSize(window_.get(), &framebufferWidth_, &framebufferHeight_);
  glfwSetFramebufferSizeCallback(window_.get(), &GlfwWindow::onFramebufferSize);
  glfwSetInputMode(window_.get(), GLFW_CURSOR, GLFW_CURSOR_NORMAL);
  return true;
}

void GlfwWindow::GetSize(int& width, int& height) {
  width = height = 0;
  if (window_) glfwGetWindowSize(window_.get(), &width, &height);
}

// A change of size reaches the window at the next PollEvents, which ends every frame.
void GlfwWindow::GetFramebufferSize(int& width, int& height) {
  width = window_ ? framebufferWidth_ : 0;
  height = window_ ? framebufferHeight_ : 0;
}

void GlfwWindow::SwapBuffers() {
  if (window_) glfwSwapBuffers(window_.get());
}

void GlfwWindow::PollEvents() {
  glfwPollEvents();
}

int32_t GlfwWindow::Wheel() const {
  // Rounds the running total, not each step, so small scrolls add up: three of 0.4 give 1.2, read
  // as 1.
  return static_cast<int32_t>(std::lround(wheel_));
}

void GlfwWindow::onScroll(GLFWwindow* window, double /*xoffset*/, double yoffset) {
  static_cast<GlfwWindow*>(glfwGetWindowUserPointer(window))->wheel_ += yoffset;
}

void GlfwWindow::onFramebufferSize(GLFWwindow* window, int width, int height) {
  auto* self = static_cast<GlfwWindow*>(glfwGetWindowUserPointer(window));
  self->framebufferWidth_ = width;
  self->framebufferHeight_ = height;
}

void GlfwWindow::Destroy::operator()(GLFWwindow* window) const {
  glfwDestroyWindow(window);
}

double GlfwClock::Now() const {
  return glfwGetTime();
}
