// The particle's update on a hand-stepped clock, and its drawing on a real GL context read
// back with glReadPixels.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "particles/Particule.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "tests/particles/Pictures.h"
#include "texture/TGLTexture.h"

namespace {

constexpr int kSize = 64;

class ParticuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    flatView();
    clear(0, 0, 0);
  }

  // A particle that has started at the clock's current time, as the manager starts it.
  std::unique_ptr<TParticule> started() {
    auto p = std::make_unique<TParticule>(1, clock_);
    p->Debug = 1;  // the update tests need no picture
    p->Lifetime = 100;
    p->Waiting = 0;
    p->FrameTimer->Reset();
    return p;
  }

  // Projection and model-view identity: a 2 x 2 quad at the origin fills the picture.
  static void flatView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  static void cameraAt(double x, double y, double z) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(x, y, z, 0, 0, 0, 0, 1, 0);
  }

  static void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  HeadlessGl gl_{kSize, kSize};
  ManualClock clock_{0};
};

// --- Update ---------------------------------------------------------------------------

TEST_F(ParticuleTest, UpdatesOnlyOnceMoreThanTenMillisecondsHavePassed) {
  auto p = started();
  p->Velocity = VecMake(1, 0, 0);
  clock_.Set(0.01);
  p->Animate();
  EXPECT_EQ(p->Age, 0) << "a reading of exactly 0.01 s must not update";

  clock_.Set(0);
  auto q = started();
  q->Velocity = VecMake(1, 0, 0);
  for (double t : {0.004, 0.008}) {
    clock_.Set(t);
    q->Animate();
    EXPECT_EQ(q->Age, 0) << "at " << t;
  }
  clock_.Set(0.012);
  q->Animate();
  EXPECT_NEAR(q->Age, 0.012, 1e-12) << "the third frame carries all 12 ms";
  EXPECT_NEAR(static_cast<double>(q->Position.X), 0.012, 1e-12);
  EXPECT_EQ(q->FrameTimer->Elapsed(), 0) << "the update resets the frame timer";
}

// FadeOut is the length of the closing ramp: with Lifetime 1 and FadeOut 0.4 the ramp runs
// from 0.6 to 1.0. (Read as the age at which fading begins it would start at 0.4.)
TEST_F(ParticuleTest, OpacityRampsUpHoldsThenFadesToZeroAtLifetime) {
  auto p = started();
  p->MaxAlpha = 0.8f;
  p->FadeIn = 0.2;
  p->FadeOut = 0.4;
  p->Lifetime = 1.0;
  const struct {
    double age;
    float alpha;
  } cases[] = {{0.05, 0.2f}, {0.1, 0.4f}, {0.2, 0.8f}, {0.45, 0.8f},
               {0.6, 0.8f},  {0.8, 0.4f}, {0.9, 0.2f}, {1.0, 0.0f}};
  for (const auto& c : cases) {
    clock_.Set(c.age);
    p->Animate();
    ASSERT_NEAR(p->Age, c.age, 1e-9);
    EXPECT_NEAR(p->Alpha, c.alpha, 1e-5) << "at age " << c.age;
    EXPECT_LE(p->Alpha, p->MaxAlpha);
  }
}

TEST_F(ParticuleTest, WithoutFadeInTheFirstUpdateReachesFullOpacity) {
  auto p = started();
  p->MaxAlpha = 0.9f;
  p->FadeOut = 0.8;
  p->Lifetime = 1.0;
  clock_.Set(0.02);
  p->Animate();
  EXPECT_FLOAT_EQ(p->Alpha, 0.9f);
}

TEST_F(ParticuleTest, AgeEqualToLifetimeLivesGreaterDies) {
  const struct {
    double lifetime;
    uint8_t dead;
  } cases[] = {{0.02, 0}, {0.0199, 1}, {0.0, 1}};
  for (const auto& c : cases) {
    clock_.Set(0);
    auto p = started();
    p->Lifetime = c.lifetime;
    clock_.Set(0.02);
    p->Animate();
    ASSERT_EQ(p->Age, 0.02);
    EXPECT_EQ(p->Dead, c.dead) << "lifetime " << c.lifetime;
  }
}

