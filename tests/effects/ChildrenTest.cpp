// Effects that make effects: groups that name each other, children made at their parent's
// birth, death and over its life under the emitters' bound of live particles, and trails
// sampled by time. On a real GL context (the manager loads its pictures) and a stepped clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "effects/Emitter.h"
#include "effects/FileParticle.h"
#include "effects/Trail.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "tests/effects/EmitterRig.h"

namespace {

// A group of lines 1 to 4 with the fields every group needs (a lifetime of 1 s unless given).
std::string group(const std::string& fields) {
  const bool timed = fields.find("lifetime") != std::string::npos;
  return "[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n" +
         std::string(timed ? "" : "lifetime = 1\n") + fields;
}

std::string readError(const std::string& text) {
  EffectDescription description;
  EffectFileError error;
  if (ReadEffectDescription(text, "F5.toml", description, error)) return "(read)";
  return error.Describe();
}

TEST(ChildrenReaderTest, GroupsThatNameEachOtherWrongAreToldWhereAndWhat) {
  const std::string a = group("count = 1\nname = \"a\"\non_death = { group = \"b\", count = 2 }\n");
  const std::string b = group("child = true\nname = \"b\"\n");  // lines 5 to 10 after a
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {a + group("child = true\nname = \"b\"\non_death = { group = \"a\", count = 1 }\n"),
       "F5.toml:14:22: 'on_death.group' = 'a' closes a loop: a group may not make itself, "
       "directly or through others"},
      {group("count = 1\nname = \"a\"\nwhile_alive = { group = \"a\", rate = 5 }\n"),
       "F5.toml:7:25: 'while_alive.group' = 'a' closes a loop: a group may not make itself, "
       "directly or through others"},
      {group("count = 1\non_death = { group = \"c\", count = 2 }\n") + b,
       "F5.toml:6:22: 'on_death.group' names no group: 'c' (the groups named are 'b')"},
      {a + group("child = true\nname = \"b\"\ncount = 4\n"),
       "F5.toml:14:9: a group with 'child = true' takes no 'count': the events that make its "
       "particles say how many"},
      {a + b + group("child = true\nname = \"x\"\n"),
       "F5.toml:18:9: group 3 has 'child = true' but no event makes it (on_birth, on_death, "
       "while_alive, on_hit with its name)"},
      {a + group("child = true\nname = \"a\"\n"),
       "F5.toml:13:8: groups 1 and 2 are both named 'a'"},
      {group("child = true\nname = \"a\"\non_death = { group = \"b\", count = 2 }\n") + b,
       "F5.toml:5:9: every group has 'child = true': nothing would be made at the key"},
      {a + group("child = true\nname = \"b\"\non_death = { group = \"c\", count = 2 }\n") +
           group("child = true\nname = \"c\"\non_death = { group = \"d\", count = 2 }\n") +
           group("child = true\nname = \"d\"\non_death = { group = \"e\", count = 2 }\n") +
           group("child = true\nname = \"e\"\non_death = { group = \"f\", count = 2 }\n") +
           group("child = true\nname = \"f\"\n"),
       "F5.toml:35:22: 'on_death.group' = 'f' makes children 5 deep below a group made at the "
       "key; at most 4"},
      {group("count = 1\nname = \"a\"\non_death = { group = \"b\", count = 0 }\n") + b,
       "F5.toml:7:35: 'on_death.count' must be from 1 to 10000, not 0"},
      {group("count = 1\nname = \"a\"\nwhile_alive = { group = \"b\", count = 3 }\n") + b,
       "F5.toml:7:30: unknown field 'while_alive.count' (the fields of 'while_alive' are group, "
       "rate, inherit_velocity, inherit_colour)"},
      {group("count = 1\nname = \"a\"\non_death = { group = \"b\", count = 3, inherit_velocity = "
             "2 }\n") +
           b,
       "F5.toml:7:57: 'on_death.inherit_velocity' must be from -1 to 1, not 2"},
      {group("count = 1\nname = \"a\"\non_hit = { group = \"b\", count = 2 }\n") + b,
       "F5.toml:7:10: 'on_hit' makes children where the particle meets its ground plane: it "
       "needs 'collide', such as collide = { height = 0, on_hit = \"die\" }"},
      {group("count = 1\ncollide = { on_hit = \"die\" }\non_hit = \"bounce\"\n"),
       "F5.toml:7:10: 'on_hit' must be a table such as { group = \"sparks\", count = 40 }; what "
       "a hit does to the particle is said by collide = { on_hit = ... }"},
      {group("count = 1\ntrail = { length = 0, width = 0.2 }\n"),
       "F5.toml:6:20: 'trail.length' must be more than 0"},
      {group("count = 1\ntrail = { length = 0.4 }\n"), "F5.toml:6:9: 'trail' needs 'trail.width'"},
      {group("count = 1\ntrail = { length = 0.4, width = 0.1, width_over_trail = [[1, 1], [0, "
             "0]] }\n"),
       "F5.toml:6:67: stop 2 of 'trail.width_over_trail': t must be more than the 1 of the stop "
       "before"},
  };
  for (const auto& c : cases) EXPECT_EQ(readError(c.text), c.message) << c.text;
}

