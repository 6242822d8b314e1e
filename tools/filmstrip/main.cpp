// Renders one effect as a filmstrip: the real frame, seeded, on a hand-stepped clock, with
// the time of each frame written under it; or bakes it into a sprite sheet with a
// transparent background. Run it from the project root with an X display (scripts/filmstrip
// starts a private one). Prints the path of every file it writes, one a line.
//
//   filmstrip F3
//   filmstrip F1 47 --times 0.1,0.3,0.6 --out out/number.png
//   filmstrip F3 --fit --sheet 8x4 --frame-size 256 --out out/burst.png

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "texture/PngWriter.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/PlaybackCheck.h"
#include "tools/filmstrip/SpriteSheet.h"
#include "tools/filmstrip/WholeFiles.h"

namespace {

constexpr double kMostMeanDifference = 2;  // levels: a note played back further off is said

// The written note played back against the live effect on each background, said on stderr.
bool comparePlayback(const FilmstripOptions& options, const BakedEffect& baked,
                     const std::string& path, std::string& error) {
  std::vector<GroundDifference> differences;
  if (!ComparePlayback(options, baked, SheetNotePath(path), differences, error)) {
    error = "the sheet and its note are written, but playing the note back failed: " + error;
    return false;
  }
  std::fprintf(stderr,
               "filmstrip: the note played back against the live effect at the sheet's %zu "
               "times: %s\n",
               baked.Times.size(), DescribeDifferences(differences).c_str());
  for (const GroundDifference& d : differences) {
    if (d.Mean > kMostMeanDifference) {
      std::fprintf(stderr,
                   "filmstrip: on %s the note plays back %.2f levels off the live effect on "
                   "average, more than %.0f\n",
                   BackgroundName(d.Ground), d.Mean, kMostMeanDifference);
    }
  }
  return true;
}

int bake(const FilmstripOptions& options, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  BakedEffect baked;
  std::string error;
  std::vector<std::string> written;
  if (!BakeEffect(options, baked, error) || !WriteBake(options, baked, path, written, error)) {
    std::fprintf(stderr, "filmstrip: %s\n", error.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr,
               "filmstrip: baked %zu frames in %.2f s: %d drawn on black and %d on white (the "
               "moments between are stepped, not drawn)%s\n",
               baked.Frames.size(), seconds, baked.DrawnOnBlack, baked.DrawnOnWhite,
               baked.Layered ? ", a layer of light and one that covers" : "");
  for (const std::string& file : written) std::printf("%s\n", file.c_str());
  if (options.SheetColumns == 0) {
    std::fprintf(stderr, "filmstrip: --frames alone writes no note, so nothing is played back\n");
    return 0;
  }
  if (!options.PlayBack) return 0;
  const auto played = std::chrono::steady_clock::now();
  if (!comparePlayback(options, baked, path, error)) {
    std::fprintf(stderr, "filmstrip: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "filmstrip: played back and compared in %.2f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - played).count());
  return 0;
}

int strip(const FilmstripOptions& options, const std::string& path) {
  Picture sheet;
  std::string error;
  if (!RenderFilmstrip(options, sheet, error)) {
    std::fprintf(stderr, "filmstrip: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  const PendingFile file{path, [&sheet](const std::string& part, std::string& problem) {
                           return WritePng(part, sheet.Width, sheet.Height, sheet.Rgba, problem);
                         }};
  if (!WriteWholeFiles({file}, error)) {
    std::fprintf(stderr, "filmstrip: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    std::fputs(FilmstripUsage().c_str(), stdout);
    return 0;
  }
  FilmstripOptions options;
  std::string error;
  if (!ParseFilmstripArguments(words, options, error)) {
    std::fprintf(stderr, "filmstrip: %s\n%s", error.c_str(), FilmstripUsage().c_str());
    return 2;
  }
  const std::string path = options.Output.empty() ? DefaultFilmstripPath(options) : options.Output;
  try {
    return options.Baking() ? bake(options, path) : strip(options, path);
  } catch (const std::exception& failure) {  // one line and status 1, never an abort
    std::fprintf(stderr, "filmstrip: %s\n", failure.what());
    return 1;
  }
}
