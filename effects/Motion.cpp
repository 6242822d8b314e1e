#include "effects/Motion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "maths/Cosines.h"
#include "maths/Numeric.h"
#include "particles/Packed.h"

namespace {

constexpr double kTurn = 6.283185307179586;  // radians in a whole turn

struct Wave {
  std::array<double, 3> Along;  // the wave's direction over its size: 1 or 2 times a unit one
  std::array<double, 3> Push;   // its velocity's direction, across Along: no divergence
  double Weight;
};

std::array<double, 3> unit(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  return {x / n, y / n, z / n};
}

std::array<double, 3> across(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return unit(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

// Six waves in directions far from one another, three at the scale and three at half of it:
// a sum of transverse plane waves is divergence-free, so the swirl neither gathers nor
// scatters the particles, and it costs six cosines.
std::array<Wave, 6> makeWaves() {
  const std::array<double, 3> along[6] = {unit(1, 0.3, -0.5), unit(-0.2, 1, 0.4),
                                          unit(0.4, -0.5, 1), unit(-1, 0.6, 0.2),
                                          unit(0.5, 1, -0.7), unit(0.1, -0.4, -1)};
  const std::array<double, 3> side[6] = {unit(0, 1, 0), unit(0, 0, 1), unit(1, 0, 0),
                                         unit(0, 0, 1), unit(1, 0, 0), unit(0, 1, 0)};
  std::array<Wave, 6> waves{};
  for (size_t k = 0; k < 6; ++k) {
    const double size = k < 3 ? 1.0 : 0.5;  // its wavelength over the turbulence's scale
    const std::array<double, 3>& a = along[k];
    // Dividing by a power of two is exact: the phases are those of dividing each dot product.
    waves[k] = {{a[0] / size, a[1] / size, a[2] / size}, across(a, side[k]), k < 3 ? 1.0 : 0.5};
  }
  return waves;
}

const std::array<Wave, 6> kWaves = makeWaves();
// The root mean square of the six waves' sum with phases at random: sqrt(sum of w^2 / 2).
const double kTypical = std::sqrt((3 * 1.0 + 3 * 0.25) / 2);

// A phase from the seed and the wave's number (a step of a 32-bit mixing function).
double phaseOf(uint32_t seed, uint32_t wave) {
  uint32_t h = seed ^ (wave * 0x9E3779B9u);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h / 4294967296.0 * kTurn;
}

TVecteur minus(const TVecteur& a, const TVecteur& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

TVecteur plusScaled(const TVecteur& a, const TVecteur& b, long double t) {
  return {a.X + b.X * t, a.Y + b.Y * t, a.Z + b.Z * t};
}

bool isZero(const TVecteur& v) {
  return v.X == 0 && v.Y == 0 && v.Z == 0;
}

// The point drawn: the position plus the engine's orbit offset turned by its spin.
template <typename Held>
TVecteur engineOffset(const Held& p) {
  if (isZero(p.OrbitOffset)) return {};
  return TurnAbout(p.OrbitOffset, {0, 1, 0}, p.SpinAngle);
}

// Where the step from Before to the position crossed the plane; the particle then bounces,
// dies or sticks there. A bounce leaves the plane at the speed it met it (less the bounce) for
// the rest of the step, under the same acceleration, so the heights do not depend on the step.
// A bounce that meets the plane at no more than three updates' worth of its acceleration is a
// particle at rest touching it again, not a landing: updates cannot tell its bounces apart.
//
// Before is where the step started; null when nothing but the engine moved the particle in it,
// and then worked out here only for a hit, from the position, velocity and acceleration as the
// engine's step left them (most steps meet no ground).
template <typename Held>
void hitGround(MotionState& state, Held& p, const TVecteur* start, double step) {
  const GroundPlane& ground = state.Rules->Ground;
  const TVecteur offset = engineOffset(p);
  const long double low = ground.Height - offset.Y;  // the lowest the position may go
  if (!(p.Position.Y < low)) return;
  const TVecteur before =
      start ? *start : plusScaled(p.Position, plusScaled(p.Velocity, p.Acceleration, -step), -step);
  const long double fall = before.Y - p.Position.Y;
  const long double share = fall > 0 ? std::clamp<long double>((before.Y - low) / fall, 0, 1) : 0;
  TVecteur at = plusScaled(before, minus(p.Position, before), share);
  at.Y = low;
  state.Hit = state.Landed = true;
  state.HitPoint = {at.X + offset.X, ground.Height, at.Z + offset.Z};
  switch (ground.OnHit) {
    case GroundHit::Die:
      p.Position = at;
      p.Dead = 1;
      return;
    case GroundHit::Stick:
      p.Position = at;
      p.Velocity = {};
      p.Acceleration = {};
      p.SpinStep = 0;
      state.SpinOn = false;
      state.Stuck = true;
      return;
    case GroundHit::Bounce:
      break;
  }
  const long double rest = (1 - share) * step;  // seconds of the step after the hit
  const long double met = p.Velocity.Y - p.Acceleration.Y * rest;
  const long double out = met < 0 ? -met * ground.Bounce : met;
  state.Landed = -met > 3 * std::fabs(p.Acceleration.Y) * step;
  p.Position.Y = std::max(low, low + out * rest + p.Acceleration.Y * rest * rest / 2);
  p.Velocity.Y = out + p.Acceleration.Y * rest;
  const long double keep = 1 - ground.Friction;
  p.Velocity.X *= keep;
  p.Velocity.Z *= keep;
}

}  // namespace

TVecteur TurnAbout(const TVecteur& Offset, const TVecteur& Axis, double Degrees) {
  const double angle = static_cast<double>(ToRadians(Degrees));
  const double c = std::cos(angle), s = std::sin(angle);
  const auto ax = static_cast<double>(Axis.X), ay = static_cast<double>(Axis.Y),
             az = static_cast<double>(Axis.Z);
  const auto vx = static_cast<double>(Offset.X), vy = static_cast<double>(Offset.Y),
             vz = static_cast<double>(Offset.Z);
  const double dot = ax * vx + ay * vy + az * vz;
  const double cx = ay * vz - az * vy, cy = az * vx - ax * vz, cz = ax * vy - ay * vx;
  return {vx * c + cx * s + ax * dot * (1 - c), vy * c + cy * s + ay * dot * (1 - c),
          vz * c + cz * s + az * dot * (1 - c)};
}

void SeedSwirl(MotionState& State, uint32_t Seed) {
  for (uint32_t k = 0; k < State.Phases.size(); ++k) {
    State.Phases[k] = static_cast<float>(phaseOf(Seed, k));
  }
}

TVecteur SwirlAt(const Turbulence& Swirl, const std::array<float, 6>& Phases, const TVecteur& Point,
                 double Age) {
  const double toPhase = kTurn / Swirl.Scale;
  const double time = kTurn * Swirl.Speed * Age;
  const double q[3] = {static_cast<double>(Point.X) * toPhase,
                       static_cast<double>(Point.Y) * toPhase,
                       static_cast<double>(Point.Z) * toPhase};
  double phase[kWaves.size()];
  for (uint32_t k = 0; k < kWaves.size(); ++k) {
    const Wave& w = kWaves[k];
    phase[k] = (w.Along[0] * q[0] + w.Along[1] * q[1] + w.Along[2] * q[2]) + time + Phases[k];
  }
  double cosine[kWaves.size()];
  Cosines(phase, cosine, kWaves.size());  // the six at once: most of the swirl's cost
  double v[3] = {0, 0, 0};
  for (uint32_t k = 0; k < kWaves.size(); ++k) {
    const Wave& w = kWaves[k];
    const double push = w.Weight * cosine[k];
    for (size_t i = 0; i < 3; ++i) v[i] += w.Push[i] * push;
  }
  const double scale = Swirl.Strength / kTypical;
  return {v[0] * scale, v[1] * scale, v[2] * scale};
}

void StartMotion(MotionState& State, TParticule& Particle) {
  if (!State.Rules) return;
  const MotionRules& rules = *State.Rules;
  if (rules.Orbit) {
    State.Placed = TurnAbout(State.Offset, rules.OrbitAxis, State.SpinStart);
    Particle.Position = VecAdd(Particle.Position, State.Placed);
  }
  if (rules.Ground.On) {
    const long double low = rules.Ground.Height - engineOffset(Particle).Y;
    if (Particle.Position.Y < low) Particle.Position.Y = low;
  }
}

template <typename Held>
void ApplyMotion(MotionState& State, Held& Particle, double Step) {
  State.Hit = State.Landed = false;
  if (!State.Rules || State.Stuck) return;
  const MotionRules& rules = *State.Rules;
  // The engine moved the particle by the velocity it had before adding the acceleration.
  const bool alsoMoves = !rules.SpeedOverLife.empty() || rules.Swirl.On || rules.Orbit;
  TVecteur moved, before;
  if (!rules.SpeedOverLife.empty() || (rules.Ground.On && alsoMoves)) {
    moved = plusScaled(Particle.Velocity, Particle.Acceleration, -Step);
  }
  if (rules.Ground.On && alsoMoves) before = plusScaled(Particle.Position, moved, -Step);
  if (!rules.SpeedOverLife.empty()) {
    const long double factor = CurveXAt(rules.SpeedOverLife, LifeFraction(Particle));
    Particle.Position = plusScaled(Particle.Position, moved, (factor - 1) * Step);
  }
  if (rules.Swirl.On) {
    State.Swirled = SwirlAt(rules.Swirl, State.Phases, Particle.Position, Particle.Age);
    Particle.Position = plusScaled(Particle.Position, State.Swirled, Step);
  }
  const double angle = State.SpinStart + State.SpinRate * Particle.Age;
  if (rules.Orbit) {
    const TVecteur placed = TurnAbout(State.Offset, rules.OrbitAxis, angle);
    const TVecteur change = minus(placed, State.Placed);
    Particle.Position = {Particle.Position.X + change.X, Particle.Position.Y + change.Y,
                         Particle.Position.Z + change.Z};
    State.Placed = placed;
  } else if (State.SpinOn) {
    Particle.SpinAngle = static_cast<float>(std::fmod(angle, 360.0));
  }
  if (rules.Ground.On) hitGround(State, Particle, alsoMoves ? &before : nullptr, Step);
}

namespace {

// Nothing changes the velocity the particle shows: neither a speed over life nor a swirl, and
// it is not stuck.
bool showsItsVelocity(const MotionState& state) {
  return state.Rules && !state.Stuck && state.Rules->SpeedOverLife.empty() &&
         !state.Rules->Swirl.On;
}

}  // namespace

template <typename Held>
TVecteur ShownVelocity(const MotionState& State, const Held& Particle) {
  if (showsItsVelocity(State)) return Particle.Velocity;
  if (!State.Rules || State.Stuck) return {};
  const MotionRules& rules = *State.Rules;
  TVecteur v = Particle.Velocity;
  if (!rules.SpeedOverLife.empty()) {
    const long double factor = CurveXAt(rules.SpeedOverLife, LifeFraction(Particle));
    v = {v.X * factor, v.Y * factor, v.Z * factor};
  }
  if (rules.Swirl.On) {  // as the last update found it
    v = {v.X + State.Swirled.X, v.Y + State.Swirled.Y, v.Z + State.Swirled.Z};
  }
  return v;
}

void PlaneAxes(MotionRules& Rules) {
  const TVecteur& n = Rules.Normal;
  if (std::abs(static_cast<double>(n.Y)) > 0.999) {
    Rules.NormalRight = VecMake(1, 0, 0);
    Rules.NormalUp = VecMake(0, 0, n.Y > 0 ? 1 : -1);
    return;
  }
  // right = vertical x normal, made one long; up = normal x right.
  const long double rx = n.Z, rz = -n.X;
  const long double length = std::sqrt(rx * rx + rz * rz);
  Rules.NormalRight = VecMake(rx / length, 0, rz / length);
  const TVecteur& r = Rules.NormalRight;
  Rules.NormalUp = VecMake(n.Y * r.Z - n.Z * r.Y, n.Z * r.X - n.X * r.Z, n.X * r.Y - n.Y * r.X);
}

namespace {

using Triple = std::array<double, 3>;

Triple doubles(const TVecteur& v) {
  return {static_cast<double>(v.X), static_cast<double>(v.Y), static_cast<double>(v.Z)};
}

Triple doubles(const LookVector& v) {
  return {v.X, v.Y, v.Z};
}

// From the particle's drawn point (its position and the engine's orbit) to the eye, one long;
// false when the eye stands on the point.
template <typename Held>
bool towardEye(const Held& p, const QuadLook& look, Triple& e) {
  const Triple eye = doubles(look.Eye);
  Triple at = doubles(p.Position);
  if (!isZero(p.OrbitOffset)) {
    const TVecteur offset = engineOffset(p);
    at = doubles(
        TVecteur{p.Position.X + offset.X, p.Position.Y + offset.Y, p.Position.Z + offset.Z});
  }
  e = {eye[0] - at[0], eye[1] - at[1], eye[2] - at[2]};
  const double distance = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  if (!(distance > 0)) return false;
  for (double& c : e) c /= distance;
  return true;
}

// The quad's whole width and height along unit axes, turned in their plane by the roll.
template <typename Held>
void giveAxes(const Held& p, QuadLook& look, const Triple& right, const Triple& up) {
  const double w = p.Width * static_cast<double>(look.SizeScale);
  const double h = p.Height * static_cast<double>(look.SizeScale);
  const auto roll = static_cast<double>(ToRadians(look.Roll));
  const double c = look.Roll == 0 ? 1 : std::cos(roll), s = look.Roll == 0 ? 0 : std::sin(roll);
  look.OwnAxes = true;
  look.Right = {w * (c * right[0] + s * up[0]), w * (c * right[1] + s * up[1]),
                w * (c * right[2] + s * up[2])};
  look.Up = {h * (c * up[0] - s * right[0]), h * (c * up[1] - s * right[1]),
             h * (c * up[2] - s * right[2])};
}

// Turned to the eye about the vertical only: up stays up, right stays horizontal.
template <typename Held>
void faceUpright(const Held& p, QuadLook& look) {
  Triple e{0, 0, 1};
  towardEye(p, look, e);
  double x = e[0], z = e[2];
  if (std::hypot(x, z) < 1e-9) {  // the eye straight above: keep the view's right
    x = -look.ViewRight.Z;
    z = look.ViewRight.X;
  }
  const double length = std::hypot(x, z);
  if (!(length > 0)) return;
  giveAxes(p, look, {z / length, 0, -x / length}, {0, 1, 0});
}

// The long side along the motion across the line of sight, which is the motion seen on the
// screen; its length the size plus Stretch seconds of that motion. Seen end-on, a streak has
// no length to show and faces the camera as a dot of its size. In double: this runs for every
// streak in every frame, and nothing here needs more.
template <typename Held>
void faceVelocity(const MotionState& state, const Held& p, QuadLook& look) {
  look.Roll = 0;
  Triple e;
  if (!towardEye(p, look, e)) return;
  // Rounded once either way: straight from the velocity when nothing changes what it shows.
  const Triple v = showsItsVelocity(state) ? doubles(p.Velocity) : doubles(ShownVelocity(state, p));
  const double along = v[0] * e[0] + v[1] * e[1] + v[2] * e[2];
  Triple a = {v[0] - along * e[0], v[1] - along * e[1], v[2] - along * e[2]};
  const double speed = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  if (!(speed > 1e-6)) return;
  for (double& c : a) c /= speed;
  const double width = p.Width * static_cast<double>(look.SizeScale);
  const double height = p.Height * static_cast<double>(look.SizeScale);
  const double length = width + state.Rules->Stretch * speed;
  const Triple up = {e[1] * a[2] - e[2] * a[1], e[2] * a[0] - e[0] * a[2],
                     e[0] * a[1] - e[1] * a[0]};
  look.OwnAxes = true;
  look.Right = {a[0] * length, a[1] * length, a[2] * length};
  look.Up = {up[0] * height, up[1] * height, up[2] * height};
}

}  // namespace

template <typename Held>
void FaceQuad(const MotionState& State, const Held& Particle, QuadLook& Look) {
  if (!State.Rules) return;
  switch (State.Rules->Face) {
    case Facing::Upright:
      faceUpright(Particle, Look);
      return;
    case Facing::Velocity:
      faceVelocity(State, Particle, Look);
      return;
    case Facing::Normal:
      giveAxes(Particle, Look, doubles(State.Rules->NormalRight), doubles(State.Rules->NormalUp));
      return;
    case Facing::Camera:
    case Facing::Ground:
      return;
  }
}

// Every particle an effect file makes is held as one or the other.
template void ApplyMotion(MotionState&, TParticule&, double);
template void ApplyMotion(MotionState&, PackedParticle&, double);
template void FaceQuad(const MotionState&, const TParticule&, QuadLook&);
template void FaceQuad(const MotionState&, const PackedParticle&, QuadLook&);
template TVecteur ShownVelocity(const MotionState&, const TParticule&);
template TVecteur ShownVelocity(const MotionState&, const PackedParticle&);
