// The inspector's changes to an effect file's text: every form a value takes is rewritten in
// place, reads back to exactly the value set, and leaves every byte outside the value as it
// was; stops are added and taken out around comments; a change the reader refuses is not made.
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "effects/EffectEdit.h"

namespace {

constexpr char kFile[] =
    "# A file with every form of value, comments and spacing of its own.\n"
    "[[group]]\n"
    "count   = 1_0  # ten\n"
    "picture = \"lumiere1.png\"\n"
    "size = { divisor = 200, scale = 1.5 }\n"
    "lifetime = 1.5 # seconds\n"
    "fade_out = { between = [0.2, 0.5] }\n"
    "spin_angle = { random = [1, 360], radians = true }\n"
    "position = [0, 1.5, { between = [-1, 1] }]\n"
    "orbit_offset = { cycle = [[1, 0, 1], [-1, 0, 1]] }\n"
    "velocity = { speed = 3, rise = 2, heading = { random = [0, 360] }, elevation = 45 }\n"
    "colour0 = [1, 0.9, 0.5]\n"
    "colour_over_life = [[0, [1, 0.9, 0.5]], [1, [0.2, 0.2, 0.2]]]\n"
    "alpha_over_life = [\n"
    "  [0, 0],    # from nothing\n"
    "  [0.1, 1],  # to whole\n"
    "  [1, 0],\n"
    "]\n"
    "blend = \"add\"\n"
    "billboard = true\n"
    "\n"
    "[[group]]\n"
    "picture = \"rate.png\"\n"
    "size = { divisor = 100 }\n"
    "lifetime = 2\n"
    "emit = { rate = 60, duration = 2 }\n";

ValuePath inGroup(size_t group, std::initializer_list<ValueStep> steps) {
  ValuePath path{std::string("group"), group};
  path.insert(path.end(), steps.begin(), steps.end());
  return path;
}

// The value at path in text as toml++ reads it.
const toml::node* nodeIn(const toml::table& root, const ValuePath& path) {
  toml::node_view<const toml::node> view(root);
  for (const ValueStep& step : path) {
    view = std::holds_alternative<std::string>(step) ? view[std::get<std::string>(step)]
                                                     : view[std::get<size_t>(step)];
  }
  return view.node();
}

bool readsBack(const std::string& text) {
  EffectDescription description;
  EffectFileError error;
  return ReadEffectDescription(text, "F5.toml", description, error);
}

TEST(EffectEditTest, EveryFormOfValueIsRewrittenInPlaceAndReadsBackExactly) {
  const struct {
    ValuePath path;
    double value;
    bool whole;
  } cases[] = {
      {inGroup(0, {"count"}), 12, true},                              // whole, with _
      {inGroup(0, {"lifetime"}), 2.35, false},                        // fixed, then a comment
      {inGroup(0, {"lifetime"}), 3, false},                           // a whole number of seconds
      {inGroup(0, {"size", "divisor"}), 123.456, false},              // inline table
      {inGroup(0, {"fade_out", "between", size_t{1}}), 0.75, false},  // between
      {inGroup(0, {"spin_angle", "random", size_t{1}}), 720, true},   // random
      {inGroup(0, {"position", size_t{1}}), -2.5, false},             // vector
      {inGroup(0, {"position", size_t{2}, "between", size_t{0}}), -0.1, false},
      {inGroup(0, {"orbit_offset", "cycle", size_t{1}, size_t{2}}), 0.125, false},  // cycle
      {inGroup(0, {"velocity", "speed"}), 4.5, false},                              // throw
      {inGroup(0, {"velocity", "heading", "random", size_t{0}}), 10, true},
      {inGroup(0, {"colour0", size_t{1}}), 0.3, false},                                  // colour
      {inGroup(0, {"colour_over_life", size_t{0}, size_t{1}, size_t{2}}), 0.25, false},  // curve
      {inGroup(0, {"alpha_over_life", size_t{1}, size_t{1}}), 0.5, false},  // on several lines
      {inGroup(0, {"alpha_over_life", size_t{1}, size_t{0}}), 1.0 / 3, false},
      {inGroup(1, {"emit", "rate"}), 61.5, false},
      {inGroup(1, {"lifetime"}), 1e-7, false},
  };
  const std::string old = kFile;
  ASSERT_TRUE(readsBack(old));
  for (const auto& c : cases) {
    SCOPED_TRACE(DescribePath(c.path));
    TextSpan span;
    ASSERT_TRUE(FindValue(old, c.path, span));
    TextEdit edit{span, NumberLiteral(c.value, c.whole)};
    std::string changed;
    EffectFileError error;
    ASSERT_TRUE(CheckedEdit(old, "F5.toml", edit, changed, error)) << error.Describe();
    // Only the value's bytes differ.
    EXPECT_EQ(changed.substr(0, span.Begin), old.substr(0, span.Begin));
    const size_t tail = old.size() - span.End;
    EXPECT_EQ(changed.substr(changed.size() - tail), old.substr(span.End));
    // And it reads back to exactly the value set.
    const toml::table root = toml::parse(changed);
    const toml::node* node = nodeIn(root, c.path);
    ASSERT_NE(node, nullptr);
    if (c.whole) {
      ASSERT_TRUE(node->is_integer()) << edit.Text;
    }
    EXPECT_EQ(node->value<double>().value_or(NAN), c.value) << edit.Text;
  }
}

TEST(EffectEditTest, WordsAndFlagsAreRewrittenInPlace) {
  const std::string old = kFile;
  for (const auto& [path, literal] : std::vector<std::pair<ValuePath, std::string>>{
           {inGroup(0, {"blend"}), StringLiteral("alpha")},
           {inGroup(0, {"billboard"}), "false"},
           {inGroup(1, {"picture"}), StringLiteral("boulebleue1.png")},
       }) {
    TextSpan span;
    ASSERT_TRUE(FindValue(old, path, span));
    std::string changed;
    EffectFileError error;
    ASSERT_TRUE(CheckedEdit(old, "F5.toml", {span, literal}, changed, error)) << error.Describe();
    EXPECT_EQ(changed, old.substr(0, span.Begin) + literal + old.substr(span.End));
  }
}

TEST(EffectEditTest, ARefusedChangeLeavesTheTextAndSaysWhy) {
  const std::string old = kFile;
  TextSpan span;
  ASSERT_TRUE(FindValue(old, inGroup(0, {"lifetime"}), span));
  std::string changed = "untouched";
  EffectFileError error;
  EXPECT_FALSE(CheckedEdit(old, "F5.toml", {span, NumberLiteral(61)}, changed, error));
  EXPECT_EQ(changed, "untouched");
  EXPECT_EQ(error.Describe(), "F5.toml:6:12: 'lifetime' must be from 0 to 60 s, not 61");
  ASSERT_TRUE(FindValue(old, inGroup(0, {"fade_out", "between", size_t{0}}), span));
  EXPECT_FALSE(CheckedEdit(old, "F5.toml", {span, NumberLiteral(0.6)}, changed, error));
  EXPECT_NE(error.Reason.find("low must be less than high"), std::string::npos);
}

// The curve's t of each stop, as the file says after a change.
std::vector<double> stopTimes(const std::string& text, const ValuePath& curve) {
  std::vector<double> times;
  const toml::table root = toml::parse(text);
  for (const toml::node& stop : *nodeIn(root, curve)->as_array()) {
    times.push_back(stop.as_array()->get(0)->value<double>().value_or(NAN));
  }
  return times;
}

TEST(EffectEditTest, StopsAreAddedAndTakenOutAroundComments) {
  const std::string old = kFile;
  const ValuePath alpha = inGroup(0, {"alpha_over_life"});
  const ValuePath colour = inGroup(0, {"colour_over_life"});
  const struct {
    ValuePath curve;
    bool add;
    size_t index;
    std::vector<double> times;
  } cases[] = {
      {alpha, true, 0, {0, 0.05, 0.1, 1}},  // after the first, on its line
      {alpha, true, 2, {0, 0.1, 1, 0.05}},  // after the last (refused: t must increase)
      {alpha, false, 0, {0.1, 1}},          // the first, before a comment
      {alpha, false, 1, {0, 1}},            // the middle one
      {alpha, false, 2, {0, 0.1}},          // the last, after a comment
      {colour, false, 1, {0}},              // the last, on one line
      {colour, false, 0, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DescribePath(c.curve) + (c.add ? " add " : " remove ") + std::to_string(c.index));
    TextEdit edit;
    if (c.add) {
      ASSERT_TRUE(InsertItemEdit(old, c.curve, c.index, false, "[0.05, 0.5]", edit));
    } else {
      ASSERT_TRUE(RemoveItemEdit(old, c.curve, c.index, edit));
    }
    const std::string changed = ApplyEdit(old, edit);
    EXPECT_EQ(stopTimes(changed, c.curve), c.times) << changed;
    // The reader takes stops whose t increase, and only those.
    const bool increasing = std::adjacent_find(c.times.begin(), c.times.end(),
                                               std::greater_equal<double>()) == c.times.end();
    EXPECT_EQ(readsBack(changed), increasing);
    for (const char* comment : {"# ten", "# seconds", "# to whole", "# A file"}) {
      EXPECT_NE(changed.find(comment), std::string::npos) << comment;
    }
  }
  TextEdit edit;
  EXPECT_TRUE(InsertItemEdit(old, alpha, 0, true, "[0, 1]", edit));
  EXPECT_EQ(ApplyEdit(old, edit).find("  [0, 1], [0, 0],"), old.find("  [0, 0],"));
  const std::string one = "[[group]]\nalpha_over_life = [[0, 1]]\n";
  EXPECT_FALSE(RemoveItemEdit(one, inGroup(0, {"alpha_over_life"}), 0, edit));  // never empty
}

TEST(EffectEditTest, NumbersAreWrittenSoThatTheyReadBackExactly) {
  for (const double value : {0.0, -0.0, 0.1, 1.0 / 3, -2.5, 1e-7, 1e20, 123456789.125, 60.0, 5e-324,
                             1.7976931348623157e308, -999999.99999}) {
    const std::string literal = NumberLiteral(value);
    const toml::table root = toml::parse("v = " + literal);
    EXPECT_EQ(root["v"].value<double>().value_or(NAN), value) << literal;
  }
  EXPECT_EQ(NumberLiteral(3), "3");
  EXPECT_EQ(NumberLiteral(-12, true), "-12");
  EXPECT_EQ(NumberLiteral(0.15), "0.15");
  EXPECT_EQ(StringLiteral("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000A\"");
}

TEST(EffectEditTest, PlacesCountCharactersAsTheLibraryDoes) {
  const std::string text = "a = \"\xC3\xA9t\xC3\xA9\"  # été\nb = 1.25\n";
  TextSpan span;
  ASSERT_TRUE(FindValue(text, {std::string("b")}, span));
  EXPECT_EQ(text.substr(span.Begin, span.End - span.Begin), "1.25");
  ASSERT_TRUE(FindValue(text, {std::string("a")}, span));
  EXPECT_EQ(text.substr(span.Begin, span.End - span.Begin), "\"\xC3\xA9t\xC3\xA9\"");
  EXPECT_FALSE(FindValue("a = [", {std::string("a")}, span));  // not TOML
  EXPECT_FALSE(FindValue(text, {std::string("c")}, span));
}

}  // namespace

// A value is written in the shortest text that shows as the panel shows it (printf at the
// field's places): the colour picker's 0.44559783 as 0.446, a drag's 0.3998 as 0.4.
TEST(EffectEditTest, WrittenNumbersReadBackToTheValueShownAtTheirPlaces) {
  constexpr FieldRange kLifetime{0, 60, " s"};
  constexpr FieldRange kDistance{-1e6L, 1e6L, ""};
  constexpr FieldRange kDivisor{0, 1e9L, "", true};
  struct Case {
    FieldRange range;
    double value;
    int decimals;
    const char* text;
  } const cases[] = {
      {kUnitRange, 0.44559783, 3, "0.446"},  // a colour from the picker
      {{-1, 1, ""}, -0.25049, 3, "-0.25"},  {kLifetime, 0.3998, 2, "0.4"},      // step 0.01 at 0.4
      {kLifetime, 2.0000001, 2, "2"},       {kDistance, 30.123456, 1, "30.1"},  // step 0.3
      {kDistance, -0.0004, 2, "0"},                                             // never "-0"
      {kDivisor, 812.7, 0, "813"},                                              // step 8
      {kDivisor, 0.00001, 2, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldDecimals(c.range, c.value), c.decimals) << c.value;
    EXPECT_EQ(TidyNumber(c.value, c.decimals), c.text) << c.value;
  }
  // Over many values and places: the text shows as the value does (-0.000 as 0.000), with no
  // more places than shown and no trailing zero.
  uint64_t state = 7;
  for (int n = 0; n < 20000; ++n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int decimals = static_cast<int>(state >> 61) % 7;
    const double value = (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) *
                         std::pow(10.0, static_cast<int>((state >> 3) % 9) - 2);
    const std::string text = TidyNumber(value, decimals);
    char shown[64], back[64];
    std::snprintf(shown, sizeof shown, "%.*f", decimals, value);
    std::snprintf(back, sizeof back, "%.*f", decimals, std::strtod(text.c_str(), nullptr));
    ASSERT_EQ(std::strtod(back, nullptr), std::strtod(shown, nullptr)) << shown << " " << text;
    const size_t point = text.find('.');
    ASSERT_TRUE(point == std::string::npos || text.size() - point - 1 <= size_t(decimals)) << text;
    ASSERT_TRUE(point == std::string::npos || text.back() != '0') << text;
    ASSERT_NO_THROW(toml::parse("v = " + text)) << text;
  }
}
