/*
 * Works out how a particle's look and speed change with its age. ApplyLifeLook turns age into a
 * fraction of the lifetime, reads the colour, alpha and size curves at that fraction, and writes
 * the results into the QuadLook; it leaves the particle as it was. ApplyDrag is separate: it slows
 * the particle's velocity step by step and keeps its last factor in the LifeChanges.
 */
#include "effects/OverLife.h"

#include <algorithm>
#include <cmath>

#include "particles/Packed.h"

// Stops must be in ascending T; outside them the end values hold. Stops at 0.2 and 0.6 with values
// 1 and 3 give 1.5 at T = 0.3, a share of 0.25.
TVecteur CurveAt(const LifeCurve& Curve, long double T) {
  if (Curve.empty()) return VecMake(1, 1, 1);
  if (T <= Curve.front().T) return Curve.front().Value;
  for (size_t k = 1; k < Curve.size(); ++k) {
    const LifeStop& next = Curve[k];
    if (T > next.T) continue;
    const LifeStop& before = Curve[k - 1];
    // The walk stops at the first stop not below T, so before.T < T <= next.T: even two stops at
    // the same T never make this divisor zero.
    const long double share = (T - before.T) / (next.T - before.T);
    const TVecteur& a = before.Value;
    const TVecteur& b = next.Value;
    return {a.X + (b.X - a.X) * share, a.Y + (b.Y - a.Y) * share, a.Z + (b.Z - a.Z) * share};
  }
  return Curve.back().Value;
}

long double CurveXAt(const LifeCurve& Curve, long double T) {
  if (Curve.empty()) return 1;
  if (T <= Curve.front().T) return Curve.front().Value.X;
  for (size_t k = 1; k < Curve.size(); ++k) {
    const LifeStop& next = Curve[k];
    if (T > next.T) continue;
    const LifeStop& before = Curve[k - 1];
    return before.Value.X + (next.Value.X - before.Value.X) * (T - before.T) / (next.T - before.T);
  }
  return Curve.back().Value.X;
}

template <typename Held>
long double LifeFraction(const Held& Particle) {
  // Negated so that a NaN lifetime also returns 0, as zero and negative ones do, before the
  // division.
  if (!(Particle.Lifetime > 0)) return 0;
  return std::clamp<long double>(Particle.Age / Particle.Lifetime, 0, 1);
}

template <typename Held>
void ApplyLifeLook(const LifeChanges& Changes, const Held& Particle, QuadLook& Look) {
  Look.Blend = Changes.Blend;
  Look.Roll = Changes.Roll + Changes.RollRate * Particle.Age;
  // The tint is worked out in extended precision and rounded to the look's double once.
  TVecteur tint{1, 1, 1};
  if (Changes.Curves) {
    const OverLife& curves = *Changes.Curves;
    const long double t = LifeFraction(Particle);
    if (!curves.Colour.empty()) tint = CurveAt(curves.Colour, t);
    // Without an alpha curve the AlphaScale already in Look stays, and the premultiplied tint
    // below uses it.
    if (!curves.Alpha.empty()) Look.AlphaScale = CurveXAt(curves.Alpha, t);
  }
  Look.SizeScale = LifeSizeScale(Changes, Particle);
  // Premultiplied blending adds the colour as it comes: the opacity must already be in it.
  if (Changes.Blend == ParticleBlend::Premultiplied) {
    const long double opacity = Particle.Alpha * Look.AlphaScale;
    tint = VecMake(tint.X * opacity, tint.Y * opacity, tint.Z * opacity);
  }
  Look.Tint = tint;
}

template <typename Held>
long double LifeSizeScale(const LifeChanges& Changes, const Held& Particle) {
  long double scale = 1;
  if (Changes.Curves && !Changes.Curves->Size.empty()) {
    scale = CurveXAt(Changes.Curves->Size, LifeFraction(Particle));
  }
  // The curve scales a quad already held to kWidestQuad: it may not take it past that.
  const long double widest = std::max(Particle.Width, Particle.Height);
  // A quad half of kWidestQuad wide under a scale of 3 gets 2. Testing widest first keeps a
  // zero-sized quad out of the division.
  if (widest > 0 && widest * scale > kWidestQuad) scale = kWidestQuad / widest;
  return scale;
}

template <typename Held>
void ApplyDrag(LifeChanges& Changes, Held& Particle, double Step) {
  if (Changes.Drag == 0) return;
  if (Step != Changes.DragStep) {
    Changes.DragStep = Step;
    // Drag is the share of speed lost per second: at 0.75, a step of 0.5 keeps 0.25^0.5 = 0.5, and
    // two such steps keep 0.25, as one whole second does. The power is recomputed only when Step
    // changes.
    Changes.DragKeep = std::pow(1 - Changes.Drag, Step);
  }
  const long double keep = Changes.DragKeep;
  Particle.Velocity =
      VecMake(Particle.Velocity.X * keep, Particle.Velocity.Y * keep, Particle.Velocity.Z * keep);
}

// Every particle an effect file makes is held as one or the other.
template long double LifeFraction(const TParticule&);
template long double LifeFraction(const PackedParticle&);
// The templates' bodies are in this source file, so another particle type needs its own
// instantiations here to link.
template void ApplyLifeLook(const LifeChanges&, const TParticule&, QuadLook&);
template void ApplyLifeLook(const LifeChanges&, const PackedParticle&, QuadLook&);
template long double LifeSizeScale(const LifeChanges&, const TParticule&);
template long double LifeSizeScale(const LifeChanges&, const PackedParticle&);
template void ApplyDrag(LifeChanges&, TParticule&, double);
template void ApplyDrag(LifeChanges&, PackedParticle&, double);
