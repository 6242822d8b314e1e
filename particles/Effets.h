// TEffets: owns the particle pictures and every live particle; starts particles once their
// delay has passed, animates them every frame and removes the dead ones in the same pass.
// The recipes of the four effects (SpawnNumber, SpawnBurst, SpawnSparkle) live in Recettes.cpp;
// effects made elsewhere come in through NewParticle and Add.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maths/Vecteur.h"
#include "particles/Packed.h"
#include "particles/Particule.h"
#include "particles/TrailPool.h"
#include "services/Clock.h"
#include "services/Liste.h"
#include "texture/TGLTexture.h"

// How many particles the manager holds: started ones are drawn every pass, waiting ones are
// still in their start delay.
struct EffetsCounts {
  int32_t Started = 0;
  int32_t Waiting = 0;
};

// A picture of the manager that could not be loaded, and why in the reader's words.
struct PictureFailure {
  std::string File;    // as the user would name it: relative to the current directory
  std::string Reason;  // "no such file", "not a PNG file", ...
};

// A particle the manager holds, as code outside the engine reads it, whatever holds it: its
// fields of the moment, copied. Tests, tools and the program's framing read particles through
// TEffets::Read, never through the objects the engine keeps them in.
struct ParticleReading {
  uint64_t Arrival = 0;   // its place in the order of arrival: the same particle frame after frame
  bool FromFile = false;  // came in through Add (an effect file's)
  int32_t Kind = 0;
  uint8_t Group = 0;  // an effect file's: 1 + its group's place in the file; 0: built-in
  uint8_t Child = 0;  // 1: made at another particle's event
  uint8_t Billboard = 1;
  uint8_t Debug = 0;
  bool Waiting = false;  // still in its start delay
  bool Dead = false;     // past its lifetime, leaving at the end of the pass
  double Age = 0;
  double Lifetime = 0;
  double FadeIn = 0;
  double FadeOut = 0;
  double StartDelay = 0;
  TVecteur Position;
  TVecteur Velocity;
  TVecteur Acceleration;
  TVecteur OrbitOffset;
  std::array<TVecteur, 4> CornerColours;
  float Width = 0;
  float Height = 0;
  float SpinAngle = 0;
  float SpinStep = 0;
  float Alpha = 0;
  float MaxAlpha = 0;
  float ShiftX = 0;
  float ShiftY = 0;
  const TGLTexture* Texture = nullptr;  // what it shows this frame: a flipbook's frame
  uint32_t FarFirstSet = 0;
  bool FacesEye = true;    // its quad stands square to the line of sight when a billboard
  size_t TrailPlaces = 0;  // the places its trail keeps; 0 without a trail
  QuadLook Look;           // its look of the moment under the view given to Read
};

// Which particles TEffets::Read copies.
enum class ParticleSet : uint8_t {
  All,    // every particle held, the built-in effects' included
  Files,  // only those that came in through Add
};

class TEffets {
 public:
  // Loads and uploads the fifteen pictures, so the GL context must be current. The pictures
  // come from Folder, or from Modeles/Particules/ below the current directory when it is
  // empty. The particles' timers run on the clock, which must outlive the manager, read
  // once per pass and once per spawn (see clock_).
  explicit TEffets(const Clock& clock, std::string Folder = {});
  ~TEffets();
  TEffets(const TEffets&) = delete;
  TEffets& operator=(const TEffets&) = delete;

  void SetDebug(uint8_t Value);  // into the manager and every live particle, waiting or not
  void UpdateAll();              // once per frame, after that frame's recipes
  void Clear();                  // releases every particle, waiting or not
  EffetsCounts Counts() const;
  // The particles held, waiting or started, in the order the next pass draws them (far-first
  // sets as the last pass sorted them), each with its look under View.
  std::vector<ParticleReading> Read(ParticleSet Which = ParticleSet::All,
                                    const ViewFacing& View = {}) const;
  // The one at Index (from 0) in that order, of all the particles held.
  ParticleReading ReadOne(int32_t Index, const ViewFacing& View = {}) const;
  int32_t Held() const {  // waiting or started
    return Particles->Count() + static_cast<int32_t>(packed_.Rows.size());
  }

