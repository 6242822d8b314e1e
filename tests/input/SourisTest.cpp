/*
 * Drives a TInputs through fake devices and checks what each poll leaves in its public fields.
 * Each test sets the fake's state, calls Update and reads the result, since a change on the host
 * shows only after a poll. Creating a TInputs already polls the mouse, so starting values must be
 * set before it.
 */
#include <gtest/gtest.h>

#include "input/Inputs.h"
#include "tests/platform/FakeHosts.h"

namespace {

// GoogleTest builds a new fixture for each test, so no wheel movement or key carries over.
class InputsTest : public ::testing::Test {
 protected:
  FakeKeyboard keyboard;
  FakeMouse mouse;
};

TEST_F(InputsTest, DeltasStartAtZeroAndMeasureFromTheCreationPoll) {
  mouse.cursorX = 10;
  mouse.cursorY = 20;
  TInputs inputs(keyboard, mouse);
  // Bound once and read after every Update, so polls must refresh this same object, not replace
  // it.
  const TSouris& m = *inputs.Souris;
  EXPECT_EQ(m.X, 10);
  EXPECT_EQ(m.PrevY, 20);
  EXPECT_EQ(m.DeltaX, 0);
  EXPECT_EQ(m.DeltaY, 0);

  struct Step {
    int32_t x, y, dx, dy;
  };
  // Deltas run from the last poll, not from creation: the third step gives -3 - 15 = -18 and 400 -
  // 12 = 388.
  const Step steps[] = {{15, 12, 5, -8}, {15, 12, 0, 0}, {-3, 400, -18, 388}};
  int32_t previousX = 10, previousY = 20;
  for (const Step& s : steps) {
    mouse.cursorX = s.x;
    mouse.cursorY = s.y;
    inputs.Update();
    EXPECT_EQ(m.DeltaX, s.dx);
    EXPECT_EQ(m.DeltaY, s.dy);
    EXPECT_EQ(m.X, s.x);
    EXPECT_EQ(m.Y, s.y);
    EXPECT_EQ(m.PrevX, previousX) << "the position of the poll before";
    EXPECT_EQ(m.PrevY, previousY);
    previousX = s.x;
    previousY = s.y;
  }
}

TEST_F(InputsTest, WheelMovementIsReportedOnce) {
  mouse.wheel = 2;  // movement made before the window opened
  TInputs inputs(keyboard, mouse);
  EXPECT_EQ(inputs.Souris->Wheel, 2);
  EXPECT_EQ(mouse.wheel, 0) << "the creation poll resets the accumulator";
  inputs.Update();
  EXPECT_EQ(inputs.Souris->Wheel, 0);
  // Two movements between polls add up to one reading of 2.
  mouse.wheel += 1;
  mouse.wheel += 1;
  inputs.Update();
  EXPECT_EQ(inputs.Souris->Wheel, 2);
  inputs.Update();
  EXPECT_EQ(inputs.Souris->Wheel, 0);
  mouse.wheel = -1;
  inputs.Update();
  EXPECT_EQ(inputs.Souris->Wheel, -1);
}

TEST_F(InputsTest, ButtonsFollowTheHost) {
  TInputs inputs(keyboard, mouse);
  mouse.right = 1;
  inputs.Update();
  EXPECT_EQ(inputs.Souris->RightButton, 1);
  EXPECT_EQ(inputs.Souris->LeftButton, 0);
  mouse.right = 0;
  mouse.left = 1;
  inputs.Update();
  EXPECT_EQ(inputs.Souris->RightButton, 0);
  EXPECT_EQ(inputs.Souris->LeftButton, 1);
}

TEST_F(InputsTest, QuitIsRaisedAfterAPollOfBothDevicesAndStaysRaised) {
  TInputs inputs(keyboard, mouse);
  EXPECT_EQ(keyboard.refreshes, 0) << "creation asks the keyboard nothing";
  inputs.Update();
  EXPECT_EQ(inputs.Quit, 0);
  mouse.open = false;
  // Moved in the same poll that raises Quit, to show that quitting does not skip the mouse
  // reading.
  mouse.cursorX = 7;
  keyboard.down[vk::kEscape] = true;
  inputs.Update();
  EXPECT_EQ(inputs.Quit, 1);
  EXPECT_EQ(inputs.Souris->X, 7);
  EXPECT_EQ(inputs.Clavier->KeyState(28), 1);
  mouse.open = true;
  inputs.Update();
  EXPECT_EQ(inputs.Quit, 1);
}

}  // namespace
