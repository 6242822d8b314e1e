#include "bench/FrameCurve.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/Views.h"
#include "bench/FrameSchedule.h"
#include "input/Clavier.h"
#include "maths/Numeric.h"
#include "maths/Vecteur.h"
#include "particles/Effets.h"
#include "platform/GlfwInput.h"
#include "texture/TGLTexture.h"
#include "tools/filmstrip/Picture.h"

namespace framebench {
namespace {

constexpr int kTolerance = 2;  // per channel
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
  uint64_t Arrival;  // the particle it is of
  bool Started;      // drawn in every frame from now on
};

std::vector<QuadSource> particlesBeforeFrame(const TEffets& effets) {
  std::vector<QuadSource> quads;
  for (const ParticleReading& p : effets.Read()) {
    quads.push_back({p.Position, p.OrbitOffset, p.SpinAngle, p.Width, p.Height, p.ShiftX, p.ShiftY,
                     p.Alpha, p.CornerColours, p.Billboard == 1, p.Texture, p.Arrival, !p.Waiting});
  }
  return quads;
}

// Which of them the frame drew, told from the particles after it: those started before it,
// and those it started (a particle's first frame only draws it, so none of these died). The
// manager reads its clock at the start of its pass, so asking the delay timers beforehand
// would answer for the frame before.
std::vector<QuadSource> drawnInFrame(const std::vector<QuadSource>& before, const TEffets& after) {
  std::unordered_set<uint64_t> started;
  for (const ParticleReading& p : after.Read()) {
    if (!p.Waiting) started.insert(p.Arrival);
  }
  std::vector<QuadSource> drawn;
  for (const QuadSource& quad : before) {
    if (quad.Started || started.contains(quad.Arrival)) drawn.push_back(quad);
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
    // The scene's own clear, stencil included: a clear that leaves the stencil took 0.8 to
    // 1.2 ms more here, which the reference paid and the program did not.
    ClearToBackground(rig_.Scene().Shown);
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

// The counted frames of one view.
struct ViewResult {
  std::vector<double> Real;          // ms per frame
  std::vector<double> Reference;     // ms per frame, the same quads
  std::vector<double> RealCpu;       // us of this thread's CPU per quad drawn
  std::vector<double> ReferenceCpu;  // the same for the reference
  std::vector<double> Quads;         // drawn per frame
  PictureDifference Pixels;          // summed over the compared frames
  int Compared = 0;

  void Add(const Timing& real, const Timing& reference, size_t quads) {
    Real.push_back(real.Milliseconds);
    Reference.push_back(reference.Milliseconds);
    RealCpu.push_back(real.CpuMicroseconds / static_cast<double>(quads));
    ReferenceCpu.push_back(reference.CpuMicroseconds / static_cast<double>(quads));
    Quads.push_back(static_cast<double>(quads));
  }

  void AddPixels(const PictureDifference& d) {
    Pixels.SameSize = d.SameSize;
    Pixels.Pixels += d.Pixels;
    Pixels.Differing += d.Differing;
    Pixels.Largest = std::max(Pixels.Largest, d.Largest);
    ++Compared;
  }

  void Merge(const ViewResult& other) {
    for (auto [into, from] : {std::pair{&Real, &other.Real},
                              {&Reference, &other.Reference},
                              {&RealCpu, &other.RealCpu},
                              {&ReferenceCpu, &other.ReferenceCpu},
                              {&Quads, &other.Quads}}) {
      into->insert(into->end(), from->begin(), from->end());
    }
    if (other.Compared > 0) {
      Pixels.SameSize = other.Pixels.SameSize;
      Pixels.Pixels += other.Pixels.Pixels;
      Pixels.Differing += other.Pixels.Differing;
      Pixels.Largest = std::max(Pixels.Largest, other.Pixels.Largest);
      Compared += other.Compared;
    }
  }

  // Each frame's real time over the reference time measured next to it: the load of a
  // shared machine drifts between frames far more than between two neighbours.
  std::vector<double> Ratios() const {
    std::vector<double> result;
    for (size_t i = 0; i < Real.size(); ++i) result.push_back(Real[i] / Reference[i]);
    return result;
  }
};

class FrameBench {
 public:
  explicit FrameBench(OffscreenScene& rig) : rig_(rig), reference_(rig) {}

  // The effects of the schedule, several a frame when there are many, then every frame
  // while all of them are alive, each drawn both ways; the views take turns frame by frame.
  // Every compareEvery-th turn is read back and compared instead of timed (0: none).
  std::vector<ViewResult> Run(int effects, const std::vector<View>& views, int compareEvery) {
    std::vector<ViewResult> results(views.size());
    RandomSeed = kSeed;
    TEffets& effets = *rig_.Scene().Effets;
    look(views.front());
    for (const std::vector<Effect>& spawns : SpawnSchedule(effects)) {
      step();
      // Called as the effect keys call them, but before the frame: each key spawns once a
      // press, and the spawning is not what is timed.
      for (Effect effect : spawns) {
        if (effect == Effect::Burst) {
          effets.SpawnBurst(VecFromInts(0, 0, 0));
        } else {
          effets.SpawnSparkle(VecFromInts(0, 0, 0));
        }
      }
      rig_.Frame();
    }
    const int expected = ParticlesOf(effects);
    for (int frame = 0; effets.Held() == expected; ++frame) {
      const size_t v = static_cast<size_t>(frame) % views.size();
      ViewResult& result = results[v];
      look(views[v]);
      step();
      rig_.Poll();
      const std::vector<QuadSource> before = particlesBeforeFrame(effets);
      const int turn = frame / static_cast<int>(views.size());
      if (compareEvery > 0 && turn % compareEvery == 0) {
        result.AddPixels(comparePixels(before));
        continue;
      }
      // Each timed frame follows one of the other kind, so neither gains from the order.
      const Timing real = Timed([&] { rig_.Scene().Frame(); });
      const std::vector<QuadSource> quads = drawnInFrame(before, effets);
      const Timing reference = Timed([&] { reference_.Frame(quads); });
      const FrameCounts counts{static_cast<int>(before.size()), effets.Held(), quads.size()};
      if (FrameQualifies(counts, expected)) result.Add(real, reference, quads.size());
    }
    clear();
    return results;
  }

 private:
  void step() { rig_.Clock().Advance(kStepSeconds); }

  void look(const View& view) {
    TCamera& camera = *rig_.Scene().Camera;
    camera.Distance = view.Distance;
    camera.PlaceEye();
  }

  PictureDifference comparePixels(const std::vector<QuadSource>& before) {
    rig_.Host().CaptureNextSwap();
    rig_.Scene().Frame();
    const Picture real(OffscreenScene::kWidth, OffscreenScene::kHeight, rig_.Host().Captured());
    rig_.Host().CaptureNextSwap();
    reference_.Frame(drawnInFrame(before, *rig_.Scene().Effets));
    const Picture reference(OffscreenScene::kWidth, OffscreenScene::kHeight,
                            rig_.Host().Captured());
    return ComparePictures(real, reference, kTolerance);
  }

  // Long steps until every particle has started, lived and gone.
  void clear() {
    while (rig_.Scene().Effets->Held() > 0) {
      rig_.Clock().Advance(5);
      rig_.Frame();
    }
  }

  OffscreenScene& rig_;
  ReferenceRenderer reference_;
};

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
    const double cpuStart = ThreadCpuMicroseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    clavier.Update();
    wall.push_back(Milliseconds(std::chrono::steady_clock::now() - wallStart) * 1000);
    cpu.push_back(ThreadCpuMicroseconds() - cpuStart);
  }
  return {Median(cpu), Median(wall)};
}

// The window's clear with and without its stencil buffer, alternating, each to glFinish: the
// scene clears all three buffers, as a clear that leaves the stencil costs more here.
struct ClearTimes {
  double ColourDepthMs;
  double AllThreeMs;
};

ClearTimes timeClears(OffscreenScene& rig) {
  constexpr int kRounds = 200;
  std::vector<double> two, three;
  for (int i = 0; i < kRounds + 10; ++i) {  // the first ten warm up
    const Timing a = Timed([] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); });
    const Timing b =
        Timed([] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); });
    if (i < 10) continue;
    two.push_back(a.Milliseconds);
    three.push_back(b.Milliseconds);
  }
  rig.Host().SwapBuffers();
  return {Median(two), Median(three)};
}

