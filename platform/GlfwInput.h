// The keyboard and mouse hosts on a GlfwWindow: the keyboard as the X server reports it,
// the mouse through GLFW.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include "platform/GlfwWindow.h"
#include "platform/KeyboardHost.h"
#include "platform/MouseHost.h"

// The keyboard reads its own connection to the X server rather than GLFW's key events: GLFW
// never reports a key that was already down when the window opened or gained the focus.
// Key events, keymap changes and the lock and group state arrive as events on that
// connection, so a poll costs no round trip; the keymap is fetched afresh, and the character
// tables rebuilt, only when the server says it changed.
class GlfwKeyboard final : public KeyboardHost {
 public:
  explicit GlfwKeyboard(GlfwWindow& window);
  ~GlfwKeyboard() override;
  GlfwKeyboard(const GlfwKeyboard&) = delete;
  GlfwKeyboard& operator=(const GlfwKeyboard&) = delete;

  void Refresh() override;
  uint16_t KeyStateWord(uint8_t virtualKey) override;
  uint16_t ToggleWord(uint8_t virtualKey) override;
  uint16_t TranslateChar(uint8_t character) override { return characters_[group_][character]; }

 private:
  static constexpr uint16_t kNoKey = 0xFFFF;
  static constexpr unsigned kGroups = 4;  // keyboard groups (layouts) a keymap can hold
  struct Connection;

  bool attach();
  void readEvents();
  void handleEvent(const union _XEvent& event);
  void readHeldKeys();
  void readLockState();
  void buildCharacterTables();
  void mapVirtualKeys();

  GlfwWindow& window_;  // borrowed; may not be open yet
  std::unique_ptr<Connection> connection_;
  bool attachFailed_ = false;
  std::bitset<256> held_;         // by X keycode: down as the server last told us
  std::bitset<256> pressed_;      // by X keycode: went down since the previous poll
  std::array<bool, 256> down_{};  // by virtual-key code, as read by the last Refresh
  bool capsLock_ = false;
  unsigned group_ = 0;  // the active group, 0 to 3
  bool keymapChanged_ = false;
  std::array<uint8_t, 256> virtualKeyOf_{};  // by X keycode, 0 for none; fixed by GLFW
  std::array<std::array<uint16_t, 256>, kGroups> characters_;  // TranslateChar, by group
  std::array<std::bitset<256>, kGroups> levelThree_;  // keycodes that shift to level 3 (AltGr)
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
