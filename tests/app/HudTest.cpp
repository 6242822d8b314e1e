// What the heads-up display says, and the command line; neither needs a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "app/FileGroups.h"
#include "app/Hud.h"
#include "app/KeyTable.h"
#include "app/Options.h"
#include "app/Program.h"

namespace {

TEST(Hud, LinesSayCountsPlaybackCostsAndTheLastEffect) {
  HudFacts facts;
  facts.Counts = {80, 43};
  facts.Paused = true;
  facts.Speed = 1.0 / 16;
  facts.Looping = true;
  facts.FrameSeconds = 0.020;
  facts.EffectsSeconds = 0.005;
  facts.LastEffect = "F3 burst";
  facts.LastSeed = 4000000000u;
  facts.EffectSeconds = 73.0 / 60 + 0.0004;
  facts.Shown = Background::Checker;
  facts.Overdraw = true;
  facts.Layers = {0.234, 3.2149, 255};
  facts.Fenced = true;
  facts.CameraDistance = 0.15;  // close up, after f
  facts.Framed = true;
  const std::vector<std::string> lines = Hud().Lines(facts);
  ASSERT_EQ(lines.size(), 5 + KeysLines(100).size());
  EXPECT_EQ(lines[0], "particles: 80 drawn, 43 waiting");
  EXPECT_EQ(lines[1], "paused at x1/16, looping the last effect");
  EXPECT_EQ(lines[2], "frame 20.00 ms (mean of 60), effects 5.00 ms (25 %, timed to glFinish)");
  EXPECT_EQ(lines[3], "last effect: F3 burst, seed 4000000000, t = 1.217 s, frame 73");
  EXPECT_EQ(lines[4],
            "background checker, overdraw 23.4 % covered, 3.21 layers on average there, "
            "255 or more at most, camera at 0.150 (framed by f)");
  EXPECT_EQ(lines[5].rfind("F1-F4 effects  F5-F12 files", 0), 0u) << lines[5];

  const HudFacts start;  // nothing yet: no division by a zero frame time
  const std::vector<std::string> first = Hud().Lines(start);
  EXPECT_EQ(first[1], "playing at x1");
  EXPECT_EQ(first[2], "frame 0.00 ms (mean of 60), effects 0.00 ms (0 %)");
  EXPECT_EQ(first[3], "last effect: none yet");
  EXPECT_EQ(first[4], "background grey, overdraw off, camera at 30.0");
  EXPECT_EQ(DistanceText(12.34), "12.3");
  EXPECT_EQ(DistanceText(1000000), "1000000");
}

TEST(Hud, StatusLinesComeBeforeTheKeysInTheOrderFirstSetAndGoWhenEmptied) {
  Hud hud;
  hud.SetStatus("files", "effects/a.toml:2:5: expected a number", true);
  hud.SetStatus("watch", "watching effects/");
  hud.SetStatus("files", "effects/a.toml loaded");  // replaced where it stands
  std::vector<std::string> lines = hud.Lines({});
  ASSERT_EQ(lines.size(), 7 + KeysLines(100).size());
  EXPECT_EQ(lines[5], "effects/a.toml loaded");
  EXPECT_EQ(lines[6], "watching effects/");
  hud.SetStatus("files", "");
  hud.SetStatus("nothing", "");
  lines = hud.Lines({});
  ASSERT_EQ(lines.size(), 6 + KeysLines(100).size());
  EXPECT_EQ(lines[5], "watching effects/");
  HudFacts facts;
  facts.Emitting = {"emitting: F5 (looping: its key stops it), 12 particles made"};
  lines = hud.Lines(facts);
  ASSERT_EQ(lines.size(), 7 + KeysLines(100).size()) << "the running emitters after the status";
  EXPECT_EQ(lines[6], facts.Emitting[0]);
  EXPECT_EQ(lines[7], KeysLines(100)[0]) << "and the keys last";
}

// A line for each group drawn, after the emitters and before the keys, each count on its own and
// its share of the quads; groups that drew nothing have none, and past the fourth the rest are
// counted on one line, so a file of many groups cannot fill the display.
TEST(Hud, GroupLinesComeAfterTheEmittersAndAreBounded) {
  Hud hud;
  HudFacts facts;
  facts.Emitting = {"emitting: F5"};
  facts.Groups = {{5, 0, 0}, {353, 0, 11200}, {0, 0, 0}, {0, 40, 0}};
  std::vector<std::string> lines = hud.Lines(facts);
  ASSERT_EQ(lines.size(), 8 + KeysLines(100).size());
  EXPECT_EQ(lines[5], "emitting: F5");
  EXPECT_EQ(lines[6], "group 1: 353 particles, 11,200 trail quads, 100 % of the quads");
  EXPECT_EQ(lines[7], "group 3: 40 children, 0 % of the quads");
  EXPECT_EQ(lines[8], KeysLines(100)[0]);

  // 64 places: the groups of F5's file, F6's and two of F7's, each line told by its key.
  facts.Groups.assign(65, {1, 1, 2});
  lines = hud.Lines(facts);
  ASSERT_EQ(lines.size(), 6 + kMostGroupLines + 1 + KeysLines(100).size());
  EXPECT_EQ(lines[6], "F5 group 1: 1 particles, 1 children, 2 trail quads, 2 % of the quads");
  EXPECT_EQ(lines[6 + kMostGroupLines - 1].rfind("F5 group 4: ", 0), 0u);
  EXPECT_EQ(lines[6 + kMostGroupLines], "and 60 more groups");
}

// Each key's file counts its groups at places of its own: one file alone reads as its own
// numbering whatever its key, and several at once are told apart by key.
TEST(Hud, GroupLinesNameTheKeyOnlyWhenSeveralFilesDraw) {
  std::vector<TEffets::GroupFigures> groups(PlaceOf(12, 1) + 1);
  groups[PlaceOf(6, 1)] = {10, 0, 0};
  EXPECT_EQ(GroupLines(groups),
            std::vector<std::string>{"group 2: 10 particles, 100 % of the quads"});
  groups[PlaceOf(12, 0)] = {0, 30, 60};
  EXPECT_EQ(
      GroupLines(groups),
      (std::vector<std::string>{"F6 group 2: 10 particles, 10 % of the quads",
                                "F12 group 1: 30 children, 60 trail quads, 90 % of the quads"}));
}

// The display and --help are both made from the key table: every key in it is named by both,
// and the display's keys lines fit its box.
TEST(Hud, TheKeysLinesAndTheHelpNameEveryKeyOfTheTable) {
  char name[] = "testparticules";
  char help[] = "--help";
  char* helpArgs[] = {name, help, nullptr};
  testing::internal::CaptureStdout();
  ASSERT_EQ(RunWithArguments(2, helpArgs), 0);
  const std::string usage = testing::internal::GetCapturedStdout();
  std::string shown;
  for (const std::string& line : Hud().Lines({})) {
    EXPECT_LE(line.size(), 100u) << line;
    shown += line + "  ";
  }
  for (const KeyHelp& key : ProgramKeys()) {
    const std::string keys = key.Keys;
    EXPECT_NE(shown.find("  " + keys + " " + key.Short + "  "), std::string::npos) << keys;
    const size_t at = usage.find("\n  " + keys + " ");
    ASSERT_NE(at, std::string::npos) << keys << " is not in --help:\n" << usage;
    const std::string line = usage.substr(at + 1, usage.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(key.Long), std::string::npos) << line;
  }
  for (const char* key : {"F5-F12", "F1-F4", "Escape", "Space", "Right"}) {
    EXPECT_NE(usage.find(std::string("\n  ") + key + " "), std::string::npos) << key;
  }
}

// A message of 900 KB once slowed the frames to seconds: what is drawn fits the overlay.
TEST(Hud, DrawnLinesFitTheOverlayWhateverTheMessages) {
  Hud hud;
  const std::vector<std::string> bare = hud.Lines({});
  const auto keys = static_cast<std::ptrdiff_t>(bare.size()) - 5;  // the keys lines end it
  ASSERT_GT(keys, 0);
  const auto keysStay = [&](const std::vector<std::string>& lines) {
    return std::equal(bare.end() - keys, bare.end(), lines.end() - keys);
  };
  hud.SetStatus("long", std::string(900000, 'x'), true);
  std::vector<std::string> lines = hud.DrawnLines({});
  ASSERT_EQ(lines.size(), 6u + static_cast<size_t>(keys));
  EXPECT_EQ(lines[5], std::string(123, 'x') + "...") << "126 characters of 8 units in 1024";
  EXPECT_TRUE(keysStay(lines));
  for (int i = 0; i < 60; ++i) hud.SetStatus(std::to_string(i), "line " + std::to_string(i));
  lines = hud.DrawnLines({});
  ASSERT_EQ(lines.size(), 50u) << "50 lines of 15 units in 768";
  EXPECT_EQ(lines[static_cast<size_t>(49 - keys)], "line " + std::to_string(43 - keys));
  EXPECT_TRUE(keysStay(lines)) << "the keys lines stay";
}

TEST(FrameTimes, MeansAreOverTheLastSixtyFrames) {
  FrameTimes times;
  EXPECT_EQ(times.MeanFrame(), 0);
  times.Add(0.010, 0.002);
  times.Add(0.030, 0.004);
  EXPECT_DOUBLE_EQ(times.MeanFrame(), 0.020);
  EXPECT_DOUBLE_EQ(times.MeanEffects(), 0.003);
  for (int n = 0; n < FrameTimes::kFrames; ++n) times.Add(0.016, 0.001);
  EXPECT_DOUBLE_EQ(times.MeanFrame(), 0.016) << "the first two have gone out";
  EXPECT_DOUBLE_EQ(times.MeanEffects(), 0.001);
}

TEST(ProgramOptions, SeedAndHelpAreReadAndAnythingElseIsRefused) {
  const struct {
    std::vector<std::string> words;
    bool ok;
    bool help;
    long long seed;  // -1: none
  } cases[] = {
      {{}, true, false, -1},
      {{"--seed", "0"}, true, false, 0},
      {{"--seed", "4294967295"}, true, false, 4294967295LL},
      {{"--help"}, true, true, -1},
      {{"--seed", "12", "-h"}, true, true, 12},
      {{"--seed"}, false, false, -1},
      {{"--seed", "4294967296"}, false, false, -1},
      {{"--seed", "-1"}, false, false, -1},
      {{"--seed", "12x"}, false, false, -1},
      {{"--seed", ""}, false, false, -1},
      {{"--speed"}, false, false, -1},
      {{"F3"}, false, false, -1},
  };
  for (const auto& c : cases) {
    ProgramOptions options;
    std::string error;
    const std::string words = testing::PrintToString(c.words);
    ASSERT_EQ(ParseProgramOptions(c.words, options, error), c.ok) << words;
    EXPECT_EQ(error.empty(), c.ok) << words;
    if (!c.ok) continue;
    EXPECT_EQ(options.Help, c.help) << words;
    EXPECT_EQ(options.Seed.has_value(), c.seed >= 0) << words;
    if (c.seed >= 0) {
      EXPECT_EQ(*options.Seed, static_cast<uint32_t>(c.seed)) << words;
    }
  }
}

// Neither opens a window: the run stops at the command line.
TEST(ProgramOptions, HelpPrintsTheUsageAndABadOptionIsOneLineAndStatusTwo) {
  char name[] = "testparticules";
  char help[] = "--help";
  char bad[] = "--fast";
  char* helpArgs[] = {name, help, nullptr};
  char* badArgs[] = {name, bad, nullptr};

  testing::internal::CaptureStdout();
  EXPECT_EQ(RunWithArguments(2, helpArgs), 0);
  const std::string usage = testing::internal::GetCapturedStdout();
  EXPECT_EQ(usage.rfind("Usage: testparticules [--seed N]\n", 0), 0u) << usage;

  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWithArguments(2, badArgs), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Test Particules: unknown option '--fast' (--help lists the options)\n");
}

}  // namespace
