#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "camera/Camera.h"
#include "maths/Numeric.h"
#include "platform/HeadlessGl.h"
#include "tests/platform/FakeHosts.h"

namespace {

constexpr long double kDegree = 0.017453292519943295769236907684886L;

// The camera multiplies its look-at matrix onto the current GL matrix, so it runs on a real
// (off-screen) context; time is a clock stepped by hand.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.ok()) << gl.error();
    glMatrixMode(GL_MODELVIEW);
  }

  // One frame: poll the fake mouse, move the clock, update the camera.
  void frame(double seconds, int32_t dx = 0, int32_t dy = 0, int32_t wheel = 0) {
    mouse.cursorX += dx;
    mouse.cursorY += dy;
    mouse.wheel += wheel;
    inputs.Update();
    clock.Advance(seconds);
    glLoadIdentity();
    camera.Update();
  }
  // Right-drag of (dx, dy) pixels in one frame that runs a tick.
  void drag(int32_t dx, int32_t dy) {
    mouse.right = 1;
    frame(0.03, dx, dy);
    mouse.right = 0;
  }

  HeadlessGl gl{64, 64};
  FakeKeyboard keyboard;
  FakeMouse mouse;
  TInputs inputs{keyboard, mouse};
  ManualClock clock{0};
  TCamera camera{inputs, clock};
};

TEST_F(CameraTest, StartsThirtyUnitsAwayAtPitchFortyYawTwentyLookingAtTheOrigin) {
  const long double r = 30 * std::cos(40 * kDegree);
  EXPECT_NEAR(camera.Eye.X, r * std::sin(20 * kDegree), 1e-15);
  EXPECT_NEAR(camera.Eye.Y, 30 * std::sin(40 * kDegree), 1e-15);
  EXPECT_NEAR(camera.Eye.Z, r * std::cos(20 * kDegree), 1e-15);
  EXPECT_NEAR(camera.Eye.X, 7.86, 0.01);
  EXPECT_NEAR(camera.Eye.Y, 19.28, 0.01);
  EXPECT_NEAR(camera.Eye.Z, 21.60, 0.01);
  EXPECT_EQ(camera.LastTick, 0.0);

  frame(0.001);
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  auto apply = [&](long double x, long double y, long double z, int row) {
    return m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
  };
  // The eye goes to the origin of view space and the target straight ahead, 30 away (GL
  // keeps its matrices in single precision).
  for (int row = 0; row < 3; ++row) {
    EXPECT_NEAR(apply(camera.Eye.X, camera.Eye.Y, camera.Eye.Z, row), 0, 1e-5);
  }
  EXPECT_NEAR(apply(0, 0, 0, 0), 0, 1e-5);
  EXPECT_NEAR(apply(0, 0, 0, 1), 0, 1e-5);
  EXPECT_NEAR(apply(0, 0, 0, 2), -30, 1e-5);
}

TEST_F(CameraTest, NoTickAtExactlyTwoHundredthsOfASecond) {
  mouse.right = 1;
  frame(0.02, 0, 10);
  EXPECT_EQ(camera.Pitch, ToRadians(40)) << "0.02 s is not more than 0.02 s";
  EXPECT_EQ(camera.Accum.X, 10);
  frame(0.0001);
  EXPECT_EQ(camera.Accum.X, 0);
  EXPECT_NEAR(camera.Pitch, ToRadians(38), 1e-15) << "10 pixels down lower the pitch 2 degrees";
  EXPECT_EQ(camera.LastTick, clock.Now());
}

TEST_F(CameraTest, InputOfSeveralFramesWithinATickIsSummedIntoOneStep) {
  mouse.right = 1;
  frame(0.005, 5, 3, 1);
  frame(0.005, 5, 3, 1);
  frame(0.005, 5, 3, 1);
  EXPECT_EQ(camera.Yaw, ToRadians(20));
  EXPECT_EQ(camera.Distance, 30);
  frame(0.01, 0, 0, 0);
  EXPECT_NEAR(camera.Velocity.X, 9 * 0.2L, 1e-15);
  EXPECT_NEAR(camera.Velocity.Y, 15 * 0.2L, 1e-15);
  EXPECT_NEAR(camera.Velocity.Z, 0.3L * 20, 1e-15);
  EXPECT_NEAR(camera.Yaw, ToRadians(17), 1e-15);
  EXPECT_NEAR(camera.Pitch, ToRadians(40 - 1.8L), 1e-15);
  EXPECT_NEAR(camera.Distance, 24, 1e-15) << "a wheel step up brings the eye 2 nearer";
  EXPECT_EQ(camera.Inertia, 0.75L);
}

TEST_F(CameraTest, MovementWithoutTheRightButtonIsNotKeptButTheWheelIs) {
  frame(0.01, 50, 50, 0);
  frame(0.01, 0, 0, -1);
  EXPECT_EQ(camera.Accum.X, 0);
  EXPECT_EQ(camera.Accum.Y, 0);
  EXPECT_NEAR(camera.Accum.Z, -0.1L, 1e-18);
}

