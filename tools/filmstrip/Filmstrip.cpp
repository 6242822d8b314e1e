/*
 * Turns command words into one FilmstripOptions and renders an effect's chosen moments as a single
 * labelled picture. ParseFilmstripArguments walks the words once, handing each to parseOption or
 * parsePositional, and leaves rules between options to checkCombinations, which needs them all
 * read. RenderFilmstrip then loads the effect, settles the times, optionally fits the camera, and
 * plays the run with two callbacks: one takes a frame at each moment, the other draws the words
 * while the GL context still lives. The two halves share nothing but the options. Failures travel
 * back as false with a sentence in error, so a helper that returns false must have filled it or
 * leave that to its caller.
 */
#include "tools/filmstrip/Filmstrip.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

#include "effects/EffectDescription.h"
#include "texture/TGLTexture.h"
#include "tools/filmstrip/ContactSheet.h"
#include "tools/filmstrip/EffectRun.h"
#include "tools/filmstrip/Framing.h"
#include "tools/filmstrip/Labels.h"
#include "tools/filmstrip/OffscreenScene.h"

namespace {

// The messages of parseRange and parseList spell this limit out as 30, so they must change with
// it.
constexpr double kLongestSeconds = 30;  // every effect is over long before
// Also written as 100 in the messages for --times.
constexpr size_t kMostFrames = 100;
constexpr int kMostSheetSide = 64;       // frames in a row or a column: a flipbook's most
constexpr int kFewestFramePixels = 8;    // a side of a baked frame
constexpr int kMostFramePixels = 768;    // the centre square of the 1024 x 768 frame, unscaled
// The message of parseTarget repeats this number by hand.
constexpr double kMostTarget = 1000000;  // units from the origin along each axis

// Accepts the text only when from_chars consumes all of it: "12x" stops at the x and is refused,
// as are an empty text, a leading space and a leading plus. For a double, from_chars also reads
// "inf" and "nan", so callers that need a finite number must check that themselves.
template <typename T>
bool parseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, value);
  return problem == std::errc() && stop == end;
}

// Both bounds are allowed. value may already hold the parsed number when this returns false for
// being out of range, so callers copy it into the options only on success.
bool parseWhole(std::string_view text, long low, long high, long& value) {
  return parseNumber(text, value) && value >= low && value <= high;
}

// Also reads the STEP of a range, so a step obeys the same limit of 30 seconds as a moment does.
bool parseSeconds(std::string_view text, double& seconds) {
  if (!parseNumber(text, seconds)) return false;
  seconds += 0.0;  // -0 becomes 0, not a caption of "-0.0 s"
  return std::isfinite(seconds) && seconds >= 0 && seconds <= kLongestSeconds;
}

// Sums of steps like 0.1 + 0.3 k land near, not on, the decimal value meant.
double roundToMicroseconds(double seconds) {
  // Whole microseconds are far finer than a frame of the clock, whose fastest rate is 240 a
  // second.
  return std::round(seconds * 1e6) / 1e6;
}

// Reads FROM:TO:STEP with both ends included, and appends the moments to times.
bool parseRange(std::string_view text, std::vector<double>& times, std::string& error) {
  const size_t first = text.find(':');
  // With a single colon this finds nothing, and the test below refuses the text before any piece
  // is cut from it.
  const size_t second = text.find(':', first + 1);
  double from = 0, to = 0, step = 0;
  // The order matters: the colons are counted first, so the substr calls work on real positions,
  // and the step is known to be above 0 before the division that follows.
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos ||
      !parseSeconds(text.substr(0, first), from) ||
      !parseSeconds(text.substr(first + 1, second - first - 1), to) ||
      !parseSeconds(text.substr(second + 1), step) || step <= 0 || to < from) {
    error = "--times FROM:TO:STEP wants seconds from 0 to 30 with FROM <= TO and STEP > 0";
    return false;
  }
  // The small addition keeps the last moment when the division lands just under a whole number.
  // For 0.1:2.5:0.3 the quotient is about 8, and a result such as 7.9999999999 must still give 9
  // frames, not 8.
  const double count = std::floor((to - from) / step + 1e-9) + 1;
  // Compared while still a double: a tiny step can give a count far beyond an int, and the cast
  // below is sound only once the count is at most 100.
  if (count > kMostFrames) {
    error = "--times gives more than 100 frames";
    return false;
  }
  // Each moment is worked out from its index rather than by adding the step repeatedly, so
  // rounding errors do not build up along the range.
  for (int i = 0; i < static_cast<int>(count); ++i) {
    times.push_back(roundToMicroseconds(from + i * step));
  }
  return true;
}

