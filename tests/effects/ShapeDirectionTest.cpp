// Particles with a shape and a direction, on a real GL context with a clock stepped by hand:
// spin in degrees a second, orbits about any axis, speed over life, turbulence from the key's
// draws, ground hits at any frame rate, start shapes, chosen pictures and sizes in world units.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectRecipe.h"
#include "effects/FileParticle.h"
#include "effects/StartShape.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"

namespace {

constexpr int kSize = 64;

class ShapeDirectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    effets_ = std::make_unique<TEffets>(clock_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -4, 4, -100, 100);  // 8 pixels a unit
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
  }

  static EffectDescription read(const std::string& text) {
    EffectDescription description;
    EffectFileError error;
    EXPECT_TRUE(ReadEffectDescription(text, "test.toml", description, error)) << error.Describe();
    return description;
  }

  void spawn(const std::string& text, uint32_t seed = 1) {
    effets_->Clear();
    clock_.Set(0);
    RandomSeed = seed;
    SpawnEffect(*effets_, read(text), VecMake(0, 0, 0));
  }

  // Frames of Step seconds until Seconds have passed.
  void run(double step, double seconds) {
    const auto frames = static_cast<int>(std::lround(seconds / step));
    for (int k = 0; k < frames; ++k) frame(step);
  }

  void frame(double step) {
    glClear(GL_COLOR_BUFFER_BIT);
    effets_->UpdateAll();
    clock_.Advance(step);
  }

  int32_t count() const { return effets_->Held(); }
  ParticleReading particle(int32_t i) const { return effets_->ReadOne(i); }
  // The object of a particle held as one (Packing 0): its extension's own state.
  TParticule& object(int32_t i) const { return *effets_->Particles->Item(i); }
  static FileParticle& extension(const TParticule& p) {
    return static_cast<FileParticle&>(*p.Extension);
  }

  // The eye 10 units from the origin, the view turned by Yaw about the vertical, then tilted
  // down by Pitch, then rolled by Roll about the line of sight; 8 pixels a unit.
  static void view(float yaw, float pitch, float roll = 0) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -10);
    glRotatef(roll, 0, 0, 1);
    glRotatef(pitch, 1, 0, 0);
    glRotatef(yaw, 0, 1, 0);
  }

  // The box of the yellow pixels of the debug view: width and height in pixels.
  std::array<int, 2> drawnBox() const {
    int left = kSize, right = -1, bottom = kSize, top = -1;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const std::array<uint8_t, 4> c = gl_.Pixel(x, y);
        if (c[0] < 128 || c[2] > 128) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
      }
    }
    return {right < left ? 0 : right - left + 1, top < bottom ? 0 : top - bottom + 1};
  }

  // The group drawn once in the debug view (opaque yellow) from the view set.
  std::array<int, 2> drawnOnce(const std::string& text) {
    spawn(text);
    effets_->SetDebug(1);
    frame(0.001);  // drawn at its start, not yet moved
    return drawnBox();
  }

  HeadlessGl gl_{kSize, kSize};
  ManualClock clock_{0};
  std::unique_ptr<TEffets> effets_;
};

std::string oneGlow(const std::string& more) {
  return "[[group]]\ncount = 1\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n"
         "lifetime = 10\n" +
         more;
}

TEST_F(ShapeDirectionTest, SpinRateTurnsTheSameAngleAtEveryFrameRate) {
  for (const double fps : {30.0, 60.0, 120.0}) {
    spawn(oneGlow("spin_angle = 10\nspin_rate = 90\norbit_offset = [1, 0, 0]\n"));
    frame(1 / fps);  // the start: drawn at age 0
    run(1 / fps, 1);
    const ParticleReading p = particle(0);
    EXPECT_NEAR(p.SpinAngle, 10 + 90 * p.Age, 1e-4) << fps;
    EXPECT_NEAR(p.Age, 1, 1.01 / fps) << fps;
  }
  // spin_step keeps its meaning: per update, so the frame rate shows.
  spawn(oneGlow("spin_angle = 10\nspin_step = 1\n"));
  frame(1.0 / 30);
  run(1.0 / 30, 1);
  EXPECT_NEAR(particle(0).SpinAngle, 10 + 30, 1e-4);
}

