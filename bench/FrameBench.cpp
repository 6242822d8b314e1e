// The real frame (TOGL.Frame with the real effects manager, pictures and camera) with many
// bursts and sparkles alive, against a reference renderer that draws the same quads with
// its state set once and one glBegin(GL_QUADS) for all: the floor for this pipeline on this
// machine, measured in the same run. Both are checked to draw the same pixels. Also times
// one keyboard poll against the live X keymap.
//
//   frame_bench [--runs N] [--k K]    K bursts and K sparkles, from the starting camera
//   frame_bench --curve [--points 500,2000,...] [--views start,far] [--runs N] [--data FILE]
//                                     a curve of particle counts, each from the starting
//                                     camera and from far; FILE gets the table for a plot
//   frame_bench --curve --effect FILE.toml [--points ...] [--data FILE]
//                                     the same for an effect file, pressed as its key would
//                                     be, without a reference; then what a particle with
//                                     every change over life, and a streak with turbulence
//                                     and ground hits, cost against a plain one
//
// Run from the project root, with an X display; scripts/bench does both.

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

#include "bench/FrameSchedule.h"
#include "effects/EffectDescription.h"
#include "effects/EffectRecipe.h"
#include "effects/Emitter.h"
#include "input/Clavier.h"
#include "maths/Numeric.h"
#include "maths/Vecteur.h"
#include "particles/Effets.h"
#include "platform/GlfwInput.h"
#include "texture/TGLTexture.h"
#include "tools/filmstrip/OffscreenScene.h"
#include "tools/filmstrip/Picture.h"

namespace {

using namespace framebench;

constexpr double kStepSeconds = 0.016;
constexpr uint32_t kSeed = 1;
constexpr int kTolerance = 2;  // per channel
constexpr int kKeyboardPolls = 1000;
constexpr double kFrameBudgetMs = 1000.0 / 60;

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

double threadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Wall time until the GL has finished, and this thread's CPU time: the renderer rasterises
// on threads of its own, so the CPU time is what the engine and the GL's front end cost.
struct Timing {
  double Milliseconds;
  double CpuMicroseconds;
};

template <typename F>
Timing timed(F&& work) {
  const double cpuStart = threadCpuMicroseconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  glFinish();
  return {milliseconds(std::chrono::steady_clock::now() - start),
          threadCpuMicroseconds() - cpuStart};
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value below which a share q of the values lie, nearest rank.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::lround(q * static_cast<double>(values.size() - 1)));
  return values[rank];
}

// Where the camera stands: the starting distance, where large additive quads fill much of
// the picture, or far, where the quads are a few pixels and the engine's own cost shows.
struct View {
  const char* Name;
  long double Distance;
};
constexpr View kStartView{"start", 30};
constexpr View kFarView{"far", 300};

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
    for (int frame = 0; effets.Particles->Count() == expected; ++frame) {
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
      const Timing real = timed([&] { rig_.Scene().Frame(); });
      const std::vector<QuadSource> quads = drawnInFrame(before, effets);
      const Timing reference = timed([&] { reference_.Frame(quads); });
      const FrameCounts counts{static_cast<int>(before.size()), effets.Particles->Count(),
                               quads.size()};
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
    while (rig_.Scene().Effets->Particles->Count() > 0) {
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
    const double cpuStart = threadCpuMicroseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    clavier.Update();
    wall.push_back(milliseconds(std::chrono::steady_clock::now() - wallStart) * 1000);
    cpu.push_back(threadCpuMicroseconds() - cpuStart);
  }
  return {median(cpu), median(wall)};
}

struct Options {
  int Runs = 0;  // 0: the mode's own default
  int K = 10;
  bool Curve = false;
  std::vector<int> Points{500, 2000, 5000, 10000, 20000};
  std::vector<View> Views{kStartView, kFarView};
  std::string Data;    // the curve's table for plotting, when not empty
  std::string Effect;  // an effect file whose curve is drawn instead of the built-in effects'
};

bool parseCount(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool parsePoints(const std::string& text, std::vector<int>& points) {
  points.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    int value = 0;
    if (!parseCount(text.substr(start, comma - start), 1, 50000, value)) return false;
    points.push_back(value);
    start = comma + 1;
  }
  std::sort(points.begin(), points.end());
  return true;
}