TEST_F(ParticuleTest, MotionUsesTheVelocityFromBeforeTheUpdate) {
  auto p = started();
  p->Position = VecMake(1, 0, 0);
  p->Velocity = VecMake(0, 10, 0);
  p->Acceleration = VecMake(0, -100, 0);
  clock_.Set(0.02);
  p->Animate();
  EXPECT_NEAR(static_cast<double>(p->Position.Y), 0.2, 1e-12);
  EXPECT_NEAR(static_cast<double>(p->Velocity.Y), 8, 1e-12);
  clock_.Set(0.04);
  p->Animate();
  EXPECT_NEAR(static_cast<double>(p->Position.Y), 0.36, 1e-12);
}

TEST_F(ParticuleTest, SpinsOnlyWhenTheAngleIsNotZero) {
  const struct {
    float angle, step, after;
  } cases[] = {{0.0f, 5.0f, 0.0f}, {-0.0f, 5.0f, 0.0f}, {1.0f, 5.0f, 6.0f}, {0.02f, 1.5f, 1.52f}};
  for (const auto& c : cases) {
    clock_.Set(0);
    auto p = started();
    p->SpinAngle = c.angle;
    p->SpinStep = c.step;
    clock_.Set(0.02);
    p->Animate();
    EXPECT_FLOAT_EQ(p->SpinAngle, c.after) << "from " << c.angle;
  }
}

// --- Drawing ---------------------------------------------------------------------------

struct Box {
  int left = kSize, top = kSize, right = -1, bottom = -1, count = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Box yellowBox(const HeadlessGl& gl) {
  const std::vector<uint8_t> rgba = gl.ReadAll();
  Box box;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const uint8_t* p = &rgba[static_cast<size_t>(y * kSize + x) * 4];
      if (p[0] > 200 && p[1] > 200 && p[2] < 50) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        ++box.count;
      }
    }
  }
  return box;
}

void expectPixel(const HeadlessGl& gl, int x, int y, int r, int g, int b, int tolerance = 3) {
  const auto p = gl.Pixel(x, y);
  EXPECT_NEAR(p[0], r, tolerance) << "red at " << x << "," << y;
  EXPECT_NEAR(p[1], g, tolerance) << "green at " << x << "," << y;
  EXPECT_NEAR(p[2], b, tolerance) << "blue at " << x << "," << y;
}

