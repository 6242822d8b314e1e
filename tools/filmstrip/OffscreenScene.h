// The real scene (TOGL with its camera, effects manager and pictures) in a hidden window,
// fed with scripted keys and a still mouse, on a clock stepped by hand. The picture of any
// frame can be read back just before its buffer swap. Needs an X display: the window lives
// on it, and glutInit (for the cubes) insists on one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/OGL.h"
#include "app/Screenshot.h"
#include "input/Inputs.h"
#include "platform/GlfwWindow.h"
#include "platform/KeyboardHost.h"
#include "platform/MouseHost.h"
#include "services/Clock.h"

// Keys held down by the script until it lets them go; no character types on this keyboard.
class ScriptedKeyboard final : public KeyboardHost {
 public:
  void Refresh() override {}
  uint16_t KeyStateWord(uint8_t virtualKey) override { return down_[virtualKey] ? 0x8000 : 0; }
  uint16_t ToggleWord(uint8_t /*virtualKey*/) override { return 0; }
  uint16_t TranslateChar(uint8_t /*character*/) override { return 0xFFFF; }

  void SetDown(uint8_t virtualKey, bool down) { down_[virtualKey] = down; }
  void ReleaseAll() { down_.fill(false); }

 private:
  std::array<bool, 256> down_{};
};

// A mouse that never moves, with no button down, over a window that stays open.
class StillMouse final : public MouseHost {
 public:
  void CursorPos(int32_t& x, int32_t& y) override { x = y = 0; }
  uint8_t Button(int /*button*/) override { return 0; }
  int32_t Wheel() override { return 0; }
  void SetWheel(int32_t /*position*/) override {}
  bool WindowOpen() override { return true; }
};

// A window that, when asked to, reads back the finished frame before showing it: the back
// buffer is undefined after a swap.
class CapturingWindow final : public WindowHost {
 public:
  explicit CapturingWindow(GlfwWindow& inner) : inner_(inner) {}

  bool Open(int width, int height, const char* title) override;
  const std::string& Error() const override { return inner_.Error(); }
  void GetSize(int& width, int& height) override { inner_.GetSize(width, height); }
  void GetFramebufferSize(int& width, int& height) override {
    inner_.GetFramebufferSize(width, height);
  }
  void SwapBuffers() override;
  void PollEvents() override { inner_.PollEvents(); }

  void CaptureNextSwap() { capture_ = true; }
  // RGBA rows, top row first, of the last captured frame; alpha is always 255.
  const std::vector<uint8_t>& Captured() const { return captured_; }

 private:
  GlfwWindow& inner_;
  int width_ = 0;
  int height_ = 0;
  bool capture_ = false;
  std::vector<uint8_t> captured_;
};

class OffscreenScene {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  // Opens the hidden window and creates the scene with the clock at 0. ok() is false, and
  // Error() says why, when there is no X display or no window.
  OffscreenScene();
  ~OffscreenScene();
  OffscreenScene(const OffscreenScene&) = delete;
  OffscreenScene& operator=(const OffscreenScene&) = delete;

  bool ok() const { return scene_ != nullptr; }
  const std::string& Error() const { return error_; }

  // F1 to F24 held down in the next frame only, so each call is one press.
  void PressFunctionKey(int number);
  // The input poll of one pass of the program's loop (the keys pressed go up after it).
  void Poll();
  // One pass of the program's loop: the input poll, then TOGL.Frame with its buffer swap.
  void Frame();
  // The same pass with nothing rasterised (an empty scissor box): the particles move, but no
  // quad, strip or drawing count is worked out and no pixel written. A frame nobody looks at
  // costs its update, not the window's fill, the GL's work on every vertex or the strips.
  void Step();
  // The same, returning the frame's picture as shown (RGBA rows, top row first).
  const std::vector<uint8_t>& CaptureFrame();

  TOGL& Scene() { return *scene_; }
  GlfwWindow& Window() { return window_; }
  CapturingWindow& Host() { return host_; }
  ManualClock& Clock() { return clock_; }

 private:
  std::unique_ptr<GlfwSession> glfw_;
  GlfwWindow window_{false};
  CapturingWindow host_{window_};
  ScriptedKeyboard keyboard_;
  StillMouse mouse_;
  ManualClock clock_{0};
  TInputs inputs_{keyboard_, mouse_};
  std::unique_ptr<TOGL> scene_;  // goes first, while the window and its context exist
  std::string error_;
};
