// The field table against the reader and the format's reference: every field the table lists
// is read (a value of the wrong kind is told by its name), its range is the reader's (its ends
// read, just past them is refused), its words are the reader's, and the reference names it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "effects/EffectDescription.h"
#include "effects/EffectFields.h"

namespace {

// The group that every case changes one field of: top-level key and its text.
const std::map<std::string, std::string> kBase = {
    {"count", "3"},
    {"picture", "\"lumiere1.png\""},
    {"size", "{ divisor = 200 }"},
    {"lifetime", "1.5"},
};

// What a table needs beside the part a case sets, part by part.
const std::map<std::string, std::map<std::string, std::string>> kTableBase = {
    {"size", {{"divisor", "200"}}},
    {"emit", {{"rate", "60"}, {"duration", "2"}}},
    {"picture", {{"file", "\"f.png\""}, {"columns", "64"}, {"rows", "64"}, {"fps", "10"}}},
    {"start_delay", {{"every", "10"}, {"step", "0.1"}}},
    {"turbulence", {{"strength", "1"}}},
    {"collide", {}},
    {"shape", {}},
    {"on_birth", {{"group", "\"c\""}, {"count", "1"}}},
    {"on_death", {{"group", "\"c\""}, {"count", "1"}}},
    {"while_alive", {{"group", "\"c\""}, {"rate", "1"}}},
    {"on_hit", {{"group", "\"c\""}, {"count", "1"}}},
    {"trail", {{"length", "0.4"}, {"width", "0.2"}}},
};

// What a field needs beside it in its group, and the part of its table it takes the place of.
const std::map<std::string, std::pair<std::string, std::string>> kCompanion = {
    {"stretch", {"facing", "\"velocity\""}},
};
const std::map<std::string, std::string> kInsteadOf = {{"size.across", "divisor"}};

// The child group that the events of the cases name.
constexpr char kChild[] =
    "[[group]]\nname = \"c\"\nchild = true\npicture = \"lumiere1.png\"\n"
    "size = { divisor = 200 }\nlifetime = 1\n";

// A group with the named field (a top-level one, or a part of a table) set to text.
std::string groupWith(const std::string& name, const std::string& text) {
  std::map<std::string, std::string> fields = kBase;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) {
    fields[name] = text;
  } else {
    const std::string owner = name.substr(0, dot);
    std::map<std::string, std::string> parts = kTableBase.at(owner);
    if (const auto instead = kInsteadOf.find(name); instead != kInsteadOf.end()) {
      parts.erase(instead->second);
    }
    parts[name.substr(dot + 1)] = text;
    std::string inside;
    for (const auto& [key, value] : parts)
      inside += (inside.empty() ? "" : ", ") + key + " = " + value;
    fields[owner] = "{ " + inside + " }";
  }
  if (const auto companion = kCompanion.find(name); companion != kCompanion.end()) {
    fields[companion->second.first] = companion->second.second;
  }
  if (fields.count("on_hit") > 0) fields.try_emplace("collide", "{ on_hit = \"die\" }");
  std::string group = "[[group]]\n";
  for (const auto& [key, value] : fields) group += key + " = " + value + "\n";
  const bool event = fields.count("on_birth") + fields.count("on_death") +
                         fields.count("while_alive") + fields.count("on_hit") >
                     0;
  return event ? group + kChild : group;
}

std::string fileWith(const EffectField& field, const std::string& text) {
  if (field.Scope == FieldScope::File)
    return field.Name + std::string(" = ") + text + "\n" +
           groupWith("emit", "{ rate = 60, duration = 2 }");
  return groupWith(field.Name, text);
}

// The field's value written with n where its number goes, in a form that reads.
std::string numberIn(FieldKind kind, const std::string& n) {
  switch (kind) {
    case FieldKind::Vector:
    case FieldKind::Colour:
      return "[" + n + ", 0, 0]";
    case FieldKind::Pair:
      return "[" + n + ", 0]";
    case FieldKind::Curve:
      return "[[0, " + n + "]]";
    case FieldKind::ColourCurve:
      return "[[0, [" + n + ", 0, 0]]]";
    default:
      return n;
  }
}

std::string show(long double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.21Lg", value);
  return text;
}

// "(read)", or the reader's line.
std::string readError(const std::string& text) {
  EffectDescription description;
  EffectFileError error;
  if (ReadEffectDescription(text, "F5.toml", description, error)) return "(read)";
  return error.Describe();
}

