// Raw keyboard input for the keyboard end-to-end tests, by X keycode so that the layout
// decides what a key types (xdotool looks key names up in the keymap and may remap keys).
//   tp_keytool COMMAND...   runs the commands in order:
//     down KEYCODE | up KEYCODE | tap KEYCODE    press and/or release the key
//     group N                                    lock the keyboard in group N (0 to 3)
//     focus WINDOW-ID|root                       give that window the keyboard focus
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

void key(Display* display, const char* code, bool down) {
  XTestFakeKeyEvent(display, static_cast<unsigned>(std::atoi(code)), down ? True : False, 0);
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<Display, CloseDisplay> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    const char* command = argv[i];
    const bool hasArgument = i + 1 < argc;
    if (hasArgument && std::strcmp(command, "down") == 0) {
      key(display.get(), argv[++i], true);
    } else if (hasArgument && std::strcmp(command, "up") == 0) {
      key(display.get(), argv[++i], false);
    } else if (hasArgument && std::strcmp(command, "tap") == 0) {
      key(display.get(), argv[i + 1], true);
      key(display.get(), argv[++i], false);
    } else if (hasArgument && std::strcmp(command, "focus") == 0) {
      const char* id = argv[++i];
      const Window window = std::strcmp(id, "root") == 0 ? DefaultRootWindow(display.get())
                                                         : std::strtoul(id, nullptr, 10);
      XSetInputFocus(display.get(), window, RevertToPointerRoot, CurrentTime);
      XSync(display.get(), False);
    } else if (hasArgument && std::strcmp(command, "group") == 0) {
      XkbLockGroup(display.get(), XkbUseCoreKbd, static_cast<unsigned>(std::atoi(argv[++i])));
      XSync(display.get(), False);
    } else {
      std::fprintf(stderr, "usage: %s {down|up|tap KEYCODE | group N | focus ID|root}...\n",
                   argv[0]);
      return 2;
    }
  }
  return 0;
}
