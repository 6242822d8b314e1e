// The effect file the inspector edits: its text as last read or written, read again once the
// file on disk is another version and has been quiet for a moment; one change a frame, checked
// by the reader and saved whole onto the text it was made to, never onto another; and the undo
// and redo of whole texts.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/WholeFile.h"
#include "effects/EffectEdit.h"

class Clock;
class EffectFiles;

struct EditedFile {
  using WidgetId = unsigned int;  // Dear ImGui's ImGuiID: the widget a change came from

  int32_t Key = 0;  // the chosen key; 0 before the first choice
  std::string Path;
  std::string Text;  // as last read or written
  FileStamp Stamp;
  std::string Problem;  // why the file cannot be shown
  std::optional<toml::table> Root;
  std::vector<std::string> Undo, Redo;  // whole texts
  WidgetId UndoGroup = 0;               // the widget whose changes the last undo step holds
  std::optional<TextEdit> Pending;      // at most one change a frame, made after the frame
  WidgetId PendingItem = 0;
  std::string Message;  // the reader's refusal, or why a save failed
  bool Replay = true;   // replay on change
  bool ReplayWanted = false;
  const Clock* Time = nullptr;  // the settling's clock; null: the process's steady clock

  // How long a file changed on disk must stay as it is before the panel reads it.
  static constexpr double kSettleSeconds = 0.25;

  void Choose(int32_t key, const EffectFiles& files);
  // Read again once the file on disk is another version than the one held (or than the one a
  // refused save found) and has kept the same stamp for kSettleSeconds, read whole with nothing
  // moving it meanwhile and no other program holding it open for writing.
  void Refresh();
  // The change a widget made, kept for Apply after the frame; the first of a frame wins.
  void Propose(TextEdit edit, WidgetId item);
  void Apply();
  // Undo (from Undo to Redo) or redo (from Redo to Undo).
  void Restore(std::vector<std::string>& from, std::vector<std::string>& to);

 private:
  bool load();  // false when the file moved while read: nothing held changed
  bool writeText(const std::string& text);
  double now() const;

  bool Stale = false;  // the disk holds another text than Text: no save until it is read
  FileStamp Seen;      // the stamp seen on disk while it settles
  double SeenAt = 0;   // when it was first seen
};