// Takes one piece per turn up to the next comma. An empty piece is no number, so "0.1,,0.5" and a
// trailing comma are both refused.
bool parseList(std::string_view text, std::vector<double>& times, std::string& error) {
  while (true) {
    const size_t comma = text.find(',');
    double seconds = 0;
    if (!parseSeconds(text.substr(0, comma), seconds)) {
      error = "--times wants seconds from 0 to 30, separated by commas";
      return false;
    }
    // Equal times are refused too. Unlike a range, a list keeps its values exactly as parsed,
    // without rounding to microseconds.
    if (!times.empty() && seconds <= times.back()) {
      error = "--times must go forwards: each time later than the one before";
      return false;
    }
    times.push_back(seconds);
    // Tested after the push, so 100 times pass and the 101st is refused.
    if (times.size() > kMostFrames) {
      error = "--times gives more than 100 frames";
      return false;
    }
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// A colon anywhere selects the range form. Clearing first makes a second --times replace the
// first; otherwise parseList would compare its first time with the last one of the earlier list.
bool parseTimes(std::string_view text, std::vector<double>& times, std::string& error) {
  times.clear();
  return text.find(':') != std::string_view::npos ? parseRange(text, times, error)
                                                  : parseList(text, times, error);
}

// Takes either case of the letter. "F12" fails on its length and "F5" on its range; key is written
// only on success.
bool parseKey(std::string_view word, int& key) {
  long number = 0;
  if (word.size() != 2 || (word[0] != 'F' && word[0] != 'f')) return false;
  if (!parseWhole(word.substr(1), 1, 4, number)) return false;
  key = static_cast<int>(number);
  return true;
}

// An option's value: the next word, which must exist.
bool takeValue(const std::vector<std::string>& words, size_t& i, std::string_view& value,
               std::string& error) {
  // Moves i onto the value, so the loop in ParseFilmstripArguments does not read that word again.
  // This is also why "--turn -30" works: the value never reaches isOption. The view points into
  // words, which must outlive it.
  if (i + 1 >= words.size()) {
    error = words[i] + " needs a value";
    return false;
  }
  value = words[++i];
  return true;
}

// A whole-number option with inclusive bounds. Its message is built from these fields, as "--fps
// wants frames a second from 10 to 240".
struct WholeOption {
  const char* Name;
  long Low;
  long High;
  const char* Meaning;
};

bool parseWholeOption(const WholeOption& option, std::string_view value, long& number,
                      std::string& error) {
  if (parseWhole(value, option.Low, option.High, number)) return true;
  error = std::string(option.Name) + " wants " + option.Meaning + " from " +
          std::to_string(option.Low) + " to " + std::to_string(option.High);
  return false;
}

// Unlike WholeOption, the range in the message is part of Wants, so Low and High must be kept in
// step with that text.
struct DecimalOption {
  const char* Name;
  double Low;
  double High;
  bool Open;  // the bounds themselves are refused
  const char* Wants;
};

// Sets number only on success. The optional then tells an option that was given from one left
// alone, which checkCombinations and title rely on.
bool parseDecimalOption(const DecimalOption& option, std::string_view value,
                        std::optional<double>& number, std::string& error) {
  double parsed = 0;
  if (parseNumber(value, parsed) && std::isfinite(parsed) &&
      (option.Open ? parsed > option.Low && parsed < option.High
                   : parsed >= option.Low && parsed <= option.High)) {
    number = parsed + 0.0;  // -0 is 0
    return true;
  }
  error = std::string(option.Name) + " wants " + option.Wants;
  return false;
}

// "X,Y,Z": three finite numbers of units.
bool parseTarget(std::string_view value, FilmstripOptions& options, std::string& error) {
  // Filled locally, so a target that fails on its second or third number leaves options.Target as
  // it was.
  std::array<double, 3> target{};
  for (size_t i = 0; i < 3; ++i) {
    // The first two numbers end at a comma and the third takes all that remains. "1,2,3,4"
    // therefore fails, as "3,4" is not one number.
    const size_t comma = i < 2 ? value.find(',') : value.size();
    if (comma == std::string_view::npos || !parseNumber(value.substr(0, comma), target[i]) ||
        !std::isfinite(target[i]) || std::abs(target[i]) > kMostTarget) {
      error = "--target wants X,Y,Z: three numbers of units from -1000000 to 1000000, as 0,4,0";
      return false;
    }
    target[i] += 0.0;  // -0 is 0
    value.remove_prefix(i < 2 ? comma + 1 : comma);
  }
  options.Target = target;
  return true;
}

// "8x4": columns by rows.
bool parseSheet(std::string_view value, FilmstripOptions& options, std::string& error) {
  // Split at the first x: "8x4x2" leaves "4x2" for the rows, which parseWhole refuses.
  const size_t by = value.find('x');
  long columns = 0, rows = 0;
  if (by == std::string_view::npos ||
      !parseWhole(value.substr(0, by), 1, kMostSheetSide, columns) ||
      !parseWhole(value.substr(by + 1), 1, kMostSheetSide, rows)) {
    error =
        "--sheet wants COLUMNSxROWS, each from 1 to " + std::to_string(kMostSheetSide) + ", as 8x4";
    return false;
  }
  options.SheetColumns = static_cast<int>(columns);
  options.SheetRows = static_cast<int>(rows);
  return true;
}

// Reads the option at words[i] and, when it takes a value, leaves i on that value. Limits that
// depend on other options wait for checkCombinations.
bool parseOption(const std::vector<std::string>& words, size_t& i, FilmstripOptions& options,
                 std::string& error) {
  const std::string& name = words[i];
  std::string_view value;
  long number = 0;
  // Checked before a value is taken, so a mistyped option is reported as unknown rather than as
  // lacking a value. A name listed here needs its own branch below, since whatever falls through
  // to the end is stored as the output path.
  static const std::set<std::string_view> kTakingValues = {
      "--seed", "--fps",        "--shrink", "--columns",   "--frame-size", "--distance",
      "--turn", "--tilt",       "--sheet",  "--times",     "--frames",     "--out",
      "-o",     "--background", "--target", "--crossfade", "--seam-limit"};
  // The nested conditional picks the member itself, not its value, so the assignment sets the one
  // flag named.
  if (name == "--fit" || name == "--loop" || name == "--premultiplied") {
    (name == "--fit"    ? options.Fit
     : name == "--loop" ? options.Loop
                        : options.Premultiplied) = true;
    return true;
  }
  if (name == "--no-playback") {
    options.PlayBack = false;
    return true;
  }
  if (!kTakingValues.count(name)) {
    error = "unknown option " + name;
    return false;
  }
  if (!takeValue(words, i, value, error)) return false;
  if (name == "--seed") {
    // The comma expression stores the number only after a successful parse and then yields true.
    // Without it, the assigned value would be the result, and --seed 0 would count as a failure.
    return parseWholeOption({"--seed", 0, 4294967295L, "a seed"}, value, number, error) &&
           (options.Seed = static_cast<uint32_t>(number), true);
  }
  if (name == "--fps") {
    return parseWholeOption({"--fps", 10, 240, "frames a second"}, value, number, error) &&
           (options.FramesPerSecond = static_cast<int>(number), true);
  }
  if (name == "--shrink") {
    return parseWholeOption({"--shrink", 1, 8, "a divisor"}, value, number, error) &&
           (options.Shrink = static_cast<int>(number), true);
  }
  if (name == "--columns") {
    return parseWholeOption({"--columns", 1, 100, "a number of columns"}, value, number, error) &&
           (options.Columns = static_cast<int>(number), true);
  }
  if (name == "--frame-size") {
    return parseWholeOption({"--frame-size", kFewestFramePixels, kMostFramePixels, "pixels a side"},
                            value, number, error) &&
           (options.FrameSize = static_cast<int>(number), true);
  }
  if (name == "--distance") {
    return parseDecimalOption({"--distance", 0.1, 1000000, false, "units from 0.1 to 1000000"},
                              value, options.Distance, error);
  }
  if (name == "--turn") {
    return parseDecimalOption({"--turn", -360, 360, false, "degrees from -360 to 360"}, value,
                              options.Turn, error);
  }
  if (name == "--tilt") {
    return parseDecimalOption(
        {"--tilt", -90, 90, true, "degrees above the horizontal, more than -90 and less than 90"},
        value, options.Tilt, error);
  }
  if (name == "--crossfade") {
    // Only a coarse bound, 4095 for the largest sheet; checkCombinations holds the blend to half
    // the frames of the actual sheet.
    return parseWholeOption(
               {"--crossfade", 1, kMostSheetSide * kMostSheetSide - 1, "a number of frames"}, value,
               number, error) &&
           (options.Crossfade = static_cast<int>(number), true);
  }
  if (name == "--seam-limit") {
    // MostSeam is a plain double with a default, so the value passes through a local optional
    // first.
    std::optional<double> limit;
    if (!parseDecimalOption({"--seam-limit", 0.1, 100, false,
                             "times the mean change between neighbouring frames, from 0.1 to 100"},
                            value, limit, error)) {
      return false;
    }
    options.MostSeam = *limit;
    return true;
  }
  if (name == "--sheet") return parseSheet(value, options, error);
  if (name == "--target") return parseTarget(value, options, error);
  if (name == "--background") {
    if (ParseBackground(value, options.Ground)) return true;
    error = "--background wants grey, black, white or checker";
    return false;
  }
  if (name == "--times") return parseTimes(value, options.Times, error);
  if (name == "--frames") {
    // An empty FramesFolder means that no frame files are wanted, and Baking() would read it that
    // way.
    if (value.empty()) {
      error = "--frames wants a folder";
      return false;
    }
    options.FramesFolder = value;
    return true;
  }
  options.Output = value;  // --out, -o
  return true;
}

// Ignores case, so "A.PNG" passes. A bare ".png" has no name before the extension and is refused.
bool endsWithPng(std::string_view path) {
  if (path.size() <= 4) return false;
  std::string extension(path.substr(path.size() - 4));
  // tolower is undefined for negative values, which bytes above 127 can be where char is signed;
  // hence the cast to unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png";
}

// Options that each make sense but not together, found once every word is read.
bool checkCombinations(const std::set<std::string>& given, FilmstripOptions& options,
                       std::string& error) {
  if (options.Fit && options.Distance) {
    error = "--fit chooses the distance itself: give --fit or --distance, not both";
    return false;
  }
  if (options.Fit && options.Target) {
    error = "--fit aims at the middle of what is drawn: give --fit or --target, not both";
    return false;
  }
  if (!options.Output.empty() && !endsWithPng(options.Output)) {
    error = options.SheetColumns > 0
                ? "--out of a sheet must end in .png: the note that plays it goes beside it in "
                  "NAME.txt"
                : "--out must end in .png: the tool writes PNG pictures";
    return false;
  }
  if (!options.Baking()) {
    // Asks given rather than the options, because a typed --frame-size 256 leaves the same value
    // as the default.
    for (const char* bakeOnly : {"--frame-size", "--loop", "--premultiplied", "--crossfade",
                                 "--seam-limit", "--no-playback"}) {
      if (given.count(bakeOnly)) {
        error = std::string(bakeOnly) + " is a baked sheet's: it goes with --sheet or --frames";
        return false;
      }
    }
    return true;
  }
  for (const char* loopOnly : {"--crossfade", "--seam-limit"}) {
    if (given.count(loopOnly) && !options.Loop) {
      error = std::string(loopOnly) + " is a loop's: it goes with --loop";
      return false;
    }
  }
  // An 8x4 sheet has 32 places: a crossfade of 16 passes, while 17 gives 34 and is refused. For an
  // odd number of places, the limit in the message rounds down.
  const int places = options.SheetColumns > 0 ? options.SheetColumns * options.SheetRows : 16;
  if (options.Crossfade > 0 && 2 * options.Crossfade > places) {
    error = "--crossfade " + std::to_string(options.Crossfade) + " blends more than half of the " +
            std::to_string(places) + " frames of the round; at most " + std::to_string(places / 2);
    return false;
  }
  if (options.Loop && !options.Times.empty()) {
    error = "--loop chooses the times itself (one round, once steady): give --loop or --times";
    return false;
  }
  for (const char* stripOnly : {"--shrink", "--columns"}) {
    if (given.count(stripOnly)) {
      error = std::string(stripOnly) +
              " lays out a filmstrip; a baked sheet is laid out by --sheet COLUMNSxROWS";
      return false;
    }
  }
  if (given.count("--background")) {
    error = "--background is a filmstrip's: baked frames have a transparent background";
    return false;
  }
  if (options.SheetColumns == 0 && !options.Output.empty()) {
    error = "--out names a sheet's file; --frames alone writes only the frame files";
    return false;
  }
  // A sheet can spread its frames over the effect's life, but frame files alone have no count to
  // go by. As --loop refuses --times above, a loop always comes with --sheet.
  if (options.SheetColumns == 0 && options.Times.empty()) {
    error = "--frames alone needs --times to know which frames to write (or --sheet)";
    return false;
  }
  const int cells = options.SheetColumns * options.SheetRows;
  // Fewer times than places are accepted. With no sheet, cells is 0 and the test is skipped.
  if (cells > 0 && static_cast<int>(options.Times.size()) > cells) {
    error = "--times gives " + std::to_string(options.Times.size()) + " frames, more than the " +
            std::to_string(cells) + " places of the sheet";
    return false;
  }
  // 64 bits are needed for the product: 64 frames of 768 pixels make 49152 a side, and 49152 x
  // 49152 is 2415919104, more than an int holds. With no sheet both sides are 0 and the test
  // passes.
  const int64_t width = int64_t{options.SheetColumns} * options.FrameSize;
  const int64_t height = int64_t{options.SheetRows} * options.FrameSize;
  if (width * height > TGLTexture::MaxPixels) {
    error = "the sheet would be " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; a picture the program loads has at most 16777216 (4096 x 4096, or any "
            "shape of that area)";
    return false;
  }
  return true;
}

// Judges the name alone and, unlike the .png test, minds the case; the file is opened only when a
// run loads it.
bool isEffectFile(std::string_view word) {
  constexpr std::string_view kExtension = ".toml";
  return word.size() > kExtension.size() &&
         word.substr(word.size() - kExtension.size()) == kExtension;
}

// position counts the words that are not options, so options may stand between the key and its
// number.
bool parsePositional(std::string_view word, size_t position, FilmstripOptions& options,
                     std::string& error) {
  if (position == 0) {
    if (parseKey(word, options.Key)) return true;
    if (isEffectFile(word)) {
      // Key 0 marks an effect file and makes the test below refuse a number after it.
      options.Key = 0;
      options.EffectFile = word;
      return true;
    }
    error = "the first word names the effect's key (F1, F2, F3 or F4) or an effect file (.toml)";
    return false;
  }
  int32_t number = 0;
  // Parsed as an int32_t, so a number beyond that type's range is refused rather than wrapped.
  if (position == 1 && (options.Key == 1 || options.Key == 2) && parseNumber(word, number)) {
    options.Number = number;
    return true;
  }
  error = position == 1 && (options.Key == 1 || options.Key == 2)
              ? "the number after F1 or F2 must be a whole number"
              : "unexpected word " + std::string(word) + " (a number goes only after F1 or F2)";
  return false;
}

// A word starting with '-' is an option, except a negative number after F1 or F2.
bool isOption(std::string_view word, size_t positional) {
  // After F1, "-47" is the number and "-o" still an option. A lone "-" counts as a plain word.
  if (word.size() < 2 || word[0] != '-') return false;
  return !(positional == 1 && std::isdigit(static_cast<unsigned char>(word[1])));
}

// One to three decimals: "0.1 s", "2.0 s", "1.25 s".
std::string caption(double seconds) {
  char text[32];
  // Trailing zeros are then dropped down to the one after the point: "1.250" becomes "1.25" and
  // "2.000" stops at "2.0". Times are shown to the millisecond, so 0.0004 reads "0.0 s".
  std::snprintf(text, sizeof text, "%.3f", seconds);
  std::string shown = text;
  while (shown.back() == '0' && shown[shown.size() - 2] != '.') shown.pop_back();
  return shown + " s";
}

// "F3", or "F1 47" with a chosen number; separator between the two. An effect file goes by
// its name without the folder.
std::string keyName(const FilmstripOptions& options, char separator) {
  // The separator also chooses the form of a file's name: with a space, for the title,
  // "fx/spark.toml" gives "spark.toml"; with a dash, for the output path, it gives "spark".
  if (!options.EffectFile.empty()) {
    const std::filesystem::path file(options.EffectFile);
    return separator == ' ' ? file.filename().string() : file.stem().string();
  }
  std::string name = "F";
  name += std::to_string(options.Key);
  if (options.Number) {
    name += separator;
    name += std::to_string(*options.Number);
  }
  return name;
}

std::string title(const FilmstripOptions& options) {
  // Indexed by Key, which must be 1 to 4 here; the empty first entry keeps the numbers aligned,
  // and an effect file does not look in the table.
  static constexpr const char* kEffects[] = {"", "number, red", "number, green", "burst",
                                             "sparkle"};
  const std::string effect = options.EffectFile.empty()
                                 ? keyName(options, ' ') + " (" + kEffects[options.Key] + ")"
                                 : keyName(options, ' ');
  std::string line = effect + "   seed " + std::to_string(options.Seed) + "   " +
                     std::to_string(options.FramesPerSecond) + " frames a second";
  // One chosen setting is enough to print all three, with the program's starting values standing
  // in for those not given.
  if (options.Distance || options.Turn || options.Tilt || options.Target) {
    char camera[96];
    std::snprintf(camera, sizeof camera, "   camera %.4g units, turn %.4g, tilt %.4g",
                  DistanceUnits(options), TurnDegrees(options), TiltDegrees(options));
    line += camera;
  }
  if (options.Target) {
    char target[96];
    std::snprintf(target, sizeof target, " at %.3g,%.3g,%.3g", (*options.Target)[0],
                  (*options.Target)[1], (*options.Target)[2]);
    line += target;
  }
  if (options.Ground != Background::Grey)
    line += std::string("   on ") + BackgroundName(options.Ground);
  return line;
}

}  // namespace

std::vector<double> DefaultFilmstripTimes() {
  std::vector<double> times;
  // Nine moments, the last 0.1 + 0.3 x 8 = 2.5, the same as the range 0.1:2.5:0.3 gives.
  for (int i = 0; i <= 8; ++i) times.push_back(roundToMicroseconds(0.1 + 0.3 * i));
  return times;
}

// Defaults and limits are written out by hand here and must follow FilmstripOptions and the bounds
// in parseOption.
std::string FilmstripUsage() {
  return "usage: filmstrip KEY [NUMBER] [options]\n"
         "       filmstrip FILE.toml [options]\n"
         "  KEY            F1, F2 (a number, red or green), F3 (burst) or F4 (sparkle)\n"
         "  FILE.toml      an effect file, as F5 to F12 play it\n"
         "  NUMBER         F1 and F2 only: the number to show instead of a drawn one\n"
         "  --seed N       the generator's seed before the key (default 1)\n"
         "  --times LIST   seconds after the key, as 0.1,0.5,0.9 or FROM:TO:STEP\n"
         "                 (default 0.1:2.5:0.3; a bake: evenly over the effect's life)\n"
         "  --fps N        frames a second of the hand-stepped clock (default 60)\n"
         "  --shrink N     show each 1024 x 768 frame at 1/N of its size (default 2)\n"
         "  --columns N    frames per row (default 3)\n"
         "  --background B the frames' background: grey (default), black, white or checker\n"
         "  --out FILE     the PNG to write (default out/filmstrip/KEY[-NUMBER].png, or\n"
         "                 out/filmstrip/NAME.png for NAME.toml; out/sheet/ for a sheet)\n"
         "framing (the orbit camera, which looks at the effect's origin unless told):\n"
         "  --distance D   units from the point looked at, 0.1 to 1000000 (default 30)\n"
         "  --turn DEG     degrees about the vertical axis, from +Z towards +X (default 20)\n"
         "  --tilt DEG     degrees above the horizontal, inside -90 to 90 (default 40)\n"
         "  --target X,Y,Z the point the camera looks at (default 0,0,0)\n"
         "  --fit          runs the effect once, looks at the middle of what its particles\n"
         "                 draw over the chosen times (far strays let go, and said) and\n"
         "                 sets the distance at which that fills the frame\n"
         "baking (the effect alone on a transparent background, without the cubes):\n"
         "  --sheet CxR    a sprite sheet of C columns by R rows of frames, read left to\n"
         "                 right from the top row, and beside it NAME.txt, an effect file\n"
         "                 of one particle that plays the sheet back as the effect looked;\n"
         "                 an effect that adds light and covers: NAME-light.png and\n"
         "                 NAME-cover.png, and a particle for each. The note is played back\n"
         "                 against the live effect on grey, black, white and checker, and\n"
         "                 the differences printed\n"
         "  --frame-size N pixels a side of a baked frame, 8 to 768 (default 256): the\n"
         "                 centre square of the view, N pixels across\n"
         "  --loop         one round of a looping effect once it is steady, so that the last\n"
         "                 frame runs into the first; the seam is measured, and refused when\n"
         "                 more than twice the mean change between neighbouring frames\n"
         "  --crossfade N  with --loop: the last N frames blended into the frames that lead\n"
         "                 into the first, so the round closes without a jump (at most half\n"
         "                 the frames); the seam is measured after the blend\n"
         "  --seam-limit R with --loop: refuse a seam of more than R times the mean change\n"
         "                 between neighbouring frames, 0.1 to 100 (default 2)\n"
         "  --premultiplied the colours multiplied by their alpha, played with\n"
         "                 blend = \"premultiplied\"\n"
         "  --no-playback  does not play the note back against the live effect (which\n"
         "                 takes about as long as the bake again)\n"
         "  --frames DIR   the same frames as DIR/frame-001.png, frame-002.png ...\n"
         "                 (DIR/light/ and DIR/cover/ for two layers; alone it needs --times)\n";
}

bool ParseFilmstripArguments(const std::vector<std::string>& words, FilmstripOptions& options,
                             std::string& error) {
  // Starts from the defaults, so nothing from an earlier call survives. After a failure, options
  // may be partly filled and should not be used.
  options = FilmstripOptions{};
  size_t positional = 0;
  std::set<std::string> given;
  for (size_t i = 0; i < words.size(); ++i) {
    const bool option = isOption(words[i], positional);
    // Recorded before parseOption runs, since that call may move i on to the value.
    if (option) given.insert(words[i]);
    const bool ok = option ? parseOption(words, i, options, error)
                           : parsePositional(words[i], positional++, options, error);
    if (!ok) return false;
  }
  if (positional == 0) {
    error = "name the effect's key (F1, F2, F3 or F4) or an effect file (.toml)";
    return false;
  }
  if (!checkCombinations(given, options, error)) return false;
  // A bake keeps Times empty, which tells it to choose the moments itself.
  if (options.Times.empty() && !options.Baking()) options.Times = DefaultFilmstripTimes();
  return true;
}

std::string DefaultFilmstripPath(const FilmstripOptions& options) {
  // F1 with number 47 gives out/filmstrip/F1-47.png. Effect files of the same name in different
  // folders share one default path.
  return (options.Baking() ? "out/sheet/" : "out/filmstrip/") + keyName(options, '-') + ".png";
}

// sheet is assigned only at the very end, so a failure leaves the caller's picture untouched.
bool RenderFilmstrip(const FilmstripOptions& asked, Picture& sheet, std::string& error) {
  EffectDescription described;
  if (!LoadRunEffect(asked, described, error)) return false;
  // In order and without repeats: the clock must never go back.
  std::vector<double> times = asked.Times.empty() ? DefaultFilmstripTimes() : asked.Times;
  std::sort(times.begin(), times.end());
  // unique removes only neighbouring repeats, hence the sort first. Repeats can come from a range
  // whose step is under a microsecond, as rounding merges its moments.
  times.erase(std::unique(times.begin(), times.end()), times.end());
  // A copy, because asked is const; the fit, the title and the run all work from this one, so that
  // they agree on the camera.
  FilmstripOptions options = asked;
  if (options.Fit) {
    const double halfHeight = HalfViewTangent();
    // Multiplying first keeps the sum in double: 1024 / 768 in whole numbers would be 1 instead of
    // 4/3.
    const double halfWidth = halfHeight * OffscreenScene::kWidth / OffscreenScene::kHeight;
    ViewFit fit;
    if (!FitToEffect(options, described, times, halfWidth, halfHeight, error, &fit)) return false;
    if (const std::string strays = StraysNote(fit); !strays.empty())
      std::fprintf(stderr, "filmstrip: %s\n", strays.c_str());
  }
  // frames and shown grow together: shown[i] is the moment of frames[i], which writeWords needs
  // for its caption.
  std::vector<SheetFrame> frames;
  std::vector<double> shown;
  const auto capture = [&](OffscreenScene& rig, double seconds) {
    Picture frame(OffscreenScene::kWidth, OffscreenScene::kHeight, rig.CaptureFrame());
    // Shrunk at once, so the full-size pictures do not pile up over as many as 100 moments. The
    // caption stays empty until writeWords fills it.
    frames.push_back({Shrink(frame, options.Shrink), Picture()});
    shown.push_back(seconds);
    return true;
  };
  // The words go on once every frame is taken, on the GL that drew them.
  Picture heading;
  // Passed to RunEffect as atEnd, because the context is gone once that call returns. It fills
  // heading and frames by reference, so both must be declared before the run.
  const auto writeWords = [&](OffscreenScene&) {
    heading = RenderLabel(title(options), kSheetInk, kSheetPaper);
    for (size_t i = 0; i < frames.size(); ++i) {
      frames[i].Caption = RenderLabel(caption(shown[i]), kSheetInk, kSheetPaper);
    }
  };
  RunLook look;
  look.Ground = options.Ground;
  if (!RunEffect(options, described, times, look, capture, error, writeWords)) return false;
  // Needs no GL: the frames and the words are plain pictures by now.
  sheet = MakeContactSheet(heading, frames, options.Columns);
  return true;
}
