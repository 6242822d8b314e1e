// What the key table needs of the host keyboard: three queries in the shape the table was
// written for, so that the table can be tested with a fake whose key states a test sets.
#pragma once

#include <cstdint>

// Virtual-key codes that the key table names.
namespace vk {
constexpr uint8_t kBack = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kShift = 0x10;
constexpr uint8_t kControl = 0x11;
constexpr uint8_t kMenu = 0x12;  // Alt
constexpr uint8_t kCapital = 0x14;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kPrior = 0x21;  // first of the navigation block, up to kHelp 0x2F
constexpr uint8_t kHelp = 0x2F;
constexpr uint8_t kNumpad0 = 0x60;
constexpr uint8_t kMultiply = 0x6A;  // keypad * + , - . / follow in this order
constexpr uint8_t kF1 = 0x70;
constexpr uint8_t kF24 = 0x87;
}  // namespace vk

class KeyboardHost {
 public:
  virtual ~KeyboardHost() = default;

  // Reads the keyboard once for the poll that follows, so that every query of that poll
  // sees the same keys (a tap shorter than a frame is latched until then).
  virtual void Refresh() = 0;

  // Bit 15 set while the key of this virtual-key code is down; bit 0 set when it was
  // pressed since the previous query of that key.
  virtual uint16_t KeyStateWord(uint8_t virtualKey) = 0;

  // Low byte 1 while the toggle of this virtual-key code (Caps Lock) is on.
  virtual uint16_t ToggleWord(uint8_t virtualKey) = 0;

  // Low byte: the virtual-key code of the key that types this character on the current
  // layout; high byte: the modifier set needed with it (1 Shift, 2 Ctrl, 4 Alt).
  // 0xFFFF when no key types it.
  virtual uint16_t TranslateChar(uint8_t character) = 0;
};
