// Reading effect files: what a wrong file is told, with its line and column, and what a
// right one means. No GL: nothing is spawned here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/EffectDescription.h"

namespace {

// A group that reads, for the cases to break one line of.
constexpr char kGroup[] =
    "[[group]]\n"
    "count = 3\n"
    "picture = \"lumiere1.png\"\n"
    "size = { divisor = 200 }\n"
    "lifetime = 1.5\n";

std::string readError(const std::string& text) {
  EffectDescription description;
  EffectFileError error;
  if (ReadEffectDescription(text, "F5.toml", description, error)) return "(read)";
  return error.Describe();
}

TEST(EffectDescriptionTest, WrongFilesAreToldWhereAndWhat) {
  const std::string g = kGroup;  // five lines: what a case adds starts on line 6
  const std::string draws2 =
      g + "spin_angle = { random = [0, 10] }\nspin_step = { random = [0, 10] }\n";
  const std::string bare = "[[group]]\ncount = 1\npicture = \"lumiere1.png\"\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      // What the TOML reader finds.
      {g + "lifetime = \n",
       "F5.toml:6:12: Error while parsing key-value pair: expected value, saw '\\n'"},
      {g + "count = 4\n",
       "F5.toml:6:9: Error while parsing key-value pair: cannot redefine existing integer 'count'"},
      {bare + "size = { picture = \"x\xff\" }\n",
       "F5.toml:4:21: Encountered invalid utf-8 sequence"},
      // Fields.
      {"", "F5.toml:1:1: an effect needs at least one [[group]] table"},
      {"group = 3\n", "F5.toml:1:9: an effect needs at least one [[group]] table"},
      {"name = \"x\"\n" + g,
       "F5.toml:1:1: unknown field 'name' (the fields of an effect file are group, looping)"},
      {g + "colour = [1, 1, 1]\n", "F5.toml:6:1: unknown field 'colour': did you mean 'colour0'?"},
      {g + "color_over_life = [[0, [1, 1, 1]]]\n",
       "F5.toml:6:1: unknown field 'color_over_life': did you mean 'colour_over_life'?"},
      {g + "wobble = 2\n",
       "F5.toml:6:1: unknown field 'wobble' (the fields of a group are count, first_index, kind, "
       "picture, size, billboard, lifetime, fade_in, fade_out, max_alpha, start_delay, position, "
       "orbit_offset, velocity, acceleration, spin_angle, spin_step, shift, colour0, colour1, "
       "colour2, colour3, draws, colour_over_life, alpha_over_life, size_over_life, roll, "
       "roll_rate, drag, blend, sort, emit)"},
      {g + "velocity = { speed = 2, pitch = 3 }\n",
       "F5.toml:6:25: unknown field 'velocity.pitch' (the fields of 'velocity' are speed, rise, "
       "heading, elevation)"},
      {bare + "size = { divisor = 200, scal = 2 }\nlifetime = 1\n",
       "F5.toml:4:25: unknown field 'size.scal': did you mean 'size.scale'?"},
      {bare + "size = { divisor = 200 }\n", "F5.toml:1:1: group 1 needs 'lifetime'"},
      {g + g + g.substr(0, 10), "F5.toml:11:1: group 3 needs 'count'"},
      {g + "spin_angle = { divide = 10 }\n",
       "F5.toml:6:14: 'spin_angle' needs 'spin_angle.random' or 'spin_angle.between'"},
      // Kinds of values.
      {"[[group]]\ncount = 2.5\n", "F5.toml:2:9: 'count' must be a whole number"},
      {g + "billboard = 0\n", "F5.toml:6:13: 'billboard' must be true or false"},
      {g + "velocity = [1, 2]\n", "F5.toml:6:12: 'velocity' must have three values, not 2"},
      {g + "velocity = \"up\"\n",
       "F5.toml:6:12: 'velocity' must be [x, y, z], { cycle = [...] } or { speed, rise, heading, "
       "elevation }"},
      {g + "orbit_offset = { cycle = [[1, 0, 1], [2, 0]] }\n",
       "F5.toml:6:38: each entry of 'orbit_offset.cycle' must be [x, y, z]"},
      {g + "spin_angle = { random = [0, 1.5] }\n",
       "F5.toml:6:25: 'spin_angle.random' draws whole numbers; for decimals write "
       "{ between = [low, high] }"},
      {g + "spin_angle = { random = [0, \"1\"] }\n",
       "F5.toml:6:25: 'spin_angle.random' must be two whole numbers [low, high]"},
      // Values out of range.
      {"[[group]]\ncount = 0\n", "F5.toml:2:9: 'count' must be from 1 to 10000, not 0"},
      {g + "max_alpha = 1.5\n", "F5.toml:6:13: 'max_alpha' must be from 0 to 1, not 1.5"},
      {g + "fade_out = -0.1\n", "F5.toml:6:12: 'fade_out' must be from 0 to 60 s, not -0.1"},
      {g + "fade_in = nan\n", "F5.toml:6:11: 'fade_in' must be a finite number"},
      {g + "colour0 = [{ random = [0, 20], divide = 10 }, 1, 1]\n",
       "F5.toml:6:12: 'colour0.red' must be from 0 to 1, but its draws give 0 to 1.9"},
      {bare + "size = { divisor = 200, scale = { random = [0, 10] } }\n",
       "F5.toml:4:33: 'size.scale' must be from 0.001 to 1000, but its draws give 0 to 9"},
      {bare + "size = { divisor = 0 }\n", "F5.toml:4:20: 'size.divisor' must be more than 0"},
      {g + "spin_step = { random = [0, 10], divide = 0 }\n",
       "F5.toml:6:42: 'spin_step.divide' must be more than 0"},
      {g + "spin_angle = { random = [5, 5] }\n",
       "F5.toml:6:25: 'spin_angle.random' draws from low up to high, high excluded: low must be "
       "less than high"},
      {g + "spin_angle = { random = [0, 1] }\n",
       "F5.toml:6:25: 'spin_angle.random' = [0, 1] can only draw 0 (high is excluded); for a "
       "number from 0 to 1 write { between = [0, 1] }"},
      {g + "spin_angle = { random = [0, 3000000000] }\n",
       "F5.toml:6:29: 'spin_angle.random' must be from -2147483648 to 2147483647, not 3000000000"},
      {g + "start_delay = { every = 1, step = 31 }\n",
       "F5.toml:6:15: the start delays reach 62 s; at most 60 s"},
      {g + "[[group]]\ncount = 10000\npicture = \"clign.png\"\nsize = { divisor = 1 }\nlifetime = "
           "1\n"
           "[[group]]\ncount = 9998\npicture = \"clign.png\"\nsize = { divisor = 1 }\nlifetime = "
           "1\n",
       "F5.toml:11:1: the groups make more than 20000 particles in all"},
      // Pictures.
      {"[[group]]\ncount = 1\npicture = \"ball.png\"\n",
       "F5.toml:3:11: unknown picture 'ball.png' (the pictures are 0.png, 1.png, 2.png, 3.png, "
       "4.png, 5.png, 6.png, 7.png, 8.png, 9.png, rate.png, boulebleue1.png, lumiere1.png, "
       "clign.png, lueur2.png)"},
      {bare + "size = { divisor = 9, picture = \"lumiere1\" }\n",
       "F5.toml:4:33: unknown picture 'lumiere1' (the pictures are 0.png, 1.png, 2.png, 3.png, "
       "4.png, 5.png, 6.png, 7.png, 8.png, 9.png, rate.png, boulebleue1.png, lumiere1.png, "
       "clign.png, lueur2.png)"},
      // The order of the draws.
      {draws2 + "draws = [\"spin_angle\", \"spin_step\", \"spin_angle\"]\n",
       "F5.toml:8:37: 'spin_angle' is listed twice in 'draws'"},
      {draws2 + "draws = [\"spin_angle\"]\n",
       "F5.toml:7:13: 'spin_step' is drawn at random but missing from 'draws'"},
      {draws2 + "draws = [\"spin_angle\", \"velocity.x\", \"spin_step\"]\n",
       "F5.toml:8:24: 'velocity.x' is not a random value of group 1"},
      {draws2 + "draws = \"spin_angle\"\n",
       "F5.toml:8:9: 'draws' must be a list of names, such as [\"velocity.x\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(readError(c.text), c.message) << c.text;
}

// The fields of change over life, blending, emission and real draws, each wrong in turn.
TEST(EffectDescriptionTest, WrongNewFieldsAreToldWhereAndWhat) {
  const std::string g = kGroup;  // what a case adds starts on line 6
  const std::string uncounted =
      "[[group]]\npicture = \"lumiere1.png\"\nsize = { divisor = 200 }\n"
      "lifetime = 1.5\n";
  std::string seventeen = "alpha_over_life = [";
  for (int k = 0; k <= 16; ++k) seventeen += (k ? ", [" : "[") + std::to_string(k / 16.0) + ", 1]";
  seventeen += "]\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      // Curves over life.
      {g + "size_over_life = 2\n",
       "F5.toml:6:18: 'size_over_life' must be a list of [t, size] stops, such as "
       "[[0, 0.5], [1, 3]]"},
      {g + "alpha_over_life = []\n",
       "F5.toml:6:19: 'alpha_over_life' must have 1 to 16 stops, not 0"},
      {g + seventeen, "F5.toml:6:19: 'alpha_over_life' must have 1 to 16 stops, not 17"},
      {g + "alpha_over_life = [[0, 1], 2]\n",
       "F5.toml:6:28: stop 2 of 'alpha_over_life': must be [t, alpha]"},
      {g + "alpha_over_life = [[0, 1], [1.5, 0]]\n",
       "F5.toml:6:29: stop 2 of 'alpha_over_life': t must be from 0 to 1, not 1.5"},
      {g + "alpha_over_life = [[0.5, 1], [0.5, 0]]\n",
       "F5.toml:6:31: stop 2 of 'alpha_over_life': t must be more than the 0.5 of the stop "
       "before"},
      {g + "alpha_over_life = [[0, 2]]\n",
       "F5.toml:6:24: stop 1 of 'alpha_over_life': alpha must be from 0 to 1, not 2"},
      {g + "size_over_life = [[0, -1]]\n",
       "F5.toml:6:23: stop 1 of 'size_over_life': size must be from 0 to 1000, not -1"},
      {g + "colour_over_life = [[0, [1, 1]]]\n",
       "F5.toml:6:25: stop 1 of 'colour_over_life': the colour must be [red, green, blue]"},
      {g + "colour_over_life = [[0, [1, 1, \"x\"]]]\n",
       "F5.toml:6:32: stop 1 of 'colour_over_life': blue must be a finite number"},
      {g + "colour_over_life = [[0, [1, 0.5, 1]], [1, [1, 1.5, 1]]]\n",
       "F5.toml:6:47: stop 2 of 'colour_over_life': green must be from 0 to 1, not 1.5"},
      // Roll, drag, blending, order.
      {g + "drag = 2\n", "F5.toml:6:8: 'drag' must be from 0 to 1, not 2"},
      {g + "roll_rate = \"fast\"\n",
       "F5.toml:6:13: 'roll_rate' must be a number, { random = [low, high] } or "
       "{ between = [low, high] }"},
      {g + "blend = \"multiply\"\n",
       "F5.toml:6:9: 'blend' must be one of 'add', 'alpha', 'premultiplied'"},
      {g + "sort = true\n", "F5.toml:6:8: 'sort' must be one of 'none', 'far_first'"},
      // Emission and looping.
      {g + "emit = 3\n", "F5.toml:6:8: 'emit' must be a table such as { rate = 60, duration = 2 }"},
      {g + "emit = { rate = 60, period = 2 }\n",
       "F5.toml:6:21: unknown field 'emit.period' (the fields of 'emit' are rate, duration, "
       "jitter)"},
      {g + "emit = { rate = 0, duration = 1 }\n", "F5.toml:6:17: 'emit.rate' must be more than 0"},
      {g + "emit = { rate = 20000, duration = 1 }\n",
       "F5.toml:6:17: 'emit.rate' must be at most 10000 a second, not 20000"},
      {g + "emit = { rate = 10, duration = 2, jitter = 1.5 }\n",
       "F5.toml:6:44: 'emit.jitter' must be from 0 to 1, not 1.5"},
      {g + "emit = { rate = 10, duration = 0 }\n",
       "F5.toml:6:32: 'emit.duration' must be more than 0"},
      {uncounted + "emit = { rate = 10 }\n",
       "F5.toml:5:8: 'emit' needs 'emit.duration', or the group's 'count'"},
      {uncounted + "emit = { rate = 0.1, duration = 2 }\n",
       "F5.toml:5:8: 'emit' makes no particle: rate x duration is 0.2, less than one"},
      {uncounted + "emit = { rate = 10000, duration = 2 }\n",
       "F5.toml:5:8: 'emit' makes more than 10000 particles (rate x duration); at most 10000 a "
       "group"},
      {g + "emit = { rate = 0.01 }\n",
       "F5.toml:6:8: 'emit' lasts 300 s (count / rate); at most 60 s"},
      {"looping = true\n" + g,
       "F5.toml:1:11: a looping effect needs a group with 'emit' (it starts again every longest "
       "emission)"},
      {"looping = 1\n" + g, "F5.toml:1:11: 'looping' must be true or false"},
      // Real numbers.
      {g + "spin_step = { between = [1] }\n",
       "F5.toml:6:25: 'spin_step.between' must be two numbers [low, high]"},
      {g + "spin_step = { between = [2, 1] }\n",
       "F5.toml:6:25: 'spin_step.between' draws from low up to high: low must be less than high"},
      {g + "spin_step = { between = [0, 1], divide = 2 }\n",
       "F5.toml:6:33: unknown field 'spin_step.divide' (the fields of 'spin_step' are between)"},
      {g + "max_alpha = { between = [0.5, 1.5] }\n",
       "F5.toml:6:13: 'max_alpha' must be from 0 to 1, but its draws give 0.5 to 1.5"},
      {g + "start_delay = { between = [0, 70] }\n",
       "F5.toml:6:15: 'start_delay' must be from 0 to 60 s, but its draws give 0 to 70"},
      {g + "start_delay = \"soon\"\n",
       "F5.toml:6:15: 'start_delay' must be seconds, { every = n, step = seconds } or "
       "{ between = [low, high] }"},
  };
  for (const auto& c : cases) EXPECT_EQ(readError(c.text), c.message) << c.text;
}

// A file that is missing, a folder, or too large is refused as a whole.
TEST(EffectDescriptionTest, FilesThatCannotBeReadAreRefusedWhole) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("effect-description-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "F6.toml");
  std::ofstream(folder / "F7.toml") << std::string(kLargestEffectFile + 1, '#');
  std::ofstream(folder / "F8.toml") << std::string(kLargestEffectFile - 1, '#') << "\n" << kGroup;
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"F5.toml", "cannot read it (No such file or directory)"},
      {"F6.toml", "not a file"},
      {"F7.toml", "larger than 1 MiB"},
      {"F8.toml", "larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    EffectDescription description;
    EffectFileError error;
    const std::string path = (folder / c.name).string();
    EXPECT_FALSE(LoadEffectFile(path, description, error)) << c.name;
    EXPECT_EQ(error.Describe(), path + ": " + c.reason);
  }
  std::filesystem::remove_all(folder);
}

