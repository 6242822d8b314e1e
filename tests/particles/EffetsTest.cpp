// The manager on a real GL context with the committed pictures: start delays, removal in
// the pass, picture sizes, and whole effects rendered from the starting camera.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/FileParticle.h"
#include "effects/Trail.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "tests/particles/Pictures.h"
#include "texture/TGLTexture.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;

class EffetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    RandomSeed = 99;
    effets_ = std::make_unique<TEffets>(clock_);  // Modeles/Particules below the source tree
    startingCamera();
  }

  // The scene's camera as it starts: 30 units away, 20 degrees round, 40 degrees up.
  static void startingCamera() {
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, static_cast<double>(kWidth) / kHeight, 0.1, 1000000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const double pitch = 40 * M_PI / 180, yaw = 20 * M_PI / 180, r = 30 * std::cos(pitch);
    gluLookAt(std::sin(yaw) * r, 30 * std::sin(pitch), std::cos(yaw) * r, 0, 0, 0, 0, 1, 0);
  }

  // A square 90-degree view from the origin down -z, the near plane at 0.1: a quad at a depth
  // of d spans 2 d across the window.
  static void squareView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90, 1, 0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  TParticule* addDebugParticle(double startDelay, double lifetime) {
    auto* p = new TParticule(1, clock_);
    p->Debug = 1;
    p->Width = p->Height = 4;
    p->StartDelay = startDelay;
    p->Lifetime = lifetime;
    effets_->Particles->Add(p);
    return p;
  }

  // Runs frames of the given length up to the given time, each on a fresh picture.
  void runUntil(double until, double frame = 1.0 / 60) {
    while (clock_.Now() + frame <= until + 1e-9) {
      clock_.Advance(frame);
      startingCamera();
      effets_->UpdateAll();
    }
  }

  // Pixels whose colour the predicate accepts.
  template <typename F>
  int countPixels(F accept) const {
    const std::vector<uint8_t> rgba = gl_.ReadAll();
    int n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
      if (accept(rgba[i], rgba[i + 1], rgba[i + 2])) ++n;
    return n;
  }

  int yellowPixels() const {
    return countPixels([](int r, int g, int b) { return r > 240 && g > 240 && b < 20; });
  }

  HeadlessGl gl_{kWidth, kHeight};
  ManualClock clock_{0};
  std::unique_ptr<TEffets> effets_;
};

TEST_F(EffetsTest, LoadsAndUploadsTheFifteenPictures) {
  std::vector<const TGLTexture*> all;
  for (const auto& digit : effets_->DigitTextures) all.push_back(digit.get());
  for (const auto* t : {&effets_->MissTexture, &effets_->BlueBallTexture, &effets_->LightTexture,
                        &effets_->BlinkTexture, &effets_->GlowTexture})
    all.push_back(t->get());
  for (const TGLTexture* t : all) {
    EXPECT_GT(t->Width, 0);
    EXPECT_GT(t->Height, 0);
    EXPECT_NE(t->TextureID, 0u);
  }
}

TEST_F(EffetsTest, ParticleWaitsOutItsDelayUnseenThenStartsAtAlphaZero) {
  TParticule* p = addDebugParticle(0.75, 10);
  p->MaxAlpha = 1;
  clock_.Set(0.74);
  effets_->UpdateAll();
  EXPECT_EQ(yellowPixels(), 0) << "still waiting: not drawn";
  EXPECT_EQ(p->Waiting, 1);

  clock_.Set(0.75);
  startingCamera();
  effets_->UpdateAll();
  EXPECT_GT(yellowPixels(), 100) << "drawn in the first pass after its delay";
  EXPECT_EQ(p->Waiting, 0);
  EXPECT_EQ(p->Alpha, 0) << "the start frame only draws";
  EXPECT_EQ(p->Age, 0);

  clock_.Set(0.77);
  effets_->UpdateAll();
  EXPECT_NEAR(p->Age, 0.02, 1e-12) << "its frame timer started at 0.75, not at construction";
  EXPECT_EQ(p->Alpha, 1);
}

