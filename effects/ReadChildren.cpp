// Effects that make effects (docs/effect-files.md, "Effects that make effects: children and
// trails"): names, child groups, the events that make children, trails, and the links from
// events to the groups they name, checked once every group is read.
#include <algorithm>
#include <memory>
#include <string>

#include "effects/ReadSections.h"

namespace effect_reading {

namespace {

constexpr size_t kLongestName = 64;      // bytes of a group's 'name'
constexpr int32_t kDeepestChildren = 4;  // generations below a group made at the key

}  // namespace

// Reads a group's name and its child flag, and gives true only for a group that events make. The
// two lists are kept in step with the groups by index, an unnamed group leaving an empty entry, so
// groups must come in increasing order: a lower index would cut off the entries after it.
bool Family::ReadChild(const toml::table& table, EffectGroup& group, size_t index) {
  names_.resize(index + 1);
  childAt_.resize(index + 1);
  if (const toml::node* n = table.get("name")) {
    const auto* text = n->as_string();
    // The length is in bytes, so an accented letter in UTF-8 counts as two or more. The code after
    // this relies on Fail not returning, since text is used straight away.
    if (!text || text->get().empty() || text->get().size() > kLongestName) {
      Fail(n->source(), "'name' must be a name in quotes, 1 to " + std::to_string(kLongestName) +
                            " bytes, such as \"sparks\"");
    }
    group.Name = text->get();
    names_[index] = {group.Name, n->source()};
  }
  const toml::node* child = table.get("child");
  if (!child) return false;
  group.Child = reading_.ReadFlag(*child, Row("child"));
  childAt_[index] = child->source();
  if (!group.Child) return false;
  // These fields are refused only when the flag is true; a group with 'child = false' keeps them.
  for (const char* field : {"count", "emit"}) {
    if (const toml::node* n = table.get(field)) {
      Fail(n->source(), "a group with 'child = true' takes no " + Named(field) +
                            ": the events that make its particles say how many");
    }
  }
  return true;
}

// Goes through the table of event fields, where a pointer to member says which event of the group
// each one fills and ByRate whether it takes a rate or a count. A new event needs its line there.
void Family::ReadEvents(const toml::table& table, EffectGroup& group, size_t index) {
  struct EventField {
    const char* Name;
    ChildEvent GroupEvents::*Which;
    bool ByRate;
  };
  static constexpr EventField kEvents[] = {{"on_birth", &GroupEvents::Birth, false},
                                           {"on_death", &GroupEvents::Death, false},
                                           {"while_alive", &GroupEvents::WhileAlive, true},
                                           {"on_hit", &GroupEvents::Hit, false}};
  for (const EventField& field : kEvents) {
    if (const toml::node* n = table.get(field.Name)) {
      std::string target;
      const toml::source_region at =
          readEvent(*n, field.Name, field.ByRate, group.Events.*field.Which, target);
      // Kept by the index of the group and the name of its target: the group named may come later
      // in the file, so Link looks it up once all are read.
      events_.push_back({index, field.Which, field.Name, std::move(target), at});
    }
  }
  if (const toml::node* n = table.get("on_hit"); n && !table.get("collide")) {
    Fail(n->source(),
         "'on_hit' makes children where the particle meets its ground plane: it needs "
         "'collide', such as collide = { height = 0, on_hit = \"die\" }");
  }
  if (const toml::node* n = table.get("trail")) readTrail(*n, group);
}

// { group = "name", count = n } or, while alive, { group = "name", rate = r }; either with
// inherit_velocity = s and inherit_colour = true|false. Gives the group named, and where.
toml::source_region Family::readEvent(const toml::node& node, const std::string& name,
                                      bool byRate, ChildEvent& event, std::string& target) {
  const EffectField& row = Row(name);
  if (name == "on_hit" && node.is_string()) {
    // The word that says what a hit does to the particle is collide's own.
    Fail(node.source(), Named(name) + " must be a table such as " + row.Example +
                            "; what a hit does to the particle is said by "
                            "collide = { on_hit = ... }");
  }
  const toml::table& table = reading_.ReadTable(node, row);
  const std::string prefix = name + ".";
  const toml::node& group = reading_.Need(table, "group", prefix);
  const auto* text = group.as_string();
  if (!text) Fail(group.source(), Named(prefix + "group") + " must be a group's 'name' in quotes");
  target = text->get();
  // Only one of Rate and Count is read; the other keeps its default.
  if (byRate) {
    event.Rate = reading_.ReadNumber(reading_.Need(table, "rate", prefix), Row(prefix + "rate"));
  } else {
    event.Count = static_cast<int32_t>(
        reading_.ReadWhole(reading_.Need(table, "count", prefix), Row(prefix + "count")));
  }
  if (const toml::node* n = table.get("inherit_velocity")) {
    event.InheritVelocity = reading_.ReadNumber(*n, Row(prefix + "inherit_velocity"));
  }
  if (const toml::node* n = table.get("inherit_colour")) {
    event.InheritColour = reading_.ReadFlag(*n, Row(prefix + "inherit_colour"));
  }
  // The place of the name, not of the whole table, so that Link's messages point at the word to
  // correct.
  return group.source();
}

// { length = s, width = w, picture = "...", width_over_trail = [...], alpha_over_trail = [...],
//   colour_over_trail = [...] }
void Family::readTrail(const toml::node& node, EffectGroup& group) {
  const toml::table& table = reading_.ReadTable(node, Row("trail"));
  auto look = std::make_shared<TrailLook>();
  look->Length = reading_.ReadNumber(reading_.Need(table, "length", "trail."), Row("trail.length"));
  look->Width = reading_.ReadNumber(reading_.Need(table, "width", "trail."), Row("trail.width"));
  if (const toml::node* n = table.get("picture")) {
    look->Picture = ReadPictureOrFile(reading_, *n, "trail.picture", group, &GroupPictures::Trail);
    // Must follow the read above, which is given the group and its Trail slot: Named is true only
    // when no file path has ended up there.
    look->Named = !(group.Files && !group.Files->Trail.Path.empty());
  }
  if (const toml::node* n = table.get("width_over_trail")) {
    reading_.ReadCurve(*n, Row("trail.width_over_trail"), look->WidthCurve);
  }
  if (const toml::node* n = table.get("alpha_over_trail")) {
    reading_.ReadCurve(*n, Row("trail.alpha_over_trail"), look->AlphaCurve);
  }
  if (const toml::node* n = table.get("colour_over_trail")) {
    reading_.ReadCurve(*n, Row("trail.colour_over_trail"), look->ColourCurve);
  }
  // Handed over last, so the group gets a trail only once all its fields have been read.
  group.Trail = std::move(look);
}

// Turns the names in events into group indices, then checks the whole family. The order matters:
// names must be unique before they are looked up, the links must be set before the graph is
// walked, and loops must be refused before depths are measured, or the walk would not end.
void Family::Link(EffectDescription& description) {
  const std::vector<EffectGroup>& groups = description.Groups;
  for (size_t a = 0; a < names_.size(); ++a) {
    for (size_t b = 0; b < a; ++b) {
      // Unnamed groups are passed over, so any number of them may stand together. Messages count
      // from 1: indices 0 and 2 are reported as groups 1 and 3.
      if (!names_[a].Name.empty() && names_[a].Name == names_[b].Name) {
        Fail(names_[a].Where, "groups " + std::to_string(b + 1) + " and " +
                                  std::to_string(a + 1) + " are both named " +
                                  Named(names_[a].Name));
      }
    }
  }
  std::vector<std::vector<const Event*>> out(groups.size());
  std::vector<bool> made(groups.size(), false);
  for (Event& event : events_) {
    size_t to = 0;
    while (to < groups.size() && groups[to].Name != event.Name) ++to;
    if (to == groups.size()) {
      std::string list;
      for (const EffectGroup& g : groups) {
        if (!g.Name.empty()) list += (list.empty() ? "" : ", ") + Named(g.Name);
      }
      Fail(event.Where, Named(event.Field + ".group") + " names no group: " + Named(event.Name) +
                            (list.empty() ? " (no group has a 'name')"
                                          : " (the groups named are " + list + ")"));
    }
    (description.Groups[event.From].Events.*event.Which).Group = static_cast<int32_t>(to);
    // Points into events_, which must therefore not grow while out is in use.
    out[event.From].push_back(&event);
    event.To = to;
    made[to] = true;
  }
  // Two child groups that name each other would pass the next check, each made by the other,
  // though nothing starts them.
  if (std::all_of(groups.begin(), groups.end(), [](const EffectGroup& g) { return g.Child; })) {
    Fail(childAt_[0], "every group has 'child = true': nothing would be made at the key");
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].Child && !made[g]) {
      Fail(childAt_[g], "group " + std::to_string(g + 1) +
                            " has 'child = true' but no event makes it (on_birth, on_death, "
                            "while_alive, on_hit with its name)");
    }
  }
  std::vector<int> state(groups.size(), 0);  // 0 not seen, 1 on the path, 2 done
  std::vector<int32_t> deepest(groups.size(), 0);
  // Starts from every group, so a loop is found wherever it lies; it also fills deepest, which
  // refuseDepth needs.
  for (size_t g = 0; g < groups.size(); ++g) refuseLoops(g, out, state, deepest);
  for (size_t g = 0; g < groups.size(); ++g) {
    // Only groups made at the key are at depth 0; children are reached through the events that
    // make them.
    if (!groups[g].Child) refuseDepth(g, out, deepest, 0);
  }
}

