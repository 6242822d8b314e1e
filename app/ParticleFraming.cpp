#include "app/ParticleFraming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "camera/Camera.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "texture/TGLTexture.h"

namespace {

constexpr double kNearest = 0.1;       // the camera's nearest distance and near plane
constexpr double kFarthest = 1000000;  // its farthest distance and far plane
constexpr double kHalfViewDegrees = 22.5;

double dot(const Point3& a, const Point3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Point3 cross(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Point3 normalised(const Point3& v) {
  const double length = std::sqrt(dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}

Point3 point(const TVecteur& v) {
  return {static_cast<double>(v.X), static_cast<double>(v.Y), static_cast<double>(v.Z)};
}

// glRotatef(degrees, 0, 1, 0) applied to v.
Point3 turnedAboutY(const Point3& v, double degrees) {
  const double radians = static_cast<double>(ToRadians(degrees));
  const double c = std::cos(radians), s = std::sin(radians);
  return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
}

DrawnQuad quadOf(const ParticleReading& p, const CameraAxes& axes) {
  const Point3 centre = point(p.Position);
  const Point3 orbit = turnedAboutY(point(p.OrbitOffset), p.SpinAngle);
  // A file particle's look scales the quad, rolls it in its own plane and fades it.
  const QuadLook& look = p.Look;
  const double w = p.Width * static_cast<double>(look.SizeScale);
  const double h = p.Height * static_cast<double>(look.SizeScale);
  const double roll = static_cast<double>(ToRadians(look.Roll));
  const double c = std::cos(roll), s = std::sin(roll);
  DrawnQuad quad;
  quad.Weight = std::abs(w * h) * p.Alpha * static_cast<double>(look.AlphaScale);
  quad.Size = std::max(std::abs(w), std::abs(h));
  for (int k = 0; k < 4; ++k) {
    const double x = (k == 1 || k == 2 ? w : -w) / 2, y = (k < 2 ? h : -h) / 2;
    const double across = p.ShiftX + x * c - y * s;
    const double up = p.ShiftY + x * s + y * c;
    // A billboard's axes are the camera's whatever the spin; a flat quad turns with it.
    const Point3 corner = p.Billboard == 1 ? Point3{axes.Right[0] * across + axes.Up[0] * up,
                                                    axes.Right[1] * across + axes.Up[1] * up,
                                                    axes.Right[2] * across + axes.Up[2] * up}
                                           : turnedAboutY({across, 0, up}, p.SpinAngle);
    for (size_t i = 0; i < 3; ++i) quad.Corners[k][i] = centre[i] + orbit[i] + corner[i];
  }
  for (size_t i = 0; i < 3; ++i) {
    quad.Centre[i] = (quad.Corners[0][i] + quad.Corners[2][i]) / 2;
  }
  return quad;
}

// The value below which the given share of the weight lies, along one screen axis.
double weightedQuantile(std::vector<std::pair<double, double>> valued, double share) {
  std::sort(valued.begin(), valued.end());
  double total = 0;
  for (const auto& v : valued) total += v.second;
  double sum = 0;
  for (const auto& v : valued) {
    sum += v.second;
    if (sum >= share * total) return v.first;
  }
  return valued.back().first;
}

// Marks, among the quads of one frame (by index), those beyond kStrayReach middle-half spans
// of the middle half along the screen axis.
void markStrays(const std::vector<DrawnQuad>& quads, const std::vector<size_t>& frame,
                const Point3& axis, std::vector<bool>& stray) {
  std::vector<std::pair<double, double>> valued;
  double total = 0, largest = 0;
  for (const size_t i : frame) total += quads[i].Weight;
  for (const size_t i : frame) {
    // Quads that weigh nothing (zero area) still count, equally, when all do.
    valued.emplace_back(dot(quads[i].Centre, axis), total > 0 ? quads[i].Weight : 1);
    largest = std::max(largest, quads[i].Size);
  }
  const double low = weightedQuantile(valued, kStrayQuantile);
  const double high = weightedQuantile(valued, 1 - kStrayQuantile);
  const double span = std::max(high - low, largest);
  for (size_t k = 0; k < frame.size(); ++k) {
    const double at = dot(quads[frame[k]].Centre, axis);
    if (at < low - kStrayReach * span || at > high + kStrayReach * span) stray[frame[k]] = true;
  }
}

// Which quads are kept: all but the far strays of frames with enough quads to judge.
std::vector<bool> keptQuads(const std::vector<DrawnQuad>& quads, const CameraAxes& axes) {
  std::vector<bool> kept(quads.size(), true);
  std::vector<std::vector<size_t>> frames;
  for (size_t i = 0; i < quads.size(); ++i) {
    const auto frame = static_cast<size_t>(std::max(0, quads[i].Frame));
    if (frames.size() <= frame) frames.resize(frame + 1);
    frames[frame].push_back(i);
  }
  for (const std::vector<size_t>& frame : frames) {
    if (frame.size() < kFewestForStrays) continue;
    std::vector<bool> stray(quads.size(), false);
    markStrays(quads, frame, axes.Right, stray);
    markStrays(quads, frame, axes.Up, stray);
    double total = 0, strayWeight = 0;
    for (const size_t i : frame) {
      total += quads[i].Weight;
      if (stray[i]) strayWeight += quads[i].Weight;
    }
    if (strayWeight > kMostStrayShare * total) continue;
    for (const size_t i : frame) kept[i] = kept[i] && !stray[i];
  }
  return kept;
}

}  // namespace

CameraAxes CameraAxes::FromAngles(double turnDegrees, double tiltDegrees) {
  const double turn = static_cast<double>(ToRadians(turnDegrees));
  const double tilt = static_cast<double>(ToRadians(tiltDegrees));
  CameraAxes axes;
  axes.Back = {std::sin(turn) * std::cos(tilt), std::sin(tilt), std::cos(turn) * std::cos(tilt)};
  const Point3 forward = {-axes.Back[0], -axes.Back[1], -axes.Back[2]};
  axes.Right = normalised(cross(forward, {0, 1, 0}));
  axes.Up = cross(axes.Right, forward);
  return axes;
}

void CollectDrawnQuads(const TEffets& effets, const CameraAxes& axes, int frame,
                       std::vector<DrawnQuad>& quads) {
  for (const ParticleReading& p : effets.Read()) {
    const bool drawn =
        !p.Waiting && !p.Dead && p.Alpha > 0 && p.Texture && p.Texture->TextureID != 0;
    if (!drawn) continue;
    quads.push_back(quadOf(p, axes));
    quads.back().Frame = frame;
  }
}

namespace {

// The corners of the quads kept, the far strays' apart.
struct Corners {
  std::vector<Point3> Kept;
  std::vector<std::vector<Point3>> Strays;  // each stray quad's four
};

// A point q seen from the eye at distance d along Back from the target t lies at depth
// d - (q - t).Back, and inside the frame when |(q - t).Right| and |(q - t).Up| are at most that
// depth times the half-angle tangents; it must also stay in front of the near plane.
// farthestBehind gets the largest depth of a corner behind the target.
double distanceFor(const std::vector<Point3>& corners, const Point3& t, const CameraAxes& axes,
                   double halfWidth, double halfHeight, double reach, double& farthestBehind) {
  double distance = kNearest;
  farthestBehind = 0;
  for (const Point3& corner : corners) {
    const Point3 q = {corner[0] - t[0], corner[1] - t[1], corner[2] - t[2]};
    const double depth = dot(q, axes.Back);
    farthestBehind = std::max(farthestBehind, -depth);
    distance = std::max({distance, depth + 2 * kNearest,
                         std::abs(dot(q, axes.Right)) / (halfWidth * reach) + depth,
                         std::abs(dot(q, axes.Up)) / (halfHeight * reach) + depth});
  }
  return distance;
}

// Where the corners fall on the screen, as tangents: low and high along x and y.
std::array<double, 4> screenReach(const std::vector<Point3>& corners, const Point3& t,
                                  double distance, const CameraAxes& axes) {
  std::array<double, 4> reach = {INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const Point3& corner : corners) {
    const Point3 q = {corner[0] - t[0], corner[1] - t[1], corner[2] - t[2]};
    const double depth = distance - dot(q, axes.Back);
    const double x = dot(q, axes.Right) / depth, y = dot(q, axes.Up) / depth;
    reach = {std::min(reach[0], x), std::max(reach[1], x), std::min(reach[2], y),
             std::max(reach[3], y)};
  }
  return reach;
}

}  // namespace

// The target starts at the middle of the kept quads' box; perspective then shows the nearer
// side larger, so the target is moved across the view, a few times, until what is drawn sits
// in the middle of the frame, the distance fitted again each time.
ViewFit FitQuads(const std::vector<DrawnQuad>& quads, const CameraAxes& axes, double halfWidth,
                 double halfHeight, double reach) {
  constexpr int kCentringRounds = 6;
  ViewFit fit;
  if (quads.empty()) {
    fit.Why = "no particle is drawn, so there is nothing to frame";
    return fit;
  }
  const std::vector<bool> kept = keptQuads(quads, axes);
  Corners corners;
  double total = 0;
  for (size_t i = 0; i < quads.size(); ++i) {
    total += quads[i].Weight;
    if (kept[i]) {
      corners.Kept.insert(corners.Kept.end(), quads[i].Corners.begin(), quads[i].Corners.end());
    } else {
      corners.Strays.emplace_back(quads[i].Corners.begin(), quads[i].Corners.end());
    }
  }
  std::array<double, 3> low{}, high{};
  for (size_t k = 0; k < corners.Kept.size(); ++k) {
    const Point3& corner = corners.Kept[k];
    const double along[3] = {dot(corner, axes.Right), dot(corner, axes.Up), dot(corner, axes.Back)};
    for (size_t a = 0; a < 3; ++a) {
      low[a] = k == 0 ? along[a] : std::min(low[a], along[a]);
      high[a] = k == 0 ? along[a] : std::max(high[a], along[a]);
    }
  }
  for (size_t i = 0; i < 3; ++i) {
    fit.Target[i] = (axes.Right[i] * (low[0] + high[0]) + axes.Up[i] * (low[1] + high[1]) +
                     axes.Back[i] * (low[2] + high[2])) /
                    2;
  }
  double behind = 0;
  double distance =
      distanceFor(corners.Kept, fit.Target, axes, halfWidth, halfHeight, reach, behind);
  for (int round = 0; round < kCentringRounds && std::isfinite(distance); ++round) {
    const std::array<double, 4> seen = screenReach(corners.Kept, fit.Target, distance, axes);
    const double across = (seen[0] + seen[1]) / 2 * distance;
    const double up = (seen[2] + seen[3]) / 2 * distance;
    for (size_t i = 0; i < 3; ++i) fit.Target[i] += axes.Right[i] * across + axes.Up[i] * up;
    distance = distanceFor(corners.Kept, fit.Target, axes, halfWidth, halfHeight, reach, behind);
  }
  fit.Distance = distance;
  if (!std::isfinite(distance) || distance > kFarthest || distance + behind > kFarthest) {
    char why[200];
    std::snprintf(why, sizeof why,
                  "the quads drawn (%.4g units across) would need the camera %.4g units away, "
                  "beyond its %.0f",
                  std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}),
                  distance + behind, kFarthest);
    fit.Why = why;
    return fit;
  }
  // A stray counts as left out when some corner of it falls outside the frame: one that
  // lies where kept quads of other frames are is framed all the same.
  double outWeight = 0;
  for (size_t i = 0, s = 0; i < quads.size(); ++i) {
    if (kept[i]) continue;
    const std::array<double, 4> seen =
        screenReach(corners.Strays[s++], fit.Target, fit.Distance, axes);
    if (seen[0] < -halfWidth || seen[1] > halfWidth || seen[2] < -halfHeight ||
        seen[3] > halfHeight) {
      ++fit.Strays;
      outWeight += quads[i].Weight;
    }
  }
  fit.StrayShare = total > 0 ? outWeight / total : 0;
  fit.Framed = true;
  return fit;
}

bool ParticleFraming::Toggle(TCamera& camera, const TEffets& effets, double aspect) {
  if (framed_) {
    camera.Target = VecMake(0, 0, 0);
    camera.Distance = distanceBefore_;
    camera.PlaceEye();
    framed_ = false;
    return true;
  }
  const double turn = static_cast<double>(camera.Yaw) * 180 / M_PI;
  const double tilt = static_cast<double>(camera.Pitch) * 180 / M_PI;
  const CameraAxes axes = CameraAxes::FromAngles(turn, tilt);
  std::vector<DrawnQuad> quads;
  CollectDrawnQuads(effets, axes, 0, quads);
  const double half = std::tan(kHalfViewDegrees * M_PI / 180);
  const ViewFit fit = FitQuads(quads, axes, half * aspect, half, 0.95);
  if (!fit.Framed) return false;
  distanceBefore_ = camera.Distance;
  camera.Target = VecMake(fit.Target[0], fit.Target[1], fit.Target[2]);
  camera.Distance = fit.Distance;
  camera.PlaceEye();
  framed_ = true;
  return true;
}
