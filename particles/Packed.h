// The effect files' particles that need nothing beyond a built-in particle's fields: no
// extension (no change over life, motion, picture of their own, children or trail), no far-first
// set, drawn in batches. They are held by value in one array in the order they came, with no
// object and no timer of their own: their instants are read against the manager's clock, latched
// once a pass. They move and draw with a TParticule's arithmetic, to the bit.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "maths/Vecteur.h"
#include "particles/Particule.h"
#include "services/Clock.h"

class TGLTexture;

// One packed particle: the fields of a TParticule that a pass reads and writes.
struct PackedParticle {
  TVecteur Position;      // world units
  TVecteur Velocity;      // world units per second
  TVecteur Acceleration;  // world units per second squared
  TVecteur OrbitOffset;   // translation after the spin
  std::array<TVecteur, 4> CornerColours{{{1, 1, 1}, {}, {}, {}}};
  uint64_t Arrival = 0;   // its place in the order the manager took its particles
  double Age = 0;         // seconds of update time since the start
  double Lifetime = 0;    // seconds of Age
  double FadeIn = 0;      // seconds
  double FadeOut = 0;     // seconds
  double StartDelay = 0;  // seconds from its making to its first drawing
  double Made = 0;        // the clock's instant at its making
  double FrameStart = 0;  // the clock's instant at its last update or its start
  float Width = 0;
  float Height = 0;
  float SpinAngle = 0;
  float SpinStep = 0;
  float Alpha = 0;
  float MaxAlpha = 0;
  float ShiftX = 0;
  float ShiftY = 0;
  TGLTexture* Texture = nullptr;  // borrowed from the manager
  int32_t Kind = 0;
  uint8_t Dead = 0;
  uint8_t Billboard = 1;
  uint8_t Waiting = 1;
  uint8_t Debug = 0;
  uint8_t Group = 0;
  uint8_t Child = 0;
};

class PackedParticles {
 public:
  explicit PackedParticles(const Clock& clock) : clock_(clock), scratch_(0, clock, false) {}

  // Whether an effect file's particle, made untimed by the manager, can be held here.
  static bool Takes(const TParticule& Particle);
  void Add(const TParticule& Particle, uint64_t Arrival);
  // The update of TParticule::Animate: at most once per 0.01 s of the clock's instant.
  void Update(PackedParticle& Particle) const;
  // Its quad in the pass, as a TParticule without extension draws it.
  void Draw(const PackedParticle& Particle, DrawingPass& Pass);
  // Seconds since it was made, as its delay timer would read them.
  long double SinceMade(const PackedParticle& Particle) const {
    return static_cast<long double>(clock_.Now()) - static_cast<long double>(Particle.Made);
  }
  void StartFrame(PackedParticle& Particle) const { Particle.FrameStart = clock_.Now(); }
  void RemoveDead();  // the others keep their order

  std::vector<PackedParticle> Rows;  // in order of arrival

 private:
  const Clock& clock_;  // borrowed: the manager's latched clock
  TParticule scratch_;  // a packed particle drawn alone (debug view, no batch) is drawn as this
};
