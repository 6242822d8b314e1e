// TClavier: one hold counter per key code, polled once per frame. A counter reads 0 while
// its key is up and n after n polls down; callers detect a press by testing for exactly 1.
#pragma once

#include <array>
#include <cstdint>

#include "platform/KeyboardHost.h"

// Modifier bits of TClavier.Modifiers, the same as those of a character's translation.
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModCtrl = 2;
constexpr uint8_t kModAlt = 4;

// True when the key of the code word's low byte is down (or was pressed since its previous
// query) and the word's high byte, the modifier set it needs, equals modifiers. The key is
// queried whatever the modifiers, so its pressed-since bit is used up either way.
bool KeyDown(KeyboardHost& host, uint16_t codeWord, uint8_t modifiers);

class TClavier {
 public:
  explicit TClavier(KeyboardHost& host) : host_(host) {}  // queries nothing

  void Update();
  int32_t KeyState(int32_t code) const;  // 0 for a code outside 1..28 and 32..270

  uint8_t Modifiers = 0;  // 1 Shift (inverted by Caps Lock), 2 Ctrl, 4 Alt, at the last poll
  uint8_t ShiftHeld = 0;  // 1 while a Shift key is down at the last poll, whatever Caps Lock

 private:
  static constexpr int32_t kLastCode = 270;
  void count(int32_t code, bool down);
  void readModifiers();
  void pollCharacters();

  KeyboardHost& host_;                             // borrowed
  std::array<int32_t, kLastCode + 1> counters_{};  // by code; 0 and 29 to 31 stay 0
};