// One view alone (to profile it, say) or both, in the order given.
bool parseViews(const std::string& text, std::vector<View>& views) {
  views.clear();
  for (const View& view : {kStartView, kFarView}) {
    if (text == view.Name) views = {view};
  }
  if (text == "start,far") views = {kStartView, kFarView};
  if (text == "far,start") views = {kFarView, kStartView};
  return !views.empty();
}

bool parseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--curve") {
      options.Curve = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    bool ok = false;
    if (word == "--runs") {
      ok = parseCount(value, 1, 100, options.Runs);
    } else if (word == "--k") {
      ok = parseCount(value, 1, 100, options.K);
    } else if (word == "--points") {
      ok = parsePoints(value, options.Points);
    } else if (word == "--views") {
      ok = parseViews(value, options.Views);
    } else if (word == "--data") {
      options.Data = value;
      ok = !value.empty();
    } else if (word == "--effect") {
      options.Effect = value;
      ok = !value.empty();
    }
    if (!ok) return false;
  }
  return true;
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

std::string pixelLine(const ViewResult& result) {
  char line[160];
  std::snprintf(line, sizeof line,
                "%d frames compared, %zu of %zu pixels (%.4f %%) differ by more than %d in a "
                "channel; largest difference %d",
                result.Compared, result.Pixels.Differing, result.Pixels.Pixels,
                100 * result.Pixels.DifferingShare(), kTolerance, result.Pixels.Largest);
  return line;
}

// K bursts and K sparkles from the starting camera: medians of every timed run, after a
// first run that warms up (the renderer compiles its shaders on first use) and compares.
int runFixed(OffscreenScene& rig, FrameBench& bench, const Options& options) {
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
    real.push_back(median(run.Real));
    reference.push_back(median(run.Reference));
    ratio.push_back(median(run.Ratios()));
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
  std::printf("  real frame (TOGL.Frame)           %6.2f ms  (run medians: %s)\n", median(real),
              list(real).c_str());
  std::printf("  reference (state once, 1 batch)   %6.2f ms  (run medians: %s)\n",
              median(reference), list(reference).c_str());
  std::printf("  ratio, frame by frame             %6.2f     (run medians: %s)\n", median(ratio),
              list(ratio).c_str());
  std::printf("  goal: a ratio of at most 1.5\n");
  std::printf("  pixels: %s\n", pixelLine(check).c_str());
  const PollTimes poll = timeKeyboardPoll(rig.Window());
  std::printf(
      "  keyboard poll (TClavier.Update on the live X keymap): %.1f us CPU, %.1f us wall "
      "(medians of %d; goal: at most 5 us CPU)\n",
      poll.CpuMicroseconds, poll.WallMicroseconds, kKeyboardPolls);
  return 0;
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
  const auto ms = [](const CurvePoint& p) { return median(p.Result.Real); };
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
      std::fprintf(file, "%d %.0f %.3f %.3f %.3f %.3f %.3f %zu\n", p.Particles, median(r.Quads),
                   median(r.Real), median(r.Reference), median(r.Ratios()), median(r.RealCpu),
                   median(r.ReferenceCpu), r.Real.size());
    }
    std::fprintf(file, "\n\n");
  }
  return std::fclose(file) == 0;
}

int runCurve(FrameBench& bench, const Options& options) {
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
                  ParticlesOf(effects), median(r.Quads), views[v].Name, median(r.Real),
                  median(r.Reference), median(ratios), quantile(ratios, 0.25),
                  quantile(ratios, 0.75), median(r.RealCpu), median(r.ReferenceCpu), r.Real.size());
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

// ---- An effect file's cost ----

// Frames of one view with about the target number of an effect file's particles drawn.
struct EffectPoint {
  std::vector<double> Milliseconds;
  std::vector<double> Drawn;
};

// Keeps about Target particles of the effect alive by pressing it as its key would (a looping
// effect's oldest emitter stopped when there are too many), and times the frames once the
// count has settled, the views taking turns frame by frame.
class EffectCurve {
 public:
  EffectCurve(OffscreenScene& rig, const EffectDescription& effect) : rig_(rig), effect_(effect) {}

