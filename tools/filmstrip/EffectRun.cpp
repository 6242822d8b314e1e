#include "tools/filmstrip/EffectRun.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "effects/Emitter.h"
#include "effects/FilePictures.h"
#include "effects/PictureCache.h"
#include "maths/Numeric.h"
#include "maths/Vecteur.h"

namespace {

constexpr double kSameMoment = 1e-6;  // seconds: a requested time this near a frame is that frame
constexpr double kStartingDistance = 30;  // units, as the camera starts
constexpr double kStartingTurn = 20;      // degrees
constexpr double kStartingTilt = 40;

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

// The shown frames the tool's drawing bound cut, said once in a process (a bake runs the
// effect several times over).
struct Cut {
  int Frames = 0;
  TEffets::PassFigures Most;  // the frame that drew the smallest share
  double Seconds = 0, From = 0, To = 0;

  void Note(const TEffets::PassFigures& pass, double seconds) {
    if (pass.Drawn >= pass.Added) return;
    if (Frames++ == 0) From = seconds;
    To = seconds;
    if (Frames == 1 || static_cast<long double>(pass.Drawn) * Most.Added <
                           static_cast<long double>(Most.Drawn) * pass.Added) {
      Most = pass;
      Seconds = seconds;
    }
  }

  void Say() const {
    static bool said = false;
    if (Frames == 0 || said) return;
    said = true;
    std::fprintf(stderr,
                 "filmstrip: %d frame%s from %.2f s to %.2f s went over the tools' drawing "
                 "bound of %s quads and %.0Lf windows: each drew an even spread of the file's "
                 "particles, as the program does over its budget; the most cut, at %.2f s: %s "
                 "of %s drawn (all of them: %s quads, %.1Lf windows)\n",
                 Frames, Frames == 1 ? "" : "s", From, To, WithThousands(kToolQuadsDrawn).c_str(),
                 kToolWindowsDrawn, Seconds, WithThousands(Most.Drawn).c_str(),
                 WithThousands(Most.Added).c_str(), WithThousands(Most.Quads).c_str(),
                 Most.Windows);
  }
};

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

// Only what was asked changes, so a strip with no camera option keeps the starting camera to
// the bit.
void aimCamera(TCamera& camera, const FilmstripOptions& options) {
  if (!options.Distance && !options.Turn && !options.Tilt && !options.Target) return;
  if (options.Target) {
    const std::array<double, 3>& t = *options.Target;
    camera.Target = VecMake(t[0], t[1], t[2]);
  }
  if (options.Distance) camera.Distance = *options.Distance;
  if (options.Turn) camera.Yaw = ToRadians(*options.Turn);
  if (options.Tilt) camera.Pitch = ToRadians(*options.Tilt);
  camera.PlaceEye();
}

}  // namespace

double DistanceUnits(const FilmstripOptions& options) {
  return options.Distance.value_or(kStartingDistance);
}

double TurnDegrees(const FilmstripOptions& options) {
  return options.Turn.value_or(kStartingTurn);
}

double TiltDegrees(const FilmstripOptions& options) {
  return options.Tilt.value_or(kStartingTilt);
}

bool LoadRunEffect(const FilmstripOptions& options, EffectDescription& described,
                   std::string& error) {
  const std::filesystem::path pictures = std::filesystem::current_path() / "Modeles" / "Particules";
  if (!std::filesystem::is_directory(pictures)) {
    error = "no particle pictures in " + pictures.string() + ": run from the project root";
    return false;
  }
  if (options.EffectFile.empty()) return true;
  EffectFileError problem;
  if (LoadEffectFile(options.EffectFile, described, problem)) return true;
  error = problem.Describe();
  return false;
}

bool RunEffect(const FilmstripOptions& options, const EffectDescription& described,
               const std::vector<double>& times, const RunLook& look, const MomentHandler& handler,
               std::string& error, const std::function<void(OffscreenScene&)>& atEnd) {
  OffscreenScene rig;
  if (!rig.ok()) {
    error = rig.Error();
    return false;
  }
  // The effect file's own pictures live on this context: read after it is made, released
  // before it goes.
  PictureCache ownPictures;
  EffectDescription effect = described;
  if (!options.EffectFile.empty()) {
    EffectFileError problem;
    if (!LoadEffectPictures(effect, options.EffectFile, ownPictures, problem)) {
      error = problem.Describe();
      return false;
    }
  }
  rig.Scene().CubesShown = look.Cubes;
  rig.Scene().Shown = look.Ground;
  TEffets& effets = *rig.Scene().Effets;
  effets.MostAddedDrawn = kToolQuadsDrawn;
  effets.MostAddedWindows = kToolWindowsDrawn;
  aimCamera(*rig.Scene().Camera, options);
  RandomSeed = options.Seed;
  bool first = true;
  Cut cut;
  for (const Moment& moment : timeline(times, options.FramesPerSecond)) {
    rig.Clock().Set(moment.Seconds);
    if (first) spawn(rig, options, effect);
    first = false;
    if (!moment.Shown) {
      rig.Step();
      continue;
    }
    const bool more = handler(rig, moment.Seconds);
    cut.Note(effets.LastPass, moment.Seconds);
    if (!more) break;
  }
  cut.Say();
  if (atEnd) atEnd(rig);
  return true;
}
