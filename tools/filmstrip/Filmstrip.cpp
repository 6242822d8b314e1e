#include "tools/filmstrip/Filmstrip.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "effects/EffectDescription.h"
#include "effects/EffectRecipe.h"
#include "effects/FilePictures.h"
#include "effects/Emitter.h"
#include "maths/Numeric.h"
#include "maths/Vecteur.h"
#include "tools/filmstrip/ContactSheet.h"
#include "tools/filmstrip/OffscreenScene.h"

namespace {

constexpr double kLongestSeconds = 30;  // every effect is over long before
constexpr size_t kMostFrames = 100;
constexpr double kSameMoment = 1e-6;  // seconds: a requested time this near a frame is that frame

template <typename T>
bool parseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, value);
  return problem == std::errc() && stop == end;
}

bool parseWhole(std::string_view text, long low, long high, long& value) {
  return parseNumber(text, value) && value >= low && value <= high;
}

bool parseSeconds(std::string_view text, double& seconds) {
  if (!parseNumber(text, seconds)) return false;
  seconds += 0.0;  // -0 becomes 0, not a caption of "-0.0 s"
  return std::isfinite(seconds) && seconds >= 0 && seconds <= kLongestSeconds;
}

// Sums of steps like 0.1 + 0.3 k land near, not on, the decimal value meant.
double roundToMicroseconds(double seconds) {
  return std::round(seconds * 1e6) / 1e6;
}

bool parseRange(std::string_view text, std::vector<double>& times, std::string& error) {
  const size_t first = text.find(':');
  const size_t second = text.find(':', first + 1);
  double from = 0, to = 0, step = 0;
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos ||
      !parseSeconds(text.substr(0, first), from) ||
      !parseSeconds(text.substr(first + 1, second - first - 1), to) ||
      !parseSeconds(text.substr(second + 1), step) || step <= 0 || to < from) {
    error = "--times FROM:TO:STEP wants seconds from 0 to 30 with FROM <= TO and STEP > 0";
    return false;
  }
  const double count = std::floor((to - from) / step + 1e-9) + 1;
  if (count > kMostFrames) {
    error = "--times gives more than 100 frames";
    return false;
  }
  for (int i = 0; i < static_cast<int>(count); ++i) {
    times.push_back(roundToMicroseconds(from + i * step));
  }
  return true;
}

