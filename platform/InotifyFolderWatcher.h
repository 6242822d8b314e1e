// The folder watcher on Linux's inotify: the kernel queues an event as each write is closed,
// each rename lands and each removal happens, and Changed() drains the queue without waiting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FolderWatcher.h"
#include "services/Clock.h"

class InotifyFolderWatcher final : public FolderWatcher {
 public:
  // The folder need not exist yet: it is looked for again every kRetrySeconds on the clock,
  // which must outlive the watcher.
  InotifyFolderWatcher(std::string folder, const Clock& clock);
  ~InotifyFolderWatcher() override;
  InotifyFolderWatcher(const InotifyFolderWatcher&) = delete;
  InotifyFolderWatcher& operator=(const InotifyFolderWatcher&) = delete;

  std::vector<std::string> Changed() override;

  static constexpr double kRetrySeconds = 0.25;

 private:
  bool watch();
  void unwatch(uint32_t mask);
  void drain(std::vector<std::string>& names);

  std::string folder_;
  const Clock& clock_;
  int queue_ = -1;      // the inotify descriptor; -1 when the kernel refused one
  int watch_ = -1;      // -1 while the folder is not watched
  double lastTry_ = 0;  // when the folder was last looked for
};
