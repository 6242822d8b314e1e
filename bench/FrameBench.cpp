// The real frame (TOGL.Frame with the real effects manager, pictures and camera) with K
// bursts and K sparkles alive, against a reference renderer that draws the same quads with
// its state set once and one glBegin(GL_QUADS) for all: the floor for this pipeline on this
// machine, measured in the same run. Both are checked to draw the same pixels. Also times
// one keyboard poll against the live X keymap.
//
//   frame_bench [--runs N] [--k K]      (run from the project root, with an X display;
//                                        scripts/bench does both)

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <unordered_set>
#include <vector>

#include "input/Clavier.h"
#include "maths/Numeric.h"
#include "maths/Vecteur.h"
#include "particles/Effets.h"
#include "platform/GlfwInput.h"
#include "texture/TGLTexture.h"
#include "tools/filmstrip/OffscreenScene.h"
#include "tools/filmstrip/Picture.h"

namespace {

constexpr double kStepSeconds = 0.016;
constexpr int kBurstParticles = 123;
constexpr int kSparkleParticles = 106;
constexpr uint32_t kSeed = 1;
constexpr int kTolerance = 2;     // per channel
constexpr int kCompareEvery = 4;  // frames of the check run read back and compared
constexpr int kKeyboardPolls = 1000;

// What one particle's quad depends on, as it stands before the frame draws it.
struct QuadSource {
  TVecteur Position;
  TVecteur OrbitOffset;
  float SpinAngle;  // degrees, as drawn
  float Width;
  float Height;
  float ShiftX;
  float ShiftY;
  float Alpha;
  std::array<TVecteur, 4> CornerColours;
  bool Billboard;
  const TGLTexture* Texture;
  const TParticule* Particle;
  bool Started;  // drawn in every frame from now on
};

std::vector<QuadSource> particlesBeforeFrame(const TEffets& effets) {
  std::vector<QuadSource> quads;
  const TListe<TParticule>& particles = *effets.Particles;
  for (int32_t i = 0; i < particles.Count(); ++i) {
    const TParticule& p = *particles.Item(i);
    quads.push_back({p.Position, p.OrbitOffset, p.SpinAngle, p.Width, p.Height, p.ShiftX, p.ShiftY,
                     p.Alpha, p.CornerColours, p.Billboard == 1, p.Texture, &p, p.Waiting == 0});
  }
  return quads;
}

// Which of them the frame drew, told from the particles after it: those started before it,
// and those it started (a particle's first frame only draws it, so none of these died). The
// manager reads its clock at the start of its pass, so asking the delay timers beforehand
// would answer for the frame before.
std::vector<QuadSource> drawnInFrame(const std::vector<QuadSource>& before, const TEffets& after) {
  std::unordered_set<const TParticule*> started;
  const TListe<TParticule>& particles = *after.Particles;
  for (int32_t i = 0; i < particles.Count(); ++i) {
    if (particles.Item(i)->Waiting == 0) started.insert(particles.Item(i));
  }
  std::vector<QuadSource> drawn;
  for (const QuadSource& quad : before) {
    if (quad.Started || started.contains(quad.Particle)) drawn.push_back(quad);
  }
  return drawn;
}

class GlTextureName {
 public:
  GlTextureName() { glGenTextures(1, &name_); }
  ~GlTextureName() { glDeleteTextures(1, &name_); }
  GlTextureName(const GlTextureName&) = delete;
  GlTextureName& operator=(const GlTextureName&) = delete;
  GLuint get() const { return name_; }

 private:
  GLuint name_ = 0;
};

// Where one picture lies in the atlas, in texture coordinates.
struct AtlasRect {
  float U0, V0, U1, V1;
};

// One picture as the GL holds it: level 0, after any rescaling at upload.
struct Level {
  const TGLTexture* Picture = nullptr;
  int Width = 0, Height = 0;
  int X = 0, Y = 0;  // its place in the atlas
  std::vector<uint8_t> Rgba;
};

Level readLevel(const TGLTexture* picture) {
  Level level;
  level.Picture = picture;
  glBindTexture(GL_TEXTURE_2D, picture->TextureID);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level.Width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level.Height);
  level.Rgba.resize(static_cast<size_t>(level.Width) * level.Height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.Rgba.data());
  return level;
}