std::string pixelLine(const ViewResult& result) {
  char line[160];
  std::snprintf(line, sizeof line,
                "%d frames compared, %zu of %zu pixels (%.4f %%) differ by more than %d in a "
                "channel; largest difference %d",
                result.Compared, result.Pixels.Differing, result.Pixels.Pixels,
                100 * result.Pixels.DifferingShare(), kTolerance, result.Pixels.Largest);
  return line;
}

// One point of the curve, one view.
struct CurvePoint {
  int Particles = 0;
  ViewResult Result;
};

// The particles alive at which the real frame crosses the budget of one 60 Hz frame,
// interpolated between the points that enclose it.
std::string underBudget(const std::vector<CurvePoint>& points) {
  char text[96];
  const auto ms = [](const CurvePoint& p) { return Median(p.Result.Real); };
  if (ms(points.front()) > kFrameBudgetMs) {
    std::snprintf(text, sizeof text, "fewer than %d", points.front().Particles);
    return text;
  }
  for (size_t i = 1; i < points.size(); ++i) {
    const double a = ms(points[i - 1]), b = ms(points[i]);
    if (b <= kFrameBudgetMs) continue;
    const double share = b > a ? (kFrameBudgetMs - a) / (b - a) : 0;
    const double n =
        points[i - 1].Particles + share * (points[i].Particles - points[i - 1].Particles);
    std::snprintf(text, sizeof text, "about %.0f", std::round(n / 100) * 100);
    return text;
  }
  std::snprintf(text, sizeof text, "all %d measured", points.back().Particles);
  return text;
}

