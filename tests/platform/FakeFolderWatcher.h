// A folder watcher that reports what the test says changed, when the test says it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/FolderWatcher.h"

class FakeFolderWatcher final : public FolderWatcher {
 public:
  std::vector<std::string> Changed() override { return std::exchange(changed, {}); }

  void Report(const std::string& name) { changed.push_back(name); }

  std::vector<std::string> changed;
};
