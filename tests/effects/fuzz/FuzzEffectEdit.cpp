// libFuzzer target of the inspector's edits: any value the panel can set (a number, a flag,
// a choice's word), written into any file that reads, gives a file that differs from it only
// inside that value and reads back to exactly that value; or the change is refused with the
// reader's line and the text stays as it was. A field added as the panel adds it is only an
// insertion, and stands where it was meant to when the file reads; a group added, copied, removed or moved gives a file
// that reads, or is refused with a reason (a move keeps every byte, in another order).
#include <fuzzer/FuzzedDataProvider.h>
#include <toml++/toml.h>

#include <algorithm>
#include <bit>
#include <span>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/AddEdits.h"
#include "effects/EffectEdit.h"
#include "effects/EffectFields.h"

namespace {

struct Leaf {
  ValuePath Path;
  const EffectField* Field;  // the group's field the leaf is in; null at the file's top
};

void collect(const toml::node& node, ValuePath& path, const EffectField* field,
             std::vector<Leaf>& leaves) {
  if (node.is_number() || node.is_boolean() || node.is_string()) {
    leaves.push_back({path, field});
  } else if (const toml::table* table = node.as_table()) {
    for (const auto& [key, child] : *table) {
      path.emplace_back(std::string(key.str()));
      const EffectField* inner = field;
      if (path.size() == 3) inner = FindEffectField(key.str());  // group, index, key
      collect(child, path, inner, leaves);
      path.pop_back();
    }
  } else if (const toml::array* array = node.as_array()) {
    for (size_t k = 0; k < array->size(); ++k) {
      path.emplace_back(k);
      collect(*array->get(k), path, field, leaves);
      path.pop_back();
    }
  }
}

const toml::node* at(const toml::table& root, const ValuePath& path) {
  toml::node_view<const toml::node> view(root);
  for (const ValueStep& step : path) {
    view = std::holds_alternative<std::string>(step) ? view[std::get<std::string>(step)]
                                                     : view[std::get<size_t>(step)];
  }
  return view.node();
}

[[noreturn]] void fault(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "%s\n--- text ---\n%s\n", what.c_str(), text.c_str());
  std::abort();
}

// A field of the table added as the panel adds it: only an insertion; when the reader takes
// it, the field stands where it was meant to, and when not, a reason is given.
void addField(const std::string& text, const toml::table& root, uint64_t bits) {
  const toml::array* groups = root.get_as<toml::array>("group");
  const size_t count = groups ? groups->size() : 0;
  const size_t group = static_cast<size_t>(bits % (count + 1));
  const std::span<const EffectField> fields = EffectFields();
  const EffectField& field = fields[(bits >> 8) % fields.size()];
  const std::vector<std::string> values = AddedValues(field, {"a", "b"});
  if (values.empty()) return;
  TextEdit edit;
  if (!AddFieldEdit(text, group, field, values[(bits >> 16) % values.size()], edit)) return;
  if (edit.Span.Begin != edit.Span.End || edit.Span.End > text.size()) {
    fault("an addition replaces text", text);
  }
  std::string result = "(untouched)";
  EffectFileError error;
  if (!CheckedEdit(text, "F5.toml", edit, result, error)) {
    if (error.Reason.empty()) fault("a refused addition gave no reason", text);
    return;
  }
  const toml::table again = toml::parse(result);
  toml::node_view<const toml::node> owner(again);
  if (field.Scope == FieldScope::Group) owner = owner["group"][group];
  std::string key = field.Name;
  if (const size_t dot = key.find('.'); dot != std::string::npos) {
    owner = owner[key.substr(0, dot)];
    key = key.substr(dot + 1);
  }
  if (!owner[key]) fault(std::string(field.Name) + " was added elsewhere", result);
}

// A group action: it reads or is refused with a reason; a move keeps every byte.
void actOnGroup(const std::string& text, uint64_t bits) {
  const auto action = static_cast<GroupAction>(bits % 5);
  TextEdit edit;
  if (!GroupEdit(text, action, static_cast<size_t>((bits >> 8) % 64), edit)) return;
  std::string result = "(untouched)";
  EffectFileError error;
  if (!CheckedEdit(text, "F5.toml", edit, result, error)) {
    if (error.Reason.empty()) fault("a refused group action gave no reason", text);
    return;
  }
  if (action == GroupAction::MoveUp || action == GroupAction::MoveDown) {
    std::string before = text, after = result;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) fault("a move changed the text's bytes", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint16_t pick = input.ConsumeIntegral<uint16_t>();
  const uint8_t mode = input.ConsumeIntegral<uint8_t>();
  const uint64_t bits = input.ConsumeIntegral<uint64_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();
  EffectDescription description;
  EffectFileError error;
  if (!ReadEffectDescription(text, "F5.toml", description, error)) return 0;
  const toml::table root = toml::parse(text);
  if (mode >= 224) {
    addField(text, root, bits);
    return 0;
  }
  if (mode >= 192) {
    actOnGroup(text, bits);
    return 0;
  }
  std::vector<Leaf> leaves;
  ValuePath path;
  collect(root, path, nullptr, leaves);
  if (leaves.empty()) return 0;
  const Leaf& leaf = leaves[pick % leaves.size()];
  const toml::node& old = *at(root, leaf.Path);

  // The value, as the panel would write it there.
  std::string literal;
  double number = 0;
  if (old.is_boolean()) {
    literal = bits & 1 ? "true" : "false";
  } else if (old.is_string()) {
    if (!leaf.Field || leaf.Field->Words.empty()) return 0;
    literal = StringLiteral(leaf.Field->Words[bits % leaf.Field->Words.size()]);
  } else {
    const bool whole = old.is_integer();
    if (mode % 3 == 0) {
      number = std::bit_cast<double>(bits);
      if (!std::isfinite(number)) return 0;
    } else if (mode % 3 == 1 && leaf.Field && leaf.Field->Limits.High > leaf.Field->Limits.Low) {
      const double low = static_cast<double>(leaf.Field->Limits.Low);
      const double high = static_cast<double>(leaf.Field->Limits.High);
      number = low + (high - low) * static_cast<double>(bits >> 11) / 9007199254740992.0;
    } else {
      number = static_cast<double>(static_cast<int64_t>(bits % 2000001) - 1000000) / 1000;
    }
    if (whole) {
      number = std::trunc(number);
      if (std::fabs(number) > 9e15) return 0;
    }
    literal = NumberLiteral(number, whole);
  }

  TextSpan span;
  if (!FindValue(text, leaf.Path, span)) fault("a value the library found has no span", text);
  const std::string untouched = "(untouched)";
  std::string result = untouched;
  if (!CheckedEdit(text, "F5.toml", {span, literal}, result, error)) {
    if (result != untouched) fault("a refused change left a result", text);
    if (error.Reason.empty()) fault("a refused change gave no reason", text);
    return 0;
  }
  if (result != text.substr(0, span.Begin) + literal + text.substr(span.End)) {
    fault("the change reached outside " + DescribePath(leaf.Path), text);
  }
  const toml::table again = toml::parse(result);
  const toml::node* now = at(again, leaf.Path);
  if (!now) fault("the value is gone from " + DescribePath(leaf.Path), result);
  const bool same = old.is_boolean() ? now->value<bool>() == (literal == "true")
                    : old.is_string()
                        ? StringLiteral(now->value<std::string>().value_or("")) == literal
                    : old.is_integer()
                        ? now->is_integer() && now->value<int64_t>() == static_cast<int64_t>(number)
                        : now->value<double>() == number;
  if (!same) fault(DescribePath(leaf.Path) + " does not read back as " + literal, result);
  return 0;
}