// A chain of children four deep reads, and a file without the new fields has none of them.
TEST(ChildrenReaderTest, ChainsFourDeepAndTrailsRead) {
  const std::string text =
      group(
          "count = 1\nname = \"a\"\non_death = { group = \"b\", count = 2 }\n"
          "trail = { length = 0.4, width = 0.2, picture = \"lumiere1.png\", "
          "alpha_over_trail = [[0, 1], [1, 0]] }\n") +
      group("child = true\nname = \"b\"\non_birth = { group = \"c\", count = 2 }\n") +
      group("child = true\nname = \"c\"\nwhile_alive = { group = \"d\", rate = 5 }\n") +
      group("child = true\nname = \"d\"\non_death = { group = \"e\", count = 2 }\n") +
      group("child = true\nname = \"e\"\n");
  EffectDescription d;
  EffectFileError error;
  ASSERT_TRUE(ReadEffectDescription(text, "F5.toml", d, error)) << error.Describe();
  EXPECT_TRUE(d.MakesChildren());
  EXPECT_EQ(d.ParticleCount(), 1) << "child groups are made by events only";
  EXPECT_EQ(d.Groups[0].Events.Death.Group, 1);
  EXPECT_EQ(d.Groups[1].Events.Birth.Group, 2);
  EXPECT_EQ(d.Groups[2].Events.WhileAlive.Group, 3);
  EXPECT_EQ(d.Groups[3].Events.Death.Group, 4);
  ASSERT_NE(d.Groups[0].Trail, nullptr);
  EXPECT_TRUE(d.Groups[0].Trail->Named);
  EXPECT_EQ(d.Groups[0].Trail->AlphaCurve.size(), 2u);

  EffectDescription plain;
  ASSERT_TRUE(ReadEffectDescription(group("count = 3\n"), "F5.toml", plain, error));
  EXPECT_FALSE(plain.MakesChildren());
  EXPECT_FALSE(plain.Groups[0].MakesOrTrails());
}

class ChildrenTest : public EmitterRig {
 protected:
  int32_t ofKind(int32_t kind) const {
    int32_t n = 0;
    for (int32_t i = 0; i < alive(); ++i) n += effets_->ReadOne(i).Kind == kind ? 1 : 0;
    return n;
  }
};

