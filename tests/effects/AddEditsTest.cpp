// The inspector's additions of whole fields and groups: every field the panel offers over the
// whole field table, in every example and in fixtures of every layout, writes a file the reader
// takes and keeps every other byte; a field that conflicts with what is written is not offered;
// groups are added, copied, removed and moved with their own comments, leaving the others'.
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "effects/AddEdits.h"
#include "effects/EffectDescription.h"

namespace {

namespace fs = std::filesystem;

// Layouts the examples do not have: parts of tables left out, a table under its own header,
// named groups for events to name, a ground plane for on_hit, a file with no final line end.
const char* const kFixtures[] = {
    "# Two named groups.\n"
    "[[group]]\n"
    "name = \"spark\"\n"
    "child = true  # made by the parent\n"
    "picture = \"lumiere1.png\"\n"
    "size = { divisor = 200 }\n"
    "lifetime = 1\n"
    "\n"
    "# The parent.\n"
    "[[group]]\n"
    "name = \"parent\"\n"
    "count = 1\n"
    "picture = { file = \"../../Particules/flipbooks/fire.png\", columns = 8, rows = 4, fps = 8 }\n"
    "size = { divisor = 200 }\n"
    "lifetime = 1\n"
    "on_death = { group = \"spark\", count = 2 }\n"
    "collide = { bounce = 0.5 }\n"
    "while_alive = { group = \"spark\", rate = 5 }\n"
    "turbulence = { strength = 1 }\n"
    "shape = { sphere = 1 }\n"
    "start_delay = { every = 2, step = 0.1 }\n"
    "emit = { rate = 10 }\n"
    "trail = { length = 0.2, width = 0.1 }\n"
    "facing = \"velocity\"\n"
    "[group.velocity]\n"
    "speed = 2\n",
    "[[group]]\n"
    "count = 1\n"
    "picture = \"rate.png\"\n"
    "size = { divisor = 100 }\n"
    "lifetime = 2",
};

std::vector<std::pair<std::string, std::string>> effectTexts() {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& entry :
       fs::directory_iterator(std::string(TP_SOURCE_DIR) + "/Modeles/Effets/examples")) {
    std::ifstream in(entry.path(), std::ios::binary);
    texts.emplace_back(entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {}));
  }
  for (const char* fixture : kFixtures) {
    EffectDescription description;
    EffectFileError error;
    EXPECT_TRUE(ReadEffectDescription(fixture, TP_SOURCE_DIR "/Modeles/Effets/examples/fixture",
                                      description, error))
        << error.Describe();
    texts.emplace_back("fixture", fixture);
  }
  return texts;
}

size_t groupsIn(const std::string& text) {
  return toml::parse(text)["group"].as_array()->size();
}

bool offered(const std::vector<FieldOffer>& offers, std::string_view name) {
  for (const FieldOffer& offer : offers) {
    if (name == offer.Field->Name) return true;
  }
  return false;
}

TEST(AddEditsTest, EveryAdditionOverTheFieldTableIsReadAndKeepsEveryOtherByte) {
  std::set<std::string> everOffered;
  for (const auto& [name, text] : effectTexts()) {
    // The pictures of the fixture's flipbook are looked for beside the file: in the examples.
    const std::string file = std::string(TP_SOURCE_DIR) + "/Modeles/Effets/examples/" +
                             fs::path(name).filename().string();
    const size_t groups = groupsIn(text);
    for (size_t g = 0; g <= groups; ++g) {
      const FieldScope scope = g == groups ? FieldScope::File : FieldScope::Group;
      for (const FieldOffer& offer : FieldOffers(text, file, g, scope)) {
        SCOPED_TRACE(name + " group " + std::to_string(g) + " + " + offer.Field->Name);
        everOffered.insert(offer.Field->Name);
        ASSERT_EQ(offer.Edit.Span.Begin, offer.Edit.Span.End) << "an addition replaces nothing";
        const std::string result = ApplyEdit(text, offer.Edit);
        EXPECT_EQ(result.substr(0, offer.Edit.Span.Begin), text.substr(0, offer.Edit.Span.Begin));
        EXPECT_EQ(result.substr(offer.Edit.Span.Begin + offer.Edit.Text.size()),
                  text.substr(offer.Edit.Span.Begin));
        EffectDescription description;
        EffectFileError error;
        EXPECT_TRUE(ReadEffectDescription(result, file, description, error)) << error.Describe();
        // The field now stands where the reader finds it, once.
        const toml::table root = toml::parse(result);
        toml::node_view<const toml::node> owner =
            scope == FieldScope::File ? toml::node_view<const toml::node>(root)
                                      : toml::node_view<const toml::node>(root)["group"][g];
        std::string key = offer.Field->Name;
        if (const size_t dot = key.find('.'); dot != std::string::npos) {
          owner = owner[key.substr(0, dot)];
          key = key.substr(dot + 1);
        }
        EXPECT_TRUE(owner[key]) << result;
        EXPECT_EQ(groupsIn(result), groups);
      }
    }
  }
  // Every field of the table is offered somewhere but those no file can be without or that
  // have no value of their own to write.
  std::set<std::string> never;
  for (const EffectField& field : EffectFields()) {
    if (!everOffered.count(field.Name)) never.insert(field.Name);
  }
  const std::set<std::string> unwritable = {
      // The groups themselves, added by the group buttons, and what every group has.
      "group", "picture", "size", "lifetime", "draws",
      // What a table cannot be without, there whenever the table is.
      "emit.rate", "trail.length", "trail.width", "turbulence.strength", "start_delay.step",
      "size.divisor", "picture.file", "picture.columns", "picture.rows", "on_birth.group",
      "on_death.group", "while_alive.group", "on_hit.group", "on_birth.count", "on_death.count",
      "on_hit.count", "while_alive.rate",
      // One of two ways: fps or over_life, a divisor or across, one kind of shape.
      "picture.fps", "size.across", "shape.sphere", "shape.circle", "shape.box", "shape.cone",
      "shape.radius"};
  EXPECT_EQ(never, unwritable);
}

