/*
 * Drives the scene through whole frames on an off-screen context and checks the pixels, GL state
 * and counters that result. Tests build a scene on the fixture's fakes, change a key or the
 * window, then call frame(), which updates the inputs, advances the clock and draws, so a changed
 * fake takes effect at the next frame. The loop tests hand the scene to RunLoop instead and count
 * window swaps to learn how many passes ran.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/OGL.h"
#include "app/Program.h"
#include "platform/HeadlessGl.h"
#include "tests/platform/FakeHosts.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The bytes are promoted to int before the subtraction, so a channel below 128 gives a negative
// difference rather than wrapping; 126 to 130 passes.
bool isGrey(const std::array<uint8_t, 4>& p) {
  return std::abs(p[0] - 128) <= 2 && std::abs(p[1] - 128) <= 2 && std::abs(p[2] - 128) <= 2;
}
bool isWhite(const std::array<uint8_t, 4>& p) {
  return p[0] >= 253 && p[1] >= 253 && p[2] >= 253;
}

// The scene on an off-screen context, with fake input and a hand-stepped clock. GLUT still
// wants an X display for glutInit, which the test run provides.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.ok()) << gl.error();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GLUT needs an X display";
  }

  std::unique_ptr<TOGL> create() {
    auto scene = TOGL::Create(window, inputs, clock);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a void function.
    EXPECT_NE(scene, nullptr);
    return scene;
  }
  void frame(TOGL& scene) {
    inputs.Update();
    clock.Advance(0.03);
    scene.Frame();
  }
  GLint polygonMode() const {
    // GL writes two values for this query, front then back, so the array needs both places though
    // only the front one is returned.
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return modes[0];
  }

  // Order matters: members are built downwards and destroyed upwards, so the context outlives the
  // rest, and the two fakes exist before inputs binds to them.
  HeadlessGl gl{kWidth, kHeight};
  FakeWindow window;
  FakeKeyboard keyboard;
  FakeMouse mouse;
  TInputs inputs{keyboard, mouse};
  ManualClock clock{0};
};

TEST_F(SceneTest, OpensTheNamedWindowAndStartsInNormalMode) {
  auto scene = create();
  EXPECT_EQ(window.openedWidth, kWidth);
  EXPECT_EQ(window.openedHeight, kHeight);
  EXPECT_EQ(window.openedTitle, "Test Particules");
  EXPECT_EQ(scene->DebugMode, 0);
  ASSERT_NE(scene->Camera, nullptr);
  EXPECT_EQ(&scene->Camera->Inputs, &inputs);
}

TEST_F(SceneTest, OneFrameIsGreyWithWhiteCubeLinesAtTheCentre) {
  auto scene = create();
  frame(*scene);
  EXPECT_EQ(window.swaps, 1);
  EXPECT_EQ(window.polls, 1) << "events are polled after the swap";
  const std::vector<uint8_t> pixels = gl.ReadAll();
  auto at = [&](int x, int y) {
    // Four bytes a pixel, row after row: (5, 5) starts at byte (5 * 1024 + 5) * 4 = 20500.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
    return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  int whiteInside = 0;
  int otherOutside = 0;
  int otherInside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The strict bounds keep x from 453 to 571 and y from 325 to 443, so the point 80 rows from
      // the middle tested below counts as outside.
      const bool centre = std::abs(x - kWidth / 2) < 60 && std::abs(y - kHeight / 2) < 60;
      const auto p = at(x, y);
      if (centre && isWhite(p)) ++whiteInside;
      if (!centre && !isGrey(p)) ++otherOutside;
      if (centre && !isGrey(p) && !isWhite(p)) ++otherInside;
    }
  }
  EXPECT_GT(whiteInside, 200) << "the outlines of two cubes";
  EXPECT_EQ(otherOutside, 0) << "everything away from the cubes is the grey background";
  EXPECT_EQ(otherInside, 0) << "lines are white, with no shading";
  EXPECT_TRUE(isGrey(at(512, 384 - 80)));
  EXPECT_TRUE(isGrey(at(5, 5)));
}

TEST_F(SceneTest, TheXKeyTogglesThePolygonModeOncePerPress) {
  auto scene = create();
  frame(*scene);
  EXPECT_EQ(polygonMode(), GL_FILL);
  keyboard.down['X'] = true;
  frame(*scene);
  EXPECT_EQ(scene->DebugMode, 1);
  EXPECT_EQ(polygonMode(), GL_LINE);
  frame(*scene);  // held: the counter reads 2
  EXPECT_EQ(scene->DebugMode, 1);
  // A frame with the key up must come between the presses, or the second would only continue the
  // hold and toggle nothing.
  keyboard.down['X'] = false;
  frame(*scene);
  EXPECT_EQ(polygonMode(), GL_LINE);
  keyboard.down['X'] = true;
  frame(*scene);
  EXPECT_EQ(scene->DebugMode, 0);
  EXPECT_EQ(polygonMode(), GL_FILL);
}

TEST_F(SceneTest, ShiftedOrCapsLockedXIsAnotherCharacterAndDoesNotToggle) {
  auto scene = create();
  keyboard.down['X'] = true;
  keyboard.capsLock = true;
  frame(*scene);
  EXPECT_EQ(scene->DebugMode, 0);
  // The key table did count the press, so it is the character that kept the mode unchanged, not a
  // missed key.
  EXPECT_EQ(inputs.Clavier->KeyState('X'), 1);
}

// The box round the white cube lines of the last frame.
struct Box {
  // Starts inside out so that the first white pixel sets all four sides. With none found, width()
  // is -1 - 1024 + 1 = -1024, which the test's check for more than 10 rejects.
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Box whiteBox(const std::vector<uint8_t>& pixels) {
  Box box;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
      if (!isWhite({p[0], p[1], p[2], p[3]})) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Half as wide a window gives the frame's perspective half the aspect ratio, while the picture
// still fills the first viewport: the cubes are drawn twice as wide and no taller.
TEST_F(SceneTest, ProjectionFollowsAResizeWhileTheViewportKeepsTheFirstSize) {
  auto scene = create();
  frame(*scene);
  const Box before = whiteBox(gl.ReadAll());
  ASSERT_GT(before.width(), 10);
  window.width = 512;
  frame(*scene);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kWidth);
  EXPECT_EQ(viewport[3], kHeight);
  const Box after = whiteBox(gl.ReadAll());
  // The aspect ratio falls from 1024 / 768 to 512 / 768 over an unchanged viewport, which doubles
  // the width; the margin allows for edges rounded to whole pixels.
  EXPECT_NEAR(after.width(), 2 * before.width(), 3);
  EXPECT_NEAR(after.height(), before.height(), 1);
}

TEST_F(SceneTest, AWindowThatCannotOpenGivesNoSceneAndNoGlCall) {
  window.opens = false;
  // A marker colour set beforehand: finding it unchanged afterwards shows that the failed Create
  // did not set the clear colour.
  glClearColor(0.25f, 0.25f, 0.25f, 1);
  EXPECT_EQ(TOGL::Create(window, inputs, clock), nullptr);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.25f);
  EXPECT_EQ(window.sizeQueries, 0);
}

TEST_F(SceneTest, EscapeDownAtTheFirstPollEndsTheLoopAfterOneFrame) {
  auto scene = create();
  keyboard.down[vk::kEscape] = true;
  RunLoop(inputs, *scene);
  EXPECT_EQ(window.swaps, 1);
}

// The loop's own ways out are the only ones: a fake that closes the window after some
// frames keeps these tests finite when Escape must not count.
class ClosingMouse final : public MouseHost {
 public:
  ClosingMouse(FakeWindow& window, int framesOpen) : window_(window), framesOpen_(framesOpen) {}
  void CursorPos(int32_t& x, int32_t& y) override { x = y = 0; }
  uint8_t Button(int) override { return 0; }
  int32_t Wheel() override { return 0; }
  void SetWheel(int32_t) override {}
  // Open is judged by frames already swapped, not by time, so the number of passes is exact.
  bool WindowOpen() override { return window_.swaps < framesOpen_; }

 private:
  FakeWindow& window_;
  int framesOpen_;
};

TEST_F(SceneTest, ClosingTheWindowEndsTheLoopAfterTheNextPassItsFrameStillDrawn) {
  ClosingMouse closing(window, 3);
  TInputs closingInputs(keyboard, closing);
  auto scene = TOGL::Create(window, closingInputs, clock);
  ASSERT_NE(scene, nullptr);
  RunLoop(closingInputs, *scene);
  // After the third swap the next update finds the window closed and sets Quit, but that pass
  // still draws, making four.
  EXPECT_EQ(window.swaps, 4);
  EXPECT_EQ(closingInputs.Quit, 1);
}

TEST_F(SceneTest, EscapeDoesNotEndTheLoopWithAModifierOrCapsLock) {
  struct Case {
    const char* name;
    uint8_t modifierKey;
    bool caps;
  };
  const Case cases[] = {{"Ctrl", vk::kControl, false},
                        {"Alt", vk::kMenu, false},
                        {"Shift", vk::kShift, false},
                        {"Caps Lock", 0, true}};
  for (const Case& c : cases) {
    // Fresh fakes for each case: the swap count restarts at 0 and no key stays down from the case
    // before.
    FakeWindow counting;
    FakeKeyboard keys;
    ClosingMouse closing(counting, 5);
    TInputs closingInputs(keys, closing);
    auto scene = TOGL::Create(counting, closingInputs, clock);
    ASSERT_NE(scene, nullptr);
    keys.down[vk::kEscape] = true;
    // Caps Lock has no key to hold here, so its 0 skips this line and the flag below does the
    // work.
    if (c.modifierKey) keys.down[c.modifierKey] = true;
    keys.capsLock = c.caps;
    RunLoop(closingInputs, *scene);
    EXPECT_EQ(counting.swaps, 6) << c.name << ": only the window's closing ends it";
  }
}

}  // namespace