// A rocket thrown at (1, 2, 0) units a second dies after 0.5 s: its five sparks start where it
// is then, with half its velocity added to their own (0, 1, 0), and the sparks' draws and
// cycle take their index from 0.
TEST_F(ChildrenTest, DeathMakesItsCountWhereAndHowFastTheParentWas) {
  const EffectDescription effect = read(
      "[[group]]\ncount = 1\nkind = 1\nname = \"rocket\"\npicture = \"lueur2.png\"\n"
      "size = { divisor = 45 }\nlifetime = 0.5\nvelocity = [1, 2, 0]\n"
      "colour0 = [1, 0.5, 0.25]\n"
      "on_death = { group = \"spark\", count = 5, inherit_velocity = 0.5, "
      "inherit_colour = true }\n" +
      group("kind = 2\nchild = true\nname = \"spark\"\nvelocity = [0, 1, 0]\n"
            "position = { cycle = [[0, 0, 0], [0, 0, 1]] }\n"));
  Emitters emitters(*effets_, clock_);
  emitters.Start(effect, VecMake(10, 0, 0), "F5");
  ASSERT_EQ(alive(), 1);
  TVecteur last = effets_->ReadOne(0).Position;
  int frames = 0;
  while (ofKind(1) == 1 && frames < 100) {
    last = effets_->ReadOne(0).Position;
    const TVecteur v = effets_->ReadOne(0).Velocity;
    frame(emitters, 0.02);
    ++frames;
    if (ofKind(1) == 1) continue;
    // The rocket's last update moved it one more step from where it was seen.
    last = VecMake(last.X + v.X * 0.02L, last.Y + v.Y * 0.02L, last.Z);
  }
  EXPECT_EQ(frames, 26) << "dies at the update that takes its age past 0.5 s";
  ASSERT_EQ(ofKind(2), 5);
  EXPECT_EQ(emitters.Live(), 5);
  for (int32_t i = 0; i < alive(); ++i) {
    const ParticleReading spark = effets_->ReadOne(i);
    const long double z = i % 2 == 0 ? 0 : 1;
    EXPECT_NEAR(static_cast<double>(spark.Position.X), static_cast<double>(last.X), 1e-9) << i;
    EXPECT_NEAR(static_cast<double>(spark.Position.Y), static_cast<double>(last.Y), 1e-9) << i;
    EXPECT_NEAR(static_cast<double>(spark.Position.Z), static_cast<double>(z), 1e-9) << i;
    EXPECT_NEAR(static_cast<double>(spark.Velocity.X), 0.5, 1e-9) << i;
    EXPECT_NEAR(static_cast<double>(spark.Velocity.Y), 2.0, 1e-9) << i;
    EXPECT_NEAR(static_cast<double>(spark.CornerColours[0].Y), 0.5, 1e-9) << "takes its colour";
    EXPECT_NEAR(static_cast<double>(spark.CornerColours[0].Z), 0.25, 1e-9);
  }
}

// One particle at the key, two children at its death, three at each child's birth; the smoke
// of a moving particle is spread along its path at its rate, whatever the frame rate.
TEST_F(ChildrenTest, ChainOfThreeAndSmokeAlongThePath) {
  const EffectDescription chain = read(
      group("count = 1\nkind = 1\nname = \"a\"\non_death = { group = \"b\", count = 2 }\n") +
      group("kind = 2\nchild = true\nname = \"b\"\non_birth = { group = \"c\", count = 3 }\n") +
      group("kind = 3\nchild = true\nname = \"c\"\nlifetime = 5\n"));
  Emitters emitters(*effets_, clock_);
  emitters.Start(chain, VecMake(0, 0, 0), "F5");
  for (int k = 0; k < 60; ++k) frame(emitters, 0.02);  // 1.2 s: a died, b were born
  EXPECT_EQ(ofKind(1), 0);
  EXPECT_EQ(ofKind(2), 2);
  EXPECT_EQ(ofKind(3), 6);
  for (int k = 0; k < 60; ++k) frame(emitters, 0.02);
  EXPECT_EQ(ofKind(2), 0);
  EXPECT_EQ(ofKind(3), 6) << "c outlives b";

  const EffectDescription smoke =
      read(group("count = 1\nkind = 1\nlifetime = 2\nvelocity = [3, 0, 0]\n"
                 "while_alive = { group = \"smoke\", rate = 20 }\n") +
           group("kind = 2\nchild = true\nname = \"smoke\"\nlifetime = 5\n"));
  for (double step : {1.0 / 20, 1.0 / 120}) {
    effets_->Clear();
    Emitters smoky(*effets_, clock_);
    smoky.Start(smoke, VecMake(0, 0, 0), "F6");
    for (double t = 0; t < 1.0 - 1e-9; t += step) frame(smoky, step);
    std::vector<double> xs;
    for (int32_t i = 0; i < alive(); ++i) {
      const ParticleReading p = effets_->ReadOne(i);
      if (p.Kind == 2) xs.push_back(static_cast<double>(p.Position.X));
    }
    ASSERT_GE(xs.size(), 18u) << "step " << step;
    ASSERT_LE(xs.size(), 20u) << "step " << step;
    std::sort(xs.begin(), xs.end());
    for (size_t k = 1; k < xs.size(); ++k) {
      EXPECT_NEAR(xs[k] - xs[k - 1], 3.0 / 20, 1e-6) << "evenly along the path, step " << step;
    }
  }
}