// The orbit offset [1, 0, 0] about the Z axis, a quarter turn a second: up, then across.
TEST_F(ShapeDirectionTest, OrbitTurnsAboutItsAxis) {
  spawn(
      oneGlow("orbit_offset = [1, 0, 0]\norbit_axis = [0, 0, 2]\nspin_rate = 90\n"
              "velocity = [0, 0, 1]\n"));
  const ParticleReading p = particle(0);
  EXPECT_NEAR(static_cast<double>(p.Position.X), 1, 1e-9) << "placed at the start";
  EXPECT_TRUE(VecIsZero(p.OrbitOffset)) << "the engine's orbit is not used";
  frame(0.05);
  run(0.05, 1);
  EXPECT_NEAR(static_cast<double>(p.Position.X), std::cos(ToRadians(90 * p.Age)), 1e-6);
  EXPECT_NEAR(static_cast<double>(p.Position.Y), std::sin(ToRadians(90 * p.Age)), 1e-6);
  EXPECT_NEAR(static_cast<double>(p.Position.Z), p.Age, 1e-6) << "the velocity still moves it";
}

TEST_F(ShapeDirectionTest, SpeedOverLifeScalesTheMotionAlongTheVelocity) {
  effets_->Packing = 0;  // reads the velocity the extension shows
  spawn(
      "[[group]]\ncount = 1\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n"
      "lifetime = 2\nvelocity = [2, 0, 0]\nspeed_over_life = [[0, 0.5], [1, 0.5]]\n");
  frame(0.02);
  run(0.02, 1);
  const TParticule& p = object(0);
  EXPECT_NEAR(static_cast<double>(p.Position.X), 2 * 0.5 * p.Age, 1e-9);
  EXPECT_NEAR(static_cast<double>(ShownVelocity(extension(p).Motion, p).X), 1, 1e-9);
  EXPECT_NEAR(static_cast<double>(p.Velocity.X), 2, 1e-9) << "the velocity itself is kept";
}

// A drop from 2 units under gravity: it reaches the ground, comes back up to bounce^2 of its
// height, and is never below the ground in between, at 20 and at 120 frames a second.
TEST_F(ShapeDirectionTest, GroundHitsBounceDieAndStickAndNothingGoesBelow) {
  const std::string drop = oneGlow(
      "position = [0, 2, 0]\nvelocity = [1, 0, 0]\nacceleration = [0, -10, 0]\n"
      "collide = { height = 0.5, bounce = 0.5, friction = 0.2, on_hit = ");
  effets_->Packing = 0;  // reads the hits off the extension
  for (const double fps : {20.0, 120.0}) {
    spawn(drop + "\"bounce\" }\n");
    double lowest = 1e9, peakAfter = 0;
    int hits = 0;
    TVecteur firstHit;
    frame(1 / fps);
    double age = 0;
    for (int k = 0; k < static_cast<int>(fps * 1.2); ++k) {
      frame(1 / fps);
      const TParticule& p = object(0);
      lowest = std::min(lowest, static_cast<double>(p.Position.Y));
      TVecteur at;
      const bool updated = p.Age != age;  // the hit belongs to the last update
      age = p.Age;
      if (updated && extension(p).HitGround(at)) {
        if (hits++ == 0) firstHit = at;
        EXPECT_EQ(at.Y, 0.5L);
      }
      if (hits == 1) peakAfter = std::max(peakAfter, static_cast<double>(p.Position.Y));
    }
    EXPECT_GE(lowest, 0.5) << fps;
    EXPECT_GE(hits, 1) << fps;
    // Fallen 1.5 units: at t = sqrt(0.3) s, x = t; it rises to 0.25 x 1.5 above the ground,
    // give or take what the engine's steps (position moved by the velocity before the
    // acceleration) add to a flight: about the speed times half a step.
    EXPECT_NEAR(static_cast<double>(firstHit.X), std::sqrt(0.3), 2 / fps) << fps;
    EXPECT_NEAR((peakAfter - 0.5) / 1.5, 0.25, fps < 100 ? 0.08 : 0.03) << fps;
  }
  effets_->Packing = 1;
  for (const double fps : {20.0, 120.0}) {
    spawn(drop + "\"die\" }\n");
    run(1 / fps, 0.45);
    EXPECT_EQ(count(), 1) << "not yet down";
    run(1 / fps, 0.3);
    EXPECT_EQ(count(), 0) << "dead at the hit, at " << fps;
    spawn(drop + "\"stick\" }\n");
    run(1 / fps, 1);
    ASSERT_EQ(count(), 1);
    const ParticleReading p = particle(0);
    EXPECT_EQ(p.Position.Y, 0.5L) << fps;
    EXPECT_NEAR(static_cast<double>(p.Position.X), std::sqrt(0.3), 2 / fps) << "where it hit";
    const TVecteur stuck = p.Position;
    run(1 / fps, 0.5);
    EXPECT_EQ(p.Position.X, stuck.X) << "it stays";
    EXPECT_EQ(p.Position.Y, stuck.Y);
  }
  // A start below the ground is lifted onto it.
  spawn(oneGlow("position = [0, -3, 0]\ncollide = {}\n"));
  EXPECT_EQ(particle(0).Position.Y, 0);
}

