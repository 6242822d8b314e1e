// The inspector's panel: its window over the scene, the list of keys and their files, the
// switches, undo and redo, and what it hands back to the scene (the replay, the input it holds).
// The fields are laid out by app/InspectorLayout with the widgets of app/InspectorWidgets; the
// file edited is app/InspectorFile's.
#include "app/Inspector.h"

#include <GLFW/glfw3.h>
#include <imgui/backends/imgui_impl_glfw.h>
#include <imgui/backends/imgui_impl_opengl2.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>  // ImGui::GetItemID: one undo step per drag; the log

#include <algorithm>
#include <array>
#include <utility>

#include "app/EffectFiles.h"
#include "app/FileGroups.h"
#include "app/InputGate.h"
#include "app/InspectorFile.h"
#include "app/InspectorLayout.h"
#include "app/InspectorWidgets.h"
#include "app/PictureChoices.h"
#include "effects/GroupChoice.h"

namespace {

constexpr float kPanelWidth = 400;  // at the window's right edge, as tall as the window
constexpr ImU32 kRefusedColour = IM_COL32(255, 120, 100, 255);

// Ctrl+Z and Ctrl+Y as GLFW reports them, latched: a tap shorter than a frame goes down and up
// before the panel's frame, where Dear ImGui 1.86 would see neither.
GLFWkeyfun chainedKey = nullptr;  // Dear ImGui's own, called first
int undoPresses = 0;
int redoPresses = 0;

void onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
  if (chainedKey) chainedKey(window, key, scancode, action, mods);
  if (action != GLFW_PRESS || (mods & GLFW_MOD_CONTROL) == 0) return;
  if (key == GLFW_KEY_Z) ++undoPresses;
  if (key == GLFW_KEY_Y) ++redoPresses;
}

// A key's line in the list: "bound", "wrong", "emitting" or "no file".
std::string stateOf(const EffectFiles& files, const std::vector<std::string>& emitting,
                    int32_t key) {
  const std::string name = EffectFiles::KeyName(key);
  for (const std::string& line : emitting) {
    const std::string head = "emitting: " + name;
    if (line.starts_with(head) && line.size() > head.size() &&
        (line[head.size()] == ',' || line[head.size()] == ' ')) {
      return "emitting";
    }
  }
  if (!files.Problem(key).empty())
    return files.Effect(key) ? "wrong (plays its last good version)" : "wrong";
  return files.Effect(key) ? "bound" : "no file";
}

}  // namespace

struct Inspector::State {
  EditedFile File;
  bool Dragging = false;  // a widget of the panel is held: the replay waits for its release
  std::array<std::optional<uint32_t>, EffectFiles::kLastKey + 1> Seeds;
  int32_t LastPlayed = 0;         // the file key pressed last, 0 before any
  bool OpenOnLastPlayed = false;  // set at each opening

  // At an opening, the key last played; at the first, the first key with a file otherwise.
  void chooseKey(const EffectFiles& files) {
    const auto hasFile = [&files](int32_t key) {
      return files.Effect(key) || !files.Problem(key).empty();
    };
    if (OpenOnLastPlayed && LastPlayed != 0 && hasFile(LastPlayed)) File.Choose(LastPlayed, files);
    OpenOnLastPlayed = false;
    for (int32_t key = EffectFiles::kFirstKey; key <= EffectFiles::kLastKey && !File.Key; ++key) {
      if (hasFile(key)) File.Choose(key, files);
    }
  }

  AddOffers Offers;                   // the fields that may be added to the file's text
  std::vector<std::string> Pictures;  // what a picture field offers
  std::array<GroupChoice, EffectFiles::kLastKey + 1> Choices;    // solo and mute, by key
  std::array<size_t, EffectFiles::kLastKey + 1> ChoiceGroups{};  // the groups they were made for

  // The fields of the file's groups, each change proposed to the file. The fields that may be
  // added are found again once a drag is let go, not at each of its steps.
  void drawGroups(const std::vector<TEffets::GroupFigures>* drawn) {
    if (!Dragging && (File.Text != Offers.Text || Pictures.empty())) {
      Pictures = PictureChoices(File.Path);  // a picture saved beside it shows after a change
    }
    if (!Dragging) Offers.Update(File.Text, File.Path);
    ValueWidgets widgets(
        File.Text, [this](TextEdit edit) { File.Propose(std::move(edit), ImGui::GetItemID()); });
    // Groups added, removed or moved: the choice no longer says which is which.
    const toml::array* groups = File.Root->get_as<toml::array>("group");
    const size_t count = groups ? groups->size() : 0;
    if (ChoiceGroups[File.Key] != count) Choices[File.Key] = {};
    ChoiceGroups[File.Key] = count;
    const std::vector<TEffets::GroupFigures> figures =
        drawn ? FiguresOfKey(*drawn, File.Key) : std::vector<TEffets::GroupFigures>();
    FieldLayout(File.Text, widgets, Offers, &Choices[File.Key], Pictures, &figures)
        .DrawGroups(*File.Root);
  }
};

Inspector::Inspector(GLFWwindow* window, GatedMouse& mouse, GatedKeyboard& keyboard)
    : window_(window), mouse_(mouse), keyboard_(keyboard), state_(std::make_unique<State>()) {}

