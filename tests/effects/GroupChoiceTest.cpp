// Solo and mute: a press with a choice makes only the groups played, with the children of those
// and none of the others'; the effect read from the file is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/GroupChoice.h"
#include "maths/Numeric.h"
#include "tests/effects/EmitterRig.h"

namespace {

class GroupChoiceTest : public EmitterRig {};

// Group 1 makes two children of group 2 as each of its three dies; group 3 is five at once;
// group 4 emits ten a second.
constexpr char kEffect[] =
    "[[group]]\ncount = 3\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\nlifetime = 0.5\n"
    "on_death = { group = \"spark\", count = 2 }\n"
    "[[group]]\nname = \"spark\"\nchild = true\npicture = \"lueur2.png\"\n"
    "size = { divisor = 45 }\nlifetime = 5\n"
    "[[group]]\ncount = 5\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\nlifetime = 5\n"
    "[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\nlifetime = 5\n"
    "emit = { rate = 10, duration = 1 }\n";

TEST_F(GroupChoiceTest, APressMakesOnlyTheGroupsPlayedAndTheirChildren) {
  const EffectDescription effect = read(kEffect);
  const struct {
    GroupChoice choice;
    int32_t atPress;  // alive right after the press
    int32_t later;    // alive at 1.5 s: children made, the emission done
    const char* said;
  } cases[] = {
      {{}, 3 + 5 + 1, 6 + 5 + 10, ""},
      {{{0}, {}}, 3, 6, "solo group 1"},            // its children follow it
      {{{}, {0}}, 5 + 1, 5 + 10, "group 1 muted"},  // and none of its children
      {{{2, 3}, {}}, 5 + 1, 5 + 10, "solo groups 3, 4"},
      {{{}, {2, 3}}, 3, 6, "groups 3, 4 muted"},
      {{{1}, {}}, 0, 0, "solo group 2"},   // a child alone: no parent plays to make it
      {{{0}, {0}}, 3, 6, "solo group 1"},  // solo wins over mute
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    effets_->Clear();
    Emitters emitters(*effets_, clock_);
    emitters.Start(ChosenGroups(effect, c.choice), VecMake(0, 0, 0), "F5");
    EXPECT_EQ(alive(), c.atPress);
    for (int k = 0; k < 150; ++k) frame(emitters, 0.01);
    EXPECT_EQ(alive(), c.later);
    EXPECT_EQ(c.choice.Describe(), c.said);
    emitters.StopAll();
  }
  // The effect read stays whole: the next press without a choice plays every group.
  EXPECT_EQ(effect.Groups[0].Count, 3);
  EXPECT_EQ(effect.Groups[2].Count, 5);
  EXPECT_TRUE(effect.Groups[3].Emit.On);
}

}  // namespace
