/*
 * Draws Dear ImGui widgets for parsed TOML values and turns a change into a replacement of the
 * value's own characters in the source text, so that comments and spacing around it stay. The
 * editing methods read the node into a local copy, find its span in text_ and pass a TextEdit to
 * propose_. No value is kept between frames here, so a change shows once the text has been written
 * and parsed again. The nodes must come from a parse of the very text in text_, or the spans point
 * elsewhere. Value, Vector and Colour hand nested forms on to one another, and forms they cannot
 * edit end in Raw.
 */
#include "app/InspectorWidgets.h"

#include <imgui/imgui.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

constexpr size_t kMostStops = 16;  // of a curve, as the reader allows
constexpr float kPlotHeight = 90;
constexpr float kHandle = 6;        // radius of a curve's stop in the plot, pixels
constexpr int kColourDecimals = 3;  // as the colour picker shows them

TextPlace placeOf(const toml::source_position& at) {
  return {at.line, at.column};
}

// A float from a colour picker as the shortest decimal that gives that float back, read as a
// double: 0.9f is written 0.9, not 0.899999976158.
double pickedNumber(float value) {
  char digits[32];
  // The overload for float is what gives the short form; widened to double first, 0.9f would come
  // out with its long tail of digits. to_chars writes no terminator, which strtod needs, and 32
  // characters leave room for it.
  const auto made = std::to_chars(digits, digits + sizeof digits, value);
  *made.ptr = '\0';
  return std::strtod(digits, nullptr);
}

// Rounded to a curve's three decimals, so that a file gets 0.35 and not 0.3517241.
double rounded(double value) {
  return std::round(value * 1000) / 1000;
}

// The drag's format: the value shown at the places it is written at.
std::string formatOf(int decimals) {
  return "%." + std::to_string(decimals) + "f";
}

// Dear ImGui opens its own colour picker at the square's corner, where the panel's right edge
// would cut it: the square here opens one held inside the window, whatever its size.
void keepInsideWindow() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  // On a display 800 wide, a picker 300 wide at x 700 moves to 500. The max with 0 comes last, so
  // a picker larger than the display keeps its top left corner in view: 800 - 900 gives -100, then
  // 0.
  const ImVec2 inside{std::max(0.0f, std::min(pos.x, display.x - size.x)),
                      std::max(0.0f, std::min(pos.y, display.y - size.y))};
  if (inside.x != pos.x || inside.y != pos.y) ImGui::SetWindowPos(inside);
}

bool colourEdit(const char* label, std::array<float, 3>& colour) {
  constexpr ImGuiColorEditFlags kFlags = ImGuiColorEditFlags_Float;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float square = ImGui::GetFrameHeight();
  ImGui::PushID(label);
  ImGui::BeginGroup();
  ImGui::SetNextItemWidth(std::max(1.0f, ImGui::CalcItemWidth() - square - style.ItemInnerSpacing.x));
  bool changed = ImGui::ColorEdit3("##values", colour.data(),
                                   kFlags | ImGuiColorEditFlags_NoPicker |
                                       ImGuiColorEditFlags_NoSmallPreview |
                                       ImGuiColorEditFlags_NoLabel);
  ImGui::SameLine(0, style.ItemInnerSpacing.x);
  if (ImGui::ColorButton("##square", {colour[0], colour[1], colour[2], 1}, kFlags)) {
    ImGui::OpenPopup("picker");
    // Acts on the next window begun, the popup opened just above, and reads the square's corner
    // while the square is still the last item.
    ImGui::SetNextWindowPos(ImGui::GetItemRectMin());
  }
  if (ImGui::BeginPopup("picker")) {
    keepInsideWindow();
    changed |= ImGui::ColorPicker3("##picker", colour.data(),
                                   kFlags | ImGuiColorEditFlags_NoSidePreview |
                                       ImGuiColorEditFlags_NoLabel);
    ImGui::EndPopup();
  }
  // In Dear ImGui what follows ## belongs to the ID and is not shown: "##v" leaves nothing to
  // draw. Without ## find gives npos, and substr then takes the whole label.
  const std::string_view shown = std::string_view(label).substr(0, std::string_view(label).find("##"));
  if (!shown.empty()) {
    ImGui::SameLine(0, style.ItemInnerSpacing.x);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  }
  ImGui::EndGroup();
  ImGui::PopID();
  return changed;
}

}  // namespace