// Shelves of pictures, tallest first, each with a one-texel gutter all round. Returns the
// height the shelves take.
int pack(std::vector<Level>& levels, int width) {
  std::sort(levels.begin(), levels.end(),
            [](const Level& a, const Level& b) { return a.Height > b.Height; });
  int x = 0, y = 0, shelf = 0;
  for (Level& level : levels) {
    if (x + level.Width + 2 > width) x = 0, y += shelf, shelf = 0;
    level.X = x + 1, level.Y = y + 1;
    x += level.Width + 2;
    shelf = std::max(shelf, level.Height + 2);
  }
  return y + shelf;
}

// Every picture of the manager in one texture, each inside a gutter of transparent black:
// with linear filtering a quad's edge then mixes in exactly what the GL_CLAMP border (also
// transparent black) gives the particle's own texture.
class Atlas {
 public:
  explicit Atlas(const std::vector<const TGLTexture*>& pictures) {
    std::vector<Level> levels;
    for (const TGLTexture* picture : pictures) {
      if (picture->TextureID != 0) levels.push_back(readLevel(picture));
    }
    const int height = pack(levels, kWidth);
    std::vector<uint8_t> texels(static_cast<size_t>(kWidth) * height * 4, 0);
    for (const Level& level : levels) {
      const size_t row = static_cast<size_t>(level.Width) * 4;
      for (int r = 0; r < level.Height; ++r) {
        std::memcpy(&texels[(static_cast<size_t>(level.Y + r) * kWidth + level.X) * 4],
                    &level.Rgba[row * r], row);
      }
      rects_[level.Picture] = {static_cast<float>(level.X) / kWidth,
                               static_cast<float>(level.Y) / height,
                               static_cast<float>(level.X + level.Width) / kWidth,
                               static_cast<float>(level.Y + level.Height) / height};
    }
    upload(texels, height);
  }

  GLuint Name() const { return texture_.get(); }
  const AtlasRect& RectOf(const TGLTexture* picture) const { return rects_.at(picture); }

 private:
  static constexpr int kWidth = 1024;

  void upload(const std::vector<uint8_t>& texels, int height) {
    glBindTexture(GL_TEXTURE_2D, texture_.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
  }

  GlTextureName texture_;
  std::map<const TGLTexture*, AtlasRect> rects_;
};

std::vector<const TGLTexture*> picturesOf(const TEffets& effets) {
  std::vector<const TGLTexture*> pictures;
  for (const auto& digit : effets.DigitTextures) pictures.push_back(digit.get());
  for (const auto* named : {&effets.MissTexture, &effets.BlueBallTexture, &effets.LightTexture,
                            &effets.BlinkTexture, &effets.GlowTexture}) {
    pictures.push_back(named->get());
  }
  return pictures;
}

// The frame of the scene without the particle engine: the same clear, projection, camera,
// cubes, overlay and swap, with the particles' quads in world space in one batch.
class ReferenceRenderer {
 public:
  explicit ReferenceRenderer(OffscreenScene& rig)
      : rig_(rig), atlas_(picturesOf(*rig.Scene().Effets)) {}

  void Frame(const std::vector<QuadSource>& quads) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setCamera();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    drawCubes();
    GLfloat view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    beginQuads();
    glBegin(GL_QUADS);
    for (const QuadSource& quad : quads) emitQuad(quad, view);
    glEnd();
    endQuads();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, OffscreenScene::kWidth, OffscreenScene::kHeight, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    rig_.Host().SwapBuffers();
    glFlush();
    rig_.Host().PollEvents();
  }