  // Empty points when the count never settles near the target.
  std::vector<EffectPoint> Measure(int target, const std::vector<View>& views) {
    constexpr int kMostSettleFrames = 900;   // 14 s of the effect's time
    constexpr int kSettledFrames = 30;       // near the target this many frames running
    constexpr int kMostMeasured = 160;       // frames per point, all views together
    constexpr double kMostWallSeconds = 40;  // per point, for effects that fill the screen
    clear();
    std::vector<EffectPoint> points(views.size());
    int near = 0;
    for (int frame = 0; frame < kMostSettleFrames && near < kSettledFrames; ++frame) {
      rig_.Clock().Advance(kStepSeconds);
      keepAlive(target, frame);
      rig_.Frame();
      near = isNear(drawn(), target) ? near + 1 : 0;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; near >= kSettledFrames && frame < kMostMeasured; ++frame) {
      if (milliseconds(std::chrono::steady_clock::now() - start) > kMostWallSeconds * 1000) break;
      rig_.Clock().Advance(kStepSeconds);
      keepAlive(target, kMostSettleFrames + frame);
      const size_t v = static_cast<size_t>(frame) % views.size();
      look(views[v]);
      rig_.Poll();
      const Timing real = timed([&] { rig_.Scene().Frame(); });
      if (isNear(drawn(), target)) {
        points[v].Milliseconds.push_back(real.Milliseconds);
        points[v].Drawn.push_back(drawn());
      }
    }
    clear();
    return points;
  }

 private:
  static bool isNear(double drawn, int target) { return std::abs(drawn - target) <= 0.15 * target; }

  double drawn() const { return rig_.Scene().Effets->Counts().Started; }

  // A one-shot effect is pressed until there are enough; one that emits is pressed while the
  // particles alive and half of what its running emitters will still make fall short; a
  // looping one every half second while short, its oldest emitter stopped when over.
  void keepAlive(int target, int frame) {
    TOGL& scene = rig_.Scene();
    const int alive = scene.Effets->Particles->Count();
    const int each = effect_.ParticleCount();
    if (effect_.Looping) {
      if (alive > target * 1.1 && oldest_ < pressed_) scene.Emission->Stop(name(oldest_++));
      if (alive < target * 0.9 && frame - lastPress_ >= 30) press(frame);
      return;
    }
    if (effect_.Emits()) {
      int coming = alive + static_cast<int>(scene.Emission->Count()) * each / 2;
      for (int n = 0; n < 10 && coming < target; ++n, coming += each) press(frame);
      return;
    }
    for (int n = alive; n < target; n += each) press(frame);
  }

  void press(int frame) {
    rig_.Scene().Emission->Start(effect_, VecFromInts(0, 0, 0), name(pressed_++));
    lastPress_ = frame;
  }

  static std::string name(int n) { return "bench " + std::to_string(n); }

  void look(const View& view) {
    TCamera& camera = *rig_.Scene().Camera;
    camera.Distance = view.Distance;
    camera.PlaceEye();
  }

  void clear() {
    rig_.Scene().Emission->StopAll();
    rig_.Scene().Effets->Clear();
    oldest_ = pressed_ = 0;
    lastPress_ = -1000;
    look(kStartView);
  }

  OffscreenScene& rig_;
  const EffectDescription& effect_;
  int pressed_ = 0;        // presses since the last clear; each emitter is named by its number
  int oldest_ = 0;         // the oldest looping emitter not yet stopped
  int lastPress_ = -1000;  // the frame of the last press
};

// The drawn count at which the median frame crosses the 60 Hz budget, interpolated.
std::string effectBudget(const std::vector<int>& targets, const std::vector<EffectPoint>& points) {
  char text[96];
  std::vector<std::pair<double, double>> curve;  // drawn, ms
  for (const EffectPoint& p : points) {
    if (!p.Milliseconds.empty()) curve.push_back({median(p.Drawn), median(p.Milliseconds)});
  }
  if (curve.empty()) return "nothing measured";
  if (curve.front().second > kFrameBudgetMs) {
    std::snprintf(text, sizeof text, "fewer than %.0f", curve.front().first);
    return text;
  }
  for (size_t i = 1; i < curve.size(); ++i) {
    const auto [n0, a] = curve[i - 1];
    const auto [n1, b] = curve[i];
    if (b <= kFrameBudgetMs) continue;
    const double n = n0 + (b > a ? (kFrameBudgetMs - a) / (b - a) : 0) * (n1 - n0);
    std::snprintf(text, sizeof text, "about %.0f", std::round(n / 100) * 100);
    return text;
  }
  std::snprintf(text, sizeof text, "more than %.0f (the last point, target %d)", curve.back().first,
                targets.back());
  return text;
}