bool hasRange(const EffectField& field) {
  return field.Limits.Low != 0 || field.Limits.High != 0;
}

TEST(EffectFieldsTest, EveryFieldIsReadAndAWrongKindIsToldByName) {
  for (const EffectField& field : EffectFields()) {
    if (field.Kind == FieldKind::Groups) continue;
    // A picture's name is any string; a number is the wrong kind for it alone.
    const bool wantsText = field.Kind == FieldKind::Picture || field.Kind == FieldKind::Path;
    const std::string wrong = wantsText ? "7" : "\"?\"";
    const std::string message = readError(fileWith(field, wrong));
    EXPECT_NE(message.find(std::string("'").append(field.Name).append("'")), std::string::npos)
        << field.Name << ": " << message;
  }
}

TEST(EffectFieldsTest, RangesAreTheReaders) {
  for (const EffectField& field : EffectFields()) {
    if (!hasRange(field)) continue;
    const FieldRange& r = field.Limits;
    const bool whole = field.Kind == FieldKind::Whole;
    const long double step = whole ? 1 : std::max(std::fabs(r.High) * 1e-6L, 1e-3L);
    if (!r.LowExcluded) {
      EXPECT_EQ(readError(fileWith(field, numberIn(field.Kind, show(r.Low)))), "(read)")
          << field.Name << " at " << show(r.Low);
    }
    EXPECT_EQ(readError(fileWith(field, numberIn(field.Kind, show(r.High)))), "(read)")
        << field.Name << " at " << show(r.High);
    for (const long double past : {r.Low - step, r.High + step}) {
      const std::string message = readError(fileWith(field, numberIn(field.Kind, show(past))));
      EXPECT_NE(message, "(read)") << field.Name << " at " << show(past);
    }
  }
}

TEST(EffectFieldsTest, ChoicesAreTheReaders) {
  for (const EffectField& field : EffectFields()) {
    if (field.Kind != FieldKind::Choice) continue;
    std::string list;
    for (const char* word : field.Words) {
      EXPECT_EQ(readError(fileWith(field, std::string("\"").append(word).append("\""))), "(read)")
          << word;
      list += (list.empty() ? "'" : ", '") + std::string(word) + "'";
    }
    const std::string message = readError(fileWith(field, "\"none of them\""));
    EXPECT_NE(message.find("must be one of " + list), std::string::npos) << message;
  }
}

TEST(EffectFieldsTest, TheReferenceNamesEveryField) {
  std::ifstream in(std::string(TP_SOURCE_DIR) + "/docs/effect-files.md");
  const std::string reference{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(reference.empty());
  // In backquotes: the field, or a table's part on its own in the table's rows; [[group]];
  // the field in an example (`looping = true`, `{ every = n, step = t }`); a numbered field in
  // a run such as `colour0` to `colour3`.
  const auto quoted = [&](const std::string& word) {
    return reference.find("`" + word + "`") != std::string::npos;
  };
  for (const EffectField& field : EffectFields()) {
    const std::string name = field.Name;
    const std::string part = name.substr(name.rfind('.') + 1);
    const std::string stem = name.substr(0, name.find_last_not_of("0123456789") + 1);
    const bool named =
        quoted(name) || quoted(part) || quoted("[[" + name + "]]") ||
        reference.find("`" + name + " = ") != std::string::npos ||
        (part != name && reference.find(" " + part + " = ") != std::string::npos) ||
        (stem != name && reference.find("`" + stem + "0` to `" + stem) != std::string::npos);
    EXPECT_TRUE(named) << name << " is not in docs/effect-files.md";
  }
}

TEST(EffectFieldsTest, TablesTakeTheirKeysInTheTablesOrder) {
  EXPECT_EQ(FieldKeys(FieldScope::File), (std::vector<std::string_view>{"group", "looping"}));
  EXPECT_EQ(FieldKeys(FieldScope::Group, "size"),
            (std::vector<std::string_view>{"divisor", "picture", "scale", "across"}));
  EXPECT_TRUE(FieldKeys(FieldScope::Group, "lifetime").empty());
  ASSERT_NE(FindEffectField("emit.rate"), nullptr);
  EXPECT_EQ(FindEffectField("looping"), nullptr);
  EXPECT_NE(FindEffectField("looping", FieldScope::File), nullptr);
}

}  // namespace
