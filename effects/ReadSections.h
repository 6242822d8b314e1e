// The sections of the effect file's reader (inside effects/ only), one file each, in the order
// of docs/effect-files.md. ReadFile.cpp calls them for each group in the order below, which is
// the order a file's faults are found in: keep it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "effects/FilePictures.h"
#include "effects/Reading.h"

namespace effect_reading {

// ---- The file level (ReadFile.cpp): the groups, their limits together, the order of draws ----

EffectDescription ReadDescription(std::string_view text, const std::string& file,
                                  const toml::table& root);

// ---- The format (ReadFormat.cpp) ----

// 'count', which a child group does not take and an emitting group may leave out.
void ReadCount(Reading& reading, const toml::table& table, EffectGroup& group, bool child);
// 'first_index' and 'kind'.
void ReadIndices(Reading& reading, const toml::table& table, EffectGroup& group);
// 'size' (its 'picture' is the Pictures section's, its 'across' Shape and direction's).
void ReadSize(Reading& reading, const toml::table& table, EffectGroup& group);
// 'billboard', the life and its fades, 'start_delay', the vectors, the spin, 'shift' and the
// corner colours.
void ReadLook(Reading& reading, const toml::table& table, EffectGroup& group);

// ---- Change over life, blending and emission (ReadOverLife.cpp) ----

// 'emit', read after 'count'.
void ReadEmission(Reading& reading, const toml::table& table, EffectGroup& group);
// The curves over life, roll, roll rate and drag, blending and the order of drawing.
void ReadChanges(Reading& reading, const toml::table& table, EffectGroup& group);
// 'looping' at the top of the file, once every group is read.
void ReadLooping(Reading& reading, const toml::table& root, EffectDescription& description);

// ---- Effects that make effects: children and trails (ReadChildren.cpp) ----

// Events name groups that may come later in the file, so they are linked once all are read.
class Family {
 public:
  explicit Family(Reading& reading) : reading_(reading) {}
  // 'name' and 'child', read before 'count': whether the group is a child group.
  bool ReadChild(const toml::table& table, EffectGroup& group, size_t index);
  // The events that make children, and the trail.
  void ReadEvents(const toml::table& table, EffectGroup& group, size_t index);
  // Every event to its group by name; then no group unmade, none that makes itself, and no
  // chain deeper than kDeepestChildren.
  void Link(EffectDescription& description);

 private:
  // One event of one group, and the group it names.
  struct Event {
    size_t From;                     // the group whose event it is
    ChildEvent GroupEvents::*Which;  // which of its events
    std::string Field;               // "on_death", for messages
    std::string Name;                // the group it names
    toml::source_region Where;       // the event's 'group' value
    size_t To = 0;                   // that group, once linked
  };
  struct NamedAt {
    std::string Name;
    toml::source_region Where;
  };
  toml::source_region readEvent(const toml::node& node, const std::string& name, bool byRate,
                                ChildEvent& event, std::string& target);
  void readTrail(const toml::node& node, EffectGroup& group);
  void refuseLoops(size_t g, const std::vector<std::vector<const Event*>>& out,
                   std::vector<int>& state, std::vector<int32_t>& deepest);
  void refuseDepth(size_t g, const std::vector<std::vector<const Event*>>& out,
                   const std::vector<int32_t>& deepest, int32_t depth);

  Reading& reading_;
  std::vector<Event> events_;                 // every event of every group, in file order
  std::vector<NamedAt> names_;                // per group: its name and where, or ""
  std::vector<toml::source_region> childAt_;  // per group: where 'child' stands
};

// ---- Pictures of your own and flipbooks (ReadPictures.cpp) ----

// 'picture': one of the fifteen by name, a picture file, a flipbook, or { choose = [...] }.
void ReadShownPicture(Reading& reading, const toml::table& table, EffectGroup& group);
// 'size.picture': the picture whose pixel size counts.
size_t ReadSizingPicture(Reading& reading, const toml::node& node, EffectGroup& group);
// One of the fifteen by name (its place among them), or else a picture file of the user's own
// put in the group's slot (and 0).
size_t ReadPictureOrFile(Reading& reading, const toml::node& node, const std::string& name,
                         EffectGroup& group, PictureFile GroupPictures::*slot);
// { file = "...", columns = c, rows = r, ... }
void ReadFlipbook(Reading& reading, const toml::table& table, EffectGroup& group);

// ---- Shape and direction (ReadShape.cpp) ----

// facing, stretch, spin rate, orbit axis, speed over life, turbulence, ground hits, start
// shapes.
void ReadShapeAndDirection(Reading& reading, const toml::table& table, EffectGroup& group);
// velocity = { outward = speed }.
void ReadOutward(Reading& reading, const toml::table& table, EffectVector& vector);
// picture = { choose = [...], weights = [...] }.
void ReadChoices(Reading& reading, const toml::table& table, EffectGroup& group);
// 'size.across' instead of 'divisor' and 'scale'.
void ReadSizeAcross(Reading& reading, const toml::table& size, EffectGroup& group);

}  // namespace effect_reading
