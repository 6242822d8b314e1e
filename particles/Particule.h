// TParticule: one short-lived textured quad of an effect, facing the camera or lying flat,
// with motion under constant acceleration, optional spin and orbit, corner colours and an
// opacity envelope. The recipes fill its fields directly; the manager animates it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "maths/Vecteur.h"
#include "services/Clock.h"
#include "services/Timer.h"

class TGLTexture;
class TParticule;
class PackedExtras;
struct PackedParticle;

// How particles mix with what is behind them.
enum class ParticleBlend : uint8_t {
  Add,            // colour x alpha added: the built-in effects
  Alpha,          // ordinary transparency: colour x alpha over (1 - alpha) x behind
  Premultiplied,  // colour over (1 - alpha) x behind: the picture's colour already carries alpha
};

// A vector of a quad's look, in double: the look is worked out for every particle in every
// frame, and nothing in it needs more, as the quad goes to GL in single precision (extended
// vectors there cost loads and stores several times as dear). Made from a TVecteur, each
// component is rounded to double once, as the drawing always rounded it.
struct LookVector {
  double X = 0;
  double Y = 0;
  double Z = 0;

  constexpr LookVector() = default;
  constexpr LookVector(double x, double y, double z) : X(x), Y(y), Z(z) {}
  constexpr LookVector(const TVecteur& v)  // NOLINT(google-explicit-constructor)
      : X(static_cast<double>(v.X)), Y(static_cast<double>(v.Y)), Z(static_cast<double>(v.Z)) {}
  TVecteur Vecteur() const { return {X, Y, Z}; }
};

// How a particle's quad is drawn in one frame beyond its own fields. The defaults draw it
// exactly as a built-in particle is drawn.
//
// The quad of a particle with an extension, in world space (the contract every facing and
// every batch builds on):
//   centre  = Position + its orbit turned by the spin + ShiftX x R + ShiftY x U + Offset
//   corners = centre - Right/2 + Up/2, centre + Right/2 + Up/2, centre + Right/2 - Up/2,
//             centre - Right/2 - Up/2, showing the Frame's left top, right top, right bottom
//             and left bottom
// where R and U are the unit axes of its facing: the view's right and up for a billboard, the
// X and Z axes turned by the spin about +Y for a flat one. Right and Up are the quad's whole
// width and height as world vectors. The engine fills the view's facts (ViewRight, ViewUp,
// Eye) before Look; when Look leaves OwnAxes false, the engine makes Right and Up from R and
// U, Width and Height, SizeScale and Roll; when Look sets OwnAxes, it gives Right and Up
// itself (velocity streaks, upright or fixed quads), already scaled and turned, and SizeScale
// and Roll are not read. The batched pass and the particle drawn on its own both build the
// same corners from these, so a facing written once is drawn alike either way.
struct QuadLook {
  long double SizeScale = 1;                   // multiplies Width and Height about the centre
  long double Roll = 0;                        // degrees, the quad turned in its own plane
  LookVector Tint{1, 1, 1};                    // multiplies every corner colour
  long double AlphaScale = 1;                  // multiplies Alpha
  std::array<GLfloat, 4> Frame{{0, 0, 1, 1}};  // left, top, right, bottom of the picture
  ParticleBlend Blend = ParticleBlend::Add;

  // Given by the engine before Look, in world space; read only.
  LookVector ViewRight{1, 0, 0};  // unit: the view's right, as a billboard faces it
  LookVector ViewUp{0, 1, 0};     // unit: the view's up
  LookVector Eye;                 // where the eye stands

  // Set by Look, or left alone.
  bool OwnAxes = false;  // true: Right and Up below are the quad's, as given
  LookVector Right;      // world units: the whole width, left edge to right edge
  LookVector Up;         // world units: the whole height, bottom edge to top edge
  LookVector Offset;     // world units added to the centre; zero by default
};

class DrawingPass;

