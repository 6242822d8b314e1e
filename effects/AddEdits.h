// The inspector's edits that write whole fields and groups into an effect file's text: a field
// the file leaves out, written with a value the reader takes in the place a person would put
// it, and the groups added, copied, removed and moved as blocks of lines with their own
// comments. Every edit is one span of the text, so every byte outside it stays.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "effects/EffectEdit.h"
#include "effects/EffectFields.h"

// The text a field is added with: its default, a neutral curve, a table's example, or a
// value within its range; nothing for a field with no value to write (draws, a flipbook's
// frames). Events need a group to name: the first of names the reader takes.
std::vector<std::string> AddedValues(const EffectField& field,
                                     const std::vector<std::string>& groupNames);

// The insertion that writes "<key> = <value>" for field (a group's, a part of one of its
// tables, or the file's looping) into group (ignored for the file's fields): on a line of its
// own after the owner's last value, or inside an inline table after its last part. False when
// the text has no such group or owner, or the field is there already.
bool AddFieldEdit(std::string_view text, size_t group, const EffectField& field,
                  const std::string& value, TextEdit& edit);

// A field the panel may add, and the edit that adds it, checked by the reader.
struct FieldOffer {
  const EffectField* Field = nullptr;
  TextEdit Edit;
};

// Every field of the table that group leaves out (the parts of the tables it has included;
// the file's own for the file, with group ignored) whose addition the reader takes: a field
// that conflicts with what is written is not offered.
std::vector<FieldOffer> FieldOffers(std::string_view text, const std::string& file, size_t group,
                                    FieldScope scope);

// The bytes of each [[group]]: from its header (or the comment lines right above it, for every
// group but the first, whose comments above are the file's) to the next group's block. Empty
// when the groups are not all written as [[group]] tables.
std::vector<TextSpan> GroupBlocks(std::string_view text);

enum class GroupAction { Add, Duplicate, Remove, MoveUp, MoveDown };

// The edit an action on group makes (Add ignores group and appends a group of the required
// fields); false when it cannot be made here (the first group moved up, the last down, a
// group beyond the file's).
bool GroupEdit(std::string_view text, GroupAction action, size_t group, TextEdit& edit);
