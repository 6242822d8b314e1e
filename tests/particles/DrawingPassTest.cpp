// A pass of the manager keeps the particles' drawing state in force from one quad to the
// next. On a real GL context: the pass must draw the same pixels and leave the same state
// as drawing each particle alone, which sets its whole state and undoes it round its quad.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "tests/particles/Pictures.h"
#include "texture/TGLTexture.h"

namespace {

constexpr int kSize = 64;

// What a particle's drawing sets or leaves, and the parameters of every texture object
// in play, in one line that a failed comparison shows whole.
std::string describeState(const std::vector<GLuint>& objects) {
  std::ostringstream out;
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  GLint source = 0, destination = 0, environment = 0, bound = 0;
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  out << "blend " << int{glIsEnabled(GL_BLEND)} << ", texturing " << int{glIsEnabled(GL_TEXTURE_2D)}
      << ", depth mask " << int{depthMask} << ", function 0x" << std::hex << source << "/0x"
      << destination << ", environment 0x" << environment << std::dec << ", bound " << bound
      << ", colour " << colour[0] << " " << colour[1] << " " << colour[2] << " " << colour[3];
  for (GLuint object : objects) {
    glBindTexture(GL_TEXTURE_2D, object);
    GLint min = 0, mag = 0, wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    out << "; object " << object << std::hex << ": 0x" << min << " 0x" << mag << " 0x" << wrapS
        << " 0x" << wrapT << std::dec;
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return out.str();
}

// What is left behind when the particles are drawn with nothing else in between.
struct Drawn {
  std::vector<uint8_t> Pixels;
  std::string State;
};

class DrawingPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    folder_ = TempFolder("drawing_pass");
    // An empty folder: the manager's own pictures stay empty, the particles use these.
    effets_ = std::make_unique<TEffets>(clock_, (folder_ / "none").string());
    quadrants_ = picture(WriteQuadrantPicture(folder_ / "quadrants.png"));
    orange_ = picture(WriteSolidPicture(folder_ / "orange.png", 8, 8, {255, 128, 0, 200}));
    stranger_ = picture(WriteSolidPicture(folder_ / "stranger.png", 2, 2, {0, 255, 255, 255}));
  }

  static std::unique_ptr<TGLTexture> picture(const std::string& path) {
    auto texture = std::make_unique<TGLTexture>(path);
    texture->GenTexture();
    return texture;
  }

  std::vector<GLuint> objects() const {
    return {quadrants_->TextureID, orange_->TextureID, stranger_->TextureID};
  }

  // Everything a particle sets, set otherwise: nearest filtering and repeat on every
  // object (a particle drawn on a picture whose parameters were skipped then shows it),
  // depth test on so that a depth mask left off lets a later quad through, and a texture
  // bound that belongs to no particle.
  void startingState() const {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ZERO);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (GLuint object : objects()) {
      glBindTexture(GL_TEXTURE_2D, object);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glBindTexture(GL_TEXTURE_2D, stranger_->TextureID);
    glColor4f(0.3f, 0.3f, 0.3f, 1);
  }

  // One overlapping quad per picture, each a step to the lower right of and behind the one
  // before; nullptr stands for a debug particle. Started at once by the first pass.
  void addParticles(const std::vector<TGLTexture*>& pictures) {
    for (size_t k = 0; k < pictures.size(); ++k) {
      auto* p = new TParticule(1, clock_);
      const long double step = static_cast<long double>(k);
      p->Position = VecMake(-0.35L + 0.25L * step, 0.35L - 0.25L * step, -0.5L + 0.3L * step);
      p->Width = p->Height = 1.1f;
      p->Lifetime = 100;
      p->Alpha = 0.7f;
      p->CornerColours[0] = VecMake(1, 0.5L + 0.1L * step, 0.2L);
      p->CornerColours[2] = VecMake(0.3L, 0.9L, 1);
      p->Debug = pictures[k] == nullptr ? 1 : 0;
      p->Texture = pictures[k];
      effets_->Particles->Add(p);
    }
  }

  Drawn drawnByPass() {
    startingState();
    effets_->UpdateAll();  // the clock stands still: the particles draw and do not move
    return {gl_.ReadAll(), describeState(objects())};
  }

  Drawn drawnOneAtATime() {
    startingState();
    for (int32_t i = 0; i < effets_->Particles->Count(); ++i)
      effets_->Particles->Item(i)->Animate();
    return {gl_.ReadAll(), describeState(objects())};
  }

