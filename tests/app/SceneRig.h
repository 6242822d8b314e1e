// The scene on an off-screen context, with fake hosts and a clock stepped by hand: what the
// tests that drive TOGL through its keys share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/OGL.h"
#include "input/Inputs.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "tests/platform/FakeHosts.h"

struct SceneRig {
  // Call from SetUp: a failure there keeps the test body from running.
  void OpenScene() {
    ASSERT_TRUE(gl.ok()) << gl.error();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GLUT needs an X display";
    scene = TOGL::Create(window, inputs, clock);
    ASSERT_NE(scene, nullptr);
  }

  // One pass of the loop, 0.03 s after the one before.
  void frame() {
    inputs.Update();
    clock.Advance(0.03);
    scene->Frame();
  }

  // A key pressed for one frame and let go in the next.
  void press(uint8_t virtualKey) {
    keyboard.down[virtualKey] = true;
    frame();
    keyboard.down[virtualKey] = false;
    frame();
  }

  HeadlessGl gl{1024, 768};
  FakeWindow window;
  FakeKeyboard keyboard;
  FakeMouse mouse;
  TInputs inputs{keyboard, mouse};
  ManualClock clock{0};
  std::unique_ptr<TOGL> scene;
};
