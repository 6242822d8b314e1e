#include "platform/InotifyFolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// A file finished by a writer, renamed in or out, removed, or made readable or not. Creation
// alone is left out: the write that follows ends with a close, and reading the file between
// the two would find it half written.
constexpr uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;
constexpr uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF;

void addOnce(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    names.push_back(std::move(name));
  }
}

}  // namespace

InotifyFolderWatcher::InotifyFolderWatcher(std::string folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(clock) {
  queue_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  lastTry_ = clock_.Now();
  watch();
}

InotifyFolderWatcher::~InotifyFolderWatcher() {
  if (queue_ >= 0) close(queue_);
}

bool InotifyFolderWatcher::watch() {
  if (queue_ < 0) return false;
  watch_ = inotify_add_watch(queue_, folder_.c_str(), kFileEvents | kFolderEvents | IN_ONLYDIR);
  return watch_ >= 0;
}

// A folder moved away is still watched where it went: let it go and look for the path again.
void InotifyFolderWatcher::unwatch(uint32_t mask) {
  if (mask & IN_MOVE_SELF) inotify_rm_watch(queue_, watch_);
  watch_ = -1;
}

std::vector<std::string> InotifyFolderWatcher::Changed() {
  std::vector<std::string> names;
  if (queue_ < 0) return names;
  if (watch_ < 0) {
    const double now = clock_.Now();
    if (now - lastTry_ < kRetrySeconds) return names;
    lastTry_ = now;
    if (!watch()) return names;
    names.emplace_back();  // the folder has come: its files with it
  }
  drain(names);
  return names;
}

// Reads every queued event. A record is a fixed header and a name padded with NULs, never
// split across reads; each is checked against what was read before it is used.
void InotifyFolderWatcher::drain(std::vector<std::string>& names) {
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
  for (;;) {
    const ssize_t got = read(queue_, buffer, sizeof buffer);
    if (got <= 0) return;  // EAGAIN: the queue is empty
    size_t at = 0;
    while (at + sizeof(inotify_event) <= static_cast<size_t>(got)) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const size_t end = at + sizeof event + event.len;
      if (end > static_cast<size_t>(got)) return;
      if (event.mask & (kFolderEvents | IN_IGNORED | IN_Q_OVERFLOW)) {
        if (event.wd == watch_ && watch_ >= 0) unwatch(event.mask);
        addOnce(names, "");
      } else if (event.len > 0) {
        const char* name = buffer + at + sizeof event;
        addOnce(names, std::string(name, strnlen(name, event.len)));
      }
      at = end;
    }
  }
}
