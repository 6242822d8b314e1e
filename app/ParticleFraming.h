// Framing what the particles draw: the corners of every quad as the particles draw it, the
// middle of what is drawn with far strays let go, and the orbit camera's distance at which
// that fills the view. The filmstrip's --fit and the program's f key both frame with it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class TCamera;
class TEffets;

using Point3 = std::array<double, 3>;

// The orbit camera's eye direction and its right and up axes, from its angles in degrees
// (turn about the vertical axis from +Z towards +X, tilt above the horizontal), as gluLookAt
// makes them with +Y up.
struct CameraAxes {
  Point3 Back;   // from the target towards the eye
  Point3 Right;  // the screen's x
  Point3 Up;     // the screen's y

  static CameraAxes FromAngles(double turnDegrees, double tiltDegrees);
};

// One quad a frame draws, as it draws it.
struct DrawnQuad {
  std::array<Point3, 4> Corners;
  Point3 Centre;
  double Weight = 0;  // opacity x area: how much of what is drawn it is
  double Size = 0;    // its width or height, the larger, in units
  int Frame = 0;      // which of the frames surveyed drew it
};

// The quads of the particles the next frame draws: started, not dead, with a picture and an
// opacity above 0 (a billboard in the camera's plane, a flat one in the horizontal plane,
// both turned by the spin, scaled and rolled by a file particle's extension).
void CollectDrawnQuads(const TEffets& effets, const CameraAxes& axes, int frame,
                       std::vector<DrawnQuad>& quads);

// Far strays, judged frame by frame: in a frame of at least kFewestForStrays quads, a quad is
// a far stray when its centre lies, along the screen's x or y, farther from the middle half
// of that frame's quads (by weight) than kStrayReach times that half's span (at least the
// largest quad). A normal spread keeps all but about 1 in 10,000 of its quads; debris thrown
// ten times farther than the body is let go. When the quads so found weigh more than
// kMostStrayShare of their frame, they are part of the effect, not strays, and all are kept.
constexpr double kStrayQuantile = 0.25;  // the middle half: from this share to 1 minus it
constexpr double kStrayReach = 2.5;
constexpr size_t kFewestForStrays = 20;
constexpr double kMostStrayShare = 0.05;

// The point the camera should look at and its distance from it.
struct ViewFit {
  Point3 Target{};        // the middle of the framed quads' box
  double Distance = 0;    // the orbit distance at which they fill the view
  size_t Strays = 0;      // far strays let go that fall outside the frame
  double StrayShare = 0;  // their share of the weight of every quad
  bool Framed = false;    // false: nothing to frame, or Why says what cannot be framed
  std::string Why;
};

// The least distance at which every kept quad's corners lie inside the view, the one nearest
// an edge at reach of the way from the centre to it, the camera looking at the middle of
// their box. halfWidth and halfHeight are the tangents of the half angles of view. A fit
// beyond the camera's 1000000 units (or its far plane) is not framed, and Why says so.
ViewFit FitQuads(const std::vector<DrawnQuad>& quads, const CameraAxes& axes, double halfWidth,
                 double halfHeight, double reach);

// The f key: frames the live particles (the camera's target moves to their middle and its
// distance fits them), and the next press puts the target back on the origin at the distance
// the camera had before. Until f is pressed, the camera is untouched.
class ParticleFraming {
 public:
  // aspect: the view's width over its height. false when nothing is drawn: the camera stays.
  bool Toggle(TCamera& camera, const TEffets& effets, double aspect);
  bool Framed() const { return framed_; }

 private:
  bool framed_ = false;
  long double distanceBefore_ = 0;
};