TEST(AddEditsTest, AFieldIsWrittenWhereAPersonWouldAndConflictsAreNotOffered) {
  const std::string smoke =
      "[[group]]\n"
      "count = 1\n"
      "picture = \"lueur2.png\"\n"
      "size = { divisor = 45 }\n"
      "lifetime = 1\n"
      "size_over_life = [[0, 0.4], [1, 1.8]]  # grows\n"
      "# the next group\n"
      "[[group]]\n"
      "count = 1\n"
      "picture = \"rate.png\"\n"
      "size = { divisor = 45 }\n"
      "[group.turbulence]\n"
      "strength = 2\n"
      "\n"
      "[group.velocity]\n"
      "speed = 1\n"
      "[[group]]\n"
      "count = 1\n"
      "picture = \"rate.png\"\n"
      "size = { divisor = 45 }\n"
      "lifetime = 1\n"
      "turbulence = { strength = 1 }\n"
      "facing = \"ground\"\n";
  TextEdit edit;
  ASSERT_TRUE(AddFieldEdit(smoke, 0, *FindEffectField("turbulence"),
                           FindEffectField("turbulence")->Example, edit));
  EXPECT_EQ(ApplyEdit(smoke, edit).substr(0, 200).substr(0, smoke.find("[[group]]", 1) + 54),
            "[[group]]\ncount = 1\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n"
            "lifetime = 1\nsize_over_life = [[0, 0.4], [1, 1.8]]  # grows\n"
            "turbulence = { strength = 1, scale = 2, speed = 0.5 }\n# the next group\n");
  // Below a group's own values, above its first table with a header; in a table with a header,
  // after its last value.
  ASSERT_TRUE(AddFieldEdit(smoke, 1, *FindEffectField("lifetime"), "1", edit));
  EXPECT_NE(
      ApplyEdit(smoke, edit).find("size = { divisor = 45 }\nlifetime = 1\n[group.turbulence]"),
      std::string::npos);
  ASSERT_TRUE(AddFieldEdit(smoke, 1, *FindEffectField("turbulence.speed"), "0", edit));
  EXPECT_NE(ApplyEdit(smoke, edit).find("strength = 2\nspeed = 0\n\n[group.velocity]"),
            std::string::npos);
  // Inside an inline table, after its last part.
  ASSERT_TRUE(AddFieldEdit(smoke, 2, *FindEffectField("turbulence.scale"), "1", edit));
  EXPECT_NE(ApplyEdit(smoke, edit).find("turbulence = { strength = 1, scale = 1 }\n"),
            std::string::npos);
  // The file's own above the first group.
  ASSERT_TRUE(AddFieldEdit(smoke, 0, *FindEffectField("looping", FieldScope::File), "false", edit));
  EXPECT_EQ(ApplyEdit(smoke, edit).substr(0, 26), "looping = false\n[[group]]\n");
  EXPECT_FALSE(AddFieldEdit(smoke, 0, *FindEffectField("count"), "1", edit)) << "already there";
  EXPECT_FALSE(AddFieldEdit(smoke, 3, *FindEffectField("count"), "1", edit)) << "no group 4";

  // billboard says less than facing: not offered beside it, offered where facing is not.
  const std::string file = "F5.toml";
  std::string fixed = smoke;
  fixed.replace(fixed.find("[group.turbulence]\nstrength = 2\n"), 32, "lifetime = 1\n");
  const std::vector<FieldOffer> plain = FieldOffers(fixed, file, 0, FieldScope::Group);
  const std::vector<FieldOffer> facing = FieldOffers(fixed, file, 2, FieldScope::Group);
  EXPECT_TRUE(offered(plain, "billboard"));
  EXPECT_FALSE(offered(facing, "billboard"));
  EXPECT_TRUE(offered(plain, "turbulence"));
  EXPECT_FALSE(offered(plain, "turbulence.scale")) << "no turbulence to put it in";
  EXPECT_TRUE(offered(facing, "turbulence.scale"));
  EXPECT_FALSE(offered(plain, "on_hit")) << "no group is named for it to make";
}