// A ball dropped from 2 units bounces to a quarter of its height each time: every landing
// makes three children where it touched the plane, until it rests there (its bounces no
// faster than three updates of gravity), when it makes no more however long it rests. Drops that
// die on the plane make theirs once each.
TEST_F(ChildrenTest, HitsMakeChildrenWhereTheParentLandsOncePerLanding) {
  const EffectDescription ball =
      read(group("count = 1\nkind = 1\nlifetime = 10\nposition = [0, 2, 0]\nvelocity = [1, 0, 0]\n"
                 "acceleration = [0, -10, 0]\n"
                 "collide = { height = 0, bounce = 0.5, friction = 0, on_hit = \"bounce\" }\n"
                 "on_hit = { group = \"splash\", count = 3 }\n") +
           group("kind = 2\nchild = true\nname = \"splash\"\nlifetime = 10\n"));
  Emitters emitters(*effets_, clock_);
  emitters.Start(ball, VecMake(0, 0, 0), "F5");
  for (int k = 0; k < 200; ++k) frame(emitters, 0.01);  // 2 s: every bounce worth a frame
  const int32_t made = ofKind(2);
  EXPECT_EQ(made % 3, 0);
  EXPECT_GE(made, 3 * 5) << "five landings at least";
  std::vector<double> xs;
  for (int32_t i = 0; i < alive(); ++i) {
    const ParticleReading p = effets_->ReadOne(i);
    if (p.Kind != 2) continue;
    EXPECT_EQ(static_cast<double>(p.Position.Y), 0.0) << "on the plane";
    xs.push_back(static_cast<double>(p.Position.X));
  }
  std::sort(xs.begin(), xs.end());
  // Falling 2 units under 10 takes sqrt(0.4) s, at 1 unit a second across; the flight after
  // the bounce takes as long again. The engine's steps (the position moved by the velocity
  // before the acceleration) lengthen each flight by about a step.
  EXPECT_NEAR(xs.front(), std::sqrt(0.4), 0.011) << "the first landing";
  EXPECT_NEAR(xs[3], std::sqrt(0.4) * 2, 0.03) << "the second, after twice the fall's time";
  for (int k = 0; k < 100; ++k) frame(emitters, 0.01);  // resting on the plane
  EXPECT_EQ(ofKind(2), made) << "a particle at rest makes no more";

  const EffectDescription drops =
      read(group("count = 4\nkind = 1\nposition = { cycle = [[0, 1, 0], [1, 2, 0]] }\n"
                 "acceleration = [0, -10, 0]\ncollide = { height = 0.5, on_hit = \"die\" }\n"
                 "on_hit = { group = \"splash\", count = 2 }\n") +
           group("kind = 2\nchild = true\nname = \"splash\"\nlifetime = 10\n"));
  effets_->Clear();
  Emitters rain(*effets_, clock_);
  rain.Start(drops, VecMake(0, 0, 0), "F6");
  for (int k = 0; k < 100; ++k) frame(rain, 0.01);
  EXPECT_EQ(ofKind(1), 0);
  EXPECT_EQ(ofKind(2), 8);
  for (int32_t i = 0; i < alive(); ++i) {
    EXPECT_EQ(static_cast<double>(effets_->ReadOne(i).Position.Y), 0.5);
  }
}

// 3,000 particles at the key each burst into 10 at their death: 30,000 children asked for.
// The live particles reach exactly the bound and never pass it; the children without room
// wait and are all made as room comes, none dropped.
TEST_F(ChildrenTest, ChildrenWaitAtExactlyTheBoundOfLiveParticles) {
  const EffectDescription effect =
      read(group("count = 3000\nkind = 1\nlifetime = 0.1\n"
                 "on_death = { group = \"b\", count = 10 }\n") +
           group("kind = 2\nchild = true\nname = \"b\"\nlifetime = 0.5\n"));
  Emitters emitters(*effets_, clock_);
  emitters.Start(effect, VecMake(0, 0, 0), "F5");
  int32_t most = 0;
  bool waited = false;
  for (int k = 0; k < 200; ++k) {
    frame(emitters, 0.02);
    most = std::max(most, alive());
    ASSERT_LE(alive(), Emitters::kMostLive) << "frame " << k;
    ASSERT_EQ(emitters.Live(), alive());
    for (const std::string& line : emitters.Lines()) {
      waited = waited || line.find("waiting for room") != std::string::npos;
    }
  }
  EXPECT_EQ(most, 20000);
  EXPECT_TRUE(waited) << "the display said that children waited";
  EXPECT_EQ(alive(), 0);
  EXPECT_EQ(emitters.Children().Made, 30000) << "every child asked for was made";
  EXPECT_EQ(emitters.Children().Waiting, 0u);
  EXPECT_EQ(emitters.Children().Dropped, 0);
}