bool parseList(std::string_view text, std::vector<double>& times, std::string& error) {
  while (true) {
    const size_t comma = text.find(',');
    double seconds = 0;
    if (!parseSeconds(text.substr(0, comma), seconds)) {
      error = "--times wants seconds from 0 to 30, separated by commas";
      return false;
    }
    if (!times.empty() && seconds <= times.back()) {
      error = "--times must go forwards: each time later than the one before";
      return false;
    }
    times.push_back(seconds);
    if (times.size() > kMostFrames) {
      error = "--times gives more than 100 frames";
      return false;
    }
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool parseTimes(std::string_view text, std::vector<double>& times, std::string& error) {
  times.clear();
  return text.find(':') != std::string_view::npos ? parseRange(text, times, error)
                                                  : parseList(text, times, error);
}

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
  if (i + 1 >= words.size()) {
    error = words[i] + " needs a value";
    return false;
  }
  value = words[++i];
  return true;
}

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

bool parseOption(const std::vector<std::string>& words, size_t& i, FilmstripOptions& options,
                 std::string& error) {
  const std::string& name = words[i];
  std::string_view value;
  long number = 0;
  if (name == "--seed") {
    return takeValue(words, i, value, error) &&
           parseWholeOption({"--seed", 0, 4294967295L, "a seed"}, value, number, error) &&
           (options.Seed = static_cast<uint32_t>(number), true);
  }
  if (name == "--fps") {
    return takeValue(words, i, value, error) &&
           parseWholeOption({"--fps", 10, 240, "frames a second"}, value, number, error) &&
           (options.FramesPerSecond = static_cast<int>(number), true);
  }
  if (name == "--shrink") {
    return takeValue(words, i, value, error) &&
           parseWholeOption({"--shrink", 1, 8, "a divisor"}, value, number, error) &&
           (options.Shrink = static_cast<int>(number), true);
  }
  if (name == "--columns") {
    return takeValue(words, i, value, error) &&
           parseWholeOption({"--columns", 1, 100, "a number of columns"}, value, number, error) &&
           (options.Columns = static_cast<int>(number), true);
  }
  if (name == "--background") {
    if (!takeValue(words, i, value, error)) return false;
    if (ParseBackground(value, options.Ground)) return true;
    error = "--background wants grey, black, white or checker";
    return false;
  }
  if (name == "--times") {
    return takeValue(words, i, value, error) && parseTimes(value, options.Times, error);
  }
  if (name == "--out" || name == "-o") {
    if (!takeValue(words, i, value, error)) return false;
    options.Output = value;
    return true;
  }
  error = "unknown option " + name;
  return false;
}

bool isEffectFile(std::string_view word) {
  constexpr std::string_view kExtension = ".toml";
  return word.size() > kExtension.size() &&
         word.substr(word.size() - kExtension.size()) == kExtension;
}

bool parsePositional(std::string_view word, size_t position, FilmstripOptions& options,
                     std::string& error) {
  if (position == 0) {
    if (parseKey(word, options.Key)) return true;
    if (isEffectFile(word)) {
      options.Key = 0;
      options.EffectFile = word;
      return true;
    }
    error = "the first word names the effect's key (F1, F2, F3 or F4) or an effect file (.toml)";
    return false;
  }
  int32_t number = 0;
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
  if (word.size() < 2 || word[0] != '-') return false;
  return !(positional == 1 && std::isdigit(static_cast<unsigned char>(word[1])));
}

struct Moment {
  double Seconds;
  bool Shown;
};

// Frames every 1/fps seconds from the key's frame at 0, plus one at each requested time that
// falls between two of them, up to the last requested time.
std::vector<Moment> timeline(const std::vector<double>& times, int framesPerSecond) {
  std::vector<Moment> moments;
  size_t next = 0;
  for (long k = 0; next < times.size(); ++k) {
    const double grid = static_cast<double>(k) / framesPerSecond;
    while (next < times.size() && times[next] < grid - kSameMoment) {
      moments.push_back({times[next++], true});
    }
    if (next == times.size()) break;
    if (std::abs(times[next] - grid) <= kSameMoment) {
      moments.push_back({times[next++], true});
    } else {
      moments.push_back({grid, false});
    }
  }
  return moments;
}

// One to three decimals: "0.1 s", "2.0 s", "1.25 s".
std::string caption(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  std::string shown = text;
  while (shown.back() == '0' && shown[shown.size() - 2] != '.') shown.pop_back();
  return shown + " s";
}

// "F3", or "F1 47" with a chosen number; separator between the two. An effect file goes by
// its name without the folder.
std::string keyName(const FilmstripOptions& options, char separator) {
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
  static constexpr const char* kEffects[] = {"", "number, red", "number, green", "burst",
                                             "sparkle"};
  const std::string effect = options.EffectFile.empty()
                                 ? keyName(options, ' ') + " (" + kEffects[options.Key] + ")"
                                 : keyName(options, ' ');
  const std::string ground = options.Ground == Background::Grey
                                 ? ""
                                 : std::string("   on ") + BackgroundName(options.Ground);
  return effect + "   seed " + std::to_string(options.Seed) + "   " +
         std::to_string(options.FramesPerSecond) + " frames a second" + ground;
}

// With a chosen number, the key's own draws still come first and in its order (red, green,
// blue, then the number, which the chosen one replaces), so the rest of the run draws what
// the key would have.
void spawn(OffscreenScene& rig, const FilmstripOptions& options,
           const EffectDescription& described) {
  if (!options.EffectFile.empty()) {
    rig.Scene().Emission->Start(described, VecFromInts(0, 0, 0), "file");  // as its key would
    return;
  }
  if (!options.Number) {
    rig.PressFunctionKey(options.Key);
    return;
  }
  const int32_t redLow = options.Key == 1 ? 5 : 0;
  const int32_t greenLow = options.Key == 1 ? 0 : 5;
  const long double red = static_cast<long double>(RandomBetween(redLow, redLow + 5)) / 10;
  const long double green = static_cast<long double>(RandomBetween(greenLow, greenLow + 5)) / 10;
  const long double blue = static_cast<long double>(RandomBetween(0, 2)) / 10;
  RandomBetween(-20, 99);
  rig.Scene().Effets->SpawnNumber(*options.Number, VecFromInts(0, 0, 0), VecMake(red, green, blue));
}

}  // namespace

