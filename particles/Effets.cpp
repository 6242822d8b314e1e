#include "particles/Effets.h"

#include <filesystem>
#include <string>
#include <utility>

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
}

void TEffets::UpdateAll() {
  clock_.Latch();
  DrawingPass pass(Overdraw == 1);  // the particles share the drawing state; undone once
  int32_t i = 0;
  while (i < Particles->Count()) {
    TParticule* p = Particles->Item(i);
    if (p->Waiting == 1 && p->DelayTimer->Elapsed() >= p->StartDelay) {
      p->FrameTimer->Reset();
      p->Waiting = 0;
      p->Animate(pass);  // the frame timer was just reset: this call only draws, at Alpha 0
    } else if (p->DelayTimer->Elapsed() >= p->StartDelay) {
      p->Animate(pass);
    }
    if (p->Dead == 1) {
      delete p;
      Particles->Delete(i);  // the next particle moves into index i and is handled next
    } else {
      ++i;
    }
  }
  pass.End();
}

void TEffets::Clear() {
  while (Particles->Count() > 0) {
    const int32_t last = Particles->Count() - 1;
    delete Particles->Item(last);
    Particles->Delete(last);
  }
}

EffetsCounts TEffets::Counts() const {
  EffetsCounts counts;
  for (int32_t i = 0; i < Particles->Count(); ++i) {
    ++(Particles->Item(i)->Waiting == 1 ? counts.Waiting : counts.Started);
  }
  return counts;
}

TParticule* TEffets::newParticle(int32_t kind) const {
  auto* particle = new TParticule(kind, clock_);
  particle->Debug = Debug;
  return particle;
}

void TEffets::add(TParticule* particle) {
  Particles->Add(particle);
}

void TEffets::BeginSpawn() {
  clock_.Latch();
}

std::unique_ptr<TParticule> TEffets::NewParticle(int32_t Kind) const {
  return std::unique_ptr<TParticule>(newParticle(Kind));
}

void TEffets::Add(std::unique_ptr<TParticule> Particle) {
  add(Particle.release());
}