// What the drawing budget counts of what is drawn in a frame: quads (each piece of a strip
// counts as one) and the share of the window they cover, in windows.
struct DrawnCost {
  int64_t Quads = 0;
  long double Windows = 0;
};

// The share of the window a flat piece covers where the view in force puts it, cut at the
// window's edges. Only what lies beyond the near plane is drawn: a piece wholly nearer (behind
// the eye, or just in front of it) covers nothing, and a piece that may cross the plane is
// counted with what is nearer taken on the plane. Reads the matrices once, when made.
class WindowMeasure {
 public:
  WindowMeasure();
  // The share of the window a quad of Wide by High centred on (X, Y, Z) covers where the view
  // puts it, cut to the window, at most 1. Only what lies beyond the near plane is drawn: a quad
  // wholly nearer (behind the eye, or just in front of it) covers nothing, and one that may cross
  // the plane is counted as if it stood on it. Square: the quad stands square to the line of
  // sight, all at its centre's depth; otherwise it may reach nearer by its half diagonal.
  long double CentreShare(long double X, long double Y, long double Z, long double Wide,
                          long double High, bool Square) const;
  // The share the quad of these four corners (world units, in order round it) covers where the
  // view puts it, cut to the window, at most 1, however it is split into triangles. With every
  // corner nearer than the near plane it covers nothing; otherwise each corner nearer is taken
  // on the plane, as CentreShare takes a quad that may cross it.
  long double QuadShare(const std::array<TVecteur, 4>& Corners) const;
  TVecteur Eye() const;  // where the eye stands, in world units

 private:
  struct EyePoint {
    long double X, Y, Depth;  // Depth: in front of the eye, along the line of sight
  };
  struct WindowPlace {
    long double X, Y, W;  // normalised device coordinates, and the divisor that gave them
  };
  EyePoint inEyeSpace(long double X, long double Y, long double Z) const;
  WindowPlace onWindow(const EyePoint& At) const;  // nearer than the near plane: taken on it

  GLfloat view_[16];
  GLfloat projection_[16];
  bool perspective_ = false;
  long double near_ = 0;
};

// What a particle of an effect file adds to a built-in one. The engine asks it at three points
// and nowhere else, so the built-in particles (which have none) keep their fields and their
// pictures exactly. It may own what the particle draws (its picture), which then lives as long
// as the particle.
class ParticleExtension {
 public:
  virtual ~ParticleExtension() = default;
  // Whether its quad, when the particle is a billboard, stands square to the line of sight, all
  // at its centre's depth; false for the facings that turn it otherwise (streaks, upright and
  // fixed quads), which may reach nearer the eye than their centre. The drawing budget reads it.
  bool FacesEye = true;
  virtual void Updated(TParticule& /*Particle*/, double /*Step*/) {}  // after each update, Step s
  virtual void Look(const TParticule& /*Particle*/, QuadLook& /*Look*/) {}  // before each drawing
  // The SizeScale its Look gives this frame, without the rest of the look: the drawing budget
  // reads it for every particle in every frame.
  virtual long double SizeScale(const TParticule& /*Particle*/) { return 1; }
  // Draws what goes behind the quad in world space (a trail), just before it, in the pass.
  virtual void Behind(const TParticule& /*Particle*/, DrawingPass& /*Pass*/) {}
  // What Behind would draw this frame, as the drawing budget counts it.
  virtual DrawnCost BehindCost(const TParticule& /*Particle*/, const WindowMeasure& /*View*/) {
    return {};
  }
  virtual size_t TrailPlaces() const { return 0; }  // the places its trail keeps, if it has one
  // Whether the manager may hold its particle as a packed row: if so, moves what it holds into
  // Extras (made here when null, by the kind of extension that reads it) and tells Row where
  // it went. false leaves everything as it was: the particle stays an object.
  virtual bool Pack(std::unique_ptr<PackedExtras>& /*Extras*/, PackedParticle& /*Row*/) {
    return false;
  }
};

