#include "bench/EffectCurve.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <numbers>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/OGL.h"
#include "app/UnitCube.h"
#include "app/Views.h"
#include "effects/EffectRecipe.h"
#include "effects/Emitter.h"
#include "effects/FilePictures.h"
#include "maths/Numeric.h"
#include "maths/Vecteur.h"
#include "particles/BlendFunction.h"
#include "particles/Effets.h"
#include "texture/TGLTexture.h"

namespace framebench {
namespace {

constexpr int kTolerance = 2;  // per channel, as the frame curve's pixel check

// One quad as the frame will draw it, worked out before the frame from the particle and its
// extension's look, with the reference's own arithmetic.
struct ReferenceQuad {
  std::array<std::array<GLfloat, 3>, 4> Corners;
  std::array<std::array<GLfloat, 4>, 4> Colours;
  std::array<GLfloat, 4> Frame;  // left, top, right, bottom
  GLuint Texture;
  ParticleBlend Blend;
};

// A particle as it stands before the frame, with what the frame needs to know about it.
struct Before {
  uint64_t Arrival;    // the particle it is of
  bool Shows;          // its picture has a texture: the frame draws Quad
  ReferenceQuad Quad;  // worked out before the frame
  uint32_t Set;
  long double Distance;  // squared, from the eye, to the centre after the spin and orbit
};

using Triple = std::array<long double, 3>;

Triple triple(const LookVector& v) {
  return {v.X, v.Y, v.Z};
}

}  // namespace

bool LoadBenchEffect(const std::string& path, PictureCache& cache, EffectDescription& effect,
                     std::string& error) {
  EffectFileError fault;
  if (!LoadEffectFile(path, effect, fault) || !LoadEffectPictures(effect, path, cache, fault)) {
    error = fault.Describe();
    return false;
  }
  return true;
}

// The frame of the scene without the particle engine: the program's clear, the same camera
// and cubes, then the quads the frame draws, in its order, one glBegin/glEnd and one setting
// of the state for each run that shares a picture and a blend: the least this pipeline can do
// for those quads.
class EffectCurve::Reference {
 public:
  explicit Reference(OffscreenScene& rig) : rig_(rig) {}
  ~Reference() {
    TEffets& effets = *rig_.Scene().Effets;
    if (effets.DrawnRecord == &drawn_) effets.DrawnRecord = nullptr;
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  // Before the frame: the particles the manager holds and where they stand.
  void Note() {
    rig_.Scene().Effets->DrawnRecord = &drawn_;  // the frame lists what it draws
    before_.clear();
    const GLfloat* m = view();
    for (const ParticleReading& p : rig_.Scene().Effets->Read(ParticleSet::All, facing())) {
      const Triple centre = turnedCentre(p);
      long double distance = 0;
      for (int row = 0; row < 3; ++row) {
        const long double e =
            m[row] * centre[0] + m[4 + row] * centre[1] + m[8 + row] * centre[2] + m[12 + row];
        distance += e * e;
      }
      Before b{p.Arrival, false, {}, p.FarFirstSet, distance};
      b.Shows = quadOf(p, b.Quad);
      before_.push_back(b);
    }
  }

  // After the frame: the quads it drew, from the particles as they stood before it, in its
  // order (each far-first set into its own places, farthest first). The frame listed the
  // particles it drew: those started, less those its drawing budget left out.
  void Collect() {
    const std::unordered_set<uint64_t> listed(drawn_.begin(), drawn_.end());
    std::vector<Before> drawn;
    for (const Before& b : before_) {
      if (listed.contains(b.Arrival)) drawn.push_back(b);
    }
    sortFarFirst(drawn);
    figures_ = rig_.Scene().Effets->LastPass;
    quads_.clear();
    for (const Before& b : drawn) {
      if (b.Shows) quads_.push_back(b.Quad);
    }
  }

  void Frame() {
    ClearToBackground(Background::Grey);
    setCamera();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    drawCubes();
    drawQuads();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, OffscreenScene::kWidth, OffscreenScene::kHeight, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    DrawDrawingBudgetLine(figures_);  // as the program says it when its budget cut
    rig_.Host().SwapBuffers();
    glFlush();
    rig_.Host().PollEvents();
  }

  size_t Quads() const { return quads_.size(); }

 private:
  void setCamera() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(OffscreenScene::kWidth) / OffscreenScene::kHeight, 0.1,
                   1000000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const TCamera& camera = *rig_.Scene().Camera;
    gluLookAt(static_cast<double>(camera.Eye.X), static_cast<double>(camera.Eye.Y),
              static_cast<double>(camera.Eye.Z), static_cast<double>(camera.Target.X),
              static_cast<double>(camera.Target.Y), static_cast<double>(camera.Target.Z), 0, 1, 0);
  }

