// What a file particle changes over its life: its colour, opacity and size as curves of
// t = age / lifetime (0 at its start, after the start delay, 1 at its end), its roll in its
// own plane, the drag on its velocity, and how it is blended. A particle of a group that uses
// none of these carries nothing, and is drawn as a built-in particle.
#pragma once

#include <memory>
#include <vector>

#include "maths/Vecteur.h"
#include "particles/Particule.h"

// One stop of a curve: the value at T; linear between two stops, held before the first and
// after the last.
struct LifeStop {
  long double T = 0;  // 0 to 1, increasing from one stop to the next
  TVecteur Value;     // a colour, or a number in X
};

using LifeCurve = std::vector<LifeStop>;  // empty: the value stays 1

constexpr long double kWidestQuad = 10000;  // units: no quad of a file is drawn wider, curve or not

// The curve at t; (1, 1, 1) for an empty curve.
TVecteur CurveAt(const LifeCurve& Curve, long double T);
long double CurveXAt(const LifeCurve& Curve, long double T);  // its X alone, for a number

// The curves of a group, shared by its particles (alive particles keep the curves of the
// version of the file that made them).
struct OverLife {
  LifeCurve Colour;  // multiplies the corner colours
  LifeCurve Alpha;   // multiplies the opacity that the fades give
  LifeCurve Size;    // multiplies the quad's width and height about its centre
};

// One particle's share: the group's curves and its own drawn numbers, in double so that the
// share stays small (it is read for every particle in every frame).
struct LifeChanges {
  std::shared_ptr<const OverLife> Curves;    // null: no curve
  double Roll = 0;                           // degrees, in the quad's plane, at the start
  double RollRate = 0;                       // degrees per second of age
  double Drag = 0;                           // share of the velocity lost per second, 0 to 1
  double DragStep = 0;                       // the last step's length and what it kept of the
  double DragKeep = 1;                       // velocity: the steps mostly repeat, pow is dear
  ParticleBlend Blend = ParticleBlend::Add;  // how the quad mixes with what is behind
};

// These read and write a particle held as an object (TParticule) or as a packed row
// (PackedParticle) alike: one arithmetic for both, instantiated for the two in OverLife.cpp.

// t of a particle: its age over its lifetime, held to 0 to 1 (0 for a lifetime of 0).
template <typename Held>
long double LifeFraction(const Held& Particle);

// The quad's look this frame.
template <typename Held>
void ApplyLifeLook(const LifeChanges& Changes, const Held& Particle, QuadLook& Look);

// The SizeScale of that look: the size over life, held so that the quad is no wider than
// kWidestQuad.
template <typename Held>
long double LifeSizeScale(const LifeChanges& Changes, const Held& Particle);

// After an update of Step seconds: the velocity keeps (1 - Drag) to the power Step, so a
// second of updates keeps 1 - Drag of it whatever the update rate.
template <typename Held>
void ApplyDrag(LifeChanges& Changes, Held& Particle, double Step);
