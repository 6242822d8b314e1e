// The particle engine's own work on effect files' particles, with no drawing: each pass
// updates the particles, works out their looks, facings, trails and the drawing budget's count,
// and fills the batches, which are dropped instead of drawn (TEffets::Drawing = 0). Beside each
// pass, in the same run, a reference: a tight loop over packed arrays doing the least of the
// same work (position, velocity, age, one colour curve, the four corners into a batch's
// vertices), this machine's floor for it. Then the goals: the streak with turbulence and ground
// hits against a plain particle, 20,000 particles with every change over life, and the bytes a
// live particle holds.
//
//   engine_bench [--live N] [--frames N] [--files-only] [FILE.toml ...]
//                      the examples (or the files given) kept at about N live particles
//                      (default 2000), N frames timed each (default 200), then the goals
//                      (not with --files-only: to profile the files' passes alone)
//
// Run from the project root: the pictures are read from Modeles/Particules/. No window and no
// X server: the pictures live on a surfaceless GL context that draws nothing here.
#include <GL/gl.h>
#include <GL/glu.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/OGL.h"
#include "bench/BenchSupport.h"
#include "effects/EffectDescription.h"
#include "effects/EffectRecipe.h"
#include "effects/Emitter.h"
#include "effects/FilePictures.h"
#include "effects/PictureCache.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "particles/TrailPool.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"

namespace {

using framebench::Median;
using framebench::Quantile;

constexpr double kStep = 0.016;    // seconds a frame
volatile float referenceSink = 0;  // what the reference wrote: kept, so that it is computed
constexpr int kSettleFrames = 150;
constexpr const char* kBenchFile = "Modeles/Effets/examples/engine-bench.toml";  // for its paths

struct Options {
  int Live = 2000;
  int Frames = 200;
  bool FilesOnly = false;
  std::vector<std::string> Files;
};

double threadNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// This thread's CPU time for the work, in nanoseconds: on a machine shared with others the wall
// time counts the moments the thread waited for a core, which say nothing of the work.
template <typename F>
double timedNs(F&& work) {
  const double start = threadNanoseconds();
  work();
  return threadNanoseconds() - start;
}

// The camera of the program at a distance: 20 degrees round, 40 up, looking at the cubes.
void look(double distance) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, 1024.0 / 768.0, 0.1, 1000000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const double yaw = 20 * M_PI / 180, pitch = 40 * M_PI / 180;
  const double r = std::cos(pitch) * distance;
  gluLookAt(std::sin(yaw) * r, std::sin(pitch) * distance, std::cos(yaw) * r, 0, 0, 0, 0, 1, 0);
}

// The reference: particles in packed arrays, and the least work a frame does with each.
class PackedReference {
 public:
  // Count particles, those already there kept as they are and the new ones given a spread of
  // positions, velocities and lives, as a press makes them.
  void Resize(size_t count) {
    const size_t n = count, kept = std::min(count, x_.size());
    for (auto* a : {&x_, &y_, &z_, &vx_, &vy_, &vz_, &age_, &life_}) a->resize(n);
    for (auto* a : {&width_, &height_}) a->resize(n);
    for (size_t i = kept; i < n; ++i) {
      const double k = static_cast<double>(i);
      x_[i] = std::sin(k) * 3;
      y_[i] = 1 + std::cos(k * 0.7);
      z_[i] = std::sin(k * 1.3) * 3;
      vx_[i] = std::cos(k * 2.1);
      vy_[i] = 3 + std::sin(k * 0.3);
      vz_[i] = std::cos(k * 1.7);
      age_[i] = 0;
      life_[i] = 1.5 + std::fmod(k * 0.37, 1.0);
      width_[i] = height_[i] = 0.16f;
    }
    vertices_.reserve(4 * n);
  }

