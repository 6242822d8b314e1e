#include "tools/filmstrip/Framing.h"

#include <algorithm>
#include <cmath>

#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "texture/TGLTexture.h"
#include "tools/filmstrip/EffectRun.h"

namespace {

using Vector = std::array<double, 3>;

constexpr double kNearest = 0.1;
constexpr double kFarthest = 1000000;

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vector normalised(const Vector& v) {
  const double length = std::sqrt(dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}

Vector vector(const TVecteur& v) {
  return {static_cast<double>(v.X), static_cast<double>(v.Y), static_cast<double>(v.Z)};
}

// glRotatef(degrees, 0, 1, 0) applied to v.
Vector turnedAboutY(const Vector& v, double degrees) {
  const double radians = static_cast<double>(ToRadians(degrees));
  const double c = std::cos(radians), s = std::sin(radians);
  return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
}

}  // namespace

double HalfViewTangent() {
  return std::tan(static_cast<double>(ToRadians(kHalfViewDegrees)));
}

void WorldBox::Add(const std::array<double, 3>& point) {
  for (size_t i = 0; i < 3; ++i) {
    Low[i] = Empty ? point[i] : std::min(Low[i], point[i]);
    High[i] = Empty ? point[i] : std::max(High[i], point[i]);
  }
  Empty = false;
}

void WorldBox::Add(const WorldBox& other) {
  if (other.Empty) return;
  Add(other.Low);
  Add(other.High);
}

CameraAxes CameraAxes::FromAngles(double turnDegrees, double tiltDegrees) {
  const double turn = static_cast<double>(ToRadians(turnDegrees));
  const double tilt = static_cast<double>(ToRadians(tiltDegrees));
  CameraAxes axes;
  axes.Back = {std::sin(turn) * std::cos(tilt), std::sin(tilt), std::cos(turn) * std::cos(tilt)};
  const Vector forward = {-axes.Back[0], -axes.Back[1], -axes.Back[2]};
  axes.Right = normalised(cross(forward, {0, 1, 0}));
  axes.Up = cross(axes.Right, forward);
  return axes;
}

FrameFit::FrameFit(const CameraAxes& axes, double halfWidth, double halfHeight)
    : axes_(axes), halfWidth_(halfWidth), halfHeight_(halfHeight), distance_(kNearest) {}

void FrameFit::AddParticles(const TEffets& effets) {
  for (int32_t i = 0; i < effets.Particles->Count(); ++i) {
    const TParticule& p = *effets.Particles->Item(i);
    const bool drawn =
        p.Waiting == 0 && p.Dead == 0 && p.Alpha > 0 && p.Texture && p.Texture->TextureID != 0;
    if (!drawn) continue;
    const Vector centre = vector(p.Position);
    const Vector orbit = turnedAboutY(vector(p.OrbitOffset), p.SpinAngle);
    // A file particle's extension scales the quad and rolls it in its own plane.
    QuadLook look;
    if (p.Extension) p.Extension->Look(p, look);
    const double w = p.Width * static_cast<double>(look.SizeScale);
    const double h = p.Height * static_cast<double>(look.SizeScale);
    const double roll = static_cast<double>(ToRadians(look.Roll));
    const double c = std::cos(roll), s = std::sin(roll);
    double across[4], up[4];
    for (int k = 0; k < 4; ++k) {
      const double x = (k == 1 || k == 2 ? w : -w) / 2, y = (k < 2 ? h : -h) / 2;
      across[k] = p.ShiftX + x * c - y * s;
      up[k] = p.ShiftY + x * s + y * c;
    }
    for (int k = 0; k < 4; ++k) {
      // A billboard's axes are the camera's whatever the spin; a flat quad turns with it.
      const Vector corner = p.Billboard == 1
                                ? Vector{axes_.Right[0] * across[k] + axes_.Up[0] * up[k],
                                         axes_.Right[1] * across[k] + axes_.Up[1] * up[k],
                                         axes_.Right[2] * across[k] + axes_.Up[2] * up[k]}
                                : turnedAboutY({across[k], 0, up[k]}, p.SpinAngle);
      AddPoint({centre[0] + orbit[0] + corner[0], centre[1] + orbit[1] + corner[1],
                centre[2] + orbit[2] + corner[2]});
    }
  }
}

// A point p seen from the eye at distance d along Back lies at depth d - p.Back, and inside
// the frame when |p.Right| and |p.Up| are at most that depth times the half-angle tangents;
// it must also stay in front of the near plane.
void FrameFit::AddPoint(const std::array<double, 3>& p) {
  box_.Add(p);
  const double depth = dot(p, axes_.Back);
  distance_ = std::max({distance_, depth + 2 * kNearest,
                        std::abs(dot(p, axes_.Right)) / (halfWidth_ * kFitReach) + depth,
                        std::abs(dot(p, axes_.Up)) / (halfHeight_ * kFitReach) + depth});
}

double FrameFit::Distance() const {
  return std::min(distance_, kFarthest);
}

// What a frame draws is the particles as they stand before it: the update follows the
// drawing.
bool FitToEffect(FilmstripOptions& options, const EffectDescription& described,
                 const std::vector<double>& times, double halfWidth, double halfHeight,
                 std::string& error, WorldBox* box) {
  FrameFit fit(CameraAxes::FromAngles(TurnDegrees(options), TiltDegrees(options)), halfWidth,
               halfHeight);
  const auto survey = [&](OffscreenScene& rig, double) {
    fit.AddParticles(*rig.Scene().Effets);
    rig.Frame();
    return true;
  };
  RunLook look;
  look.Cubes = false;
  if (!RunEffect(options, described, times, look, survey, error)) return false;
  if (fit.Box().Empty) {
    error = "--fit: no particle shows at the chosen times, so there is nothing to frame";
    return false;
  }
  options.Distance = fit.Distance();
  if (box) *box = fit.Box();
  return true;
}
