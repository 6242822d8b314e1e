// The arithmetic of a particle's update and quad, shared by TParticule and the manager's packed
// particles, so that both move and draw the same to the bit. Private to particles/.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "maths/Numeric.h"
#include "maths/Vecteur.h"
#include "particles/Particule.h"

namespace quad_maths {

// VecAdd(VecScale(a, s), VecScale(b, t)) and VecAdd(a, VecScale(b, t)), written out with the
// same operations in the same extended precision, so the results are the same to the bit:
// they run several times per particle and frame, where passing the vectors by value to the
// out-of-line helpers cost more than the sums themselves.
inline TVecteur scaledSum(const TVecteur& a, long double s, const TVecteur& b, long double t) {
  return {a.X * s + b.X * t, a.Y * s + b.Y * t, a.Z * s + b.Z * t};
}

inline TVecteur plusScaled(const TVecteur& a, const TVecteur& b, long double t) {
  return {a.X + b.X * t, a.Y + b.Y * t, a.Z + b.Z * t};
}

inline bool isZero(const TVecteur& v) {
  return v.X == 0 && v.Y == 0 && v.Z == 0;
}

using Triple = std::array<double, 3>;

inline Triple toDoubles(const TVecteur& v) {
  return {static_cast<double>(v.X), static_cast<double>(v.Y), static_cast<double>(v.Z)};
}

inline Triple toDoubles(const LookVector& v) {
  return {v.X, v.Y, v.Z};
}

inline bool isZero(const LookVector& v) {
  return v.X == 0 && v.Y == 0 && v.Z == 0;
}

// A quad's two directions, unit or scaled to its edges.
struct Axes3 {
  Triple Right;
  Triple Up;
};

// Each corner's colour as glColor4f would leave it: a corner whose colour is zero keeps the
// one before.
template <typename Particle>
std::array<std::array<GLfloat, 4>, 4> CornerColoursOf(const Particle& p, const QuadLook& look) {
  const auto alpha = static_cast<GLfloat>(p.Alpha * look.AlphaScale);
  const double tint[3] = {look.Tint.X, look.Tint.Y, look.Tint.Z};
  std::array<std::array<GLfloat, 4>, 4> colours{};
  for (size_t k = 0; k < 4; ++k) {
    const TVecteur& colour = p.CornerColours[k];
    if (k > 0 && isZero(colour)) {
      colours[k] = colours[k - 1];
      continue;
    }
    colours[k] = {static_cast<GLfloat>(static_cast<double>(colour.X) * tint[0]),
                  static_cast<GLfloat>(static_cast<double>(colour.Y) * tint[1]),
                  static_cast<GLfloat>(static_cast<double>(colour.Z) * tint[2]), alpha};
  }
  return colours;
}

// The quad in world space (see QuadLook), added to the pass's batch. Sums in double, as the
// quad of a particle drawn on its own with a look: the GL's own transform is in single
// precision, so the corners land within rounding of that quad's.
template <typename Particle>
void QueueQuadOf(const Particle& p, DrawingPass& pass, const QuadLook& look) {
  const double spin = static_cast<double>(p.SpinAngle) * std::numbers::pi / 180;
  const double c = p.SpinAngle == 0 ? 1 : std::cos(spin), s = p.SpinAngle == 0 ? 0 : std::sin(spin);
  const Triple o = toDoubles(p.OrbitOffset), at = toDoubles(p.Position),
               offset = toDoubles(look.Offset);
  const double turned[3] = {c * o[0] + s * o[2], o[1], -s * o[0] + c * o[2]};
  const Axes3 facing = p.Billboard == 1 ? Axes3{toDoubles(look.ViewRight), toDoubles(look.ViewUp)}
                                        : Axes3{{c, 0, -s}, {s, 0, c}};
  double centre[3];
  for (int i = 0; i < 3; ++i) {
    centre[i] =
        at[i] + turned[i] + facing.Right[i] * p.ShiftX + facing.Up[i] * p.ShiftY + offset[i];
  }
  Axes3 edges;
  if (look.OwnAxes) {
    edges = {toDoubles(look.Right), toDoubles(look.Up)};
  } else {
    const double w = p.Width * static_cast<double>(look.SizeScale);
    const double h = p.Height * static_cast<double>(look.SizeScale);
    const auto roll = static_cast<double>(ToRadians(look.Roll));
    const double rc = look.Roll == 0 ? 1 : std::cos(roll), rs = look.Roll == 0 ? 0 : std::sin(roll);
    for (int i = 0; i < 3; ++i) {
      edges.Right[i] = w * (rc * facing.Right[i] + rs * facing.Up[i]);
      edges.Up[i] = h * (rc * facing.Up[i] - rs * facing.Right[i]);
    }
  }
  constexpr double across[4] = {-0.5, 0.5, 0.5, -0.5};
  constexpr double upward[4] = {0.5, 0.5, -0.5, -0.5};
  // Each corner goes from its sum in double straight to single precision, as GL takes it: the
  // same float as through an extended vector, which holds every double exactly.
  std::array<std::array<GLfloat, 3>, 4> corners;
  for (size_t k = 0; k < 4; ++k) {
    for (size_t i = 0; i < 3; ++i) {
      corners[k][i] =
          static_cast<GLfloat>(centre[i] + edges.Right[i] * across[k] + edges.Up[i] * upward[k]);
    }
  }
  pass.Queue(p.Texture, look.Blend).Add(corners, look.Frame, CornerColoursOf(p, look));
}

// FadeOut is the length of the closing ramp, like FadeIn is the length of the opening one:
// the ramp starts at Lifetime - FadeOut and reaches 0 at Lifetime. Every particle reads it
// this way.
template <typename Particle>
void UpdateOpacityOf(Particle& p) {
  const long double age = p.Age;
  if (age < p.FadeIn) {
    p.Alpha = static_cast<float>(p.MaxAlpha * age / p.FadeIn);
    return;
  }
  long double alpha = p.MaxAlpha;
  if (p.FadeOut > 0) {
    alpha = std::min<long double>(alpha, p.MaxAlpha * (p.Lifetime - age) / p.FadeOut);
  } else if (age > p.Lifetime) {
    alpha = 0;
  }
  p.Alpha = static_cast<float>(std::max<long double>(alpha, 0));
}

// One update by Elapsed seconds: age, opacity, death, motion under constant acceleration, spin.
template <typename Particle>
void StepOf(Particle& p, long double Elapsed) {
  p.Age = static_cast<double>(p.Age + Elapsed);
  UpdateOpacityOf(p);
  if (p.Age > p.Lifetime) p.Dead = 1;
  p.Position = quad_maths::plusScaled(p.Position, p.Velocity, Elapsed);
  p.Velocity = quad_maths::plusScaled(p.Velocity, p.Acceleration, Elapsed);
  // Per update, not per second: the spin rate follows the update rate.
  if (p.SpinAngle != 0) p.SpinAngle += p.SpinStep;
}

}  // namespace quad_maths