Inspector::~Inspector() {
  if (!started_) return;
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
}

// Dear ImGui chains the window's own callbacks (the wheel) behind its own, writes no ini file,
// and uses its own 13-pixel font, the size of the display's 8 x 13 one.
void Inspector::start() {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 0.92f;
  ImGui_ImplGlfw_InitForOpenGL(window_, true);
  ImGui_ImplOpenGL2_Init();
  chainedKey = glfwSetKeyCallback(window_, onKey);
  started_ = true;
}

void Inspector::Toggle() {
  shown_ = !shown_;
  if (shown_ && !started_) start();
  if (shown_) ImGui::GetIO().ClearInputCharacters();
  if (shown_) state_->OpenOnLastPlayed = true;
  undoPresses = redoPresses = 0;  // those made while it was closed are not the panel's
  if (!shown_) mouse_.Taken = keyboard_.Taken = false;
}

void Inspector::NotePress(int32_t key, uint32_t seed) {
  if (key < EffectFiles::kFirstKey || key > EffectFiles::kLastKey) return;
  state_->Seeds[key] = seed;
  state_->LastPlayed = key;
}

const GroupChoice* Inspector::ChoiceOf(int32_t key) const {
  if (key < EffectFiles::kFirstKey || key > EffectFiles::kLastKey) return nullptr;
  return &state_->Choices[key];
}

std::optional<InspectorReplay> Inspector::TakeReplay(uint32_t seedNow) {
  State& s = *state_;
  if (!s.File.ReplayWanted || s.Dragging || s.File.Key == 0) return std::nullopt;
  s.File.ReplayWanted = false;
  if (!s.Seeds[s.File.Key]) s.Seeds[s.File.Key] = seedNow;
  return InspectorReplay{s.File.Key, *s.Seeds[s.File.Key]};
}

void Inspector::Draw(const InspectorFacts& facts) {
  if (!shown_) return;
  State& s = *state_;
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  const ImGuiIO& io = ImGui::GetIO();
  // Held to the window's right edge and height at every size, so that it never leaves it.
  const float width = std::min(kPanelWidth, io.DisplaySize.x);
  ImGui::SetNextWindowPos({io.DisplaySize.x - width, 0}, ImGuiCond_Always);
  ImGui::SetNextWindowSize({width, io.DisplaySize.y}, ImGuiCond_Always);
  ImGui::Begin("Inspector (i closes)", nullptr,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
  text_.clear();
  if (facts.KeepText) ImGui::LogToBuffer(0);  // 0: the headers closed stay closed
  if (facts.Files) {
    s.chooseKey(*facts.Files);
    for (int32_t key = EffectFiles::kFirstKey; key <= EffectFiles::kLastKey; ++key) {
      const std::string line = EffectFiles::KeyName(key) + "  " + facts.Files->FileOf(key) + "  " +
                               stateOf(*facts.Files, facts.Emitting, key);
      if (ImGui::Selectable(line.c_str(), key == s.File.Key)) s.File.Choose(key, *facts.Files);
      if (const std::string& problem = facts.Files->Problem(key); !problem.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kRefusedColour);
        ImGui::TextWrapped("%s", problem.c_str());
        ImGui::PopStyleColor();
      }
    }
  } else {
    ImGui::TextWrapped("No key plays a file here.");
  }
  ImGui::Separator();
  s.File.Refresh();
  ImGui::Checkbox("replay on change", &s.File.Replay);
  ImGui::SameLine();
  ImGui::Text("particles alive: %d", facts.LiveParticles);
  ImGui::BeginDisabled(s.File.Undo.empty());
  if (ImGui::Button("undo (Ctrl+Z)")) s.File.Restore(s.File.Undo, s.File.Redo);
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(s.File.Redo.empty());
  if (ImGui::Button("redo (Ctrl+Y)")) s.File.Restore(s.File.Redo, s.File.Undo);
  ImGui::EndDisabled();
  if (!s.File.Message.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, kRefusedColour);
    ImGui::TextWrapped("%s", s.File.Message.c_str());
    ImGui::PopStyleColor();
  }
  if (s.File.Key != 0) {
    ImGui::TextDisabled("%s", s.File.Path.c_str());
    if (!s.File.Root) {
      ImGui::TextWrapped("%s", s.File.Problem.c_str());
    } else {
      ImGui::PushItemWidth(-130);
      s.drawGroups(facts.Groups);
      ImGui::PopItemWidth();
    }
  }
  if (facts.KeepText) {
    text_ = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
  }
  ImGui::End();
  // A text being typed keeps its own Ctrl+Z.
  for (; undoPresses > 0; --undoPresses) {
    if (!io.WantTextInput) s.File.Restore(s.File.Undo, s.File.Redo);
  }
  for (; redoPresses > 0; --redoPresses) {
    if (!io.WantTextInput) s.File.Restore(s.File.Redo, s.File.Undo);
  }
  ImGui::Render();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  s.File.Apply();
  s.Dragging = ImGui::IsAnyItemActive();
  if (!s.Dragging) s.File.UndoGroup = 0;
  mouse_.Taken = io.WantCaptureMouse;
  keyboard_.Taken = io.WantCaptureKeyboard;
}
