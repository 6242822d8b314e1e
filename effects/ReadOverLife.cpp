// Change over life, blending and emission (docs/effect-files.md, the section of that name): the
// curves over life, roll, roll rate and drag, the blend, the order of drawing, emission and
// looping.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "effects/MessageText.h"
#include "effects/ReadSections.h"

namespace effect_reading {

namespace {

// Each group that sorts its particles gets a number of its own for the engine, new at every
// reading, so that two groups, or two versions of one file, never sort into each other.
uint32_t nextFarFirstSet() {
  static uint32_t last = 0;
  return ++last;
}

// The curves over life and where each goes.
struct CurveField {
  const char* Name;
  LifeCurve OverLife::*Curve;
};
const CurveField kCurveFields[] = {
    {"colour_over_life", &OverLife::Colour},
    {"alpha_over_life", &OverLife::Alpha},
    {"size_over_life", &OverLife::Size},
};

// The words of 'blend' and 'sort' (the table's, in its order) and what they mean.
constexpr ParticleBlend kBlends[] = {ParticleBlend::Add, ParticleBlend::Alpha,
                                     ParticleBlend::Premultiplied};
constexpr bool kFarFirst[] = {false, true};

}  // namespace

// emit = { rate, duration, jitter }: the group's particles start over time. Without 'count'
// they are rate x duration; with it, count at that rate, cut off by the duration if given.
void ReadEmission(Reading& reading, const toml::table& groupTable, EffectGroup& group) {
  const toml::node* node = groupTable.get("emit");
  if (!node) return;
  const toml::table& table = reading.ReadTable(*node, Row("emit"));
  EffectEmission& emit = group.Emit;
  emit.On = true;
  // Read as any positive number, so that a rate past the table's high end is told in a second.
  const toml::node& rate = reading.Need(table, "rate", "emit.");
  const long double mostRate = Row("emit.rate").Limits.High;
  emit.Rate = reading.Positive(rate, "emit.rate");
  if (emit.Rate > mostRate) {
    Fail(rate.source(), "'emit.rate' must be at most " + Show(mostRate) + " a second, not " +
                            NumberApart(emit.Rate, mostRate));
  }
  if (const toml::node* n = table.get("jitter")) {
    emit.Jitter = reading.ReadNumber(*n, Row("emit.jitter"));
  }
  const toml::node* duration = table.get("duration");
  if (!duration && group.Count == 0) {
    Fail(table.source(), "'emit' needs 'emit.duration', or the group's 'count'");
  }
  int64_t made = group.Count;
  if (duration) {
    emit.Seconds = reading.ReadNumber(*duration, Row("emit.duration"));
    const long double many = std::round(emit.Rate * emit.Seconds);
    made = many > kMostInGroup ? kMostInGroup + 1 : static_cast<int64_t>(many);
    if (group.Count > 0) made = std::min<int64_t>(made, group.Count);
  } else {
    emit.Seconds = group.Count / emit.Rate;
    if (emit.Seconds > kLongestSeconds) {
      Fail(node->source(), "'emit' lasts " + Show(emit.Seconds) + " s (count / rate); at most " +
                               Show(kLongestSeconds) + " s");
    }
  }
  if (made < 1) {
    Fail(node->source(), "'emit' makes no particle: rate x duration is " +
                             Show(emit.Rate * emit.Seconds) + ", less than one");
  }
  if (made > kMostInGroup) {
    Fail(node->source(), "'emit' makes more than " + std::to_string(kMostInGroup) +
                             " particles (rate x duration); at most " +
                             std::to_string(kMostInGroup) + " a group");
  }
  group.Count = static_cast<int32_t>(made);
}

void ReadChanges(Reading& reading, const toml::table& table, EffectGroup& group) {
  auto curves = std::make_shared<OverLife>();
  bool anyCurve = false;
  for (const CurveField& field : kCurveFields) {
    if (const toml::node* n = table.get(field.Name)) {
      reading.ReadCurve(*n, Row(field.Name), (*curves).*field.Curve);
      anyCurve = true;
    }
  }
  if (anyCurve) group.Curves = std::move(curves);
  reading.OptionalDrawn(table, Row("roll"), group.Roll);           // degrees
  reading.OptionalDrawn(table, Row("roll_rate"), group.RollRate);  // degrees a second
  reading.OptionalDrawn(table, Row("drag"), group.Drag);           // share of the speed a second
  if (const toml::node* n = table.get("blend")) {
    group.Blend = reading.ReadChoice(*n, Row("blend"), kBlends);
  }
  const toml::node* sort = table.get("sort");
  if (sort && reading.ReadChoice(*sort, Row("sort"), kFarFirst)) {
    group.FarFirstSet = nextFarFirstSet();
  }
}

// looping = true: the effect starts again every round, as long as its longest emission.
void ReadLooping(Reading& reading, const toml::table& root, EffectDescription& description) {
  for (const EffectGroup& group : description.Groups) {
    if (group.Emit.On) {
      description.RoundSeconds = std::max(description.RoundSeconds, group.Emit.Seconds);
    }
  }
  const toml::node* looping = root.get("looping");
  if (!looping) return;
  description.Looping = reading.ReadFlag(*looping, Row("looping", FieldScope::File));
  if (description.Looping && description.RoundSeconds == 0) {
    Fail(looping->source(),
         "a looping effect needs a group with 'emit' (it starts again every "
         "longest emission)");
  }
}

}  // namespace effect_reading
