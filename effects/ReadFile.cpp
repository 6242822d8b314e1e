// The file level of the reader: the file's fields, its groups and their limits together, each
// group read section by section, and the order of the group's random draws.
#include <algorithm>
#include <string>
#include <vector>

#include "effects/ReadSections.h"

namespace effect_reading {

namespace {

// Bounds that keep a file from asking for more than the program can sensibly do.
constexpr size_t kMostGroups = 64;
constexpr int64_t kMostParticles = 20000;  // per key press

void place(const Drawn& drawn, EffectGroup& group) {
  drawn.Value->Draw = static_cast<int32_t>(group.Draws.size());
  group.Draws.push_back(drawn.Draw);
}

// The order of the random draws: every drawn value of the group once, as listed.
void orderDraws(Reading& reading, const toml::table& table, EffectGroup& group) {
  const std::vector<Drawn>& drawn = reading.Draws();
  const toml::node* list = table.get("draws");
  if (!list) {  // in the order the values stand in the file
    std::vector<const Drawn*> inFile;
    for (const Drawn& value : drawn) inFile.push_back(&value);
    std::stable_sort(inFile.begin(), inFile.end(), [](const Drawn* a, const Drawn* b) {
      const toml::source_position &p = a->Where.begin, &q = b->Where.begin;
      return p.line != q.line ? p.line < q.line : p.column < q.column;
    });
    for (const Drawn* value : inFile) place(*value, group);
    return;
  }
  const toml::array* names = list->as_array();
  if (!names) Fail(list->source(), "'draws' must be a list of names, such as [\"velocity.x\"]");
  std::vector<bool> placed(drawn.size(), false);
  for (const toml::node& entry : *names) {
    const auto* name = entry.as_string();
    if (!name) Fail(entry.source(), "'draws' must list names in quotes");
    const auto found = std::find_if(drawn.begin(), drawn.end(),
                                    [&](const Drawn& d) { return d.Name == name->get(); });
    if (found == drawn.end()) {
      Fail(entry.source(),
           Named(name->get()) + " is not a random value of group " + reading.GroupNumber());
    }
    const size_t index = static_cast<size_t>(found - drawn.begin());
    if (placed[index]) Fail(entry.source(), Named(name->get()) + " is listed twice in 'draws'");
    placed[index] = true;
    place(*found, group);
  }
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (!placed[i]) {
      Fail(drawn[i].Where, Named(drawn[i].Name) + " is drawn at random but missing from 'draws'");
    }
  }
}

// One [[group]], section by section in the order of ReadSections.h.
EffectGroup readGroup(Reading& reading, Family& family, const toml::table& table,
                      size_t number) {
  Reading::OnlyKeys(table, FieldKeys(FieldScope::Group), "");
  reading.StartGroup(number);
  EffectGroup group;
  const bool child = family.ReadChild(table, group, number - 1);
  ReadCount(reading, table, group, child);
  ReadEmission(reading, table, group);
  ReadIndices(reading, table, group);
  ReadShownPicture(reading, table, group);
  ReadSize(reading, table, group);
  ReadLook(reading, table, group);
  ReadChanges(reading, table, group);
  ReadShapeAndDirection(reading, table, group);
  family.ReadEvents(table, group, number - 1);
  orderDraws(reading, table, group);
  return group;
}

}  // namespace

EffectDescription ReadDescription(std::string_view text, const std::string& file,
                                  const toml::table& root) {
  Reading reading(text, file);
  Family family(reading);
  Reading::OnlyKeys(root, FieldKeys(FieldScope::File), "");
  const toml::node* groups = root.get("group");
  if (!groups || !groups->is_array_of_tables()) {
    const toml::source_region where = groups ? groups->source() : root.source();
    Fail(where, "an effect needs at least one [[group]] table");
  }
  const toml::array& list = *groups->as_array();
  if (list.empty()) Fail(list.source(), "an effect needs at least one [[group]] table");
  if (list.size() > kMostGroups) {
    Fail(list[kMostGroups].source(), "more than " + std::to_string(kMostGroups) + " groups");
  }
  EffectDescription description;
  int64_t particles = 0;
  for (size_t g = 0; g < list.size(); ++g) {
    const toml::table& table = *list[g].as_table();
    description.Groups.push_back(readGroup(reading, family, table, g + 1));
    description.Groups.back().Place = static_cast<int32_t>(g);
    particles += description.Groups.back().Count;
    if (particles > kMostParticles) {
      Fail(table.source(),
           "the groups make more than " + std::to_string(kMostParticles) + " particles in all");
    }
  }
  ReadLooping(reading, root, description);
  family.Link(description);
  return description;
}

}  // namespace effect_reading
