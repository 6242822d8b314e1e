// The inspector's file with whole groups changed: each add, copy, move and removal is one undo
// step, saved to disk; undo and redo walk back and forth through the very texts, and the
// comments of the groups an action leaves alone stay byte for byte at every step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/InspectorFile.h"
#include "app/PictureChoices.h"
#include "effects/AddEdits.h"
#include "services/Clock.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFile[] =
    "# The file's own comment.\n"
    "[[group]]  # first\n"
    "count = 1\n"
    "picture = \"rate.png\"\n"
    "size = { divisor = 45 }\n"
    "lifetime = 1\n"
    "\n"
    "# Second, two lines\n"
    "# of comment.\n"
    "[[group]]\n"
    "count = 2\n"
    "picture = \"rate.png\"\n"
    "size = { divisor = 45 }\n"
    "lifetime = 1  # its own\n"
    "\n"
    "# Third.\n"
    "[[group]]\n"
    "count = 3\n"
    "picture = \"rate.png\"\n"
    "size = { divisor = 45 }\n"
    "lifetime = 1\n";

// The file read as the panel reads it: once it has been quiet for the settling time.
void readOnceQuiet(EditedFile& file, ManualClock& clock) {
  for (double t = 0; t <= EditedFile::kSettleSeconds; t += 0.05) {
    clock.Advance(0.05);
    file.Refresh();
  }
}

std::string onDisk(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(InspectorGroupsTest, GroupActionsAreOneUndoStepEachAndKeepTheOtherGroupsComments) {
  char folder[] = "/tmp/inspector-file-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const fs::path path = fs::path(folder) / "F5.toml";
  std::ofstream(path, std::ios::binary) << kFile;

  ManualClock clock;
  EditedFile file;
  file.Key = 5;
  file.Path = path.string();
  file.Replay = false;
  file.Time = &clock;
  readOnceQuiet(file, clock);
  ASSERT_TRUE(file.Root) << file.Problem;

  // Each action, and a comment of a group it leaves alone, with its lines.
  const struct {
    GroupAction action;
    size_t group;
    const char* kept;
  } steps[] = {
      {GroupAction::Add, 0, "# Third.\n[[group]]\ncount = 3\n"},
      {GroupAction::Duplicate, 1, "[[group]]  # first\ncount = 1\n"},
      {GroupAction::MoveUp, 3, "[[group]]  # first\ncount = 1\n"},
      {GroupAction::Remove, 0, "# Second, two lines\n# of comment.\n[[group]]\ncount = 2\n"},
      {GroupAction::MoveDown, 0, "lifetime = 1  # its own\n"},
  };
  std::vector<std::string> texts{file.Text};
  for (const auto& step : steps) {
    TextEdit edit;
    ASSERT_TRUE(GroupEdit(file.Text, step.action, step.group, edit));
    file.Propose(edit, 0);
    file.Apply();
    ASSERT_EQ(file.Message, "");
    EXPECT_NE(file.Text, texts.back());
    EXPECT_EQ(onDisk(path), file.Text);
    EXPECT_NE(file.Text.find(step.kept), std::string::npos) << file.Text;
    EXPECT_NE(file.Text.find("# The file's own comment.\n"), std::string::npos);
    texts.push_back(file.Text);
    EXPECT_EQ(file.Undo.size(), texts.size() - 1) << "one step each";
  }
  for (size_t k = texts.size() - 1; k > 0; --k) {
    file.Restore(file.Undo, file.Redo);
    EXPECT_EQ(onDisk(path), texts[k - 1]);
  }
  EXPECT_EQ(onDisk(path), kFile) << "undone to the byte";
  for (size_t k = 1; k < texts.size(); ++k) {
    file.Restore(file.Redo, file.Undo);
    EXPECT_EQ(onDisk(path), texts[k]);
  }
  fs::remove_all(folder);
}

// The pictures a picture field offers: the fifteen first, then the picture files beside the
// effect file by name (any case of their extension), not other files nor folders, bounded.
TEST(InspectorGroupsTest, PictureFilesBesideTheEffectAreOfferedAfterTheFifteen) {
  char folder[] = "/tmp/inspector-pictures-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const fs::path dir(folder);
  for (const char* name : {"smoke.png", "B.JPG", "c.tga", "d.Bmp", "e.jpeg", "notes.txt",
                           "lueur2.png", "F5.toml"}) {
    std::ofstream(dir / name) << "x";
  }
  fs::create_directory(dir / "folder.png");
  const std::vector<std::string> choices = PictureChoices((dir / "F5.toml").string());
  ASSERT_EQ(choices.size(), 15u + 5u);
  EXPECT_EQ(choices[0], "0.png");
  EXPECT_EQ(choices[14], "lueur2.png");
  EXPECT_EQ(std::vector<std::string>(choices.begin() + 15, choices.end()),
            (std::vector<std::string>{"B.JPG", "c.tga", "d.Bmp", "e.jpeg", "smoke.png"}))
      << "a name of the fifteen once";
  for (int k = 0; k < 250; ++k) std::ofstream(dir / ("p" + std::to_string(1000 + k) + ".png"));
  EXPECT_EQ(PictureFilesBeside((dir / "F5.toml").string()).size(), kMostPictureFiles);
  EXPECT_TRUE(PictureFilesBeside("/no/such/folder/F5.toml").empty());
  fs::remove_all(dir);
}

}  // namespace
