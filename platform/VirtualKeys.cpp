/*
 * Translates between virtual-key codes and GLFW keys, both ways, from the one table kPairs.
 * GlfwKeysOf finds a code's run of pairs by binary search and returns the same stretch of kKeys, a
 * parallel array built at compile time. VirtualKeyOf searches the table in the other direction,
 * from first pair to last. A new key needs just a new pair, put in its place by code.
 */
#include "platform/VirtualKeys.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct KeyPair {
  uint8_t virtualKey;
  int glfwKey;
};

// Sorted by virtual-key code; codes with two keys list both, one after the other.
constexpr KeyPair kPairs[] = {
    {vk::kBack, GLFW_KEY_BACKSPACE},
    {vk::kTab, GLFW_KEY_TAB},
    {vk::kReturn, GLFW_KEY_ENTER},
    {vk::kReturn, GLFW_KEY_KP_ENTER},
    {vk::kShift, GLFW_KEY_LEFT_SHIFT},
    {vk::kShift, GLFW_KEY_RIGHT_SHIFT},
    {vk::kControl, GLFW_KEY_LEFT_CONTROL},
    {vk::kControl, GLFW_KEY_RIGHT_CONTROL},
    {vk::kMenu, GLFW_KEY_LEFT_ALT},
    {vk::kMenu, GLFW_KEY_RIGHT_ALT},
    {0x13, GLFW_KEY_PAUSE},
    {vk::kCapital, GLFW_KEY_CAPS_LOCK},
    {vk::kEscape, GLFW_KEY_ESCAPE},
    {0x20, GLFW_KEY_SPACE},
    {0x21, GLFW_KEY_PAGE_UP},
    {0x22, GLFW_KEY_PAGE_DOWN},
    {0x23, GLFW_KEY_END},
    {0x24, GLFW_KEY_HOME},
    {0x25, GLFW_KEY_LEFT},
    {0x26, GLFW_KEY_UP},
    {0x27, GLFW_KEY_RIGHT},
    {0x28, GLFW_KEY_DOWN},
    // 0x29 Select, 0x2A Print, 0x2B Execute and 0x2F Help have no key here.
    {0x2C, GLFW_KEY_PRINT_SCREEN},
    {0x2D, GLFW_KEY_INSERT},
    {0x2E, GLFW_KEY_DELETE},
    {0x30, GLFW_KEY_0},
    {0x31, GLFW_KEY_1},
    {0x32, GLFW_KEY_2},
    {0x33, GLFW_KEY_3},
    {0x34, GLFW_KEY_4},
    {0x35, GLFW_KEY_5},
    {0x36, GLFW_KEY_6},
    {0x37, GLFW_KEY_7},
    {0x38, GLFW_KEY_8},
    {0x39, GLFW_KEY_9},
    {0x41, GLFW_KEY_A},
    {0x42, GLFW_KEY_B},
    {0x43, GLFW_KEY_C},
    {0x44, GLFW_KEY_D},
    {0x45, GLFW_KEY_E},
    {0x46, GLFW_KEY_F},
    {0x47, GLFW_KEY_G},
    {0x48, GLFW_KEY_H},
    {0x49, GLFW_KEY_I},
    {0x4A, GLFW_KEY_J},
    {0x4B, GLFW_KEY_K},
    {0x4C, GLFW_KEY_L},
    {0x4D, GLFW_KEY_M},
    {0x4E, GLFW_KEY_N},
    {0x4F, GLFW_KEY_O},
    {0x50, GLFW_KEY_P},
    {0x51, GLFW_KEY_Q},
    {0x52, GLFW_KEY_R},
    {0x53, GLFW_KEY_S},
    {0x54, GLFW_KEY_T},
    {0x55, GLFW_KEY_U},
    {0x56, GLFW_KEY_V},
    {0x57, GLFW_KEY_W},
    {0x58, GLFW_KEY_X},
    {0x59, GLFW_KEY_Y},
    {0x5A, GLFW_KEY_Z},
    {0x5B, GLFW_KEY_LEFT_SUPER},
    {0x5C, GLFW_KEY_RIGHT_SUPER},
    {0x5D, GLFW_KEY_MENU},
    {0x60, GLFW_KEY_KP_0},
    {0x61, GLFW_KEY_KP_1},
    {0x62, GLFW_KEY_KP_2},
    {0x63, GLFW_KEY_KP_3},
    {0x64, GLFW_KEY_KP_4},
    {0x65, GLFW_KEY_KP_5},
    {0x66, GLFW_KEY_KP_6},
    {0x67, GLFW_KEY_KP_7},
    {0x68, GLFW_KEY_KP_8},
    {0x69, GLFW_KEY_KP_9},
    {0x6A, GLFW_KEY_KP_MULTIPLY},
    {0x6B, GLFW_KEY_KP_ADD},
    // 0x6C, the keypad separator, has no key here.
    {0x6D, GLFW_KEY_KP_SUBTRACT},
    {0x6E, GLFW_KEY_KP_DECIMAL},
    {0x6F, GLFW_KEY_KP_DIVIDE},
    {0x70, GLFW_KEY_F1},
    {0x71, GLFW_KEY_F2},
    {0x72, GLFW_KEY_F3},
    {0x73, GLFW_KEY_F4},
    {0x74, GLFW_KEY_F5},
    {0x75, GLFW_KEY_F6},
    {0x76, GLFW_KEY_F7},
    {0x77, GLFW_KEY_F8},
    {0x78, GLFW_KEY_F9},
    {0x79, GLFW_KEY_F10},
    {0x7A, GLFW_KEY_F11},
    {0x7B, GLFW_KEY_F12},
    {0x7C, GLFW_KEY_F13},
    {0x7D, GLFW_KEY_F14},
    {0x7E, GLFW_KEY_F15},
    {0x7F, GLFW_KEY_F16},
    {0x80, GLFW_KEY_F17},
    {0x81, GLFW_KEY_F18},
    {0x82, GLFW_KEY_F19},
    {0x83, GLFW_KEY_F20},
    {0x84, GLFW_KEY_F21},
    {0x85, GLFW_KEY_F22},
    {0x86, GLFW_KEY_F23},
    {0x87, GLFW_KEY_F24},
    {0x90, GLFW_KEY_NUM_LOCK},
    {0x91, GLFW_KEY_SCROLL_LOCK},
    {0xBA, GLFW_KEY_SEMICOLON},
    {0xBB, GLFW_KEY_EQUAL},
    {0xBC, GLFW_KEY_COMMA},
    {0xBD, GLFW_KEY_MINUS},
    {0xBE, GLFW_KEY_PERIOD},
    {0xBF, GLFW_KEY_SLASH},
    {0xC0, GLFW_KEY_GRAVE_ACCENT},
    {0xDB, GLFW_KEY_LEFT_BRACKET},
    {0xDC, GLFW_KEY_BACKSLASH},
    {0xDD, GLFW_KEY_RIGHT_BRACKET},
    {0xDE, GLFW_KEY_APOSTROPHE},
    {0xE2, GLFW_KEY_WORLD_1},
};