 private:
  void setCamera() {
    int width = 0, height = 0;
    rig_.Host().GetSize(width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const long double aspect = static_cast<long double>(width) / height;
    gluPerspective(45.0, static_cast<double>(aspect), 0.1, 1000000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const TCamera& camera = *rig_.Scene().Camera;
    gluLookAt(static_cast<double>(camera.Eye.X), static_cast<double>(camera.Eye.Y),
              static_cast<double>(camera.Eye.Z), static_cast<double>(camera.Target.X),
              static_cast<double>(camera.Target.Y), static_cast<double>(camera.Target.Z), 0, 1, 0);
  }

  static void drawCubes() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glPushMatrix();
    glColor3f(1, 1, 1);
    glTranslatef(0, 0.5f, 0);
    glutSolidCube(1.0);
    glTranslatef(0, 0.8f, 0);
    glutSolidCube(1.0);
    glPopMatrix();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }

  void beginQuads() const {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas_.Name());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }

  static void endQuads() {
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // The particle draws its corners in its own frame, translated, turned about +Y by its spin
  // and carried by its orbit; here that placement is applied on the CPU. A billboard's axes
  // are the first two rows of the view times that turn, as the particle reads them back.
  void emitQuad(const QuadSource& q, const GLfloat* view) const {
    const long double turn = q.SpinAngle * std::numbers::pi_v<long double> / 180;
    const long double c = std::cos(turn), s = std::sin(turn);
    TVecteur right = VecMake(1, 0, 0), up = VecMake(0, 0, 1);
    if (q.Billboard) {
      right = VecFromSingles(static_cast<float>(view[0] * c - view[8] * s), view[4],
                             static_cast<float>(view[0] * s + view[8] * c));
      up = VecFromSingles(static_cast<float>(view[1] * c - view[9] * s), view[5],
                          static_cast<float>(view[1] * s + view[9] * c));
    }
    const long double w = q.Width, h = q.Height;
    const long double across[4] = {q.ShiftX - w / 2, q.ShiftX + w / 2, q.ShiftX + w / 2,
                                   q.ShiftX - w / 2};
    const long double upward[4] = {q.ShiftY + h / 2, q.ShiftY + h / 2, q.ShiftY - h / 2,
                                   q.ShiftY - h / 2};
    const AtlasRect& rect = atlas_.RectOf(q.Texture);
    const GLfloat u[4] = {rect.U0, rect.U1, rect.U1, rect.U0};
    const GLfloat v[4] = {rect.V0, rect.V0, rect.V1, rect.V1};
    const TVecteur* colour = &q.CornerColours[0];
    for (int k = 0; k < 4; ++k) {
      if (k > 0 && !VecIsZero(q.CornerColours[static_cast<size_t>(k)]))
        colour = &q.CornerColours[static_cast<size_t>(k)];
      glColor4f(static_cast<GLfloat>(colour->X), static_cast<GLfloat>(colour->Y),
                static_cast<GLfloat>(colour->Z), q.Alpha);
      glTexCoord2f(u[k], v[k]);
      const TVecteur local =
          VecAdd(q.OrbitOffset, VecAdd(VecScale(right, across[k]), VecScale(up, upward[k])));
      glVertex3f(static_cast<GLfloat>(q.Position.X + c * local.X + s * local.Z),
                 static_cast<GLfloat>(q.Position.Y + local.Y),
                 static_cast<GLfloat>(q.Position.Z - s * local.X + c * local.Z));
    }
  }

  OffscreenScene& rig_;
  Atlas atlas_;
};

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <typename F>
double timeMilliseconds(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  glFinish();
  return milliseconds(std::chrono::steady_clock::now() - start);
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct RunResult {
  std::vector<double> Real;       // ms per frame, frames with every particle alive
  std::vector<double> Reference;  // ms per frame, the same quads
  size_t FewestQuads = 0;
  size_t MostQuads = 0;
  PictureDifference Pixels;  // summed over the compared frames
  int Compared = 0;
};

class FrameBench {
 public:
  FrameBench(OffscreenScene& rig, int k) : rig_(rig), k_(k), reference_(rig) {}

  int Particles() const { return k_ * (kBurstParticles + kSparkleParticles); }

  // K bursts and K sparkles on 2K consecutive frames (the keys alternate, since holding one
  // spawns once), then every frame while all of them are alive, each drawn both ways.
  RunResult Run(bool compare) {
    RunResult result;
    RandomSeed = kSeed;
    for (int i = 0; i < 2 * k_; ++i) {
      rig_.PressFunctionKey(i % 2 == 0 ? 3 : 4);
      step();
      rig_.Frame();
    }
    const TEffets& effets = *rig_.Scene().Effets;
    for (int frame = 0; effets.Particles->Count() == Particles(); ++frame) {
      step();
      rig_.Poll();
      const std::vector<QuadSource> before = particlesBeforeFrame(effets);
      if (compare && frame % kCompareEvery == 0) {
        comparePixels(before, result);
        continue;
      }
      // Each timed frame follows one of the other kind, so neither gains from the order.
      const double real = timeMilliseconds([&] { rig_.Scene().Frame(); });
      const std::vector<QuadSource> quads = drawnInFrame(before, effets);
      const double reference = timeMilliseconds([&] { reference_.Frame(quads); });
      if (effets.Particles->Count() != Particles()) break;  // some died in it: not counted
      result.Real.push_back(real);
      result.Reference.push_back(reference);
      result.FewestQuads =
          result.Real.size() == 1 ? quads.size() : std::min(result.FewestQuads, quads.size());
      result.MostQuads = std::max(result.MostQuads, quads.size());
    }
    clear();
    return result;
  }

 private:
  void step() { rig_.Clock().Advance(kStepSeconds); }

  void comparePixels(const std::vector<QuadSource>& before, RunResult& result) {
    rig_.Host().CaptureNextSwap();
    rig_.Scene().Frame();
    const Picture real(OffscreenScene::kWidth, OffscreenScene::kHeight, rig_.Host().Captured());
    rig_.Host().CaptureNextSwap();
    reference_.Frame(drawnInFrame(before, *rig_.Scene().Effets));
    const Picture reference(OffscreenScene::kWidth, OffscreenScene::kHeight,
                            rig_.Host().Captured());
    const PictureDifference d = ComparePictures(real, reference, kTolerance);
    result.Pixels.SameSize = d.SameSize;
    result.Pixels.Pixels += d.Pixels;
    result.Pixels.Differing += d.Differing;
    result.Pixels.Largest = std::max(result.Pixels.Largest, d.Largest);
    ++result.Compared;
  }

  // Long steps until every particle has started, lived and gone.
  void clear() {
    while (rig_.Scene().Effets->Particles->Count() > 0) {
      rig_.Clock().Advance(5);
      rig_.Frame();
    }
  }

  OffscreenScene& rig_;
  int k_;
  ReferenceRenderer reference_;
};

double threadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct PollTimes {
  double CpuMicroseconds;
  double WallMicroseconds;
};

// TClavier.Update on the X keyboard of the hidden window: the server's events read, every
// key and character looked up. The goal is at most 5 us of CPU a poll.
PollTimes timeKeyboardPoll(GlfwWindow& window) {
  GlfwKeyboard keyboard(window);
  TClavier clavier(keyboard);
  for (int i = 0; i < 20; ++i) clavier.Update();
  std::vector<double> cpu, wall;
  for (int i = 0; i < kKeyboardPolls; ++i) {
    const double cpuStart = threadCpuMicroseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    clavier.Update();
    wall.push_back(milliseconds(std::chrono::steady_clock::now() - wallStart) * 1000);
    cpu.push_back(threadCpuMicroseconds() - cpuStart);
  }
  return {median(cpu), median(wall)};
}

bool parseArguments(int argc, char** argv, int& runs, int& k) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (i + 1 >= argc) return false;
    const int value = std::atoi(argv[++i]);
    if (word == "--runs" && value >= 1 && value <= 100) {
      runs = value;
    } else if (word == "--k" && value >= 1 && value <= 100) {
      k = value;
    } else {
      return false;
    }
  }
  return true;
}

