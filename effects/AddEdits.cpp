/*
 * Works out text edits that add a field to a TOML effect file, or that add, copy, remove or move
 * one of its groups, leaving the rest of the text as written. The text is parsed to learn what it
 * holds, and the parser's source positions become the byte spans the edits use. FieldOffers runs
 * the candidates of AddedValues through AddFieldEdit and CheckedEdit, while GroupEdit cuts the
 * text along GroupBlocks. The text itself is not changed here: the caller gets a TextEdit, whose
 * span fits only the exact text it was worked out from.
 */
#include "effects/AddEdits.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kNeutralCurve = "[[0, 1], [1, 1]]";
constexpr const char* kNeutralColourCurve = "[[0, [1, 1, 1]], [1, [1, 1, 1]]]";
constexpr const char* kAddedPicture = "\"lumiere1.png\"";
// A group that plays as it stands: ten particles at the key for a second.
constexpr const char* kNewGroup =
    "[[group]]\n"
    "count = 10\n"
    "picture = \"lumiere1.png\"\n"
    "size = { divisor = 800 }\n"
    "lifetime = 1\n";

bool spanOf(std::string_view text, const toml::node& node, TextSpan& span) {
  const toml::source_region& where = node.source();
  return SpanOf(text, {where.begin.line, where.begin.column}, {where.end.line, where.end.column},
                span);
}

// Tries the value behind a made-up key, because TOML has no document that is a bare value.
bool isValueText(const std::string& value) {
  return ParsedText("v = " + value).has_value();
}

size_t lineStart(std::string_view text, size_t at) {
  // The search starts one byte before at, so a newline at that place still belongs to the line it
  // ends: in "ab\ncd", 2 gives 0 and 3 gives 3.
  const size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  return newline == std::string_view::npos ? 0 : newline + 1;
}

// A line of its own after the byte at: after the end of at's line.
TextEdit lineAfter(std::string_view text, size_t at, const std::string& line) {
  const size_t end = text.find('\n', at);
  // The last line may lack its newline, so the edit supplies one first; otherwise the new line
  // would run on from it.
  if (end == std::string_view::npos) return {{text.size(), text.size()}, "\n" + line};
  return {{end + 1, end + 1}, line};
}

// The line for key in a table written with a header: after its last value that comes before
// its first table of its own ([group.size] below [[group]]), or right after its header.
bool lineInTable(std::string_view text, const toml::table& table, const std::string& line,
                 TextEdit& edit) {
  TextSpan header;
  if (!spanOf(text, table, header)) return false;
  size_t firstSection = text.size();
  // A key written below [group.size] would belong to that table, so the new line has to come
  // before the first such header. Inline tables are ordinary values and set no limit.
  for (const auto& [name, node] : table) {
    TextSpan span;
    if (node.is_table() && !node.as_table()->is_inline() && spanOf(text, node, span)) {
      firstSection = std::min(firstSection, span.Begin);
    }
  }
  // Starting from the header puts the line right below it when the table has no values of its own.
  // The largest end is sought because the parser's tables iterate by key, not by place in the
  // file.
  size_t last = header.Begin;
  for (const auto& [name, node] : table) {
    TextSpan span;
    if (spanOf(text, node, span) && span.End <= firstSection) last = std::max(last, span.End);
  }
  edit = lineAfter(text, last, line);
  return true;
}

// The comment lines right above a line, up to a blank or any other line.
size_t commentsAbove(std::string_view text, size_t start) {
  while (start > 0) {
    // start - 1 is the newline that ends the line above, so this finds where that line begins.
    const size_t above = lineStart(text, start - 1);
    const std::string_view line = text.substr(above, start - above);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] != '#') break;
    start = above;
  }
  return start;
}

// A block's lines without the blank lines that end it, and those blank lines.
size_t coreEnd(std::string_view text, TextSpan block) {
  size_t end = block.End;
  while (end > block.Begin) {
    // Steps over the newline that ends the last line, so that the line's own start is found and
    // not the empty place after it. A block of blank lines only ends up with its core empty.
    const size_t start = lineStart(text, end - (text[end - 1] == '\n' ? 1 : 0));
    const std::string_view line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r\n") != std::string_view::npos) break;
    end = start;
  }
  return end;
}

std::string withNewline(std::string text) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

std::vector<std::string> namesOf(const toml::table& root) {
  std::vector<std::string> names;
  if (const toml::array* groups = root.get_as<toml::array>("group")) {
    for (const toml::node& group : *groups) {
      const toml::table* table = group.as_table();
      // Groups without a name, or with one that is not a string, are left out, so a place in this
      // list is not a group's index.
      if (const auto name = table ? table->get_as<std::string>("name") : nullptr) {
        names.push_back(name->get());
      }
    }
  }
  return names;
}

}  // namespace