bool writeData(const std::string& path, const std::vector<View>& views,
               const std::vector<std::vector<CurvePoint>>& curve) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  // One block per view, two blank lines apart: gnuplot's "index".
  for (size_t v = 0; v < views.size(); ++v) {
    std::fprintf(file,
                 "# view %s (distance %.0Lf)\n# particles drawn real_ms reference_ms ratio "
                 "real_cpu_us_per_particle reference_cpu_us_per_particle frames\n",
                 views[v].Name, views[v].Distance);
    for (const CurvePoint& p : curve[v]) {
      const ViewResult& r = p.Result;
      std::fprintf(file, "%d %.0f %.3f %.3f %.3f %.3f %.3f %zu\n", p.Particles, Median(r.Quads),
                   Median(r.Real), Median(r.Reference), Median(r.Ratios()), Median(r.RealCpu),
                   Median(r.ReferenceCpu), r.Real.size());
    }
    std::fprintf(file, "\n\n");
  }
  return std::fclose(file) == 0;
}

}  // namespace

// K bursts and K sparkles from the starting camera: medians of every timed run, after a
// first run that warms up (the renderer compiles its shaders on first use) and compares.
int RunFixed(OffscreenScene& rig, const FrameOptions& options) {
  FrameBench bench(rig);
  const int runs = options.Runs > 0 ? options.Runs : 7;
  const int effects = 2 * options.K;
  const int particles = ParticlesOf(effects);
  const size_t spawnFrames = SpawnSchedule(effects).size();
  std::printf("  K = %d: %d bursts and %d sparkles over %zu frames, %d particles, %.0f ms steps\n",
              options.K, options.K, options.K, spawnFrames, particles, kStepSeconds * 1000);
  const ViewResult check = bench.Run(effects, {kStartView}, 4).front();
  std::vector<double> real, reference, ratio;
  std::vector<size_t> frames;
  double fewest = 0, most = 0;
  for (int r = 0; r < runs; ++r) {
    const ViewResult run = bench.Run(effects, {kStartView}, 0).front();
    frames.push_back(run.Real.size());
    if (run.Real.empty()) continue;
    real.push_back(Median(run.Real));
    reference.push_back(Median(run.Reference));
    ratio.push_back(Median(run.Ratios()));
    const auto [low, high] = std::minmax_element(run.Quads.begin(), run.Quads.end());
    fewest = real.size() == 1 ? *low : std::min(fewest, *low);
    most = std::max(most, *high);
  }
  const std::string nothing = NothingMeasured(frames, std::vector<int>(frames.size(), particles));
  if (!nothing.empty()) {
    std::printf("  measured nothing: %s\n", nothing.c_str());
    return 1;
  }
  std::printf("  %zu runs of at least %zu frames with all %d alive (%.0f to %.0f drawn a frame)\n",
              frames.size(), *std::min_element(frames.begin(), frames.end()), particles, fewest,
              most);
  std::printf("  real frame (TOGL.Frame)           %6.2f ms  (run medians: %s)\n", Median(real),
              List(real).c_str());
  std::printf("  reference (state once, 1 batch)   %6.2f ms  (run medians: %s)\n",
              Median(reference), List(reference).c_str());
  std::printf("  ratio, frame by frame             %6.2f     (run medians: %s)\n", Median(ratio),
              List(ratio).c_str());
  std::printf("  goal: a ratio of at most 1.5\n");
  std::printf("  pixels: %s\n", pixelLine(check).c_str());
  const ClearTimes clears = timeClears(rig);
  std::printf(
      "  the clear alone: colour and depth %.3f ms, with the stencil too %.3f ms (medians of 200, "
      "alternating; the scene clears all three)\n",
      clears.ColourDepthMs, clears.AllThreeMs);
  const PollTimes poll = timeKeyboardPoll(rig.Window());
  std::printf(
      "  keyboard poll (TClavier.Update on the live X keymap): %.1f us CPU, %.1f us wall "
      "(medians of %d; goal: at most 5 us CPU)\n",
      poll.CpuMicroseconds, poll.WallMicroseconds, kKeyboardPolls);
  return 0;
}

