#include "platform/GlfwInput.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cmath>

#include "platform/VirtualKeys.h"

namespace {

constexpr unsigned kLevels = 4;
// Levels 0 to 3 of a group are no modifier, Shift, AltGr and Shift+AltGr; AltGr is given as
// Ctrl+Alt, as the key table knows no modifier of its own for it.
constexpr uint16_t kModifiersOfLevel[kLevels] = {0, 1, 6, 7};

// The group a key uses when the keyboard is in the given group: a key with fewer groups
// brings the group into its own range as its keymap entry says.
unsigned effectiveGroup(XkbDescPtr xkb, unsigned keycode, unsigned group) {
  const unsigned groups = XkbKeyNumGroups(xkb, keycode);
  if (group < groups) return group;
  const unsigned char info = XkbKeyGroupInfo(xkb, keycode);
  switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
      return groups - 1;
    case XkbRedirectIntoRange: {
      const unsigned target = XkbOutOfRangeGroupNumber(info);
      return target < groups ? target : 0;
    }
    default:
      return group % groups;
  }
}

// NoSymbol when the key has no such group or level.
KeySym symbolAt(XkbDescPtr xkb, unsigned keycode, unsigned group, unsigned level) {
  if (keycode < xkb->min_key_code || keycode > xkb->max_key_code) return NoSymbol;
  if (XkbKeyNumGroups(xkb, keycode) == 0) return NoSymbol;
  const unsigned g = effectiveGroup(xkb, keycode, group);
  if (level >= XkbKeyGroupWidth(xkb, keycode, g)) return NoSymbol;
  return XkbKeySymEntry(xkb, keycode, level, g);
}

// Latin-1 key symbols are their own character codes.
bool isLatin1(KeySym symbol) {
  return (symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF);
}

}  // namespace

struct GlfwKeyboard::Connection {
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
  Display* display = nullptr;
  int xkbEvent = 0;  // event code of XKB's events on this connection
};

GlfwKeyboard::GlfwKeyboard(GlfwWindow& window) : window_(window) {
  for (auto& table : characters_) table.fill(kNoKey);
}

GlfwKeyboard::~GlfwKeyboard() = default;

void GlfwKeyboard::Refresh() {
  down_.fill(false);
  if (!connection_ && !attach()) return;
  readEvents();
  if (keymapChanged_) buildCharacterTables();
  const std::bitset<256> keys = held_ | pressed_;
  pressed_.reset();
  if (keys.none()) return;
  for (unsigned code = 0; code < keys.size(); ++code) {
    if (!keys[code]) continue;
    down_[virtualKeyOf_[code]] = true;
    if (levelThree_[group_][code]) down_[vk::kControl] = down_[vk::kMenu] = true;
  }
  down_[0] = false;  // keys with no virtual-key code
}

// Once the window exists: a connection of our own to its server, listening to the window's
// key and focus events and to the keyboard's keymap and state changes, then the keys, locks
// and keymap as they stand. Events are asked for before the state is read, so no change
// falls between the two.
bool GlfwKeyboard::attach() {
  if (attachFailed_ || !window_.Handle()) return false;
  auto connection = std::make_unique<Connection>();
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  int error = 0;
  int reason = 0;
  connection->display = XkbOpenDisplay(DisplayString(glfwGetX11Display()), &connection->xkbEvent,
                                       &error, &major, &minor, &reason);
  if (!connection->display) {
    attachFailed_ = true;
    return false;
  }
  Display* display = connection->display;
  XSelectInput(display, glfwGetX11Window(window_.Handle()),
               KeyPressMask | KeyReleaseMask | FocusChangeMask);
  constexpr unsigned long kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(display, XkbUseCoreKbd, kMapEvents | XkbStateNotifyMask,
                  kMapEvents | XkbStateNotifyMask);
  constexpr unsigned long kStateDetails = XkbGroupStateMask | XkbModifierLockMask;
  XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, kStateDetails, kStateDetails);
  // A held key then gives one press and one release, not a release and press per repeat.
  XkbSetDetectableAutoRepeat(display, True, nullptr);
  connection_ = std::move(connection);
  mapVirtualKeys();
  readLockState();
  buildCharacterTables();
  readHeldKeys();
  return true;
}

// GLFW names keys by their place on the keyboard, whatever the layout, so its scancodes
// give each X keycode its virtual-key code once and for all.
void GlfwKeyboard::mapVirtualKeys() {
  virtualKeyOf_.fill(0);
  for (int key = GLFW_KEY_SPACE; key <= GLFW_KEY_LAST; ++key) {
    const uint8_t virtualKey = VirtualKeyOf(key);
    const int scancode = virtualKey ? glfwGetKeyScancode(key) : -1;
    if (scancode >= 8 && scancode <= 255) virtualKeyOf_[scancode] = virtualKey;
  }
}