// 200 parents alive for 60 s fill a bound of 200 and ask for 1,000 children a second each, on
// steps of 1/64 s and then one step of 16 s (16,000 each, past what a step once asked for):
// none is made, 20,000 wait, and every other one asked for is counted as dropped, however long
// the step.
TEST_F(ChildrenTest, WhileAliveAtTheBoundCountsEveryChildItCannotMake) {
  const EffectDescription effect = read(group("count = 200\nkind = 1\nlifetime = 60\n"
                                              "while_alive = { group = \"b\", rate = 1000 }\n") +
                                        group("kind = 2\nchild = true\nname = \"b\"\n"));
  constexpr int32_t kBound = 200;
  Emitters emitters(*effets_, clock_, kBound);
  emitters.Start(effect, VecMake(0, 0, 0), "F5");
  frame(emitters, 1.0 / 64);  // the parents start: their first update comes a frame later
  constexpr int kSteps = 100;
  for (int k = 0; k < kSteps; ++k) frame(emitters, 1.0 / 64);
  frame(emitters, 16);
  const int64_t asked = kBound * static_cast<int64_t>(std::floor(kSteps * 1000.0 / 64 + 16000));
  EXPECT_EQ(alive(), kBound);
  EXPECT_EQ(ofKind(2), 0);
  EXPECT_EQ(emitters.Children().Made, 0);
  EXPECT_EQ(emitters.Children().Waiting, size_t{ChildRoom::kMostWaiting});
  EXPECT_EQ(emitters.Children().Dropped, asked - ChildRoom::kMostWaiting);
  const std::vector<std::string> lines = emitters.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "children: 20000 waiting for room, " +
                          std::to_string(asked - ChildRoom::kMostWaiting) +
                          " dropped (20000 waiting at most)"),
            lines.end());
}

// A looping emitter of 10,000 a second feeding a chain of four generations, each asking for
// 10,000 children at its birth and its death and 1,000 a second while alive: the live particles
// keep within the bound, no frame makes more children than the room it had, at most 20,000
// wait, and the millions asked for beyond those are counted as dropped.
TEST_F(ChildrenTest, ChainsAskingWithoutEndStayWithinTheRoomEveryFrame) {
  std::string text = "looping = true\n" + group(
                                              "kind = 1\nname = \"g0\"\nlifetime = 0.05\n"
                                              "emit = { rate = 10000, duration = 1 }\n"
                                              "on_birth = { group = \"g1\", count = 10000 }\n"
                                              "on_death = { group = \"g1\", count = 10000 }\n"
                                              "while_alive = { group = \"g1\", rate = 1000 }\n");
  for (int g = 1; g <= 4; ++g) {
    const std::string name = "g" + std::to_string(g), next = "g" + std::to_string(g + 1);
    std::string fields = "kind = " + std::to_string(g + 1) + "\nchild = true\nname = \"" + name +
                         "\"\nlifetime = 0.05\n";
    if (g < 4) {
      fields += "on_birth = { group = \"" + next + "\", count = 10000 }\non_death = { group = \"" +
                next + "\", count = 10000 }\nwhile_alive = { group = \"" + next +
                "\", rate = 1000 }\n";
    }
    text += group(fields);
  }
  const EffectDescription effect = read(text);
  constexpr int32_t kBound = 2000;
  Emitters emitters(*effets_, clock_, kBound);
  emitters.Start(effect, VecMake(0, 0, 0), "F5");
  int32_t deepest = 0;
  for (int k = 0; k < 64; ++k) {  // a second
    const int32_t before = alive();
    const int64_t made = emitters.Children().Made;
    frame(emitters, 1.0 / 64);
    ASSERT_LE(alive(), kBound) << "frame " << k;
    ASSERT_LE(emitters.Children().Made - made, kBound - before) << "frame " << k;
    ASSERT_LE(emitters.Children().Waiting, size_t{ChildRoom::kMostWaiting});
    for (int32_t i = 0; i < alive(); ++i) {
      deepest = std::max(deepest, effets_->ReadOne(i).Kind);
    }
  }
  EXPECT_GE(deepest, 3) << "children made children";
  EXPECT_EQ(emitters.Children().Waiting, size_t{ChildRoom::kMostWaiting});
  EXPECT_GT(emitters.Children().Dropped, 1000000) << "counted, not asked for one by one";
}

