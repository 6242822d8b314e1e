// Framing an effect for a strip or a bake: the quads its particles draw over the chosen times
// (app/ParticleFraming.h), and the camera's target and distance at which they fill the frame.
#pragma once

#include <string>
#include <vector>

#include "app/ParticleFraming.h"
#include "effects/EffectDescription.h"
#include "tools/filmstrip/Filmstrip.h"

constexpr double kHalfViewDegrees = 22.5;  // half the scene's vertical angle of view

// tan(kHalfViewDegrees): the half height of the view at a distance of one unit.
double HalfViewTangent();

// The share of the way from the frame's centre to its edge that the quad nearest an edge
// reaches once fitted.
constexpr double kFitReach = 0.95;

// --fit: runs the effect once over the times (ascending) from the options' camera angles and
// sets options.Target to the middle of what the particles draw in those frames (far strays
// let go, see FitQuads) and options.Distance to the distance at which it fills the frame;
// fit, when given, gets the whole answer (the strays among it).
// false with error when the run cannot be made, no particle shows at those times, or the
// quads cannot be framed.
bool FitToEffect(FilmstripOptions& options, const EffectDescription& described,
                 const std::vector<double>& times, double halfWidth, double halfHeight,
                 std::string& error, ViewFit* fit = nullptr);

// "--fit: 3 far stray particles (0.8 % of what is drawn) left outside the frame", or empty.
std::string StraysNote(const ViewFit& fit);