int RunCurve(OffscreenScene& rig, const FrameOptions& options) {
  FrameBench bench(rig);
  const std::vector<View>& views = options.Views;
  std::string names;
  for (const View& view : views) {
    names += (names.empty() ? "" : ", ") + std::string(view.Name) + " (distance " +
             std::to_string(static_cast<int>(view.Distance)) + ")";
  }
  std::printf(
      "  curve: %zu points, each seen from %s, views taking turns frame by frame; %.0f ms "
      "steps\n",
      options.Points.size(), names.c_str(), kStepSeconds * 1000);
  // Warms up: the renderer compiles its shaders on first use.
  bench.Run(EffectsFor(options.Points.front()), views, 0);
  std::vector<std::vector<CurvePoint>> curve(views.size());
  std::vector<size_t> frames;
  std::vector<int> particles;
  std::printf("  %9s %6s %5s %8s %8s %6s %11s %8s %7s  %s\n", "particles", "drawn", "view",
              "real ms", "ref ms", "ratio", "(quartiles)", "CPU us/p", "ref us/p", "frames");
  for (int target : options.Points) {
    const int effects = EffectsFor(target);
    // Small counts are quick and noisier: more runs of them.
    const int runs = options.Runs > 0 ? options.Runs : (ParticlesOf(effects) <= 2500 ? 3 : 1);
    std::vector<ViewResult> point(views.size());
    for (int r = 0; r < runs; ++r) {
      const std::vector<ViewResult> run = bench.Run(effects, views, r == 0 ? 8 : 0);
      for (size_t v = 0; v < views.size(); ++v) point[v].Merge(run[v]);
    }
    size_t fewest = SIZE_MAX;
    for (size_t v = 0; v < views.size(); ++v) {
      const ViewResult& r = point[v];
      fewest = std::min(fewest, r.Real.size());
      curve[v].push_back({ParticlesOf(effects), r});
      const std::vector<double> ratios = r.Ratios();
      std::printf("  %9d %6.0f %5s %8.2f %8.2f %6.2f %5.2f-%-5.2f %8.2f %8.2f %7zu\n",
                  ParticlesOf(effects), Median(r.Quads), views[v].Name, Median(r.Real),
                  Median(r.Reference), Median(ratios), Quantile(ratios, 0.25),
                  Quantile(ratios, 0.75), Median(r.RealCpu), Median(r.ReferenceCpu), r.Real.size());
      std::printf("            pixels: %s\n", pixelLine(r).c_str());
    }
    std::fflush(stdout);
    frames.push_back(fewest);
    particles.push_back(ParticlesOf(effects));
  }
  const std::string nothing = NothingMeasured(frames, particles);
  if (!nothing.empty()) {
    std::printf("  measured nothing: %s\n", nothing.c_str());
    return 1;
  }
  std::printf("  goals: a ratio of at most 1.1 from the starting camera, 1.5 from far\n");
  for (size_t v = 0; v < views.size(); ++v) {
    std::printf("  real frame under %.1f ms from %s: %s particles\n", kFrameBudgetMs, views[v].Name,
                underBudget(curve[v]).c_str());
  }
  if (!options.Data.empty() && !writeData(options.Data, views, curve)) {
    std::fprintf(stderr, "frame_bench: cannot write %s\n", options.Data.c_str());
    return 1;
  }
  return 0;
}

}  // namespace framebench
