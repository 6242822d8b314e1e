// The inotify folder watcher on a real folder: the kernel queues each event before the call
// that caused it returns, so every check follows its file operation with no waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/InotifyFolderWatcher.h"
#include "services/Clock.h"

namespace {

namespace fs = std::filesystem;

class FolderWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("folder-watcher-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  static std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  ManualClock clock_{0};
};

TEST_F(FolderWatcherTest, WrittenRenamedAndRemovedFilesAreReportedOnce) {
  const fs::path folder = root_ / "Effets";
  fs::create_directories(folder);
  write(folder / "F9.toml", "there before");
  InotifyFolderWatcher watcher(folder.string(), clock_);
  EXPECT_TRUE(watcher.Changed().empty()) << "what was there before is not news";

  write(folder / "F5.toml", "a");
  write(folder / "F6.toml", "b");
  write(folder / "F6.toml", "c");
  EXPECT_EQ(sorted(watcher.Changed()), (std::vector<std::string>{"F5.toml", "F6.toml"}));
  EXPECT_TRUE(watcher.Changed().empty());

  write(folder / "F7.toml.part", "d");  // an editor saving by renaming
  watcher.Changed();
  fs::rename(folder / "F7.toml.part", folder / "F7.toml");
  EXPECT_EQ(sorted(watcher.Changed()), (std::vector<std::string>{"F7.toml", "F7.toml.part"}));

  fs::remove(folder / "F5.toml");
  fs::rename(folder / "F6.toml", root_ / "F6.toml");
  fs::permissions(folder / "F9.toml", fs::perms::owner_read);
  EXPECT_EQ(sorted(watcher.Changed()), (std::vector<std::string>{"F5.toml", "F6.toml", "F9.toml"}));
}

// The folder may come after the program starts, go, and come back.
TEST_F(FolderWatcherTest, FolderThatComesAndGoesIsReportedAsAWhole) {
  const fs::path folder = root_ / "Effets";
  InotifyFolderWatcher watcher(folder.string(), clock_);
  EXPECT_TRUE(watcher.Changed().empty());

  fs::create_directories(folder);
  write(folder / "F5.toml", "a");
  EXPECT_TRUE(watcher.Changed().empty()) << "looked for again only after a while";
  clock_.Advance(InotifyFolderWatcher::kRetrySeconds);
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{""});
  write(folder / "F5.toml", "b");
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{"F5.toml"});

  fs::rename(folder, root_ / "Moved");  // still watched there unless let go
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{""});
  write(root_ / "Moved" / "F6.toml", "c");
  EXPECT_TRUE(watcher.Changed().empty()) << "the folder that moved away is no longer watched";

  fs::create_directories(folder);
  clock_.Advance(InotifyFolderWatcher::kRetrySeconds);
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{""});
  fs::remove_all(folder);
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{""});
}

}  // namespace
