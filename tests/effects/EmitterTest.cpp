// Effects that emit over time, on a real GL context and a clock stepped by hand: when their
// particles start, that a looping one stays within its bound of live particles for a minute
// and stops when told, and that what an emitter makes does not depend on the frame times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "effects/Emitter.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "tests/effects/EmitterRig.h"

namespace {

class EmitterTest : public EmitterRig {};

constexpr char kGlow[] = "[[group]]\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n";

// What the emitter of that name has made, from its line on the display; -1 without one.
long long madeOf(const Emitters& emitters, const std::string& name) {
  for (const std::string& line : emitters.Lines()) {
    if (line.rfind("emitting: " + name + " ", 0) != 0) continue;
    const size_t comma = line.find(", ");
    return std::stoll(line.substr(comma + 2));
  }
  return -1;
}

// Ten particles over a second, one every 0.1 s from the press; jitter moves each later by up
// to half a period.
TEST_F(EmitterTest, EmittedParticlesStartAtTheirRateOverTheDuration) {
  for (const char* jitter : {"0", "0.5"}) {
    effets_->Clear();
    Emitters emitters(*effets_, clock_);
    const EffectDescription effect = read(std::string(kGlow) +
                                          "lifetime = 5\nemit = { rate = 10, "
                                          "duration = 1, jitter = " +
                                          jitter + " }\n");
    clock_.Set(100);
    emitters.Start(effect, VecMake(0, 0, 0), "F5");
    const bool jittered = std::string(jitter) != "0";
    EXPECT_EQ(alive(), jittered ? 0 : 1) << "the first at the press, unless moved later";
    for (int k = 0; k < 10; ++k) {
      clock_.Set(100 + 0.1 * k + 0.0499);
      emitters.Run();
      EXPECT_EQ(alive(), k + 1) << "jitter " << jitter << ", at " << 0.1 * k + 0.0499 << " s";
      clock_.Set(100 + 0.1 * k + 0.0999);
      emitters.Run();
      EXPECT_EQ(alive(), k + 1) << "jitter " << jitter << ", at " << 0.1 * k + 0.0999 << " s";
    }
    EXPECT_EQ(emitters.Count(), 0u) << "done once all ten are made";
    clock_.Set(110);
    emitters.Run();
    EXPECT_EQ(alive(), 10);
  }
}

// Made at 60 frames a second or at 24, the particles are the same, in the same order: each
// group draws from a generator of its own, seeded at the press.
TEST_F(EmitterTest, WhatAnEmitterMakesDoesNotDependOnTheFrames) {
  const EffectDescription effect =
      read(std::string(kGlow) +
           "lifetime = 9\nmax_alpha = { between = [0.1, 0.9] }\nroll = { random = [0, 360] }\n"
           "emit = { rate = 30, duration = 2, jitter = 1 }\n" +
           kGlow + "lifetime = 9\ncount = 3\nspin_step = { between = [1, 2] }\n");
  std::vector<std::vector<float>> runs;
  for (double step : {1.0 / 60, 1.0 / 24}) {
    effets_->Clear();
    Emitters emitters(*effets_, clock_);
    RandomSeed = 99;
    emitters.Start(effect, VecMake(0, 0, 0), "F6");
    RandomBetween(0, 1000);  // another effect draws meanwhile
    for (double t = 0; t < 2.5; t += step) frame(emitters, step);
    std::vector<float> made;
    for (int32_t i = 0; i < alive(); ++i) {
      const ParticleReading p = effets_->ReadOne(i);
      made.push_back(p.MaxAlpha + p.SpinStep);
    }
    std::sort(made.begin(), made.end());  // the two groups interleave by frame
    runs.push_back(made);
  }
  ASSERT_EQ(runs[0].size(), 63u);
  EXPECT_EQ(runs[0], runs[1]);
}

// A looping effect whose particles would pile up to 150 is held to the bound over a minute
// while it keeps emitting; its key's Stop ends the emission, StopAll (c) too, and the
// particles made finish their lives.
TEST_F(EmitterTest, LoopingEffectStaysBoundedForAMinuteAndStopsWhenTold) {
  const EffectDescription effect = read("looping = true\n" + std::string(kGlow) +
                                        "lifetime = 3\nmax_alpha = { between = [0.2, 0.6] }\n"
                                        "emit = { rate = 50, duration = 1, jitter = 0.5 }\n" +
                                        kGlow + "lifetime = 0.5\ncount = 2\n");
  constexpr int32_t kBound = 60;
  Emitters emitters(*effets_, clock_, kBound);
  emitters.Start(effect, VecMake(0, 0, 0), "F5");
  EXPECT_TRUE(emitters.Looping("F5"));
  EXPECT_FALSE(emitters.Looping("F6"));
  int32_t most = 0;
  int32_t lastCount = 0;
  for (int k = 0; k < 60 * 20; ++k) {  // a minute at 20 frames a second
    frame(emitters, 1.0 / 20);
    most = std::max(most, alive());
    ASSERT_LE(alive(), kBound) << "frame " << k;
    ASSERT_EQ(emitters.Live(), alive());
    lastCount = alive();
  }
  EXPECT_EQ(most, kBound) << "emission filled the room it had";
  EXPECT_GT(lastCount, kBound / 2) << "and still emits after a minute";
  ASSERT_EQ(emitters.Lines().size(), 1u);
  EXPECT_EQ(emitters.Lines()[0].rfind("emitting: F5 (looping: its key stops it), ", 0), 0u)
      << emitters.Lines()[0];

  emitters.Stop("F5");
  EXPECT_EQ(emitters.Count(), 0u);
  EXPECT_FALSE(emitters.Looping("F5"));
  const int32_t left = alive();
  frame(emitters, 0.1);
  EXPECT_LE(alive(), left) << "nothing new";
  EXPECT_GT(alive(), 0) << "the particles made live on";
  for (int k = 0; k < 40; ++k) frame(emitters, 0.1);
  EXPECT_EQ(alive(), 0);
  EXPECT_EQ(emitters.Live(), 0);

  emitters.Start(effect, VecMake(0, 0, 0), "F5");
  emitters.Start(effect, VecMake(0, 0, 0), "F7");
  for (int k = 0; k < 30; ++k) frame(emitters, 1.0 / 60);
  EXPECT_EQ(emitters.Count(), 2u);
  emitters.StopAll();
  EXPECT_EQ(emitters.Count(), 0u);
  EXPECT_GT(alive(), 0);
  for (int k = 0; k < 40; ++k) frame(emitters, 0.1);
  EXPECT_EQ(alive(), 0);
}

// An effect that neither emits nor loops is spawned at once, as SpawnEffect spawns it.
TEST_F(EmitterTest, EffectThatDoesNotEmitIsSpawnedAtOnce) {
  Emitters emitters(*effets_, clock_);
  emitters.Start(read(std::string(kGlow) + "lifetime = 1\ncount = 7\n"), VecMake(0, 0, 0), "F5");
  EXPECT_EQ(alive(), 7);
  EXPECT_EQ(emitters.Count(), 0u);
  EXPECT_EQ(effets_->PackedRows().size(), 7u) << "no object of their own: packed";
}

// Presses, emissions and children share one bound of live particles. Presses of 30 under a
// bound of 100 make 30, 30, 30, then the 10 that fit and none, each cut press said on the
// display; a looping emitter started then waits for room, and a press made whole once the
// first have died takes the line away.
TEST_F(EmitterTest, PressesAndEmittersShareOneBoundAndACutPressIsSaid) {
  const EffectDescription press = read(std::string(kGlow) + "lifetime = 0.5\ncount = 30\n");
  const EffectDescription loop = read("looping = true\n" + std::string(kGlow) +
                                      "lifetime = 5\nemit = { rate = 100, duration = 1 }\n");
  constexpr int32_t kBound = 100;
  Emitters emitters(*effets_, clock_, kBound);
  const auto said = [&] {
    const std::vector<std::string> lines = emitters.Lines();
    return std::string(lines.empty() ? "" : lines.back());
  };
  const struct {
    const char* key;
    int32_t alive;
    std::string line;
  } presses[] = {
      {"F5", 30, ""},
      {"F6", 60, ""},
      {"F7", 90, ""},
      {"F8", 100,
       "F8 made 10 of its 30 particles: the effect files' particles are at their "
       "bound of 100 alive"},
      {"F9", 100,
       "F9 made 0 of its 30 particles: the effect files' particles are at their "
       "bound of 100 alive"},
  };
  for (const auto& p : presses) {
    emitters.Start(press, VecMake(0, 0, 0), p.key);
    EXPECT_EQ(alive(), p.alive) << p.key;
    EXPECT_EQ(emitters.Live(), p.alive) << p.key;
    EXPECT_EQ(said(), p.line) << p.key;
  }
  EXPECT_EQ(emitters.Presses().Unmade, 50);

  emitters.Start(loop, VecMake(0, 0, 0), "F10");
  for (int k = 0; k < 10; ++k) frame(emitters, 0.02);
  EXPECT_EQ(alive(), kBound) << "the presses' particles still hold the room";
  EXPECT_EQ(madeOf(emitters, "F10"), 0);
  for (int k = 0; k < 25; ++k) frame(emitters, 0.02);  // past their lifetime
  EXPECT_GT(madeOf(emitters, "F10"), 0) << "the emitter took the room they left";
  EXPECT_LE(alive(), kBound);
  emitters.Stop("F10");
  for (int k = 0; k < 300; ++k) frame(emitters, 0.02);
  ASSERT_EQ(alive(), 0);
  emitters.Start(press, VecMake(0, 0, 0), "F5");
  EXPECT_EQ(alive(), 30);
  EXPECT_EQ(said(), "") << "the line speaks of the latest press";
}

}  // namespace

