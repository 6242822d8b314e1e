/*
 * Exercises the polled key table in three layers: the pure KeyDown match of one state word, the
 * counts a poll leaves behind, and the exchange with the keyboard host. Tests set keys on a fake
 * host, call Update to take one poll, then read KeyState, which gives the number of consecutive
 * polls a code has matched. Setting a key on the fake changes no count until the next Update.
 * Codes are the table's own numbering, in which a character stands for itself, while the host is
 * addressed by virtual key.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "input/Clavier.h"
#include "tests/platform/FakeHosts.h"

namespace {

// Two numberings meet here: the kVk values index the fake's key array, while kCodeLeft and kEscape
// are codes passed to KeyState. The Left key is 0x25 in the first and 260 in the second.
constexpr uint8_t kVkA = 'A';
constexpr uint8_t kVkX = 'X';
constexpr uint8_t kVkLeft = 0x25;
constexpr int32_t kCodeLeft = 260;
constexpr int32_t kEscape = 28;

class ClavierTest : public ::testing::Test {
 protected:
  // Declared before the table because members are constructed in declaration order and the table
  // is built on this host.
  FakeKeyboard host;
  TClavier table{host};

  void hold(uint8_t virtualKey, bool down = true) { host.down[virtualKey] = down; }
};

TEST_F(ClavierTest, CounterRisesOncePerPollDownAndDropsToZeroWhenUp) {
  hold(kVkA);
  for (int32_t expected = 1; expected <= 5; ++expected) {
    table.Update();
    EXPECT_EQ(table.KeyState('a'), expected);
  }
  hold(kVkA, false);
  table.Update();
  EXPECT_EQ(table.KeyState('a'), 0);
  hold(kVkA);
  table.Update();
  EXPECT_EQ(table.KeyState('a'), 1);
}

// The fixture's own table was built on the same host, so zero queries covers both constructions.
// The range runs past both ends of the codes, on a key that is really held.
TEST_F(ClavierTest, FreshTableQueriesNothingAndReadsZero) {
  hold(kVkA);
  TClavier fresh(host);
  EXPECT_EQ(host.queries, 0);
  for (int32_t code = -2; code <= 300; ++code) EXPECT_EQ(fresh.KeyState(code), 0) << code;
}

TEST_F(ClavierTest, CodesOutsideTheTableReadZeroWithEveryKeyDown) {
  host.down.fill(true);
  // Gives each character a translation to a held key. Shift, Ctrl and Alt are down too, so the
  // check that the table did count uses code 1, F1, which ignores modifiers.
  host.translations.fill('A');
  table.Update();
  table.Update();
  ASSERT_EQ(table.KeyState(1), 2);  // the table did count
  // 29 to 31 lie between Escape at 28 and the space character at 32, and 271 is one past Help at
  // 270. The extreme integers catch a bounds check that overflows.
  for (int32_t code : {0, 29, 30, 31, 271, -1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(table.KeyState(code), 0) << code;
  }
}

TEST_F(ClavierTest, ModifierByteHasCapsLockInvertingShift) {
  struct Case {
    bool shift, ctrl, alt, caps;
    uint8_t expected;
  };
  // Bit 0 is Shift exclusive-or Caps Lock, bit 1 is Ctrl and bit 2 is Alt. With all four on, Shift
  // and Caps Lock cancel and 2 + 4 leaves 6.
  const Case cases[] = {
      {false, false, false, false, 0}, {true, false, false, false, 1},
      {false, false, false, true, 1},  {true, false, false, true, 0},
      {false, true, false, false, 2},  {false, false, true, false, 4},
      {true, true, true, false, 7},    {true, true, true, true, 6},
  };
  // Each case writes all four inputs, so nothing held by the previous case leaks into the next
  // poll of the shared table.
  for (const Case& c : cases) {
    hold(vk::kShift, c.shift);
    hold(vk::kControl, c.ctrl);
    hold(vk::kMenu, c.alt);
    host.capsLock = c.caps;
    table.Update();
    EXPECT_EQ(table.Modifiers, c.expected)
        << "shift " << c.shift << " ctrl " << c.ctrl << " alt " << c.alt << " caps " << c.caps;
  }
}

// One poll with the given keys held; which codes read 1 and which read 0.
TEST_F(ClavierTest, CharactersCountOnlyWithExactlyTheirModifierSet) {
  struct Case {
    const char* name;
    std::vector<uint8_t> keys;
    bool caps;
    std::vector<int32_t> counting;
    std::vector<int32_t> notCounting;
  };
  // Caps Lock acts as Shift for digits and Escape as well as letters: it turns 1 into ! and stops
  // Escape, and adding Shift cancels it. Codes 25 to 28 need an empty modifier set, whereas
  // function keys and the navigation keys tried here count under any.
  const Case cases[] = {
      {"a alone", {kVkA}, false, {'a'}, {'A'}},
      {"a with Shift", {kVkA, vk::kShift}, false, {'A'}, {'a'}},
      {"a with Caps Lock", {kVkA}, true, {'A'}, {'a'}},
      {"a with Caps Lock and Shift", {kVkA, vk::kShift}, true, {'a'}, {'A'}},
      {"a with Ctrl", {kVkA, vk::kControl}, false, {}, {'a', 'A'}},
      {"a with Shift and Alt", {kVkA, vk::kShift, vk::kMenu}, false, {}, {'a', 'A'}},
      {"x with Caps Lock", {kVkX}, true, {'X'}, {'x'}},
      {"x with Caps Lock and Shift", {kVkX, vk::kShift}, true, {'x'}, {'X'}},
      {"1 with Caps Lock is !", {'1'}, true, {'!'}, {'1'}},
      {"Escape alone", {vk::kEscape}, false, {kEscape}, {}},
      {"Escape with Caps Lock", {vk::kEscape}, true, {}, {kEscape}},
      {"Escape with Ctrl", {vk::kEscape, vk::kControl}, false, {}, {kEscape}},
      {"Escape with Shift", {vk::kEscape, vk::kShift}, false, {}, {kEscape}},
      {"Escape with Caps Lock and Shift", {vk::kEscape, vk::kShift}, true, {kEscape}, {}},
      {"Backspace, Enter, Tab", {vk::kBack, vk::kReturn, vk::kTab}, false, {25, 26, 27}, {}},
      {"Enter with Alt", {vk::kReturn, vk::kMenu}, false, {}, {26}},
      {"F1, F4, F24 with Caps Lock", {vk::kF1, vk::kF1 + 3, vk::kF24}, true, {1, 4, 24}, {2}},
      {"F3 with Ctrl", {vk::kF1 + 2, vk::kControl}, false, {3}, {}},
      {"Left with Caps Lock", {kVkLeft}, true, {kCodeLeft}, {}},
      {"Page Up and Help with Ctrl", {vk::kPrior, vk::kHelp, vk::kControl}, false, {256, 270}, {}},
  };
  // A new host and table per case make the expected count exactly 1, with no count carried over
  // from an earlier case.
  for (const Case& c : cases) {
    FakeKeyboard keys;
    TClavier fresh(keys);
    for (uint8_t k : c.keys) keys.down[k] = true;
    keys.capsLock = c.caps;
    fresh.Update();
    for (int32_t code : c.counting)
      EXPECT_EQ(fresh.KeyState(code), 1) << c.name << ", code " << code;
    for (int32_t code : c.notCounting)
      EXPECT_EQ(fresh.KeyState(code), 0) << c.name << ", code " << code;
  }
}

// Counts belong to codes, not to physical keys: 'A' starts at 1 instead of inheriting the 2 polls
// that 'a' had reached.
TEST_F(ClavierTest, PressingShiftWhileAIsHeldMovesTheCountToCapitalA) {
  hold(kVkA);
  table.Update();
  table.Update();
  ASSERT_EQ(table.KeyState('a'), 2);
  hold(vk::kShift);
  table.Update();
  EXPECT_EQ(table.KeyState('a'), 0);
  EXPECT_EQ(table.KeyState('A'), 1);
}

// The modifier set is judged after Caps Lock is combined with Shift, so holding both counts as
// none and the keypad key gives 1 again.
TEST_F(ClavierTest, KeypadAlternativesCountOnlyWithNoModifier) {
  struct Case {
    uint8_t keypadKey;
    int32_t code;
  };
  const Case cases[] = {
      {vk::kNumpad0 + 5, '5'},  {vk::kNumpad0, '0'},      {vk::kNumpad0 + 9, '9'},
      {vk::kMultiply, '*'},     {vk::kMultiply + 1, '+'}, {vk::kMultiply + 2, ','},
      {vk::kMultiply + 3, '-'}, {vk::kMultiply + 4, '.'}, {vk::kMultiply + 5, '/'}};
  for (const Case& c : cases) {
    for (const auto& [shift, caps, expected] :
         {std::tuple{false, false, 1}, {true, false, 0}, {false, true, 0}, {true, true, 1}}) {
      FakeKeyboard keys;
      TClavier fresh(keys);
      keys.down[c.keypadKey] = true;
      keys.down[vk::kShift] = shift;
      keys.capsLock = caps;
      fresh.Update();
      EXPECT_EQ(fresh.KeyState(c.code), expected)
          << "code " << c.code << " shift " << shift << " caps " << caps;
    }
  }
}

// Two keys match the one code on each poll, so a table that added one per key would read 4 here.
TEST_F(ClavierTest, CharacterAndItsKeypadKeyTogetherStillCountOnePerPoll) {
  hold(0xBD);  // the main block's minus
  hold(vk::kMultiply + 3);
  table.Update();
  table.Update();
  EXPECT_EQ(table.KeyState('-'), 2);
}

// No key of the fake's map types e-acute: its translation is all ones, a key code and a
// modifier set that no poll may match, with or without modifiers held.
TEST_F(ClavierTest, CharacterNoKeyTypesNeverCounts) {
  for (bool modifiers : {false, true}) {
    FakeKeyboard keys;
    TClavier fresh(keys);
    // This also holds key 0xFF, the low byte of the all-ones translation, so only the modifier
    // half can keep the character from counting.
    keys.down.fill(true);
    keys.down[vk::kShift] = keys.down[vk::kControl] = keys.down[vk::kMenu] = modifiers;
    fresh.Update();
    fresh.Update();
    EXPECT_EQ(fresh.KeyState(0xE9), 0) << "modifiers " << modifiers;
    EXPECT_EQ(fresh.KeyState(1), 2) << "F1 counts with any modifiers: the table did count";
    EXPECT_EQ(fresh.KeyState('q'), modifiers ? 0 : 2);
  }
}

// The low byte of a code word is the virtual key and the high byte the modifier set it requires:
// 0x0141 is key 0x41 with Shift, so it matches modifiers 1 and fails with 0.
TEST(KeyDown, ReadsTheDownBitAndThePressedSinceBitExactly) {
  struct Case {
    uint16_t state;
    uint16_t codeWord;
    uint8_t modifiers;
    bool expected;
  };
  // State words 0x8000, 0x8001 and 0x0001 count. 0xC000 is expected not to, although its top bit
  // is set, so testing that bit alone would fail this table.
  const Case cases[] = {
      {0x8000, 0x0041, 0, true},  {0x8001, 0x0041, 0, true},  {0x0001, 0x0041, 0, true},
      {0x0000, 0x0041, 0, false}, {0x0002, 0x0041, 0, false}, {0xC000, 0x0041, 0, false},
      {0x8000, 0x0141, 1, true},  {0x8000, 0x0141, 0, false}, {0x8000, 0x0041, 1, false},
      {0x8000, 0xFFFF, 7, false},
  };
  for (const Case& c : cases) {
    struct OneState final : KeyboardHost {
      uint16_t state = 0;
      // Starts at a value no virtual key can have, so a KeyDown that skipped the query fails the
      // check below.
      int asked = -1;
      void Refresh() override {}
      uint16_t KeyStateWord(uint8_t virtualKey) override {
        asked = virtualKey;
        return state;
      }
      uint16_t ToggleWord(uint8_t) override { return 0; }
      uint16_t TranslateChar(uint8_t) override { return 0xFFFF; }
    } host;
    host.state = c.state;
    EXPECT_EQ(KeyDown(host, c.codeWord, c.modifiers), c.expected)
        << std::hex << "state " << c.state << " code word " << c.codeWord;
    EXPECT_EQ(host.asked, c.codeWord & 0xFF) << "the key is asked whatever the modifiers";
  }
}

// The key is not marked as held, so the count comes from the pressed-since bit alone. The test
// does not clear the tap itself: the drop to 0 relies on the fake reporting it for one poll.
TEST_F(ClavierTest, KeyTappedBetweenPollsCountsOnceThenDrops) {
  host.tapped[vk::kEscape] = true;
  table.Update();
  EXPECT_EQ(table.KeyState(kEscape), 1);
  table.Update();
  EXPECT_EQ(table.KeyState(kEscape), 0);
}

// Two polls give exactly two refreshes, which also shows that building the table refreshes
// nothing.
TEST_F(ClavierTest, EachPollRefreshesTheHostOnce) {
  table.Update();
  table.Update();
  EXPECT_EQ(host.refreshes, 2);
}

}  // namespace
