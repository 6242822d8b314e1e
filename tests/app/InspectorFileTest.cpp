// The inspector's file on a stepped clock over a real folder: a save made elsewhere is never
// written over and the panel says so; a file being written is read only once quiet, never half;
// a file the panel may not write is refused with one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/InspectorFile.h"
#include "services/Clock.h"

namespace {

namespace fs = std::filesystem;

std::string group(int count) {
  return "[[group]]\ncount = " + std::to_string(count) +
         "\npicture = \"clign.png\"\nsize = { divisor = 100 }\nlifetime = 1\n";
}

class InspectorFileTest : public testing::Test {
 protected:
  InspectorFileTest() {
    char name[] = "/tmp/inspector-file-XXXXXX";
    folder = mkdtemp(name);
    path = (folder / "F5.toml").string();
    std::ofstream(path) << group(3);
    file.Key = 5;
    file.Path = path;
    file.Time = &clock;
    settle();
  }
  ~InspectorFileTest() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Frames over the settling time, the file checked at each.
  void settle() {
    for (double t = 0; t <= EditedFile::kSettleSeconds; t += 0.05) step(0.05);
  }
  void step(double seconds) {
    clock.Advance(seconds);
    file.Refresh();
  }
  std::string onDisk() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A drag on the first group's count, from what the panel holds, applied after the frame.
  void drag(int from, int to) {
    const std::string was = "count = " + std::to_string(from);
    const size_t at = file.Text.find(was);
    ASSERT_NE(at, std::string::npos) << file.Text;
    file.Propose(TextEdit{{at + 8, at + was.size()}, std::to_string(to)}, 1);
    file.Apply();
  }

  fs::path folder;
  std::string path;
  ManualClock clock;
  EditedFile file;
};

TEST_F(InspectorFileTest, ASaveMadeElsewhereIsKeptAndTheChangeIsDroppedWithOneLine) {
  ASSERT_EQ(file.Text, group(3));
  drag(3, 4);
  ASSERT_EQ(onDisk(), group(4));
  const std::string theirs = "# theirs\n" + group(7);
  std::ofstream(path + ".new") << theirs;
  fs::rename(path + ".new", path);
  drag(4, 5);  // made to the text the panel holds, which is no longer the file's
  EXPECT_EQ(onDisk(), theirs);
  EXPECT_EQ(file.Message,
            path + ": it changed on disk; the panel saved nothing and shows the file as it is");
  EXPECT_TRUE(file.Undo.empty()) << "an undo would take back their save";
  // Nor is the drag, going on at every frame, saved before the file is read again; nor does
  // it put the reading off.
  for (double t = 0; t <= EditedFile::kSettleSeconds; t += 0.05) {
    step(0.05);
    if (file.Text == theirs) break;
    drag(4, 6);
    EXPECT_EQ(onDisk(), theirs);
  }
  step(0.05);
  EXPECT_EQ(file.Text, theirs);
  drag(7, 8);
  EXPECT_EQ(onDisk(), "# theirs\n" + group(8));
  EXPECT_TRUE(file.Message.empty());
}

// Another program writes the file in two halves, the first alone a good file: closed between
// them and 0.1 s apart, or held open between them for seconds. The half is never read, nor
// saved over; the whole is read once quiet.
TEST_F(InspectorFileTest, AFileBeingWrittenIsReadWholeOnceQuietAndNeverSavedOver) {
  const std::string half = group(1), whole = group(1) + group(2);
  std::ofstream(path, std::ios::trunc) << half;
  step(0.05);
  step(0.1);
  std::ofstream(path, std::ios::app) << group(2);
  for (int i = 0; i < 4; ++i) {
    step(0.05);
    EXPECT_EQ(file.Text, group(3)) << "read before the file was quiet";
  }
  settle();
  EXPECT_EQ(file.Text, whole);

  const int writer = open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  for (int i = 0; i < 20; ++i) {
    step(0.25);
    EXPECT_EQ(file.Text, whole) << "read while another program held it open for writing";
  }
  drag(1, 9);
  EXPECT_EQ(onDisk(), half);
  EXPECT_NE(file.Message.find("changed on disk"), std::string::npos) << file.Message;
  ASSERT_EQ(write(writer, group(2).data(), group(2).size()), static_cast<ssize_t>(group(2).size()));
  close(writer);
  EXPECT_EQ(onDisk(), whole) << "the writer's second half went into the file";
  settle();
  EXPECT_EQ(file.Text, whole);
}

TEST_F(InspectorFileTest, AFileThePanelMayNotWriteIsRefusedWithOneLine) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  step(0.05);
  settle();  // a change of mode alone is no new text
  drag(3, 4);
  EXPECT_EQ(onDisk(), group(3));
  EXPECT_EQ(file.Message, path + ": read-only (mode 0444); the panel saved nothing");
  EXPECT_EQ(file.Text, group(3));
}

}  // namespace
