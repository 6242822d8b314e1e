// The GLFW keys that stand for each virtual-key code on this host. A code may stand for several
// keys (both Shifts) or for none (Select).
#pragma once

#include <cstdint>
#include <span>

#include "platform/KeyboardHost.h"

// The GLFW keys of a virtual-key code; empty when none stands for it.
std::span<const int> GlfwKeysOf(uint8_t virtualKey);

// The virtual-key code of a GLFW key, 0 when it has none.
uint8_t VirtualKeyOf(int glfwKey);
