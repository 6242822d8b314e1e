#include "particles/Effets.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "maths/Numeric.h"

TEffets::TEffets(const Clock& clock, std::string Folder)
    : clock_(clock), folder_(std::move(Folder)) {
  Particles = GetRanvel<TParticule>();
  for (int d = 0; d <= 9; ++d)
    DigitTextures[static_cast<size_t>(d)] = loadTexture(std::to_string(d) + ".png");
  MissTexture = loadTexture("rate.png");
  BlueBallTexture = loadTexture("boulebleue1.png");
  LightTexture = loadTexture("lumiere1.png");
  BlinkTexture = loadTexture("clign.png");
  GlowTexture = loadTexture("lueur2.png");
}

// The particles first, then the list (which never touches what it points to), then the
// pictures while the GL context still exists.
TEffets::~TEffets() {
  for (int32_t i = 0; i < Particles->Count(); ++i) delete Particles->Item(i);
  Particles.reset();
  for (auto& texture : DigitTextures) texture.reset();
  MissTexture.reset();
  BlueBallTexture.reset();
  LightTexture.reset();
  BlinkTexture.reset();
  GlowTexture.reset();
}

// The current directory is read anew for every picture. A picture that is missing or
// unreadable leaves its texture empty: particles sized from it have no size, and particles
// showing it are not drawn.
std::unique_ptr<TGLTexture> TEffets::loadTexture(const std::string& name) {
  const std::filesystem::path shown = folder_.empty()
                                          ? std::filesystem::path("Modeles") / "Particules" / name
                                          : std::filesystem::path(folder_) / name;
  const std::filesystem::path file =
      folder_.empty() ? std::filesystem::current_path() / shown : shown;
  auto texture = std::make_unique<TGLTexture>(file.string());
  if (!texture->Data) PictureFailures.push_back({shown.string(), texture->FailureReason()});
  texture->GenTexture();
  return texture;
}

const std::array<const char*, 15>& TEffets::PictureNames() {
  static const std::array<const char*, 15> names = {
      "0.png",    "1.png",           "2.png",        "3.png",     "4.png",
      "5.png",    "6.png",           "7.png",        "8.png",     "9.png",
      "rate.png", "boulebleue1.png", "lumiere1.png", "clign.png", "lueur2.png"};
  return names;
}

TGLTexture* TEffets::Picture(size_t index) const {
  if (index < DigitTextures.size()) return DigitTextures[index].get();
  const std::unique_ptr<TGLTexture>* named[] = {&MissTexture, &BlueBallTexture, &LightTexture,
                                                &BlinkTexture, &GlowTexture};
  const size_t k = index - DigitTextures.size();
  return k < std::size(named) ? named[k]->get() : nullptr;
}

void TEffets::SetDebug(uint8_t Value) {
  Debug = Value;
  const int32_t count = Particles->Count();
  for (int32_t i = 0; i < count; ++i) Particles->Item(i)->Debug = Value;
  for (PackedParticle& p : packed_.Rows) p.Debug = Value;
}

// The particles of each set are put back into the places their set holds in the list, farthest
// from the eye first, the eye being where the model-view matrix in force puts it; particles of
// no set keep their places, so the order between sets and other particles stays the order of
// arrival. The distance is to the particle's centre after its spin and orbit.
void TEffets::sortFarFirst() {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  std::vector<FarFirstEntry>& entries = farFirstEntries_;
  entries.clear();
  for (int32_t i = 0; i < Particles->Count(); ++i) {
    TParticule* p = Particles->Item(i);
    if (p->FarFirstSet == 0) continue;
    long double c = 1, s = 0;  // exactly the cosine and sine of no spin: most turn no quad
    if (p->SpinAngle != 0) {
      const long double turn = ToRadians(p->SpinAngle);
      c = std::cos(turn);
      s = std::sin(turn);
    }
    const TVecteur& o = p->OrbitOffset;
    const long double x = p->Position.X + c * o.X + s * o.Z;
    const long double y = p->Position.Y + o.Y;
    const long double z = p->Position.Z - s * o.X + c * o.Z;
    long double distance = 0;
    for (int row = 0; row < 3; ++row) {
      const long double e = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
      distance += e * e;
    }
    entries.push_back({p->FarFirstSet, i, distance, p});
  }
  if (entries.empty()) {
    farFirst_ = false;
    return;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FarFirstEntry& a, const FarFirstEntry& b) { return a.Set < b.Set; });
  std::vector<int32_t>& places = farFirstPlaces_;
  std::vector<uint64_t>& keys = farFirstKeys_;
  for (size_t first = 0; first < entries.size();) {
    size_t last = first;
    while (last < entries.size() && entries[last].Set == entries[first].Set) ++last;
    places.clear();
    keys.clear();
    for (size_t k = first; k < last; ++k) {
      places.push_back(entries[k].Place);
      keys.push_back(entries[k].Particle->Place);
    }
    std::stable_sort(
        entries.begin() + static_cast<ptrdiff_t>(first),
        entries.begin() + static_cast<ptrdiff_t>(last),
        [](const FarFirstEntry& a, const FarFirstEntry& b) { return a.Distance > b.Distance; });
    for (size_t k = first; k < last; ++k) {
      Particles->Set(places[k - first], entries[k].Particle);
      entries[k].Particle->Place = keys[k - first];  // the place keeps its key
    }
    first = last;
  }
}