// Ten particles at the key, each making three children at its death, under a budget of five
// quads: the pass in which they die draws an even spread of the parents and of the thirty
// children made in it, and its figures count the forty it started and the twenty it drew.
TEST_F(ChildrenTest, DrawingBudgetFiguresCountTheChildrenMadeInThePass) {
  const EffectDescription chain = read(group("count = 10\nkind = 1\nname = \"a\"\nlifetime = 0.05\n"
                                             "on_death = { group = \"b\", count = 3 }\n") +
                                       group("kind = 2\nchild = true\nname = \"b\"\n"));
  effets_->MostAddedDrawn = 5;
  std::vector<uint64_t> drawn;
  effets_->DrawnRecord = &drawn;
  Emitters emitters(*effets_, clock_);
  emitters.Start(chain, VecMake(0, 0, 0), "F5");
  for (int k = 0; k < 100 && ofKind(1) > 0; ++k) {
    frame(emitters, 0.02);
    if (ofKind(1) == 0) break;
    EXPECT_EQ(effets_->LastPass.Added, 10) << "frame " << k;
    EXPECT_EQ(effets_->LastPass.Drawn, 5) << "frame " << k;
  }
  ASSERT_EQ(ofKind(1), 0);
  ASSERT_EQ(ofKind(2), 30);
  // The pass the parents died in: only its parents were counted before it drew.
  EXPECT_EQ(effets_->LastPass.Added, 40);
  EXPECT_EQ(effets_->LastPass.Drawn, 20);
  EXPECT_EQ(drawn.size(), 20u);
  frame(emitters, 0.02);
  EXPECT_EQ(effets_->LastPass.Added, 30);
  EXPECT_EQ(effets_->LastPass.Drawn, 5);
  EXPECT_EQ(drawn.size(), 5u);
  effets_->DrawnRecord = nullptr;
}

// The same start gives the same frames: the firework again from the generator's state of the
// first start (as r does) makes its rockets, smoke and sparks at the same places.
TEST_F(ChildrenTest, ReplayMakesTheSameChildren) {
  const EffectDescription effect = read(
      "looping = true\n" +
      group("kind = 1\nname = \"rocket\"\nlifetime = { between = [0.5, 1] }\n"
            "emit = { rate = 4, duration = 1 }\nvelocity = { speed = { between = [0, 1] }, "
            "rise = 5, heading = { random = [0, 360] }, elevation = 90 }\n"
            "while_alive = { group = \"smoke\", rate = 30 }\n"
            "on_death = { group = \"spark\", count = 20, inherit_colour = true }\n"
            "trail = { length = 0.3, width = 0.1 }\n") +
      group(
          "kind = 2\nchild = true\nname = \"smoke\"\nvelocity = [{ between = [-1, 1] }, 0, 0]\n") +
      group("kind = 3\nchild = true\nname = \"spark\"\nvelocity = { speed = { between = [1, 3] },"
            " rise = 2, heading = { random = [0, 360] }, elevation = { random = [-90, 90] } }\n"));
  std::vector<std::vector<long double>> runs;
  for (int run = 0; run < 2; ++run) {
    effets_->Clear();
    clock_.Set(50);
    Emitters emitters(*effets_, clock_);
    RandomSeed = 1234;
    emitters.Start(effect, VecMake(0, 0, 0), "F5");
    std::vector<long double> seen;
    for (int k = 0; k < 150; ++k) {
      frame(emitters, 1.0 / 60);
      for (int32_t i = 0; i < alive(); ++i) {
        const ParticleReading p = effets_->ReadOne(i);
        seen.push_back(p.Position.X + 3 * p.Position.Y + 7 * p.Position.Z + p.Kind);
      }
    }
    EXPECT_GT(ofKind(3), 0);
    runs.push_back(seen);
  }
  EXPECT_EQ(runs[0], runs[1]);
}