// The quads of consecutive particles that share a picture and a blend, gathered with their
// corners already in world space and drawn with one glDrawArrays. Only particles with Batched
// set go in (the effect files' particles); the built-in ones keep their own drawing.
class QuadBatch {
 public:
  struct Vertex {
    GLfloat U, V;
    GLfloat Red, Green, Blue, Alpha;
    GLfloat X, Y, Z;
  };

  // One quad: corners (world space, as GL takes them) and colours in the order a particle
  // draws them.
  void Add(const std::array<std::array<GLfloat, 3>, 4>& Corners,
           const std::array<GLfloat, 4>& Frame,
           const std::array<std::array<GLfloat, 4>, 4>& Colours);
  // Draws what was added with the state in force, and empties the batch.
  void Draw();
  void Drop() { vertices_.clear(); }  // empties the batch, drawing nothing
  bool Empty() const { return vertices_.empty(); }
  size_t Quads() const { return vertices_.size() / 4; }

 private:
  std::vector<Vertex> vertices_;  // kept from one frame to the next: no allocation per frame
};

// The view a pass draws under: read from the model-view matrix at the start of the pass.
struct ViewFacing {
  LookVector Right{1, 0, 0};
  LookVector Up{0, 1, 0};
  LookVector Eye;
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
//
// Given a batch, the pass gathers the quads of batched particles in it while they share a
// picture and a blend (Queue), and draws the batch before anything else is drawn or changed
// (Begin, BeginCounting, End, or a Queue with another picture or blend), so the order of
// drawing is the order of the particles.
//
// A pass that is not Drawing works out every quad and strip as it would draw them, fills and
// empties the batch, and sends nothing to the GL: the engine's own work, as its benchmark times it.
class DrawingPass {
 public:
  explicit DrawingPass(bool Counting = false, QuadBatch* Batch = nullptr, bool Drawing = true)
      : counting_(Counting), drawing_(Drawing), batch_(Batch) {}
  ~DrawingPass() { End(); }
  DrawingPass(const DrawingPass&) = delete;
  DrawingPass& operator=(const DrawingPass&) = delete;

  // The blending state, with this picture bound.
  void Begin(TGLTexture* Texture, ParticleBlend Blend = ParticleBlend::Add);
  void BeginCounting();  // the counting state (pushed, and popped by End)
  void End();            // back to the state of a particle drawn alone
  bool Counting() const { return counting_; }
  bool Drawing() const { return drawing_; }
  int32_t Quads = 0;       // drawn or queued in this pass: particles that showed something
  int64_t TrailQuads = 0;  // the pieces of the strips drawn behind them, in this pass
  // Not null: the strips drawn behind particles keep, from the head, only the pieces that fit in
  // StripWindows more windows as this measure counts them, and take what they keep from it (the
  // drawing budget's one particle drawn whatever it costs). Borrowed.
  const WindowMeasure* StripMeasure = nullptr;
  long double StripWindows = 0;

  bool Batching() const { return batch_ != nullptr; }
  // The batch to add a quad of this picture and blend to, drawn first if it holds others.
  QuadBatch& Queue(TGLTexture* Texture, ParticleBlend Blend);
  void Flush();  // draws the batch, if anything waits in it
  // The view's axes and eye, read from the model-view matrix at the first call: call it
  // before any particle's own transforms.
  const ViewFacing& View();

 private:
  void beginBlending(TGLTexture* texture, ParticleBlend blend);
  void beginCounting();