  // A number of digit billboards leaving together, or one miss billboard for 0 or less.
  void SpawnNumber(int32_t Number, const TVecteur& Position, const TVecteur& Colour);
  void SpawnBurst(const TVecteur& Position);    // 123 particles in three groups
  void SpawnSparkle(const TVecteur& Position);  // 106 particles in two groups

  // The one way in for particles made outside the engine (the effects read from files).
  // BeginSpawn reads the clock once for the whole effect, as the built-in recipes do; each
  // NewParticle is then a particle on the manager's clock with the debug flag of the moment,
  // for the caller to fill and hand back to Add, which draws it after those already added.
  void BeginSpawn();
  std::unique_ptr<TParticule> NewParticle(int32_t Kind) const;
  void Add(std::unique_ptr<TParticule> Particle);
  // The particles that came in through Add and are still held, waiting or started: kept as they
  // come and go, so that a bound on them costs nothing to read.
  int32_t AddedAlive() const { return addedAlive_; }

  // Every particle held, set aside: a benchmark swaps sets in and out to time them apart.
  struct HeldSet {
    std::unique_ptr<TListe<TParticule>> List = GetRanvel<TParticule>();
    std::vector<PackedParticle> Rows;
    int32_t AddedAlive = 0;
  };
  // The manager holds Other's particles, Other the manager's; the side arrays of packed rows stay
  // with the manager, so a row keeps its places there whichever set holds it (or a copy of it).
  void SwapHeld(HeldSet& Other);
  // The places of the trails of the particles held, shared with the trails, which give their
  // rings back when their particles go.
  const std::shared_ptr<TrailPool>& Trails() const { return trails_; }
  // The packed particles held, in order of arrival (a benchmark copies a group's aside).
  const std::vector<PackedParticle>& PackedRows() const { return packed_.Rows; }

  // The fifteen pictures' file names, in the order of the fields below (digits, miss word,
  // blue ball, light, twinkle, glow); an effect file names its pictures by these.
  static const std::array<const char*, 15>& PictureNames();
  TGLTexture* Picture(size_t index) const;  // index into PictureNames()

