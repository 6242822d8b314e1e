// Reading and saving an effect file whole, as the inspector does: a save replaces the file in
// one swap, keeps its permissions and owner and leaves a link a link; it is made only onto the
// text it was made to, whatever another program does meanwhile; a save that cannot be made
// leaves the file as it was and nothing beside it; a read is bounded and never takes a file
// that moved under it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// A save of the file's own text over it, as most tests need.
SaveResult saveOver(const fs::path& file, const std::string& text, std::string& problem) {
  FileStamp stamp;
  return SaveOver(file, contents(file), text, stamp, problem);
}

// Another program's save: a new file renamed over, or the same file rewritten in place.
void saveByRename(const fs::path& file, const std::string& text) {
  const fs::path other = file.string() + ".other";
  std::ofstream(other) << text;
  fs::rename(other, file);
}
void saveInPlace(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// An in-place save from another thread while the panel's save runs. A writer that opens the
// file while the save holds its lease waits until the save lets go: this returns once it
// waits there (the kernel's lock list says the lease is breaking) or has finished.
class WriterDuringSave {
 public:
  WriterDuringSave(const fs::path& file, const std::string& text)
      : thread_([this, file, text] {
          saveInPlace(file, text);
          done_ = true;
        }) {
    for (int i = 0; i < 100000 && !done_ && !leaseBreaking(); ++i) usleep(100);
  }
  ~WriterDuringSave() { thread_.join(); }

 private:
  static bool leaseBreaking() {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

TEST(WholeFileTest, ASaveReplacesTheFileAndKeepsItsPermissions) {
  Folder folder;
  const fs::path file = folder.path / "F5.toml";
  std::ofstream(file) << "count = 1\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string problem;
  ASSERT_EQ(saveOver(file, "count = 2\n", problem), SaveResult::Saved) << problem;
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
  ASSERT_EQ(saveOver(link, "new\n", problem), SaveResult::Saved) << problem;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(target), "new\n");
  EXPECT_EQ(entries(folder.path / "work"), 1u);
}

// A folder named like the file is not saved over.
TEST(WholeFileTest, ASaveThatCannotBeMadeLeavesEverythingAsItWas) {
  Folder folder;
  const fs::path file = folder.path / "F5.toml";
  fs::create_directory(file);
  std::ofstream(file / "inside") << "kept\n";
  std::string problem;
  FileStamp stamp;
  EXPECT_EQ(SaveOver(file, "", "count = 2\n", stamp, problem), SaveResult::Refused);
  EXPECT_EQ(problem, "not a file");
  EXPECT_EQ(contents(file / "inside"), "kept\n");
  EXPECT_EQ(entries(folder.path), 1u) << "no temporary file is left";
}

// Another program saves at each moment of the panel's save, by rename or in place (with the
// same length, so that only the bytes tell): the panel's save is dropped and the other kept.
TEST(WholeFileTest, ASaveFromElsewhereAtAnyMomentIsNeverWrittenOver) {
  struct Case {
    const char* when;
    std::optional<SaveStep> step;  // none: before the panel's save starts
    bool inPlace;
  };
  const std::vector<Case> cases = {
      {"before the save, by rename", std::nullopt, false},
      {"before the save, in place", std::nullopt, true},
      {"once the temporary file is written, by rename", SaveStep::Written, false},
      {"once the temporary file is written, in place", SaveStep::Written, true},
      {"between the last check and the swap, by rename", SaveStep::Checked, false},
      {"between the last check and the swap, in place", SaveStep::Checked, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    Folder folder;
    const fs::path file = folder.path / "F5.toml";
    std::ofstream(file) << "count = 1\n";
    if (!c.step) {
      c.inPlace ? saveInPlace(file, "count = 7\n") : saveByRename(file, "count = 7\n");
    }
    std::optional<WriterDuringSave> writer;
    std::string problem;
    FileStamp stamp;
    const SaveResult result =
        SaveOver(file, "count = 1\n", "count = 2\n", stamp, problem, [&](SaveStep step) {
          if (step != c.step) return;
          c.inPlace ? (void)writer.emplace(file, "count = 7\n") : saveByRename(file, "count = 7\n");
        });
    writer.reset();
    EXPECT_EQ(result, SaveResult::Moved);
    EXPECT_EQ(problem.rfind("it changed on disk", 0), 0u) << problem;
    EXPECT_EQ(contents(file), "count = 7\n");
    EXPECT_EQ(entries(folder.path), 1u) << "no temporary file is left";
  }
}

// A writer between the two halves of an in-place save holds the file open: the half is neither
// read nor saved over, and the writer's second half lands in the file.
TEST(WholeFileTest, AFileHeldOpenForWritingIsNeitherReadNorSavedOver) {
  Folder folder;
  const fs::path file = folder.path / "F5.toml";
  std::ofstream(file) << "count = 1\n";
  EXPECT_FALSE(HeldForWriting(file));
  const int writer = open(file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "count", 5), 5);
  EXPECT_TRUE(HeldForWriting(file));
  std::string text = "kept", problem;
  FileStamp stamp;
  EXPECT_EQ(ReadSteadyFile(file, 100, text, stamp, problem), SteadyRead::Moving);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(SaveOver(file, "count", "count = 2\n", stamp, problem), SaveResult::Moved);
  EXPECT_EQ(problem, "another program is writing it");
  ASSERT_EQ(write(writer, " = 3\n", 5), 5);
  close(writer);
  EXPECT_EQ(contents(file), "count = 3\n");
  EXPECT_EQ(ReadSteadyFile(file, 100, text, stamp, problem), SteadyRead::Read);
  EXPECT_EQ(text, "count = 3\n");
  EXPECT_EQ(stamp, StampOf(file));
  EXPECT_EQ(entries(folder.path), 1u);
}

// No write permission at all is refused even for root, who could write through it.
TEST(WholeFileTest, AReadOnlyFileIsRefusedWithOneLine) {
  Folder folder;
  const fs::path file = folder.path / "F5.toml";
  std::ofstream(file) << "count = 1\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string problem;
  EXPECT_EQ(saveOver(file, "count = 2\n", problem), SaveResult::Refused);
  EXPECT_EQ(problem, "read-only (mode 0444)");
  EXPECT_EQ(contents(file), "count = 1\n");
  EXPECT_EQ(entries(folder.path), 1u);
}

// As root, the saved file keeps another user's ownership; as that other user, files of someone
// else and read-only folders are refused. Runs only as root, who can be both.
TEST(WholeFileTest, OwnersAndFoldersAreKeptOrRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files as others";
  constexpr uid_t kOther = 65534;  // nobody
  Folder folder;
  fs::permissions(folder.path, fs::perms::all);
  const fs::path theirs = folder.path / "theirs.toml";
  std::ofstream(theirs) << "count = 1\n";
  ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0640), 0);
  std::string problem;
  ASSERT_EQ(saveOver(theirs, "count = 2\n", problem), SaveResult::Saved) << problem;
  struct stat facts {};
  ASSERT_EQ(stat(theirs.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_uid, kOther);
  EXPECT_EQ(facts.st_gid, kOther);
  EXPECT_EQ(facts.st_mode & 07777, 0640u);

  const fs::path sealed = folder.path / "sealed.toml";  // root's, 0444
  const fs::path roots = folder.path / "roots.toml";    // 0644: not theirs to write
  const fs::path shared = folder.path / "shared.toml";  // 0666: theirs to write, not to own
  fs::create_directory(folder.path / "locked");
  const fs::path locked = folder.path / "locked" / "F5.toml";  // theirs, in root's 0755 folder
  for (const fs::path& file : {sealed, roots, shared, locked}) {
    std::ofstream(file) << "count = 1\n";
  }
  ASSERT_EQ(chmod(sealed.c_str(), 0444), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
  ASSERT_EQ(chown(locked.c_str(), kOther, kOther), 0);
  const std::vector<std::pair<fs::path, std::string>> refusals = {
      {sealed, "read-only (mode 0444)"},
      {roots, "not to be written by this user (Permission denied), mode 0644, owner uid 0"},
      {shared, "owned by uid 0, whom a save would dispossess"},
      {locked, "its folder is not to be written by this user (Permission denied)"},
  };
  // Each refusal is checked as the other user, in a child, and told back by its exit status.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int wrong = 0;
    if (setgid(kOther) != 0 || setuid(kOther) != 0) _exit(100);
    for (size_t i = 0; i < refusals.size(); ++i) {
      std::string why;
      if (saveOver(refusals[i].first, "count = 2\n", why) != SaveResult::Refused ||
          why != refusals[i].second) {
        std::fprintf(stderr, "%s: %s\n", refusals[i].first.c_str(), why.c_str());
        wrong |= 1 << i;
      }
    }
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a bit for each refusal that was wrong";
  for (const fs::path& file : {sealed, roots, shared, locked}) {
    EXPECT_EQ(contents(file), "count = 1\n");
  }
  EXPECT_EQ(entries(folder.path / "locked"), 1u);
}

TEST(WholeFileTest, AReadIsBoundedAndTakesOnlyPlainFiles) {
  Folder folder;
  const fs::path file = folder.path / "F5.toml";
  std::ofstream(file) << std::string(100, 'x');
  std::string text = "kept", problem;
  FileStamp stamp;
  EXPECT_EQ(ReadSteadyFile(file, 100, text, stamp, problem), SteadyRead::Read);
  EXPECT_EQ(text.size(), 100u);
  text = "kept";
  EXPECT_EQ(ReadSteadyFile(file, 99, text, stamp, problem), SteadyRead::Failed);
  EXPECT_EQ(problem, "larger than 99 bytes");
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(ReadSteadyFile(folder.path, 100, text, stamp, problem), SteadyRead::Failed);
  EXPECT_EQ(problem, "not a file");
  ASSERT_EQ(mkfifo((folder.path / "pipe.toml").c_str(), 0600), 0);
  EXPECT_EQ(ReadSteadyFile(folder.path / "pipe.toml", 100, text, stamp, problem),
            SteadyRead::Failed);
  EXPECT_EQ(problem, "not a file");
  EXPECT_EQ(ReadSteadyFile(folder.path / "none.toml", 100, text, stamp, problem),
            SteadyRead::Failed);
  EXPECT_EQ(problem, "no file");
}

}  // namespace
