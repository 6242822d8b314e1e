/*
 * Drives the GLFW window, mouse and keyboard classes against a live X display. The fixture starts
 * a session and opens a hidden window; its tests then query that window or wrap one in an input
 * class. The last test needs the opposite, so it hides DISPLAY and starts a session of its own.
 */
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/GlfwInput.h"
#include "platform/GlfwWindow.h"

namespace {

// The real GLFW host on the test run's X server (Xvfb, US keyboard map).
class GlfwHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs on a window that
    // did not open.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    ASSERT_TRUE(glfw.ok()) << glfw.Error();
    ASSERT_TRUE(window.Open(1024, 768, "Test Particules")) << window.Error();
  }

  // Declared before the window so that it is built first and destroyed last: GLFW's window calls
  // need an initialised library.
  GlfwSession glfw;
  GlfwWindow window{false};  // hidden: renders, gets no input
};

TEST_F(GlfwHostTest, WindowHasTheAskedSizeAStickyKeyboardAndACurrentContext) {
  int width = 0;
  int height = 0;
  window.GetSize(width, height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_EQ(glfwGetCurrentContext(), window.Handle());
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 24);
  EXPECT_EQ(glfwGetInputMode(window.Handle(), GLFW_STICKY_KEYS), GLFW_TRUE);
  EXPECT_TRUE(window.Error().empty());
}

TEST_F(GlfwHostTest, WindowOpenUntilAskedToClose) {
  GlfwMouse mouse(window);
  EXPECT_TRUE(mouse.WindowOpen());
  glfwSetWindowShouldClose(window.Handle(), GLFW_TRUE);
  EXPECT_FALSE(mouse.WindowOpen());
}

TEST_F(GlfwHostTest, CharacterTableComesFromTheLiveKeyboardMap) {
  GlfwKeyboard keyboard(window);
  keyboard.Refresh();
  struct Case {
    char character;
    uint16_t expected;
  };
  // The low byte is the virtual key and the high byte the modifiers, 1 for Shift: '-' and '_'
  // share key 0xBD and give 0x00BD and 0x01BD.
  const Case cases[] = {{'a', 0x0041}, {'A', 0x0141}, {'x', 0x0058}, {'X', 0x0158},
                        {'1', 0x0031}, {'!', 0x0131}, {' ', 0x0020}, {'-', 0x00BD},
                        {'_', 0x01BD}, {'+', 0x01BB}, {'~', 0x01C0}, {'/', 0x00BF}};
  for (const Case& c : cases) {
    EXPECT_EQ(keyboard.TranslateChar(static_cast<uint8_t>(c.character)), c.expected)
        << "'" << c.character << "'";
  }
  EXPECT_EQ(keyboard.TranslateChar(0xE9), 0xFFFF) << "no key of a US map types e-acute";
  EXPECT_EQ(keyboard.KeyStateWord(vk::kEscape), 0) << "a hidden window has no key down";
}

TEST_F(GlfwHostTest, MouseReadsNothingBeforeTheWindowOpens) {
  GlfwWindow closed;
  GlfwMouse mouse(closed);
  GlfwKeyboard keyboard(closed);
  // Starting from -1 shows that CursorPos writes zeros rather than leaving its arguments alone.
  int32_t x = -1;
  int32_t y = -1;
  mouse.CursorPos(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(mouse.WindowOpen());
  keyboard.Refresh();
  EXPECT_EQ(keyboard.TranslateChar('a'), 0xFFFF);
}

// Unsets an environment variable for the life of the object and puts it back afterwards, so
// the tests after it, in any order, find the environment as it was.
class UnsetVariable {
 public:
  explicit UnsetVariable(const char* name) : name_(name) {
    // The text is copied because getenv's pointer may not survive unsetenv. A variable that was
    // not set leaves saved_ empty and stays unset afterwards.
    if (const char* value = std::getenv(name)) saved_ = value;
    unsetenv(name);
  }
  ~UnsetVariable() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
  }
  UnsetVariable(const UnsetVariable&) = delete;
  UnsetVariable& operator=(const UnsetVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(GlfwSession, WithoutADisplayFailsWithGlfwsOwnReason) {
  UnsetVariable noDisplay("DISPLAY");
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
  // Built once DISPLAY is gone and destroyed before it is put back, since locals go in reverse
  // order.
  GlfwSession glfw;
  EXPECT_FALSE(glfw.ok());
  EXPECT_EQ(glfw.Error(), "X11: The DISPLAY environment variable is missing");
}

}  // namespace
