// Two things the end-to-end tests need of the X server that xdotool does not do:
//   tp_xtool close WINDOW-ID     asks the window to close as a window manager's close button
//                                does (a WM_DELETE_WINDOW client message)
//   tp_xtool digest X Y W H      prints a hash of that area of the screen; fast enough to
//                                sample a moving picture many times a second
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

int closeWindow(Display* display, const char* id) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::strtoul(id, nullptr, 10);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XSync(display, False);
  return sent ? 0 : 1;
}

int digest(Display* display, char** area) {
  const int x = std::atoi(area[0]);
  const int y = std::atoi(area[1]);
  const unsigned width = static_cast<unsigned>(std::atoi(area[2]));
  const unsigned height = static_cast<unsigned>(std::atoi(area[3]));
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (!image) return 1;
  uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (unsigned row = 0; row < height; ++row) {
    for (unsigned column = 0; column < width; ++column) {
      hash = (hash ^ XGetPixel(image, static_cast<int>(column), static_cast<int>(row))) *
             1099511628211ULL;
    }
  }
  XDestroyImage(image);
  std::printf("%016llx\n", static_cast<unsigned long long>(hash));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
  const bool hash = argc == 6 && std::strcmp(argv[1], "digest") == 0;
  if (!close && !hash) {
    std::fprintf(stderr, "usage: %s close WINDOW-ID | digest X Y W H\n", argv[0]);
    return 2;
  }
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  return close ? closeWindow(display.get(), argv[2]) : digest(display.get(), argv + 2);
}
