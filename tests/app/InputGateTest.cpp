// The inspector's gates between the hosts and the scene's input: passed through while the
// panel holds nothing; the mouse's buttons and wheel and every key hidden while it holds them,
// and a key that went down meanwhile hidden until it is let go.
#include <gtest/gtest.h>

#include "app/InputGate.h"
#include "input/Clavier.h"
#include "input/Souris.h"
#include "tests/platform/FakeHosts.h"

namespace {

TEST(InputGateTest, TheMouseIsTheHostsUntilThePanelTakesIt) {
  FakeMouse host;
  GatedMouse mouse(host);
  TSouris souris(mouse);
  host.right = 1;
  host.wheel = 2;
  host.cursorX = 40;
  souris.Update();
  EXPECT_EQ(souris.RightButton, 1);
  EXPECT_EQ(souris.Wheel, 2);
  mouse.Taken = true;
  host.right = 1;
  host.wheel = 3;
  host.cursorX = 90;
  souris.Update();
  EXPECT_EQ(souris.RightButton, 0);
  EXPECT_EQ(souris.Wheel, 0);
  EXPECT_EQ(souris.DeltaX, 50) << "the cursor still moves";
  EXPECT_EQ(host.wheel, 0) << "the steps the panel took are gone, not kept for later";
  mouse.Taken = false;
  souris.Update();
  EXPECT_EQ(souris.RightButton, 1);
}

TEST(InputGateTest, AKeyHeldWhileThePanelHadTheKeyboardCountsOnlyWhenPressedAgain) {
  FakeKeyboard host;
  GatedKeyboard keyboard(host);
  TClavier keys(keyboard);
  const uint8_t escape = vk::kEscape;
  keyboard.Taken = true;
  host.down[escape] = true;  // Escape ends an edit in the panel
  keys.Update();
  EXPECT_EQ(keys.KeyState(28), 0);
  keyboard.Taken = false;  // the edit is over, Escape still held
  keys.Update();
  keys.Update();
  EXPECT_EQ(keys.KeyState(28), 0) << "the Escape that ended the edit must not end the program";
  host.down[escape] = false;
  keys.Update();
  host.down[escape] = true;
  keys.Update();
  EXPECT_EQ(keys.KeyState(28), 1) << "pressed again, it is the program's";
  host.down['I'] = true;  // i, with the panel holding nothing
  keys.Update();
  EXPECT_EQ(keys.KeyState('i'), 1);
}

}  // namespace
