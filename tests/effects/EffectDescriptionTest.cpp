// Reading effect files: what a wrong file is told, with its line and column, and what a
// right one means. No GL: nothing is spawned here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "effects/EffectDescription.h"
#include "effects/FilePictures.h"
#include "tests/effects/fuzz/CheckedRead.h"

namespace {

// A group that reads, for the cases to break one line of.
constexpr char kGroup[] =
    "[[group]]\n"
    "count = 3\n"
    "picture = \"lumiere1.png\"\n"
    "size = { divisor = 200 }\n"
    "lifetime = 1.5\n";

// Gives 'part' written 'times' times in a row, and an empty text when 'times' is 0. The cases
// build texts with it that stand exactly at a limit or far beyond it. "a" + repeat(".a", 15) is a
// key of 16 parts, the most allowed. "x = " + repeat("[", 33) opens one list more than the 32
// allowed, and the message points at the 33rd bracket, in column 4 + 33 = 37.
std::string repeat(const std::string& part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

// Reads 'text' as if it were the file F5.toml and gives back what the reader says is wrong with
// it. The text goes straight to ReadEffectDescription, so F5.toml is only the name that the
// expected messages begin with, and no such file has to exist.
std::string readError(const std::string& text) {
  // Both are made anew on each call, so nothing left over from one case can show up in the message
  // of the next.
  EffectDescription description;
  EffectFileError error;
  // A text that reads without a fault gives "(read)", which matches no expected message. A case
  // whose fault is no longer noticed therefore fails with a plain word, not with an empty error
  // that says nothing.
  if (ReadEffectDescription(text, "F5.toml", description, error)) return "(read)";
  return error.Describe();
}

// Each case is a text with a fault and the whole message expected for it, position included. Lines
// and columns count from 1. A wrong value is placed at the value ("billboard = 0" gives 6:13), an
// unknown field at its name (6:1), and a field missing from a group at that group's [[group]]
// line, so a one-group file without 'lifetime' gives 1:1. Changing a word of a message in the
// reader means changing it here too.
TEST(EffectDescriptionTest, WrongFilesAreToldWhereAndWhat) {
  // The tail of the message for an unknown group field that resembles no known one. Several cases
  // below end with it, while the 'wobble' case spells the same list out in full. A new group field
  // therefore has to be added in both places, and in the same order.
  const std::string groupFields =
      " (the fields of a group are count, first_index, kind, picture, size, billboard, "
      "lifetime, fade_in, fade_out, max_alpha, start_delay, position, orbit_offset, velocity, "
      "acceleration, spin_angle, spin_step, shift, colour0, colour1, colour2, colour3, draws, "
      "colour_over_life, alpha_over_life, size_over_life, roll, roll_rate, drag, blend, sort, "
      "emit, facing, stretch, spin_rate, orbit_axis, speed_over_life, turbulence, collide, "
      "shape, name, child, on_birth, on_death, while_alive, on_hit, trail)";
  const std::string g = kGroup;  // five lines: what a case adds starts on line 6
  const std::string draws2 =
      g + "spin_angle = { random = [0, 10] }\nspin_step = { random = [0, 10] }\n";
  const std::string bare = "[[group]]\ncount = 1\npicture = \"lumiere1.png\"\n";
  // A group whose picture, on line 3, is the given text.
  const auto pic = [](const std::string& picture) {
    // The text goes in as it is, so the caller gives the quotes or braces: pic("3") writes a
    // number where a name is wanted. "picture = " takes ten characters, which puts the start of
    // the value at 3:11 in the messages. The size and lifetime that follow are right, so the
    // picture is the one thing at fault.
    return "[[group]]\ncount = 1\npicture = " + picture +
           "\nsize = { divisor = 1 }\nlifetime = 1\n";
  };
  std::string many;  // seventeen groups of five lines, each with a picture of its own
  for (int k = 0; k < 17; ++k) many += pic("\"p" + std::to_string(k) + ".png\"");
  // The numbers in several messages are worked out from the text. { random = [0, 20], divide = 10
  // } draws 0 to 19, so the colour reaches 1.9. A scale of { random = [1, 10], divide = 100 } is
  // at least 0.01, which times the divisor 1 is below 0.1. With a count of 3, a delay step of 31 s
  // puts the last particle at 2 x 31 = 62 s. Groups of 3, 10000 and 9998 make 20001 particles, one
  // too many, and the line of the third group is named.
  const struct {
    // A std::string and not a char pointer, because one case holds a zero byte. That case also
    // gives the constructor its length, 9, since a text built from the bare literal would end at
    // the zero. Other cases hold the byte \xff, which no valid UTF-8 contains.
    std::string text;
    // Compared as a whole, so it also fixes how awkward names are written out: control characters
    // as escapes, and a name of 301 characters cut after 130 with "..." added. The column in that
    // last case is 305, because the value comes after the 301 characters of the name and the three
    // of " = ".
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
       "F5.toml:1:1: unknown field 'name': it belongs to a group, below a [[group]] line"},
      {"lifetime = 2\n" + g,
       "F5.toml:1:1: unknown field 'lifetime': it belongs to a group, below a [[group]] line"},
      {g + "looping = true\n",
       "F5.toml:6:1: unknown field 'looping': it belongs to the file, above the first [[group]]"},
      {bare + "size = { divisor = 200, lifetime = 1 }\nlifetime = 1\n",  // no hint in a table
       "F5.toml:4:25: unknown field 'size.lifetime' (the fields of 'size' are divisor, picture, "
       "scale, across)"},
      {g + "colour = [1, 1, 1]\n", "F5.toml:6:1: unknown field 'colour': did you mean 'colour0'?"},
      {g + "color_over_life = [[0, [1, 1, 1]]]\n",
       "F5.toml:6:1: unknown field 'color_over_life': did you mean 'colour_over_life'?"},
      {g + "wobble = 2\n",
       "F5.toml:6:1: unknown field 'wobble' (the fields of a group are count, first_index, kind, "
       "picture, size, billboard, lifetime, fade_in, fade_out, max_alpha, start_delay, position, "
       "orbit_offset, velocity, acceleration, spin_angle, spin_step, shift, colour0, colour1, "
       "colour2, colour3, draws, colour_over_life, alpha_over_life, size_over_life, roll, "
       "roll_rate, drag, blend, sort, emit, facing, stretch, spin_rate, orbit_axis, "
       "speed_over_life, turbulence, collide, shape, name, child, on_birth, on_death, "
       "while_alive, on_hit, trail)"},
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
      // Pictures: a name that is not one of the fifteen is a path, read when the file is loaded.
      {pic("3"),
       "F5.toml:3:11: 'picture' must be a picture's name or path in quotes, or a "
       "flipbook { file = \"...\", columns = c, rows = r, fps = f }"},
      {pic("\"\""),
       "F5.toml:3:11: 'picture' must be one of the fifteen pictures (0.png, 1.png, "
       "2.png, 3.png, 4.png, 5.png, 6.png, 7.png, 8.png, 9.png, rate.png, "
       "boulebleue1.png, lumiere1.png, clign.png, lueur2.png) or the path of a "
       "picture file, at most 4096 bytes"},
      {bare + "size = { divisor = 9, picture = 2 }\n",
       "F5.toml:4:33: 'size.picture' must be a picture's name or path in quotes"},
      {many, "F5.toml:83:11: more than 16 picture files in one effect file"},
      // Flipbooks.
      {pic("{ columns = 2, rows = 2, fps = 1 }"), "F5.toml:3:11: 'picture' needs 'picture.file'"},
      {pic("{ file = 'a.png', colums = 2 }"),
       "F5.toml:3:29: unknown field 'picture.colums': did you mean 'picture.columns'?"},
      {pic("{ file = 4, columns = 2, rows = 2, fps = 1 }"),
       "F5.toml:3:20: 'picture.file' must be a picture's path in quotes"},
      {pic("{ file = 'a.png', columns = 0, rows = 2, fps = 1 }"),
       "F5.toml:3:39: 'picture.columns' must be from 1 to 64, not 0"},
      {pic("{ file = 'a.png', columns = 2, rows = 2, frames = 5, fps = 1 }"),
       "F5.toml:3:61: 'picture.frames' must be from 1 to 4, not 5"},
      {pic("{ file = 'a.png', columns = 2, rows = 2 }"),
       "F5.toml:3:11: 'picture' needs 'fps' (frames a second) or 'over_life = true'"},
      {pic("{ file = 'a.png', columns = 2, rows = 2, fps = 0 }"),
       "F5.toml:3:58: 'picture.fps' must be more than 0"},
      {pic("{ file = 'a.png', columns = 2, rows = 2, fps = 9, over_life = true }"),
       "F5.toml:3:58: 'picture' takes 'fps' or 'over_life = true', not both"},
      {pic("{ file = 'a.png', columns = 2, rows = 2, fps = 9, start_frame = 4 }"),
       "F5.toml:3:75: 'picture.start_frame' must be from 0 to 3, not 4"},
      {pic("{ file = 'a.png', columns = 2, rows = 2, fps = 9, start_frame = { random = [0, 5] } }"),
       "F5.toml:3:75: 'picture.start_frame' must be from 0 to 3, but its draws give 0 to 4"},
      {pic("{ file = 'a.png', columns = 2, rows = 2, fps = 9, start_frame = 'first' }"),
       "F5.toml:3:75: 'picture.start_frame' must be a frame number, { random = [low, high] } or "
       "\"random\""},
      // Text that must not reach the TOML library, or comes back from it told plainly.
      {"a" + repeat(".a", 40000) + " = 1\n", "F5.toml:1:1: a dotted key of more than 16 parts"},
      {g + "[a" + repeat(".a", 50000) + "]\n", "F5.toml:6:2: a dotted key of more than 16 parts"},
      {g + "x = { y = \"\" }\n[\"q\".\"\" . c" + repeat(". c", 14) + "]\n",
       "F5.toml:7:2: a dotted key of more than 16 parts"},
      {g + "x = " + repeat("[", 33) + "\n", "F5.toml:6:37: values nested more than 32 deep"},
      {g + "x = " + repeat("{ a = ", 33) + "\n", "F5.toml:6:197: values nested more than 32 deep"},
      {"a" + repeat(".a", 15) + " = 1\n",
       "F5.toml:1:1: unknown field 'a' (the fields of an effect file are group, looping)"},
      {g + "x = { a = [\n1] }\ny = {\n" + repeat("[a]\n", 40) + "a" + repeat(".a", 40) + " = 1\n",
       "F5.toml:8:6: Error while parsing inline table: expected key or closing '}', saw '\\n'"},
      {g + "s = \"" + repeat("a.", 40) + "\"\nt = '" + repeat(".", 40) + "'\nu = \"\"\"\n" +
           repeat(".", 40) + "\"\"\"\nv = 1.5 # " + repeat(".", 40) + "\n",
       "F5.toml:6:1: unknown field 's'" + groupFields},
      {g + "x = \"abc\n", "F5.toml:6:9: the string is not closed on this line"},
      // Characters beyond ASCII where the library cannot be asked whether they are blank.
      {g + "x = 0.\xce\x82\n", "F5.toml:6:7: U+0382 outside quotes: TOML allows only ASCII there"},
      {g + "x = { \"a\" = 1, \"\xc3\xa9\" = 2 }\n",
       "F5.toml:6:17: U+00E9 in a quoted key: the fields' names are plain ASCII"},
      {g + "x = \"\"\"a\\\n  \xc3\xa9\"\"\"\n",
       "F5.toml:7:3: U+00E9 right after a backslash in a multi-line string"},
      {g + "x = \"\"\"a\\\xc3\xa9\"\"\"\n",
       "F5.toml:6:10: U+00E9 right after a backslash in a multi-line string"},
      {g + "x = [\"\xc3\xa9\", '\xc3\xa9', \"\"\"a\\\n\"\"\"] # \xc3\xa9\n",
       "F5.toml:6:1: unknown field 'x'" + groupFields},
      // A quote right after a bare word starts no string for the library, which reads on.
      {g + "x = 0'\xce\x82'\n",
       "F5.toml:6:6: a quote right after '0': a string starts after '=', a comma, a bracket or a "
       "blank"},
      {g + "x = 0.\"\xc3\xa9\"\n",
       "F5.toml:6:7: a quote right after '.': a string starts after '=', a comma, a bracket or a "
       "blank"},
      {g + "x = 0\x01'a'\n",
       "F5.toml:6:7: a quote right after the byte \\x01: a string starts after '=', a comma, a "
       "bracket or a blank"},
      {g + "x.'a' = 1\ny = ['b','c']\n", "F5.toml:6:1: unknown field 'x'" + groupFields},
      {g + "x = 0 \xff\n",
       "F5.toml:6:7: the byte \\xff outside quotes: TOML allows only ASCII there"},
      {bare + "size = { divisor = 200 }\nlifetime = 1\nkind = \"abc",
       "F5.toml:6:12: the string is not closed before the end of the file"},
      {g + std::string("x = \"a\0\"\n", 9),
       "F5.toml:6:7: a string holds the control character '\\0': write it as an escape such as "
       "\\t"},
      {g + "x = \"a\x01\"\n",
       "F5.toml:6:7: a string holds the control character '\\x01': "
       "write it as an escape such as \\t"},
      // Names quoted on one short line of printable characters.
      {"[[group]]\ncount = 1\npicture = \"" + repeat("ab", 450000) + "\"\n",
       "F5.toml:3:11: 'picture' must be one of the fifteen pictures (0.png, 1.png, 2.png, 3.png, "
       "4.png, 5.png, 6.png, 7.png, 8.png, 9.png, rate.png, boulebleue1.png, lumiere1.png, "
       "clign.png, lueur2.png) or the path of a picture file, at most 4096 bytes"},
      {g + "\"a\\nb\\u001b[31m\\u0000c\\u009b\" = 1\n",
       "F5.toml:6:1: unknown field 'a\\nb\\x1b[31m\\0c\\u009b'" + groupFields},
      {g + repeat("q", 300) + "x = 1\n" + repeat("q", 300) + "x = 2\n",
       "F5.toml:7:305: Error while parsing key-value pair: cannot redefine existing integer '" +
           repeat("q", 300).substr(0, 130) + "..."},
      // Numbers with the digits that show why they are out.
      {bare + "size = { divisor = 200 }\nlifetime = 60.0000001\n",
       "F5.toml:5:12: 'lifetime' must be from 0 to 60 s, not 60.0000001"},
      {g + "colour0 = [0, 1.0000001, 0]\n",
       "F5.toml:6:15: 'colour0.green' must be from 0 to 1, not 1.0000001"},
      // Sizes that would draw garbage.
      {bare + "size = { divisor = 1e-12 }\n",
       "F5.toml:4:20: 'size.divisor' times the smallest 'size.scale' is 1e-12, less than 0.1 "
       "picture pixels a unit: the quads would be too large to draw"},
      {bare + "size = { divisor = 1, scale = { random = [1, 10], divide = 100 } }\n",
       "F5.toml:4:20: 'size.divisor' times the smallest 'size.scale' is 0.01, less "
       "than 0.1 picture pixels a unit: the quads would be too large to draw"},
      {bare + "size = { divisor = 1, scale = { between = [0.01, 2] } }\n",
       "F5.toml:4:20: 'size.divisor' times the smallest 'size.scale' is 0.01, less "
       "than 0.1 picture pixels a unit: the quads would be too large to draw"},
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
  // EXPECT_EQ lets the remaining cases run after one has failed. The cases have no names, so the
  // text itself is printed to tell which one it was. For the picture name of 900000 characters
  // that is a very long print.
  for (const auto& c : cases) EXPECT_EQ(readError(c.text), c.message) << c.text;
}

// Inputs that once crashed the reader, or that a fuzzer found: each reads soundly.
TEST(EffectDescriptionTest, KeptCrashersReadSoundly) {
  int read = 0;
  // TP_EFFECT_CRASHERS names the folder of the kept inputs. The files are found at run time, so a
  // new input is tested as soon as it is put there, with no change to this code. The iterator does
  // not go into subfolders, gives the files in no set order, and throws if the folder does not
  // exist, which fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(TP_EFFECT_CRASHERS)) {
    // A file with another ending is passed over and not counted, so a crasher saved without .toml
    // is not tested.
    if (entry.path().extension() != ".toml") continue;
    // Binary, so that the bytes reach the reader just as they were kept. Such an input can hang on
    // a single odd byte, and a stream in text mode may translate line ends on some platforms.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra brackets around the first iterator keep this a variable: without them the line
    // would declare a function named 'text'. The two iterators copy every byte up to the end of
    // the file, blanks and zero bytes included.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // CheckedRead gives an empty text when it has nothing to report. Anything else is what it
    // found, and the failure prints it beside the path of the input. The loop then goes on to the
    // next file.
    EXPECT_EQ(CheckedRead(text), "") << entry.path();
    ++read;
  }
  // Without this check the test would pass after reading nothing, for instance from an empty
  // folder. The number is a lower bound: adding inputs needs no change here, but leaving fewer
  // than two does.
  EXPECT_GE(read, 2);
}

// The fields of change over life, blending, emission and real draws, each wrong in turn.
TEST(EffectDescriptionTest, WrongNewFieldsAreToldWhereAndWhat) {
  const std::string g = kGroup;  // what a case adds starts on line 6
  const std::string uncounted =
      "[[group]]\npicture = \"lumiere1.png\"\nsize = { divisor = 200 }\n"
      "lifetime = 1.5\n";
  // A curve with one stop too many and nothing else wrong, so its message can only be about the
  // number of stops.
  std::string seventeen = "alpha_over_life = [";
  // k / 16.0 goes from 0 to 1 in steps of 0.0625, so each t is in range and more than the one
  // before, as the reader demands of stops. to_string writes six decimals, which hold these values
  // exactly (0.062500). The loop includes 16 and so makes 17 stops, one above the 16 allowed.
  for (int k = 0; k <= 16; ++k) seventeen += (k ? ", [" : "[") + std::to_string(k / 16.0) + ", 1]";
  seventeen += "]\n";
  // A fault inside a curve names the stop, counted from 1, and points into it. In [[0.5, 1], [0.5,
  // 0]] after "alpha_over_life = ", the list opens in column 19, the second stop in column 30, and
  // its t, which does not rise, is at column 31. A fault of the list as a whole, such as having no
  // stops, points at column 19. For { between = [0.5, 1.5] } the message gives both ends as
  // written, whereas the draws of { random } stop one short of the high end.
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
  // The process number in the name keeps two runs of the tests at the same time out of each
  // other's folder, where one would remove files that the other still has to load.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("effect-description-test-" + std::to_string(::getpid()));
  // F6.toml is made as a folder, for the "not a file" case. The call also makes the folder above
  // it, so it has to come before the next two lines: an ofstream does not create the folder its
  // file belongs in. F5.toml is left unmade, which is just what its case needs.
  std::filesystem::create_directories(folder / "F6.toml");
  // One byte over the limit, and all of it a single TOML comment, so that the size is the reason
  // expected for refusing it. The stream is a temporary, closed at the end of the statement, so
  // the bytes are written out before the file is loaded below.
  std::ofstream(folder / "F7.toml") << std::string(kLargestEffectFile + 1, '#');
  // Here the comment and its line end fill the limit exactly, and a group that reads comes after
  // it. A reader that stopped at the limit without noticing the rest would see only the comment
  // and complain that there is no [[group]]. One that ignored the limit would accept the file.
  // Neither would give the expected reason.
  std::ofstream(folder / "F8.toml") << std::string(kLargestEffectFile - 1, '#') << "\n" << kGroup;
  const struct {
    const char* name;
    // What follows the path and a colon. It has no line or column, because no place in the text is
    // at fault. The words in brackets for F5.toml are the system's own for a missing file, so they
    // depend on the platform the test runs on.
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
    // LoadEffectFile is given a path and opens the file itself, unlike ReadEffectDescription,
    // which is given the text. EXPECT and not ASSERT is used here and on the next line: ASSERT
    // would return from the test at the first failure and leave the folder, with its two files of
    // more than 1 MiB, behind.
    EXPECT_FALSE(LoadEffectFile(path, description, error)) << c.name;
    EXPECT_EQ(error.Describe(), path + ": " + c.reason);
  }
  std::filesystem::remove_all(folder);
}

// What a right file means: the defaults, the decimals in extended precision, the draws in the
// order listed whatever the order of the fields.
TEST(EffectDescriptionTest, RightFileMeansWhatItSays) {
  // Some values are written in less usual ways that TOML allows: 2e2 for 200 and 1_5 for 15.
  // 'draws' names the heading before the green of colour2, although colour2 stands higher in the
  // text, so the checks below can tell the order of the list from the order of the fields. The
  // second group has a plain start delay where the first has one in steps.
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
  // ASSERT, because everything below looks into what was read. When the text is refused, the test
  // stops here and prints the reader's own message.
  ASSERT_TRUE(ReadEffectDescription(text, "F5.toml", d, error)) << error.Describe();
  ASSERT_EQ(d.Groups.size(), 2u);
  EXPECT_EQ(d.ParticleCount(), 5);
  const EffectGroup& first = d.Groups[0];
  EXPECT_EQ(first.Count, 3);
  EXPECT_EQ(first.FirstIndex, 0);
  // A picture among the fifteen is kept as its place in their list, counted from 0 in the order
  // the error messages give: 0.png to 9.png are 0 to 9, rate.png is 10, boulebleue1.png 11 and
  // lumiere1.png 12. Putting a name into the middle of that list would change these numbers.
  EXPECT_EQ(first.Picture, 12u);      // lumiere1.png
  EXPECT_EQ(first.SizePicture, 11u);  // boulebleue1.png
  EXPECT_EQ(first.SizeScale.Fixed, 0.5L);
  EXPECT_EQ(first.SizeDivisor, 200);
  EXPECT_EQ(first.Lifetime.Fixed, 1.5L);
  EXPECT_EQ(first.MaxAlpha.Fixed, 1) << "opaque unless told";
  EXPECT_TRUE(first.Billboard);
  EXPECT_EQ(first.DelayEvery, 4);
  EXPECT_EQ(first.DelayStep, 0.15L) << "not the double nearest 0.15, widened";
  // 0.15 has no exact binary form, so the check above proves something only if the two constants
  // differ. They do where long double holds more digits than double, as on x86-64 Linux. On a
  // platform where the two types are the same, this line fails.
  EXPECT_NE(first.DelayStep, static_cast<long double>(0.15));
  // The text gives only colour2. Of the corners it leaves out, colour0 becomes white, all ones,
  // and colour1 black, all zeros.
  for (const EffectValue& c : first.CornerColours[0].Components) EXPECT_EQ(c.Fixed, 1);
  for (const EffectValue& c : first.CornerColours[1].Components) EXPECT_EQ(c.Fixed, 0);
  // A table with 'speed' and 'heading' makes the velocity a Throw, with its numbers in Speed and
  // Heading. A velocity written as [x, y, z] has them in Components instead.
  ASSERT_EQ(first.Velocity.Form, EffectVector::Shape::Throw);
  EXPECT_EQ(first.Velocity.Speed.Fixed, 15);
  ASSERT_EQ(first.Draws.size(), 2u);
  // Draw is the place of the value in the group's Draws, counted from 0, and here it follows the
  // 'draws' list, where the heading comes first. The range is kept there in whole numbers, 0 to
  // 3600, while the divisor stays with the value. The high end is excluded, so the largest draw is
  // 3599, which means 3599 / 10 = 359.9.
  EXPECT_EQ(first.Velocity.Heading.Draw, 0);
  EXPECT_EQ(first.Velocity.Heading.Divisor, 10);
  EXPECT_EQ(first.Draws[0].Low, 0);
  EXPECT_EQ(first.Draws[0].High, 3600);
  // The green of colour2 is component 1, and it is named second in 'draws'. Its draws go from 0 to
  // 9, and divided by 10 they give 0 to 0.9, inside the 0 to 1 that a colour must keep to.
  EXPECT_EQ(first.CornerColours[2].Components[1].Draw, 1);
  EXPECT_EQ(first.Draws[1].High, 10);
  const EffectGroup& second = d.Groups[1];
  EXPECT_EQ(second.FirstIndex, 7);
  EXPECT_FALSE(second.Billboard);
  // A start delay given as a plain number of seconds goes into DelayFixed, and DelayEvery stays 0.
  // In the first group 'every' and 'step' filled DelayEvery and DelayStep.
  EXPECT_EQ(second.DelayEvery, 0);
  EXPECT_EQ(second.DelayFixed, 0.3L);
  EXPECT_TRUE(second.Draws.empty());
}

// Picture paths start from the effect file's folder; a flipbook keeps its grid and timing, and
// a random start frame joins the group's draws. A group of the fifteen alone has no files.
TEST(EffectDescriptionTest, PicturesOfOnesOwnAndFlipbooksMeanWhatTheySay) {
  // The text has a relative and an absolute path in the first group, a flipbook whose path climbs
  // out of the folder in the second, and one of the fifteen in the third. Only paths are checked
  // here, and the read is expected to succeed without these pictures being on the disk.
  const std::string text =
      "[[group]]\ncount = 1\npicture = \"pictures/puff.png\"\n"
      "size = { divisor = 1, picture = \"/tmp/big.tga\" }\nlifetime = 1\n"
      "[[group]]\ncount = 1\nsize = { divisor = 1 }\nlifetime = 1\n"
      "picture = { file = \"../Particules/flipbooks/smoke.png\", columns = 8, rows = 4, "
      "frames = 30, over_life = true, loop = false, start_frame = \"random\" }\n"
      "spin_step = { random = [0, 10] }\ndraws = [\"spin_step\", \"picture.start_frame\"]\n"
      "[[group]]\ncount = 1\npicture = \"clign.png\"\nsize = { divisor = 1 }\nlifetime = 1\n";
  EffectDescription d;
  EffectFileError error;
  // The folder in this name, Modeles/Effets, is where relative paths start: "pictures/puff.png"
  // becomes Modeles/Effets/pictures/puff.png. The ".." of the flipbook's path cancels Effets and
  // leaves Modeles/Particules/flipbooks/smoke.png. The absolute /tmp/big.tga stays as written.
  ASSERT_TRUE(ReadEffectDescription(text, "Modeles/Effets/F5.toml", d, error)) << error.Describe();
  ASSERT_EQ(d.Groups.size(), 3u);
  // Checked with ASSERT before the pointer is followed on the next line, since following a null
  // one could end the whole test program and not just this test.
  ASSERT_NE(d.Groups[0].Files, nullptr);
  const GroupPictures& own = *d.Groups[0].Files;
  EXPECT_EQ(own.Shown.Path, "Modeles/Effets/pictures/puff.png");
  EXPECT_EQ(own.Shown.Line, 3u);
  EXPECT_EQ(own.Shown.Column, 11u);
  EXPECT_EQ(own.Sizing.Path, "/tmp/big.tga");
  EXPECT_TRUE(own.SizeGiven);
  EXPECT_FALSE(own.Book);
  ASSERT_NE(d.Groups[1].Files, nullptr);
  const GroupPictures& book = *d.Groups[1].Files;
  EXPECT_EQ(book.Shown.Path, "Modeles/Particules/flipbooks/smoke.png");
  // The 'size' of this group names no picture, whereas that of the first group does.
  EXPECT_FALSE(book.SizeGiven);
  ASSERT_TRUE(book.Book);
  EXPECT_EQ(book.Book->Columns, 8);
  EXPECT_EQ(book.Book->Rows, 4);
  EXPECT_EQ(book.Book->Frames, 30);
  EXPECT_TRUE(book.Book->OverLife);
  EXPECT_FALSE(book.Book->Loop);
  EXPECT_EQ(book.Book->StartFrame.Draw, 1) << "second in 'draws'";
  ASSERT_EQ(d.Groups[1].Draws.size(), 2u);
  EXPECT_EQ(d.Groups[1].Draws[1].Low, 0);
  // start_frame = "random" becomes a whole draw over the flipbook's frames: low 0 and high 30,
  // with high excluded, so frames 0 to 29. The 30 comes from 'frames' and not from the grid, whose
  // 8 x 4 = 32 cells would give two more.
  EXPECT_EQ(d.Groups[1].Draws[1].High, 30);
  EXPECT_EQ(d.Groups[2].Files, nullptr);
  // The expected list is in the order of the characters and not of the text: '/' comes before 'M',
  // and Effets before Particules, although puff.png is the first picture in the file. Pictures for
  // showing, for sizing and for flipbooks are all in it, while clign.png, one of the fifteen, is
  // not.
  EXPECT_EQ(PicturePaths(d),
            (std::vector<std::string>{"/tmp/big.tga", "Modeles/Effets/pictures/puff.png",
                                      "Modeles/Particules/flipbooks/smoke.png"}));

  // 'd' still holds the three groups read above. Groups[0] is the new group only because a read
  // replaces what the description held. If groups were added after the old ones, the path checked
  // below would still be that of the first text.
  ASSERT_TRUE(
      ReadEffectDescription("[[group]]\ncount = 1\npicture = \"puff.png\"\n"
                            "size = { divisor = 1 }\nlifetime = 1\n",
                            "F5.toml", d, error));
  EXPECT_EQ(d.Groups[0].Files->Shown.Path, "./puff.png") << "a path always holds a '/'";
}

// The new fields as read: curves, numbers drawn or fixed, blending, sorting, emission and
// looping; draws left out follow the file's order, whatever the order the reader takes them in.
TEST(EffectDescriptionTest, NewFieldsMeanWhatTheySay) {
  // Each group leaves one number of its emission to be worked out: the first has a rate and a
  // duration but no count, the second a rate and a count but no duration. The first also has four
  // random values and no 'draws', so their order has to come from the text, and they mix { between
  // } with { random }.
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
  // The first group emits for 2 s and the second for 4 / 10 = 0.4 s, and the longer of the two
  // sets the round.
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
  // A { between } is a Real draw with its two ends in From and To. A { random } is not Real and
  // has its whole ends in Low and High, as the roll below shows.
  EXPECT_TRUE(smoke.Draws[0].Real);
  EXPECT_EQ(smoke.Draws[0].From, 1.5L);
  EXPECT_EQ(smoke.Draws[0].To, 2.5L);
  EXPECT_FALSE(smoke.Draws[1].Real);
  EXPECT_EQ(smoke.Draws[1].High, 360);
  EXPECT_EQ(smoke.Draws[3].To, 0.25L) << "decimals in extended precision";
  ASSERT_NE(smoke.Curves, nullptr);
  ASSERT_EQ(smoke.Curves->Colour.size(), 3u);
  // 0.4 and 0.3 have no exact binary form, so this line and the next hold only if the decimals are
  // read in extended precision. The green of a colour stop is its Y.
  EXPECT_EQ(smoke.Curves->Colour[1].T, 0.4L);
  EXPECT_EQ(smoke.Curves->Colour[1].Value.Y, 0.3L);
  EXPECT_TRUE(smoke.Curves->Alpha.empty());
  ASSERT_EQ(smoke.Curves->Size.size(), 2u);
  // A size is a single number, and the stop keeps it in X.
  EXPECT_EQ(smoke.Curves->Size[1].Value.X, 3);
  EXPECT_EQ(smoke.Drag.Fixed, 0.5L);
  EXPECT_EQ(smoke.Blend, ParticleBlend::Alpha);
  EXPECT_TRUE(smoke.ChangesOverLife());
  const EffectGroup& counted = d.Groups[1];
  EXPECT_EQ(counted.Count, 4);
  // The division 4 / 10 has to be done in extended precision to equal 0.4L. Done in double and
  // then widened, it would differ in the last digits.
  EXPECT_EQ(counted.Emit.Seconds, 0.4L) << "count / rate";
  EXPECT_FALSE(counted.ChangesOverLife()) << "sorting and emission need no change of look";
  // Both groups ask for "far_first", so both need a set other than 0. One set shared by the two
  // would pass this check and the next, which is why the last line compares them with each other.
  EXPECT_NE(smoke.FarFirstSet, 0u);
  EXPECT_NE(counted.FarFirstSet, 0u);
  EXPECT_NE(smoke.FarFirstSet, counted.FarFirstSet) << "each group sorts on its own";
}

// Shape and direction: every new field's faults, each with its line and column.
TEST(EffectDescriptionTest, WrongShapeAndDirectionFieldsAreToldWhereAndWhat) {
  const std::string g = kGroup;  // what a case adds starts on line 6
  // The lifetime is already given here, so the 'size' that a case adds is all the group still
  // lacks.
  const std::string sized =
      "[[group]]\ncount = 3\npicture = \"lumiere1.png\"\nlifetime = 1.5\n";  // line 5: size
  // Some texts end right after 'picture', with no size or lifetime. Their messages show that a
  // fault in a picture is told before the fields that are missing. When two fields exclude each
  // other, one of them gets the position: 'billboard' beside 'facing', and 'spin_step' beside
  // 'spin_rate' or 'orbit_axis'.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {g + "facing = \"sideways\"\n",
       "F5.toml:6:10: 'facing' must be one of 'camera', 'ground', 'upright', 'velocity'"},
      {g + "facing = 3\n",
       "F5.toml:6:10: 'facing' must be one of 'camera', 'ground', 'upright', 'velocity', or "
       "{ normal = [x, y, z] }"},
      {g + "facing = { normal = [0, 0, 0] }\n",
       "F5.toml:6:21: 'facing.normal' needs a direction, not [0, 0, 0]"},
      {g + "facing = { normal = [0, 1] }\n", "F5.toml:6:21: 'facing.normal' must be [x, y, z]"},
      {g + "facing = { normals = [0, 1, 0] }\n",
       "F5.toml:6:12: unknown field 'facing.normals': did you mean 'facing.normal'?"},
      {g + "billboard = false\nfacing = \"ground\"\n",
       "F5.toml:6:13: 'facing' says what 'billboard' says and more: give only 'facing'"},
      {g + "stretch = 0.1\n",
       "F5.toml:6:11: 'stretch' lengthens a streak: it needs facing = \"velocity\""},
      {g + "facing = \"velocity\"\nstretch = -1\n",
       "F5.toml:7:11: 'stretch' must be from 0 to 60 s, not -1"},
      {g + "spin_rate = \"fast\"\n",
       "F5.toml:6:13: 'spin_rate' must be a number, { random = [low, high] } or "
       "{ between = [low, high] }"},
      {g + "spin_step = 1\nspin_rate = 60\n",
       "F5.toml:6:13: a group takes 'spin_rate' (degrees a second) or 'spin_step' (degrees an "
       "update), not both"},
      {g + "orbit_axis = [0, 0, 0]\n",
       "F5.toml:6:14: 'orbit_axis' needs a direction, not [0, 0, 0]"},
      {g + "orbit_axis = [1, 0, 0]\nspin_step = 2\n",
       "F5.toml:7:13: 'orbit_axis' turns the orbit with 'spin_rate', not 'spin_step'"},
      {g + "speed_over_life = [[0, -1]]\n",
       "F5.toml:6:24: stop 1 of 'speed_over_life': speed must be from 0 to 1000, not -1"},
      {g + "speed_over_life = 2\n",
       "F5.toml:6:19: 'speed_over_life' must be a list of [t, speed] stops, such as "
       "[[0, 1], [1, 0.2]]"},
      {g + "turbulence = 2\n",
       "F5.toml:6:14: 'turbulence' must be a table such as { strength = 1, scale = 2, "
       "speed = 0.5 }"},
      {g + "turbulence = { scale = 2 }\n",
       "F5.toml:6:14: 'turbulence' needs 'turbulence.strength'"},
      {g + "turbulence = { strength = 1, scale = 0 }\n",
       "F5.toml:6:38: 'turbulence.scale' must be from 0.001 to 1e+06, not 0"},
      {g + "turbulence = { strength = 1, swirl = 2 }\n",
       "F5.toml:6:30: unknown field 'turbulence.swirl' (the fields of 'turbulence' are strength, "
       "scale, speed)"},
      {g + "collide = true\n",
       "F5.toml:6:11: 'collide' must be a table such as { height = 0, bounce = 0.4, "
       "friction = 0.3, on_hit = \"bounce\" }"},
      {g + "collide = { bounce = 1.5 }\n",
       "F5.toml:6:22: 'collide.bounce' must be from 0 to 1, not 1.5"},
      {g + "collide = { friction = -0.1 }\n",
       "F5.toml:6:24: 'collide.friction' must be from 0 to 1, not -0.1"},
      {g + "collide = { on_hit = \"splash\" }\n",
       "F5.toml:6:22: 'collide.on_hit' must be one of 'bounce', 'die', 'stick'"},
      {g + "collide = { height = 1e9 }\n",
       "F5.toml:6:22: 'collide.height' must be from -1e+06 to 1e+06, not 1e+09"},
      {g + "shape = \"ball\"\n",
       "F5.toml:6:9: 'shape' must be one of { sphere = r }, { circle = r }, { box = [x, y, z] } "
       "or { cone = degrees, radius = r }, each with surface = true or false"},
      {g + "shape = { sphere = 1, box = [1, 1, 1] }\n",
       "F5.toml:6:9: 'shape' must be one of { sphere = r }, { circle = r }, { box = [x, y, z] } "
       "or { cone = degrees, radius = r }, each with surface = true or false"},
      {g + "shape = { sphere = -1 }\n",
       "F5.toml:6:20: 'shape.sphere' must be from 0 to 1e+06, not -1"},
      {g + "shape = { box = [1, 1] }\n", "F5.toml:6:17: 'shape.box' must be [x, y, z]"},
      {g + "shape = { cone = 200 }\n", "F5.toml:6:18: 'shape.cone' must be from 0 to 180, not 200"},
      {g + "shape = { circle = 1, radius = 2 }\n",
       "F5.toml:6:32: 'shape.radius' is the base of a cone: it needs 'shape.cone'"},
      {g + "shape = { circle = 1, surface = 1 }\n",
       "F5.toml:6:33: 'shape.surface' must be true or false"},
      {g + "velocity = { outward = 2 }\n",
       "F5.toml:6:12: 'velocity.outward' points away from the group's 'shape': give a 'shape'"},
      {g + "shape = { sphere = 1 }\nvelocity = { outward = 2, up = 1 }\n",
       "F5.toml:7:27: unknown field 'velocity.up' (the fields of 'velocity' are outward)"},
      {g + "shape = { sphere = 1 }\nvelocity = { outward = \"fast\" }\n",
       "F5.toml:7:24: 'velocity.outward' must be a number, { random = [low, high] } or "
       "{ between = [low, high] }"},
      {"[[group]]\ncount = 3\npicture = { choose = [] }\n",
       "F5.toml:3:22: 'picture.choose' must list 1 to 16 pictures, such as [\"a.png\", \"b.png\"]"},
      {"[[group]]\ncount = 3\npicture = { choose = [3] }\n",
       "F5.toml:3:23: each of 'picture.choose' must be a picture's name or path in quotes, or a "
       "flipbook { file = \"...\", ... }"},
      {"[[group]]\ncount = 3\npicture = { choose = [\"lueur2.png\"], weights = [1, 2] }\n",
       "F5.toml:3:48: 'picture.weights' must give one number to each of the 1 pictures"},
      {"[[group]]\ncount = 3\npicture = { choose = [\"lueur2.png\"], weights = [0] }\n",
       "F5.toml:3:48: 'picture.weights' must not all be 0"},
      {"[[group]]\ncount = 3\npicture = { choose = [\"lueur2.png\"], weights = [-1] }\n",
       "F5.toml:3:49: 'picture.weights' must be from 0 to 1e+06, not -1"},
      {"[[group]]\ncount = 3\npicture = { choose = [{ file = \"a.png\" }] }\n",
       "F5.toml:3:23: 'picture' needs 'picture.columns'"},
      {sized + "size = { across = 0 }\n", "F5.toml:5:19: 'size.across' must be more than 0"},
      {sized + "size = { across = 2, divisor = 40 }\n",
       "F5.toml:5:32: 'size' takes 'across' (world units) or 'divisor' and 'scale' (picture "
       "pixels a unit), not both"},
      {sized + "size = { across = 20000 }\n",
       "F5.toml:5:19: 'size.across' must be from 0 to 10000, not 20000"},
  };
  for (const auto& c : cases) EXPECT_EQ(readError(c.text), c.message) << c.text;
}