  // One frame: the motion, the colour over life and the corners of every particle into the
  // vertices of a batch. Returns a sum of what it wrote, so that nothing is left out.
  float Frame(double step, const double right[3], const double up[3]) {
    vertices_.clear();
    const size_t n = x_.size();
    for (size_t i = 0; i < n; ++i) {
      age_[i] += step;
      if (age_[i] > life_[i]) age_[i] -= life_[i];  // live for ever: the count stays
      x_[i] += vx_[i] * step;
      y_[i] += vy_[i] * step;
      z_[i] += vz_[i] * step;
      vy_[i] += -12 * step;
      if (y_[i] < 0) vy_[i] = std::fabs(vy_[i]);
      const double t = age_[i] / life_[i];
      double colour[3];
      colourAt(t, colour);
      const double w = width_[i] / 2.0, h = height_[i] / 2.0;
      constexpr double across[4] = {-1, 1, 1, -1};
      constexpr double upward[4] = {1, 1, -1, -1};
      constexpr float u[4] = {0, 1, 1, 0};
      constexpr float v[4] = {0, 0, 1, 1};
      for (size_t k = 0; k < 4; ++k) {
        const double a = across[k] * w, b = upward[k] * h;
        vertices_.push_back({u[k], v[k], static_cast<float>(colour[0]),
                             static_cast<float>(colour[1]), static_cast<float>(colour[2]), 1.0f,
                             static_cast<float>(x_[i] + right[0] * a + up[0] * b),
                             static_cast<float>(y_[i] + right[1] * a + up[1] * b),
                             static_cast<float>(z_[i] + right[2] * a + up[2] * b)});
      }
    }
    return vertices_.empty() ? 0 : vertices_.back().X + vertices_.front().Red;
  }

  size_t Size() const { return x_.size(); }

 private:
  // The sparks' colour over life: four stops, linear between them.
  static void colourAt(double t, double out[3]) {
    static constexpr double stops[4] = {0, 0.25, 0.6, 1};
    static constexpr double values[4][3] = {
        {1, 1, 0.85}, {1, 0.75, 0.25}, {1, 0.35, 0}, {0.5, 0.05, 0}};
    size_t k = 1;
    while (k < 3 && t > stops[k]) ++k;
    const double share = std::clamp((t - stops[k - 1]) / (stops[k] - stops[k - 1]), 0.0, 1.0);
    for (size_t c = 0; c < 3; ++c) {
      out[c] = values[k - 1][c] + (values[k][c] - values[k - 1][c]) * share;
    }
  }

  std::vector<double> x_, y_, z_, vx_, vy_, vz_, age_, life_;
  std::vector<float> width_, height_;
  std::vector<QuadBatch::Vertex> vertices_;
};

// The view's right and up, as the pass reads them from the model-view matrix.
void viewAxes(double right[3], double up[3]) {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int i = 0; i < 3; ++i) {
    right[i] = m[4 * i];
    up[i] = m[4 * i + 1];
  }
}

class Bench {
 public:
  Bench() : effets_(std::make_unique<TEffets>(clock_)) {
    effets_->Drawing = 0;
    UseDrawingBudget(*effets_);  // its count is the engine's work too
  }

  bool Ready() const { return gl_.ok() && effets_->PictureFailures.empty(); }
  std::string Why() const {
    return gl_.ok() ? "no particle pictures: run from the project root" : gl_.error();
  }

  bool Read(const std::string& text, const std::string& file, EffectDescription& effect,
            bool isText) {
    EffectFileError error;
    const bool read = isText ? ReadEffectDescription(text, file, effect, error)
                             : LoadEffectFile(file, effect, error);
    if (!read || !LoadEffectPictures(effect, file, cache_, error)) {
      std::fprintf(stderr, "engine_bench: %s\n", error.Describe().c_str());
      return false;
    }
    return true;
  }

  // The engine's pass over a file kept at about Live particles, beside the reference over as
  // many, frame by frame from far.
  void Example(const std::string& file, const Options& options) {
    EffectDescription effect;
    if (!Read({}, file, effect, false)) return;
    reset();
    pressed_ = oldest_ = 0;
    lastPress_ = -1000;
    Emitters emitters(*effets_, clock_);
    look(framebench::kFarView.Distance);
    double right[3], up[3];
    viewAxes(right, up);
    std::vector<double> engine, reference, ratios;
    double live = 0;
    float sink = 0;
    PackedReference packed;
    for (int frame = 0; frame < kSettleFrames + options.Frames; ++frame) {
      clock_.Advance(kStep);
      keepAlive(emitters, effect, options.Live, frame);
      emitters.Run();
      const int32_t started = effets_->Counts().Started;
      const double ns = timedNs([&] { effets_->UpdateAll(); });
      if (frame < kSettleFrames || started == 0) continue;
      packed.Resize(static_cast<size_t>(started));
      const double refNs = timedNs([&] { sink += packed.Frame(kStep, right, up); });
      engine.push_back(ns / started);
      reference.push_back(refNs / started);
      ratios.push_back(engine.back() / reference.back());
      live += started;
    }
    emitters.StopAll();
    if (engine.empty()) {
      std::printf("  %-28s nothing alive\n", std::filesystem::path(file).filename().c_str());
      return;
    }
    std::printf(
        "  %-16s %6.0f live  engine %7.1f ns  reference %5.1f ns  ratio %6.2f (%.2f-%.2f)\n",
        std::filesystem::path(file).filename().c_str(), live / engine.size(), Median(engine),
        Median(reference), Median(ratios), Quantile(ratios, 0.25), Quantile(ratios, 0.75));
    referenceSink = sink;
    if (std::filesystem::path(file).filename() == "sparks.toml") sparksRatio_ = Median(ratios);
  }