bool NodeSpan(std::string_view text, const toml::node& node, TextSpan& span) {
  return SpanOf(text, placeOf(node.source().begin), placeOf(node.source().end), span);
}

// A null node gives nothing, so the result of a table lookup can be passed in unchecked; inf and
// nan give nothing too. Callers test whether there is a value, not the value itself, so 0 counts
// as a number.
std::optional<double> NumberOf(const toml::node* node) {
  if (!node || !node->is_number()) return std::nullopt;
  const double value = node->value<double>().value_or(NAN);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Replaces several values by one edit, as EditedFile::Propose keeps just the first of a frame. It
// runs from the start of the first node to the end of the last and copies what stands between: for
// [0.2,  0.5] and the texts 0.3 and 0.6 it writes "0.3,  0.6", both spaces kept. There must be at
// least one node, in the order they stand in the text, and a text for each.
TextEdit ValueWidgets::joined(const std::vector<const toml::node*>& nodes,
                              const std::vector<std::string>& texts) const {
  std::vector<TextSpan> spans(nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k) NodeSpan(text_, *nodes[k], spans[k]);
  TextEdit edit{{spans.front().Begin, spans.back().End}, {}};
  for (size_t k = 0; k < nodes.size(); ++k) {
    edit.Text += texts[k];
    if (k + 1 < nodes.size()) {
      edit.Text += text_.substr(spans[k].End, spans[k + 1].Begin - spans[k].End);
    }
  }
  return edit;
}

void ValueWidgets::Raw(const char* label, const toml::node& node) {
  TextSpan span;
  std::string raw =
      NodeSpan(text_, node, span) ? text_.substr(span.Begin, span.End - span.Begin) : "";
  if (raw.size() > 80) raw = raw.substr(0, 77) + "...";
  ImGui::TextDisabled("%s = %s", label, raw.c_str());
}

void ValueWidgets::Number(const char* label, const toml::node& node,
                          const FieldRange& range, bool whole) {
  TextSpan span;
  if (!NodeSpan(text_, node, span)) return Raw(label, node);
  if (whole) {
    int64_t value = node.value<int64_t>().value_or(0);
    const int64_t low = static_cast<int64_t>(range.Low), high = static_cast<int64_t>(range.High);
    // A speed of 0.2 makes five pixels of drag one whole step. AlwaysClamp holds a typed number to
    // the limits as well as a dragged one.
    if (ImGui::DragScalar(label, ImGuiDataType_S64, &value, 0.2f, &low, &high, "%lld",
                          ImGuiSliderFlags_AlwaysClamp)) {
      propose_({span, NumberLiteral(static_cast<double>(value), true)});
    }
    return;
  }
  double value = node.value<double>().value_or(0);
  const double low = static_cast<double>(range.Low), high = static_cast<double>(range.High);
  const int decimals = FieldDecimals(range, value);
  if (ImGui::DragScalar(label, ImGuiDataType_Double, &value,
                        static_cast<float>(DragStep(range, value)), &low, &high,
                        formatOf(decimals).c_str(), ImGuiSliderFlags_AlwaysClamp)) {
    propose_({span, TidyNumber(value, decimals)});
  }
}

// Two or three numbers side by side; the one dragged is written.
void ValueWidgets::Numbers(const char* label, const std::vector<const toml::node*>& nodes,
                           const FieldRange& range) {
  std::array<double, 3> values{};
  for (size_t k = 0; k < nodes.size(); ++k) values[k] = NumberOf(nodes[k]).value_or(0);
  const std::array<double, 3> before = values;
  const double low = static_cast<double>(range.Low), high = static_cast<double>(range.High);
  const float speed = static_cast<float>(DragStep(range, values[0]));
  const int decimals = FieldDecimals(range, values[0]);
  if (!ImGui::DragScalarN(label, ImGuiDataType_Double, values.data(),
                          static_cast<int>(nodes.size()), speed, &low, &high,
                          formatOf(decimals).c_str(), ImGuiSliderFlags_AlwaysClamp)) {
    return;
  }
  std::vector<std::string> texts;
  TextSpan span;
  for (size_t k = 0; k < nodes.size(); ++k) {
    // A number not dragged keeps its own characters: in [1.50, 2] a drag of the second leaves 1.50
    // as it was written. The exact comparison works because before is a copy of the same doubles.
    texts.push_back(values[k] == before[k] && NodeSpan(text_, *nodes[k], span)
                        ? text_.substr(span.Begin, span.End - span.Begin)
                        : TidyNumber(values[k], decimals));
  }
  propose_(joined(nodes, texts));
}

// A fixed number, { between = [low, high] } or { random = [low, high], ... }.
void ValueWidgets::Value(const char* label, const toml::node& node, const FieldRange& range,
                         bool whole) {
  if (NumberOf(&node)) return Number(label, node, range, whole);
  const toml::table* table = node.as_table();
  const toml::array* pair = nullptr;
  // A between that does not fit, as with three entries or a string inside, is not shown in part:
  // it goes on to the test for random and from there to Raw.
  if (table && (pair = table->get_as<toml::array>("between")) && pair->size() == 2 &&
      NumberOf(pair->get(0)) && NumberOf(pair->get(1))) {
    const std::string between = std::string(label) + " between";
    Numbers(between.c_str(), {pair->get(0), pair->get(1)}, range);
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
      // One box is edited at a time, so if the first value is unchanged it was the second, and
      // that number's span alone is rewritten.
      const size_t k = values[0] != before[0] ? 0 : 1;
      TextSpan span;
      if (NodeSpan(text_, *pair->get(k), span)) {
        propose_({span, NumberLiteral(static_cast<double>(values[k]), true)});
      }
    }
    // A missing divide counts as 1 and missing radians as false. With divide = 100 the row ends in
    // "/100", with radians = true as well in "/100 rad"; with neither nothing is added.
    const double divide = NumberOf(table->get("divide")).value_or(1);
    const bool radians = table->get("radians") && table->get("radians")->value_or(false);
    if (divide != 1 || radians) {
      ImGui::SameLine();
      ImGui::TextDisabled("/%g%s", divide, radians ? " rad" : "");
    }
    return;
  }
  Raw(label, node);
}

