// TParticule: one short-lived textured quad of an effect, facing the camera or lying flat,
// with motion under constant acceleration, optional spin and orbit, corner colours and an
// opacity envelope. The recipes fill its fields directly; the manager animates it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <memory>

#include "maths/Vecteur.h"
#include "services/Clock.h"
#include "services/Timer.h"

class TGLTexture;
class TParticule;

// How particles mix with what is behind them.
enum class ParticleBlend : uint8_t {
  Add,            // colour x alpha added: the built-in effects
  Alpha,          // ordinary transparency: colour x alpha over (1 - alpha) x behind
  Premultiplied,  // colour over (1 - alpha) x behind: the picture's colour already carries alpha
};

// How a particle's quad is drawn in one frame beyond its own fields. The defaults draw it
// exactly as a built-in particle is drawn.
struct QuadLook {
  long double SizeScale = 1;                   // multiplies Width and Height about the centre
  long double Roll = 0;                        // degrees, the quad turned in its own plane
  TVecteur Tint{1, 1, 1};                      // multiplies every corner colour
  long double AlphaScale = 1;                  // multiplies Alpha
  std::array<GLfloat, 4> Frame{{0, 0, 1, 1}};  // left, top, right, bottom of the picture
  ParticleBlend Blend = ParticleBlend::Add;
};

// What a particle of an effect file adds to a built-in one. The engine asks it at two points
// and nowhere else, so the built-in particles (which have none) keep their fields and their
// pictures exactly. It may own what the particle draws (its picture), which then lives as long
// as the particle.
class ParticleExtension {
 public:
  virtual ~ParticleExtension() = default;
  virtual void Updated(TParticule& /*Particle*/, double /*Step*/) {}  // after each update, Step s
  virtual void Look(const TParticule& /*Particle*/, QuadLook& /*Look*/) {}  // before each drawing
};

// The additive textured state of the non-debug particles, kept in force from one particle to
// the next within one manager pass instead of being set and undone round every quad: on the
// software renderer, switching blending and texturing off and on for each of 2,290 quads made
// the frame about 1.45 times the one-batch floor of the frame benchmark, keeping them on about
// 1.1. End (or the destructor) leaves exactly what drawing the particles one at a time
// leaves: blending and texturing off, depth writes on, the last picture bound.
//
// A counting pass (the overdraw view) draws each particle's whole quad untextured into the
// stencil buffer only, adding 1 to every pixel it covers, whatever the depth; colours, depth
// and the debug view are left alone.
class DrawingPass {
 public:
  explicit DrawingPass(bool Counting = false) : counting_(Counting) {}
  ~DrawingPass() { End(); }
  DrawingPass(const DrawingPass&) = delete;
  DrawingPass& operator=(const DrawingPass&) = delete;

  // The blending state, with this picture bound.
  void Begin(TGLTexture* Texture, ParticleBlend Blend = ParticleBlend::Add);
  void BeginCounting();  // the counting state (pushed, and popped by End)
  void End();            // back to the state of a particle drawn alone
  bool Counting() const { return counting_; }

 private:
  bool counting_ = false;     // every particle goes through BeginCounting
  bool countingSet_ = false;  // the counting state is in force
  bool additive_ = false;     // blending, texturing and the depth mask as a particle sets them
  ParticleBlend blend_ = ParticleBlend::Add;  // the blend function in force while additive_
  bool bound_ = false;                        // boundName_ was bound by this pass
  GLuint boundName_ = 0;                      // texture object bound by this pass
  bool parametersSet_ = false;  // the bound object's filters and wraps are set by this pass
};

// The directions of a quad's width and height in the particle's local space.
struct QuadAxes {
  TVecteur Right;
  TVecteur Up;
};

class TParticule {
 public:
  TParticule(int32_t Kind, const Clock& clock);
  ~TParticule();
  TParticule(const TParticule&) = delete;
  TParticule& operator=(const TParticule&) = delete;

  // Draws with the current GL state, then updates at most once per 0.01 s.
  void Animate();
  // The same within a pass of the manager, which ends the pass after its last particle.
  void Animate(DrawingPass& Pass);
  void AnimateUnseen();  // the update alone: a pass over its drawing budget leaves it out

  double Age = 0;         // seconds of update time since the start (delay excluded)
  int32_t Kind;           // effect group tag, 1 to 5; never read by the engine
  float Width = 0;        // world units
  float Height = 0;       // world units
  float SpinAngle = 0;    // about +Y, handed to glRotatef as degrees; exactly 0: no spin
  float SpinStep = 0;     // added per update (not per second) while SpinAngle is not 0
  float Alpha = 0;        // opacity drawn; written only by the update
  float MaxAlpha = 0;     // opacity of the hold phase
  float ShiftX = 0;       // quad centre along the quad's right axis, world units
  float ShiftY = 0;       // quad centre along the quad's up axis, world units
  TVecteur Position;      // world units
  TVecteur OrbitOffset;   // translation after the spin: carries the quad round the Y axis
  TVecteur Velocity;      // world units per second
  TVecteur Acceleration;  // world units per second squared
  std::array<TVecteur, 4> CornerColours{{{1, 1, 1}, {}, {}, {}}};  // 1-3: zero = keep previous
  double Lifetime = 0;            // seconds of Age; dies once Age is greater
  double FadeIn = 0;              // seconds of the opening ramp
  double FadeOut = 0;             // seconds of the closing ramp, which ends at Lifetime
  double StartDelay = 0;          // seconds from construction to the first drawing
  TGLTexture* Texture = nullptr;  // borrowed from the manager, or owned by the extension
  std::unique_ptr<ParticleExtension> Extension;  // null for the built-in effects' particles
  uint8_t Dead = 0;
  uint8_t Billboard = 1;               // 1: faces the camera; 0: lies in the local X-Z plane
  uint8_t Waiting = 1;                 // 1 until the manager has seen the start delay pass
  uint8_t Debug = 0;                   // 1: untextured opaque yellow
  std::unique_ptr<TTimer> DelayTimer;  // never reset: time since construction
  std::unique_ptr<TTimer> FrameTimer;  // time since the last update or the start

  // Not 0: drawn from the farthest to the nearest among the particles of the same number,
  // which alpha blending needs (TEffets::UpdateAll); 0: in the order the particles came in.
  uint32_t FarFirstSet = 0;
  bool Added = false;  // came in through TEffets::Add (an effect file's): its drawing is budgeted

 private:
  void draw(DrawingPass& pass) const;
  void drawQuad(DrawingPass& pass, const QuadAxes& axes) const;
  void drawQuad(DrawingPass& pass, const QuadAxes& axes, const QuadLook& look) const;
  void update();
  void updateAlpha();
};
