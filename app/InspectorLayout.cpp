/*
 * Draws the groups of a parsed effect file, giving each value the widget its entry in the field
 * table calls for. DrawGroups sets group_ before it draws a group; drawField picks the widget,
 * drawParts comes back to it for the parts of a table, and drawAbsent stands in for a missing key.
 * Changes to the file leave as TextEdits through widgets_, while solo and mute go straight into
 * the GroupChoice. root must come from a parse of text_, since edits are places in that text, and
 * AddOffers::Update must have run for the same text, or no + is shown.
 */
#include "app/InspectorLayout.h"

#include <imgui/imgui.h>

#include <algorithm>
#include <string_view>

#include "app/FileGroups.h"
#include "app/InspectorFile.h"
#include "particles/Effets.h"

// The parts of a table field (size, emit, a flipbook, a delay of waves) by the field table.
void FieldLayout::drawParts(const EffectField& field, const toml::table& table,
                            const ValuePath& path) {
  ImGui::Text("%s", field.Name);
  ImGui::Indent();
  const std::string prefix = std::string(field.Name) + ".";
  // FieldKeys gives keys without the table's name, while the field table is searched by the full
  // one: under size, a key k is looked up as "size.k". Keys without an entry there are skipped.
  // drawField cuts the prefix off again to read the key from the table.
  for (const std::string_view key : FieldKeys(FieldScope::Group, field.Name)) {
    if (const EffectField* part = FindEffectField(prefix + std::string(key))) {
      drawField(*part, table, path, prefix);
    }
  }
  ImGui::Unindent();
}

void FieldLayout::drawField(const EffectField& field, const toml::table& owner,
                            const ValuePath& ownerPath, const std::string& prefix) {
  const std::string key = std::string(field.Name).substr(prefix.size());
  const toml::node* node = owner.get(key);
  // The ID is the full name and not the bare key: two tables of one group may have parts with the
  // same key, and their widgets would otherwise share an ID. The early return for a missing key
  // has to pop it as well.
  ImGui::PushID(field.Name);
  if (!node) {
    drawAbsent(field, key);
    ImGui::PopID();
    return;
  }
  ValuePath path = ownerPath;
  path.emplace_back(key);
  const char* label = key.c_str();
  switch (field.Kind) {
    case FieldKind::Whole:
      if (node->is_integer()) {
        widgets_.Number(label, *node, field.Limits, true);
      } else {
        widgets_.Raw(label, *node);
      }
      break;
    case FieldKind::Number:
      if (NumberOf(node)) {
        widgets_.Number(label, *node, field.Limits, false);
      } else {
        widgets_.Raw(label, *node);
      }
      break;
    case FieldKind::Value:
      widgets_.Value(label, *node, field.Limits, false);
      break;
    case FieldKind::Delay:
      // A delay is one value or a table of parts. A table with between or random is a value form,
      // which Value draws, so drawParts gets just the tables with neither.
      if (const toml::table* table = node->as_table();
          table && !table->contains("between") && !table->contains("random")) {
        drawParts(field, *table, path);
      } else {
        widgets_.Value(label, *node, field.Limits, false);
      }
      break;
    case FieldKind::Vector:
      widgets_.Vector(label, *node, field.Limits, false, 3);
      break;
    case FieldKind::Pair:
      widgets_.Vector(label, *node, field.Limits, false, 2);
      break;
    case FieldKind::Colour:
      widgets_.Colour(label, *node);
      break;
    case FieldKind::Curve:
    case FieldKind::ColourCurve:
      widgets_.Curve(field, *node, path);
      break;
    case FieldKind::Choice:
      widgets_.Choice(label, *node, field.Words);
      break;
    case FieldKind::Flag:
      widgets_.Flag(label, *node);
      break;
    case FieldKind::Picture:
      if (const toml::table* table = node->as_table()) {
        drawParts(field, *table, path);
      } else if (node->is_string()) {
        // The fifteen, then the picture files beside the effect file.
        std::vector<const char*> names;
        for (const std::string& name : pictures_) names.push_back(name.c_str());
        widgets_.Choice(label, *node, names);
      } else {
        widgets_.Raw(label, *node);
      }
      break;
    case FieldKind::Table:
      if (const toml::table* table = node->as_table()) {
        drawParts(field, *table, path);
      } else {
        widgets_.Raw(label, *node);
      }
      break;
    case FieldKind::Path:
    case FieldKind::Names:
    case FieldKind::Groups:
      widgets_.Raw(label, *node);
      break;
  }
  if (ImGui::IsItemHovered() && field.Help[0]) ImGui::SetTooltip("%s", field.Help);
  ImGui::PopID();
}

