// The format (docs/effect-files.md, "The format"): a group's count and indices, its size, its
// life, start delay, vectors, spin, shift and corner colours.
#include <string>

#include "effects/ReadSections.h"
#include "effects/MessageText.h"

namespace effect_reading {

namespace {

constexpr long double kFewestPixelsPerUnit = 0.1L;  // size.divisor x size.scale

// Below kFewestPixelsPerUnit a quad covers the window with a flat rectangle, or overflows
// and draws nothing: a picture of 1,000 pixels makes a quad of 10,000 units at most.
void checkQuadSize(Reading& reading, const toml::node& divisor, const EffectGroup& group) {
  // ReadSize sets Fixed to 1 before it looks for 'size.scale', so a group without that key is
  // judged on its divisor alone.
  long double scale = group.SizeScale.Fixed;
  const std::vector<Drawn>& drawn = reading.Draws();
  // The scale was drawn at random exactly when the newest entry of Draws() points at it. This
  // holds only because ReadSize calls this check straight after reading 'size.scale'; a value read
  // in between could take the last place, and the check would then use Fixed instead of the drawn
  // range.
  if (!drawn.empty() && drawn.back().Value == &group.SizeScale) {
    const EffectDraw& draw = drawn.back().Draw;
    scale = draw.Real ? draw.From : Reading::Convert(draw.Low, group.SizeScale);
  }
  // The low end of a drawn scale counts, since it gives the largest quad: divisor 0.5 with scales
  // from 0.1 gives 0.05 pixels a unit and fails.
  const long double perUnit = group.SizeDivisor * static_cast<float>(scale);
  if (perUnit < kFewestPixelsPerUnit) {
    Fail(divisor.source(), "'size.divisor' times the smallest 'size.scale' is " +
                               NumberApart(perUnit, kFewestPixelsPerUnit) + ", less than " +
                               Show(kFewestPixelsPerUnit) +
                               " picture pixels a unit: the quads would be too large to draw");
  }
}

// Seconds, a drawn number of seconds, or { every = n, step = seconds }.
void readDelay(Reading& reading, const toml::node& node, EffectGroup& group) {
  const EffectField& row = Row("start_delay");
  if (node.is_number()) {
    group.DelayFixed = reading.ReadNumber(node, row);
    return;
  }
  const toml::table* table = node.as_table();
  if (!table) {
    Fail(node.source(),
         "'start_delay' must be seconds, { every = n, step = seconds } or "
         "{ between = [low, high] }");
  }
  // Tested before OnlyKeys below, whose list is for the stepped form; the drawn forms go to
  // ReadDrawn instead.
  if (table->contains("random") || table->contains("between")) {
    reading.ReadDrawn(node, row, group.DelayDrawn);
    return;
  }
  Reading::OnlyKeys(*table, FieldKeys(FieldScope::Group, "start_delay"), "start_delay.");
  // Without 'every' each index is a wave of its own. The value divides below, so it must never be
  // zero.
  group.DelayEvery = 1;
  if (const toml::node* n = table->get("every")) {
    group.DelayEvery = static_cast<int32_t>(reading.ReadWhole(*n, Row("start_delay.every")));
  }
  group.DelayStep =
      reading.ReadNumber(reading.Need(*table, "step", "start_delay."), Row("start_delay.step"));
  // The highest index has the longest delay. With first index 0, count 10, every 3 and step 0.5,
  // the last wave is 9 / 3 = 3 and its delay 1.5 s. Count and FirstIndex must be final here, which
  // is why readGroup reads count, emission and indices before ReadLook. The sum is made in 64 bits
  // so that it can't overflow 32.
  const int64_t lastWave = (int64_t{group.FirstIndex} + group.Count - 1) / group.DelayEvery;
  const long double last = static_cast<long double>(lastWave) * group.DelayStep;
  if (last > kLongestSeconds) {
    Fail(node.source(),
         "the start delays reach " + Show(last) + " s; at most " + Show(kLongestSeconds) + " s");
  }
}

EffectValue fixed(long double v) {
  EffectValue value;
  value.Fixed = v;
  return value;
}

}  // namespace

// A group with 'emit' but no 'count' keeps its Count as it is, and ReadEmission, which runs next,
// works it out from rate and duration. A child group's 'count' is not read here. In other groups
// 'count' is needed.
void ReadCount(Reading& reading, const toml::table& table, EffectGroup& group, bool child) {
  if (!child && (table.contains("count") || !table.contains("emit"))) {
    group.Count =
        static_cast<int32_t>(reading.ReadWhole(reading.Need(table, "count"), Row("count")));
  }
}

void ReadIndices(Reading& reading, const toml::table& table, EffectGroup& group) {
  if (const toml::node* n = table.get("first_index")) {
    group.FirstIndex = static_cast<int32_t>(reading.ReadWhole(*n, Row("first_index")));
  }
  if (const toml::node* n = table.get("kind")) {
    group.Kind = static_cast<int32_t>(reading.ReadWhole(*n, Row("kind")));
  }
}

// Must run after ReadShownPicture, because the shown picture and the choices decide the defaults
// here.
void ReadSize(Reading& reading, const toml::table& groupTable, EffectGroup& group) {
  const toml::table& table = reading.ReadTable(reading.Need(groupTable, "size"), Row("size"));
  group.SizePicture = group.Picture;
  if (const toml::node* n = table.get("picture")) {
    group.SizePicture = ReadSizingPicture(reading, *n, group);
  }
  // The quad follows the chosen picture only if there are choices and the file names no sizing
  // picture of its own.
  group.SizeByChoice = !group.Choices.empty() && !table.contains("picture");
  group.SizeScale.Fixed = 1;
  // 'across' replaces the divisor form: this path returns before 'divisor' and 'scale' are read,
  // and checkQuadSize is not run.
  if (table.contains("across")) {
    ReadSizeAcross(reading, table, group);
    return;
  }
  const toml::node& divisor = reading.Need(table, "divisor", "size.");
  group.SizeDivisor = reading.ReadNumber(divisor, Row("size.divisor"));
  reading.OptionalDrawn(table, Row("size.scale"), group.SizeScale);
  checkQuadSize(reading, divisor, group);
}

void ReadLook(Reading& reading, const toml::table& table, EffectGroup& group) {
  if (const toml::node* n = table.get("billboard")) {
    group.Billboard = reading.ReadFlag(*n, Row("billboard"));
  }
  reading.ReadDrawn(reading.Need(table, "lifetime"), Row("lifetime"), group.Lifetime);
  reading.OptionalDrawn(table, Row("fade_in"), group.FadeIn);
  reading.OptionalDrawn(table, Row("fade_out"), group.FadeOut);
  // OptionalDrawn leaves the value alone when the key is missing, so the default has to be stored
  // first.
  group.MaxAlpha.Fixed = 1;
  reading.OptionalDrawn(table, Row("max_alpha"), group.MaxAlpha);
  if (const toml::node* n = table.get("start_delay")) readDelay(reading, *n, group);
  if (const toml::node* n = table.get("position")) {
    reading.ReadVector(*n, Row("position"), group.Position);
  }
  if (const toml::node* n = table.get("orbit_offset")) {
    reading.ReadVector(*n, Row("orbit_offset"), group.OrbitOffset);
  }
  if (const toml::node* n = table.get("velocity")) {
    const toml::table* form = n->as_table();
    // A table with both 'cycle' and 'outward' goes to ReadVector, where readCycle accepts no key
    // but 'cycle'.
    if (form && !form->contains("cycle") && form->contains("outward")) {
      ReadOutward(reading, *form, group.Velocity);  // Shape and direction's
    } else {
      reading.ReadVector(*n, Row("velocity"), group.Velocity);
    }
  }
  if (const toml::node* n = table.get("acceleration")) {
    reading.ReadVector(*n, Row("acceleration"), group.Acceleration);
  }
  reading.OptionalDrawn(table, Row("spin_angle"), group.SpinAngle);
  reading.OptionalDrawn(table, Row("spin_step"), group.SpinStep);
  if (const toml::node* n = table.get("shift")) {
    reading.ReadPair(*n, Row("shift"), group.ShiftX, group.ShiftY);
  }
  // Only corner 0 gets a default of 1, 1, 1 here. Corners 1 to 3 stay as the group was created
  // unless their key is present.
  group.CornerColours[0].Components = {fixed(1), fixed(1), fixed(1)};
  for (size_t k = 0; k < 4; ++k) {
    const std::string name = "colour" + std::to_string(k);
    if (const toml::node* n = table.get(name)) {
      reading.ReadColour(*n, Row(name), group.CornerColours[k]);
    }
  }
}

}  // namespace effect_reading