  double SparksRatio() const { return sparksRatio_; }

  // The plain particle against the streak with turbulence and ground hits, pass by pass in
  // turns, from each camera.
  void StreakAgainstPlain(int frames);
  // 20,000 particles with every change over life: the pass's time.
  void EveryChangeAtTheBound(int frames);
  // The heap a live particle holds, with every field, with and without a trail.
  void BytesPerParticle();

 private:
  void reset() {
    effets_->Clear();
    clock_.Set(0);
    RandomSeed = framebench::kSeed;
  }

  void keepAlive(Emitters& emitters, const EffectDescription& effect, int target, int frame) {
    const int alive = effets_->Held();
    const int each = std::max(1, effect.ParticleCount());
    if (effect.Looping) {
      if (alive > target * 1.1 && oldest_ < pressed_) {
        emitters.Stop("bench " + std::to_string(oldest_++));
      }
      if (alive < target * 0.9 && frame - lastPress_ >= 30) press(emitters, effect, frame);
      return;
    }
    if (effect.MakesChildren()) {  // what a press makes comes later: one press at a time
      if (alive < target && frame - lastPress_ >= 30) press(emitters, effect, frame);
      return;
    }
    if (effect.Emits()) {
      int coming = alive + static_cast<int>(emitters.Count()) * each / 2;
      for (int n = 0; n < 10 && coming < target; ++n, coming += each) {
        press(emitters, effect, frame);
      }
      return;
    }
    for (int n = alive; n < target; n += each) press(emitters, effect, frame);
  }

  void press(Emitters& emitters, const EffectDescription& effect, int frame) {
    emitters.Start(effect, VecFromInts(0, 0, 0), "bench " + std::to_string(pressed_++));
    lastPress_ = frame;
  }

  HeadlessGl gl_{64, 64};
  ManualClock clock_{0};
  PictureCache cache_;
  std::unique_ptr<TEffets> effets_;
  int pressed_ = 0;
  int oldest_ = 0;
  int lastPress_ = -1000;
  double sparksRatio_ = 0;
};

// The same groups as bench curve's: a plain particle, and what is added to it.
std::string plainGroup(int count) {
  return "[[group]]\ncount = " + std::to_string(count) +
         "\npicture = \"boulebleue1.png\"\nsize = { divisor = 800 }\n"
         "lifetime = 60\nmax_alpha = 0.4\n"
         "position = [{ between = [-6, 6] }, { between = [-1, 5] }, { between = [-6, 6] }]\n";
}
constexpr char kChanges[] =
    "colour_over_life = [[0, [1, 1, 1]], [0.5, [1, 1, 1]], [1, [1, 1, 1]]]\n"
    "alpha_over_life = [[0, 1], [0.5, 1], [1, 1]]\n"
    "size_over_life = [[0, 1], [0.5, 1], [1, 1]]\n"
    "roll = 10\nroll_rate = 30\ndrag = 0.5\n";
constexpr char kMotion[] =
    "facing = \"velocity\"\nstretch = 0.05\n"
    "velocity = [{ between = [-1, 1] }, { between = [-1, 1] }, { between = [-1, 1] }]\n"
    "turbulence = { strength = 0.5, scale = 2, speed = 0.3 }\n"
    "collide = { height = -0.5, bounce = 0.6, on_hit = \"bounce\" }\n";

