// How a file particle moves and faces beyond what the engine does (a constant acceleration, a
// spin about the vertical): a spin in degrees a second, an orbit about any axis, its speed over
// its life, a swirl of turbulence, hits on a ground plane, and which way its quad faces. The
// group's rules are shared by its particles; each particle keeps its own small state. A group
// that uses none of it carries nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effects/OverLife.h"
#include "maths/Vecteur.h"
#include "particles/Particule.h"

// What a particle does when it reaches the ground plane.
enum class GroundHit : uint8_t { Bounce, Die, Stick };

// A horizontal plane the particles cannot pass downwards.
struct GroundPlane {
  bool On = false;
  double Height = 0;      // world units
  double Bounce = 0.4;    // share of the speed into the plane sent back out, 0 to 1
  double Friction = 0.3;  // share of the speed along the plane lost at each hit, 0 to 1
  GroundHit OnHit = GroundHit::Bounce;
};

// A smooth, divergence-free swirl: the curl of six plane waves whose directions and phases
// come from the particle's own seed, so every particle follows a field of its own.
struct Turbulence {
  bool On = false;
  double Strength = 0;  // about the speed it adds, world units per second
  double Scale = 1;     // the size of a swirl, world units
  double Speed = 0;     // how fast the field changes: waves per second
};

// Which way the quad faces.
enum class Facing : uint8_t {
  Camera,    // turned to the camera: billboard = true
  Ground,    // flat in the horizontal plane: billboard = false
  Upright,   // turned to the camera about the vertical only; its up stays vertical
  Velocity,  // a streak: its long side along the motion seen on the screen
  Normal,    // a fixed plane across Normal
};

// The group's rules, fixed by the file.
struct MotionRules {
  LifeCurve SpeedOverLife;  // multiplies the speed along the velocity; empty: 1
  Turbulence Swirl;
  GroundPlane Ground;
  bool Orbit = false;           // orbit_axis given: the orbit offset turns about OrbitAxis
  TVecteur OrbitAxis{0, 1, 0};  // unit length
  Facing Face = Facing::Camera;
  TVecteur Normal{0, 0, 1};       // unit length, for Facing::Normal
  TVecteur NormalRight{1, 0, 0};  // the plane's axes: across the normal, the up as near the
  TVecteur NormalUp{0, 1, 0};     // vertical as it can be (PlaneAxes)
  double Stretch = 0;             // seconds of motion added to a streak's length
};

// One particle's share. What every update and every drawing reads comes first, within two
// cache lines; the orbit's and the hit's fields are read only where used.
struct MotionState {
  std::shared_ptr<const MotionRules> Rules;  // null: nothing to do
  bool SpinOn = false;                       // spin_rate given: the spin angle follows the age
  bool Stuck = false;                        // stuck on the ground: moves no more
  bool Hit = false;      // it reached the ground in the last update, at HitPoint
  bool Landed = false;   // and that hit was a landing, not the touch of a bounce that died down
  double SpinStart = 0;  // degrees at age 0
  double SpinRate = 0;   // degrees a second
  std::array<float, 6> Phases{};  // of the turbulence's waves, from its seed (SeedSwirl)
  TVecteur Swirled;               // the turbulence's velocity at the last update
  TVecteur Offset;                // the orbit offset turned about the orbit axis (Rules->Orbit)
  TVecteur Placed;                // the turned offset now in the particle's position
  TVecteur HitPoint;
};

// The orbit offset turned about the axis by Degrees, right-handed as glRotatef turns it.
TVecteur TurnAbout(const TVecteur& Offset, const TVecteur& Axis, double Degrees);

// The turbulence's phases from the particle's seed: each particle has a field of its own.
void SeedSwirl(MotionState& State, uint32_t Seed);

// The turbulence's velocity at a point and age for those phases, world units per second.
TVecteur SwirlAt(const Turbulence& Swirl, const std::array<float, 6>& Phases, const TVecteur& Point,
                 double Age);

// At the particle's making, after the recipe set its fields: places the orbit and lifts a
// start below the ground onto it.
void StartMotion(MotionState& State, TParticule& Particle);

// After the engine's update of Step seconds (which moved the particle by its velocity and
// then added its acceleration): speed over life, turbulence, orbit, spin, then the ground,
// so the particle is never drawn below it. Hit and HitPoint tell what this step met.
// These three read and write a particle held as an object or as a packed row alike (see
// LifeFraction).
template <typename Held>
void ApplyMotion(MotionState& State, Held& Particle, double Step);

// Fills NormalRight and NormalUp from Normal: the right horizontal, the up the nearest to the
// vertical; for a horizontal plane, the axes of billboard = false.
void PlaneAxes(MotionRules& Rules);

// The quad's axes for upright, velocity and normal facing (QuadLook's Right and Up, in world
// space, whole width and height), from the view the engine handed in Look; camera and ground
// leave the engine's.
template <typename Held>
void FaceQuad(const MotionState& State, const Held& Particle, QuadLook& Look);

// The velocity the particle shows: its velocity times its speed over life, plus its swirl.
template <typename Held>
TVecteur ShownVelocity(const MotionState& State, const Held& Particle);