void AddOffers::Update(const std::string& text, const std::string& file) {
  // Groups doubles as the mark that a search was made. Text starts out empty, so without the
  // second test an empty text would match at once and its offers would not be looked for. The
  // empty entry added at the end keeps a file without groups from being searched again each frame.
  if (text == Text && !Groups.empty()) return;
  Text = text;
  File = FieldOffers(text, file, 0, FieldScope::File);
  Groups.clear();
  std::string problem;
  const std::optional<toml::table> root = ParsedText(text, problem);
  const toml::array* groups = root ? root->get_as<toml::array>("group") : nullptr;
  for (size_t g = 0; groups && g < groups->size(); ++g) {
    Groups.push_back(FieldOffers(text, file, g, FieldScope::Group));
  }
  if (Groups.empty()) Groups.emplace_back();  // found, with none
}

const FieldOffer* AddOffers::Find(const std::string& text, const EffectField& field,
                                  size_t group) const {
  if (text != Text) return nullptr;  // found for another text: the next frame has them
  const std::vector<FieldOffer>* offers = field.Scope == FieldScope::File ? &File
                                          : group < Groups.size()         ? &Groups[group]
                                                                          : nullptr;
  for (size_t k = 0; offers && k < offers->size(); ++k) {
    // Compared by address, so field must be the very entry the offer points at; a copy with the
    // same content would find no offer.
    if ((*offers)[k].Field == &field) return &(*offers)[k];
  }
  return nullptr;
}

// A field the group leaves out: its default, and + to write it in where the reader takes it.
void FieldLayout::drawAbsent(const EffectField& field, const std::string& key) {
  ImGui::TextDisabled("%s: %s", key.c_str(), field.Default[0] ? field.Default : "none");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s (not in the file)", field.Help);
  const FieldOffer* offer = offers_.Find(text_, field, group_);
  if (!offer) return;
  ImGui::SameLine();
  if (ImGui::SmallButton("+")) widgets_.Propose(offer->Edit);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("writes %s", offer->Edit.Text.c_str());
}

void FieldLayout::drawGroupButtons(size_t groups) {
  const auto button = [this](const char* label, GroupAction action, bool shown) {
    ImGui::BeginDisabled(!shown);
    TextEdit edit;
    // The edit is built on a press alone, and a GroupEdit that returns false proposes nothing.
    if (ImGui::SmallButton(label) && GroupEdit(text_, action, group_, edit)) {
      widgets_.Propose(edit);
    }
    ImGui::EndDisabled();
  };
  button("copy", GroupAction::Duplicate, true);
  ImGui::SameLine();
  // Greying out keeps the file at one group or more, and the moves below inside the list: of 3
  // groups, the one with group_ 2 has no down, as 2 + 1 < 3 fails.
  button("remove", GroupAction::Remove, groups > 1);
  ImGui::SameLine();
  button("up", GroupAction::MoveUp, group_ > 0);
  ImGui::SameLine();
  button("down", GroupAction::MoveDown, group_ + 1 < groups);
  if (!choice_) return;
  // A view setting: the next press plays only the soloed groups, or all but the muted.
  const auto toggle = [this](const char* label, std::set<size_t>& set) {
    ImGui::SameLine();
    bool on = set.count(group_) > 0;
    if (ImGui::Checkbox(label, &on)) {
      if (on) {
        set.insert(group_);
      } else {
        set.erase(group_);
      }
    }
  };
  toggle("solo", choice_->Soloed);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("the next press plays the soloed groups alone");
  toggle("mute", choice_->Muted);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("the next press plays all groups but the muted");
}