  HeadlessGl gl_{kSize, kSize};
  ManualClock clock_{0};
  std::filesystem::path folder_;
  std::unique_ptr<TEffets> effets_;
  std::unique_ptr<TGLTexture> quadrants_, orange_, stranger_;
  TGLTexture nameless_;  // no picture, so no texture object: its particles are not drawn
};

TEST_F(DrawingPassTest, PassDrawsAndLeavesWhatDrawingEachParticleAloneDoes) {
  TGLTexture* const debug = nullptr;
  TGLTexture* const quadrants = quadrants_.get();
  TGLTexture* const orange = orange_.get();
  TGLTexture* const nameless = &nameless_;
  const struct {
    const char* name;
    std::vector<TGLTexture*> pictures;
  } cases[] = {
      {"one picture, another, the first again", {quadrants, orange, quadrants}},
      {"a debug particle between two pictures", {quadrants, debug, orange}},
      {"a debug particle last", {orange, quadrants, debug}},
      {"a debug particle first", {debug, orange}},
      {"no texture object: not drawn", {nameless, quadrants, nameless}},
      {"debug only", {debug, debug}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 0; i < effets_->Particles->Count(); ++i) delete effets_->Particles->Item(i);
    while (effets_->Particles->Count() > 0) effets_->Particles->Delete(0);
    addParticles(c.pictures);
    const Drawn pass = drawnByPass();
    ASSERT_EQ(effets_->Particles->Item(0)->Waiting, 0) << "the pass must have started them";
    const Drawn alone = drawnOneAtATime();
    EXPECT_EQ(pass.State, alone.State);
    EXPECT_TRUE(pass.Pixels == alone.Pixels) << "the pictures differ";
  }
}

// The reference itself: alone, each particle undoes what it set but the blend function,
// the texture environment, its binding and the parameters of what it drew with. A particle
// whose picture has no texture object draws nothing and leaves the object bound before as it
// was.
TEST_F(DrawingPassTest, ParticlesDrawnAloneLeaveBlendingAndTexturingOffAndTheirPictureSet) {
  addParticles({&nameless_, quadrants_.get(), nullptr, orange_.get()});
  const Drawn alone = drawnOneAtATime();
  const std::vector<uint8_t> background(alone.Pixels.size(), 0);
  EXPECT_NE(alone.Pixels, background);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(depthMask);
  GLint value = 0;
  glGetIntegerv(GL_BLEND_SRC, &value);
  EXPECT_EQ(value, GL_SRC_ALPHA);
  glGetIntegerv(GL_BLEND_DST, &value);
  EXPECT_EQ(value, GL_ONE);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
  EXPECT_EQ(value, GL_MODULATE);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  EXPECT_EQ(static_cast<GLuint>(value), orange_->TextureID) << "the last picture stays bound";
  const struct {
    GLuint object;
    GLint filter, wrap;
  } expected[] = {{quadrants_->TextureID, GL_LINEAR, GL_CLAMP},
                  {orange_->TextureID, GL_LINEAR, GL_CLAMP},
                  {stranger_->TextureID, GL_NEAREST, GL_REPEAT}};
  for (const auto& e : expected) {
    glBindTexture(GL_TEXTURE_2D, e.object);
    for (GLenum name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
      glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
      EXPECT_EQ(value, e.filter) << "object " << e.object << " parameter 0x" << std::hex << name;
    }
    for (GLenum name : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
      glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
      EXPECT_EQ(value, e.wrap) << "object " << e.object << " parameter 0x" << std::hex << name;
    }
  }
}

// A picture that failed to load must not be replaced on screen by whatever texture is bound:
// such a particle shows nothing, whether alone or in a pass, unless the debug view draws it.
TEST_F(DrawingPassTest, ParticleWhosePictureDidNotLoadShowsNothing) {
  ASSERT_FALSE(nameless_.LoadImage((folder_ / "missing.png").string()));
  addParticles({&nameless_, &nameless_});
  const Drawn alone = drawnOneAtATime();
  const Drawn pass = drawnByPass();
  startingState();
  const std::vector<uint8_t> background = gl_.ReadAll();
  EXPECT_TRUE(alone.Pixels == background) << "drawn alone";
  EXPECT_TRUE(pass.Pixels == background) << "drawn in a pass";
  effets_->SetDebug(1);
  EXPECT_FALSE(drawnByPass().Pixels == background) << "the debug view shows the quads";
}

}  // namespace