namespace {

// What a particle costs the drawing budget this frame: its quad (its width and height at its
// centre's depth, the size curve of its extension included) and what it draws behind it, a
// trail's strip counted piece by piece.
class DrawingCost {
 public:
  DrawnCost Of(TParticule& p) const {
    DrawnCost cost = QuadOf(p);
    if (p.Extension) {
      const DrawnCost behind = p.Extension->BehindCost(p, view_);
      cost.Quads += behind.Quads;
      cost.Windows += behind.Windows;
    }
    return cost;
  }
  DrawnCost Of(const PackedParticle& p, const PackedParticles& store) const {
    return quadOf(p, store.SizeScale(p), p.Billboard == 1 && p.FacesEye == 1);
  }
  DrawnCost QuadOf(TParticule& p) const {  // without what it draws behind it
    const long double scale = p.Extension ? p.Extension->SizeScale(p) : 1;
    // A quad square to the line of sight lies at its centre's depth; one lying flat, turned
    // along its motion or standing upright may reach nearer.
    const bool square = p.Billboard == 1 && (!p.Extension || p.Extension->FacesEye);
    return quadOf(p, scale, square);
  }
  const WindowMeasure& View() const { return view_; }

 private:
  template <typename Particle>
  DrawnCost quadOf(const Particle& p, long double scale, bool square) const {
    long double x = p.Position.X, y = p.Position.Y, z = p.Position.Z;
    const TVecteur& o = p.OrbitOffset;
    if (o.X != 0 || o.Y != 0 || o.Z != 0) {  // the spin turns only the orbit: most have none
      long double c = 1, s = 0;              // exactly the cosine and sine of no spin
      if (p.SpinAngle != 0) {
        const long double turn = ToRadians(p.SpinAngle);
        c = std::cos(turn);
        s = std::sin(turn);
      }
      x = p.Position.X + c * o.X + s * o.Z;
      y = p.Position.Y + o.Y;
      z = p.Position.Z - s * o.X + c * o.Z;
    }
    return {1, view_.CentreShare(x, y, z, p.Width * scale, p.Height * scale, square)};
  }

  WindowMeasure view_;
};

// A particle, its two timers and its extension are objects of their own on the heap, about 1 KB
// in all: at a thousand particles more than the cache keeps from one frame to the next, so the
// pass waited on memory at every particle (sparks from far: the pass over 1,080 streaks took 8 to
// 17 % less of the main thread once the memory was asked for ahead). Prefetching reads nothing
// and changes nothing else.
void prefetchLines(const void* object, size_t bytes) {
  const auto* at = static_cast<const char*>(object);
  for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(at + offset);
}

// How far ahead to ask for memory, and for what. The pass does much with each particle and
// reads all of it; the drawing budget's count does far less and reads only the particle, its
// delay timer and the start of its extension (the size over life), so it asks further ahead and
// for less. An effect file's particle's extension is about 530 bytes; a built-in one has none.
struct Prefetch {
  int32_t Ahead;          // the objects of the particle this far ahead, the particle twice as far
  size_t ExtensionBytes;  // of its extension
  bool FrameTimer;
};
constexpr Prefetch kForPass{2, 576, true};
constexpr Prefetch kForCount{6, 256, false};

void prefetchAhead(const TListe<TParticule>& particles, int32_t i, const Prefetch& what) {
  const int32_t count = particles.Count();
  if (i + 2 * what.Ahead < count) {
    prefetchLines(particles.Item(i + 2 * what.Ahead), sizeof(TParticule));
  }
  if (i + what.Ahead >= count) return;
  const TParticule* next = particles.Item(i + what.Ahead);  // its own memory asked for earlier
  if (next->DelayTimer) __builtin_prefetch(next->DelayTimer.get());
  if (what.FrameTimer && next->FrameTimer) __builtin_prefetch(next->FrameTimer.get());
  if (next->Extension) prefetchLines(next->Extension.get(), what.ExtensionBytes);
}

// Every particle held, in drawing order: the list's (in its places) and the packed ones (in
// order of arrival) merged by where they fall in the order of arrival. The list may grow while
// this runs (children join its end, after every particle held before them).
template <typename Rows, typename ListVisit, typename RowVisit>
void visitInDrawingOrder(const TListe<TParticule>& list, Rows& rows, ListVisit visitList,
                         RowVisit visitRow) {
  int32_t i = 0;
  size_t j = 0;
  while (i < list.Count() || j < rows.size()) {
    if (j >= rows.size() || (i < list.Count() && list.Item(i)->Place < rows[j].Arrival)) {
      visitList(i++);
    } else {
      visitRow(rows[j++]);
    }
  }
}

}  // namespace

