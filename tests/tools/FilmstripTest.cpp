// The filmstrip of the burst against the committed one, so that a change in how an effect
// looks shows up in review; and the comparison and the command line under it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/StripsLookAlike.h"
#include "texture/PngWriter.h"
#include "texture/TGLTexture.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/Picture.h"

namespace {

// Relative, like the Modeles paths below, so the tests must run from the folder that holds tests/.
// The failure message also prints it as the --out argument of the update command.
constexpr char kReference[] = "tests/tools/filmstrip/F3.png";
constexpr int kTolerance = 2;  // per channel: what the difference map marks in red

// Gives an empty Picture when the file cannot be loaded, which callers catch with Valid(). The
// pixels, 4 bytes each, are copied into the Picture's own vector because the texture ends with
// this function.
Picture loadPicture(const std::string& path) {
  TGLTexture texture;
  if (!texture.LoadPNG(path) || !texture.Data) return {};
  const size_t bytes = static_cast<size_t>(texture.Width) * texture.Height * 4;
  return Picture(texture.Width, texture.Height,
                 std::vector<uint8_t>(texture.Data, texture.Data + bytes));
}

// Parses and renders as the command line would. It uses EXPECT because googletest's ASSERT macros
// need a function returning void; after a failure it therefore carries on and returns whatever
// sheet it has, so callers that need a picture assert Valid() themselves.
Picture renderStrip(const std::vector<std::string>& words) {
  FilmstripOptions options;
  std::string error;
  EXPECT_TRUE(ParseFilmstripArguments(words, options, error)) << error;
  Picture sheet;
  EXPECT_TRUE(RenderFilmstrip(options, sheet, error)) << error;
  return sheet;
}

// Left for the reviewer when the strip has changed: what it looks like now, and where
// (in red: pixels more than 2 apart), in the build folder.
std::string keepForReview(const Picture& actual, const Picture& reference,
                          const std::string& name = "F3") {
  const std::filesystem::path folder = TP_FILMSTRIP_REVIEW_DIR;
  std::filesystem::create_directories(folder);
  std::string error;
  WritePng((folder / (name + "-actual.png")).string(), actual.Width, actual.Height, actual.Rgba,
           error);
  // A pixel-by-pixel map needs equal sizes. A strip whose size has changed leaves only its -actual
  // file.
  if (actual.Width == reference.Width && actual.Height == reference.Height) {
    const Picture map = DifferenceMap(actual, reference, kTolerance);
    WritePng((folder / (name + "-difference.png")).string(), map.Width, map.Height, map.Rgba,
             error);
  }
  return folder.string();
}

TEST(FilmstripTest, BurstStripMatchesTheCommittedReference) {
  const Picture reference = loadPicture(kReference);
  ASSERT_TRUE(reference.Valid()) << "cannot read " << kReference;
  const Picture actual = renderStrip({"F3"});
  ASSERT_TRUE(actual.Valid());
  // These figures go into the test report even when the strip passes, so a slow drift can be seen
  // there. They do not decide the result: StripsLookAlike does.
  const PictureDifference difference = ComparePictures(actual, reference, kTolerance);
  RecordProperty("differing_pixels", std::to_string(difference.Differing));
  RecordProperty("largest_difference", difference.Largest);
  const ::testing::AssertionResult alike = StripsLookAlike(actual, reference);
  // keepForReview runs inside the failure message, so the two pictures are written only when the
  // strips differ.
  if (!alike) {
    ADD_FAILURE() << "the F3 strip has changed: " << alike.message()
                  << ".\nThe new strip and a map of the differences are in "
                  << keepForReview(actual, reference)
                  << "/. If the change is meant, update the reference with\n"
                     "  ./scripts/filmstrip F3 --out "
                  << kReference;
  }
}

// The example files of change over life, blending and emission, of shape and direction, and of
// children, against their committed strips.
TEST(FilmstripTest, ExampleEffectFilesMatchTheirCommittedStrips) {
  const struct {
    const char* name;
    // The same words must render the strip that was committed: another distance, tilt, background
    // or list of times gives other pixels. Changing a row therefore means making its reference
    // again. A range is start:end:step with the end included, so 0.05:1.25:0.15 gives nine frames.
    std::vector<std::string> words;
  } cases[] = {
      {"smoke", {"Modeles/Effets/examples/smoke.toml"}},
      {"fountain", {"Modeles/Effets/examples/fountain.toml"}},
      {"shockwave", {"Modeles/Effets/examples/shockwave.toml", "--times", "0.05:1.25:0.15"}},
      {"sparks", {"Modeles/Effets/examples/sparks.toml", "--distance", "10", "--tilt", "20"}},
      {"rain", {"Modeles/Effets/examples/rain.toml", "--distance", "15", "--tilt", "12"}},
      {"portal",
       {"Modeles/Effets/examples/portal.toml", "--distance", "12", "--tilt", "10", "--turn", "35"}},
      {"fireworks",
       {"Modeles/Effets/examples/fireworks.toml", "--background", "black", "--distance", "24",
        "--tilt", "10"}},
      {"comets",
       {"Modeles/Effets/examples/comets.toml", "--background", "black", "--distance", "18",
        "--tilt", "15"}},
      {"splash", {"Modeles/Effets/examples/splash.toml", "--distance", "11", "--tilt", "25"}},
  };
  // A changed strip is recorded without stopping, so one run reports each strip that differs, with
  // its own files. A reference that cannot be read ends the test at once.
  for (const auto& c : cases) {
    const std::string path = std::string("tests/tools/filmstrip/") + c.name + ".png";
    const Picture reference = loadPicture(path);
    ASSERT_TRUE(reference.Valid()) << "cannot read " << path;
    const Picture actual = renderStrip(c.words);
    const ::testing::AssertionResult alike = StripsLookAlike(actual, reference);
    if (!alike) {
      std::string command = "./scripts/filmstrip";
      // The words are joined without quotes, so the printed command can be pasted into a shell
      // only while no word holds a space.
      for (const std::string& word : c.words) command += " " + word;
      ADD_FAILURE() << "the " << c.name << " strip has changed: " << alike.message()
                    << ".\nThe new strip and a map of the differences are in "
                    << keepForReview(actual, reference, c.name)
                    << "/. If the change is meant, update the reference with\n  " << command
                    << " --out " << path;
    }
  }
}

// A frame over the tools' drawing bound is drawn as the program draws one over its budget, an
// even spread within it, and said: seventy puffs over the whole window, against sixty windows.
TEST(FilmstripTest, AFrameOverTheToolsDrawingBoundDrawsASpreadAndSaysSo) {
  const std::filesystem::path folder = std::filesystem::path(TP_FILMSTRIP_REVIEW_DIR) / "bound";
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "puffs.toml").string();
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before renderStrip reads it.
  std::ofstream(file) << "[[group]]\ncount = 70\npicture = \"lueur2.png\"\n"
                         "size = { divisor = 0.1 }\nlifetime = 1\nmax_alpha = 0.02\n"
                         "blend = \"alpha\"\n";
  ::testing::internal::CaptureStderr();
  // Runs between the start and the end of the capture, so that the notice lands in the string.
  // With a single time there is one frame, and the notice names 0.05 s as both its start and its
  // end.
  const Picture sheet = renderStrip({file, "--times", "0.05", "--shrink", "4"});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(sheet.Valid());
  // Each of the 70 puffs is one quad covering the window, which makes 70.0 windows of drawing.
  // That passes the bound of 60 windows while staying far below 20,000 quads, so the window bound
  // is the one tested, and 60 puffs are left.
  EXPECT_NE(said.find("filmstrip: 1 frame from 0.05 s to 0.05 s went over the tools' drawing "
                      "bound of 20,000 quads and 60 windows"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("at 0.05 s: 60 of 70 drawn (all of them: 70 quads, 70.0 windows)"),
            std::string::npos)
      << said;
}

// The comparison would hide nothing if a different burst passed: another seed must fail.
TEST(FilmstripTest, BurstWithAnotherSeedFailsTheComparison) {
  const Picture reference = loadPicture(kReference);
  ASSERT_TRUE(reference.Valid()) << "cannot read " << kReference;
  // The reference belongs to seed 1, the default when no --seed is given, so only the random
  // choices differ here.
  EXPECT_FALSE(StripsLookAlike(renderStrip({"F3", "--seed", "2"}), reference));
}

// Every frame of the sheet is drawn on the background asked for.
TEST(FilmstripTest, BackgroundOptionClearsEveryFrameToIt) {
  const struct {
    const char* name;
    uint8_t level;
  } grounds[] = {{"black", 0}, {"white", 255}};
  for (const auto& ground : grounds) {
    const Picture sheet =
        renderStrip({"F4", "--times", "0.3,0.6", "--shrink", "4", "--background", ground.name});
    ASSERT_TRUE(sheet.Valid()) << ground.name;
    size_t matching = 0;
    for (size_t i = 0; i + 3 < sheet.Rgba.size(); i += 4) {
      // Adds 1 for a pixel whose red, green and blue all equal the ground exactly; alpha is left
      // out. Any pixel the effect has tinted does not count.
      matching += sheet.Rgba[i] == ground.level && sheet.Rgba[i + 1] == ground.level &&
                  sheet.Rgba[i + 2] == ground.level;
    }
    // Two frames hold 98,304 pixels, and more than 80,000 must be untouched ground. One cleared
    // frame has only 49,152, so it could not reach that number alone.
    EXPECT_GT(matching, 2u * 40000) << ground.name << ": two frames of 256 x 192, mostly ground";
  }
}

// 10,000 pixels: one may be more than 2 apart, none more than the step.
TEST(FilmstripTest, StripsLookAlikeAllowsOnlyRoundingDifferences) {
  // The size is chosen so that the allowance of one pixel in 10,000 is exactly one pixel here. The
  // single-pixel rows then test the step, and the row with two pixels tests the count.
  const Picture grey(100, 100, 128, 128, 128);
  struct Case {
    const char* what;
    int pixels, change;
    bool alike;
  };
  const Case cases[] = {
      {"every pixel one level brighter", 10000, 1, true},
      {"every pixel two levels brighter", 10000, 2, true},
      {"every pixel three levels brighter", 10000, 3, false},
      {"one pixel three levels darker", 1, -3, true},
      {"two pixels three levels darker", 2, -3, false},
      {"one pixel at the step", 1, kStripStep, true},
      {"one pixel beyond the step", 1, kStripStep + 1, false},
      {"one pixel far off", 1, -100, false},
  };
  for (const Case& c : cases) {
    Picture changed = grey;
    // Walks the picture row by row: i = 250 is column 50 of row 2, and a count of 10000 reaches
    // every pixel. Changing blue alone is enough, since one channel beyond the tolerance marks the
    // whole pixel.
    for (int i = 0; i < c.pixels; ++i) {
      uint8_t& blue = changed.At(i % 100, i / 100)[2];
      blue = static_cast<uint8_t>(blue + c.change);
    }
    EXPECT_EQ(static_cast<bool>(StripsLookAlike(changed, grey)), c.alike) << c.what;
  }
  // Same colour and width, one row fewer, so the size alone must make the comparison fail.
  EXPECT_FALSE(StripsLookAlike(Picture(100, 99, 128, 128, 128), grey)) << "another size";
}

TEST(FilmstripTest, ComparisonCountsPixelsWithAChannelBeyondTheTolerance) {
  const Picture grey(4, 2, 128, 128, 128);
  struct Case {
    const char* what;
    int x, y, channel, change;
    size_t differing;
    int largest;
  };
  // Largest reports the biggest change even when it is tolerated: red +2 counts no differing pixel
  // but gives 2. Blue +3 turns 128 into 131, beyond the tolerance of 2, and counts one. A change
  // of alpha appears in neither number.
  const Case cases[] = {
      {"unchanged", 0, 0, 0, 0, 0, 0},
      {"red +2 is within", 1, 0, 0, 2, 0, 2},
      {"green -2 is within", 1, 1, 1, -2, 0, 2},
      {"blue +3 is beyond", 3, 1, 2, 3, 1, 3},
      {"red -100 is beyond", 2, 0, 0, -100, 1, 100},
      {"alpha is not shown", 0, 1, 3, -100, 0, 0},
  };
  for (const Case& c : cases) {
    Picture changed = grey;
    changed.At(c.x, c.y)[c.channel] =
        static_cast<uint8_t>(changed.At(c.x, c.y)[c.channel] + c.change);
    const PictureDifference d = ComparePictures(changed, grey, kTolerance);
    EXPECT_TRUE(d.SameSize) << c.what;
    EXPECT_EQ(d.Pixels, 8u) << c.what;
    EXPECT_EQ(d.Differing, c.differing) << c.what;
    EXPECT_EQ(d.Largest, c.largest) << c.what;
  }
  EXPECT_FALSE(ComparePictures(Picture(4, 3, 128, 128, 128), grey, kTolerance).SameSize);
  // Two empty pictures do not count as the same size, so a failed render compared with a failed
  // load cannot pass as a match.
  EXPECT_FALSE(ComparePictures(Picture(), Picture(), kTolerance).SameSize);
}

TEST(FilmstripTest, ArgumentsAreReadWithTheirDefaults) {
  // One options object serves all the parses below, so each must put back the defaults instead of
  // keeping what the previous command line set.
  FilmstripOptions options;
  std::string error;
  ASSERT_TRUE(ParseFilmstripArguments({"F3"}, options, error)) << error;
  EXPECT_EQ(options.Key, 3);
  EXPECT_FALSE(options.Number.has_value());
  EXPECT_EQ(options.Seed, 1u);
  // Vectors of double compare exactly, so each time must be the very value the literal gives. The
  // default is nine frames, 0.3 s apart.
  EXPECT_EQ(options.Times, (std::vector<double>{0.1, 0.4, 0.7, 1.0, 1.3, 1.6, 1.9, 2.2, 2.5}));
  EXPECT_EQ(DefaultFilmstripPath(options), "out/filmstrip/F3.png");
  EXPECT_EQ(options.Ground, Background::Grey);

  ASSERT_TRUE(ParseFilmstripArguments({"f1", "-7", "--seed", "42", "--times", "0:0.5:0.25", "--fps",
                                       "30", "--shrink", "1", "--columns", "2", "--out", "a.png"},
                                      options, error))
      << error;
  // The key may be in lower case, and the second word is read as the number although its minus
  // sign makes it look like an option.
  EXPECT_EQ(options.Key, 1);
  EXPECT_EQ(options.Number, -7);
  EXPECT_EQ(options.Seed, 42u);
  EXPECT_EQ(options.Times, (std::vector<double>{0, 0.25, 0.5}));
  EXPECT_EQ(options.FramesPerSecond, 30);
  EXPECT_EQ(options.Shrink, 1);
  EXPECT_EQ(options.Columns, 2);
  EXPECT_EQ(options.Output, "a.png");
  // The default path is built from the key and number and takes no notice of --out, which was set
  // to a.png. The double dash is the separator followed by the sign of -7.
  EXPECT_EQ(DefaultFilmstripPath(options), "out/filmstrip/F1--7.png");

  ASSERT_TRUE(ParseFilmstripArguments({"F2", "98", "--times", "0.2,1,1.5"}, options, error));
  EXPECT_EQ(options.Number, 98);
  EXPECT_EQ(options.Times, (std::vector<double>{0.2, 1, 1.5}));
  EXPECT_FALSE(options.Distance || options.Turn || options.Tilt || options.Fit);
  EXPECT_FALSE(options.Baking());

  ASSERT_TRUE(ParseFilmstripArguments({"F4", "--distance", "12.5", "--turn", "-90", "--tilt", "-0"},
                                      options, error))
      << error;
  EXPECT_EQ(options.Distance, 12.5);
  EXPECT_EQ(options.Turn, -90);
  EXPECT_EQ(options.Tilt, 0);
  // Negative zero compares equal to 0, so the check above cannot tell them apart; only the sign
  // bit shows that "-0" was stored as plain zero.
  EXPECT_FALSE(std::signbit(*options.Tilt));

  ASSERT_TRUE(ParseFilmstripArguments({"burst.toml", "--fit", "--sheet", "8x4", "--frame-size",
                                       "128", "--frames", "out/f", "--out", "fire.PNG"},
                                      options, error))
      << error;
  EXPECT_TRUE(options.Fit);
  // Asking for a sheet or for separate frames turns the run into a bake. The output name fire.PNG
  // also shows that its extension may be in capitals.
  EXPECT_TRUE(options.Baking());
  EXPECT_EQ(options.SheetColumns, 8);
  EXPECT_EQ(options.SheetRows, 4);
  EXPECT_EQ(options.FrameSize, 128);
  EXPECT_EQ(options.FramesFolder, "out/f");
  EXPECT_TRUE(options.Times.empty()) << "a bake spreads its frames over the effect's life";

  ASSERT_TRUE(
      ParseFilmstripArguments({"F3", "--frames", "f", "--times", "0:1:0.25"}, options, error))
      << error;
  // The parse before set 128 and 8x4. Getting 256 and 0 here shows that neither is carried over to
  // a command line that does not name them.
  EXPECT_EQ(options.FrameSize, 256);
  EXPECT_EQ(options.SheetColumns, 0);
  ASSERT_TRUE(ParseFilmstripArguments({"F3", "--sheet", "2x2"}, options, error)) << error;
  // A baked sheet has its own default folder, so it does not overwrite the contact sheet of the
  // same key in out/filmstrip.
  EXPECT_EQ(DefaultFilmstripPath(options), "out/sheet/F3.png");

  for (const char* ground : {"grey", "black", "white", "checker"}) {
    ASSERT_TRUE(ParseFilmstripArguments({"F4", "--background", ground}, options, error)) << error;
    // Reads each name and prints it back, so the parser and BackgroundName must agree on the
    // spelling.
    EXPECT_STREQ(BackgroundName(options.Ground), ground);
  }
}

TEST(FilmstripTest, BadArgumentsAreRefusedWithAReason) {
  // Many rows sit just past a limit or break one rule. 4294967296 is one more than 32 unsigned
  // bits hold, 0:30:0.01 would ask for 3,001 frames, and a 2x2 sheet has four cells for the five
  // times given. Times must rise strictly, so 0.5,0.5 is refused as well as 0.5,0.4. --shrink and
  // --columns are refused together with --sheet, and --frame-size is refused without a bake.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"F5"},
      {"F0"},
      {"G3"},
      {"F3", "47"},
      {"F1", "4x"},
      {"F1", "99999999999"},
      {"F1", "47", "48"},
      {"F3", "--seed"},
      {"F3", "--seed", "-1"},
      {"F3", "--seed", "4294967296"},
      {"F3", "--fps", "0"},
      {"F3", "--shrink", "9"},
      {"F3", "--columns", "0"},
      {"F3", "--times", ""},
      {"F3", "--times", "0.5,0.4"},
      {"F3", "--times", "0.5,0.5"},
      {"F3", "--times", "-0.1"},
      {"F3", "--times", "nan"},
      {"F3", "--times", "31"},
      {"F3", "--times", "0.1,,0.2"},
      {"F3", "--times", "1:0:0.1"},
      {"F3", "--times", "0:1:0"},
      {"F3", "--times", "0:1"},
      {"F3", "--times", "0:1:0.1:2"},
      {"F3", "--times", "0:30:0.01"},
      {"F3", "--out"},
      {"F3", "--frames", "3"},
      {"F3", "--bogus", "1"},
      {"F3", "--distance", "0.05"},
      {"F3", "--distance", "inf"},
      {"F3", "--distance", "far"},
      {"F3", "--turn", "361"},
      {"F3", "--tilt", "90"},
      {"F3", "--tilt", "-90"},
      {"F3", "--fit", "--distance", "40"},
      {"F3", "--sheet", "8"},
      {"F3", "--sheet", "0x4"},
      {"F3", "--sheet", "8x65"},
      {"F3", "--sheet", "8x4x2"},
      {"F3", "--sheet", "8x4", "--frame-size", "7"},
      {"F3", "--sheet", "8x4", "--frame-size", "769"},
      {"F3", "--sheet", "64x16", "--frame-size", "256"},  // 16384 x 4096: past the loader
      {"F3", "--sheet", "2x2", "--times", "0.1,0.2,0.3,0.4,0.5"},
      {"F3", "--sheet", "8x4", "--shrink", "1"},
      {"F3", "--sheet", "8x4", "--columns", "4"},
      {"F3", "--sheet", "8x4", "--out", "fire.txt"},
      {"F3", "--frame-size", "128"},
      {"F3", "--frames", ""},
      {"F3", "--frames", "f", "--times", "0.5", "--out", "f.png"},
      {"F3", "--background"},
      {"F3", "--background", "blue"},
      {"F3", "--background", "Black"},
      {"F3", "--sheet", "2x2", "--background", "black"},
  };
  for (const auto& words : cases) {
    // Only labels a failure with the command line it came from; the first row has no words and so
    // an empty label.
    std::string joined;
    for (const auto& w : words) joined += w + " ";
    // Made anew for each row, so that a message left by an earlier refusal cannot satisfy the
    // check that this one gave a reason.
    FilmstripOptions options;
    std::string error;
    EXPECT_FALSE(ParseFilmstripArguments(words, options, error)) << joined;
    EXPECT_FALSE(error.empty()) << joined;
  }
}

}  // namespace
