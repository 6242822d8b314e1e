#include "app/Inspector.h"

#include <GLFW/glfw3.h>
#include <imgui/backends/imgui_impl_glfw.h>
#include <imgui/backends/imgui_impl_opengl2.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>  // ImGui::GetItemID: one undo step per drag
#include <sys/stat.h>
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "app/EffectFiles.h"
#include "app/InputGate.h"
#include "app/WholeFile.h"
#include "effects/EffectEdit.h"
#include "effects/EffectFields.h"
#include "effects/KeyDepthScan.h"
#include "particles/Effets.h"

namespace {

constexpr float kPanelWidth = 400;  // at the window's right edge, as tall as the window
constexpr size_t kMostUndo = 100;   // whole texts of at most 1 MiB each
constexpr size_t kMostStops = 16;   // of a curve, as the reader allows
constexpr float kPlotHeight = 90;
constexpr float kHandle = 6;  // radius of a curve's stop in the plot, pixels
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

FileStamp stampOf(const std::string& path) {
  FileStamp stamp;
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return stamp;
  stamp = {true, facts.st_dev, facts.st_ino, facts.st_size, facts.st_mtim};
  return stamp;
}

std::optional<toml::table> parsedText(std::string_view text, std::string& problem) {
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

TextPlace placeOf(const toml::source_position& at) {
  return {at.line, at.column};
}

bool spanOf(std::string_view text, const toml::node& node, TextSpan& span) {
  return SpanOf(text, placeOf(node.source().begin), placeOf(node.source().end), span);
}

// A float from a colour picker as the shortest decimal that gives that float back, read as a
// double: 0.9f is written 0.9, not 0.899999976158.
double pickedNumber(float value) {
  char digits[32];
  const auto made = std::to_chars(digits, digits + sizeof digits, value);
  *made.ptr = '\0';
  return std::strtod(digits, nullptr);
}

// Rounded to the drag's three decimals, so that a file gets 0.35 and not 0.3517241.
double rounded(double value) {
  return std::round(value * 1000) / 1000;
}

double dragSpeed(const FieldRange& range, double value) {
  const double span = static_cast<double>(range.High - range.Low);
  const double least = std::clamp(span / 1000, 0.001, 0.01);
  return std::max(std::fabs(value) * 0.01, least);
}

std::optional<double> numberOf(const toml::node* node) {
  if (!node || !node->is_number()) return std::nullopt;
  const double value = node->value<double>().value_or(NAN);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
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
  int32_t Key = 0;  // the chosen key; 0 before the first choice
  std::string Path;
  std::string Text;  // as last read or written
  FileStamp Stamp;
  std::string Problem;  // why the file cannot be shown
  std::optional<toml::table> Root;
  std::vector<std::string> Undo, Redo;  // whole texts
  ImGuiID UndoGroup = 0;                // the widget whose changes the last undo step holds
  std::optional<TextEdit> Pending;      // at most one change a frame, made after the frame
  ImGuiID PendingItem = 0;
  std::string Message;  // the reader's refusal, or why a save failed
  bool Replay = true;   // replay on change
  bool ReplayWanted = false;
  bool Dragging = false;  // a widget of the panel is held: the replay waits for its release
  std::array<std::optional<uint32_t>, EffectFiles::kLastKey + 1> Seeds;

  void choose(int32_t key, const EffectFiles& files);
  void refresh();
  void load();
  void propose(TextEdit edit);
  void apply();
  void restore(std::vector<std::string>& from, std::vector<std::string>& to);
  bool writeText(const std::string& text);

  // Widgets of the fields.
  void drawGroups();
  void drawField(const EffectField& field, const toml::table& owner, const ValuePath& ownerPath,
                 const std::string& prefix);
  void drawAbsent(const EffectField& field, const toml::table& group, const std::string& key);
  void drawValue(const char* label, const toml::node& node, const FieldRange& range, bool whole);
  void drawNumber(const char* label, const toml::node& node, const FieldRange& range, bool whole);
  void drawNumbers(const char* label, const std::vector<const toml::node*>& nodes,
                   const FieldRange& range);
  void drawColour(const char* label, const toml::node& node);
  void drawVector(const char* label, const toml::node& node, const FieldRange& range, bool colour,
                  size_t parts);
  void drawCurve(const EffectField& field, const toml::node& node, const ValuePath& path);
  void drawChoice(const char* label, const toml::node& node, std::span<const char* const> words);
  void drawFlag(const char* label, const toml::node& node);
  void drawRaw(const char* label, const toml::node& node);
  void drawParts(const EffectField& field, const toml::table& table, const ValuePath& path);
  TextEdit joined(const std::vector<const toml::node*>& nodes,
                  const std::vector<std::string>& texts) const;
};

void Inspector::State::choose(int32_t key, const EffectFiles& files) {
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
void Inspector::State::refresh() {
  if (Key == 0 || stampOf(Path) == Stamp) return;
  Undo.clear();
  Redo.clear();
  load();
}

void Inspector::State::load() {
  Stamp = stampOf(Path);
  Root.reset();
  Text.clear();
  if (!Stamp.Exists) {
    Problem = "no file";
    return;
  }
  if (!ReadWholeFile(Path, kLargestEffectFile, Text, Problem)) return;
  Root = parsedText(Text, Problem);
  if (Root) Problem.clear();
}

void Inspector::State::propose(TextEdit edit) {
  if (Pending) return;
  Pending = std::move(edit);
  PendingItem = ImGui::GetItemID();
}

// The file on disk must still be the text the change was made to: otherwise it was saved from
// elsewhere meanwhile, and the panel reads it again instead of writing over it.
bool Inspector::State::writeText(const std::string& text) {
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
  Stamp = stampOf(Path);
  Root = parsedText(Text, Problem);
  Message.clear();
  ReplayWanted = Replay;
  return true;
}

void Inspector::State::apply() {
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

void Inspector::State::restore(std::vector<std::string>& from, std::vector<std::string>& to) {
  if (from.empty() || Key == 0) return;
  const std::string current = Text;
  if (!writeText(from.back())) return;
  from.pop_back();
  to.push_back(current);
  UndoGroup = 0;
}

TextEdit Inspector::State::joined(const std::vector<const toml::node*>& nodes,
                                  const std::vector<std::string>& texts) const {
  std::vector<TextSpan> spans(nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k) spanOf(Text, *nodes[k], spans[k]);
  TextEdit edit{{spans.front().Begin, spans.back().End}, {}};
  for (size_t k = 0; k < nodes.size(); ++k) {
    edit.Text += texts[k];
    if (k + 1 < nodes.size()) {
      edit.Text += Text.substr(spans[k].End, spans[k + 1].Begin - spans[k].End);
    }
  }
  return edit;
}

void Inspector::State::drawRaw(const char* label, const toml::node& node) {
  TextSpan span;
  std::string raw = spanOf(Text, node, span) ? Text.substr(span.Begin, span.End - span.Begin) : "";
  if (raw.size() > 80) raw = raw.substr(0, 77) + "...";
  ImGui::TextDisabled("%s = %s", label, raw.c_str());
}

void Inspector::State::drawNumber(const char* label, const toml::node& node,
                                  const FieldRange& range, bool whole) {
  TextSpan span;
  if (!spanOf(Text, node, span)) return drawRaw(label, node);
  if (whole) {
    int64_t value = node.value<int64_t>().value_or(0);
    const int64_t low = static_cast<int64_t>(range.Low), high = static_cast<int64_t>(range.High);
    if (ImGui::DragScalar(label, ImGuiDataType_S64, &value, 0.2f, &low, &high, "%lld",
                          ImGuiSliderFlags_AlwaysClamp)) {
      propose({span, NumberLiteral(static_cast<double>(value), true)});
    }
    return;
  }
  double value = node.value<double>().value_or(0);
  const double low = static_cast<double>(range.Low), high = static_cast<double>(range.High);
  if (ImGui::DragScalar(label, ImGuiDataType_Double, &value,
                        static_cast<float>(dragSpeed(range, value)), &low, &high, "%.4g",
                        ImGuiSliderFlags_AlwaysClamp)) {
    propose({span, NumberLiteral(value)});
  }
}

// Two or three numbers side by side; the one dragged is written.
void Inspector::State::drawNumbers(const char* label, const std::vector<const toml::node*>& nodes,
                                   const FieldRange& range) {
  std::array<double, 3> values{};
  for (size_t k = 0; k < nodes.size(); ++k) values[k] = numberOf(nodes[k]).value_or(0);
  const std::array<double, 3> before = values;
  const double low = static_cast<double>(range.Low), high = static_cast<double>(range.High);
  const float speed = static_cast<float>(dragSpeed(range, values[0]));
  if (!ImGui::DragScalarN(label, ImGuiDataType_Double, values.data(),
                          static_cast<int>(nodes.size()), speed, &low, &high, "%.4g",
                          ImGuiSliderFlags_AlwaysClamp)) {
    return;
  }
  std::vector<std::string> texts;
  TextSpan span;
  for (size_t k = 0; k < nodes.size(); ++k) {
    texts.push_back(values[k] == before[k] && spanOf(Text, *nodes[k], span)
                        ? Text.substr(span.Begin, span.End - span.Begin)
                        : NumberLiteral(values[k]));
  }
  propose(joined(nodes, texts));
}

// A fixed number, { between = [low, high] } or { random = [low, high], ... }.
void Inspector::State::drawValue(const char* label, const toml::node& node, const FieldRange& range,
                                 bool whole) {
  if (numberOf(&node)) return drawNumber(label, node, range, whole);
  const toml::table* table = node.as_table();
  const toml::array* pair = nullptr;
  if (table && (pair = table->get_as<toml::array>("between")) && pair->size() == 2 &&
      numberOf(pair->get(0)) && numberOf(pair->get(1))) {
    const std::string between = std::string(label) + " between";
    drawNumbers(between.c_str(), {pair->get(0), pair->get(1)}, range);
    return;
  }
  if (table && (pair = table->get_as<toml::array>("random")) && pair->size() == 2 &&
      pair->get(0)->is_integer() && pair->get(1)->is_integer()) {
    // Whole draws before divide: the range checked is the reader's, after divide.
    std::array<int64_t, 2> values{pair->get(0)->value<int64_t>().value_or(0),
                                  pair->get(1)->value<int64_t>().value_or(0)};
    const std::array<int64_t, 2> before = values;
    const std::string random = std::string(label) + " random";
    if (ImGui::DragScalarN(random.c_str(), ImGuiDataType_S64, values.data(), 2, 0.2f)) {
      const size_t k = values[0] != before[0] ? 0 : 1;
      TextSpan span;
      if (spanOf(Text, *pair->get(k), span)) {
        propose({span, NumberLiteral(static_cast<double>(values[k]), true)});
      }
    }
    const double divide = numberOf(table->get("divide")).value_or(1);
    const bool radians = table->get("radians") && table->get("radians")->value_or(false);
    if (divide != 1 || radians) {
      ImGui::SameLine();
      ImGui::TextDisabled("/%g%s", divide, radians ? " rad" : "");
    }
    return;
  }
  drawRaw(label, node);
}

void Inspector::State::drawColour(const char* label, const toml::node& node) {
  const toml::array* array = node.as_array();
  std::vector<const toml::node*> parts;
  if (array && array->size() == 3) {
    for (const toml::node& part : *array) parts.push_back(&part);
  }
  if (parts.size() != 3 ||
      !std::all_of(parts.begin(), parts.end(), [](const toml::node* n) { return numberOf(n); })) {
    return drawVector(label, node, kUnitRange, true, 3);
  }
  std::array<float, 3> colour{};
  for (size_t k = 0; k < 3; ++k) colour[k] = static_cast<float>(*numberOf(parts[k]));
  const std::array<float, 3> before = colour;
  if (!ImGui::ColorEdit3(label, colour.data(), ImGuiColorEditFlags_Float)) return;
  std::vector<std::string> texts;
  TextSpan span;
  for (size_t k = 0; k < 3; ++k) {
    texts.push_back(colour[k] == before[k] && spanOf(Text, *parts[k], span)
                        ? Text.substr(span.Begin, span.End - span.Begin)
                        : NumberLiteral(std::clamp(pickedNumber(colour[k]), 0.0, 1.0)));
  }
  propose(joined(parts, texts));
}

// [x, y, z] of values, { cycle = [...] } or a throw; parts is 2 for shift.
void Inspector::State::drawVector(const char* label, const toml::node& node,
                                  const FieldRange& range, bool colour, size_t parts) {
  static constexpr const char* kAxes[] = {"x", "y", "z"};
  static constexpr const char* kChannels[] = {"red", "green", "blue"};
  if (const toml::array* array = node.as_array(); array && array->size() == parts) {
    std::vector<const toml::node*> nodes;
    for (const toml::node& part : *array) nodes.push_back(&part);
    if (std::all_of(nodes.begin(), nodes.end(), [](const toml::node* n) { return numberOf(n); })) {
      return drawNumbers(label, nodes, range);
    }
    ImGui::TextUnformatted(label);
    ImGui::Indent();
    for (size_t k = 0; k < parts; ++k) {
      ImGui::PushID(static_cast<int>(k));
      drawValue(colour ? kChannels[k] : kAxes[k], *nodes[k], range, false);
      ImGui::PopID();
    }
    ImGui::Unindent();
    return;
  }
  const toml::table* table = node.as_table();
  if (!table) return drawRaw(label, node);
  if (const toml::array* cycle = table->get_as<toml::array>("cycle")) {
    ImGui::Text("%s cycle", label);
    ImGui::Indent();
    for (size_t k = 0; k < cycle->size(); ++k) {
      ImGui::PushID(static_cast<int>(k));
      const std::string entry = std::to_string(k + 1);
      if (colour) {
        drawColour(entry.c_str(), *cycle->get(k));
      } else {
        drawVector(entry.c_str(), *cycle->get(k), range, false, 3);
      }
      ImGui::PopID();
    }
    ImGui::Unindent();
    return;
  }
  ImGui::Text("%s throw", label);
  ImGui::Indent();
  for (const char* part : {"speed", "rise", "heading", "elevation"}) {
    if (const toml::node* n = table->get(part)) drawValue(part, *n, range, false);
  }
  ImGui::Unindent();
}

void Inspector::State::drawChoice(const char* label, const toml::node& node,
                                  std::span<const char* const> words) {
  if (!node.is_string()) return drawRaw(label, node);  // another form, as { normal = [...] }
  const std::string now = node.value<std::string>().value_or("");
  TextSpan span;
  if (!spanOf(Text, node, span) || !ImGui::BeginCombo(label, now.c_str())) return;
  for (const char* word : words) {
    if (ImGui::Selectable(word, now == word) && now != word) {
      propose({span, StringLiteral(word)});
    }
  }
  ImGui::EndCombo();
}

void Inspector::State::drawFlag(const char* label, const toml::node& node) {
  TextSpan span;
  const toml::value<bool>* flag = node.as_boolean();
  if (!flag || !spanOf(Text, node, span)) return drawRaw(label, node);
  bool on = flag->get();
  if (ImGui::Checkbox(label, &on)) propose({span, on ? "true" : "false"});
}

// Stops are dragged in the plot (t across, the value up; a colour's stops across only) and
// in the list below it; + adds a stop halfway to the next one, x takes one out.
void Inspector::State::drawCurve(const EffectField& field, const toml::node& node,
                                 const ValuePath& path) {
  const toml::array* stops = node.as_array();
  const bool colour = field.Kind == FieldKind::ColourCurve;
  struct Stop {
    double T = 0;
    std::array<double, 3> V{};
    const toml::node* TNode = nullptr;
    const toml::node* VNode = nullptr;
  };
  std::vector<Stop> curve;
  for (size_t k = 0; stops && k < stops->size(); ++k) {
    const toml::array* pair = stops->get(k)->as_array();
    if (!pair || pair->size() != 2 || !numberOf(pair->get(0))) break;
    Stop stop{*numberOf(pair->get(0)), {}, pair->get(0), pair->get(1)};
    const toml::array* rgb = pair->get(1)->as_array();
    if (colour && rgb && rgb->size() == 3 && numberOf(rgb->get(0)) && numberOf(rgb->get(1)) &&
        numberOf(rgb->get(2))) {
      stop.V = {*numberOf(rgb->get(0)), *numberOf(rgb->get(1)), *numberOf(rgb->get(2))};
    } else if (!colour && numberOf(pair->get(1))) {
      stop.V.fill(*numberOf(pair->get(1)));
    } else {
      break;
    }
    curve.push_back(stop);
  }
  if (!stops || curve.empty() || curve.size() != stops->size()) return drawRaw(field.Name, node);

  ImGui::Text("%s", field.Name);
  // The plot: t from 0 to 1 across; the value from the range's low up to 1, or for a size
  // up to a quarter above its largest stop.
  double top = 1;
  if (!colour && field.Limits.High > 1) {
    for (const Stop& s : curve) top = std::max(top, s.V[0] * 1.25);
    top = std::min(top, static_cast<double>(field.Limits.High));
  }
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 50.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(corner, {corner.x + width, corner.y + kPlotHeight},
                      IM_COL32(30, 30, 34, 255));
  const auto at = [&](double t, double v) {
    return ImVec2(corner.x + kHandle + static_cast<float>(t) * (width - 2 * kHandle),
                  corner.y + kPlotHeight - kHandle -
                      static_cast<float>(v / top) * (kPlotHeight - 2 * kHandle));
  };
  if (colour) {
    const auto rgba = [](const Stop& s) {
      return ImGui::ColorConvertFloat4ToU32(ImVec4(
          static_cast<float>(s.V[0]), static_cast<float>(s.V[1]), static_cast<float>(s.V[2]), 1));
    };
    for (size_t k = 0; k + 1 < curve.size(); ++k) {
      const ImU32 a = rgba(curve[k]), b = rgba(curve[k + 1]);
      draw->AddRectFilledMultiColor(at(curve[k].T, top), at(curve[k + 1].T, 0), a, b, b, a);
    }
    const ImU32 first = rgba(curve.front()), last = rgba(curve.back());
    draw->AddRectFilled(at(0, top), at(curve.front().T, 0), first);
    draw->AddRectFilled(at(curve.back().T, top), at(1, 0), last);
  } else {
    std::vector<ImVec2> line{at(0, curve.front().V[0])};
    for (const Stop& s : curve) line.push_back(at(s.T, s.V[0]));
    line.push_back(at(1, curve.back().V[0]));
    draw->AddPolyline(line.data(), static_cast<int>(line.size()), IM_COL32(255, 220, 120, 255), 0,
                      2);
  }
  const ImVec2 end = ImGui::GetCursorScreenPos();
  for (size_t k = 0; k < curve.size(); ++k) {
    const Stop& s = curve[k];
    const ImVec2 centre = colour ? at(s.T, top / 2) : at(s.T, s.V[0]);
    ImGui::PushID(static_cast<int>(k));
    ImGui::SetCursorScreenPos({centre.x - kHandle, centre.y - kHandle});
    ImGui::InvisibleButton("stop", {2 * kHandle, 2 * kHandle});
    const bool active = ImGui::IsItemActive();
    draw->AddCircleFilled(centre, kHandle,
                          active ? IM_COL32(255, 255, 255, 255) : IM_COL32(200, 200, 200, 255));
    draw->AddCircle(centre, kHandle, IM_COL32(0, 0, 0, 255));
    if (active && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
      const ImVec2 mouse = ImGui::GetIO().MousePos;
      const double low = k == 0 ? 0 : curve[k - 1].T + 0.001;
      const double high = k + 1 == curve.size() ? 1 : curve[k + 1].T - 0.001;
      const double t =
          std::clamp(rounded((mouse.x - corner.x - kHandle) / (width - 2 * kHandle)), low, high);
      if (colour) {
        if (t != s.T) propose(joined({s.TNode}, {NumberLiteral(t)}));
      } else {
        const double v = std::clamp(rounded((corner.y + kPlotHeight - kHandle - mouse.y) /
                                            (kPlotHeight - 2 * kHandle) * top),
                                    static_cast<double>(field.Limits.Low),
                                    static_cast<double>(field.Limits.High));
        if (t != s.T || v != s.V[0]) {
          propose(joined({s.TNode, s.VNode}, {NumberLiteral(t), NumberLiteral(v)}));
        }
      }
    }
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("t %.3g: drag it; the list below adds and removes", s.T);
    ImGui::PopID();
  }
  ImGui::SetCursorScreenPos(end);
  ImGui::Dummy({width, kPlotHeight + 4});

  // The list.
  for (size_t k = 0; k < curve.size(); ++k) {
    const Stop& s = curve[k];
    ImGui::PushID(static_cast<int>(k + 100));
    const FieldRange within{
        k == 0 ? 0.0L : static_cast<long double>(curve[k - 1].T) + 0.001L,
        k + 1 == curve.size() ? 1.0L : static_cast<long double>(curve[k + 1].T) - 0.001L, ""};
    ImGui::SetNextItemWidth(70);
    drawNumber("##t", *s.TNode, within, false);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-60);
    if (colour) {
      drawColour("##v", *s.VNode);
    } else {
      drawNumber("##v", *s.VNode, field.Limits, false);
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(curve.size() >= kMostStops);
    if (ImGui::SmallButton("+")) {
      const double next = k + 1 < curve.size() ? curve[k + 1].T : 1;
      const double t = rounded((s.T + next) / 2);
      std::array<double, 3> v = s.V;
      if (k + 1 < curve.size()) {
        for (size_t c = 0; c < 3; ++c) v[c] = rounded((s.V[c] + curve[k + 1].V[c]) / 2);
      }
      const std::string item = colour
                                   ? "[" + NumberLiteral(t) + ", [" + NumberLiteral(v[0]) + ", " +
                                         NumberLiteral(v[1]) + ", " + NumberLiteral(v[2]) + "]]"
                                   : "[" + NumberLiteral(t) + ", " + NumberLiteral(v[0]) + "]";
      TextEdit edit;
      if (InsertItemEdit(Text, path, k, false, item, edit)) propose(edit);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(curve.size() < 2);
    if (ImGui::SmallButton("x")) {
      TextEdit edit;
      if (RemoveItemEdit(Text, path, k, edit)) propose(edit);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
  }
}

// The parts of a table field (size, emit, a flipbook, a delay of waves) by the field table.
void Inspector::State::drawParts(const EffectField& field, const toml::table& table,
                                 const ValuePath& path) {
  ImGui::Text("%s", field.Name);
  ImGui::Indent();
  const std::string prefix = std::string(field.Name) + ".";
  for (const std::string_view key : FieldKeys(FieldScope::Group, field.Name)) {
    if (const EffectField* part = FindEffectField(prefix + std::string(key))) {
      drawField(*part, table, path, prefix);
    }
  }
  ImGui::Unindent();
}

void Inspector::State::drawField(const EffectField& field, const toml::table& owner,
                                 const ValuePath& ownerPath, const std::string& prefix) {
  const std::string key = std::string(field.Name).substr(prefix.size());
  const toml::node* node = owner.get(key);
  ImGui::PushID(field.Name);
  if (!node) {
    if (prefix.empty()) drawAbsent(field, owner, key);
    ImGui::PopID();
    return;
  }
  ValuePath path = ownerPath;
  path.emplace_back(key);
  const char* label = key.c_str();
  switch (field.Kind) {
    case FieldKind::Whole:
      if (node->is_integer()) {
        drawNumber(label, *node, field.Limits, true);
      } else {
        drawRaw(label, *node);
      }
      break;
    case FieldKind::Number:
      if (numberOf(node)) {
        drawNumber(label, *node, field.Limits, false);
      } else {
        drawRaw(label, *node);
      }
      break;
    case FieldKind::Value:
      drawValue(label, *node, field.Limits, false);
      break;
    case FieldKind::Delay:
      if (const toml::table* table = node->as_table();
          table && !table->contains("between") && !table->contains("random")) {
        drawParts(field, *table, path);
      } else {
        drawValue(label, *node, field.Limits, false);
      }
      break;
    case FieldKind::Vector:
      drawVector(label, *node, field.Limits, false, 3);
      break;
    case FieldKind::Pair:
      drawVector(label, *node, field.Limits, false, 2);
      break;
    case FieldKind::Colour:
      drawColour(label, *node);
      break;
    case FieldKind::Curve:
    case FieldKind::ColourCurve:
      drawCurve(field, *node, path);
      break;
    case FieldKind::Choice:
      drawChoice(label, *node, field.Words);
      break;
    case FieldKind::Flag:
      drawFlag(label, *node);
      break;
    case FieldKind::Picture:
      if (const toml::table* table = node->as_table()) {
        drawParts(field, *table, path);
      } else if (const auto name = node->value<std::string>();
                 name && std::find(TEffets::PictureNames().begin(), TEffets::PictureNames().end(),
                                   *name) != TEffets::PictureNames().end()) {
        std::vector<const char*> names(TEffets::PictureNames().begin(),
                                       TEffets::PictureNames().end());
        drawChoice(label, *node, names);
      } else {
        drawRaw(label, *node);
      }
      break;
    case FieldKind::Table:
      if (const toml::table* table = node->as_table()) {
        drawParts(field, *table, path);
      } else {
        drawRaw(label, *node);
      }
      break;
    case FieldKind::Path:
    case FieldKind::Names:
    case FieldKind::Groups:
      drawRaw(label, *node);
      break;
  }
  if (ImGui::IsItemHovered() && field.Help[0]) ImGui::SetTooltip("%s", field.Help);
  ImGui::PopID();
}

// A field the group leaves out: its default, and + to write it into the group (on a line of
// its own after the group's last value) when the default is a value the file can hold.
void Inspector::State::drawAbsent(const EffectField& field, const toml::table& group,
                                  const std::string& key) {
  std::string value = field.Default;
  if (field.Kind == FieldKind::Curve) value = "[[0, 1], [1, 1]]";
  if (field.Kind == FieldKind::ColourCurve) value = "[[0, [1, 1, 1]], [1, [1, 1, 1]]]";
  std::string problem;
  const bool writable = !value.empty() && parsedText("v = " + value, problem).has_value();
  ImGui::TextDisabled("%s: %s", key.c_str(), field.Default[0] ? field.Default : "none");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s (not in the file)", field.Help);
  if (!writable) return;
  ImGui::SameLine();
  if (!ImGui::SmallButton("+")) return;
  size_t last = 0;
  for (const auto& [name, node] : group) {
    TextSpan span;
    if (spanOf(Text, node, span)) last = std::max(last, span.End);
  }
  const size_t lineEnd = Text.find('\n', last);
  const size_t at = lineEnd == std::string::npos ? Text.size() : lineEnd + 1;
  const std::string line = key + " = " + value + "\n";
  propose({{at, at}, lineEnd == std::string::npos ? "\n" + line : line});
}

void Inspector::State::drawGroups() {
  const toml::array* groups = Root ? Root->get_as<toml::array>("group") : nullptr;
  if (!groups) {
    ImGui::TextWrapped("No [[group]] to show.");
    return;
  }
  if (const toml::node* looping = Root->get("looping")) {
    ImGui::PushID("file");
    drawFlag("looping", *looping);
    ImGui::PopID();
  }
  std::vector<std::string_view> sections;
  for (const EffectField& field : EffectFields()) {
    if (field.Scope == FieldScope::Group &&
        std::find(sections.begin(), sections.end(), field.Section) == sections.end()) {
      sections.emplace_back(field.Section);
    }
  }
  for (size_t g = 0; g < groups->size(); ++g) {
    const toml::table* group = groups->get(g)->as_table();
    if (!group) continue;
    ImGui::PushID(static_cast<int>(g));
    std::string title = "Group " + std::to_string(g + 1);
    if (const toml::node* picture = group->get("picture"); picture && picture->is_string()) {
      title += ": " + picture->value<std::string>().value_or("");
    }
    if (ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      const ValuePath groupPath{std::string("group"), g};
      for (const std::string_view section : sections) {
        ImGui::TextColored(ImVec4(0.6f, 0.8f, 1, 1), "%.*s", static_cast<int>(section.size()),
                           section.data());
        ImGui::Separator();
        for (const EffectField& field : EffectFields()) {
          const std::string_view name = field.Name;
          if (field.Scope != FieldScope::Group || field.Section != section ||
              name.find('.') != std::string_view::npos) {
            continue;
          }
          drawField(field, *group, groupPath, "");
        }
      }
    }
    ImGui::PopID();
  }
}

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
  undoPresses = redoPresses = 0;  // those made while it was closed are not the panel's
  if (!shown_) mouse_.Taken = keyboard_.Taken = false;
}

void Inspector::NotePress(int32_t key, uint32_t seed) {
  if (key >= EffectFiles::kFirstKey && key <= EffectFiles::kLastKey) state_->Seeds[key] = seed;
}

std::optional<InspectorReplay> Inspector::TakeReplay(uint32_t seedNow) {
  State& s = *state_;
  if (!s.ReplayWanted || s.Dragging || s.Key == 0) return std::nullopt;
  s.ReplayWanted = false;
  if (!s.Seeds[s.Key]) s.Seeds[s.Key] = seedNow;
  return InspectorReplay{s.Key, *s.Seeds[s.Key]};
}

void Inspector::Draw(const InspectorFacts& facts) {
  if (!shown_) return;
  State& s = *state_;
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos({io.DisplaySize.x - kPanelWidth, 0}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({kPanelWidth, io.DisplaySize.y}, ImGuiCond_FirstUseEver);
  ImGui::Begin("Inspector (i closes)", nullptr, ImGuiWindowFlags_NoCollapse);
  if (facts.Files) {
    if (s.Key == 0) {
      for (int32_t key = EffectFiles::kFirstKey; key <= EffectFiles::kLastKey && !s.Key; ++key) {
        if (facts.Files->Effect(key) || !facts.Files->Problem(key).empty()) {
          s.choose(key, *facts.Files);
        }
      }
    }
    for (int32_t key = EffectFiles::kFirstKey; key <= EffectFiles::kLastKey; ++key) {
      const std::string line = EffectFiles::KeyName(key) + "  " + facts.Files->FileOf(key) + "  " +
                               stateOf(*facts.Files, facts.Emitting, key);
      if (ImGui::Selectable(line.c_str(), key == s.Key)) s.choose(key, *facts.Files);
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
  s.refresh();
  ImGui::Checkbox("replay on change", &s.Replay);
  ImGui::SameLine();
  ImGui::Text("particles alive: %d", facts.LiveParticles);
  ImGui::BeginDisabled(s.Undo.empty());
  if (ImGui::Button("undo (Ctrl+Z)")) s.restore(s.Undo, s.Redo);
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(s.Redo.empty());
  if (ImGui::Button("redo (Ctrl+Y)")) s.restore(s.Redo, s.Undo);
  ImGui::EndDisabled();
  if (!s.Message.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, kRefusedColour);
    ImGui::TextWrapped("%s", s.Message.c_str());
    ImGui::PopStyleColor();
  }
  if (s.Key != 0) {
    ImGui::TextDisabled("%s", s.Path.c_str());
    if (!s.Root) {
      ImGui::TextWrapped("%s", s.Problem.c_str());
    } else {
      ImGui::PushItemWidth(-130);
      s.drawGroups();
      ImGui::PopItemWidth();
    }
  }
  ImGui::End();
  // A text being typed keeps its own Ctrl+Z.
  for (; undoPresses > 0; --undoPresses) {
    if (!io.WantTextInput) s.restore(s.Undo, s.Redo);
  }
  for (; redoPresses > 0; --redoPresses) {
    if (!io.WantTextInput) s.restore(s.Redo, s.Undo);
  }
  ImGui::Render();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  s.apply();
  s.Dragging = ImGui::IsAnyItemActive();
  if (!s.Dragging) s.UndoGroup = 0;
  mouse_.Taken = io.WantCaptureMouse;
  keyboard_.Taken = io.WantCaptureKeyboard;
}