// Two looping effects, the slower one started first, under a bound far below what they would
// keep alive (each alone would fill the room a frame frees): each gets the room in proportion
// to its rate, 1 to 3, not by the order they started.
TEST_F(EmitterTest, EmittersUnderTheBoundShareByTheirRates) {
  const std::string longLived = std::string(kGlow) + "lifetime = 2\n";
  const EffectDescription slow =
      read("looping = true\n" + longLived + "kind = 1\nemit = { rate = 120, duration = 1 }\n");
  const EffectDescription fast =
      read("looping = true\n" + longLived + "kind = 2\nemit = { rate = 360, duration = 1 }\n");
  constexpr int32_t kBound = 80;
  constexpr int kSeconds = 20;
  Emitters emitters(*effets_, clock_, kBound);
  emitters.Start(slow, VecMake(0, 0, 0), "F5");
  emitters.Start(fast, VecMake(0, 0, 0), "F6");
  for (int k = 0; k < 30 * kSeconds; ++k) frame(emitters, 1.0 / 30);
  const long long bySlow = madeOf(emitters, "F5");
  const long long byFast = madeOf(emitters, "F6");
  ASSERT_GT(bySlow, 0);
  const double ratio = static_cast<double>(byFast) / static_cast<double>(bySlow);
  std::printf("made: %lld at 120 a second, %lld at 360 a second\n", bySlow, byFast);
  EXPECT_NEAR(ratio, 3.0, 0.3) << bySlow << " and " << byFast << " made";
  EXPECT_NEAR(byFast + bySlow, kSeconds * kBound / 2, kSeconds * kBound / 10)
      << "and the room kept full";
  EXPECT_LE(alive(), kBound);
}