// Reads three groups that between them use picture choices, start shapes, facing, orbit,
// turbulence and the ground, then checks the values. Some of the checks are on fields the text
// leaves out, so a change of those defaults fails here as well.
TEST(EffectDescriptionTest, ShapeAndDirectionFieldsMeanWhatTheySay) {
  const std::string text =
      "[[group]]\ncount = 4\n"
      "picture = { choose = [\"lueur2.png\", \"p/a.png\", { file = \"b.png\", columns = 2, "
      "rows = 2, fps = 8 }], weights = [1, 2, 0.5] }\n"
      "size = { across = 1.5 }\nfacing = \"velocity\"\nstretch = 0.05\nlifetime = 2\n"
      "shape = { cone = 30, radius = 0.5, surface = true }\n"
      "velocity = { outward = { between = [1, 3] } }\n"
      "speed_over_life = [[0, 1], [1, 0.2]]\n"
      "turbulence = { strength = 1, scale = 2 }\n"
      "collide = { height = -1, on_hit = \"die\" }\n"
      "[[group]]\ncount = 2\npicture = \"lumiere1.png\"\nsize = { divisor = 100 }\n"
      "facing = { normal = [0, 0, 2] }\nlifetime = 1\norbit_axis = [3, 0, 4]\n"
      "spin_rate = { random = [90, 180] }\nshape = { circle = 2 }\n"
      "[[group]]\ncount = 1\npicture = \"lumiere1.png\"\nsize = { divisor = 100 }\n"
      "facing = \"ground\"\nlifetime = 1\n";
  EffectDescription d;
  EffectFileError error;
  ASSERT_TRUE(ReadEffectDescription(text, "F5.toml", d, error)) << error.Describe();
  ASSERT_EQ(d.Groups.size(), 3u);
  const EffectGroup& streaks = d.Groups[0];
  ASSERT_EQ(streaks.Choices.size(), 3u);
  EXPECT_EQ(streaks.Choices[0].Files, nullptr) << "one of the fifteen";
  ASSERT_NE(streaks.Choices[1].Files, nullptr);
  // This path already holds a '/', and the name F5.toml has no folder to put before it, so it
  // stays as written. A bare "puff.png" becomes "./puff.png" in the same situation.
  EXPECT_EQ(streaks.Choices[1].Files->Shown.Path, "p/a.png");
  ASSERT_NE(streaks.Choices[2].Files, nullptr);
  EXPECT_TRUE(streaks.Choices[2].Files->Book.has_value());
  // A weight goes to the picture at the same place in the list: 1, 2 and 0.5 for the three
  // choices, so the second has 2.
  EXPECT_EQ(streaks.Choices[1].Weight, 2);
  EXPECT_TRUE(streaks.SizeByChoice);
  EXPECT_TRUE(streaks.SizeAcrossOn);
  EXPECT_EQ(streaks.SizeAcross.Fixed, 1.5L);
  EXPECT_EQ(streaks.Shape.Form, StartShape::Kind::Cone);
  EXPECT_EQ(streaks.Shape.Degrees, 30);
  EXPECT_TRUE(streaks.Shape.Surface);
  // 'outward' is accepted because the group has a 'shape' to point away from. Its number is kept
  // in Speed, as for a Throw, and being the only random value of the group it is draw 0.
  EXPECT_EQ(streaks.Velocity.Form, EffectVector::Shape::Outward);
  EXPECT_EQ(streaks.Velocity.Speed.Draw, 0);
  // A group can be without a Motion, as the third one shows, so the pointer is checked before the
  // lines below follow it.
  ASSERT_NE(streaks.Motion, nullptr);
  EXPECT_EQ(streaks.Motion->Face, Facing::Velocity);
  EXPECT_EQ(streaks.Motion->Stretch, 0.05);
  EXPECT_EQ(streaks.Motion->SpeedOverLife.size(), 2u);
  EXPECT_TRUE(streaks.Motion->Swirl.On);
  EXPECT_EQ(streaks.Motion->Swirl.Scale, 2);
  EXPECT_EQ(streaks.Motion->Swirl.Speed, 0) << "a still field unless told";
  EXPECT_TRUE(streaks.Motion->Ground.On);
  EXPECT_EQ(streaks.Motion->Ground.Height, -1);
  EXPECT_EQ(streaks.Motion->Ground.Bounce, 0.4) << "the defaults of the rest";
  EXPECT_EQ(streaks.Motion->Ground.OnHit, GroundHit::Die);
  EXPECT_FALSE(streaks.Motion->Orbit);
  const EffectGroup& ring = d.Groups[1];
  ASSERT_NE(ring.Motion, nullptr);
  EXPECT_EQ(ring.Motion->Face, Facing::Normal);
  // [0, 0, 2] is 2 long, and divided by its length it has a Z of 1.
  EXPECT_EQ(ring.Motion->Normal.Z, 1) << "made one unit long";
  EXPECT_TRUE(ring.Motion->Orbit);
  // [3, 0, 4] is 5 long, which gives 3 / 5 = 0.6 and 4 / 5 = 0.8. EXPECT_EQ leaves no room for
  // rounding, so the results must be the long double values nearest to 0.6 and 0.8, not widened
  // doubles.
  EXPECT_EQ(ring.Motion->OrbitAxis.X, 0.6L);
  EXPECT_EQ(ring.Motion->OrbitAxis.Z, 0.8L);
  EXPECT_TRUE(ring.SpinRateOn);
  // Draws are counted from 0 again in each group: this is the only random value of the second
  // group, and it is draw 0 just like the outward speed of the first.
  EXPECT_EQ(ring.SpinRate.Draw, 0);
  EXPECT_EQ(ring.Shape.Form, StartShape::Kind::Circle);
  EXPECT_TRUE(ring.Shape.Surface) << "a circle is a ring unless surface = false";
  EXPECT_FALSE(ring.Motion->Ground.On);
  // facing = "ground" is billboard = false, and needs nothing more.
  EXPECT_FALSE(d.Groups[2].Billboard);
  EXPECT_EQ(d.Groups[2].Motion, nullptr);
  EXPECT_FALSE(d.Groups[2].ChangesOverLife());
}

}  // namespace