  // The particles held as objects: the built-in effects' and those of effect files that need
  // more than a packed particle's fields. Owns what its pointers point to.
  std::unique_ptr<TListe<TParticule>> Particles;
  std::array<std::unique_ptr<TGLTexture>, 10> DigitTextures;  // index = digit
  std::unique_ptr<TGLTexture> MissTexture;                    // rate.png
  std::unique_ptr<TGLTexture> BlueBallTexture;                // boulebleue1.png
  std::unique_ptr<TGLTexture> LightTexture;                   // lumiere1.png
  std::unique_ptr<TGLTexture> BlinkTexture;                   // clign.png
  std::unique_ptr<TGLTexture> GlowTexture;                    // lueur2.png
  uint8_t Debug = 0;                                          // copied into every new particle
  uint8_t Overdraw = 0;  // 1: UpdateAll counts the quads in the stencil buffer, draws nothing
  // Most quads of the particles that came in through Add (the effect files') drawn in one
  // pass, each particle's own and each piece of the strip it draws behind it (a trail); 0: no
  // bound. Over it, a share of the particles spread evenly through the list is drawn, with what
  // they draw behind them, and every one still moves. The counting pass of the overdraw view
  // costs about five times a quad, so it draws a fifth. The built-in effects' particles are
  // always drawn.
  int32_t MostAddedDrawn = 0;
  // The most pixels those quads and strips may cover in one pass, in windows (the viewport's
  // area), each quad and each piece of a strip counted at its size where the model-view and
  // projection in force put it, up to one window; over it, the share drawn is cut as for
  // MostAddedDrawn. 0: no bound. A quad over the whole window costs as much as thousands of
  // small ones.
  long double MostAddedWindows = 0;
  struct PassFigures {
    // Started particles that came in through Add, in the last pass, children it made included;
    // both 0 with no bound.
    int32_t Added = 0;
    int32_t Drawn = 0;        // how many of them it drew
    int64_t Quads = 0;        // the quads and strip pieces of all Added, as the budget counts them
    long double Windows = 0;  // the windows they would cover; both 0 with no bound
  };
  PassFigures LastPass;
  // 1: runs of batched particles (the effect files') that share a picture and a blend are drawn
  // in one draw each; 0: every particle is drawn on its own, as before batching (a test and the
  // benchmark compare the two).
  uint8_t Batches = 1;
  // 1: the effect files' particles that need no object of their own are held as packed rows
  // (PackedParticles); 0: every particle added from now on is held as an object, as before
  // packing (tests of an object's own drawing, and tests that compare the two).
  uint8_t Packing = 1;
  // 0: UpdateAll works out every quad and strip and fills the batches, but draws nothing and
  // makes no draw call (the engine benchmark times the engine's work alone); only with Batches.
  uint8_t Drawing = 1;
  // 1: UpdateAll only moves the particles, as it moves those the drawing budget leaves out: no
  // quad, strip or count is worked out (a tool's frames that nobody looks at).
  uint8_t Unseen = 0;
  int32_t QuadsDrawn = 0;  // by the last UpdateAll: particles whose picture showed, or debug quads
  int64_t TrailQuadsDrawn = 0;  // by the last UpdateAll: the pieces of the strips behind them
  // What the last UpdateAll drew of each group of the effect files, at the index the particles
  // carry in Group (0: the built-in effects'); as long as the highest group drawn, plus one.
  // The groups of every file playing share their places: group 2 is the second of each file.
  struct GroupFigures {
    int32_t Particles = 0;   // drawn, made at the key or by an emitter
    int32_t Children = 0;    // drawn, made at another particle's event
    int64_t TrailQuads = 0;  // the pieces of their strips
  };
  std::vector<GroupFigures> LastGroups;
  // Not null: each UpdateAll empties it and lists there the arrival numbers of the particles it
  // drew (ParticleReading::Arrival), in drawing order (a benchmark's reference draws the same
  // ones when the budget leaves some out). Borrowed.
  std::vector<uint64_t>* DrawnRecord = nullptr;
  // The pictures that did not load, in loading order; their particles show nothing. The
  // manager reports nothing itself: its owner tells the user.
  std::vector<PictureFailure> PictureFailures;

 private:
  std::unique_ptr<TGLTexture> loadTexture(const std::string& name);
  TParticule* newParticle(int32_t kind) const;
  void add(TParticule* particle);
  void sortFarFirst();
  void spawnDigits(int32_t number, const TVecteur& position, const TVecteur& colour);
  void spawnMiss(const TVecteur& position, const TVecteur& colour);

  // Read once at the start of every UpdateAll and every spawn, not at each timer reading:
  // the digits of one number start in one pass, so they then update in the same passes by
  // the same steps and stay in a row, whatever the frame times. With a live reading at
  // every timer, one digit could take its 0.01 s step a frame before the next digit and
  // drift a step's worth of motion away from it.
  LatchedClock clock_;
  PackedParticles packed_{clock_};  // the effect files' particles that need no object
  QuadBatch batch_;                 // the pass's batch, kept to keep its storage
  std::shared_ptr<TrailPool> trails_ = std::make_shared<TrailPool>();
  std::vector<TParticule*> departed_;  // dead in this pass, deleted once its batch is drawn
  int32_t addedAlive_ = 0;             // see AddedAlive
  uint64_t arrivals_ = 0;              // particles taken so far: the last one's Arrival
  std::string folder_;
  bool farFirst_ = false;  // some particle may have a FarFirstSet: sort before drawing
  struct FarFirstEntry {
    uint32_t Set;
    int32_t Place;
    long double Distance;  // squared, in eye space
    TParticule* Particle;
  };
  std::vector<FarFirstEntry> farFirstEntries_;  // sortFarFirst's, kept from frame to frame
  std::vector<int32_t> farFirstPlaces_;         // to keep their storage
  std::vector<uint64_t> farFirstKeys_;          // the places' Place, likewise
};
