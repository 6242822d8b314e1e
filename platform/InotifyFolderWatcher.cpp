#include "platform/InotifyFolderWatcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

// A file written and closed, made (a link, a hard link, a folder or a pipe is only ever
// made), renamed in or out, removed, or made readable or not. A file caught between its
// making and the close of its first write reads half written: the effect files wait for the
// close before they believe a wrong read.
constexpr uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;
constexpr uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF;

void addOnce(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    names.push_back(std::move(name));
  }
}

std::string folderOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? "." : parent.string();
}

}  // namespace

InotifyFolderWatcher::InotifyFolderWatcher(std::string folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(clock) {
  queue_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  lastCheck_ = clock_.Now();
  watched_.push_back({"", {}});
  refresh(watched_.front());
}

InotifyFolderWatcher::~InotifyFolderWatcher() {
  if (queue_ >= 0) close(queue_);
}

void InotifyFolderWatcher::WatchFile(const std::string& path) {
  if (path.empty() || queue_ < 0) return;
  for (const Watched& watched : watched_) {
    if (watched.Path == path) return;
  }
  watched_.push_back({path, {}});
  refresh(watched_.back());
}

void InotifyFolderWatcher::Forget(const std::string& path) {
  if (path.empty()) return;
  std::erase_if(watched_, [&](const Watched& watched) { return watched.Path == path; });
  dropUnusedFolders();
}

// The entries a watched path goes through: the file, then each link's target in turn.
std::vector<InotifyFolderWatcher::Entry> InotifyFolderWatcher::resolve(
    const std::string& path) const {
  if (path.empty()) return {{folder_, ""}};
  std::vector<Entry> through;
  fs::path current = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    through.push_back({folderOf(current), current.filename().string()});
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) break;
    const fs::path target = fs::read_symlink(current, error);
    if (error) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return through;
}

void InotifyFolderWatcher::refresh(Watched& watched) {
  watched.Through = resolve(watched.Path);
  for (const Entry& entry : watched.Through) watchFolder(entry.Folder);
  dropUnusedFolders();
}

void InotifyFolderWatcher::watchFolder(const std::string& path) {
  for (const Folder& folder : folders_) {
    if (folder.Path == path) return;
  }
  Folder folder{path};
  folderMoved(folder);
  folders_.push_back(folder);
}

// Whether what is at the folder's path is no longer what is watched (it came, went, or is
// another folder now); if so, watches what is there now.
bool InotifyFolderWatcher::folderMoved(Folder& folder) {
  struct stat facts {};
  const bool there = stat(folder.Path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
  if (there && folder.Watch >= 0 && facts.st_dev == folder.Device && facts.st_ino == folder.Inode) {
    return false;
  }
  if (!there && folder.Watch < 0) return false;
  if (folder.Watch >= 0) {
    const int old = std::exchange(folder.Watch, -1);
    const bool shared = std::any_of(folders_.begin(), folders_.end(),
                                    [&](const Folder& other) { return other.Watch == old; });
    if (!shared) inotify_rm_watch(queue_, old);
  }
  if (there) {
    folder.Watch =
        inotify_add_watch(queue_, folder.Path.c_str(), kFileEvents | kFolderEvents | IN_ONLYDIR);
    folder.Device = facts.st_dev;
    folder.Inode = facts.st_ino;
  }
  return true;
}

void InotifyFolderWatcher::dropUnusedFolders() {
  const auto used = [&](const Folder& folder) {
    for (const Watched& watched : watched_) {
      for (const Entry& entry : watched.Through) {
        if (entry.Folder == folder.Path) return true;
      }
    }
    return false;
  };
  for (size_t i = folders_.size(); i-- > 0;) {
    if (used(folders_[i])) continue;
    const int watch = folders_[i].Watch;
    folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(i));
    const bool shared = std::any_of(folders_.begin(), folders_.end(),
                                    [&](const Folder& other) { return other.Watch == watch; });
    if (watch >= 0 && !shared) inotify_rm_watch(queue_, watch);
  }
}

void InotifyFolderWatcher::report(const Watched& watched, std::vector<std::string>& changed) const {
  addOnce(changed, watched.Path);
}

std::vector<std::string> InotifyFolderWatcher::Changed() {
  std::vector<std::string> changed;
  if (queue_ < 0) return changed;
  drain(changed);
  const double now = clock_.Now();
  if (now - lastCheck_ >= kRetrySeconds) {
    lastCheck_ = now;
    recheck(changed);
  }
  return changed;
}

// Looks every watched path up again: a folder that is not the one watched, or a link that
// points elsewhere, without an event that said so.
void InotifyFolderWatcher::recheck(std::vector<std::string>& changed) {
  std::vector<std::string> moved;
  for (Folder& folder : folders_) {
    if (folderMoved(folder)) moved.push_back(folder.Path);
  }
  for (Watched& watched : watched_) {
    std::vector<Entry> through = resolve(watched.Path);
    bool news = through != watched.Through;
    for (const Entry& entry : through) {
      news = news || std::find(moved.begin(), moved.end(), entry.Folder) != moved.end();
    }
    if (!news) continue;
    report(watched, changed);
    refresh(watched);
  }
}

// Reads every queued event. A record is a fixed header and a name padded with NULs, never
// split across reads; each is checked against what was read before it is used.
void InotifyFolderWatcher::drain(std::vector<std::string>& changed) {
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
  std::vector<bool> stale(watched_.size(), false);
  for (;;) {
    const ssize_t got = read(queue_, buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: the queue is empty
    size_t at = 0;
    while (at + sizeof(inotify_event) <= static_cast<size_t>(got)) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const size_t end = at + sizeof event + event.len;
      if (end > static_cast<size_t>(got)) break;
      const char* text = buffer + at + sizeof event;
      const std::string name(text, strnlen(text, event.len));
      at = end;
      // The folder itself changed (went, moved, changed hands): whatever is in it may have.
      const bool overflow = event.mask & IN_Q_OVERFLOW;
      const bool whole = overflow || (event.mask & kFolderEvents) || name.empty();
      std::vector<std::string> here;  // the paths of the folders the event is about
      for (Folder& folder : folders_) {
        if (!overflow && folder.Watch != event.wd) continue;
        here.push_back(folder.Path);
        if (event.mask & IN_IGNORED) folder.Watch = -1;  // the kernel let it go: watch again
        if (whole) folderMoved(folder);
      }
      for (size_t w = 0; w < watched_.size(); ++w) {
        for (const Entry& entry : watched_[w].Through) {
          if (std::find(here.begin(), here.end(), entry.Folder) == here.end()) continue;
          if (!whole && !entry.Name.empty() && entry.Name != name) continue;
          addOnce(changed, watched_[w].Path.empty() && !whole ? name : watched_[w].Path);
          stale[w] = true;
        }
      }
    }
  }
  for (size_t w = 0; w < stale.size(); ++w) {
    if (stale[w]) refresh(watched_[w]);
  }
}
