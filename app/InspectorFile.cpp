#include "app/InspectorFile.h"

#include <utility>

#include "app/EffectFiles.h"
#include "app/WholeFile.h"
#include "effects/KeyDepthScan.h"

namespace {

constexpr size_t kMostUndo = 100;  // whole texts of at most 1 MiB each

}  // namespace

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return stamp;
  stamp = {true, facts.st_dev, facts.st_ino, facts.st_size, facts.st_mtim};
  return stamp;
}

std::optional<toml::table> ParsedText(std::string_view text, std::string& problem) {
  if (KeyDepthFault fault; !CheckKeyDepth(text, fault)) {
    problem = fault.Reason;
    return std::nullopt;
  }
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    problem = std::string(error.description());
    return std::nullopt;
  }
}

void EditedFile::Choose(int32_t key, const EffectFiles& files) {
  if (key == Key) return;
  Key = key;
  Path = files.FileOf(key);
  Undo.clear();
  Redo.clear();
  Message.clear();
  Stamp = {};
  load();
}

// Read again whenever the file on disk is not the version the panel holds; a save from
// elsewhere ends the undo history, so that an undo never takes back someone else's save.
void EditedFile::Refresh() {
  if (Key == 0 || StampOf(Path) == Stamp) return;
  Undo.clear();
  Redo.clear();
  load();
}

void EditedFile::load() {
  Stamp = StampOf(Path);
  Root.reset();
  Text.clear();
  if (!Stamp.Exists) {
    Problem = "no file";
    return;
  }
  if (!ReadWholeFile(Path, kLargestEffectFile, Text, Problem)) return;
  Root = ParsedText(Text, Problem);
  if (Root) Problem.clear();
}

void EditedFile::Propose(TextEdit edit, WidgetId item) {
  if (Pending) return;
  Pending = std::move(edit);
  PendingItem = item;
}

// The file on disk must still be the text the change was made to: otherwise it was saved from
// elsewhere meanwhile, and the panel reads it again instead of writing over it.
bool EditedFile::writeText(const std::string& text) {
  std::string onDisk, problem;
  if (!ReadWholeFile(Path, kLargestEffectFile, onDisk, problem) || onDisk != Text) {
    Message = "the file changed on disk; the panel read it again and made no change";
    Undo.clear();
    Redo.clear();
    load();
    return false;
  }
  if (!SaveWholeFile(Path, text, problem)) {
    Message = Path + ": " + problem;
    return false;
  }
  Text = text;
  Stamp = StampOf(Path);
  Root = ParsedText(Text, Problem);
  Message.clear();
  ReplayWanted = Replay;
  return true;
}

void EditedFile::Apply() {
  if (!Pending) return;
  const TextEdit edit = std::move(*Pending);
  Pending.reset();
  std::string result;
  EffectFileError error;
  if (!CheckedEdit(Text, Path, edit, result, error)) {
    Message = error.Describe();
    return;
  }
  const std::string before = Text;
  if (!writeText(result)) return;
  if (PendingItem == 0 || PendingItem != UndoGroup) {
    Undo.push_back(before);
    if (Undo.size() > kMostUndo) Undo.erase(Undo.begin());
    UndoGroup = PendingItem;
  }
  Redo.clear();
}

void EditedFile::Restore(std::vector<std::string>& from, std::vector<std::string>& to) {
  if (from.empty() || Key == 0) return;
  const std::string current = Text;
  if (!writeText(from.back())) return;
  from.pop_back();
  to.push_back(current);
  UndoGroup = 0;
}

