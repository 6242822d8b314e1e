// The inspector's layout: the file's groups, each under its header, their fields under the
// sections of the field table in the table's order, each field given the widget of its kind
// (app/InspectorWidgets), the parts of a table indented below it, and a field the group leaves
// out shown with its default and a + that writes it in.
#pragma once

#include <toml++/toml.h>

#include <string>

#include "app/InspectorWidgets.h"
#include "effects/EffectEdit.h"
#include "effects/EffectFields.h"

class FieldLayout {
 public:
  // text: the file's text root was read from; the widgets draw its values.
  FieldLayout(const std::string& text, ValueWidgets& widgets) : text_(text), widgets_(widgets) {}

  // The file's 'looping' and every group.
  void DrawGroups(const toml::table& root);

 private:
  // A field of owner (a group, or a table field's parts when prefix is "<name>.").
  void drawField(const EffectField& field, const toml::table& owner, const ValuePath& ownerPath,
             const std::string& prefix);
  // The parts of a table field (size, emit, a flipbook, a delay of waves) by the field table.
  void drawParts(const EffectField& field, const toml::table& table, const ValuePath& path);
  void drawAbsent(const EffectField& field, const toml::table& group, const std::string& key);

  const std::string& text_;
  ValueWidgets& widgets_;
};
