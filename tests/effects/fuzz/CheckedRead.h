// One read of an effect description, and whether what it left is sound whatever the outcome:
// shared by the kept crashers' test and the fuzz target.
#pragma once

#include <string>
#include <string_view>

#include "effects/EffectDescription.h"

// Longer than any message the reader writes, however long what it quotes.
constexpr size_t kLongestDescribedFault = 600;

// Every event names a group of the file, no group makes itself through its events, and a
// child group is never made at the key.
inline std::string checkedFamily(const EffectDescription& description) {
  const auto groups = static_cast<int32_t>(description.Groups.size());
  for (int32_t g = 0; g < groups; ++g) {
    const EffectGroup& group = description.Groups[static_cast<size_t>(g)];
    if (group.Child && group.Count != 0) return "a child group made at the key";
    for (const ChildEvent* event :
         {&group.Events.Birth, &group.Events.Death, &group.Events.WhileAlive}) {
      if (event->Group >= groups) return "an event naming no group";
      if (event->Group == g) return "a group that makes itself";
    }
    if (group.Trail && !(group.Trail->Length > 0 && group.Trail->Width > 0)) {
      return "a trail without length or width";
    }
  }
  return {};
}

// "" when sound: a description that reads has groups within the bounds; one that does not
// has one short line of printable characters saying where and why.
inline std::string CheckedRead(std::string_view text) {
  EffectDescription description;
  EffectFileError error;
  if (ReadEffectDescription(text, "F5.toml", description, error)) {
    if (description.Groups.empty()) return "a description without groups";
    if (description.ParticleCount() < 1 || description.ParticleCount() > 20000) {
      return "a description of " + std::to_string(description.ParticleCount()) + " particles";
    }
    return checkedFamily(description);
  }
  if (!description.Groups.empty()) return "a failed read left groups";
  if (error.Reason.empty()) return "a failed read gave no reason";
  if ((error.Line == 0) != (error.Column == 0)) return "a line without a column, or the reverse";
  const std::string line = error.Describe();
  if (line.size() > kLongestDescribedFault) return "a message of " + std::to_string(line.size());
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "a control character in: " + line;
  }
  // U+200B to U+200F and U+202A to U+202E: marks and overrides of direction, zero widths.
  for (size_t at = line.find("\xE2\x80"); at != std::string::npos;
       at = line.find("\xE2\x80", at + 1)) {
    const auto third = at + 2 < line.size() ? static_cast<unsigned char>(line[at + 2]) : 0;
    if ((third >= 0x8B && third <= 0x8F) || (third >= 0xAA && third <= 0xAE)) {
      return "a direction or zero-width character in: " + line;
    }
  }
  return {};
}
