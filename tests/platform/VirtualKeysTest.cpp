/*
 * Checks the mapping between virtual-key codes and GLFW keys in both directions. The first test
 * compares the keys found for a code with expected lists; the second sends each key found back
 * through VirtualKeyOf and expects the code it came from.
 */
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/VirtualKeys.h"

namespace {

// Copied into a vector so that EXPECT_EQ compares order too: left before right, main Enter before
// the keypad's.
std::vector<int> keysOf(uint8_t virtualKey) {
  const auto keys = GlfwKeysOf(virtualKey);
  return {keys.begin(), keys.end()};
}

TEST(VirtualKeys, EachCodeTheTableAsksForHasItsKeys) {
  EXPECT_EQ(keysOf(vk::kShift), (std::vector{GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT}));
  EXPECT_EQ(keysOf(vk::kControl), (std::vector{GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL}));
  EXPECT_EQ(keysOf(vk::kMenu), (std::vector{GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT}));
  EXPECT_EQ(keysOf(vk::kReturn), (std::vector{GLFW_KEY_ENTER, GLFW_KEY_KP_ENTER}));
  EXPECT_EQ(keysOf(vk::kEscape), std::vector{GLFW_KEY_ESCAPE});
  EXPECT_EQ(keysOf(vk::kBack), std::vector{GLFW_KEY_BACKSPACE});
  EXPECT_EQ(keysOf(vk::kTab), std::vector{GLFW_KEY_TAB});
  EXPECT_EQ(keysOf(vk::kCapital), std::vector{GLFW_KEY_CAPS_LOCK});
  for (int f = 0; f < 24; ++f) {
    EXPECT_EQ(keysOf(static_cast<uint8_t>(vk::kF1 + f)), std::vector{GLFW_KEY_F1 + f})
        << "F" << f + 1;
  }
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(keysOf(static_cast<uint8_t>('0' + d)), std::vector{GLFW_KEY_0 + d});
    EXPECT_EQ(keysOf(static_cast<uint8_t>(vk::kNumpad0 + d)), std::vector{GLFW_KEY_KP_0 + d});
  }
  for (int l = 0; l < 26; ++l) {
    EXPECT_EQ(keysOf(static_cast<uint8_t>('A' + l)), std::vector{GLFW_KEY_A + l});
  }
  // Listed in the order of the codes from kPrior up, which is not GLFW's own numbering: kPrior + 2
  // is End.
  const int navigation[] = {GLFW_KEY_PAGE_UP, GLFW_KEY_PAGE_DOWN, GLFW_KEY_END,   GLFW_KEY_HOME,
                            GLFW_KEY_LEFT,    GLFW_KEY_UP,        GLFW_KEY_RIGHT, GLFW_KEY_DOWN};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(keysOf(static_cast<uint8_t>(vk::kPrior + i)), std::vector{navigation[i]});
  }
  EXPECT_EQ(keysOf(0x2D), std::vector{GLFW_KEY_INSERT});
  EXPECT_EQ(keysOf(0x2E), std::vector{GLFW_KEY_DELETE});
  EXPECT_EQ(keysOf(vk::kMultiply), std::vector{GLFW_KEY_KP_MULTIPLY});
  EXPECT_EQ(keysOf(vk::kMultiply + 5), std::vector{GLFW_KEY_KP_DIVIDE});
  EXPECT_TRUE(keysOf(0x29).empty()) << "Select has no key";
  EXPECT_TRUE(keysOf(0xFF).empty());
}

TEST(VirtualKeys, KeysMapBackToTheirCode) {
  // An int, because a uint8_t would wrap from 255 to 0 and never end the loop. A key listed under
  // two codes would fail for one of them.
  for (int code = 0; code < 256; ++code) {
    for (int key : GlfwKeysOf(static_cast<uint8_t>(code))) EXPECT_EQ(VirtualKeyOf(key), code);
  }
  EXPECT_EQ(VirtualKeyOf(GLFW_KEY_SEMICOLON), 0xBA);
  EXPECT_EQ(VirtualKeyOf(GLFW_KEY_F25), 0);
  // GLFW_KEY_UNKNOWN is -1, so the lookup has to cope with a negative key.
  EXPECT_EQ(VirtualKeyOf(GLFW_KEY_UNKNOWN), 0);
}

}  // namespace