bool readEffect(const std::string& path, EffectDescription& effect) {
  EffectFileError error;
  if (LoadEffectFile(path, effect, error)) return true;
  std::fprintf(stderr, "frame_bench: %s\n", error.Describe().c_str());
  return false;
}

// Two groups of the same picture and size, one plain (its particles are built-in particles
// in all but their recipe) and one with every change over life on, at values that keep the
// same pixels: the difference is what the changes cost to work out and to draw.
constexpr char kPlainGroup[] =
    "[[group]]\ncount = 2000\npicture = \"boulebleue1.png\"\nsize = { divisor = 800 }\n"
    "lifetime = 60\nmax_alpha = 0.4\n"
    "position = [{ between = [-6, 6] }, { between = [-1, 5] }, { between = [-6, 6] }]\n";
constexpr char kChanges[] =
    "colour_over_life = [[0, [1, 1, 1]], [0.5, [1, 1, 1]], [1, [1, 1, 1]]]\n"
    "alpha_over_life = [[0, 1], [0.5, 1], [1, 1]]\n"
    "size_over_life = [[0, 1], [0.5, 1], [1, 1]]\n"
    "roll = 10\nroll_rate = 30\ndrag = 0.5\n";
// A streak that swirls and bounces on a ground the lowest particles reach.
constexpr char kMotion[] =
    "facing = \"velocity\"\nstretch = 0.05\n"
    "velocity = [{ between = [-1, 1] }, { between = [-1, 1] }, { between = [-1, 1] }]\n"
    "turbulence = { strength = 0.5, scale = 2, speed = 0.3 }\n"
    "collide = { height = -0.5, bounce = 0.6, on_hit = \"bounce\" }\n";

// Plain and changed take turns frame by frame, each set of particles kept in a list of its own
// that is put into the manager for its frame; each view's figure is the median of the ratios of
// a changed frame to the plain frame next to it, as the load of a shared machine drifts far more
// between rounds than between two neighbouring frames.
int compareAgainstPlain(OffscreenScene& rig, const char* added, const char* what, double goal) {
  EffectDescription plain, changed;
  EffectFileError error;
  if (!ReadEffectDescription(kPlainGroup, "plain", plain, error) ||
      !ReadEffectDescription(std::string(kPlainGroup) + added, "changed", changed, error)) {
    std::fprintf(stderr, "frame_bench: %s\n", error.Describe().c_str());
    return 1;
  }
  constexpr int kCycles = 60;  // each: plain and changed from the starting camera, then from far
  const View views[] = {kStartView, kFarView};
  TOGL& scene = rig.Scene();
  TEffets& effets = *scene.Effets;
  effets.Clear();
  RandomSeed = kSeed;
  SpawnEffect(effets, plain, VecFromInts(0, 0, 0));
  std::unique_ptr<TListe<TParticule>> other = std::move(effets.Particles);
  effets.Particles = GetRanvel<TParticule>();
  RandomSeed = kSeed;
  SpawnEffect(effets, changed, VecFromInts(0, 0, 0));
  std::swap(effets.Particles, other);                        // plain first
  std::vector<double> times[2][2], ratios[2], cpuRatios[2];  // [variant][view], [view]
  for (int cycle = 0; cycle < kCycles + 2; ++cycle) {        // the first two warm up
    for (int v = 0; v < 2; ++v) {
      scene.Camera->Distance = views[v].Distance;
      scene.Camera->PlaceEye();
      Timing pair[2] = {};
      for (int variant = 0; variant < 2; ++variant) {
        rig.Clock().Advance(kStepSeconds / 2);
        rig.Poll();
        pair[variant] = timed([&] { scene.Frame(); });
        std::swap(effets.Particles, other);
      }
      if (cycle < 2) continue;
      for (int variant = 0; variant < 2; ++variant) {
        times[variant][v].push_back(pair[variant].Milliseconds);
      }
      ratios[v].push_back(pair[1].Milliseconds / pair[0].Milliseconds);
      cpuRatios[v].push_back(pair[1].CpuMicroseconds / pair[0].CpuMicroseconds);
    }
  }
  effets.Clear();
  std::swap(effets.Particles, other);
  effets.Clear();
  std::printf(
      "  %s against the same 2000 particles without, same picture and size, frame by "
      "frame:\n",
      what);
  for (int v = 0; v < 2; ++v) {
    std::printf(
        "    from %-5s  plain %6.2f ms, changed %6.2f ms: ratio %.3f (quartiles %.3f-%.3f);"
        " this thread's CPU: ratio %.3f (quartiles %.3f-%.3f); goal: at most %.2f\n",
        views[v].Name, median(times[0][v]), median(times[1][v]), median(ratios[v]),
        quantile(ratios[v], 0.25), quantile(ratios[v], 0.75), median(cpuRatios[v]),
        quantile(cpuRatios[v], 0.25), quantile(cpuRatios[v], 0.75), goal);
  }
  return 0;
}