void ValueWidgets::Colour(const char* label, const toml::node& node) {
  const toml::array* array = node.as_array();
  std::vector<const toml::node*> parts;
  if (array && array->size() == 3) {
    for (const toml::node& part : *array) parts.push_back(&part);
  }
  // Three plain numbers get the picker. Anything else goes to Vector, which comes back here for
  // the entries of a cycle; each return is one node deeper, so this ends.
  if (parts.size() != 3 ||
      !std::all_of(parts.begin(), parts.end(), [](const toml::node* n) { return NumberOf(n); })) {
    return Vector(label, node, kUnitRange, true, 3);
  }
  std::array<float, 3> colour{};
  for (size_t k = 0; k < 3; ++k) colour[k] = static_cast<float>(*NumberOf(parts[k]));
  const std::array<float, 3> before = colour;
  if (!colourEdit(label, colour)) return;
  std::vector<std::string> texts;
  TextSpan span;
  for (size_t k = 0; k < 3; ++k) {
    // An untouched channel keeps its characters: both sides of the comparison are the same float,
    // whatever was lost coming from double. A changed one goes through pickedNumber and is held to
    // 0 to 1 before it is written, so 1.2 becomes 1.
    texts.push_back(
        colour[k] == before[k] && NodeSpan(text_, *parts[k], span)
            ? text_.substr(span.Begin, span.End - span.Begin)
            : TidyNumber(std::clamp(pickedNumber(colour[k]), 0.0, 1.0), kColourDecimals));
  }
  propose_(joined(parts, texts));
}