TEST_F(CameraTest, CoastingGoesOnWhileTheButtonIsHeldStillAndANewDragReplacesIt) {
  drag(20, 0);
  const long double afterDrag = camera.Yaw;
  mouse.right = 1;  // held, not moving: nothing is gathered, so the idle ticks go on
  frame(0.03);
  EXPECT_NEAR(camera.Inertia, 0.75L * 0.9975L, 1e-18);
  EXPECT_NEAR(camera.Velocity.Y, 4 * 0.75L * 0.9975L, 1e-15);
  EXPECT_LT(camera.Yaw, afterDrag);
  drag(0, 10);
  EXPECT_EQ(camera.Velocity.X, 2);
  EXPECT_EQ(camera.Velocity.Y, 0) << "the new drag's velocity replaces the coasting one";
  EXPECT_EQ(camera.Inertia, 0.75L);
}

TEST_F(CameraTest, InertiaReachesZeroAtThe2002ndIdleTickAndTheEyeThenStays) {
  drag(0, 5);
  for (int tick = 1; tick <= 2001; ++tick) frame(0.03);
  EXPECT_GT(camera.Inertia, 0);
  frame(0.03);
  EXPECT_EQ(camera.Inertia, 0);
  EXPECT_TRUE(VecIsZero(camera.Velocity));
  const TVecteur eye = camera.Eye;
  const long double pitch = camera.Pitch;
  frame(0.03);
  frame(0.03);
  EXPECT_EQ(camera.Eye.X, eye.X);
  EXPECT_EQ(camera.Eye.Y, eye.Y);
  EXPECT_EQ(camera.Pitch, pitch);
}

TEST_F(CameraTest, DistanceIsClampedAtInputAndCoastingTicks) {
  struct Case {
    long double start;
    int32_t wheel;
    long double expected;
  };
  const Case cases[] = {{1, +1, 0.1L}, {999999, -1, 1000000}, {0.5L, +3, 0.1L}};
  for (const Case& c : cases) {
    camera.Distance = c.start;
    camera.Velocity = VecMake(0, 0, 0);
    frame(0.03, 0, 0, c.wheel);
    EXPECT_EQ(camera.Distance, c.expected) << "from " << static_cast<double>(c.start);
    for (int tick = 0; tick < 30; ++tick) frame(0.03);
    EXPECT_EQ(camera.Distance, c.expected)
        << "after coasting, from " << static_cast<double>(c.start);
  }
}

TEST_F(CameraTest, PitchStepsThatReachOrPassThePoleAreRefusedWhole) {
  struct Case {
    long double startDegrees;
    long double step;
    long double expectedDegrees;
  };
  const Case cases[] = {
      {89, -2, 89}, {89, -0.5L, 89.5L}, {0, -90, 0},
      {0, 90, 0},   {-89, 1.5L, -89},   {-89, 0.5L, -89.5L},
  };
  for (const Case& c : cases) {
    camera.Pitch = ToRadians(c.startDegrees);
    camera.Yaw = 0;
    camera.Distance = 30;
    camera.Orbit(c.step, 10, 5);
    EXPECT_NEAR(camera.Pitch, ToRadians(c.expectedDegrees), 1e-15)
        << static_cast<double>(c.startDegrees) << " stepped by " << static_cast<double>(c.step);
    EXPECT_NEAR(camera.Yaw, ToRadians(-10), 1e-15) << "the yaw of a refused call still applies";
    EXPECT_EQ(camera.Distance, 35);
    EXPECT_LT(std::fabs(camera.Pitch), ToRadians(90));
  }
}

TEST_F(CameraTest, YawIsNeverWrapped) {
  for (int turn = 0; turn < 100; ++turn) camera.Orbit(0, -360, 0);
  EXPECT_NEAR(camera.Yaw, ToRadians(20 + 36000), 1e-9);
  EXPECT_NEAR(camera.Eye.X, 7.86, 0.01);
  EXPECT_NEAR(camera.Eye.Z, 21.60, 0.01);
}

}  // namespace

// Shift with the wheel: a tenth of a plain step at the starting 30 units, in proportion to the
// distance, so a close look comes nearer by small steps; without Shift (Caps Lock or not) the
// wheel is as it always was.
TEST_F(CameraTest, ShiftWithTheWheelZoomsInFineStepsInProportionToTheDistance) {
  struct Case {
    long double from;
    bool shift;
    bool caps;
    long double afterInputTick;  // one notch nearer
  } const cases[] = {
      {30, false, false, 28},    // the plain step of 2, as before
      {30, false, true, 28},     // Caps Lock alone is no Shift
      {30, true, false, 29.8L},  // a tenth of it
      {3, true, false, 2.98L},   // a hundredth of a plain step at a tenth of the distance
      {0.2L, true, false, 0.2L - 0.2L / 150},
  };
  for (const Case& c : cases) {
    camera.Distance = c.from;
    camera.Velocity = VecMake(0, 0, 0);
    keyboard.down[vk::kShift] = c.shift;
    keyboard.capsLock = c.caps;
    frame(0.03, 0, 0, 1);
    EXPECT_NEAR(camera.Distance, c.afterInputTick, 1e-12) << c.from << (c.shift ? " shift" : "");
    keyboard.down[vk::kShift] = false;
    for (int k = 0; k < 200; ++k) frame(0.03);  // the coasting that follows
    const long double moved = c.from - camera.Distance;
    const long double share = moved / c.from;
    if (c.shift) {
      EXPECT_NEAR(share, 0.027, 0.003) << c.from;  // about 2.7 % of the way per notch
    } else {
      EXPECT_NEAR(moved, 8, 0.3);  // about 8 units with coasting
    }
  }
}
