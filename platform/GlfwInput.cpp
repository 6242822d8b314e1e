#include "platform/GlfwInput.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/XKBlib.h>

#include <cmath>

#include "platform/VirtualKeys.h"

void GlfwKeyboard::Refresh() {
  readKeys();
  readCapsLock();
  buildCharacterTable();
}

// Each GLFW key is read once per poll: with sticky keys the read clears the latch, and the
// table asks for some keys several times a poll ("x" and "X" share one).
void GlfwKeyboard::readKeys() {
  down_.fill(false);
  GLFWwindow* window = window_.Handle();
  if (!window) return;
  for (int code = 0; code < 256; ++code) {
    for (int key : GlfwKeysOf(static_cast<uint8_t>(code))) {
      if (glfwGetKey(window, key) == GLFW_PRESS) down_[code] = true;
    }
  }
}

void GlfwKeyboard::readCapsLock() {
  capsLock_ = false;
  if (!window_.Handle()) return;
  XkbStateRec state{};
  if (XkbGetState(glfwGetX11Display(), XkbUseCoreKbd, &state) == Success) {
    capsLock_ = (state.locked_mods & LockMask) != 0;
  }
}

// Levels 0 to 3 of group 1 are no modifier, Shift, AltGr and Shift+AltGr; AltGr is given
// as Ctrl+Alt. A character typed by several keys takes the lowest level, then the first key.
void GlfwKeyboard::buildCharacterTable() {
  constexpr uint16_t kModifiersOfLevel[] = {0, 1, 6, 7};
  characters_.fill(kNoKey);
  if (!window_.Handle()) return;
  Display* display = glfwGetX11Display();
  for (unsigned level = 0; level < std::size(kModifiersOfLevel); ++level) {
    for (int key = GLFW_KEY_SPACE; key <= GLFW_KEY_LAST; ++key) {
      const uint8_t virtualKey = VirtualKeyOf(key);
      const int scancode = virtualKey ? glfwGetKeyScancode(key) : -1;
      if (scancode < 8 || scancode > 255) continue;
      const KeySym symbol =
          XkbKeycodeToKeysym(display, static_cast<KeyCode>(scancode), 0, static_cast<int>(level));
      // Latin-1 key symbols are their own character codes.
      const bool latin1 = (symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF);
      if (!latin1 || characters_[symbol] != kNoKey) continue;
      characters_[symbol] = static_cast<uint16_t>(kModifiersOfLevel[level] << 8 | virtualKey);
    }
  }
}

uint16_t GlfwKeyboard::KeyStateWord(uint8_t virtualKey) {
  return down_[virtualKey] ? 0x8000 : 0;
}

uint16_t GlfwKeyboard::ToggleWord(uint8_t virtualKey) {
  return virtualKey == vk::kCapital && capsLock_ ? 1 : 0;
}

void GlfwMouse::CursorPos(int32_t& x, int32_t& y) {
  x = y = 0;
  GLFWwindow* window = window_.Handle();
  if (!window) return;
  double fx = 0;
  double fy = 0;
  glfwGetCursorPos(window, &fx, &fy);
  x = static_cast<int32_t>(std::floor(fx));
  y = static_cast<int32_t>(std::floor(fy));
}

uint8_t GlfwMouse::Button(int button) {
  GLFWwindow* window = window_.Handle();
  return window && glfwGetMouseButton(window, button) == GLFW_PRESS ? 1 : 0;
}

bool GlfwMouse::WindowOpen() {
  GLFWwindow* window = window_.Handle();
  return window && !glfwWindowShouldClose(window);
}