TEST_F(EffetsTest, AdjacentParticlesDyingInOnePassAreBothRemoved) {
  addDebugParticle(0, 0);
  addDebugParticle(0, 0);
  TParticule* survivor = addDebugParticle(0, 10);
  effets_->UpdateAll();  // starts all three
  ASSERT_EQ(effets_->Particles->Count(), 3);
  clock_.Set(0.02);
  effets_->UpdateAll();
  ASSERT_EQ(effets_->Particles->Count(), 1);
  EXPECT_EQ(effets_->Particles->Item(0), survivor);
  EXPECT_NEAR(survivor->Age, 0.02, 1e-12) << "the particle behind them was updated in that pass";
}

// Two thirds of 3,000 particles die in one pass, alone and in runs: the others stay in their
// order (the order of drawing), each updated in that pass, and the count of the added ones
// alive follows them out.
TEST_F(EffetsTest, ManyDyingInOnePassLeaveTheOthersInTheirOrder) {
  std::vector<const TParticule*> kept;
  for (int i = 0; i < 3000; ++i) {
    const bool lives = (i / 7 + i) % 3 == 0;
    std::unique_ptr<TParticule> p = effets_->NewParticle(1);
    p->Debug = 1;
    p->Width = p->Height = 0.1f;
    p->Lifetime = lives ? 10 : 0;
    if (lives) kept.push_back(p.get());
    effets_->Add(std::move(p));
  }
  EXPECT_EQ(effets_->AddedAlive(), 3000);
  effets_->UpdateAll();  // starts them
  clock_.Set(0.02);
  effets_->UpdateAll();
  ASSERT_EQ(effets_->Particles->Count(), static_cast<int32_t>(kept.size()));
  for (int32_t i = 0; i < effets_->Particles->Count(); ++i) {
    ASSERT_EQ(effets_->Particles->Item(i), kept[static_cast<size_t>(i)]) << i;
    ASSERT_NEAR(effets_->Particles->Item(i)->Age, 0.02, 1e-12) << i;
  }
  EXPECT_EQ(effets_->AddedAlive(), static_cast<int32_t>(kept.size()));
  effets_->Clear();
  EXPECT_EQ(effets_->AddedAlive(), 0);
}

// What the manager reads out is what its passes draw, in their order: the built-in particles
// and the added ones in the order they came, a far-first set farthest first in its places;
// each keeps its arrival number from frame to frame, and the files' set leaves the built-in out.
TEST_F(EffetsTest, ReadingsFollowTheDrawingOrderAndKeepTheirArrival) {
  effets_->SpawnNumber(4, VecFromInts(0, 0, 0), VecMake(1, 1, 1));  // one digit, built-in
  effets_->BeginSpawn();
  for (int z : {10, 0, -10}) {  // the eye is on the +z side: nearest first
    std::unique_ptr<TParticule> p = effets_->NewParticle(2);
    p->Position = VecFromInts(0, 0, z);
    p->Width = p->Height = 1;
    p->Lifetime = 10;
    p->MaxAlpha = 1;
    p->Texture = effets_->GlowTexture.get();
    p->Batched = 1;
    p->FarFirstSet = 1;
    effets_->Add(std::move(p));
  }
  effets_->SpawnNumber(7, VecFromInts(0, 2, 0), VecMake(1, 1, 1));  // after them
  std::vector<uint64_t> drawn;
  effets_->DrawnRecord = &drawn;
  for (int frame = 0; frame < 3; ++frame) {
    clock_.Advance(0.02);
    startingCamera();
    effets_->UpdateAll();
    const std::vector<ParticleReading> all = effets_->Read();
    ASSERT_EQ(all.size(), 5u);
    std::vector<uint64_t> order;
    for (size_t i = 0; i < all.size(); ++i) {
      order.push_back(all[i].Arrival);
      EXPECT_EQ(effets_->ReadOne(static_cast<int32_t>(i)).Arrival, all[i].Arrival);
    }
    EXPECT_EQ(order, (std::vector<uint64_t>{1, 4, 3, 2, 5})) << "frame " << frame;
    EXPECT_EQ(drawn, order) << "frame " << frame;
    EXPECT_EQ(all[0].Kind, 1);
    EXPECT_FALSE(all[0].FromFile);
    EXPECT_EQ(static_cast<double>(all[1].Position.Z), -10);
  }
  std::vector<uint64_t> files;
  for (const ParticleReading& p : effets_->Read(ParticleSet::Files)) {
    EXPECT_TRUE(p.FromFile);
    EXPECT_NEAR(p.Age, 0.04, 1e-12) << "started at the first pass";
    files.push_back(p.Arrival);
  }
  EXPECT_EQ(files, (std::vector<uint64_t>{4, 3, 2}));
  effets_->DrawnRecord = nullptr;
}

