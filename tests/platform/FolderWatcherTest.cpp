// The inotify folder watcher on a real folder: the kernel queues each event before the call
// that caused it returns, so every check follows its file operation with no waiting.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// Files made as links, hard links, folders and pipes are made and never written.
TEST_F(FolderWatcherTest, EntriesMadeWithoutAWriteAreReported) {
  const fs::path folder = root_ / "Effets";
  fs::create_directories(folder);
  write(root_ / "some.toml", "a");
  InotifyFolderWatcher watcher(folder.string(), clock_);
  fs::create_symlink(root_ / "some.toml", folder / "F5.toml");
  fs::create_hard_link(root_ / "some.toml", folder / "F6.toml");
  fs::create_directory(folder / "F7.toml");
  ASSERT_EQ(mkfifo((folder / "F8.toml").c_str(), 0644), 0);
  fs::create_symlink("F9.toml", folder / "F9.toml");  // a loop
  EXPECT_EQ(sorted(watcher.Changed()),
            (std::vector<std::string>{"F5.toml", "F6.toml", "F7.toml", "F8.toml", "F9.toml"}));
}

// The folder watched is the one at its path: after its parent is renamed and copied back,
// the copy is watched and the renamed one no longer.
TEST_F(FolderWatcherTest, FolderWhoseParentIsRenamedIsWatchedAtItsPath) {
  const fs::path folder = root_ / "Modeles" / "Effets";
  fs::create_directories(folder);
  InotifyFolderWatcher watcher(folder.string(), clock_);
  fs::rename(root_ / "Modeles", root_ / "Modeles.bak");
  fs::copy(root_ / "Modeles.bak", root_ / "Modeles", fs::copy_options::recursive);
  watcher.Changed();
  clock_.Advance(InotifyFolderWatcher::kRetrySeconds);
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{""}) << "another folder is there now";
  write(root_ / "Modeles.bak" / "Effets" / "F5.toml", "a");
  EXPECT_TRUE(watcher.Changed().empty()) << "the renamed folder is let go";
  write(folder / "F5.toml", "b");
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{"F5.toml"});
  clock_.Advance(InotifyFolderWatcher::kRetrySeconds);
  EXPECT_TRUE(watcher.Changed().empty()) << "nothing moved since";
}

// A file watched on its own is reported under the path it was given, through every link on
// the way to its target, and the links are followed again when they change.
TEST_F(FolderWatcherTest, FilesWatchedOnTheirOwnAreFollowedThroughLinks) {
  const fs::path folder = root_ / "Effets";
  const fs::path work = root_ / "work";
  fs::create_directories(folder);
  fs::create_directories(work);
  write(work / "fire.toml", "a");
  write(work / "smoke.toml", "a");
  write(root_ / "picture.png", "a");
  fs::create_symlink("../work/fire.toml", folder / "F8.toml");
  fs::create_symlink(work / "link.toml", folder / "F9.toml");  // a link to a link
  fs::create_symlink("smoke.toml", work / "link.toml");
  InotifyFolderWatcher watcher(folder.string(), clock_);
  const std::string f8 = (folder / "F8.toml").string();
  const std::string f9 = (folder / "F9.toml").string();
  const std::string picture = (root_ / "picture.png").string();
  watcher.WatchFile(f8);
  watcher.WatchFile(f9);
  watcher.WatchFile(picture);
  watcher.WatchFile(picture);
  EXPECT_TRUE(watcher.Changed().empty());

  write(work / "fire.toml", "b");
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{f8});
  write(work / "smoke.toml", "b");
  write(root_ / "picture.png", "b");
  EXPECT_EQ(sorted(watcher.Changed()), sorted({f9, picture}));
  write(work / "other.toml", "b");
  EXPECT_TRUE(watcher.Changed().empty()) << "other files of the target's folder";

  // Pointed elsewhere: the new target is watched, the old one no longer.
  fs::remove(work / "link.toml");
  fs::create_symlink("fire.toml", work / "link.toml");
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{f9});
  write(work / "smoke.toml", "c");
  EXPECT_TRUE(watcher.Changed().empty());
  write(work / "fire.toml", "c");
  EXPECT_EQ(sorted(watcher.Changed()), sorted({f8, f9}));

  // A target that goes and comes back.
  fs::rename(work / "fire.toml", root_ / "fire.toml");
  EXPECT_EQ(sorted(watcher.Changed()), sorted({f8, f9}));
  fs::rename(root_ / "fire.toml", work / "fire.toml");
  EXPECT_EQ(sorted(watcher.Changed()), sorted({f8, f9}));

  // The link itself replaced: reported by name in the folder and by path.
  fs::remove(folder / "F8.toml");
  write(folder / "F8.toml", "d");
  EXPECT_EQ(sorted(watcher.Changed()), sorted({"F8.toml", f8}));
  write(work / "fire.toml", "d");
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{f9}) << "F8.toml is a file now";

  watcher.Forget(f9);
  watcher.Forget(picture);
  write(work / "fire.toml", "e");
  write(root_ / "picture.png", "e");
  EXPECT_TRUE(watcher.Changed().empty());
}

// A file whose folder is not there yet is found when the folder comes.
TEST_F(FolderWatcherTest, FileInAFolderThatComesLaterIsFound) {
  InotifyFolderWatcher watcher((root_ / "Effets").string(), clock_);
  const std::string later = (root_ / "later" / "picture.png").string();
  watcher.WatchFile(later);
  fs::create_directories(root_ / "later");
  write(later, "a");
  EXPECT_TRUE(watcher.Changed().empty());
  clock_.Advance(InotifyFolderWatcher::kRetrySeconds);
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{later});
  write(later, "b");
  EXPECT_EQ(watcher.Changed(), std::vector<std::string>{later});
}

}  // namespace