// The binary search in GlfwKeysOf relies on this order, so a pair added out of place stops the
// build. Equal codes may stand side by side, as both Shifts do.
static_assert(std::ranges::is_sorted(kPairs, {}, &KeyPair::virtualKey));

// The GLFW keys column of kPairs, so that a code's keys can be handed out as one span.
constexpr auto kKeys = [] {
  // Sized from kPairs and filled in its order, so index i means the same pair in both arrays.
  std::array<int, std::size(kPairs)> keys{};
  std::ranges::transform(kPairs, keys.begin(), &KeyPair::glfwKey);
  return keys;
}();

}  // namespace

std::span<const int> GlfwKeysOf(uint8_t virtualKey) {
  // For 0x10 the range covers pairs 4 and 5, so the result is kKeys from 4, two long: left and
  // right Shift. For 0x29, which has no pair, first equals last and the span is empty. A code
  // above the last one gives begin equal to the table's size, which subspan still accepts with a
  // length of 0. The span points into static storage, so it stays valid after the return.
  const auto [first, last] = std::ranges::equal_range(kPairs, virtualKey, {}, &KeyPair::virtualKey);
  const auto begin = static_cast<size_t>(first - std::begin(kPairs));
  return std::span<const int>(kKeys).subspan(begin, static_cast<size_t>(last - first));
}

uint8_t VirtualKeyOf(int glfwKey) {
  // The table is not ordered by GLFW key, hence the linear search. Keys that share a code come
  // back as the same one: Enter and keypad Enter both give 0x0D. No pair uses code 0, so 0 can
  // stand for a key that is not in the table, GLFW_KEY_UNKNOWN included.
  const auto* found = std::ranges::find(kPairs, glfwKey, &KeyPair::glfwKey);
  return found == std::end(kPairs) ? 0 : found->virtualKey;
}