std::vector<double> DefaultFilmstripTimes() {
  std::vector<double> times;
  for (int i = 0; i <= 8; ++i) times.push_back(roundToMicroseconds(0.1 + 0.3 * i));
  return times;
}

std::string FilmstripUsage() {
  return "usage: filmstrip KEY [NUMBER] [options]\n"
         "       filmstrip FILE.toml [options]\n"
         "  KEY            F1, F2 (a number, red or green), F3 (burst) or F4 (sparkle)\n"
         "  FILE.toml      an effect file, as F5 to F12 play it\n"
         "  NUMBER         F1 and F2 only: the number to show instead of a drawn one\n"
         "  --seed N       the generator's seed before the key (default 1)\n"
         "  --times LIST   seconds after the key, as 0.1,0.5,0.9 or FROM:TO:STEP\n"
         "                 (default 0.1:2.5:0.3)\n"
         "  --fps N        frames a second of the hand-stepped clock (default 60)\n"
         "  --shrink N     show each 1024 x 768 frame at 1/N of its size (default 2)\n"
         "  --columns N    frames per row (default 3)\n"
         "  --background B the frames' background: grey (default), black, white or checker\n"
         "  --out FILE     the PNG to write (default out/filmstrip/KEY[-NUMBER].png, or\n"
         "                 out/filmstrip/NAME.png for NAME.toml)\n";
}

bool ParseFilmstripArguments(const std::vector<std::string>& words, FilmstripOptions& options,
                             std::string& error) {
  options = FilmstripOptions{};
  size_t positional = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const bool ok = isOption(words[i], positional)
                        ? parseOption(words, i, options, error)
                        : parsePositional(words[i], positional++, options, error);
    if (!ok) return false;
  }
  if (positional == 0) {
    error = "name the effect's key (F1, F2, F3 or F4) or an effect file (.toml)";
    return false;
  }
  if (options.Times.empty()) options.Times = DefaultFilmstripTimes();
  return true;
}

std::string DefaultFilmstripPath(const FilmstripOptions& options) {
  return "out/filmstrip/" + keyName(options, '-') + ".png";
}

bool RenderFilmstrip(const FilmstripOptions& options, Picture& sheet, std::string& error) {
  const std::filesystem::path pictures = std::filesystem::current_path() / "Modeles" / "Particules";
  if (!std::filesystem::is_directory(pictures)) {
    error = "no particle pictures in " + pictures.string() + ": run from the project root";
    return false;
  }
  OffscreenScene rig;
  if (!rig.ok()) {
    error = rig.Error();
    return false;
  }
  // After the context, so that the pictures it read are released while it is still there.
  PictureCache ownPictures;
  EffectDescription described;
  if (!options.EffectFile.empty()) {
    EffectFileError problem;
    if (!LoadEffectFile(options.EffectFile, described, problem) ||
        !LoadEffectPictures(described, options.EffectFile, ownPictures, problem)) {
      error = problem.Describe();
      return false;
    }
  }
  // In order and without repeats: the clock must never go back.
  std::vector<double> times = options.Times.empty() ? DefaultFilmstripTimes() : options.Times;
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  rig.Scene().Shown = options.Ground;
  RandomSeed = options.Seed;
  std::vector<SheetFrame> frames;
  bool first = true;
  for (const Moment& moment : timeline(times, options.FramesPerSecond)) {
    rig.Clock().Set(moment.Seconds);
    if (first) spawn(rig, options, described);
    first = false;
    if (!moment.Shown) {
      rig.Frame();
      continue;
    }
    Picture frame(OffscreenScene::kWidth, OffscreenScene::kHeight, rig.CaptureFrame());
    frames.push_back({Shrink(frame, options.Shrink), caption(moment.Seconds)});
  }
  sheet = MakeContactSheet(title(options), frames, options.Columns);
  return true;
}
