/*
 * Finds the camera target and distance at which an effect fills the frame. One run without the
 * cubes gathers the quads at the given times, the fit is worked out from them, and its answer goes
 * into the options that later runs read for their camera.
 */
#include "tools/filmstrip/Framing.h"

#include <cmath>
#include <cstdio>

#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "tools/filmstrip/EffectRun.h"

// tan(22.5 degrees) is about 0.4142, so at a distance of 10 units the view is about 8.28 units
// high.
double HalfViewTangent() {
  return std::tan(static_cast<double>(ToRadians(kHalfViewDegrees)));
}

// What a frame draws is the particles as they stand before it: the update follows the
// drawing.
bool FitToEffect(FilmstripOptions& options, const EffectDescription& described,
                 const std::vector<double>& times, double halfWidth, double halfHeight,
                 std::string& error, ViewFit* answer) {
  const CameraAxes axes = CameraAxes::FromAngles(TurnDegrees(options), TiltDegrees(options));
  std::vector<DrawnQuad> quads;
  int frame = 0;
  const auto survey = [&](OffscreenScene& rig, double) {
    CollectDrawnQuads(*rig.Scene().Effets, axes, frame++, quads);
    rig.Step();
    return true;
  };
  RunLook look;
  look.Cubes = false;
  if (!RunEffect(options, described, times, look, survey, error)) return false;
  if (quads.empty()) {
    error = "--fit: no particle shows at the chosen times, so there is nothing to frame";
    return false;
  }
  const ViewFit fit = FitQuads(quads, axes, halfWidth, halfHeight, kFitReach);
  if (!fit.Framed) {
    error = "--fit cannot frame this effect: " + fit.Why;
    return false;
  }
  // Written only once the fit holds, so a failed call leaves the options as they came.
  options.Target = fit.Target;
  options.Distance = fit.Distance;
  if (answer) *answer = fit;
  return true;
}

std::string StraysNote(const ViewFit& fit) {
  if (fit.Strays == 0) return {};
  char text[160];
  // StrayShare is a fraction: 0.008 prints as 0.8 %.
  std::snprintf(text, sizeof text,
                "--fit: %zu far stray particle quads (%.2g %% of what is drawn) left outside the "
                "frame",
                fit.Strays, 100 * fit.StrayShare);
  return text;
}
