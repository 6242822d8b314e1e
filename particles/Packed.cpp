/*
 * Copies an added particle into a plain row, then moves, draws and drops rows in place of the
 * object. Add decides once whether a particle can live as a row. From then on its motion comes
 * from the quad_maths templates, and a row marked Extended also calls Extras, which finds its data
 * through the row's Sides. Every place taken in Extras is given back through Release, before its
 * row is erased or cleared.
 */
#include "particles/Packed.h"

#include <memory>
#include <utility>
#include <vector>

#include "particles/QuadMaths.h"
#include "texture/TGLTexture.h"

namespace {

// scratch_'s extension while it draws an extended row: the row's look, as its extension gave it.
class RowLook final : public ParticleExtension {
 public:
  void Look(const TParticule& /*Particle*/, QuadLook& Look) override { Extras->Look(*Row, Look); }

  // Both pointers are borrowed and set again before each draw, since the row's address may change
  // when Rows grows or shrinks.
  PackedExtras* Extras = nullptr;
  const PackedParticle* Row = nullptr;
};

}  // namespace

// Returns false without adding a row, so the caller still has its particle to keep as an object. A
// particle with timers of its own is refused, because a row has only the instants Made and
// FrameStart.
bool PackedParticles::Add(TParticule& Particle, uint64_t Arrival) {
  if (Particle.FarFirstSet != 0 || Particle.Batched != 1 || Particle.DelayTimer ||
      Particle.FrameTimer) {
    return false;
  }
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
  if (Particle.Extension) {
    p.FacesEye = Particle.Extension->FacesEye ? 1 : 0;
    // Comes after the plain fields are copied, so Pack receives a filled row. Extended is set only
    // once it succeeds, so Updated, Look and Release reach only rows that Extras knows.
    if (!Particle.Extension->Pack(Extras, p)) return false;
    p.Extended = 1;
  }
  Rows.push_back(p);
  return true;
}

// The clock is latched for the pass: every reading of one update agrees, as a timer's did.
void PackedParticles::Update(PackedParticle& Particle) const {
  constexpr double kUpdateStep = 0.01;  // as TParticule's: the double nearest 0.01
  const long double elapsed =
      static_cast<long double>(clock_.Now()) - static_cast<long double>(Particle.FrameStart);
  // FrameStart stays put on this return, so short frames add up: with passes 0.004 s apart, 0.004
  // and 0.008 do nothing, then 0.012 moves the row by the full 0.012 s.
  if (!(elapsed > kUpdateStep)) return;
  quad_maths::StepOf(Particle, elapsed);
  if (Particle.Extended == 1) Extras->Updated(Particle, static_cast<double>(elapsed));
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
    if (Particle.Extended != 1) {
      scratch_.Draw(Pass);
      return;
    }
    if (!lookOfRow_) lookOfRow_ = std::make_unique<RowLook>();
    auto& look = static_cast<RowLook&>(*lookOfRow_);
    look.Extras = Extras.get();
    look.Row = &Particle;
    // Lends the look to scratch_ for this one draw. The second swap takes it back, so a plain row
    // drawn next through scratch_ has no extension.
    std::swap(scratch_.Extension, lookOfRow_);
    scratch_.Draw(Pass);
    std::swap(scratch_.Extension, lookOfRow_);
    return;
  }
  // Leaves before the count, so Pass.Quads holds only quads that show.
  if (!Particle.Texture || Particle.Texture->TextureID == 0) return;  // shows nothing
  ++Pass.Quads;
  QuadLook look;
  const ViewFacing& view = Pass.View();
  look.ViewRight = view.Right;
  look.ViewUp = view.Up;
  look.Eye = view.Eye;
  LookOf(Particle, look);
  quad_maths::QueueQuadOf(Particle, Pass, look);
}

void PackedParticles::RemoveDead() {
  // A separate pass before the erase, as the row's Sides are needed to free its places.
  for (PackedParticle& p : Rows) {
    if (p.Dead == 1 && p.Extended == 1) Extras->Release(p);
  }
  std::erase_if(Rows, [](const PackedParticle& p) { return p.Dead == 1; });
}

void PackedParticles::Clear() {
  for (PackedParticle& p : Rows) {
    if (p.Extended == 1) Extras->Release(p);
  }
  Rows.clear();
}