TEST_F(ShapeDirectionTest, StartsLieInTheirShapesAndSurfaceStartsOnThem) {
  const auto length = [](const TVecteur& v) {
    return std::sqrt(static_cast<double>(v.X * v.X + v.Y * v.Y + v.Z * v.Z));
  };
  const struct {
    const char* shape;
    bool (*inside)(const TVecteur&);  // with a little room for rounding
    bool (*onSurface)(const TVecteur&);
  } cases[] = {
      {"{ sphere = 2 }",
       [](const TVecteur& v) {
         return std::hypot(double(v.X), double(v.Y), double(v.Z)) <= 2 + 1e-9;
       },
       nullptr},
      {"{ sphere = 2, surface = true }", nullptr,
       [](const TVecteur& v) {
         return std::abs(std::hypot(double(v.X), double(v.Y), double(v.Z)) - 2) < 1e-9;
       }},
      {"{ circle = 1.5 }", nullptr,
       [](const TVecteur& v) {
         return v.Y == 0 && std::abs(std::hypot(double(v.X), double(v.Z)) - 1.5) < 1e-9;
       }},
      {"{ circle = 1.5, surface = false }",
       [](const TVecteur& v) {
         return v.Y == 0 && std::hypot(double(v.X), double(v.Z)) <= 1.5 + 1e-9;
       },
       nullptr},
      {"{ box = [2, 4, 6] }",
       [](const TVecteur& v) {
         return std::abs(v.X) <= 1 && std::abs(v.Y) <= 2 && std::abs(v.Z) <= 3;
       },
       nullptr},
      {"{ box = [2, 4, 6], surface = true }", nullptr,
       [](const TVecteur& v) {
         return std::abs(v.X) <= 1 && std::abs(v.Y) <= 2 && std::abs(v.Z) <= 3 &&
                (std::abs(v.X) == 1 || std::abs(v.Y) == 2 || std::abs(v.Z) == 3);
       }},
      {"{ cone = 30, radius = 0.5 }",
       [](const TVecteur& v) {
         return v.Y == 0 && std::hypot(double(v.X), double(v.Z)) <= 0.5 + 1e-9;
       },
       nullptr},
  };
  for (const auto& c : cases) {
    spawn(
        "[[group]]\ncount = 400\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\n"
        "lifetime = 1\nposition = [0, 0, 0]\nvelocity = { outward = 1 }\nshape = " +
        std::string(c.shape) + "\n");
    ASSERT_EQ(count(), 400);
    double farthest = 0;
    for (int32_t i = 0; i < count(); ++i) {
      const ParticleReading p = particle(i);
      if (c.inside) {
        EXPECT_TRUE(c.inside(p.Position)) << c.shape;
      }
      if (c.onSurface) {
        EXPECT_TRUE(c.onSurface(p.Position)) << c.shape;
      }
      EXPECT_NEAR(length(p.Velocity), 1, 1e-9) << c.shape << ": outward at the speed given";
      farthest = std::max(farthest, length(p.Position));
      if (std::string(c.shape).find("cone") != std::string::npos) {
        const double fromUp = std::acos(static_cast<double>(p.Velocity.Y)) * 180 / M_PI;
        EXPECT_LE(fromUp, 30 + 1e-6) << "within the cone";
      } else if (length(p.Position) > 1e-9) {
        const long double along = (p.Position.X * p.Velocity.X + p.Position.Y * p.Velocity.Y +
                                   p.Position.Z * p.Velocity.Z) /
                                  length(p.Position);
        EXPECT_NEAR(static_cast<double>(along), 1, 1e-9) << c.shape << ": away from the centre";
      }
    }
    EXPECT_GT(farthest, 0.4) << c.shape << ": the starts spread";
  }
}