  // The camera's model-view matrix, as the frame will set it.
  const GLfloat* view() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    setCamera();
    glGetFloatv(GL_MODELVIEW_MATRIX, view_);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    return view_;
  }

  static void drawCubes() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(1, 1, 1);
    glPushMatrix();
    glTranslatef(0, 0.5f, 0);
    DrawUnitCube();
    glTranslatef(0, 0.8f, 0);
    DrawUnitCube();
    glPopMatrix();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }

  static Triple turnedCentre(const ParticleReading& p) {
    const long double turn = p.SpinAngle * std::numbers::pi_v<long double> / 180;
    const long double c = std::cos(turn), s = std::sin(turn);
    const TVecteur& o = p.OrbitOffset;
    return {p.Position.X + c * o.X + s * o.Z, p.Position.Y + o.Y, p.Position.Z - s * o.X + c * o.Z};
  }

  static void sortFarFirst(std::vector<Before>& drawn) {
    std::vector<uint32_t> sets;
    for (const Before& b : drawn) {
      if (b.Set != 0 && std::find(sets.begin(), sets.end(), b.Set) == sets.end()) {
        sets.push_back(b.Set);
      }
    }
    for (uint32_t set : sets) {
      std::vector<size_t> places;
      std::vector<Before> members;
      for (size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].Set == set) places.push_back(i), members.push_back(drawn[i]);
      }
      std::stable_sort(members.begin(), members.end(),
                       [](const Before& a, const Before& b) { return a.Distance > b.Distance; });
      for (size_t k = 0; k < places.size(); ++k) drawn[places[k]] = members[k];
    }
  }

  // The quad of QuadLook's contract, worked out here in extended precision.
  // The view's axes and eye as the pass reads them from the same matrix: streaks and upright
  // quads face the eye.
  ViewFacing facing() const {
    ViewFacing facing;
    facing.Right = VecFromSingles(view_[0], view_[4], view_[8]);
    facing.Up = VecFromSingles(view_[1], view_[5], view_[9]);
    const double t[3] = {-static_cast<double>(view_[12]), -static_cast<double>(view_[13]),
                         -static_cast<double>(view_[14])};
    facing.Eye = VecMake(view_[0] * t[0] + view_[1] * t[1] + view_[2] * t[2],
                         view_[4] * t[0] + view_[5] * t[1] + view_[6] * t[2],
                         view_[8] * t[0] + view_[9] * t[1] + view_[10] * t[2]);
    return facing;
  }

  bool quadOf(const ParticleReading& p, ReferenceQuad& quad) const {
    if (!p.Texture || p.Texture->TextureID == 0) return false;  // a picture that did not load
    const QuadLook& look = p.Look;
    const long double turn = p.SpinAngle * std::numbers::pi_v<long double> / 180;
    const long double c = std::cos(turn), s = std::sin(turn);
    const Triple right = p.Billboard == 1 ? triple(look.ViewRight) : Triple{c, 0, -s};
    const Triple up = p.Billboard == 1 ? triple(look.ViewUp) : Triple{s, 0, c};
    const Triple at = turnedCentre(p), offset = triple(look.Offset);
    Triple edgeRight = triple(look.Right), edgeUp = triple(look.Up);
    if (!look.OwnAxes) {
      const long double roll = look.Roll * std::numbers::pi_v<long double> / 180;
      const long double w = p.Width * look.SizeScale, h = p.Height * look.SizeScale;
      for (size_t i = 0; i < 3; ++i) {
        edgeRight[i] = w * (std::cos(roll) * right[i] + std::sin(roll) * up[i]);
        edgeUp[i] = h * (std::cos(roll) * up[i] - std::sin(roll) * right[i]);
      }
    }
    constexpr long double across[4] = {-0.5L, 0.5L, 0.5L, -0.5L};
    constexpr long double upward[4] = {0.5L, 0.5L, -0.5L, -0.5L};
    const TVecteur* colour = &p.CornerColours[0];
    for (size_t k = 0; k < 4; ++k) {
      for (size_t i = 0; i < 3; ++i) {
        quad.Corners[k][i] =
            static_cast<GLfloat>(at[i] + right[i] * p.ShiftX + up[i] * p.ShiftY + offset[i] +
                                 edgeRight[i] * across[k] + edgeUp[i] * upward[k]);
      }
      if (k > 0 && !VecIsZero(p.CornerColours[k])) colour = &p.CornerColours[k];
      quad.Colours[k] = {static_cast<GLfloat>(colour->X * look.Tint.X),
                         static_cast<GLfloat>(colour->Y * look.Tint.Y),
                         static_cast<GLfloat>(colour->Z * look.Tint.Z),
                         static_cast<GLfloat>(p.Alpha * look.AlphaScale)};
    }
    quad.Frame = look.Frame;
    quad.Texture = p.Texture->TextureID;
    quad.Blend = look.Blend;
    return true;
  }

  void drawQuads() const {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (size_t first = 0; first < quads_.size();) {
      const ReferenceQuad& run = quads_[first];
      SetBlendFunction(run.Blend);
      glBindTexture(GL_TEXTURE_2D, run.Texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
      glBegin(GL_QUADS);
      size_t last = first;
      for (; last < quads_.size() && quads_[last].Texture == run.Texture &&
             quads_[last].Blend == run.Blend;
           ++last) {
        const ReferenceQuad& q = quads_[last];
        const GLfloat u[4] = {q.Frame[0], q.Frame[2], q.Frame[2], q.Frame[0]};
        const GLfloat v[4] = {q.Frame[1], q.Frame[1], q.Frame[3], q.Frame[3]};
        for (size_t k = 0; k < 4; ++k) {
          glColor4fv(q.Colours[k].data());
          glTexCoord2f(u[k], v[k]);
          glVertex3fv(q.Corners[k].data());
        }
      }
      glEnd();
      first = last;
    }
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  OffscreenScene& rig_;
  GLfloat view_[16] = {};
  std::vector<Before> before_;
  std::vector<uint64_t> drawn_;   // by the last frame, listed by the manager
  TEffets::PassFigures figures_;  // of the last frame's drawing budget
  std::vector<ReferenceQuad> quads_;
};

// With the window's drawing budget, which the hidden scene leaves off: the frame counts the
// pixels its file particles cover, and leaves some out when over, as the program does.
EffectCurve::EffectCurve(OffscreenScene& rig, const EffectDescription& effect)
    : rig_(rig), effect_(effect), reference_(new Reference(rig)) {
  UseDrawingBudget(*rig.Scene().Effets);
}

EffectCurve::~EffectCurve() {
  delete reference_;
}

// The views take turns in blocks of a few frames, and the batched and the lone drawing frame by
// frame; each real frame is followed by the reference drawing its quads, so both see the same
// load.
std::vector<EffectPoint> EffectCurve::Measure(int target, const std::vector<View>& views,
                                              int compareEvery, int mostFrames) {
  constexpr int kMostSettleFrames = 900;  // 14 s of the effect's time
  constexpr size_t kSettledFrames = 30;   // the mean count over this many frames near the target
  // Frames per point, all views and kinds together: at least kFewestMeasured, then on until every
  // view has kFewestTimedFrames batched frames near the target, or kMostMeasured.
  constexpr int kFewestMeasured = 240, kMostMeasured = 1440;
  const auto pastTime = [this] {
    if (std::chrono::steady_clock::now() > until_) outOfTime_ = true;
    return outOfTime_;
  };
  const auto isNear = [target](double n) { return std::abs(n - target) <= kNear * target; };
  TEffets& effets = *rig_.Scene().Effets;
  clear();
  std::vector<EffectPoint> points(views.size());
  // Settled: the mean count over the last kSettledFrames within kNear of the target. Each frame
  // need not be: an emitter's start and end, a round's, or a burst of children swing the count
  // about its mean, and only the frames near the target are timed.
  std::deque<int> last;
  double sum = 0;
  bool settled = false;
  for (int frame = 0; frame < kMostSettleFrames && !settled && !pastTime(); ++frame) {
    rig_.Clock().Advance(kStepSeconds);
    keepAlive(target);
    rig_.Frame();
    last.push_back(effets.Counts().Started);
    sum += last.back();
    if (last.size() > kSettledFrames) {
      sum -= last.front();
      last.pop_front();
    }
    settled = last.size() == kSettledFrames && isNear(sum / kSettledFrames);
  }
  span_ = last.empty() ? CountSpan{}
                       : CountSpan{*std::min_element(last.begin(), last.end()),
                                   *std::max_element(last.begin(), last.end()),
                                   sum / static_cast<double>(last.size())};
  // With several views, each holds the camera for a block of frames whose first is not timed:
  // the first frame after a jump from a heavy view runs well slower than the next (from far at
  // 300 puffs of smoke, 1.23 to 1.40 times the reference against 1.08 to 1.18 for the far view
  // alone), and the real frame, always first, took all of it.
  const int block = views.size() > 1 ? 7 : 1;
  const auto enough = [&] {
    return std::all_of(points.begin(), points.end(),
                       [](const EffectPoint& p) { return p.Batched.size() >= kFewestTimedFrames; });
  };
  for (int frame = 0; settled && frame < std::min(kMostMeasured, mostFrames); ++frame) {
    if (frame >= kFewestMeasured && enough()) break;
    if (pastTime()) break;
    rig_.Clock().Advance(kStepSeconds);
    keepAlive(target);
    const size_t v = static_cast<size_t>(frame / block) % views.size();
    const bool alone = frame % 2 == 1;
    EffectPoint& point = points[v];
    look(views[v]);
    rig_.Poll();
    effets.Batches = alone ? 0 : 1;
    if (block > 1 && frame % block == 0) {  // the camera has just jumped: not timed
      rig_.Scene().Frame();
      continue;
    }
    reference_->Note();
    if (compareEvery > 0 && !alone && (frame / 2) % compareEvery == 0) {
      rig_.Host().CaptureNextSwap();
      rig_.Scene().Frame();
      const Picture real(OffscreenScene::kWidth, OffscreenScene::kHeight, rig_.Host().Captured());
      reference_->Collect();
      rig_.Host().CaptureNextSwap();
      reference_->Frame();
      const Picture reference(OffscreenScene::kWidth, OffscreenScene::kHeight,
                              rig_.Host().Captured());
      const PictureDifference d = ComparePictures(real, reference, kTolerance);
      point.Pixels.SameSize = d.SameSize;
      point.Pixels.Pixels += d.Pixels;
      point.Pixels.Differing += d.Differing;
      point.Pixels.Largest = std::max(point.Pixels.Largest, d.Largest);
      ++point.Compared;
      continue;
    }
    const Timing real = Timed([&] { rig_.Scene().Frame(); });
    const int drawn = effets.QuadsDrawn;
    reference_->Collect();
    const Timing reference = Timed([&] { reference_->Frame(); });
    if (!isNear(effets.Counts().Started)) continue;
    (alone ? point.Alone : point.Batched).push_back(real.Milliseconds);
    (alone ? point.AloneRatios : point.BatchedRatios)
        .push_back(real.Milliseconds / reference.Milliseconds);
    point.Reference.push_back(reference.Milliseconds);
    point.Drawn.push_back(drawn);
  }
  effets.Batches = 1;
  clear();
  return points;
}

namespace {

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
  // Each cycle: plain and changed from the starting camera, then from far. The cycles stop once
  // another kCheckEvery of them moved neither view's median ratio by more than kSettledRatio.
  constexpr int kFewestCycles = 60, kMostCycles = 200, kCheckEvery = 20;
  constexpr double kSettledRatio = 0.005;
  const View views[] = {kStartView, kFarView};
  TOGL& scene = rig.Scene();
  TEffets& effets = *scene.Effets;
  UseDrawingBudget(effets);  // as the program draws them
  effets.Clear();
  RandomSeed = kSeed;
  SpawnEffect(effets, plain, VecFromInts(0, 0, 0));
  TEffets::HeldSet other;
  effets.SwapHeld(other);
  RandomSeed = kSeed;
  SpawnEffect(effets, changed, VecFromInts(0, 0, 0));
  effets.SwapHeld(other);                                    // plain first
  std::vector<double> times[2][2], ratios[2], cpuRatios[2];  // [variant][view], [view]
  std::vector<double> drawingRatios[2];  // [view]: the same quads drawn by the reference
  EffectCurve::Reference reference(rig);
  const auto settledRatios = [&] {
    for (const std::vector<double>& r : ratios) {
      const std::vector<double> before(r.begin(), r.end() - kCheckEvery);
      if (std::fabs(Median(r) - Median(before)) > kSettledRatio) return false;
    }
    return true;
  };
  bool settled = false;
  for (int cycle = 0; cycle < kMostCycles + 2; ++cycle) {  // the first two warm up
    const int done = cycle - 2;
    settled = done >= kFewestCycles && done % kCheckEvery == 0 && settledRatios();
    if (settled) break;
    for (int v = 0; v < 2; ++v) {
      scene.Camera->Distance = views[v].Distance;
      scene.Camera->PlaceEye();
      // The second frame of a pair runs a few percent faster than the first whatever it
      // draws (0.97 for plain against plain), so the two take turns at going first.
      const bool changedFirst = cycle % 2 == 1;
      if (changedFirst) effets.SwapHeld(other);
      Timing pair[2] = {}, drawing[2] = {};
      for (int k = 0; k < 2; ++k) {
        const int variant = changedFirst ? 1 - k : k;
        rig.Clock().Advance(kStepSeconds / 2);
        rig.Poll();
        reference.Note();
        pair[variant] = Timed([&] { scene.Frame(); });
        reference.Collect();
        drawing[variant] = Timed([&] { reference.Frame(); });
        effets.SwapHeld(other);
      }
      if (changedFirst) effets.SwapHeld(other);
      if (cycle < 2) continue;
      for (int variant = 0; variant < 2; ++variant) {
        times[variant][v].push_back(pair[variant].Milliseconds);
      }
      ratios[v].push_back(pair[1].Milliseconds / pair[0].Milliseconds);
      cpuRatios[v].push_back(pair[1].CpuMicroseconds / pair[0].CpuMicroseconds);
      drawingRatios[v].push_back(drawing[1].Milliseconds / drawing[0].Milliseconds);
    }
  }
  effets.Clear();
  effets.SwapHeld(other);
  effets.Clear();
  std::printf(
      "  %s against the same 2000 particles without, same picture and size, frame by "
      "frame\n  (%d rounds%s):\n",
      what, static_cast<int>(ratios[0].size()),
      settled ? ": 20 more moved neither median ratio by more than 0.005"
              : ", the most: the median ratios still moved by more than 0.005");
  for (int v = 0; v < 2; ++v) {
    std::printf(
        "    from %-5s  plain %6.2f ms, changed %6.2f ms: ratio %.3f (quartiles %.3f-%.3f);"
        " this thread's CPU: ratio %.3f (quartiles %.3f-%.3f); goal: at most %.2f\n",
        views[v].Name, Median(times[0][v]), Median(times[1][v]), Median(ratios[v]),
        Quantile(ratios[v], 0.25), Quantile(ratios[v], 0.75), Median(cpuRatios[v]),
        Quantile(cpuRatios[v], 0.25), Quantile(cpuRatios[v], 0.75), goal);
    std::printf(
        "               the renderer alone drawing the same quads (the reference): ratio %.3f"
        " (quartiles %.3f-%.3f)\n",
        Median(drawingRatios[v]), Quantile(drawingRatios[v], 0.25),
        Quantile(drawingRatios[v], 0.75));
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

std::string pixelLine(const EffectPoint& p) {
  char line[160];
  std::snprintf(line, sizeof line,
                "%d frames compared, %zu of %zu pixels (%.4f %%) differ by more than %d in a "
                "channel; largest difference %d",
                p.Compared, p.Pixels.Differing, p.Pixels.Pixels, 100 * p.Pixels.DifferingShare(),
                kTolerance, p.Pixels.Largest);
  return line;
}

// The drawn count at which the median batched frame crosses the 60 Hz budget, interpolated.
std::string effectBudget(const std::vector<int>& targets, const std::vector<EffectPoint>& points) {
  char text[96];
  std::vector<std::pair<double, double>> curve;  // drawn, ms
  for (const EffectPoint& p : points) {
    if (!p.Batched.empty()) curve.push_back({Median(p.Drawn), Median(p.Batched)});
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

bool writeTable(const std::string& path, const std::vector<View>& views,
                const std::vector<int>& targets,
                const std::vector<std::vector<EffectPoint>>& byView) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  for (size_t v = 0; v < views.size(); ++v) {
    std::fprintf(file,
                 "# view %s (distance %.0Lf)\n# target drawn batched_ms alone_ms reference_ms "
                 "batched_ratio alone_ratio frames\n",
                 views[v].Name, views[v].Distance);
    for (size_t i = 0; i < byView[v].size(); ++i) {
      const EffectPoint& p = byView[v][i];
      if (p.Batched.empty()) continue;
      std::fprintf(file, "%d %.0f %.3f %.3f %.3f %.3f %.3f %zu\n", targets[i], Median(p.Drawn),
                   Median(p.Batched), Median(p.Alone), Median(p.Reference), Median(p.BatchedRatios),
                   Median(p.AloneRatios), p.Batched.size());
    }
    std::fprintf(file, "\n\n");
  }
  return std::fclose(file) == 0;
}

}  // namespace

int RunEffectCurve(OffscreenScene& rig, const EffectOptions& options) {
  PictureCache cache;  // holds the effect's own pictures for the whole run
  EffectDescription effect;
  std::string error;
  if (!LoadBenchEffect(options.Effect, cache, effect, error)) {
    std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
    return 2;
  }
  const std::vector<View>& views = options.Views;
  std::printf("  effect %s: %d particles a press%s%s%s; %.0f ms steps, views taking turns\n",
              options.Effect.c_str(), effect.ParticleCount(),
              effect.MakesChildren() ? " and their children" : "",
              effect.Emits() ? " (over time)" : "", effect.Looping ? ", looping" : "",
              kStepSeconds * 1000);
  std::printf(
      "  each frame drawn as the program draws it (batched), or with every particle on its own\n"
      "  (alone, as before batching), then its quads by the reference (one glBegin/glEnd per\n"
      "  run of a picture and a blend); ratios frame by frame against that reference\n");
  EffectCurve curve(rig, effect);
  const auto started = std::chrono::steady_clock::now();
  curve.Until(started + std::chrono::milliseconds(static_cast<int64_t>(kMostPointsSeconds * 1000)));
  // Warms up the renderer: the first frames of a kind run slower than the next.
  curve.Measure(options.Points.front(), views, 0, 60);
  std::vector<std::vector<EffectPoint>> byView(views.size());
  std::printf("  %7s %5s %6s %9s %9s %7s %6s %11s %11s %6s\n", "target", "view", "drawn", "batched",
              "alone ms", "ref ms", "ratio", "(quartiles)", "alone ratio", "frames");
  std::vector<int> targets;
  int tooFew = 0;  // points of a view timed on fewer than kFewestTimedFrames frames
  for (int target : options.Points) {
    const std::vector<EffectPoint> point = curve.Measure(target, views, 6);
    targets.push_back(target);
    bool slow = true;  // every view beyond four frames' budget: larger counts say nothing new
    for (size_t v = 0; v < views.size(); ++v) {
      const EffectPoint& p = point[v];
      byView[v].push_back(p);
      slow = slow && !p.Batched.empty() && Median(p.Batched) > 4 * kFrameBudgetMs;
      if (p.Batched.empty()) {
        std::printf("  %7d %5s  (the count never settled near the target: %s)\n", target,
                    views[v].Name, NeverSettled(effect, target, curve.Span()).c_str());
        continue;
      }
      std::printf("  %7d %5s %6.0f %9.2f %9.2f %7.2f %6.2f %5.2f-%-5.2f %11.2f %6zu\n", target,
                  views[v].Name, Median(p.Drawn), Median(p.Batched), Median(p.Alone),
                  Median(p.Reference), Median(p.BatchedRatios), Quantile(p.BatchedRatios, 0.25),
                  Quantile(p.BatchedRatios, 0.75), Median(p.AloneRatios), p.Batched.size());
      if (p.Batched.size() < kFewestTimedFrames) {
        ++tooFew;
        std::printf("          (timed on only %zu frames, fewer than %zu: not a figure to trust)\n",
                    p.Batched.size(), kFewestTimedFrames);
      }
      std::printf("          pixels: %s\n", pixelLine(p).c_str());
    }
    std::fflush(stdout);
    if (curve.OutOfTime()) {
      std::printf(
          "  (stopped at the point of target %d: the points took more than the %.0f s a run "
          "allows them%s)\n",
          target, kMostPointsSeconds,
          targets.size() < options.Points.size() ? "; the points after it not measured" : "");
      ++tooFew;
      break;
    }
    if (slow) {
      std::printf("  (stopped here: every view takes more than four frames' budget)\n");
      break;
    }
  }
  std::printf("  the points took %.0f s (at most %.0f s allowed them, warming included)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              kMostPointsSeconds);
  const std::string nothing = NothingDrawn(targets, byView);
  if (!nothing.empty()) {
    std::printf("  measured nothing true: %s\n", nothing.c_str());
    return 1;
  }
  const bool settled = std::any_of(byView.begin(), byView.end(), [](const auto& points) {
    return std::any_of(points.begin(), points.end(),
                       [](const EffectPoint& p) { return !p.Batched.empty(); });
  });
  if (!settled) {
    std::printf("  measured nothing: the count settled near none of the targets\n");
    return 1;
  }
  std::printf(
      "  goals: from far, the batched frame at most 1.2 times the reference; from the starting\n"
      "  camera, no worse than alone\n");
  for (size_t v = 0; v < views.size(); ++v) {
    std::printf("  real frame under %.1f ms from %s: %s particles of it drawn\n", kFrameBudgetMs,
                views[v].Name, effectBudget(targets, byView[v]).c_str());
  }
  if (!options.Data.empty() && !writeTable(options.Data, views, targets, byView)) {
    std::fprintf(stderr, "frame_bench: cannot write %s\n", options.Data.c_str());
    return 1;
  }
  if (tooFew > 0) {
    std::printf(
        "  %d points timed on fewer than %zu frames or cut short by the time allowed: the curve "
        "is not to be trusted\n",
        tooFew, kFewestTimedFrames);
    return 1;
  }
  return compareChangesOverLife(rig);
}

}  // namespace framebench
