// Reading and saving an effect file whole, as the inspector does: a save replaces the file in
// one rename, keeps its permissions and leaves a link a link; a save that cannot be made leaves
// the file as it was and nothing beside it; a read is bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/WholeFile.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    char name[] = "/tmp/whole-file-XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, ignored);
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

size_t entries(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(WholeFileTest, ASaveReplacesTheFileAndKeepsItsPermissions) {
  Folder folder;
  const fs::path file = folder.path / "F5.toml";
  std::ofstream(file) << "count = 1\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string problem;
  ASSERT_TRUE(SaveWholeFile(file, "count = 2\n", problem)) << problem;
  EXPECT_EQ(contents(file), "count = 2\n");
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(folder.path), 1u) << "no temporary file is left";
}

TEST(WholeFileTest, ALinkStaysALinkAndItsTargetIsSaved) {
  Folder folder;
  fs::create_directory(folder.path / "work");
  const fs::path target = folder.path / "work" / "fire.toml";
  const fs::path link = folder.path / "F8.toml";
  std::ofstream(target) << "old\n";
  fs::create_symlink("work/fire.toml", link);
  std::string problem;
  ASSERT_TRUE(SaveWholeFile(link, "new\n", problem)) << problem;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(target), "new\n");
  EXPECT_EQ(entries(folder.path / "work"), 1u);
}

// A folder named like the file cannot be renamed over: the save fails after the temporary
// file was written, which must go.
TEST(WholeFileTest, ASaveThatCannotBeMadeLeavesEverythingAsItWas) {
  Folder folder;
  const fs::path file = folder.path / "F5.toml";
  fs::create_directory(file);
  std::ofstream(file / "inside") << "kept\n";
  std::string problem;
  EXPECT_FALSE(SaveWholeFile(file, "count = 2\n", problem));
  EXPECT_NE(problem.find("cannot save it"), std::string::npos) << problem;
  EXPECT_EQ(contents(file / "inside"), "kept\n");
  EXPECT_EQ(entries(folder.path), 1u) << "no temporary file is left";
}

TEST(WholeFileTest, AReadIsBoundedAndTakesOnlyPlainFiles) {
  Folder folder;
  const fs::path file = folder.path / "F5.toml";
  std::ofstream(file) << std::string(100, 'x');
  std::string text = "kept", problem;
  EXPECT_TRUE(ReadWholeFile(file, 100, text, problem));
  EXPECT_EQ(text.size(), 100u);
  text = "kept";
  EXPECT_FALSE(ReadWholeFile(file, 99, text, problem));
  EXPECT_EQ(problem, "larger than 99 bytes");
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(ReadWholeFile(folder.path, 100, text, problem));
  EXPECT_EQ(problem, "not a file");
  ASSERT_EQ(mkfifo((folder.path / "pipe.toml").c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(folder.path / "pipe.toml", 100, text, problem));
  EXPECT_EQ(problem, "not a file");
}

}  // namespace