std::vector<std::string> AddedValues(const EffectField& field,
                                     const std::vector<std::string>& groupNames) {
  const std::string name = field.Name;
  // Gives one candidate for each named group, in file order. Without named groups the list is
  // empty, and FieldOffers then has nothing to offer for the event.
  if (FindEffectField(name + ".group")) {  // an event: it names the group it makes
    std::vector<std::string> values;
    const char* amount = FindEffectField(name + ".count") ? "count = 1" : "rate = 10";
    for (const std::string& group : groupNames) {
      values.push_back("{ group = " + StringLiteral(group) + ", " + amount + " }");
    }
    return values;
  }
  if (name == "name") {
    // Takes the first free number: with group1 and group3 present it gives group2. The loop ends
    // because the names in use are finite.
    for (int k = 1;; ++k) {
      const std::string candidate = "group" + std::to_string(k);
      if (std::find(groupNames.begin(), groupNames.end(), candidate) == groupNames.end()) {
        return {StringLiteral(candidate)};
      }
    }
  }
  if (name == "shape") return {"{ sphere = 1 }"};
  if (name == "facing") return {"\"camera\""};
  if (name == "spin_rate") return {"0"};
  if (name == "emit.duration") return {"1"};
  switch (field.Kind) {
    case FieldKind::Curve:
      return {kNeutralCurve};
    case FieldKind::ColourCurve:
      return {kNeutralColourCurve};
    case FieldKind::Picture:
      return {kAddedPicture};
    // No value can be made up for these kinds, so no candidate is given.
    case FieldKind::Names:
    case FieldKind::Groups:
    case FieldKind::Path:
      return {};
    default:
      break;
  }
  // A default may be wording that is not a TOML value, so it is used only if it parses; the
  // example comes next. An example is not tested here, but FieldOffers still puts it through
  // CheckedEdit.
  if (field.Default[0] && isValueText(field.Default)) return {field.Default};
  if (field.Example[0]) return {field.Example};
  switch (field.Kind) {
    case FieldKind::Whole:
    case FieldKind::Number:
    case FieldKind::Value:
    case FieldKind::Delay: {
      // 1 is moved to the nearest limit: a range of 0 to 0.5 gives 0.5, and 2 to 10 gives 2.
      const double one = std::clamp(1.0, static_cast<double>(field.Limits.Low),
                                    static_cast<double>(field.Limits.High));
      return {NumberLiteral(one, field.Kind == FieldKind::Whole && one == std::trunc(one))};
    }
    default:
      return {};
  }
}

// Returns false when the text does not parse, the key is already there, or the table it belongs to
// is missing. edit is written only when the result is true. For a field of file scope, group is
// ignored.
bool AddFieldEdit(std::string_view text, size_t group, const EffectField& field,
                  const std::string& value, TextEdit& edit) {
  const std::optional<toml::table> root = ParsedText(text);
  if (!root) return false;
  const std::string name = field.Name;
  const toml::array* groups = root->get_as<toml::array>("group");
  if (field.Scope == FieldScope::File) {
    if (root->contains(name) || !groups || groups->empty()) return false;
    // Above the first group's header, after the file's own values and comments.
    TextSpan first;
    if (!spanOf(text, *groups->get(0), first)) return false;
    // A plain key below a [[group]] header would be read as part of that group, so a file value
    // has to stand before the first one.
    const size_t at = lineStart(text, first.Begin);
    edit = {{at, at}, name + " = " + value + "\n"};
    return true;
  }
  const toml::table* owner =
      groups && group < groups->size() ? groups->get(group)->as_table() : nullptr;
  std::string key = name;
  // A dotted name is split at its first dot: for emit.duration the owner becomes the group's emit
  // table and the key duration. If the group has no such table the owner is null and the edit is
  // refused; the table is not created.
  if (const size_t dot = name.find('.'); owner && dot != std::string::npos) {
    owner = owner->get_as<toml::table>(name.substr(0, dot));
    key = name.substr(dot + 1);
  }
  if (!owner || owner->contains(key)) return false;
  const std::string entry = key + " = " + value;
  if (!owner->is_inline()) return lineInTable(text, *owner, entry + "\n", edit);
  TextSpan whole;
  if (!spanOf(text, *owner, whole)) return false;
  // An empty table is replaced whole, as a leading comma would not be valid in it.
  if (owner->empty()) {
    edit = {whole, "{ " + entry + " }"};
    return true;
  }
  size_t last = whole.Begin;
  for (const auto& [part, node] : *owner) {
    TextSpan span;
    if (spanOf(text, node, span)) last = std::max(last, span.End);
  }
  // Goes in right after the last value, before the closing brace: { divisor = 800 } becomes {
  // divisor = 800, key = value }.
  edit = {{last, last}, ", " + entry};
  return true;
}

std::vector<FieldOffer> FieldOffers(std::string_view text, const std::string& file, size_t group,
                                    FieldScope scope) {
  std::vector<FieldOffer> offers;
  const std::optional<toml::table> root = ParsedText(text);
  if (!root) return offers;
  const std::vector<std::string> names = namesOf(*root);
  for (const EffectField& field : EffectFields()) {
    if (field.Scope != scope || field.Kind == FieldKind::Groups) continue;
    // The first candidate that gives a valid file wins, so a field is offered at most once. The
    // offer points into the EffectFields() table, which has to outlive it.
    for (const std::string& value : AddedValues(field, names)) {
      TextEdit edit;
      std::string result;
      EffectFileError error;
      if (AddFieldEdit(text, group, field, value, edit) &&
          CheckedEdit(text, file, edit, result, error)) {
        offers.push_back({&field, edit});
        break;
      }
    }
  }
  return offers;
}

