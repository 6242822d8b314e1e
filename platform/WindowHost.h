// The one window of the program and its GL context, as the scene needs it.
#pragma once

#include <string>

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Opens the window with an RGBA 8-8-8-8, depth 24, no stencil context and makes the
  // context current. On failure returns false, makes no GL call and leaves the host's
  // own reason in Error().
  virtual bool Open(int width, int height, const char* title) = 0;
  virtual const std::string& Error() const = 0;

  virtual void GetSize(int& width, int& height) = 0;
  // In pixels, which is what GL's viewport counts; where the two agree, the window size.
  virtual void GetFramebufferSize(int& width, int& height) { GetSize(width, height); }
  virtual void SwapBuffers() = 0;
  virtual void PollEvents() = 0;
};