// What a right file means: the defaults, the decimals in extended precision, the draws in the
// order listed whatever the order of the fields.
TEST(EffectDescriptionTest, RightFileMeansWhatItSays) {
  const std::string text =
      "[[group]]\n"
      "count = 3\n"
      "picture = \"lumiere1.png\"\n"
      "size = { divisor = 2e2, picture = \"boulebleue1.png\", scale = 0.5 }\n"
      "lifetime = 1.5\n"
      "start_delay = { every = 4, step = 0.15 }\n"
      "colour2 = [0, { random = [0, 10], divide = 10 }, 1]\n"
      "velocity = { speed = 1_5, heading = { random = [0, 3600], divide = 10 } }\n"
      "draws = [\"velocity.heading\", \"colour2.green\"]\n"
      "[[group]]\ncount = 2\nfirst_index = 7\npicture = \"lueur2.png\"\n"
      "size = { divisor = 45 }\nlifetime = 2\nbillboard = false\nstart_delay = 0.3\n";
  EffectDescription d;
  EffectFileError error;
  ASSERT_TRUE(ReadEffectDescription(text, "F5.toml", d, error)) << error.Describe();
  ASSERT_EQ(d.Groups.size(), 2u);
  EXPECT_EQ(d.ParticleCount(), 5);
  const EffectGroup& first = d.Groups[0];
  EXPECT_EQ(first.Count, 3);
  EXPECT_EQ(first.FirstIndex, 0);
  EXPECT_EQ(first.Picture, 12u);      // lumiere1.png
  EXPECT_EQ(first.SizePicture, 11u);  // boulebleue1.png
  EXPECT_EQ(first.SizeScale.Fixed, 0.5L);
  EXPECT_EQ(first.SizeDivisor, 200);
  EXPECT_EQ(first.Lifetime.Fixed, 1.5L);
  EXPECT_EQ(first.MaxAlpha.Fixed, 1) << "opaque unless told";
  EXPECT_TRUE(first.Billboard);
  EXPECT_EQ(first.DelayEvery, 4);
  EXPECT_EQ(first.DelayStep, 0.15L) << "not the double nearest 0.15, widened";
  EXPECT_NE(first.DelayStep, static_cast<long double>(0.15));
  for (const EffectValue& c : first.CornerColours[0].Components) EXPECT_EQ(c.Fixed, 1);
  for (const EffectValue& c : first.CornerColours[1].Components) EXPECT_EQ(c.Fixed, 0);
  ASSERT_EQ(first.Velocity.Form, EffectVector::Shape::Throw);
  EXPECT_EQ(first.Velocity.Speed.Fixed, 15);
  ASSERT_EQ(first.Draws.size(), 2u);
  EXPECT_EQ(first.Velocity.Heading.Draw, 0);
  EXPECT_EQ(first.Velocity.Heading.Divisor, 10);
  EXPECT_EQ(first.Draws[0].Low, 0);
  EXPECT_EQ(first.Draws[0].High, 3600);
  EXPECT_EQ(first.CornerColours[2].Components[1].Draw, 1);
  EXPECT_EQ(first.Draws[1].High, 10);
  const EffectGroup& second = d.Groups[1];
  EXPECT_EQ(second.FirstIndex, 7);
  EXPECT_FALSE(second.Billboard);
  EXPECT_EQ(second.DelayEvery, 0);
  EXPECT_EQ(second.DelayFixed, 0.3L);
  EXPECT_TRUE(second.Draws.empty());
}