// Half the file particles need an object of their own (an extension), half are packed: the
// drawing budget counts them all and draws an even spread through the drawing order, whichever
// way each is held, and every one of them moves. Over the bound of live particles nothing is
// lost either: the count of those added follows them out.
TEST_F(EffetsTest, DrawingBudgetSpreadsOverPackedAndListedParticlesAlike) {
  class Nothing final : public ParticleExtension {};
  effets_->BeginSpawn();
  for (int i = 0; i < 12; ++i) {
    std::unique_ptr<TParticule> p = effets_->NewParticle(1);
    p->Position = VecFromInts(i - 6, 0, 0);
    p->Velocity = VecFromInts(0, 1, 0);
    p->Width = p->Height = 0.5f;
    p->Lifetime = i < 6 ? 10 : 0.03;
    p->MaxAlpha = 1;
    p->Texture = effets_->GlowTexture.get();
    p->Batched = 1;
    if (i % 2 == 1) p->Extension = std::make_unique<Nothing>();
    effets_->Add(std::move(p));
  }
  EXPECT_EQ(effets_->AddedAlive(), 12);
  effets_->MostAddedDrawn = 4;
  std::vector<uint64_t> drawn;
  effets_->DrawnRecord = &drawn;
  clock_.Advance(0.02);
  startingCamera();
  effets_->UpdateAll();
  EXPECT_EQ(effets_->LastPass.Added, 12);
  EXPECT_EQ(effets_->LastPass.Drawn, 4);
  EXPECT_EQ(effets_->LastPass.Quads, 12);
  EXPECT_EQ(drawn, (std::vector<uint64_t>{3, 6, 9, 12})) << "every third in drawing order";
  for (int frame = 0; frame < 2; ++frame) {
    clock_.Advance(0.02);
    startingCamera();
    effets_->UpdateAll();
  }
  const std::vector<ParticleReading> all = effets_->Read(ParticleSet::Files);
  ASSERT_EQ(all.size(), 6u) << "the short-lived six died, packed or not";
  EXPECT_EQ(effets_->AddedAlive(), 6);
  for (const ParticleReading& p : all) {
    EXPECT_NEAR(p.Age, 0.04, 1e-12) << "drawn or not, every particle moved";
    EXPECT_NEAR(static_cast<double>(p.Position.Y), 0.04, 1e-12);
  }
  effets_->DrawnRecord = nullptr;
}

// The debug flag set on an empty manager is kept for the particles spawned after it.
TEST_F(EffetsTest, AnEmptyManagerDrawsNothingAndKeepsTheDebugFlagForLaterSpawns) {
  effets_->SetDebug(1);
  effets_->UpdateAll();
  EXPECT_EQ(effets_->Particles->Count(), 0);
  EXPECT_EQ(countPixels([](int r, int g, int b) { return r != 128 || g != 128 || b != 128; }), 0);

  effets_->SpawnNumber(7, VecFromInts(0, 0, 0), VecMake(0.9L, 0.2L, 0));
  startingCamera();
  effets_->UpdateAll();
  EXPECT_GT(yellowPixels(), 30) << "the number is drawn as a yellow debug quad";
}

