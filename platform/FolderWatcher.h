// What the effect files need of the host's file system: which files of one folder were
// written, added, renamed or removed since the last question, so a test can say "this file
// changed" without touching the disk's timing.
#pragma once

#include <string>
#include <vector>

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;

  // Names within the folder, each once, in no particular order. An empty name stands for
  // the folder itself, which appeared or went away: any of its files may have changed.
  virtual std::vector<std::string> Changed() = 0;
};
