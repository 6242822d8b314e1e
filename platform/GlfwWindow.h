// The production host on GLFW 3 and X11: the library's lifetime, the window with its GL
// context and wheel accumulator, and the clock that the camera and the particles read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/WindowHost.h"
#include "services/Clock.h"

struct GLFWwindow;

// The last error GLFW reported on this thread, in its own words ("" when none); reading it
// clears it.
std::string TakeGlfwError();

// glfwInit for the lifetime of the object, glfwTerminate at its end.
class GlfwSession {
 public:
  GlfwSession();
  ~GlfwSession();
  GlfwSession(const GlfwSession&) = delete;
  GlfwSession& operator=(const GlfwSession&) = delete;

  bool ok() const { return ok_; }
  const std::string& Error() const { return error_; }

 private:
  bool ok_;
  std::string error_;
};

class GlfwWindow final : public WindowHost {
 public:
  // A hidden window renders like a visible one but gets no key or mouse events (tests).
  explicit GlfwWindow(bool visible = true) : visible_(visible) {}

  bool Open(int width, int height, const char* title) override;
  const std::string& Error() const override { return error_; }
  void GetSize(int& width, int& height) override;
  void GetFramebufferSize(int& width, int& height) override;
  void SwapBuffers() override;
  void PollEvents() override;

  GLFWwindow* Handle() const { return window_.get(); }  // null until opened
  int32_t Wheel() const;                                // whole wheel steps since SetWheel
  void SetWheel(int32_t position) { wheel_ = position; }

 private:
  static void onScroll(GLFWwindow* window, double xoffset, double yoffset);
  static void onFramebufferSize(GLFWwindow* window, int width, int height);

  struct Destroy {
    void operator()(GLFWwindow* window) const;
  };
  std::unique_ptr<GLFWwindow, Destroy> window_;
  bool visible_;
  double wheel_ = 0;  // +1 per notch up
  // As the last event said: asking the X server at every frame costs a round trip.
  int framebufferWidth_ = 0;
  int framebufferHeight_ = 0;
  std::string error_;
};

// Seconds on GLFW's clock.
class GlfwClock final : public Clock {
 public:
  double Now() const override;
};