// [x, y, z] of values, { cycle = [...] } or a throw; parts is 2 for shift.
void ValueWidgets::Vector(const char* label, const toml::node& node,
                          const FieldRange& range, bool colour, size_t parts) {
  static constexpr const char* kAxes[] = {"x", "y", "z"};
  static constexpr const char* kChannels[] = {"red", "green", "blue"};
  if (const toml::array* array = node.as_array(); array && array->size() == parts) {
    std::vector<const toml::node*> nodes;
    for (const toml::node& part : *array) nodes.push_back(&part);
    // Plain numbers share one row. A single part of another form, such as { between = [low, high]
    // }, gives each part a row of its own, drawn by Value.
    if (std::all_of(nodes.begin(), nodes.end(), [](const toml::node* n) { return NumberOf(n); })) {
      return Numbers(label, nodes, range);
    }
    ImGui::TextUnformatted(label);
    ImGui::Indent();
    for (size_t k = 0; k < parts; ++k) {
      ImGui::PushID(static_cast<int>(k));
      Value(colour ? kChannels[k] : kAxes[k], *nodes[k], range, false);
      ImGui::PopID();
    }
    ImGui::Unindent();
    return;
  }
  const toml::table* table = node.as_table();
  if (!table) return Raw(label, node);
  if (const toml::array* cycle = table->get_as<toml::array>("cycle")) {
    ImGui::Text("%s cycle", label);
    ImGui::Indent();
    for (size_t k = 0; k < cycle->size(); ++k) {
      ImGui::PushID(static_cast<int>(k));
      const std::string entry = std::to_string(k + 1);
      if (colour) {
        Colour(entry.c_str(), *cycle->get(k));
      } else {
        Vector(entry.c_str(), *cycle->get(k), range, false, 3);
      }
      ImGui::PopID();
    }
    ImGui::Unindent();
    return;
  }
  ImGui::Text("%s throw", label);
  ImGui::Indent();
  for (const char* part : {"speed", "rise", "heading", "elevation"}) {
    if (const toml::node* n = table->get(part)) Value(part, *n, range, false);
  }
  ImGui::Unindent();
}

void ValueWidgets::Choice(const char* label, const toml::node& node,
                          std::span<const char* const> words) {
  if (!node.is_string()) return Raw(label, node);  // another form, as { normal = [...] }
  const std::string now = node.value<std::string>().value_or("");
  TextSpan span;
  // BeginCombo is true just while the list is open, and EndCombo may be called only then. The
  // present word need not be among words: it is shown as it is and stays in the file until another
  // is picked.
  if (!NodeSpan(text_, node, span) || !ImGui::BeginCombo(label, now.c_str())) return;
  for (const char* word : words) {
    if (ImGui::Selectable(word, now == word) && now != word) {
      propose_({span, StringLiteral(word)});
    }
  }
  ImGui::EndCombo();
}

void ValueWidgets::Flag(const char* label, const toml::node& node) {
  TextSpan span;
  const toml::value<bool>* flag = node.as_boolean();
  if (!flag || !NodeSpan(text_, node, span)) return Raw(label, node);
  bool on = flag->get();
  if (ImGui::Checkbox(label, &on)) propose_({span, on ? "true" : "false"});
}