// Each frame's real time over the reference time measured next to it: the load of a shared
// machine drifts between frames far more than between two neighbours.
std::vector<double> ratios(const RunResult& run) {
  std::vector<double> result;
  for (size_t i = 0; i < run.Real.size(); ++i) result.push_back(run.Real[i] / run.Reference[i]);
  return result;
}

std::string list(const std::vector<double>& values) {
  std::string text;
  for (double v : values) {
    char item[32];
    std::snprintf(item, sizeof item, "%s%.2f", text.empty() ? "" : " ", v);
    text += item;
  }
  return text;
}

// The medians of every timed run.
struct Summary {
  std::vector<double> Real, Reference, Ratio;
  size_t FewestQuads = SIZE_MAX, MostQuads = 0, Frames = SIZE_MAX;

  void Add(const RunResult& run) {
    Real.push_back(median(run.Real));
    Reference.push_back(median(run.Reference));
    Ratio.push_back(median(ratios(run)));
    FewestQuads = std::min(FewestQuads, run.FewestQuads);
    MostQuads = std::max(MostQuads, run.MostQuads);
    Frames = std::min(Frames, run.Real.size());
  }
};

void report(const FrameBench& bench, const Summary& runs, const RunResult& check) {
  std::printf("  %zu runs of at least %zu frames with all %d alive (%zu to %zu drawn a frame)\n",
              runs.Real.size(), runs.Frames, bench.Particles(), runs.FewestQuads, runs.MostQuads);
  std::printf("  real frame (TOGL.Frame)           %6.2f ms  (run medians: %s)\n",
              median(runs.Real), list(runs.Real).c_str());
  std::printf("  reference (state once, 1 batch)   %6.2f ms  (run medians: %s)\n",
              median(runs.Reference), list(runs.Reference).c_str());
  std::printf("  ratio, frame by frame             %6.2f     (run medians: %s)\n",
              median(runs.Ratio), list(runs.Ratio).c_str());
  std::printf("  goal: a ratio of at most 1.5\n");
  std::printf(
      "  pixels: %d frames compared, %zu of %zu pixels (%.4f %%) differ by more than %d "
      "in a channel; largest difference %d\n",
      check.Compared, check.Pixels.Differing, check.Pixels.Pixels,
      100 * check.Pixels.DifferingShare(), kTolerance, check.Pixels.Largest);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  int k = 10;
  if (!parseArguments(argc, argv, runs, k)) {
    std::fprintf(stderr, "usage: frame_bench [--runs N] [--k K]   (N, K from 1 to 100)\n");
    return 2;
  }
  OffscreenScene rig;
  if (!rig.ok()) {
    std::fprintf(stderr, "frame_bench: %s\n", rig.Error().c_str());
    return 1;
  }
  if (rig.Scene().Effets->BlueBallTexture->TextureID == 0) {
    std::fprintf(stderr, "frame_bench: no particle pictures: run from the project root\n");
    return 1;
  }
  FrameBench bench(rig, k);
  std::printf("Frame benchmark: %d x %d on %s\n", OffscreenScene::kWidth, OffscreenScene::kHeight,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf(
      "  K = %d: %d bursts and %d sparkles on consecutive frames, %d particles, "
      "%.0f ms steps\n",
      k, k, k, bench.Particles(), kStepSeconds * 1000);
  // The first run warms up (the renderer compiles its shaders on first use) and compares.
  const RunResult check = bench.Run(true);
  Summary summary;
  for (int r = 0; r < runs; ++r) summary.Add(bench.Run(false));
  report(bench, summary, check);
  const PollTimes poll = timeKeyboardPoll(rig.Window());
  std::printf(
      "  keyboard poll (TClavier.Update on the live X keymap): %.1f us CPU, %.1f us wall "
      "(medians of %d; goal: at most 5 us CPU)\n",
      poll.CpuMicroseconds, poll.WallMicroseconds, kKeyboardPolls);
  return 0;
}