void TEffets::UpdateAll() {
  clock_.Latch();
  if (farFirst_) sortFarFirst();
  // The particles share the drawing state, undone once; a dead particle is deleted only after
  // the pass, since a quad of it may still wait in the batch with the picture it owns.
  DrawingPass pass(Overdraw == 1, Batches == 1 ? &batch_ : nullptr, Drawing == 1 || Batches != 1);
  // The added particles to draw: all, or an even spread of most of them.
  const bool bounded = Unseen == 0 && (MostAddedDrawn > 0 || MostAddedWindows > 0);
  const DrawingCost costs;
  int32_t added = 0;
  DrawnCost cost;
  const auto count = [&](const DrawnCost& its) {
    ++added;
    cost.Quads += its.Quads;
    cost.Windows += its.Windows;
  };
  if (bounded) {
    visitInDrawingOrder(
        *Particles, packed_.Rows,
        [&](int32_t k) {
          prefetchAhead(*Particles, k, kForCount);
          TParticule* p = Particles->Item(k);
          if (p->Added && p->SinceMade() >= p->StartDelay) count(costs.Of(*p));
        },
        [&](const PackedParticle& p) {
          if (packed_.SinceMade(p) >= p.StartDelay) count(costs.Of(p, packed_));
        });
  }
  // As many particles as keep their quads and strips within both bounds, in proportion: a
  // trail's strip counts as every quad of it and every pixel it covers.
  const int64_t divide = Overdraw == 1 ? 5 : 1;  // the counting pass costs five times a quad
  int64_t most = INT64_MAX;
  if (MostAddedDrawn > 0) {
    const int64_t quads = std::max<int64_t>(1, MostAddedDrawn / divide);
    most = cost.Quads > quads ? std::max<int64_t>(1, added * quads / cost.Quads) : quads;
  }
  if (MostAddedWindows > 0 && cost.Windows > MostAddedWindows / divide) {
    const long double fits = added * (MostAddedWindows / divide) / cost.Windows;
    most = std::min<int64_t>(most, std::max<int64_t>(1, static_cast<int64_t>(fits)));
    // Less than one particle of the mean cost fits, yet one is drawn so that something shows:
    // what it draws keeps to the bound, its quad first and then its trail's pieces from the
    // head, as many as fit (one trail alone may cover 33 windows).
    if (fits < 1) {
      pass.StripMeasure = &costs.View();
      pass.StripWindows = MostAddedWindows / divide;
    }
  }
  const bool thinned = bounded && added > most;
  // The figures count the particles the pass starts and draws, the children made in it (which
  // join the spread after those counted above) included.
  LastPass = {0, 0, cost.Quads, cost.Windows};
  int64_t seen = 0;
  const auto chosen = [&] {
    if (!bounded) return true;
    const bool drawn = !thinned || (seen + 1) * most / added != seen * most / added;
    ++seen;
    ++LastPass.Added;
    if (drawn) ++LastPass.Drawn;
    return drawn;
  };
  if (DrawnRecord) DrawnRecord->clear();
  for (GroupFigures& group : LastGroups) group = {};
  // Each particle's quad and strip pieces, told by what the pass counted while it drew it.
  const auto draw = [&](TParticule* p) {
    if (pass.StripMeasure && p->Added) pass.StripWindows -= costs.QuadOf(*p).Windows;
    const int32_t quads = pass.Quads;
    const int64_t trail = pass.TrailQuads;
    p->Animate(pass);
    if (DrawnRecord) DrawnRecord->push_back(p->Arrival);
    if (LastGroups.size() <= p->Group) LastGroups.resize(p->Group + 1u);
    GroupFigures& group = LastGroups[p->Group];
    (p->Child == 1 ? group.Children : group.Particles) += pass.Quads - quads;
    group.TrailQuads += pass.TrailQuads - trail;
  };
  const auto animate = [&](TParticule* p) {
    if (Unseen == 1) {
      p->AnimateUnseen();
      return;
    }
    if (!p->Added || chosen()) {
      draw(p);
    } else {
      p->AnimateUnseen();
    }
  };
  // The same for a packed particle: drawn, then updated.
  const auto drawRow = [&](PackedParticle& p) {
    if (pass.StripMeasure) pass.StripWindows -= costs.Of(p, packed_).Windows;
    const int32_t quads = pass.Quads;
    packed_.Draw(p, pass);
    packed_.Update(p);
    if (DrawnRecord) DrawnRecord->push_back(p.Arrival);
    if (LastGroups.size() <= p.Group) LastGroups.resize(p.Group + 1u);
    GroupFigures& group = LastGroups[p.Group];
    (p.Child == 1 ? group.Children : group.Particles) += pass.Quads - quads;
  };
  const auto animateRow = [&](PackedParticle& p) {
    if (Unseen == 1) {
      packed_.Update(p);
      return;
    }
    if (chosen()) {
      drawRow(p);
    } else {
      packed_.Update(p);
    }
  };
  // Particles made during the pass (children) join the list's end and are handled in it too.
  // The dead leave together after the pass, the others keeping their order (the order of
  // drawing): taking each out where it died moved every particle after it, and 160,000 dying
  // together took minutes.
  bool rowsDied = false;
  visitInDrawingOrder(
      *Particles, packed_.Rows,
      [&](int32_t i) {
        prefetchAhead(*Particles, i, kForPass);
        TParticule* p = Particles->Item(i);
        if (p->Waiting == 1 && p->SinceMade() >= p->StartDelay) {
          p->RestartFrame();
          p->Waiting = 0;
          animate(p);  // the frame timer was just reset: this call only draws, at Alpha 0
        } else if (p->SinceMade() >= p->StartDelay) {
          animate(p);
        }
        if (p->Dead == 1) {
          departed_.push_back(p);
          if (p->Added) --addedAlive_;
        }
      },
      [&](PackedParticle& p) {
        if (p.Waiting == 1 && packed_.SinceMade(p) >= p.StartDelay) {
          packed_.StartFrame(p);
          p.Waiting = 0;
          animateRow(p);  // its frame starts now: this only draws, at Alpha 0
        } else if (packed_.SinceMade(p) >= p.StartDelay) {
          animateRow(p);
        }
        if (p.Dead == 1) {
          rowsDied = true;
          --addedAlive_;
        }
      });
  if (!departed_.empty()) Particles->DeleteIf([](const TParticule* p) { return p->Dead == 1; });
  pass.End();
  QuadsDrawn = pass.Quads;
  TrailQuadsDrawn = pass.TrailQuads;
  for (TParticule* p : departed_) delete p;
  departed_.clear();
  if (rowsDied) packed_.RemoveDead();
}

