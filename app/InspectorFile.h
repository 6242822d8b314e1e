// The effect file the inspector edits: its text as last read or written, read again whenever
// the file on disk is another version; one change a frame, checked by the reader and saved whole
// onto the text it was made to; and the undo and redo of whole texts.
#pragma once

#include <sys/stat.h>
#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "effects/EffectEdit.h"

class EffectFiles;

// What tells one version of a file from the next without reading it.
struct FileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  bool operator==(const FileStamp& o) const {
    return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

FileStamp StampOf(const std::string& path);

// The text read as TOML, or null with problem saying why.
std::optional<toml::table> ParsedText(std::string_view text, std::string& problem);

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

  void Choose(int32_t key, const EffectFiles& files);
  // Read again whenever the file on disk is not the version held.
  void Refresh();
  // The change a widget made, kept for Apply after the frame; the first of a frame wins.
  void Propose(TextEdit edit, WidgetId item);
  void Apply();
  // Undo (from Undo to Redo) or redo (from Redo to Undo).
  void Restore(std::vector<std::string>& from, std::vector<std::string>& to);

 private:
  void load();
  bool writeText(const std::string& text);
};
