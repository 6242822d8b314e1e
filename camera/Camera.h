// TCamera: an orbit camera. The eye moves on a sphere around a fixed target; right-drag
// turns it, the wheel moves it nearer or farther (with Shift, in fine steps). Input is gathered
// every frame but applied in ticks of more than 0.02 s, and the motion coasts out after the input
// stops.
#pragma once

#include "input/Inputs.h"
#include "maths/Vecteur.h"
#include "services/Clock.h"

class TCamera {
 public:
  TCamera(TInputs& inputs, const Clock& clock);  // Create

  // Gathers this frame's mouse input, runs a tick when one is due, then multiplies the
  // look-at matrix onto the current matrix.
  void Update();
  void Orbit(long double pitchStep, long double yawStep, long double zoom);  // degrees, units
  void PlaceEye();

  TVecteur Eye;
  TVecteur Target;           // (0, 0, 0), never changed
  long double Pitch = 0;     // radians above the horizontal; kept strictly inside +-90 deg
  long double Yaw = 0;       // radians, 0 towards +Z, growing towards +X; never wrapped
  long double Distance = 0;  // 0.1 to 1000000
  long double Inertia = 0;   // 0.75 after each input tick, then decaying
  double LastTick = 0;       // seconds on the clock
  TVecteur Accum;            // since the last tick: X drag dy, Y drag dx, Z wheel * 0.1
                             // (with Shift, wheel * 0.01 * Distance / 30)
  TVecteur Velocity;         // latest step: X pitch deg, Y yaw deg, Z zoom units
  TInputs& Inputs;           // borrowed

 private:
  void gather();
  void tick();
  const Clock& clock_;  // borrowed
};
