// Fakes of the host interfaces whose key states, cursor, wheel and window a test sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/KeyboardHost.h"
#include "platform/MouseHost.h"
#include "platform/WindowHost.h"

// A US-like layout: letters and digits on their own keys, capitals and the digit row's
// symbols with Shift, and the punctuation keys of the main block.
class FakeKeyboard final : public KeyboardHost {
 public:
  FakeKeyboard() {
    translations.fill(0xFFFF);
    for (int c = 'a'; c <= 'z'; ++c) set(c, c - 'a' + 'A', 0);
    for (int c = 'A'; c <= 'Z'; ++c) set(c, c, 1);
    for (int c = '0'; c <= '9'; ++c) set(c, c, 0);
    const char shiftedDigits[] = ")!@#$%^&*(";
    for (int d = 0; d < 10; ++d) set(shiftedDigits[d], '0' + d, 1);
    set(' ', 0x20, 0);
    set('=', 0xBB, 0);
    set('+', 0xBB, 1);
    set(',', 0xBC, 0);
    set('-', 0xBD, 0);
    set('.', 0xBE, 0);
    set('/', 0xBF, 0);
  }

  void Refresh() override { ++refreshes; }
  uint16_t KeyStateWord(uint8_t virtualKey) override {
    ++queries;
    uint16_t word = down[virtualKey] ? 0x8000 : 0;
    if (tapped[virtualKey]) word |= 1;
    tapped[virtualKey] = false;  // the pressed-since bit goes with the first query
    return word;
  }
  uint16_t ToggleWord(uint8_t virtualKey) override {
    return virtualKey == vk::kCapital && capsLock ? 1 : 0;
  }
  uint16_t TranslateChar(uint8_t character) override { return translations[character]; }

  void set(int character, int virtualKey, int modifiers) {
    translations[static_cast<uint8_t>(character)] =
        static_cast<uint16_t>(modifiers << 8 | virtualKey);
  }

  std::array<bool, 256> down{};    // by virtual-key code
  std::array<bool, 256> tapped{};  // pressed and released since the last query
  bool capsLock = false;
  std::array<uint16_t, 256> translations{};
  int refreshes = 0;
  int queries = 0;
};

class FakeMouse final : public MouseHost {
 public:
  void CursorPos(int32_t& x, int32_t& y) override {
    x = cursorX;
    y = cursorY;
  }
  uint8_t Button(int button) override { return button == 0 ? left : right; }
  int32_t Wheel() override { return wheel; }
  void SetWheel(int32_t position) override { wheel = position; }
  bool WindowOpen() override { return open; }

  int32_t cursorX = 0;
  int32_t cursorY = 0;
  uint8_t left = 0;
  uint8_t right = 0;
  int32_t wheel = 0;
  bool open = true;
};

// A window around a context that already exists (an off-screen one): opening only
// records the request; every swap is counted.
class FakeWindow final : public WindowHost {
 public:
  bool Open(int width, int height, const char* title) override {
    openedWidth = width;
    openedHeight = height;
    openedTitle = title;
    if (!opens) error = "no display in this test";
    return opens;
  }
  const std::string& Error() const override { return error; }
  void GetSize(int& w, int& h) override {
    ++sizeQueries;
    w = width;
    h = height;
  }
  void SwapBuffers() override { ++swaps; }
  void PollEvents() override { ++polls; }

  bool opens = true;
  int width = 1024;
  int height = 768;
  int openedWidth = 0;
  int openedHeight = 0;
  std::string openedTitle;
  std::string error;
  int sizeQueries = 0;
  int swaps = 0;
  int polls = 0;
};
