// The inspector: a panel over the window (key i) that shows the effect files of F5 to F12
// and lets the chosen one be tuned with drags, colour pickers, choices and curves. It edits
// the file's text, never the live description: each change rewrites only that value's bytes,
// is checked by the reader, and is saved whole through a temporary file and a rename, so the
// folder's watcher reloads it as any other save. Drawn with Dear ImGui after the display;
// closed, it draws nothing and takes no input.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PanelReplay.h"
#include "particles/Effets.h"

struct GLFWwindow;
class EffectFiles;
struct GroupChoice;
class GatedKeyboard;
class GatedMouse;

// What the panel shows of the scene in one frame.
struct InspectorFacts {
  const EffectFiles* Files = nullptr;  // null: no key plays a file
  std::vector<std::string> Emitting;   // the emitters' lines, "emitting: F5 ..."
  int32_t LiveParticles = 0;           // every particle alive, started or waiting
  // What the last pass drew of each place (TEffets::LastGroups); null: nothing to show.
  const std::vector<TEffets::GroupFigures>* Groups = nullptr;
  bool KeepText = false;  // keep the text this frame shows, for LastText
};

class Inspector {
 public:
  static constexpr int32_t kKey = 'i';

  // The window must stay open for the panel's life; the gates are those the scene's input
  // reads through, told after every frame of the panel which input it holds.
  Inspector(GLFWwindow* window, GatedMouse& mouse, GatedKeyboard& keyboard);
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  void Toggle();  // Dear ImGui starts at the first opening
  bool Shown() const { return shown_; }

  // The panel's frame over the finished picture; nothing when closed.
  void Draw(const InspectorFacts& facts);

  // After a change with replay on, once, when no widget of the panel is held any more (a drag
  // writes the file as it goes, and plays its last value when let go): the key to play again
  // and the seed to play it from.
  // seedNow is the generator's state, taken when the key has no seed of its own yet.
  std::optional<InspectorReplay> TakeReplay(uint32_t seedNow);
  // The key's last press, so that a replay after a change starts from the same draws.
  void NotePress(int32_t key, uint32_t seed);
  // The groups of the key's file soloed or muted in the panel (never written to the file); null
  // for a key outside F5 to F12.
  const GroupChoice* ChoiceOf(int32_t key) const;
  // The text of the last frame drawn with KeepText, a line per row as the panel laid it out;
  // "" when that frame did not keep it.
  const std::string& LastText() const { return text_; }

 private:
  struct State;
  void start();

  GLFWwindow* window_;  // borrowed
  GatedMouse& mouse_;
  GatedKeyboard& keyboard_;
  bool shown_ = false;
  bool started_ = false;
  std::unique_ptr<State> state_;
  std::string text_;  // see LastText
};
