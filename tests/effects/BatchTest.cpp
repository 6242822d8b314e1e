// File particles drawn in batches against the same particles drawn one at a time, on a real GL
// context: the same pixels within rounding for every blend, flipbooks, far-first groups, own
// facings, and runs broken by pictures, by blends alone and by built-in particles in between.
//
// The tolerance: the batch puts the corners in world space on the CPU (in double) where the
// particle drawn alone lets the GL turn them by its own matrix (in single precision), so a
// corner moves by about 1e-6 of a unit: a pixel's colour may move by kChannelTolerance in a
// channel, and a pixel whose centre lies on a quad's edge may fall on the other side of it:
// at most kEdgePixels such pixels (0.01 % of the picture) may differ by more.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "effects/EffectRecipe.h"
#include "effects/FilePictures.h"
#include "effects/PictureCache.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kChannelTolerance = 2;
constexpr size_t kEdgePixels = kWidth * kHeight / 10000;

struct Difference {
  size_t Beyond = 0;  // pixels with a channel more than kChannelTolerance apart
  int Largest = 0;
  size_t Lit = 0;  // pixels of the batched picture not the background: it showed something
};

Difference compare(const std::vector<uint8_t>& batched, const std::vector<uint8_t>& alone) {
  Difference d;
  for (size_t i = 0; i + 3 < batched.size(); i += 4) {
    int most = 0;
    for (size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(batched[i + c] - alone[i + c]));
    d.Largest = std::max(d.Largest, most);
    if (most > kChannelTolerance) ++d.Beyond;
    if (batched[i] != 26 || batched[i + 1] != 26 || batched[i + 2] != 26) ++d.Lit;
  }
  return d;
}

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    effets_ = std::make_unique<TEffets>(clock_);
    ASSERT_TRUE(effets_->PictureFailures.empty()) << "run from the project root";
  }

  // A camera above and to the side, so that billboards, flat quads and spins all show.
  void frameStart() const {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, static_cast<double>(kWidth) / kHeight, 0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(7, 6, 11, 0, 2, 0, 0, 1, 0);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
  }

  std::vector<uint8_t> pass(uint8_t batches) {
    frameStart();
    effets_->Batches = batches;
    effets_->UpdateAll();
    return gl_.ReadAll();
  }

  bool load(const std::string& text, EffectDescription& effect) {
    EffectFileError error;
    const std::string file =
        "Modeles/Effets/examples/batch-test.toml";  // names pictures from there
    if (!ReadEffectDescription(text, file, effect, error) ||
        !LoadEffectPictures(effect, file, cache_, error)) {
      ADD_FAILURE() << error.Describe();
      return false;
    }
    return true;
  }

  // The effect spawned, then at each moment: a pass that moves the particles (batched, so
  // particles die with their quads waiting in a batch), then the frame batched and alone on a
  // clock standing still.
  void expectSamePixels(const std::string& name, const std::string& text, bool builtInToo = false) {
    SCOPED_TRACE(name);
    EffectDescription effect;
    if (!load(text, effect)) return;
    effets_->Clear();
    RandomSeed = 7;
    SpawnEffect(*effets_, effect, VecFromInts(0, 0, 0));
    if (builtInToo && !getenv("NOBURST")) effets_->SpawnBurst(VecFromInts(0, 0, 0));
    size_t lit = 0;
    for (double t : {0.05, 0.3, 0.3, 0.4}) {
      clock_.Advance(t);
      pass(1);
      const std::vector<uint8_t> batched = pass(1);
      const std::vector<uint8_t> alone = pass(0);
      const Difference d = compare(batched, alone);
      if (getenv("DUMP") && d.Beyond > kEdgePixels) {
        for (auto [n, px] : {std::pair{"/tmp/b.ppm", &batched}, {"/tmp/a.ppm", &alone}}) {
          FILE* f = fopen(n, "wb");
          fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
          for (size_t i = 0; i < px->size(); i += 4) fwrite(&(*px)[i], 1, 3, f);
          fclose(f);
        }
      }
      EXPECT_LE(d.Beyond, kEdgePixels) << "at " << clock_.Now() << " s: largest " << d.Largest;
      lit = std::max(lit, d.Lit);
    }
    EXPECT_GT(lit, 500u) << "the effect must show";
  }

  HeadlessGl gl_{kWidth, kHeight};
  ManualClock clock_{0};
  PictureCache cache_;
  std::unique_ptr<TEffets> effets_;
};

// Sizes, spins, orbits, shifts and corner colours vary within each group; the second group
// lies flat.
constexpr char kShapes[] =
    "count = 40\nlifetime = 1.5\nfade_in = 0.2\nfade_out = 0.5\nmax_alpha = 0.8\n"
    "size = { divisor = 100, scale = { between = [0.5, 2] } }\n"
    "position = [{ between = [-3, 3] }, { between = [0, 4] }, { between = [-3, 3] }]\n"
    "velocity = [{ between = [-1, 1] }, 1, { between = [-1, 1] }]\n"
    "spin_angle = { between = [1, 300] }\nspin_step = 3\n"
    "orbit_offset = [{ between = [-1, 1] }, 0, 0.5]\nshift = [0.3, -0.2]\n"
    "colour0 = [1, 0.5, 0.2]\ncolour2 = [0.2, 0.8, 1]\n";