TEST_F(EffetsTest, NinetyEightIsANineWithTheEightOneNineWidthToItsRight) {
  effets_->SpawnNumber(98, VecFromInts(0, 0, 0), VecMake(0.9L, 0.2L, 0));
  ASSERT_EQ(effets_->Particles->Count(), 2);
  const TParticule& nine = *effets_->Particles->Item(0);
  const TParticule& eight = *effets_->Particles->Item(1);
  EXPECT_EQ(nine.Texture, effets_->DigitTextures[9].get());
  EXPECT_EQ(eight.Texture, effets_->DigitTextures[8].get());
  EXPECT_EQ(nine.ShiftX, 0);
  EXPECT_FLOAT_EQ(nine.Width, effets_->DigitTextures[9]->Width / 110.0f);
  EXPECT_FLOAT_EQ(nine.Height, effets_->DigitTextures[9]->Height / 110.0f);
  EXPECT_FLOAT_EQ(eight.ShiftX, nine.Width);
}

TEST_F(EffetsTest, ParticlesAreSizedFromTheirRecipesPictures) {
  effets_->SpawnBurst(VecFromInts(0, 0, 0));
  effets_->SpawnSparkle(VecFromInts(0, 0, 0));
  const float ball = static_cast<float>(effets_->BlueBallTexture->Width);
  const float glow = static_cast<float>(effets_->GlowTexture->Width);
  for (int32_t i = 0; i < effets_->Particles->Count(); ++i) {
    const TParticule& p = *effets_->Particles->Item(i);
    switch (p.Kind) {
      case 2:
        EXPECT_FLOAT_EQ(p.Width, ball / 800);
        break;
      case 3:
        EXPECT_FLOAT_EQ(p.Width, ball / 200) << "the light is sized from the blue ball";
        break;
      case 4:  // scale 1.0 to 2.9
        EXPECT_GE(p.Width, ball / (500 * 2.9f) * 0.9999f);
        EXPECT_LE(p.Width, ball / 500 * 1.0001f);
        break;
      case 5:  // scale 1.0 to 3.9
        EXPECT_GE(p.Width, glow / (45 * 3.9f) * 0.9999f);
        EXPECT_LE(p.Width, glow / 45 * 1.0001f);
        break;
    }
    EXPECT_FLOAT_EQ(p.Width, p.Height) << "round pictures";
  }
}

// Time passes while a clock is read, as it does on a real one during a pass.
class CreepingClock final : public Clock {
 public:
  double Now() const override { return now += 0.0003; }
  mutable double now = 0;
};

TEST_F(EffetsTest, DigitsOfOneNumberStayInARowWhateverTheFrameTimes) {
  CreepingClock creeping;
  TEffets effets(creeping);
  effets.SpawnNumber(98, VecFromInts(0, 0, 0), VecMake(0.9L, 0.2L, 0));
  const double frames[] = {0.004, 0.0093, 0.0061, 0.0125, 0.003, 0.0171, 0.0089};
  int compared = 0;
  for (int n = 0; n < 400 && effets.Particles->Count() == 2; ++n) {
    creeping.now += frames[n % 7];
    startingCamera();
    effets.UpdateAll();
    if (effets.Particles->Count() != 2) break;
    const TParticule& nine = *effets.Particles->Item(0);
    const TParticule& eight = *effets.Particles->Item(1);
    ASSERT_EQ(nine.Age, eight.Age) << "frame " << n;
    ASSERT_EQ(nine.Position.Y, eight.Position.Y) << "frame " << n;
    ASSERT_EQ(nine.Position.X, eight.Position.X) << "frame " << n;
    ++compared;
  }
  EXPECT_GT(compared, 50);
  EXPECT_EQ(effets.Particles->Count(), 0) << "both died in the same pass";
}

