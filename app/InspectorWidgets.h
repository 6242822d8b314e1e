// The inspector's widgets, one for each kind of value of the field table (Dear ImGui): each
// shows a value of the file's text and proposes the edit of its bytes that a change makes. They
// know nothing of groups, sections or files: the layout (app/InspectorLayout) chooses a field's
// widget by its kind, and the edited file (app/InspectorFile) takes the edit proposed.
#pragma once

#include <toml++/toml.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/EffectEdit.h"
#include "effects/EffectFields.h"

// The bytes of a value in the text it was read from.
bool NodeSpan(std::string_view text, const toml::node& node, TextSpan& span);

// The value when it is a finite number.
std::optional<double> NumberOf(const toml::node* node);

class ValueWidgets {
 public:
  // text: the file's text the values were read from, alive and unchanged while the widgets
  // draw; propose: takes the edit a widget's change makes, as the widget is drawn.
  ValueWidgets(const std::string& text, std::function<void(TextEdit)> propose)
      : text_(text), propose_(std::move(propose)) {}

  // The value's text, greyed: a form the widgets do not edit.
  void Raw(const char* label, const toml::node& node);
  // A drag of a number, whole or not, within range.
  void Number(const char* label, const toml::node& node, const FieldRange& range, bool whole);
  // Two or three numbers side by side; the one dragged is written.
  void Numbers(const char* label, const std::vector<const toml::node*>& nodes,
               const FieldRange& range);
  // A fixed number, { between = [low, high] } or { random = [low, high], ... }.
  void Value(const char* label, const toml::node& node, const FieldRange& range, bool whole);
  // A colour picker for [red, green, blue] of numbers; other forms as vectors.
  void Colour(const char* label, const toml::node& node);
  // [x, y, z] of values, { cycle = [...] } or a throw; parts is 2 for a pair.
  void Vector(const char* label, const toml::node& node, const FieldRange& range, bool colour,
              size_t parts);
  // Stops in a plot and a list; path is the curve's, for adding and removing stops.
  void Curve(const EffectField& field, const toml::node& node, const ValuePath& path);
  // One of the words, in a combo.
  void Choice(const char* label, const toml::node& node, std::span<const char* const> words);
  void Flag(const char* label, const toml::node& node);

  // An edit of the text that no widget makes (a field written in whole).
  void Propose(TextEdit edit) { propose_(std::move(edit)); }

 private:
  // One edit over several values, the text between them kept.
  TextEdit joined(const std::vector<const toml::node*>& nodes,
                  const std::vector<std::string>& texts) const;

  const std::string& text_;
  std::function<void(TextEdit)> propose_;
};