std::string group(const std::string& picture, const std::string& more) {
  return "[[group]]\npicture = " + picture + "\n" + kShapes + more + "\n";
}

TEST_F(BatchTest, BatchedPassDrawsThePixelsOfTheParticlesDrawnAlone) {
  const std::string changes =
      "colour_over_life = [[0, [1, 1, 1]], [1, [0.3, 0.6, 1]]]\n"
      "alpha_over_life = [[0, 1], [1, 0.2]]\nsize_over_life = [[0, 0.5], [1, 1.5]]\n"
      "roll = 20\nroll_rate = 90\ndrag = 0.3\n";
  const std::string flat = "billboard = false\n";
  const struct {
    const char* name;
    std::string text;
    bool builtInToo;
  } cases[] = {
      {"add, no change over life", group("\"lumiere1.png\"", "") + group("\"lueur2.png\"", flat),
       false},
      {"add with every change",
       group("\"boulebleue1.png\"", changes) + group("\"lueur2.png\"", flat + changes), false},
      {"alpha",
       group("\"lueur2.png\"", changes + "blend = \"alpha\"\n") +
           group("\"lueur2.png\"", flat + "blend = \"alpha\"\n"),
       false},
      {"premultiplied",
       group("\"lumiere1.png\"", changes + "blend = \"premultiplied\"\n") +
           group("\"clign.png\"", flat + "blend = \"premultiplied\"\n"),
       false},
      {"far first, alpha",
       group("\"lueur2.png\"", changes + "blend = \"alpha\"\nsort = \"far_first\"\n") +
           group("\"lumiere1.png\"", "sort = \"far_first\"\nblend = \"alpha\"\n"),
       false},
      {"flipbook",
       group("{ file = \"../../Particules/flipbooks/fire.png\", columns = 8, rows = 4, "
             "over_life = true, start_frame = \"random\" }",
             changes + "blend = \"alpha\"\n"),
       false},
      // The blend alone breaks a run: one batch would draw every group with the last one's blend.
      {"one picture, only the blend changing",
       group("\"lueur2.png\"", changes) + group("\"lueur2.png\"", "blend = \"alpha\"\n") +
           group("\"lueur2.png\"", flat + "blend = \"premultiplied\"\n") +
           group("\"lueur2.png\"", ""),
       false},
      {"runs broken by pictures, blends and built-in particles between",
       group("\"lumiere1.png\"", "") + group("\"lueur2.png\"", "blend = \"alpha\"\n") +
           group("\"lumiere1.png\"", "blend = \"premultiplied\"\n") +
           group("\"boulebleue1.png\"", changes),
       true},
  };
  for (const auto& c : cases) expectSamePixels(c.name, c.text, c.builtInToo);
}

// A facing of the extension's own (QuadLook.OwnAxes and Offset) draws alike both ways: a quad
// standing upright whatever the view, stretched along its velocity.
class Upright final : public ParticleExtension {
 public:
  void Look(const TParticule& p, QuadLook& look) override {
    look.OwnAxes = true;
    look.Right = VecMake(p.Width * 0.8L, 0, p.Width * 0.6L);
    look.Up = VecMake(0, p.Height * 2.0L, 0);
    look.Offset = VecMake(0, p.Height, 0);
    look.Blend = ParticleBlend::Alpha;
  }
};

TEST_F(BatchTest, OwnAxesDrawAlikeBatchedAndAlone) {
  for (float spin : {0.0f, 35.0f}) {
    effets_->Clear();
    for (int i = 0; i < 12; ++i) {
      std::unique_ptr<TParticule> p = effets_->NewParticle(1);
      p->Position = VecMake(i % 4 - 1.5L, 1 + i / 4, 0.2L * i);
      p->Width = p->Height = 1.2f;
      p->SpinAngle = spin;
      p->OrbitOffset = VecMake(0.5L, 0, 0);
      p->ShiftX = 0.2f;
      p->Lifetime = 100;
      p->Alpha = 0.7f;
      p->CornerColours[0] = VecMake(1, 0.7L, 0.2L);
      p->Texture = effets_->LightTexture.get();
      p->Batched = 1;
      p->Extension = std::make_unique<Upright>();
      effets_->Add(std::move(p));
    }
    pass(1);
    const Difference d = compare(pass(1), pass(0));
    EXPECT_LE(d.Beyond, kEdgePixels) << "spin " << spin << ": largest " << d.Largest;
    EXPECT_GT(d.Lit, 500u);
  }
}

}  // namespace
