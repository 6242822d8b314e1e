// The inspector's layout: the file's groups, each under its header, their fields under the
// sections of the field table in the table's order, each field given the widget of its kind
// (app/InspectorWidgets), the parts of a table indented below it, and a field the group leaves
// out shown with its default and, where the reader takes it, a + that writes it in; buttons
// that add, copy, remove and move the groups.
#pragma once

#include <toml++/toml.h>

#include <string>
#include <vector>

#include "app/InspectorWidgets.h"
#include "effects/AddEdits.h"
#include "effects/EffectEdit.h"
#include "effects/EffectFields.h"
#include "effects/GroupChoice.h"
#include "particles/Effets.h"

// The fields the reader takes added to a text: found once for each text, as each is a read.
struct AddOffers {
  std::string Text;                             // the text they were found for
  std::vector<FieldOffer> File;                 // the file's own
  std::vector<std::vector<FieldOffer>> Groups;  // by group

  // Found again when text is not the one held.
  void Update(const std::string& text, const std::string& file);
  // The offer to add field to group (the file's for a file's field), or null.
  const FieldOffer* Find(const std::string& text, const EffectField& field, size_t group) const;
};

class FieldLayout {
 public:
  // text: the file's text root was read from; the widgets draw its values; offers: the fields
  // that may be added to it.
  // choice: the file's solo and mute, changed by the group's buttons.
  // pictures: the names a picture field offers.
  // figures: what the last pass drew of each group of the file (app/FileGroups), shown beside
  // the group's header; none beside any when it drew nothing.
  FieldLayout(const std::string& text, ValueWidgets& widgets, const AddOffers& offers,
              GroupChoice* choice, const std::vector<std::string>& pictures,
              const std::vector<TEffets::GroupFigures>* figures = nullptr)
      : text_(text),
        widgets_(widgets),
        offers_(offers),
        choice_(choice),
        pictures_(pictures),
        figures_(figures) {}

  // The file's 'looping' and every group.
  void DrawGroups(const toml::table& root);

 private:
  // A field of owner (a group, or a table field's parts when prefix is "<name>.").
  void drawField(const EffectField& field, const toml::table& owner, const ValuePath& ownerPath,
                 const std::string& prefix);
  // The parts of a table field (size, emit, a flipbook, a delay of waves) by the field table.
  void drawParts(const EffectField& field, const toml::table& table, const ValuePath& path);
  void drawAbsent(const EffectField& field, const std::string& key);
  // Copy, remove, up and down for the group being drawn.
  void drawGroupButtons(size_t groups);
  // On the header's row, at the panel's right: what the pass drew of the group being drawn.
  void drawFigures(float titleWidth);

  const std::string& text_;
  ValueWidgets& widgets_;
  const AddOffers& offers_;
  GroupChoice* choice_;
  const std::vector<std::string>& pictures_;
  const std::vector<TEffets::GroupFigures>* figures_;
  size_t group_ = 0;  // the group being drawn
};
