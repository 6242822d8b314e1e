// The keyboard and mouse hosts on a GlfwWindow: key states through GLFW's sticky keys,
// Caps Lock and the character table from the live X keyboard map.
#pragma once

#include <array>
#include <cstdint>

#include "platform/GlfwWindow.h"
#include "platform/KeyboardHost.h"
#include "platform/MouseHost.h"

class GlfwKeyboard final : public KeyboardHost {
 public:
  explicit GlfwKeyboard(GlfwWindow& window) : window_(window) { characters_.fill(kNoKey); }

  void Refresh() override;
  uint16_t KeyStateWord(uint8_t virtualKey) override;
  uint16_t ToggleWord(uint8_t virtualKey) override;
  uint16_t TranslateChar(uint8_t character) override { return characters_[character]; }

 private:
  static constexpr uint16_t kNoKey = 0xFFFF;
  void readKeys();
  void readCapsLock();
  void buildCharacterTable();

  GlfwWindow& window_;            // borrowed; may not be open yet
  std::array<bool, 256> down_{};  // by virtual-key code, as read by the last Refresh
  bool capsLock_ = false;
  std::array<uint16_t, 256> characters_;  // TranslateChar's answers for the current keymap
};

class GlfwMouse final : public MouseHost {
 public:
  explicit GlfwMouse(GlfwWindow& window) : window_(window) {}

  void CursorPos(int32_t& x, int32_t& y) override;
  uint8_t Button(int button) override;
  int32_t Wheel() override { return window_.Wheel(); }
  void SetWheel(int32_t position) override { window_.SetWheel(position); }
  bool WindowOpen() override;

 private:
  GlfwWindow& window_;  // borrowed; may not be open yet
};
