// The mouse and keyboard as the scene sees them while a panel may take them: passed through
// untouched, except that while the panel holds the mouse its buttons and wheel read as still,
// and while it holds the keyboard every key reads as up. The panel says which it holds after
// each of its frames; closed, it holds neither and nothing changes.
#pragma once

#include <bitset>
#include <cstdint>

#include "platform/KeyboardHost.h"
#include "platform/MouseHost.h"

class GatedMouse final : public MouseHost {
 public:
  explicit GatedMouse(MouseHost& host) : host_(host) {}

  void CursorPos(int32_t& x, int32_t& y) override { host_.CursorPos(x, y); }
  uint8_t Button(int button) override { return Taken ? 0 : host_.Button(button); }
  int32_t Wheel() override { return Taken ? 0 : host_.Wheel(); }
  void SetWheel(int32_t position) override { host_.SetWheel(position); }  // steps taken go
  bool WindowOpen() override { return host_.WindowOpen(); }

  bool Taken = false;  // the panel holds the mouse

 private:
  MouseHost& host_;  // borrowed
};

class GatedKeyboard final : public KeyboardHost {
 public:
  explicit GatedKeyboard(KeyboardHost& host) : host_(host) {}

  void Refresh() override { host_.Refresh(); }
  // A key that went down while the panel held the keyboard stays hidden until it is let go,
  // so that the Escape or Return that ends an edit is not seen as a press once it is over.
  uint16_t KeyStateWord(uint8_t virtualKey) override {
    const uint16_t word = host_.KeyStateWord(virtualKey);  // its pressed-since bit used up
    if (Taken) {
      if (word != 0) swallowed_.set(virtualKey);
      return 0;
    }
    if (swallowed_[virtualKey]) {
      if (word & kDown) return 0;
      swallowed_.reset(virtualKey);
    }
    return word;
  }
  uint16_t ToggleWord(uint8_t virtualKey) override { return host_.ToggleWord(virtualKey); }
  uint16_t TranslateChar(uint8_t character) override { return host_.TranslateChar(character); }

  bool Taken = false;  // the panel holds the keyboard

 private:
  static constexpr uint16_t kDown = 0x8000;
  KeyboardHost& host_;          // borrowed
  std::bitset<256> swallowed_;  // keys held since the panel held the keyboard
};
