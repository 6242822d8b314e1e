// A folder watcher that reports what the test says changed, when the test says it.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/FolderWatcher.h"

class FakeFolderWatcher final : public FolderWatcher {
 public:
  std::vector<std::string> Changed() override { return std::exchange(changed, {}); }

  void WatchFile(const std::string& path) override {
    if (!Watches(path)) watched.push_back(path);
  }
  void Forget(const std::string& path) override { std::erase(watched, path); }

  void Report(const std::string& name) { changed.push_back(name); }
  bool Watches(const std::string& path) const {
    return std::find(watched.begin(), watched.end(), path) != watched.end();
  }

  std::vector<std::string> changed;
  std::vector<std::string> watched;  // the paths given to WatchFile and not forgotten
};
