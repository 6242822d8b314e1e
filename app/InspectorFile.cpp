#include "app/InspectorFile.h"

#include <utility>

#include "app/EffectFiles.h"
#include "app/WholeFile.h"
#include "services/Clock.h"

namespace {

constexpr size_t kMostUndo = 100;  // whole texts of at most 1 MiB each

}  // namespace

void EditedFile::Choose(int32_t key, const EffectFiles& files) {
  if (key == Key) return;
  Key = key;
  Path = files.FileOf(key);
  Undo.clear();
  Redo.clear();
  Message.clear();
  Stamp = {};
  Root.reset();
  Text.clear();
  Stale = false;
  if (load()) return;
  Problem = "another program is writing it: shown once it is quiet";
  Stale = true;
  Seen = {};
  SeenAt = now();
}

double EditedFile::now() const {
  static const SteadyClock steady;
  return (Time ? *Time : steady).Now();
}

// A version first seen, or seen to change again, is waited on; one read while it moved is read
// again later. A save from elsewhere ends the undo history, so that an undo never takes back
// someone else's save.
void EditedFile::Refresh() {
  if (Key == 0) return;
  const FileStamp onDisk = StampOf(Path);
  if (!Stale && onDisk == Stamp) return;
  if (!Stale || !(onDisk == Seen)) {
    Stale = true;
    Seen = onDisk;
    SeenAt = now();
    return;
  }
  if (now() - SeenAt < kSettleSeconds) return;
  if (!load()) {
    SeenAt = now();
    return;
  }
  Undo.clear();
  Redo.clear();
}

bool EditedFile::load() {
  std::string text, problem;
  FileStamp stamp;
  const SteadyRead read = ReadSteadyFile(Path, kLargestEffectFile, text, stamp, problem);
  if (read == SteadyRead::Moving) return false;
  Stale = false;
  Root.reset();
  Text.clear();
  if (read == SteadyRead::Failed) {
    Stamp = StampOf(Path);
    Problem = problem;
    return true;
  }
  Stamp = stamp;
  Text = std::move(text);
  Root = ParsedText(Text, Problem);
  if (Root) Problem.clear();
  return true;
}

void EditedFile::Propose(TextEdit edit, WidgetId item) {
  if (Pending) return;
  Pending = std::move(edit);
  PendingItem = item;
}

// Saved only onto the text the change was made to. Any other text on disk (a save from
// elsewhere, a half-written file, one still being written) is left as it is, read again once it
// is quiet, and the change is dropped: the user sees the file as it now is and makes it again.
bool EditedFile::writeText(const std::string& text) {
  std::string problem = "it changed on disk";
  FileStamp saved;
  const SaveResult result = Stale ? SaveResult::Moved : SaveOver(Path, Text, text, saved, problem);
  if (result == SaveResult::Refused) {
    Message = Path + ": " + problem + "; the panel saved nothing";
  } else if (result == SaveResult::Moved) {
    Message = Path + ": " + problem + "; the panel saved nothing and shows the file as it is";
    Undo.clear();
    Redo.clear();
    if (!Stale) {  // a drag going on must not put off the settling it waits for
      Stale = true;
      Seen = {};
      SeenAt = now();
    }
  }
  if (result != SaveResult::Saved) return false;
  Text = text;
  Stamp = saved;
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
  std::string checked;
  EffectFileError error;
  if (!CheckedEdit(Text, Path, TextEdit{{0, Text.size()}, from.back()}, checked, error)) {
    Message = error.Describe();
    return;
  }
  if (!writeText(checked)) return;
  from.pop_back();
  to.push_back(current);
  UndoGroup = 0;
}