// Every trail's places are in the manager's pool: a ring taken for each particle with a trail,
// given back when it dies and taken again by the next, so that a second press grows nothing.
// The pool holds a ring for each of the 20,000 live particles at most: past that, a trail is
// refused (its particle goes without) until a ring comes back.
TEST_F(ChildrenTest, TrailsTakeRingsOfOnePoolAndGiveThemBack) {
  const EffectDescription effect =
      read(group("count = 50\nlifetime = 0.1\nvelocity = [1, 0, 0]\n"
                 "trail = { length = 0.4, width = 0.2 }\n"));
  const TrailPool& pool = *effets_->Trails();
  Emitters emitters(*effets_, clock_);
  for (int press = 0; press < 2; ++press) {
    emitters.Start(effect, VecMake(0, 0, 0), "F5");
    EXPECT_EQ(pool.InUse(), 50u) << "press " << press;
    for (int k = 0; k < 10; ++k) frame(emitters, 0.02);
    EXPECT_EQ(alive(), 0);
    EXPECT_EQ(pool.InUse(), 0u) << "press " << press;
    EXPECT_EQ(pool.Rings(), 50u) << "press " << press << ": the rings given back are taken again";
  }

  const auto own = std::make_shared<TrailPool>();
  const auto look = std::make_shared<TrailLook>();
  look->Length = 1;
  std::vector<TrailHistory> trails;
  for (uint32_t k = 0; k < TrailPool::kMostRings; ++k) {
    trails.emplace_back(own, look, VecMake(k, 0, 0));
  }
  EXPECT_TRUE(trails.back());
  EXPECT_EQ(trails.back().Size(), 1u);
  EXPECT_FALSE(TrailHistory(own, look, VecMake(0, 0, 0))) << "over the bound";
  trails[7] = TrailHistory();
  const TrailHistory again(own, look, VecMake(1, 2, 3));
  ASSERT_TRUE(again) << "a ring given back";
  EXPECT_EQ(again.Size(), 1u) << "its places start anew";
  EXPECT_EQ(again.Point(0).Y, 2);
  EXPECT_EQ(own->Rings(), TrailPool::kMostRings);
}

// A particle moving at 1 unit a second along x with a trail of 0.4 s: at 20 and at 120 frames
// a second, the strip runs from the head (u = 0, full width) to exactly 0.4 units behind it
// (u = 1, width 0), the width following the curve along the way.
TEST_F(ChildrenTest, TrailIsCutByTimeAndShapedAlongItAtEveryFrameRate) {
  const EffectDescription effect =
      read(group("count = 1\nlifetime = 5\nvelocity = [1, 0, 0]\n"
                 "trail = { length = 0.4, width = 0.2, width_over_trail = [[0, 1], [1, 0]] }\n"));
  for (double step : {1.0 / 20, 1.0 / 120}) {
    effets_->Clear();
    Emitters emitters(*effets_, clock_);
    emitters.Start(effect, VecMake(0, 0, 0), "F5");
    for (double t = 0; t < 1.0 - 1e-9; t += step) frame(emitters, step);
    ASSERT_EQ(alive(), 1);
    const TParticule& p = *effets_->Particles->Item(0);  // the trail's own history
    const auto& file = dynamic_cast<const FileParticle&>(*p.Extension);
    ASSERT_TRUE(file.Trail);
    const std::vector<TrailVertex> strip =
        TrailStrip(file.Trail, p.Age, p.Position, VecMake(0.5, 0, 10), VecMake(1, 1, 1), 1);
    ASSERT_GE(strip.size(), 3u) << "step " << step;
    EXPECT_LE(strip.size(), TrailHistory::kMostPoints + 1);
    const TrailVertex& head = strip.front();
    const TrailVertex& tail = strip.back();
    EXPECT_EQ(head.U, 0);
    EXPECT_NEAR(head.Centre.X, p.Position.X, 1e-12);
    EXPECT_NEAR(static_cast<double>(std::abs(head.Across.Y)), 0.1, 1e-6)
        << "half the width, across";
    EXPECT_NEAR(tail.U, 1, 1e-9) << "step " << step;
    EXPECT_NEAR(static_cast<double>(p.Position.X - tail.Centre.X), 0.4, 1e-5) << "step " << step;
    EXPECT_NEAR(static_cast<double>(tail.Across.Y), 0, 1e-6);
    for (const TrailVertex& v : strip) {
      EXPECT_NEAR(static_cast<double>(std::abs(v.Across.Y)), 0.1 * (1 - v.U), 1e-6);
      EXPECT_NEAR(static_cast<double>(p.Position.X - v.Centre.X), v.U * 0.4, 1e-5);
      EXPECT_NEAR(static_cast<double>(v.Across.X), 0, 1e-9) << "across the motion";
    }
  }
}

}  // namespace
