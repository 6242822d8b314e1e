// One run of an effect in the off-screen scene, as the filmstrips, the framing and the
// bakes all use it: the scene dressed as asked, the camera aimed, the generator seeded, the
// effect spawned at 0 and the clock stepped by hand through the chosen moments.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/OGL.h"
#include "effects/EffectDescription.h"
#include "tools/filmstrip/Filmstrip.h"
#include "tools/filmstrip/OffscreenScene.h"

// The tools draw every particle of an effect file while a frame keeps within five times the
// program's drawing budget (quads and trail pieces, and windows of pixels covered); past it,
// an even spread that keeps within it, all of them still moving, as the program draws past its
// own, and say so on stderr once. 20,000 particles with long trails are then a strip of
// minutes, not hours.
constexpr int32_t kToolQuadsDrawn = 5 * kMostFileParticlesDrawn;
constexpr long double kToolWindowsDrawn = 5 * kMostFileWindowsDrawn;

// How the frame looks around the particles.
struct RunLook {
  bool Cubes = true;                     // the two cubes of the scene
  Background Ground = Background::Grey;  // what every frame is cleared to
};

// Called at each chosen moment, with the clock set to it, in place of that moment's frame,
// which the handler runs itself (rig.Step(), rig.Frame() or rig.CaptureFrame()); returning
// false ends the run there. The frames between the moments are stepped, not drawn.
using MomentHandler = std::function<bool(OffscreenScene& rig, double seconds)>;

// The pictures' folder is checked and the effect file read (error says where it is wrong, as
// the program would). Its own picture files are read by each run, on the run's context.
bool LoadRunEffect(const FilmstripOptions& options, EffectDescription& described,
                   std::string& error);

// Plays the effect in a scene made for it, with the pictures it names of its own (error says
// which cannot be read). The clock shows every 1/fps seconds from 0 and at
// each chosen time (ascending, no repeats). false, with error, when there is no scene.
// atEnd, when given, runs on the scene after the last moment, while its GL context lives.
bool RunEffect(const FilmstripOptions& options, const EffectDescription& described,
               const std::vector<double>& times, const RunLook& look, const MomentHandler& handler,
               std::string& error, const std::function<void(OffscreenScene&)>& atEnd = {});

// The camera as given or as the program starts it: units from the origin, degrees.
double DistanceUnits(const FilmstripOptions& options);
double TurnDegrees(const FilmstripOptions& options);
double TiltDegrees(const FilmstripOptions& options);