TEST_F(ParticuleTest, DebugDrawsOpaqueYellowAndTouchesNoOtherState) {
  auto p = started();
  p->Width = p->Height = 2;
  p->CornerColours[0] = VecMake(0, 0, 1);
  p->Alpha = 0;
  p->Animate();
  expectPixel(gl_, 32, 32, 255, 255, 0, 0);
  expectPixel(gl_, 1, 62, 255, 255, 0, 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

class DrawingTest : public ParticuleTest {
 protected:
  void SetUp() override {
    ParticuleTest::SetUp();
    if (HasFatalFailure()) return;
    folder_ = TempFolder("particule_drawing");
  }

  // A textured particle filling the picture, drawn at the given opacity.
  std::unique_ptr<TParticule> filling(TGLTexture& texture, float alpha) {
    auto p = started();
    p->Debug = 0;
    p->Texture = &texture;
    p->Width = p->Height = 2;
    p->Alpha = alpha;
    return p;
  }

  std::filesystem::path folder_;
};

TEST_F(DrawingTest, BlendsAdditivelyWithTheCornerColours) {
  TGLTexture white(WriteSolidPicture(folder_ / "white.png", 8, 8, {255, 255, 255, 255}));
  white.GenTexture();
  ASSERT_NE(white.TextureID, 0u);
  clear(0.25f, 0.25f, 0.25f);
  auto p = filling(white, 0.5f);
  p->CornerColours[0] = VecMake(1, 0, 0);  // corner 1 stays zero: it takes red too
  p->CornerColours[2] = VecMake(0, 0, 1);  // corner 3 stays zero: it takes blue too
  p->Animate();
  // Additive: the grey below stays whole and half of each colour is added to it; the colour
  // runs from red along the top edge to blue along the bottom one. (The outermost rows are
  // left out: GL_CLAMP mixes the texture's black border into them.)
  for (int y : {16, 47}) {
    const double blueShare = (y + 0.5) / kSize;
    const int red = static_cast<int>(64 + 127.5 * (1 - blueShare) + 0.5);
    const int blue = static_cast<int>(64 + 127.5 * blueShare + 0.5);
    for (int x : {16, 47}) expectPixel(gl_, x, y, red, 64, blue, 3);
  }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(depthMask);
}

TEST_F(DrawingTest, PictureAppearsUprightAndNotMirrored) {
  TGLTexture quadrants(WriteQuadrantPicture(folder_ / "quadrants.png"));
  quadrants.GenTexture();
  auto p = filling(quadrants, 1);
  p->Animate();
  expectPixel(gl_, 16, 16, 255, 0, 0);      // top left: red
  expectPixel(gl_, 48, 16, 0, 255, 0);      // top right: green
  expectPixel(gl_, 16, 48, 0, 0, 255);      // bottom left: blue
  expectPixel(gl_, 48, 48, 255, 255, 255);  // bottom right: white
}

TEST_F(ParticuleTest, BillboardFacesTheCameraFromEveryViewpoint) {
  auto p = started();
  p->Width = p->Height = 1;
  p->SpinAngle = 30;
  p->OrbitOffset = VecMake(0, 0.001L, 0);
  Box boxes[2];
  const double eyes[2][3] = {{0, 0, 5}, {3, 4, 0.5}};
  for (int v = 0; v < 2; ++v) {
    clear(0, 0, 0);
    cameraAt(eyes[v][0], eyes[v][1], eyes[v][2]);
    p->Animate();
    boxes[v] = yellowBox(gl_);
    ASSERT_GT(boxes[v].count, 100) << "viewpoint " << v;
    EXPECT_NEAR(boxes[v].width(), boxes[v].height(), 1) << "viewpoint " << v;
    EXPECT_GE(boxes[v].count, boxes[v].width() * boxes[v].height() * 97 / 100)
        << "viewpoint " << v << ": the quad must fill its screen rectangle";
  }
  EXPECT_NEAR(boxes[0].width(), boxes[1].width(), 1) << "same distance, same size";
}

TEST_F(ParticuleTest, FlatQuadLiesInTheGroundPlane) {
  auto p = started();
  p->Billboard = 0;
  p->Width = p->Height = 1;
  clear(0, 0, 0);
  cameraAt(0, 0.001, 5);  // edge on: a flat quad is almost invisible
  p->Animate();
  EXPECT_LT(yellowBox(gl_).count, 2 * kSize);
  clear(0, 0, 0);
  cameraAt(0, 5, 0.001);  // from above it shows whole
  p->Animate();
  const Box box = yellowBox(gl_);
  EXPECT_GT(box.count, 100);
  EXPECT_NEAR(box.width(), box.height(), 1);
}

TEST_F(ParticuleTest, ShiftedBillboardsStaySideBySide) {
  cameraAt(3.5, 2.5, 3);
  for (float shift : {0.0f, 1.0f}) {
    auto p = started();
    p->Width = p->Height = 1;
    p->ShiftX = shift;
    p->Animate();
  }
  const Box box = yellowBox(gl_);
  ASSERT_GT(box.count, 100);
  EXPECT_NEAR(box.width(), 2 * box.height(), 2) << "one row two quads long";
  EXPECT_GE(box.count, box.width() * box.height() * 97 / 100) << "no gap, no overlap";
}

}  // namespace