  bool counting_ = false;     // every particle goes through BeginCounting
  bool drawing_ = true;       // false: batches are built and dropped, nothing drawn
  bool countingSet_ = false;  // the counting state is in force
  bool additive_ = false;     // blending, texturing and the depth mask as a particle sets them
  ParticleBlend blend_ = ParticleBlend::Add;  // the blend function in force while additive_
  bool bound_ = false;                        // boundName_ was bound by this pass
  GLuint boundName_ = 0;                      // texture object bound by this pass
  bool parametersSet_ = false;          // the bound object's filters and wraps are set by this pass
  QuadBatch* batch_ = nullptr;          // borrowed; null: every particle drawn on its own
  TGLTexture* batchTexture_ = nullptr;  // what the quads waiting in the batch show
  ParticleBlend batchBlend_ = ParticleBlend::Add;
  bool viewRead_ = false;
  ViewFacing view_;
};

// The directions of a quad's width and height in the particle's local space.
struct QuadAxes {
  TVecteur Right;
  TVecteur Up;
};

class TParticule {
 public:
  TParticule(int32_t Kind, const Clock& clock);
  // Without timers (Timed false): the particle keeps the instants they would have started at
  // and reads them against the clock, which must outlive it: an effect file's, which the
  // manager makes so (two heap objects fewer, read with the same arithmetic as a timer's).
  TParticule(int32_t Kind, const Clock& clock, bool Timed);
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
  uint8_t Billboard = 1;  // 1: faces the camera; 0: lies in the local X-Z plane
  uint8_t Waiting = 1;    // 1 until the manager has seen the start delay pass
  uint8_t Debug = 0;      // 1: untextured opaque yellow
  uint8_t Batched = 0;    // 1: may share one draw with its neighbours (file particles); 0: alone
  uint8_t Group = 0;      // an effect file's: 1 + its group's place in the file; 0: built-in
  uint8_t Child = 0;      // 1: made at another particle's event
  std::unique_ptr<TTimer> DelayTimer;  // never reset: time since construction; null: untimed
  std::unique_ptr<TTimer> FrameTimer;  // time since the last update or the start; null: untimed
  // Seconds since construction, and since the last update or the start, timed or not.
  long double SinceMade() const { return DelayTimer ? DelayTimer->Elapsed() : elapsedSince(made_); }
  long double SinceUpdate() const {
    return FrameTimer ? FrameTimer->Elapsed() : elapsedSince(frameStart_);
  }
  void RestartFrame();                                   // SinceUpdate counts from now
  double MadeAt() const { return made_; }                // untimed: the instant of construction
  double FrameStartedAt() const { return frameStart_; }  // untimed: of the last update or start
  void Draw(DrawingPass& Pass) const { draw(Pass); }     // what Animate draws, without the update

  // Not 0: drawn from the farthest to the nearest among the particles of the same number,
  // which alpha blending needs (TEffets::UpdateAll); 0: in the order the particles came in.
  uint32_t FarFirstSet = 0;
  bool Added = false;    // came in through TEffets::Add (an effect file's): its drawing is budgeted
  uint64_t Arrival = 0;  // 1 for the first particle the manager took, 2 for the next, ...
  // Where its place in the manager's list falls in the order of arrival: its Arrival, or that of
  // the place a far-first sort put it in. The manager draws its packed particles between.
  uint64_t Place = 0;

 private:
  void draw(DrawingPass& pass) const;
  void lookThisFrame(DrawingPass& pass, QuadLook& look) const;
  void queue(DrawingPass& pass) const;
  std::array<std::array<GLfloat, 4>, 4> cornerColours(const QuadLook& look) const;
  void drawOwnQuad(const QuadAxes& axes, const QuadLook& look,
                   const GLfloat (&texCoords)[4][2]) const;
  void drawQuad(DrawingPass& pass, const QuadAxes& axes) const;
  void drawQuad(DrawingPass& pass, const QuadAxes& axes, const QuadLook& look) const;
  void update();
  void updateAlpha();
  // A timer's reading of an instant: the same sum in the same precision.
  long double elapsedSince(double start) const {
    return static_cast<long double>(clock_->Now()) - static_cast<long double>(start);
  }

  const Clock* clock_;     // borrowed; read by an untimed particle
  double made_ = 0;        // untimed: the instant of construction
  double frameStart_ = 0;  // untimed: the instant of the last update or the start
};