// Stops are dragged in the plot (t across, the value up; a colour's stops across only) and
// in the list below it; + adds a stop halfway to the next one, x takes one out.
void ValueWidgets::Curve(const EffectField& field, const toml::node& node,
                         const ValuePath& path) {
  const toml::array* stops = node.as_array();
  const bool colour = field.Kind == FieldKind::ColourCurve;
  // One stop as read. V holds red, green and blue, or a plain value three times, so that V[0]
  // serves the plot and the averaging for a new stop works for both kinds. The nodes belong to the
  // parsed table and lead back to the text to replace.
  struct Stop {
    double T = 0;
    std::array<double, 3> V{};
    const toml::node* TNode = nullptr;
    const toml::node* VNode = nullptr;
  };
  std::vector<Stop> curve;
  for (size_t k = 0; stops && k < stops->size(); ++k) {
    const toml::array* pair = stops->get(k)->as_array();
    if (!pair || pair->size() != 2 || !NumberOf(pair->get(0))) break;
    Stop stop{*NumberOf(pair->get(0)), {}, pair->get(0), pair->get(1)};
    const toml::array* rgb = pair->get(1)->as_array();
    if (colour && rgb && rgb->size() == 3 && NumberOf(rgb->get(0)) && NumberOf(rgb->get(1)) &&
        NumberOf(rgb->get(2))) {
      stop.V = {*NumberOf(rgb->get(0)), *NumberOf(rgb->get(1)), *NumberOf(rgb->get(2))};
    } else if (!colour && NumberOf(pair->get(1))) {
      stop.V.fill(*NumberOf(pair->get(1)));
    } else {
      break;
    }
    curve.push_back(stop);
  }
  // The loop breaks off at the first stop it cannot read, so a shorter curve means that one was
  // not understood, and the whole is shown as text. Past this line index k in curve is also the
  // index in the file's array, which adding and removing rely on.
  if (!stops || curve.empty() || curve.size() != stops->size()) return Raw(field.Name, node);

  ImGui::Text("%s", field.Name);
  // The plot: t from 0 to 1 across; the value from the range's low up to 1, or for a size
  // up to a quarter above its largest stop.
  double top = 1;
  // A largest stop of 4 gives a top of 5, or the field's High if that is less; stops of 0.8 and
  // below leave it at 1.
  if (!colour && field.Limits.High > 1) {
    for (const Stop& s : curve) top = std::max(top, s.V[0] * 1.25);
    top = std::min(top, static_cast<double>(field.Limits.High));
  }
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 50.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(corner, {corner.x + width, corner.y + kPlotHeight},
                      IM_COL32(30, 30, 34, 255));
  // Screen y grows downwards, hence the subtraction. The margin of kHandle on each side keeps the
  // end handles whole: of 90 pixels 78 carry the value, so 0 lies 84 below the corner and top lies
  // 6 below it. In a plot 212 wide, t 0.5 lies at 6 + 0.5 * 200 = 106.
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
      // The colours go round from the upper left corner, so a, b, b, a gives the left edge a and
      // the right edge b.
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
  // Drawing into the draw list does not move the layout cursor, but placing the handles does. The
  // place is kept here and restored after them, so that the Dummy reserves the plot's space from
  // its top.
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
      // A stop keeps 0.001, the step of rounded(), from its neighbours, so a drag cannot change
      // their order: between stops at 0.2 and 0.5 it runs from 0.201 to 0.499. The first may go
      // down to 0 and the last up to 1.
      const double low = k == 0 ? 0 : curve[k - 1].T + 0.001;
      const double high = k + 1 == curve.size() ? 1 : curve[k + 1].T - 0.001;
      const double t =
          std::clamp(rounded((mouse.x - corner.x - kHandle) / (width - 2 * kHandle)), low, high);
      if (colour) {
        if (t != s.T) propose_(joined({s.TNode}, {NumberLiteral(t)}));
      } else {
        // The inverse of at(): a mouse 45 pixels below the corner gives (90 - 6 - 45) / 78 = 0.5,
        // so half of top.
        const double v = std::clamp(rounded((corner.y + kPlotHeight - kHandle - mouse.y) /
                                            (kPlotHeight - 2 * kHandle) * top),
                                    static_cast<double>(field.Limits.Low),
                                    static_cast<double>(field.Limits.High));
        // A handle held still gives the same numbers again; without this test it would go on
        // proposing an edit each frame.
        if (t != s.T || v != s.V[0]) {
          propose_(joined({s.TNode, s.VNode}, {NumberLiteral(t), NumberLiteral(v)}));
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
    // The bounds the plot keeps, so that a t typed here cannot put the stops out of order either.
    const FieldRange within{
        k == 0 ? 0.0L : static_cast<long double>(curve[k - 1].T) + 0.001L,
        k + 1 == curve.size() ? 1.0L : static_cast<long double>(curve[k + 1].T) - 0.001L, ""};
    ImGui::SetNextItemWidth(70);
    Number("##t", *s.TNode, within, false);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-60);
    if (colour) {
      Colour("##v", *s.VNode);
    } else {
      Number("##v", *s.VNode, field.Limits, false);
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(curve.size() >= kMostStops);
    if (ImGui::SmallButton("+")) {
      // Between stops at 0.2 and 0.5 the new one comes at 0.35 with the mean of their values.
      // After the last stop, 1 stands in for the next t and the value is copied: a last stop at
      // 0.6 gives one at 0.8.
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
      if (InsertItemEdit(text_, path, k, false, item, edit)) propose_(edit);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    // A single stop cannot be taken out: an empty curve is shown by Raw, which has no + to fill it
    // again.
    ImGui::BeginDisabled(curve.size() < 2);
    if (ImGui::SmallButton("x")) {
      TextEdit edit;
      if (RemoveItemEdit(text_, path, k, edit)) propose_(edit);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
  }
}

