// The folder watcher on Linux's inotify: the kernel queues an event as each write is closed,
// each file or link is made, each rename lands and each removal happens, and Changed() drains
// the queue without waiting. A file watched on its own is watched through its folder, and
// through every link on the way to its target.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FolderWatcher.h"
#include "services/Clock.h"

class InotifyFolderWatcher final : public FolderWatcher {
 public:
  // The folder need not exist yet. Every kRetrySeconds on the clock, which must outlive the
  // watcher, each watched path is looked up again: a folder that came, or that is no longer
  // the one at its path (its parent was renamed, say), is watched anew and reported.
  InotifyFolderWatcher(std::string folder, const Clock& clock);
  ~InotifyFolderWatcher() override;
  InotifyFolderWatcher(const InotifyFolderWatcher&) = delete;
  InotifyFolderWatcher& operator=(const InotifyFolderWatcher&) = delete;

  std::vector<std::string> Changed() override;
  void WatchFile(const std::string& path) override;
  void Forget(const std::string& path) override;

  static constexpr double kRetrySeconds = 0.25;
  static constexpr int kMostLinks = 8;  // links followed from a watched file to its target

 private:
  // One folder the kernel watches, under the path it was found at.
  struct Folder {
    std::string Path;
    int Watch = -1;  // -1 while nothing is there
    dev_t Device = 0;
    ino_t Inode = 0;
  };
  // One entry of a folder that matters to a watched path: the file, or a link on its way.
  struct Entry {
    std::string Folder;
    std::string Name;
    bool operator==(const Entry&) const = default;
  };
  // The folder of effect files (Path "", its one entry with Name "") or a file watched on
  // its own, with the entries it goes through.
  struct Watched {
    std::string Path;
    std::vector<Entry> Through;
  };

  std::vector<Entry> resolve(const std::string& path) const;
  void refresh(Watched& watched);
  void watchFolder(const std::string& path);
  bool folderMoved(Folder& folder);
  void dropUnusedFolders();
  void recheck(std::vector<std::string>& changed);
  void drain(std::vector<std::string>& changed);
  void report(const Watched& watched, std::vector<std::string>& changed) const;

  std::string folder_;
  const Clock& clock_;
  int queue_ = -1;  // the inotify descriptor; -1 when the kernel refused one
  std::vector<Folder> folders_;
  std::vector<Watched> watched_;  // the folder of effect files first
  double lastCheck_ = 0;          // when the paths were last looked up
};