// The counts in words where they fit beside the title, otherwise in letters ("353 p, 80 ch,
// 11,200 tq"), the words in the tooltip; a group that drew nothing while others did says so,
// and none says anything while the file draws nothing.
void FieldLayout::drawFigures(float titleWidth) {
  if (!figures_ || figures_->empty()) return;
  const TEffets::GroupFigures figures =
      group_ < figures_->size() ? (*figures_)[group_] : TEffets::GroupFigures{};
  const std::string words = FiguresText(figures);
  std::string shown = words;
  const ImGuiStyle& style = ImGui::GetStyle();
  // The header's arrow and padding, then the title, then a gap.
  const float start = ImGui::GetFontSize() + style.FramePadding.x * 3 + titleWidth + 12;
  const float right = ImGui::GetWindowContentRegionMax().x - style.FramePadding.x;
  // With start at 137 and right at 300, words 200 wide would end at 337, so the letters are taken.
  // If those are 120 wide they begin at 180 and end at the right edge; wider than 163 they begin
  // at 137, so that they do not cover the title.
  if (start + ImGui::CalcTextSize(words.c_str()).x > right) shown = FiguresText(figures, true);
  ImGui::SameLine(std::max(start, right - ImGui::CalcTextSize(shown.c_str()).x));
  ImGui::TextColored(ImVec4(1, 0.85f, 0.4f, 1), "%s", shown.c_str());
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("drawn in the last frame: %s", words.c_str());
}

void FieldLayout::DrawGroups(const toml::table& root) {
  const toml::array* groups = root.get_as<toml::array>("group");
  if (!groups) {
    ImGui::TextWrapped("No [[group]] to show.");
    return;
  }
  ImGui::PushID("file");
  if (const toml::node* looping = root.get("looping")) {
    widgets_.Flag("looping", *looping);
  } else if (const EffectField* field = FindEffectField("looping", FieldScope::File)) {
    drawAbsent(*field, "looping");
  }
  ImGui::PopID();
  // The sections in the order the field table first names them; one whose fields are scattered
  // over the table still gets a single heading.
  std::vector<std::string_view> sections;
  for (const EffectField& field : EffectFields()) {
    if (field.Scope == FieldScope::Group &&
        std::find(sections.begin(), sections.end(), field.Section) == sections.end()) {
      sections.emplace_back(field.Section);
    }
  }
  for (size_t g = 0; g < groups->size(); ++g) {
    // An entry that is not a table is passed over but still counted, so group_ stays the index in
    // the file that offers, edits, solo and mute go by.
    const toml::table* group = groups->get(g)->as_table();
    if (!group) continue;
    ImGui::PushID(static_cast<int>(g));
    std::string title = "Group " + std::to_string(g + 1);
    if (const toml::node* picture = group->get("picture"); picture && picture->is_string()) {
      title += ": " + picture->value<std::string>().value_or("");
    }
    group_ = g;
    const bool open = ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    // Has to follow the header at once, since SameLine puts the figures on the row of the last
    // item. It runs for a closed group too.
    drawFigures(ImGui::CalcTextSize(title.c_str()).x);
    if (open) {
      // GroupBlocks finds the groups in the text, while root holds the parsed ones. When their
      // counts differ, group_ might not mean the same group in both, so the whole row of buttons
      // is left out, solo and mute with it.
      if (GroupBlocks(text_).size() == groups->size()) drawGroupButtons(groups->size());
      const ValuePath groupPath{std::string("group"), g};
      for (const std::string_view section : sections) {
        ImGui::TextColored(ImVec4(0.6f, 0.8f, 1, 1), "%.*s", static_cast<int>(section.size()),
                           section.data());
        ImGui::Separator();
        for (const EffectField& field : EffectFields()) {
          const std::string_view name = field.Name;
          // A dotted name is a part of a table field. drawParts shows it below its table, so here
          // it would come a second time.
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
  TextEdit edit;
  if (ImGui::Button("+ group") && GroupEdit(text_, GroupAction::Add, 0, edit)) {
    widgets_.Propose(edit);
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("adds a group of ten particles at the end");
}
