// What the effect files need of the host's file system: which files of one folder were
// written, added, renamed or removed since the last question, and which of the other files
// they use (pictures, the targets of links) changed, so a test can say "this file changed"
// without touching the disk's timing.
#pragma once

#include <string>
#include <vector>

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;

  // Names within the folder, each once, in no particular order. An empty name stands for
  // the folder itself, which appeared or went away: any of its files may have changed.
  // Besides those names, the paths given to WatchFile whose file was written, replaced,
  // removed or came back, exactly as given (such a path always holds a '/', a name never
  // does).
  virtual std::vector<std::string> Changed() = 0;

  // Watches one more file, wherever it is, and through a symbolic link its target too, until
  // Forget. Watching a path twice watches it once.
  virtual void WatchFile(const std::string& /*path*/) {}
  virtual void Forget(const std::string& /*path*/) {}
};
