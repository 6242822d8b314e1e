// The effect files' particles that need no object of their own: no far-first set, drawn in
// batches, and either no extension or one that packs (changes over life, motion and a picture of
// their own, but no children and no trail). They are held by value in one array in the order
// they came, with no object and no timer of their own: their instants are read against the
// manager's clock, latched once a pass. What an extension held goes to side arrays that the
// extension's kind keeps (PackedExtras), the row keeping its places there. They move and draw with
// a TParticule's arithmetic, and their extension's, to the bit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
  uint8_t Extended = 0;  // 1: packed from an extension: drawn with the look its extras give
  uint8_t FacesEye = 1;  // as ParticleExtension::FacesEye; 1 without an extension
  std::array<uint32_t, 3> Sides{};  // 1 + its places in the extras' side arrays; 0: none there
};

// What the rows packed from one kind of extension hold beyond a row's fields, kept in side arrays
// by that kind: the same calls the engine makes to an extension, for a row.
class PackedExtras {
 public:
  virtual ~PackedExtras() = default;
  virtual void Updated(PackedParticle& Row, double Step) = 0;  // after each update, Step s
  virtual void Look(const PackedParticle& Row, QuadLook& Look) = 0;
  virtual long double SizeScale(const PackedParticle& Row) = 0;
  virtual void Release(PackedParticle& Row) = 0;  // the row leaves: its places are free again
};

class PackedParticles {
 public:
  explicit PackedParticles(const Clock& clock) : clock_(clock), scratch_(0, clock, false) {}

  // Holds an effect file's particle, made untimed by the manager, as a row if it can, moving
  // what its extension holds into Extras; false: it stays an object, as it was.
  bool Add(TParticule& Particle, uint64_t Arrival);
  // The update of TParticule::Animate: at most once per 0.01 s of the clock's instant.
  void Update(PackedParticle& Particle) const;
  // Its quad in the pass, as a TParticule without extension draws it.
  void Draw(const PackedParticle& Particle, DrawingPass& Pass);
  // Seconds since it was made, as its delay timer would read them.
  long double SinceMade(const PackedParticle& Particle) const {
    return static_cast<long double>(clock_.Now()) - static_cast<long double>(Particle.Made);
  }
  void StartFrame(PackedParticle& Particle) const { Particle.FrameStart = clock_.Now(); }
  // Its look this frame beyond the view's facts, which Look holds already; as its extension's.
  void LookOf(const PackedParticle& Particle, QuadLook& Look) const {
    if (Particle.Extended == 1) Extras->Look(Particle, Look);
  }
  long double SizeScale(const PackedParticle& Particle) const {
    return Particle.Extended == 1 ? Extras->SizeScale(Particle) : 1;
  }
  void RemoveDead();  // the others keep their order
  void Clear();       // every row, and their places in the side arrays

  std::vector<PackedParticle> Rows;  // in order of arrival
  // The side arrays of the rows packed from an extension, made by the first that packs. They
  // stay with the manager when a benchmark swaps its rows aside.
  std::unique_ptr<PackedExtras> Extras;

 private:
  const Clock& clock_;  // borrowed: the manager's latched clock
  TParticule scratch_;  // a packed particle drawn alone (debug view, no batch) is drawn as this
  std::unique_ptr<ParticleExtension> lookOfRow_;  // scratch_'s extension for an extended row
};