// Depth first; an event naming a group still on the path closes a loop.
void Family::refuseLoops(size_t g, const std::vector<std::vector<const Event*>>& out,
                         std::vector<int>& state, std::vector<int32_t>& deepest) {
  // A finished group's deepest is final, so a group reached by several paths is walked once.
  if (state[g] == 2) return;
  state[g] = 1;
  for (const Event* event : out[g]) {
    const auto to = event->To;
    // A group that names itself is caught here too, as it is marked on the path before its events
    // are read.
    if (state[to] == 1) {
      Fail(event->Where, Named(event->Field + ".group") + " = " + Named(event->Name) +
                             " closes a loop: a group may not make itself, directly or "
                             "through others");
    }
    refuseLoops(to, out, state, deepest);
    // Generations below g, known only after the target is done: if A makes B and B makes C, C has
    // 0, B 1 and A 2.
    deepest[g] = std::max(deepest[g], deepest[to] + 1);
  }
  state[g] = 2;
}

// Finds the event that crosses the limit, so that the message points at it. In a chain of six
// groups A to F, the walk goes down from A to E at depth 4, whose event would make F at depth 5,
// and fails there.
void Family::refuseDepth(size_t g, const std::vector<std::vector<const Event*>>& out,
                         const std::vector<int32_t>& deepest, int32_t depth) {
  for (const Event* event : out[g]) {
    const auto to = event->To;
    if (depth + 1 > kDeepestChildren) {
      Fail(event->Where, Named(event->Field + ".group") + " = " + Named(event->Name) +
                             " makes children " + std::to_string(depth + 1) +
                             " deep below a group made at the key; at most " +
                             std::to_string(kDeepestChildren));
    }
    // Goes down only where the depth so far plus the generations below passes the limit; branches
    // that fit are skipped, and a branch entered ends in the Fail above.
    if (depth + 1 + deepest[to] > kDeepestChildren) refuseDepth(to, out, deepest, depth + 1);
  }
}

}  // namespace effect_reading