std::vector<TextSpan> GroupBlocks(std::string_view text) {
  const std::optional<toml::table> root = ParsedText(text);
  const toml::array* groups = root ? root->get_as<toml::array>("group") : nullptr;
  if (!groups) return {};
  std::vector<size_t> starts;
  for (const toml::node& group : *groups) {
    TextSpan header;
    const toml::table* table = group.as_table();
    // One group not written under a [[group]] header, as in group = [{ count = 1 }], empties the
    // whole result. Skipping just that group would shift the indexes of the others.
    if (!table || table->is_inline() || !spanOf(text, group, header) ||
        text.substr(header.Begin, 2) != "[[") {
      return {};
    }
    const size_t start = lineStart(text, header.Begin);
    // Comments right above a later header go with its group. Those above the first header stay
    // outside the blocks, so they do not move or vanish with the first group.
    starts.push_back(starts.empty() ? start : commentsAbove(text, start));
  }
  std::vector<TextSpan> blocks;
  for (size_t g = 0; g < starts.size(); ++g) {
    // Blocks touch: each runs to the start of the next, blank lines included, and the last to the
    // end of the text.
    blocks.push_back({starts[g], g + 1 < starts.size() ? starts[g + 1] : text.size()});
  }
  return blocks;
}

bool GroupEdit(std::string_view text, GroupAction action, size_t group, TextEdit& edit) {
  const std::vector<TextSpan> blocks = GroupBlocks(text);
  if (blocks.empty()) return false;
  if (action == GroupAction::Add) {
    // Leaves one blank line before the new group, whether or not the text ends in a newline.
    const std::string before = text.empty() || text.back() == '\n' ? "\n" : "\n\n";
    edit = {{text.size(), text.size()}, before + kNewGroup};
    return true;
  }
  // Moving group 1 down is moving group 2 up. For the last group the raised index fails the range
  // check below.
  if (action == GroupAction::MoveDown) {
    action = GroupAction::MoveUp;
    ++group;
  }
  if (group >= blocks.size()) return false;
  const TextSpan block = blocks[group];
  const std::string own(text.substr(block.Begin, block.End - block.Begin));
  switch (action) {
    case GroupAction::Duplicate: {
      std::string copy = withNewline(own);
      // A copy's name would name two groups: it gets one of its own.
      const std::string atEnd =
          block.End == text.size() && !text.empty() && text.back() != '\n' ? "\n" : "";
      // The copy is parsed by itself, so the position of its name counts from the copy's start and
      // can be used to edit the copy.
      const std::optional<toml::table> alone = ParsedText(copy);
      const toml::node* name =
          alone ? toml::node_view<const toml::node>(*alone)["group"][0]["name"].node() : nullptr;
      if (name && name->is_string()) {
        const std::optional<toml::table> root = ParsedText(text);
        const std::vector<std::string> names = root ? namesOf(*root) : std::vector<std::string>{};
        std::string renamed;
        // A copy of spark becomes spark_2, or spark_3 if that is taken. The test for empty makes
        // the first pass build a name.
        for (int k = 2;
             renamed.empty() || std::find(names.begin(), names.end(), renamed) != names.end();
             ++k) {
          renamed = name->value<std::string>().value_or("") + "_" + std::to_string(k);
        }
        TextSpan span;
        if (spanOf(copy, *name, span)) copy = ApplyEdit(copy, {span, StringLiteral(renamed)});
      }
      edit = {{block.End, block.End}, atEnd + copy};
      return true;
    }
    case GroupAction::Remove:
      // The last remaining group cannot be removed.
      if (blocks.size() < 2) return false;
      edit = {block, ""};
      return true;
    case GroupAction::MoveUp: {
      if (group == 0) return false;
      // The groups' lines change places; the blank lines after each stay where they were.
      const TextSpan above = blocks[group - 1];
      const size_t aboveCore = coreEnd(text, above), core = coreEnd(text, block);
      std::string lower(text.substr(block.Begin, core - block.Begin));
      std::string upper(text.substr(above.Begin, aboveCore - above.Begin));
      const std::string between(text.substr(aboveCore, above.End - aboveCore));
      const std::string after(text.substr(core, block.End - core));
      if (!lower.empty() && lower.back() != '\n' && !upper.empty() && upper.back() == '\n') {
        lower += '\n';  // the last line, unended, moves up: the line above gives its end
        upper.pop_back();
      }
      // Both blocks are replaced in one edit: "A\n\nB\n" becomes "B\n\nA\n". With "A\n\nB" the
      // newline changes sides, giving "B\n\nA", so the text still ends without one.
      edit = {{above.Begin, block.End}, lower + between + upper + after};
      return true;
    }
    default:
      return false;
  }
}