// The burst from the starting camera: blue near the cubes at once, nothing left after 3 s.
TEST_F(EffetsTest, BurstShowsBlueAtOnceAndIsGoneAfterThreeSeconds) {
  effets_->SpawnBurst(VecFromInts(0, 0, 0));
  const auto blue = [](int r, int g, int b) { return b > r + 30 && b > g + 15; };
  runUntil(0.1);
  EXPECT_GT(countPixels(blue), 50);
  runUntil(3.0);
  EXPECT_EQ(effets_->Particles->Count(), 0);
  EXPECT_EQ(countPixels(blue), 0);
}

// Pictures that cannot be loaded are listed once with the reader's reason, in loading order;
// the burst, whose blue-ball and light pictures are among them, then shows nothing at all
// rather than balls of the blue ball's size in whatever texture was bound last.
TEST_F(EffetsTest, PicturesThatDoNotLoadAreNamedWithTheirReasonAndShowNothing) {
  namespace fs = std::filesystem;
  const fs::path folder = TempFolder("effets_failures");
  for (const auto& entry : fs::directory_iterator("Modeles/Particules")) {
    if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
  }
  fs::remove(folder / "3.png");
  std::ofstream(folder / "rate.png", std::ios::trunc).close();
  fs::resize_file(folder / "boulebleue1.png", fs::file_size(folder / "boulebleue1.png") / 2);
  fs::remove(folder / "lumiere1.png");
  fs::create_directory(folder / "lumiere1.png");
  std::ofstream(folder / "clign.png", std::ios::trunc) << "not a picture";

  TEffets effets(clock_, folder.string());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"3.png", "no such file"},
      {"rate.png", "empty file"},
      {"boulebleue1.png", "the file ends early"},
      {"lumiere1.png", "a folder, not a file"},
      {"clign.png", "not a PNG file"},
  };
  ASSERT_EQ(effets.PictureFailures.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(effets.PictureFailures[k].File, (folder / expected[k].first).string());
    EXPECT_EQ(effets.PictureFailures[k].Reason, expected[k].second);
  }
  EXPECT_EQ(effets.BlueBallTexture->Width, 0) << "a half picture leaves no size";
  EXPECT_EQ(effets.BlueBallTexture->TextureID, 0u);
  EXPECT_NE(effets.GlowTexture->TextureID, 0u);

  effets.SpawnBurst(VecFromInts(0, 0, 0));
  for (int frame = 1; frame <= 30; ++frame) {
    clock_.Advance(1.0 / 60);
    startingCamera();
    effets.UpdateAll();
    ASSERT_EQ(countPixels([](int r, int g, int b) { return r != 128 || g != 128 || b != 128; }), 0)
        << "frame " << frame;
  }
  EXPECT_GT(effets.Particles->Count(), 0) << "the particles live on unseen";
}

}  // namespace