// The positions after a second of swirl: the same seed gives the same particles to the bit.
TEST_F(ShapeDirectionTest, TurbulenceReplaysFromTheSameSeedAndDiffersWithAnother) {
  const std::string smoke =
      "[[group]]\ncount = 20\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\nlifetime = 5\n"
      "position = [{ between = [-1, 1] }, 0, 0]\n"
      "turbulence = { strength = 2, scale = 1.5, speed = 0.3 }\n";
  const auto after = [&](uint32_t seed) {
    spawn(smoke, seed);
    run(0.02, 1);
    std::vector<TVecteur> at;
    for (int32_t i = 0; i < count(); ++i) at.push_back(particle(i).Position);
    return at;
  };
  const std::vector<TVecteur> first = after(7), again = after(7), other = after(8);
  ASSERT_EQ(first.size(), 20u);
  double moved = 0, apart = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].X, again[i].X);
    EXPECT_EQ(first[i].Y, again[i].Y);
    EXPECT_EQ(first[i].Z, again[i].Z);
    moved += std::hypot(static_cast<double>(first[i].Y), static_cast<double>(first[i].Z));
    apart += std::abs(static_cast<double>(first[i].Y - other[i].Y));
  }
  EXPECT_GT(moved / 20, 0.3) << "the swirl moves them, about its strength";
  EXPECT_LT(moved / 20, 6);
  EXPECT_GT(apart / 20, 0.1) << "another seed, other paths";
}

// Two particles of one press made at the same point, still: in one field shared by the press
// they would swirl along the same path to the bit; each in its own, they part.
TEST_F(ShapeDirectionTest, TurbulenceGivesEachParticleOfAPressAFieldOfItsOwn) {
  effets_->Packing = 0;  // reads each extension's swirl
  spawn(
      "[[group]]\ncount = 2\npicture = \"lueur2.png\"\nsize = { divisor = 45 }\nlifetime = 5\n"
      "position = [0.5, 1, 0]\nturbulence = { strength = 2, scale = 1.5, speed = 0.3 }\n");
  ASSERT_EQ(count(), 2);
  const auto apart = [&] {
    const TVecteur a = particle(0).Position, b = particle(1).Position;
    return std::hypot(static_cast<double>(a.X - b.X), static_cast<double>(a.Y - b.Y),
                      static_cast<double>(a.Z - b.Z));
  };
  ASSERT_EQ(apart(), 0) << "side by side at the start";
  const TVecteur swirlA = extension(object(0)).Motion.Swirled;
  const TVecteur swirlB = extension(object(1)).Motion.Swirled;
  EXPECT_GT(
      std::hypot(static_cast<double>(swirlA.X - swirlB.X), static_cast<double>(swirlA.Y - swirlB.Y),
                 static_cast<double>(swirlA.Z - swirlB.Z)),
      0.5)
      << "at one point, the two fields push apart";
  run(0.02, 1);
  EXPECT_GT(apart(), 0.5) << "a second later, about the swirl's strength apart";
}

// Weights 1, 2 and 1 over 4000 particles; each particle shows the picture it drew.
TEST_F(ShapeDirectionTest, ChooseSpreadsOverItsPicturesAsDrawn) {
  spawn(
      "[[group]]\ncount = 4000\nsize = { divisor = 45 }\nlifetime = 1\n"
      "picture = { choose = [\"lueur2.png\", \"rate.png\", \"lumiere1.png\"], "
      "weights = [1, 2, 1] }\n");
  std::map<const TGLTexture*, int> shown;
  for (const ParticleReading& p : effets_->Read()) ++shown[p.Texture];
  const auto names = TEffets::PictureNames();
  const auto index = [&](const char* name) {
    return static_cast<size_t>(std::find_if(names.begin(), names.end(),
                                            [&](const char* n) { return std::string(n) == name; }) -
                               names.begin());
  };
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_NEAR(shown[effets_->Picture(index("lueur2.png"))], 1000, 120);
  EXPECT_NEAR(shown[effets_->Picture(index("rate.png"))], 2000, 150);
  EXPECT_NEAR(shown[effets_->Picture(index("lumiere1.png"))], 1000, 120);
  EXPECT_EQ(effets_->PackedRows().size(), static_cast<size_t>(count()))
      << "the fifteen need no object: packed";
}

// size = { across = 2 } at 8 pixels a unit: 16 pixels across, whatever the picture's pixels.
TEST_F(ShapeDirectionTest, AcrossGivesTheExactPixelSize) {
  for (const char* picture : {"lueur2.png", "rate.png"}) {
    spawn(std::string("[[group]]\ncount = 1\npicture = \"") + picture +
          "\"\nsize = { across = 2 }\nlifetime = 5\n");
    effets_->SetDebug(1);  // opaque yellow: every pixel of the quad counts
    frame(0.02);
    int wide = 0, high = 0;
    for (int x = 0; x < kSize; ++x) wide += gl_.Pixel(x, kSize / 2)[0] > 128 ? 1 : 0;
    for (int y = 0; y < kSize; ++y) high += gl_.Pixel(kSize / 2, y)[0] > 128 ? 1 : 0;
    const ParticleReading p = particle(0);
    EXPECT_EQ(std::max(p.Width, p.Height), 2.0f) << picture;
    EXPECT_EQ(std::max(wide, high), 16) << picture;
    EXPECT_EQ(wide, static_cast<int>(std::lround(p.Width * 8))) << picture;
  }
}