int compareChangesOverLife(OffscreenScene& rig) {
  const int changes = compareAgainstPlain(
      rig, kChanges,
      "every change over life on (colour, alpha and size over life, roll, roll rate,\n  drag)",
      1.1);
  if (changes != 0) return changes;
  return compareAgainstPlain(
      rig, kMotion,
      "a streak (facing = \"velocity\", stretch) with turbulence and ground hits,\n  moving", 1.15);
}

int runEffectCurve(OffscreenScene& rig, const Options& options) {
  EffectDescription effect;
  if (!readEffect(options.Effect, effect)) return 1;
  const std::vector<View>& views = options.Views;
  std::printf("  effect %s: %d particles a press%s%s; %.0f ms steps, views taking turns\n",
              options.Effect.c_str(), effect.ParticleCount(), effect.Emits() ? " (over time)" : "",
              effect.Looping ? ", looping" : "", kStepSeconds * 1000);
  EffectCurve curve(rig, effect);
  curve.Measure(options.Points.front(), views);  // warms up the renderer
  std::vector<std::vector<EffectPoint>> byView(views.size());
  std::printf("  %9s %5s %8s %8s %7s\n", "target", "view", "drawn", "real ms", "frames");
  std::vector<int> targets;
  for (int target : options.Points) {
    const std::vector<EffectPoint> point = curve.Measure(target, views);
    targets.push_back(target);
    bool slow = true;  // every view beyond four frames' budget: larger counts say nothing new
    for (size_t v = 0; v < views.size(); ++v) {
      const EffectPoint& p = point[v];
      byView[v].push_back(p);
      slow = slow && !p.Milliseconds.empty() && median(p.Milliseconds) > 4 * kFrameBudgetMs;
      std::printf("  %9d %5s %8.0f %8.2f %7zu%s\n", target, views[v].Name, median(p.Drawn),
                  median(p.Milliseconds), p.Milliseconds.size(),
                  p.Milliseconds.empty() ? "  (the count never settled near the target)" : "");
    }
    std::fflush(stdout);
    if (slow) {
      std::printf("  (stopped here: every view takes more than four frames' budget)\n");
      break;
    }
  }
  for (size_t v = 0; v < views.size(); ++v) {
    std::printf("  real frame under %.1f ms from %s: %s particles of it drawn\n", kFrameBudgetMs,
                views[v].Name, effectBudget(targets, byView[v]).c_str());
  }
  if (!options.Data.empty()) {
    FILE* file = std::fopen(options.Data.c_str(), "w");
    if (!file) {
      std::fprintf(stderr, "frame_bench: cannot write %s\n", options.Data.c_str());
      return 1;
    }
    for (size_t v = 0; v < views.size(); ++v) {
      std::fprintf(file, "# view %s (distance %.0Lf)\n# target drawn real_ms frames\n",
                   views[v].Name, views[v].Distance);
      for (size_t i = 0; i < byView[v].size(); ++i) {
        const EffectPoint& p = byView[v][i];
        if (p.Milliseconds.empty()) continue;
        std::fprintf(file, "%d %.0f %.3f %zu\n", targets[i], median(p.Drawn),
                     median(p.Milliseconds), p.Milliseconds.size());
      }
      std::fprintf(file, "\n\n");
    }
    std::fclose(file);
  }
  return compareChangesOverLife(rig);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: frame_bench [--runs N] [--k K]   (N, K from 1 to 100)\n"
                 "       frame_bench --curve [--points P,P,...] [--views start|far|start,far]\n"
                 "                           [--runs N] [--data FILE]   (P from 1 to 50000)\n"
                 "       frame_bench --curve --effect FILE.toml [--points ...] [--data FILE]\n");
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
  FrameBench bench(rig);
  std::printf("Frame benchmark: %d x %d on %s\n", OffscreenScene::kWidth, OffscreenScene::kHeight,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  if (!options.Effect.empty()) return runEffectCurve(rig, options);
  return options.Curve ? runCurve(bench, options) : runFixed(rig, bench, options);
}