void Bench::StreakAgainstPlain(int frames) {
  EffectDescription plain, streak;
  if (!Read(plainGroup(2000), kBenchFile, plain, true)) return;
  if (!Read(plainGroup(2000) + kMotion, kBenchFile, streak, true)) return;
  reset();
  SpawnEffect(*effets_, plain, VecFromInts(0, 0, 0));
  TEffets::HeldSet other;
  effets_->SwapHeld(other);
  RandomSeed = framebench::kSeed;
  SpawnEffect(*effets_, streak, VecFromInts(0, 0, 0));
  effets_->SwapHeld(other);  // plain first
  const framebench::View views[] = {framebench::kStartView, framebench::kFarView};
  std::vector<double> ratios[2];
  for (int frame = 0; frame < frames + 10; ++frame) {
    for (int v = 0; v < 2; ++v) {
      look(static_cast<double>(views[v].Distance));
      double ns[2] = {};
      const bool streakFirst = frame % 2 == 1;  // the second of a pair runs a little faster
      clock_.Advance(kStep);  // both sets see the same step: each pass updates its particles
      for (int k = 0; k < 2; ++k) {
        const int variant = streakFirst ? 1 - k : k;
        if (variant == 1) effets_->SwapHeld(other);
        ns[variant] = timedNs([&] { effets_->UpdateAll(); });
        if (variant == 1) effets_->SwapHeld(other);
      }
      if (frame >= 10) ratios[v].push_back(ns[1] / ns[0]);
    }
  }
  effets_->Clear();
  effets_->SwapHeld(other);
  effets_->Clear();
  for (int v = 0; v < 2; ++v) {
    std::printf(
        "  streak with turbulence and ground hits against a plain particle, 2000 each, from "
        "%-5s: engine time ratio %.3f (quartiles %.3f-%.3f); goal: at most 1.05\n",
        views[v].Name, Median(ratios[v]), Quantile(ratios[v], 0.25), Quantile(ratios[v], 0.75));
  }
}

void Bench::EveryChangeAtTheBound(int frames) {
  const std::string text = plainGroup(10000) + kChanges;
  EffectDescription effect;
  if (!Read(text + text, kBenchFile, effect, true)) return;
  reset();
  look(framebench::kFarView.Distance);
  SpawnEffect(*effets_, effect, VecFromInts(0, 0, 0));
  std::vector<double> cpu;
  for (int frame = 0; frame < frames + 5; ++frame) {
    clock_.Advance(kStep);
    const double ns = timedNs([&] { effets_->UpdateAll(); });
    if (frame >= 5) cpu.push_back(ns / 1e6);
  }
  std::printf(
      "  %d live particles with every change over life: a pass takes %.2f ms of one core "
      "(quartiles %.2f-%.2f); goal: at most 2 ms\n",
      effets_->Counts().Started, Median(cpu), Quantile(cpu, 0.25), Quantile(cpu, 0.75));
  effets_->Clear();
}

// Every field a group can use at once, with its child group; the trail only where asked.
std::string everyField(bool trail) {
  std::string text =
      "[[group]]\nname = \"all\"\ncount = 10000\n"
      "picture = { file = \"../../Particules/flipbooks/fire.png\", columns = 8, rows = 4, fps = "
      "12 }\n"
      "size = { divisor = 40 }\nlifetime = 60\nfade_in = 0.2\nfade_out = 0.5\nblend = \"alpha\"\n"
      "sort = \"far_first\"\n"
      "position = [{ between = [-6, 6] }, { between = [-1, 5] }, { between = [-6, 6] }]\n"
      "velocity = [{ between = [-1, 1] }, { between = [-1, 1] }, { between = [-1, 1] }]\n"
      "acceleration = [0, -1, 0]\nspin_angle = 10\nspin_rate = 30\norbit_offset = [0.2, 0, 0]\n"
      "orbit_axis = [0, 0.6, 0.8]\nfacing = \"velocity\"\nstretch = 0.05\n"
      "speed_over_life = [[0, 1], [1, 0.5]]\n"
      "turbulence = { strength = 0.5, scale = 2, speed = 0.3 }\n"
      "collide = { height = -0.5, bounce = 0.6, on_hit = \"bounce\" }\n"
      "colour_over_life = [[0, [1, 1, 1]], [1, [1, 0.5, 0.5]]]\n"
      "alpha_over_life = [[0, 1], [1, 0.5]]\nsize_over_life = [[0, 1], [1, 2]]\n"
      "roll = 10\nroll_rate = 30\ndrag = 0.5\n"
      "while_alive = { group = \"child\", rate = 0.01 }\n"
      "on_death = { group = \"child\", count = 1 }\n";
  if (trail) text += "trail = { length = 0.5, width = 0.1, picture = \"lueur2.png\" }\n";
  return text +
         "[[group]]\nname = \"child\"\nchild = true\npicture = \"lueur2.png\"\n"
         "size = { divisor = 40 }\nlifetime = 1\n";
}