void TEffets::Clear() {
  while (Particles->Count() > 0) {
    const int32_t last = Particles->Count() - 1;
    delete Particles->Item(last);
    Particles->Delete(last);
  }
  packed_.Clear();
  addedAlive_ = 0;
}

void TEffets::SwapHeld(HeldSet& Other) {
  std::swap(Particles, Other.List);
  std::swap(packed_.Rows, Other.Rows);
  std::swap(addedAlive_, Other.AddedAlive);
  for (int32_t i = 0; i < Particles->Count(); ++i) {
    if (Particles->Item(i)->FarFirstSet != 0) farFirst_ = true;
  }
}

EffetsCounts TEffets::Counts() const {
  EffetsCounts counts;
  for (int32_t i = 0; i < Particles->Count(); ++i) {
    ++(Particles->Item(i)->Waiting == 1 ? counts.Waiting : counts.Started);
  }
  for (const PackedParticle& p : packed_.Rows) ++(p.Waiting == 1 ? counts.Waiting : counts.Started);
  return counts;
}

namespace {

// The fields a listed particle and a packed one share, read alike.
template <typename Held>
ParticleReading readingOfFields(const Held& p, const ViewFacing& view) {
  ParticleReading r;
  r.Arrival = p.Arrival;
  r.Kind = p.Kind;
  r.Group = p.Group;
  r.Child = p.Child;
  r.Billboard = p.Billboard;
  r.Debug = p.Debug;
  r.Waiting = p.Waiting == 1;
  r.Dead = p.Dead == 1;
  r.Age = p.Age;
  r.Lifetime = p.Lifetime;
  r.FadeIn = p.FadeIn;
  r.FadeOut = p.FadeOut;
  r.StartDelay = p.StartDelay;
  r.Position = p.Position;
  r.Velocity = p.Velocity;
  r.Acceleration = p.Acceleration;
  r.OrbitOffset = p.OrbitOffset;
  r.CornerColours = p.CornerColours;
  r.Width = p.Width;
  r.Height = p.Height;
  r.SpinAngle = p.SpinAngle;
  r.SpinStep = p.SpinStep;
  r.Alpha = p.Alpha;
  r.MaxAlpha = p.MaxAlpha;
  r.ShiftX = p.ShiftX;
  r.ShiftY = p.ShiftY;
  r.Texture = p.Texture;
  r.Look.ViewRight = view.Right;
  r.Look.ViewUp = view.Up;
  r.Look.Eye = view.Eye;
  return r;
}

ParticleReading readingOf(const TParticule& p, const ViewFacing& view) {
  ParticleReading r = readingOfFields(p, view);
  r.FromFile = p.Added;
  r.FarFirstSet = p.FarFirstSet;
  if (p.Extension) {
    r.FacesEye = p.Extension->FacesEye;
    r.TrailPlaces = p.Extension->TrailPlaces();
    p.Extension->Look(p, r.Look);
  }
  return r;
}

ParticleReading readingOf(const PackedParticle& p, const ViewFacing& view,
                          const PackedParticles& store) {
  ParticleReading r = readingOfFields(p, view);
  r.FromFile = true;
  r.FacesEye = p.FacesEye == 1;
  store.LookOf(p, r.Look);
  return r;
}

}  // namespace