// The new fields as read: curves, numbers drawn or fixed, blending, sorting, emission and
// looping; draws left out follow the file's order, whatever the order the reader takes them in.
TEST(EffectDescriptionTest, NewFieldsMeanWhatTheySay) {
  const std::string text =
      "looping = true\n"
      "[[group]]\n"
      "picture = \"lueur2.png\"\n"
      "size = { divisor = 45 }\n"
      "lifetime = { between = [1.5, 2.5] }\n"
      "roll = { random = [0, 360] }\n"
      "velocity = [0, { between = [0.5, 1] }, 0]\n"
      "start_delay = { between = [0, 0.25] }\n"
      "colour_over_life = [[0, [1, 0.9, 0.5]], [0.4, [1, 0.3, 0]], [1, [0.2, 0.2, 0.2]]]\n"
      "size_over_life = [[0, 0.5], [1, 3]]\n"
      "drag = 0.5\n"
      "blend = \"alpha\"\n"
      "sort = \"far_first\"\n"
      "emit = { rate = 60, duration = 2, jitter = 0.5 }\n"
      "[[group]]\ncount = 4\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\nlifetime = 1\n"
      "emit = { rate = 10 }\nsort = \"far_first\"\n";
  EffectDescription d;
  EffectFileError error;
  ASSERT_TRUE(ReadEffectDescription(text, "F5.toml", d, error)) << error.Describe();
  EXPECT_TRUE(d.Looping);
  EXPECT_EQ(d.RoundSeconds, 2) << "the longest emission";
  ASSERT_EQ(d.Groups.size(), 2u);
  const EffectGroup& smoke = d.Groups[0];
  EXPECT_EQ(smoke.Count, 120) << "rate x duration";
  EXPECT_TRUE(smoke.Emit.On);
  EXPECT_EQ(smoke.Emit.Rate, 60);
  EXPECT_EQ(smoke.Emit.Seconds, 2);
  EXPECT_EQ(smoke.Emit.Jitter, 0.5L);
  // In the file's order: lifetime, roll, velocity.y, start_delay.
  ASSERT_EQ(smoke.Draws.size(), 4u);
  EXPECT_EQ(smoke.Lifetime.Draw, 0);
  EXPECT_EQ(smoke.Roll.Draw, 1);
  EXPECT_EQ(smoke.Velocity.Components[1].Draw, 2);
  EXPECT_EQ(smoke.DelayDrawn.Draw, 3);
  EXPECT_TRUE(smoke.Draws[0].Real);
  EXPECT_EQ(smoke.Draws[0].From, 1.5L);
  EXPECT_EQ(smoke.Draws[0].To, 2.5L);
  EXPECT_FALSE(smoke.Draws[1].Real);
  EXPECT_EQ(smoke.Draws[1].High, 360);
  EXPECT_EQ(smoke.Draws[3].To, 0.25L) << "decimals in extended precision";
  ASSERT_NE(smoke.Curves, nullptr);
  ASSERT_EQ(smoke.Curves->Colour.size(), 3u);
  EXPECT_EQ(smoke.Curves->Colour[1].T, 0.4L);
  EXPECT_EQ(smoke.Curves->Colour[1].Value.Y, 0.3L);
  EXPECT_TRUE(smoke.Curves->Alpha.empty());
  ASSERT_EQ(smoke.Curves->Size.size(), 2u);
  EXPECT_EQ(smoke.Curves->Size[1].Value.X, 3);
  EXPECT_EQ(smoke.Drag.Fixed, 0.5L);
  EXPECT_EQ(smoke.Blend, ParticleBlend::Alpha);
  EXPECT_TRUE(smoke.ChangesOverLife());
  const EffectGroup& counted = d.Groups[1];
  EXPECT_EQ(counted.Count, 4);
  EXPECT_EQ(counted.Emit.Seconds, 0.4L) << "count / rate";
  EXPECT_FALSE(counted.ChangesOverLife()) << "sorting and emission need no change of look";
  EXPECT_NE(smoke.FarFirstSet, 0u);
  EXPECT_NE(counted.FarFirstSet, 0u);
  EXPECT_NE(smoke.FarFirstSet, counted.FarFirstSet) << "each group sorts on its own";
}

}  // namespace