// Every event that arrived since the previous poll; reading them costs no round trip. Most
// polls find nothing: one look at the socket tells, where Xlib would flush and try a read.
void GlfwKeyboard::readEvents() {
  Display* display = connection_->display;
  pollfd socket{ConnectionNumber(display), POLLIN, 0};
  if (XEventsQueued(display, QueuedAlready) == 0 && poll(&socket, 1, 0) <= 0) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    handleEvent(event);
  }
}

void GlfwKeyboard::handleEvent(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
      held_.set(event.xkey.keycode);
      pressed_.set(event.xkey.keycode);
      return;
    case KeyRelease:
      held_.reset(event.xkey.keycode);
      return;
    case FocusIn:
      // Keys pressed or released while the focus was elsewhere never reached the window: the
      // server's keys now against those held when the focus went (kept in held_ meanwhile).
      // Held then and now: one hold, no new press. Held then, up now: released. Up then, held
      // now: a new press, as a key held when the window opens.
      if (event.xfocus.detail != NotifyInferior) readHeldKeys();
      return;
    case FocusOut:
      // held_ is left as it is: clearing it would end a hold that the user never ended, and
      // the key would count a second time when the focus comes back.
      return;
    case MappingNotify: {
      XMappingEvent mapping = event.xmapping;
      XRefreshKeyboardMapping(&mapping);
      if (mapping.request != MappingPointer) keymapChanged_ = true;
      return;
    }
    default:
      break;
  }
  if (event.type != connection_->xkbEvent) return;
  const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
  if (xkb.any.xkb_type == XkbNewKeyboardNotify || xkb.any.xkb_type == XkbMapNotify) {
    keymapChanged_ = true;
  } else if (xkb.any.xkb_type == XkbStateNotify) {
    group_ = static_cast<unsigned>(xkb.state.group) % kGroups;
    capsLock_ = (xkb.state.locked_mods & LockMask) != 0;
  }
}

// The server's own key state, for keys already down when the window opened or got the focus.
void GlfwKeyboard::readHeldKeys() {
  char keys[32] = {};
  XQueryKeymap(connection_->display, keys);
  held_.reset();
  for (unsigned code = 0; code < held_.size(); ++code) {
    if (keys[code / 8] & (1 << (code % 8))) held_.set(code);
  }
}

void GlfwKeyboard::readLockState() {
  XkbStateRec state{};
  if (XkbGetState(connection_->display, XkbUseCoreKbd, &state) != Success) return;
  group_ = static_cast<unsigned>(state.group) % kGroups;
  capsLock_ = (state.locked_mods & LockMask) != 0;
}

// One table per group, so that switching groups costs nothing. A character typed by
// several keys takes the lowest level, then the first key in GLFW's key order. A key whose
// first level is the level-three shift (AltGr) is remembered, to be read as Ctrl+Alt.
void GlfwKeyboard::buildCharacterTables() {
  keymapChanged_ = false;
  for (auto& table : characters_) table.fill(kNoKey);
  for (auto& keys : levelThree_) keys.reset();
  XkbDescPtr xkb = XkbGetMap(connection_->display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (!xkb) return;
  for (unsigned group = 0; group < kGroups; ++group) {
    auto& table = characters_[group];
    for (unsigned level = 0; level < kLevels; ++level) {
      for (int key = GLFW_KEY_SPACE; key <= GLFW_KEY_LAST; ++key) {
        const int scancode = glfwGetKeyScancode(key);
        if (scancode < 8 || scancode > 255 || !virtualKeyOf_[scancode]) continue;
        const KeySym symbol = symbolAt(xkb, static_cast<unsigned>(scancode), group, level);
        if (!isLatin1(symbol) || table[symbol] != kNoKey) continue;
        table[symbol] =
            static_cast<uint16_t>(kModifiersOfLevel[level] << 8 | virtualKeyOf_[scancode]);
      }
    }
    for (unsigned code = 8; code < 256; ++code) {
      if (symbolAt(xkb, code, group, 0) == XK_ISO_Level3_Shift) levelThree_[group].set(code);
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
}

uint16_t GlfwKeyboard::KeyStateWord(uint8_t virtualKey) {
  return down_[virtualKey] ? 0x8000 : 0;
}

uint16_t GlfwKeyboard::ToggleWord(uint8_t virtualKey) {
  return virtualKey == vk::kCapital && capsLock_ ? 1 : 0;
}

void GlfwMouse::CursorPos(int32_t& x, int32_t& y) {
  x = y = 0;
  GLFWwindow* window = window_.Handle();
  if (!window) return;
  double fx = 0;
  double fy = 0;
  glfwGetCursorPos(window, &fx, &fy);
  x = static_cast<int32_t>(std::floor(fx));
  y = static_cast<int32_t>(std::floor(fy));
}

uint8_t GlfwMouse::Button(int button) {
  GLFWwindow* window = window_.Handle();
  return window && glfwGetMouseButton(window, button) == GLFW_PRESS ? 1 : 0;
}

bool GlfwMouse::WindowOpen() {
  GLFWwindow* window = window_.Handle();
  return window && !glfwWindowShouldClose(window);
}