std::vector<ParticleReading> TEffets::Read(ParticleSet Which, const ViewFacing& View) const {
  std::vector<ParticleReading> all;
  all.reserve(static_cast<size_t>(Held()));
  visitInDrawingOrder(
      *Particles, packed_.Rows,
      [&](int32_t i) {
        const TParticule& p = *Particles->Item(i);
        if (Which == ParticleSet::All || p.Added) all.push_back(readingOf(p, View));
      },
      [&](const PackedParticle& p) { all.push_back(readingOf(p, View, packed_)); });
  return all;
}

ParticleReading TEffets::ReadOne(int32_t Index, const ViewFacing& View) const {
  if (packed_.Rows.empty()) return readingOf(*Particles->Item(Index), View);
  ParticleReading one;
  int32_t at = 0;
  bool found = false;
  visitInDrawingOrder(
      *Particles, packed_.Rows,
      [&](int32_t i) {
        if (at++ == Index) one = readingOf(*Particles->Item(i), View), found = true;
      },
      [&](const PackedParticle& p) {
        if (at++ == Index) one = readingOf(p, View, packed_), found = true;
      });
  if (!found) throw std::out_of_range("TEffets::ReadOne: no particle at that place");
  return one;
}

TParticule* TEffets::newParticle(int32_t kind) const {
  auto* particle = new TParticule(kind, clock_);
  particle->Debug = Debug;
  return particle;
}

void TEffets::add(TParticule* particle) {
  if (particle->FarFirstSet != 0) farFirst_ = true;
  particle->Arrival = ++arrivals_;
  particle->Place = particle->Arrival;
  Particles->Add(particle);
}

void TEffets::BeginSpawn() {
  clock_.Latch();
}

// An effect file's particle has no timers: it reads the manager's clock, latched once a pass.
std::unique_ptr<TParticule> TEffets::NewParticle(int32_t Kind) const {
  auto particle = std::make_unique<TParticule>(Kind, clock_, false);
  particle->Debug = Debug;
  return particle;
}

// A particle that needs no object of its own is packed, and the object goes.
void TEffets::Add(std::unique_ptr<TParticule> Particle) {
  Particle->Added = true;
  ++addedAlive_;
  if (Packing == 1 && packed_.Add(*Particle, arrivals_ + 1)) {
    ++arrivals_;
    return;
  }
  add(Particle.release());
}
