// The key table on the real keyboard host, in a visible window that draws nothing: for the
// keyboard end-to-end tests, which press keys by their X keycodes under several layouts.
//   tp_keyprobe CODE...   prints "0 ready" after the first poll, then "POLL CODE" at each
//                         poll where the hold counter of one of the codes reads 1, and
//                         "POLL CODE up after N polls" at each poll where it falls to 0 from
//                         N, and "POLL focus in" or "POLL focus out" when GLFW sees the window
//                         gain or lose the focus; runs until its window is closed or killed
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "input/Clavier.h"
#include "platform/GlfwInput.h"
#include "platform/GlfwWindow.h"

int main(int argc, char** argv) {
  std::vector<int32_t> codes;
  for (int i = 1; i < argc; ++i) codes.push_back(std::atoi(argv[i]));
  GlfwSession glfw;
  GlfwWindow window;
  if (!glfw.ok() || !window.Open(1024, 768, "Key Probe")) {
    std::fprintf(stderr, "tp_keyprobe: no window: %s%s\n", glfw.Error().c_str(),
                 window.Error().c_str());
    return 1;
  }
  GlfwKeyboard keyboard(window);
  GlfwMouse mouse(window);
  TClavier table(keyboard);
  std::vector<int32_t> before(codes.size(), 0);
  int focused = glfwGetWindowAttrib(window.Handle(), GLFW_FOCUSED);
  for (long poll = 1; mouse.WindowOpen(); ++poll) {
    table.Update();
    const int focusedNow = glfwGetWindowAttrib(window.Handle(), GLFW_FOCUSED);
    if (focusedNow != focused) std::printf("%ld focus %s\n", poll, focusedNow ? "in" : "out");
    focused = focusedNow;
    for (size_t i = 0; i < codes.size(); ++i) {
      const int32_t counter = table.KeyState(codes[i]);
      if (counter == 1) std::printf("%ld %d\n", poll, codes[i]);
      if (counter == 0 && before[i] > 0) {
        std::printf("%ld %d up after %d polls\n", poll, codes[i], before[i]);
      }
      before[i] = counter;
    }
    if (poll == 1) std::printf("0 ready\n");
    std::fflush(stdout);
    window.SwapBuffers();
    glfwWaitEventsTimeout(0.002);  // a probe need not keep a processor busy
  }
  return 0;
}