constexpr char kThree[] =
    "# The file's own comment.\n"
    "[[group]]  # first\n"
    "count = 1\n"
    "picture = \"rate.png\"\n"
    "size = { divisor = 45 }\n"
    "lifetime = 1\n"
    "\n"
    "# Second, two lines\n"
    "# of comment.\n"
    "[[group]]\n"
    "name = \"b\"\n"
    "count = 2\n"
    "picture = \"rate.png\"\n"
    "size = { divisor = 45 }\n"
    "lifetime = 1  # b's\n"
    "\n"
    "\n"
    "# Third.\n"
    "[[group]]\n"
    "count = 3\n"
    "picture = \"rate.png\"\n"
    "size = { divisor = 45 }\n"
    "lifetime = 1";  // no final line end

std::vector<int64_t> counts(const std::string& text) {
  std::vector<int64_t> made;
  const toml::table root = toml::parse(text);
  for (const toml::node& group : *root["group"].as_array()) {
    made.push_back(group.as_table()->get("count")->value<int64_t>().value_or(0));
  }
  return made;
}

TEST(AddEditsTest, GroupsAreAddedCopiedRemovedAndMovedWithTheirOwnComments) {
  const std::string text = kThree;
  const std::vector<TextSpan> blocks = GroupBlocks(text);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(text.substr(blocks[0].Begin, 9), "[[group]]") << "the file's comment is not group 1's";
  EXPECT_EQ(text.substr(blocks[1].Begin, 9), "# Second,");
  EXPECT_EQ(blocks[2].End, text.size());
  const std::string second = text.substr(blocks[1].Begin, blocks[1].End - blocks[1].Begin);

  const struct {
    GroupAction action;
    size_t group;
    std::vector<int64_t> counts;
  } cases[] = {
      {GroupAction::Add, 0, {1, 2, 3, 10}},      {GroupAction::Duplicate, 0, {1, 1, 2, 3}},
      {GroupAction::Duplicate, 1, {1, 2, 2, 3}}, {GroupAction::Duplicate, 2, {1, 2, 3, 3}},
      {GroupAction::Remove, 0, {2, 3}},          {GroupAction::Remove, 1, {1, 3}},
      {GroupAction::Remove, 2, {1, 2}},          {GroupAction::MoveUp, 1, {2, 1, 3}},
      {GroupAction::MoveUp, 2, {1, 3, 2}},       {GroupAction::MoveDown, 0, {2, 1, 3}},
      {GroupAction::MoveDown, 1, {1, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.action)) + " on group " +
                 std::to_string(c.group));
    TextEdit edit;
    ASSERT_TRUE(GroupEdit(text, c.action, c.group, edit));
    const std::string result = ApplyEdit(text, edit);
    EffectDescription description;
    EffectFileError error;
    EXPECT_TRUE(ReadEffectDescription(result, "F5.toml", description, error)) << error.Describe();
    EXPECT_EQ(counts(result), c.counts) << result;
    EXPECT_EQ(result.rfind("# The file's own comment.\n[[group]]", 0) == 0 ||
                  result.rfind("# The file's own comment.\n# Second", 0) == 0 ||
                  result.rfind("# The file's own comment.\n# Third", 0) == 0,
              true)
        << result;
    // A group not removed keeps its comments, byte for byte, with its lines.
    const bool secondGone = c.action == GroupAction::Remove && c.group == 1;
    EXPECT_EQ(result.find(second.substr(0, second.find("\n\n\n"))) != std::string::npos,
              !secondGone)
        << result;
    EXPECT_EQ(result.find("[[group]]  # first\ncount = 1\n") != std::string::npos,
              !(c.action == GroupAction::Remove && c.group == 0));
    EXPECT_EQ(result.find("# Third.\n[[group]]\ncount = 3\n") != std::string::npos,
              !(c.action == GroupAction::Remove && c.group == 2));
    if (c.action == GroupAction::Duplicate && c.group == 1) {
      EXPECT_NE(result.find("name = \"b_2\""), std::string::npos) << "a copy is named anew";
    }
    if (c.action != GroupAction::Add && c.action != GroupAction::Duplicate &&
        c.action != GroupAction::Remove) {
      EXPECT_EQ(result.size(), text.size()) << "a move keeps every byte";
    }
  }
  TextEdit edit;
  EXPECT_FALSE(GroupEdit(text, GroupAction::MoveUp, 0, edit));
  EXPECT_FALSE(GroupEdit(text, GroupAction::MoveDown, 2, edit));
  EXPECT_FALSE(GroupEdit(text, GroupAction::Remove, 3, edit));
  const std::string one = "[[group]]\ncount = 1\npicture = \"rate.png\"\nsize = { divisor = 4 }\n";
  EXPECT_FALSE(GroupEdit(one, GroupAction::Remove, 0, edit)) << "a file keeps one group";
  EXPECT_TRUE(GroupBlocks("group = [{ count = 1 }]\n").empty()) << "groups written inline";
}

}  // namespace
