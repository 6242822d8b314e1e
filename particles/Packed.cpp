#include "particles/Packed.h"

#include <vector>

#include "particles/QuadMaths.h"
#include "texture/TGLTexture.h"

bool PackedParticles::Takes(const TParticule& Particle) {
  return !Particle.Extension && Particle.FarFirstSet == 0 && Particle.Batched == 1 &&
         !Particle.DelayTimer && !Particle.FrameTimer;
}

void PackedParticles::Add(const TParticule& Particle, uint64_t Arrival) {
  PackedParticle p;
  p.Position = Particle.Position;
  p.Velocity = Particle.Velocity;
  p.Acceleration = Particle.Acceleration;
  p.OrbitOffset = Particle.OrbitOffset;
  p.CornerColours = Particle.CornerColours;
  p.Arrival = Arrival;
  p.Age = Particle.Age;
  p.Lifetime = Particle.Lifetime;
  p.FadeIn = Particle.FadeIn;
  p.FadeOut = Particle.FadeOut;
  p.StartDelay = Particle.StartDelay;
  p.Made = Particle.MadeAt();
  p.FrameStart = Particle.FrameStartedAt();
  p.Width = Particle.Width;
  p.Height = Particle.Height;
  p.SpinAngle = Particle.SpinAngle;
  p.SpinStep = Particle.SpinStep;
  p.Alpha = Particle.Alpha;
  p.MaxAlpha = Particle.MaxAlpha;
  p.ShiftX = Particle.ShiftX;
  p.ShiftY = Particle.ShiftY;
  p.Texture = Particle.Texture;
  p.Kind = Particle.Kind;
  p.Dead = Particle.Dead;
  p.Billboard = Particle.Billboard;
  p.Waiting = Particle.Waiting;
  p.Debug = Particle.Debug;
  p.Group = Particle.Group;
  p.Child = Particle.Child;
  Rows.push_back(p);
}

// The clock is latched for the pass: every reading of one update agrees, as a timer's did.
void PackedParticles::Update(PackedParticle& Particle) const {
  constexpr double kUpdateStep = 0.01;  // as TParticule's: the double nearest 0.01
  const long double elapsed =
      static_cast<long double>(clock_.Now()) - static_cast<long double>(Particle.FrameStart);
  if (!(elapsed > kUpdateStep)) return;
  quad_maths::StepOf(Particle, elapsed);
  Particle.FrameStart = clock_.Now();
}

void PackedParticles::Draw(const PackedParticle& Particle, DrawingPass& Pass) {
  if (Particle.Debug == 1 || !Pass.Batching()) {
    // Drawn on its own under the GL's transforms, as the particle it was made as.
    scratch_.Position = Particle.Position;
    scratch_.OrbitOffset = Particle.OrbitOffset;
    scratch_.CornerColours = Particle.CornerColours;
    scratch_.Width = Particle.Width;
    scratch_.Height = Particle.Height;
    scratch_.SpinAngle = Particle.SpinAngle;
    scratch_.Alpha = Particle.Alpha;
    scratch_.ShiftX = Particle.ShiftX;
    scratch_.ShiftY = Particle.ShiftY;
    scratch_.Texture = Particle.Texture;
    scratch_.Billboard = Particle.Billboard;
    scratch_.Debug = Particle.Debug;
    scratch_.Batched = 1;
    scratch_.Draw(Pass);
    return;
  }
  if (!Particle.Texture || Particle.Texture->TextureID == 0) return;  // shows nothing
  ++Pass.Quads;
  QuadLook look;
  const ViewFacing& view = Pass.View();
  look.ViewRight = view.Right;
  look.ViewUp = view.Up;
  look.Eye = view.Eye;
  quad_maths::QueueQuadOf(Particle, Pass, look);
}

void PackedParticles::RemoveDead() {
  std::erase_if(Rows, [](const PackedParticle& p) { return p.Dead == 1; });
}
