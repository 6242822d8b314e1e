/*
 * Polls the keyboard through the host and keeps a hold counter for each key code. Update refreshes
 * the host, reads the modifiers, then counts characters and the other keys; the modifiers must
 * come first because the character and editing keys are compared with them. KeyState only looks up
 * the result.
 */
#include "input/Clavier.h"

#include "platform/KeyboardHost.h"

bool KeyDown(KeyboardHost& host, uint16_t codeWord, uint8_t modifiers) {
  const uint16_t state = host.KeyStateWord(static_cast<uint8_t>(codeWord & 0xFF));
  const bool down = (state >> 8) == 0x80 || (state & 0xFF) == 1;
  return down && (codeWord >> 8) == modifiers;
}

int32_t TClavier::KeyState(int32_t code) const {
  if (code < 1 || code > kLastCode) return 0;
  return counters_[code];  // 29 to 31 are never counted
}

// Checks no bounds: callers must keep the code within the counters, 0 to kLastCode.
void TClavier::count(int32_t code, bool down) {
  counters_[code] = down ? counters_[code] + 1 : 0;
}

void TClavier::readModifiers() {
  const bool alt = KeyDown(host_, vk::kMenu, 0);
  const bool ctrl = KeyDown(host_, vk::kControl, 0);
  const bool shift = KeyDown(host_, vk::kShift, 0);
  const bool caps = (host_.ToggleWord(vk::kCapital) & 0xFF) == 1;
  ShiftHeld = shift ? 1 : 0;
  Modifiers = static_cast<uint8_t>((alt ? kModAlt : 0) | (ctrl ? kModCtrl : 0) |
                                   ((shift != caps) ? kModShift : 0));
}

// The keypad alternative is asked only when the layout's key is not down, and always with
// the same modifier byte, so "*" on the keypad counts only with no modifier at all.
void TClavier::pollCharacters() {
  constexpr int32_t kFirstChar = 32;
  constexpr int32_t kLastChar = 255;
  for (int32_t c = kFirstChar; c <= kLastChar; ++c) {
    const uint16_t translation = host_.TranslateChar(static_cast<uint8_t>(c));
    bool down = KeyDown(host_, translation, Modifiers);
    // Adding 64 turns "*" (42) into 106, and adding 48 below turns "0" (48) into 96: the keypad's
    // key codes.
    if (!down && c >= '*' && c <= '/')
      down = KeyDown(host_, static_cast<uint16_t>(c + 64), Modifiers);
    if (!down && c >= '0' && c <= '9')
      down = KeyDown(host_, static_cast<uint16_t>(c + 48), Modifiers);
    count(c, down);
  }
}

void TClavier::Update() {
  host_.Refresh();
  readModifiers();
  pollCharacters();
  constexpr int32_t kFirstNavigation = 256;
  constexpr int32_t kLastNavigation = 270;
  for (int32_t c = kFirstNavigation; c <= kLastNavigation; ++c) {
    // Codes 256 to 270 become the host's keys 33 to 47.
    count(c, KeyDown(host_, static_cast<uint16_t>(c - 223), 0));
  }
  for (int32_t f = 1; f <= 24; ++f) {  // modifiers ignored
    count(f, KeyDown(host_, static_cast<uint16_t>(vk::kF1 + f - 1), 0));
  }
  // These four code words ask for no modifier, so the keys count only while Modifiers is 0.
  count(25, KeyDown(host_, vk::kBack, Modifiers));
  count(26, KeyDown(host_, vk::kReturn, Modifiers));
  count(27, KeyDown(host_, vk::kTab, Modifiers));
  count(28, KeyDown(host_, vk::kEscape, Modifiers));
}