// Moving along x at 3 units a second, 0.5 across with stretch = 1: 3.5 units (28 pixels) along
// its motion as seen on the screen, whichever way the camera turns that motion.
TEST_F(ShapeDirectionTest, StreakFollowsItsMotionOnTheScreenFromTwoCameras) {
  const std::string streak =
      "[[group]]\ncount = 1\npicture = \"lueur2.png\"\nsize = { across = 0.5 }\nlifetime = 5\n"
      "velocity = [3, 0, 0]\nfacing = \"velocity\"\nstretch = 1\n";
  view(0, 0);
  std::array<int, 2> box = drawnOnce(streak);
  EXPECT_NEAR(box[0], 28, 1) << "along x on the screen";
  EXPECT_NEAR(box[1], 4, 1);
  view(0, 0, 90);  // the camera rolled: the motion runs up the screen
  box = drawnOnce(streak);
  EXPECT_NEAR(box[0], 4, 1);
  EXPECT_NEAR(box[1], 28, 1) << "along y on the screen";
  view(90, 0);  // seen end-on: no motion across the screen, a dot of its size
  box = drawnOnce(streak);
  EXPECT_NEAR(box[0], 4, 1);
  EXPECT_NEAR(box[1], 4, 1);
  // Drawn in a batch with its picture (not the debug view): the glow is long along x too.
  view(0, 0);
  spawn(streak);
  effets_->SetDebug(0);
  frame(0.02);  // drawn at opacity 0 at its start, then at its own
  frame(0.02);
  frame(0.001);
  int left = kSize, right = -1, bottom = kSize, top = -1;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (gl_.Pixel(x, y)[0] < 16) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, y);
      top = std::max(top, y);
    }
  }
  EXPECT_GT(right - left, 10) << "batched: the streak is drawn";
  EXPECT_GT(right - left, 3 * (top - bottom)) << "batched: the streak runs along x";
  view(0, 0);  // without stretch, its size along its motion
  box = drawnOnce(oneGlow("velocity = [0, 0, 0]\nfacing = \"velocity\"\n"));
  EXPECT_GT(box[0], 0) << "at rest it faces the camera";
}

// An upright quad keeps its up vertical: as the camera tilts down, its height on the screen
// shrinks by the cosine of the tilt, while a camera-facing quad keeps its own.
TEST_F(ShapeDirectionTest, UprightStaysVerticalAsTheCameraTilts) {
  const std::string upright =
      "[[group]]\ncount = 1\npicture = \"lueur2.png\"\nsize = { across = 4 }\nlifetime = 5\n"
      "facing = \"upright\"\n";
  for (const float yaw : {0.0f, 40.0f}) {
    view(yaw, 0);
    EXPECT_EQ(drawnOnce(upright)[1], 32) << yaw;
    view(yaw, 60);
    const std::array<int, 2> tilted = drawnOnce(upright);
    EXPECT_NEAR(tilted[1], 16, 1) << "4 units seen at 60 degrees, yaw " << yaw;
    EXPECT_EQ(tilted[0], 32) << "it still turns to the camera about the vertical, yaw " << yaw;
    EXPECT_EQ(
        drawnOnce(std::string(upright).replace(upright.find("\"upright\""), 9, "\"camera\""))[1],
        32);
  }
}

// A plane across z: whole from the front and from behind, a line at most from its side.
TEST_F(ShapeDirectionTest, NormalPlaneIsSeenEdgeOnFromItsSide) {
  const std::string portal =
      "[[group]]\ncount = 1\npicture = \"lueur2.png\"\nsize = { across = 4 }\nlifetime = 5\n"
      "facing = { normal = [0, 0, 1] }\n";
  view(0, 0);
  std::array<int, 2> box = drawnOnce(portal);
  EXPECT_EQ(box[0], 32);
  EXPECT_EQ(box[1], 32);
  view(180, 0);
  EXPECT_EQ(drawnOnce(portal)[0], 32) << "from behind";
  view(90, 0);
  box = drawnOnce(portal);
  EXPECT_LE(box[0], 1) << "edge-on";
  view(45, 0);
  EXPECT_NEAR(drawnOnce(portal)[0], 32 * std::cos(M_PI / 4), 1);
  // A horizontal plane is the ground's.
  view(0, 90);
  box = drawnOnce(std::string(portal).replace(portal.find("[0, 0, 1]"), 9, "[0, 1, 0]"));
  EXPECT_EQ(box[0], 32);
  EXPECT_EQ(box[1], 32);
}

}  // namespace