// Eight file particles alike, with a budget of one window of pixels: how many of them a pass
// draws says what share of the window the budget took each one to cover (8 when none). The eye
// is at the origin looking down -z through a square 90-degree view, so a quad as wide as
// twice its depth covers the window exactly. A trail's rows give each particle, a tiny quad at
// its head, one piece of strip from the place it started at (its tail, an age of 1 s behind).
TEST_F(EffetsTest, DrawingBudgetCountsOnlyWhatAQuadCoversOfTheWindow) {
  struct Case {
    const char* what;
    TVecteur position;
    float size;
    uint8_t billboard;  // 0: lying flat, so it may reach nearer than its centre
    int32_t drawn;
    TVecteur tail = {};
    float trailWidth = 0;  // 0: no trail
  };
  const Case cases[] = {
      {"over the whole window", {0, 0, -5}, 10, 1, 1},
      {"a quarter of it", {0, 0, -5}, 5, 1, 4},
      {"half beyond the right edge", {5, 0, -5}, 10, 1, 2},
      {"beside the window", {20, 0, -5}, 10, 1, 8},
      {"behind the eye", {0, 0, 5}, 10, 1, 8},
      {"between the eye and the near plane", {0, 0, -0.03L}, 0.09f, 1, 8},
      {"flat, wholly nearer than the near plane", {0, 0, -0.03L}, 0.09f, 0, 8},
      {"flat, across the near plane: as if on it", {0, 0, -0.08L}, 0.2f, 0, 1},
      {"a trail wholly behind the eye", {5, 0, 5}, 0.01f, 1, 8, {-5, 0, 5}, 10},
      {"a trail beside the window", {30, 0, -5}, 0.01f, 1, 8, {20, 0, -5}, 10},
      // x / depth from 0.1 at its head to 5 where its tail is taken on the near plane, and as
      // high as wide: within the window, the area under y = x from 0.1 to 1, both ways.
      {"a trail across the near plane: as if on it, cut at the window's edge",
       {0.5L, 0, -5},
       0.01f,
       1,
       4,
       {0.5L, 0, 5},
       1},
      {"a trail across the near plane, beside the window", {10, 0, -5}, 0.01f, 1, 8, {10, 0, 5}, 1},
  };
  effets_->MostAddedWindows = 1;
  for (const Case& c : cases) {
    effets_->Clear();
    for (int k = 0; k < 8; ++k) {
      auto p = std::make_unique<TParticule>(1, clock_);
      p->Debug = 1;
      p->Width = p->Height = c.size;
      p->Billboard = c.billboard;
      p->Position = c.position;
      p->Lifetime = 100;
      if (c.trailWidth > 0) {
        auto look = std::make_shared<TrailLook>();
        look->Length = 10;
        look->Width = c.trailWidth;
        auto extension = std::make_unique<FileParticle>();
        extension->Trail = TrailHistory(effets_->Trails(), look, c.tail);
        p->Age = 1;  // the head, an age of 1 s past the tail
        p->Extension = std::move(extension);
      }
      effets_->Add(std::move(p));
    }
    squareView();
    clock_.Advance(1.0 / 60);
    effets_->UpdateAll();
    EXPECT_EQ(effets_->LastPass.Added, 8) << c.what;
    EXPECT_EQ(effets_->LastPass.Drawn, c.drawn) << c.what;
  }
}

// One particle whose trail alone is over the budget's windows: the particle is still drawn, as
// the budget always draws one, but its strip keeps only the pieces from its head that fit. Its
// four pieces each cover a fifth of the window (0.4 of its width, all of its height, at a depth
// of 5 under the square 90-degree view) behind a tiny quad.
TEST_F(EffetsTest, TheOneParticleDrawnOverTheBudgetKeepsOnlyThePiecesOfItsTrailThatFit) {
  const struct {
    long double windows;
    int64_t pieces;
  } cases[] = {{1, 4}, {0.5L, 2}, {0.1L, 0}};
  for (const auto& c : cases) {
    effets_->Clear();
    effets_->MostAddedWindows = c.windows;
    auto look = std::make_shared<TrailLook>();
    look->Length = 10;
    look->Width = 10;
    auto extension = std::make_unique<FileParticle>();
    extension->Trail = TrailHistory(effets_->Trails(), look, VecMake(-4, 0, -5));
    for (int k = 1; k <= 3; ++k) extension->Trail.Add(k, VecMake(-4 + 2 * k, 0, -5));
    auto p = std::make_unique<TParticule>(1, clock_);
    p->Debug = 1;
    p->Width = p->Height = 0.01f;
    p->Position = VecMake(4, 0, -5);
    p->Age = 4;
    p->Lifetime = 100;
    p->Extension = std::move(extension);
    effets_->Add(std::move(p));
    squareView();
    clock_.Advance(1.0 / 60);
    effets_->UpdateAll();
    EXPECT_EQ(effets_->LastPass.Drawn, 1) << c.windows;
    EXPECT_EQ(effets_->QuadsDrawn, 1) << c.windows;
    EXPECT_EQ(effets_->TrailQuadsDrawn, c.pieces) << c.windows;
  }
}
