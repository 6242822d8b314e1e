// Framing an effect: the box its particles cover, seen from the orbit camera's angles, and
// the camera distance at which that box fills the frame. The camera keeps looking at the
// effect's origin, so that a flipbook baked from the frames and played at the origin lines up.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "tools/filmstrip/Filmstrip.h"

class TEffets;

constexpr double kHalfViewDegrees = 22.5;  // half the scene's vertical angle of view

// tan(kHalfViewDegrees): the half height of the view at a distance of one unit.
double HalfViewTangent();

// An axis-aligned box in world units; empty until a point is added.
struct WorldBox {
  std::array<double, 3> Low{};
  std::array<double, 3> High{};
  bool Empty = true;

  void Add(const std::array<double, 3>& point);
  void Add(const WorldBox& other);
};

// The orbit camera's eye direction and its right and up axes, from its angles in degrees
// (turn about the vertical axis from +Z towards +X, tilt above the horizontal), as gluLookAt
// makes them with +Y up.
struct CameraAxes {
  std::array<double, 3> Back;   // from the target towards the eye
  std::array<double, 3> Right;  // the screen's x
  std::array<double, 3> Up;     // the screen's y

  static CameraAxes FromAngles(double turnDegrees, double tiltDegrees);
};

// The least camera distance from the origin at which a set of points all lie inside the
// frame, the one nearest an edge at kFitReach of the way from the centre to it: the points
// are the corners of every quad the frames draw, as the particles draw them (a billboard in
// the camera's plane, a flat one in the horizontal plane, both turned by the spin).
// halfWidth and halfHeight are the tangents of the half angles of view.
constexpr double kFitReach = 0.95;

class FrameFit {
 public:
  FrameFit(const CameraAxes& axes, double halfWidth, double halfHeight);

  // The corners of every quad the next frame draws: particles started, with a picture and
  // an opacity above 0 (one started in this very frame is drawn at 0).
  void AddParticles(const TEffets& effets);
  void AddPoint(const std::array<double, 3>& point);

  // Within the camera's 0.1 to 1000000; 0.1 with no point.
  double Distance() const;
  const WorldBox& Box() const { return box_; }  // what the points span

 private:
  CameraAxes axes_;
  double halfWidth_;
  double halfHeight_;
  double distance_;
  WorldBox box_;
};

// --fit: runs the effect once over the times (ascending) from the options' camera angles and
// sets options.Distance to the FrameFit distance of the particles drawn in those frames;
// box, when given, gets the world box they span.
// false with error when the run cannot be made or no particle shows at those times.
bool FitToEffect(FilmstripOptions& options, const EffectDescription& described,
                 const std::vector<double>& times, double halfWidth, double halfHeight,
                 std::string& error, WorldBox* box = nullptr);