// The heap in use: the blocks handed out, and the large ones (such as the pool of trails' rings)
// that the allocator maps on their own, which uordblks leaves out.
size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Every field that a particle held as a packed row may use: no far-first sort, no children, no
// trail.
std::string packedFields() {
  std::string text = everyField(false);
  for (const char* line :
       {"sort = \"far_first\"\n", "while_alive = { group = \"child\", rate = 0.01 }\n",
        "on_death = { group = \"child\", count = 1 }\n"}) {
    text.erase(text.find(line), std::string(line).size());
  }
  return text.substr(0, text.find("[[group]]", 1));  // and no child group, which nothing makes
}

void Bench::BytesPerParticle() {
  double without = 0;
  for (const int kind : {0, 1, 2}) {  // packed, every field, every field and a trail
    const bool trail = kind == 2;
    EffectDescription effect;
    if (!Read(kind == 0 ? packedFields() : everyField(trail), kBenchFile, effect, true)) return;
    reset();
    Emitters emitters(*effets_, clock_);
    effets_->UpdateAll();  // the manager's own storage as it is in use
    const size_t before = heapInUse();
    emitters.Start(effect, VecFromInts(0, 0, 0), "bytes");
    const int32_t live = effets_->AddedAlive();
    // A few passes, so that each particle holds what it holds while it flies (a trail's
    // places fill as it ages).
    for (int frame = 0; frame < 60; ++frame) {
      clock_.Advance(kStep);
      emitters.Run();
      effets_->UpdateAll();
    }
    const size_t after = heapInUse();
    const double bytes = static_cast<double>(after - before) / std::max(1, live);
    if (kind == 0) {
      std::printf(
          "  bytes per live file particle with every field of a packed row (no far-first sort, "
          "children or trail): %.0f (%d particles, rows, side arrays and their share of the "
          "group's rules, the heap they hold after 1 s)\n",
          bytes, live);
    } else {
      std::printf(
          "  bytes per live file particle with every field%s: %.0f (%d particles, the heap they "
          "hold after 1 s)%s\n",
          trail ? " and a trail" : ", no trail", bytes, live, trail ? "" : "; goal: at most 256");
    }
    if (trail) {
      std::printf(
          "  bytes of the trail apart from the particle's: %.0f (its ring in the pool: %zu, "
          "%zu places)\n",
          bytes - without, TrailPool::kRingBytes, TrailPool::kMostPoints);
    }
    if (kind == 1) without = bytes;
    emitters.StopAll();
    effets_->Clear();
  }
}

bool parseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--live" || word == "--frames") {
      if (i + 1 >= argc) return false;
      const int value = std::atoi(argv[++i]);
      if (value < 1 || value > 100000) return false;
      (word == "--live" ? options.Live : options.Frames) = value;
      continue;
    }
    if (word == "--files-only") {
      options.FilesOnly = true;
      continue;
    }
    if (word.empty() || word[0] == '-') return false;
    options.Files.push_back(word);
  }
  if (options.Files.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator("Modeles/Effets/examples")) {
      if (entry.path().extension() == ".toml") options.Files.push_back(entry.path().string());
    }
    std::sort(options.Files.begin(), options.Files.end());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: engine_bench [--live N] [--frames N] [--files-only] [FILE.toml ...]\n");
    return 2;
  }
  Bench bench;
  if (!bench.Ready()) {
    std::fprintf(stderr, "engine_bench: %s\n", bench.Why().c_str());
    return 1;
  }
  std::printf(
      "The engine alone (no drawing): ns per live particle per frame, the pass against the "
      "reference\nloop over packed arrays in the same frames (from far, %.0f ms steps, about %d "
      "live)\n",
      kStep * 1000, options.Live);
  for (const std::string& file : options.Files) bench.Example(file, options);
  if (bench.SparksRatio() > 0) {
    std::printf("  sparks: engine at %.2f times the reference loop; goal: at most 1.5\n",
                bench.SparksRatio());
  }
  if (options.FilesOnly) return 0;
  bench.StreakAgainstPlain(options.Frames);
  bench.EveryChangeAtTheBound(std::max(20, options.Frames / 4));
  bench.BytesPerParticle();
  return 0;
}
