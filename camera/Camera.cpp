#include "camera/Camera.h"

#include <GL/glu.h>

#include <cmath>

#include "maths/Numeric.h"

TCamera::TCamera(TInputs& inputs, const Clock& clock) : Inputs(inputs), clock_(clock) {
  Target = VecMake(0, 0, 0);
  Distance = 30;
  Yaw = ToRadians(20);
  Pitch = ToRadians(40);
  PlaceEye();
  LastTick = clock_.Now();
}

void TCamera::PlaceEye() {
  const long double r = std::cos(Pitch) * Distance;
  Eye.X = std::sin(Yaw) * r + Target.X;
  Eye.Y = std::sin(Pitch) * Distance + Target.Y;
  Eye.Z = std::cos(Yaw) * r + Target.Z;
}

// A pitch step that would reach or pass the pole is refused whole rather than cut to the
// limit; the yaw and zoom of the same call still apply.
void TCamera::Orbit(long double pitchStep, long double yawStep, long double zoom) {
  constexpr long double kNearest = 0.1L;
  constexpr long double kFarthest = 1000000;
  const long double dPitch = -ToRadians(pitchStep);
  const long double dYaw = -ToRadians(yawStep);
  Distance = zoom > 0 ? FloatMin(Distance + zoom, kFarthest) : FloatMax(Distance + zoom, kNearest);
  const long double candidate = Pitch + dPitch;
  Yaw = Yaw + dYaw;
  if (ToRadians(-90) < candidate && candidate < ToRadians(90)) Pitch = candidate;
  PlaceEye();
}

// With Shift held, a wheel step is a tenth of a plain one at the starting distance of 30 and
// shrinks and grows with the distance: each step with its coasting moves the eye about 2.7 %
// of the way, so a close look never jumps to the nearest distance.
void TCamera::gather() {
  constexpr long double kWheelScale = 0.1L;
  constexpr long double kFineShare = 0.1L;
  constexpr long double kFineAt = 30;  // where a fine step is kFineShare of a plain one
  const TSouris& mouse = *Inputs.Souris;
  if (mouse.RightButton == 1) {  // movement without the right button is not kept
    Accum.X += mouse.DeltaY;
    Accum.Y += mouse.DeltaX;
  }
  if (Inputs.Clavier->ShiftHeld == 1 && mouse.Wheel != 0) {
    Accum.Z += mouse.Wheel * kWheelScale * kFineShare * Distance / kFineAt;
  } else {
    Accum.Z += mouse.Wheel * kWheelScale;
  }
}

// Damping and sensitivity are per tick, not per second: a slow frame rate turns and coasts
// more slowly, and time lost between ticks is not made up.
void TCamera::tick() {
  constexpr long double kDegreesPerPixel = 0.2L;
  constexpr long double kZoomPerStep = 20;
  constexpr long double kInertiaAfterInput = 0.75L;
  constexpr long double kInertiaDecay = 0.9975L;
  constexpr long double kInertiaFloor = 0.005L;
  if (!VecIsZero(Accum)) {
    Velocity = VecMake(Accum.X * kDegreesPerPixel, Accum.Y * kDegreesPerPixel,
                       Accum.Z * kZoomPerStep);  // replaces any coasting velocity
    Orbit(Velocity.X, Velocity.Y, -Velocity.Z);
    Inertia = kInertiaAfterInput;
  } else if (!VecIsZero(Velocity)) {
    Inertia *= kInertiaDecay;
    if (Inertia < kInertiaFloor) Inertia = 0;
    Velocity = VecScale(Velocity, Inertia);
    Orbit(Velocity.X, Velocity.Y, -Velocity.Z);
  }
  Accum = VecMake(0, 0, 0);
  LastTick = clock_.Now();  // read afresh, not the time this update started at
}

void TCamera::Update() {
  constexpr double kTickSeconds = 0.02;
  const double now = clock_.Now();
  gather();
  if (now - LastTick > kTickSeconds) tick();
  gluLookAt(static_cast<double>(Eye.X), static_cast<double>(Eye.Y), static_cast<double>(Eye.Z),
            static_cast<double>(Target.X), static_cast<double>(Target.Y),
            static_cast<double>(Target.Z), 0, 1, 0);
}
