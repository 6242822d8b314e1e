// The paths of effect files' particles, frame by frame, held to a record of them. A table of
// small effect files that between them use every field runs through the emitters on a clock
// stepped unevenly (steps that update, steps that wait, a step of exactly 0.01 s) for 300
// frames. Each frame keeps every live particle of the files in drawing order (its age,
// position, velocity, opacity and spin, or that it still waits), and every eleventh frame every
// vertex the pass sent to GL, caught by GL's feedback mode (where it lands in the window, its
// colour, its picture coordinates): so the record holds the motion and the look alike, trails
// and children included, whatever holds the particles.
//
// The record is in tests/effects/paths/, one file per case, written from the engine by
// TP_RECORD_PATHS=1 (only ever when a change of the engine's output is meant).
//
// Tolerances, and why:
// - Age, position, velocity, opacity, spin: 1e-6 of the value (of 1 below 1). The record is
//   written with 9 digits (5e-10 of the value); an engine in double rather than extended
//   precision moves a path by about 1e-13 of it over 300 frames, and the turbulence, the one
//   field here whose result leans on the position, grows that at most e^15 over 4.8 s: still
//   below 1e-6. A real fault is far above it: one update step missed or doubled moves a particle
//   of 1 unit a second by 0.01 unit, one frame of a flipbook is 1/8 of the picture.
// - Window coordinates: 0.01 pixel at 10 pixels a unit (1e-3 unit); depth 1e-5 of the range.
//   The corners go to GL in single precision (6e-8 of 60 units: 4e-5 pixel).
// - Colours and picture coordinates: 1e-4, 1/40 of a channel's step of 1/255.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/EffectDescription.h"
#include "effects/Emitter.h"
#include "effects/FilePictures.h"
#include "effects/PictureCache.h"
#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"

namespace {

struct PathCase {
  const char* Name;
  const char* Text;
};

// Between them, every field of a group that moves a particle or changes its look.
const PathCase kCases[] = {
    {"motion",  // the built-in fields: fades, delays, spin steps, orbit, shift, corners, flat
     R"([[group]]
count = 2
kind = 3
first_index = 2
picture = "boulebleue1.png"
size = { divisor = 45, scale = { between = [0.8, 1.2] } }
lifetime = { between = [1.5, 2.5] }
fade_in = 0.2
fade_out = 0.6
max_alpha = 0.9
start_delay = { every = 1, step = 0.1 }
position = [{ between = [-1, 1] }, 1, 0]
velocity = [{ between = [-2, 2] }, { between = [3, 5] }, 1]
acceleration = [0, -4, 0.5]
spin_angle = 10
spin_step = 3
orbit_offset = [0.5, 0, 0]
shift = [0.1, -0.2]
colour0 = { cycle = [[1, 0.5, 0.2], [0.3, 0.6, 1]] }
colour1 = [0.2, 1, 0.5]
colour3 = [0.5, 0.5, 1]
draws = ["velocity.y", "position.x", "velocity.x", "size.scale", "lifetime"]

[[group]]
count = 2
picture = "clign.png"
size = { divisor = 60 }
billboard = false
lifetime = 3
start_delay = { between = [0, 0.5] }
velocity = [0.5, 0.2, -0.3]
spin_angle = 45
spin_step = -2
)"},
    {"life",  // drag, the curves over life, roll, and the three blends
     R"([[group]]
count = 2
picture = "lueur2.png"
size = { divisor = 45, scale = { between = [1, 2] } }
lifetime = { between = [2, 3] }
blend = "alpha"
velocity = [{ between = [-1, 1] }, 4, { between = [-1, 1] }]
drag = 0.6
roll = { between = [0, 360] }
roll_rate = { between = [-90, 90] }
colour_over_life = [[0, [1, 0.9, 0.5]], [0.4, [1, 0.3, 0]], [1, [0.2, 0.2, 0.2]]]
alpha_over_life = [[0, 0], [0.1, 1], [1, 0]]
size_over_life = [[0.2, 0.5], [0.8, 3]]

[[group]]
count = 2
picture = "lumiere1.png"
size = { divisor = 300 }
lifetime = 2
fade_out = 1
blend = "premultiplied"
velocity = [1, 1, 0]
alpha_over_life = [[0, 1], [1, 0.2]]

[[group]]
count = 1
picture = "clign.png"
size = { divisor = 60 }
lifetime = 2
blend = "add"
roll = 30
size_over_life = [[0, 1], [1, 0]]
)"},
    {"streaks",  // turbulence, speed over life, streaks along the motion
     R"([[group]]
count = 2
picture = "lumiere1.png"
size = { across = 0.2 }
facing = "velocity"
stretch = 0.08
lifetime = 4
velocity = [{ between = [-2, 2] }, 3, { between = [-2, 2] }]
acceleration = [0, -1, 0]
turbulence = { strength = 1.5, scale = 2, speed = 0.5 }
speed_over_life = [[0, 1], [1, 0.2]]

[[group]]
count = 1
picture = "lumiere1.png"
size = { across = 0.1 }
facing = "velocity"
lifetime = 3
velocity = [{ between = [-1, 1] }, 2, 0]
drag = 0.3
)"},
    {"ground",  // bounces, sticks and deaths on ground planes, children where they land
     R"([[group]]
name = "ball"
count = 2
picture = "boulebleue1.png"
size = { across = 0.3 }
facing = "upright"
lifetime = 4.5
position = [0, 2, 0]
velocity = [{ between = [-1, 1] }, 2, { between = [-1, 1] }]
acceleration = [0, -9, 0]
collide = { height = 0, bounce = 0.5, friction = 0.2, on_hit = "bounce" }
on_hit = { group = "splash", count = 1, inherit_velocity = 0.3 }

[[group]]
count = 2
picture = "lueur2.png"
size = { divisor = 90 }
lifetime = 3
position = [1, 1, 0]
velocity = [{ between = [-1, 1] }, 1, 0]
acceleration = [0, -6, 0]
spin_angle = 20
spin_rate = 90
collide = { height = 0.2, on_hit = "stick" }

[[group]]
count = 2
picture = "lueur2.png"
size = { divisor = 90 }
lifetime = 3
position = [-1, 1, 0]
velocity = [0.5, 0, 0]
acceleration = [0, -6, 0]
turbulence = { strength = 0.5, scale = 1, speed = 0.2 }
collide = { height = -0.5, on_hit = "die" }

[[group]]
name = "splash"
child = true
picture = "clign.png"
size = { divisor = 90 }
lifetime = 0.5
velocity = [{ between = [-1, 1] }, 1.5, { between = [-1, 1] }]
acceleration = [0, -5, 0]
)"},
    {"orbits",  // orbits about a tilted axis, spin rates, quads in a fixed plane or flat
     R"([[group]]
count = 2
picture = "clign.png"
size = { divisor = 60 }
lifetime = 4
orbit_offset = [1, 0, 0]
orbit_axis = [0, 0.6, 0.8]
spin_angle = { between = [0, 360] }
spin_rate = 120
facing = { normal = [0, 0, 1] }
velocity = [0, 0.3, 0]

[[group]]
count = 2
picture = "boulebleue1.png"
size = { divisor = 60 }
lifetime = 4
facing = "ground"
spin_angle = 30
spin_rate = { between = [-200, 200] }
orbit_offset = [0.6, 0, 0.2]
velocity = [0.2, 0.1, 0]

[[group]]
count = 1
picture = "lueur2.png"
size = { divisor = 60 }
lifetime = 4
facing = { normal = [1, 1, 0] }
roll_rate = 45
)"},
    {"pictures",  // flipbooks by pace and over life, a picture file, chosen pictures, shapes
     R"([[group]]
count = 2
picture = { file = "../../Particules/flipbooks/fire.png", columns = 8, rows = 4, fps = 12, loop = true, start_frame = { random = [0, 8] } }
size = { divisor = 40 }
lifetime = 3
velocity = [0, 0.5, 0]

[[group]]
count = 1
picture = { file = "../../Particules/flipbooks/fire.png", columns = 8, rows = 4, frames = 20, over_life = true }
size = { divisor = 40 }
lifetime = 2.5
blend = "premultiplied"
position = [1, 0, 0]

[[group]]
count = 1
picture = "../../Particules/lueur2.png"
size = { divisor = 45 }
lifetime = 2
position = [-1, 0, 0]

[[group]]
count = 3
picture = { choose = ["0.png", "lumiere1.png", "../../Particules/clign.png"], weights = [1, 2, 1] }
size = { across = 0.5 }
lifetime = 2
shape = { sphere = 1, surface = true }
velocity = { outward = 2 }

[[group]]
count = 1
picture = "lueur2.png"
size = { divisor = 90 }
lifetime = 2
shape = { cone = 40, radius = 0.5 }
velocity = { outward = { between = [1, 2] } }
)"},
    {"children",  // children at birth, along the path and at death, with what they inherit
     R"([[group]]
name = "rocket"
count = 1
picture = "lumiere1.png"
size = { divisor = 600 }
lifetime = 1
velocity = [0.5, 5, 0]
acceleration = [0, -3, 0]
colour0 = [1, 0.4, 0.3]
on_birth = { group = "puff", count = 2 }
while_alive = { group = "smoke", rate = 8, inherit_velocity = -0.1 }
on_death = { group = "spark", count = 4, inherit_velocity = 0.25, inherit_colour = true }

[[group]]
name = "puff"
child = true
picture = "lueur2.png"
size = { divisor = 90 }
lifetime = 0.5
velocity = [{ between = [-1, 1] }, 0, { between = [-1, 1] }]

[[group]]
name = "smoke"
child = true
picture = "lueur2.png"
size = { divisor = 200 }
lifetime = { between = [0.6, 1] }
blend = "alpha"
colour0 = [0.55, 0.55, 0.6]
drag = 0.5
size_over_life = [[0, 0.4], [1, 1.5]]

[[group]]
name = "spark"
child = true
picture = "lumiere1.png"
size = { divisor = 1000 }
lifetime = { between = [1.2, 1.8] }
velocity = { speed = { between = [2.5, 4] }, rise = { between = [2.5, 4] }, heading = { between = [0, 360] }, elevation = { between = [-90, 90] } }
acceleration = [0, -2, 0]
on_death = { group = "ember", count = 1, inherit_colour = true }

[[group]]
name = "ember"
child = true
picture = "clign.png"
size = { divisor = 200 }
lifetime = 0.4
)"},
    {"trails",  // trails with a named picture, a plain one and one of a picture file
     R"([[group]]
count = 1
picture = "lumiere1.png"
size = { divisor = 600 }
lifetime = 2
velocity = [{ between = [-2, 2] }, 3, 1]
acceleration = [0, -2, 0]
trail = { length = 0.4, width = 0.2, picture = "lueur2.png", width_over_trail = [[0, 1], [1, 0.3]], alpha_over_trail = [[0, 1], [1, 0]], colour_over_trail = [[0, [1, 1, 1]], [1, [1, 0.6, 0.3]]] }

[[group]]
count = 1
picture = "lueur2.png"
size = { divisor = 90 }
lifetime = 2
blend = "alpha"
velocity = [1, 0, -1]
turbulence = { strength = 1, scale = 1, speed = 1 }
colour_over_life = [[0, [1, 1, 1]], [1, [0.2, 0.4, 1]]]
alpha_over_life = [[0, 1], [1, 0.3]]
trail = { length = 1, width = 0.1 }

[[group]]
count = 1
picture = "clign.png"
size = { divisor = 90 }
lifetime = 1.5
blend = "premultiplied"
velocity = [-1, 1, 0]
acceleration = [0, -1, 0]
trail = { length = 0.25, width = 0.3, picture = "../../Particules/clign.png" }
)"},
    {"emitted",  // emission over time, looping rounds, far-first order
     R"(looping = true

[[group]]
picture = "lueur2.png"
size = { divisor = 45 }
lifetime = 1
fade_out = 0.4
blend = "alpha"
sort = "far_first"
emit = { rate = 4, duration = 1.5, jitter = 0.5 }
velocity = [{ between = [-1, 1] }, 1, { between = [-1, 1] }]

[[group]]
count = 1
picture = "lumiere1.png"
size = { divisor = 300 }
lifetime = 0.8
sort = "far_first"
velocity = [0, 0, 2]
)"},
};

constexpr int kFrames = 300;
constexpr int kDrawnEvery = 11;  // frames between records of the vertices: every step's phase
// Steps that update (over 0.01 s), one that waits (0.004 s: the next update covers both), and
// exactly 0.01 s, which waits one more frame.
constexpr double kSteps[] = {0.016, 0.004, 0.021, 0.01, 0.033, 0.0125};

constexpr int kViewSide = 1200;  // pixels: the view is 120 units wide, 10 pixels a unit
constexpr size_t kFeedbackFloats = size_t{1} << 21;

// What a particle of the files is at the end of a frame.
struct ParticleFields {
  bool Waiting = false;
  double Age = 0;
  double Position[3] = {};
  double Velocity[3] = {};
  double Alpha = 0;
  double Spin = 0;
};

// Every live particle of the effect files, in drawing order.
std::vector<ParticleFields> liveFileParticles(const TEffets& effets) {
  std::vector<ParticleFields> live;
  for (const ParticleReading& p : effets.Read(ParticleSet::Files)) {
    ParticleFields f;
    f.Waiting = p.Waiting;
    f.Age = p.Age;
    const TVecteur* vectors[] = {&p.Position, &p.Velocity};
    double* into[] = {f.Position, f.Velocity};
    for (size_t v = 0; v < 2; ++v) {
      into[v][0] = static_cast<double>(vectors[v]->X);
      into[v][1] = static_cast<double>(vectors[v]->Y);
      into[v][2] = static_cast<double>(vectors[v]->Z);
    }
    f.Alpha = p.Alpha;
    f.Spin = p.SpinAngle;
    live.push_back(f);
  }
  return live;
}

// One polygon GL was asked to draw: per vertex x, y, z in the window, red, green, blue, alpha,
// s, t.
using Polygon = std::vector<float>;
constexpr size_t kVertexFloats = 9;

// The polygons in the feedback buffer (GL_3D_COLOR_TEXTURE: 3 + 4 + 4 floats a vertex).
std::vector<Polygon> polygonsIn(const std::vector<GLfloat>& buffer, GLint count) {
  constexpr size_t kGiven = 11;
  std::vector<Polygon> polygons;
  const auto vertices = [&](size_t& at, size_t n) {
    Polygon polygon;
    for (size_t k = 0; k < n; ++k, at += kGiven) {
      polygon.insert(polygon.end(), &buffer[at], &buffer[at] + kVertexFloats);
    }
    polygons.push_back(polygon);
  };
  for (size_t at = 0; at < static_cast<size_t>(count);) {
    const auto token = static_cast<GLenum>(buffer[at++]);
    switch (token) {
      case GL_POLYGON_TOKEN: {
        const auto n = static_cast<size_t>(buffer[at++]);
        vertices(at, n);
        break;
      }
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        vertices(at, 2);
        break;
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN:
        vertices(at, 1);
        break;
      case GL_PASS_THROUGH_TOKEN:
        ++at;
        break;
      default:
        ADD_FAILURE() << "feedback token " << token;
        return polygons;
    }
  }
  return polygons;
}

// One frame of a run.
struct FrameRecord {
  std::vector<ParticleFields> Particles;
  bool Drawn = false;  // Polygons were recorded this frame
  std::vector<Polygon> Polygons;
};

// The view: tilted, turned, and far enough that the eye stands well away from every particle.
void setView() {
  glViewport(0, 0, kViewSide, kViewSide);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-60, 60, -60, 60, -200, 200);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, -2, -40);
  glRotatef(25, 1, 0, 0);
  glRotatef(-35, 0, 1, 0);
}

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    effets_ = std::make_unique<TEffets>(clock_);
    ASSERT_TRUE(effets_->PictureFailures.empty()) << "run from the project root";
  }

  EffectDescription read(const PathCase& c) {
    EffectDescription description;
    EffectFileError error;
    const std::string file = "Modeles/Effets/examples/paths.toml";
    EXPECT_TRUE(ReadEffectDescription(c.Text, file, description, error)) << error.Describe();
    EXPECT_TRUE(LoadEffectPictures(description, file, cache_, error)) << error.Describe();
    return description;
  }

  // The case run as the scene runs an effect key: the clock moves, the emitters make what is
  // due, the particles are drawn (into the feedback buffer) and updated.
  // Drawing false: the pass works everything out and draws nothing (TEffets::Drawing).
  std::vector<FrameRecord> run(const PathCase& c, uint32_t seed, bool drawing = true) {
    clock_.Set(0);
    effets_ = std::make_unique<TEffets>(clock_);
    effets_->Drawing = drawing ? 1 : 0;
    const EffectDescription effect = read(c);
    RandomSeed = seed;
    Emitters emitters(*effets_, clock_);
    emitters.Start(effect, VecMake(0, 0, 0), "F5");
    std::vector<GLfloat> buffer(kFeedbackFloats);
    std::vector<FrameRecord> frames;
    for (int f = 0; f < kFrames; ++f) {
      clock_.Advance(kSteps[static_cast<size_t>(f) % std::size(kSteps)]);
      emitters.Run();
      setView();
      glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
      glRenderMode(GL_FEEDBACK);
      effets_->UpdateAll();
      const GLint count = glRenderMode(GL_RENDER);
      EXPECT_GE(count, 0) << c.Name << ": the feedback buffer overflowed at frame " << f;
      FrameRecord frame;
      frame.Particles = liveFileParticles(*effets_);
      frame.Drawn = f % kDrawnEvery == 0;
      if (frame.Drawn) frame.Polygons = polygonsIn(buffer, count);
      frames.push_back(std::move(frame));
    }
    return frames;
  }

  HeadlessGl gl_{64, 64};
  ManualClock clock_{0};
  PictureCache cache_;
  std::unique_ptr<TEffets> effets_;
};

std::string recordPath(const PathCase& c) {
  return std::string(TP_PATHS_DIR) + "/" + c.Name + ".txt";
}

// The record's text: a line per frame, per particle and per polygon drawn.
void write(std::ostream& out, const std::vector<FrameRecord>& frames) {
  char line[160];
  for (size_t f = 0; f < frames.size(); ++f) {
    const FrameRecord& frame = frames[f];
    out << "frame " << f << ' ' << frame.Particles.size() << ' '
        << (frame.Drawn ? static_cast<long>(frame.Polygons.size()) : -1L) << '\n';
    for (const ParticleFields& p : frame.Particles) {
      if (p.Waiting) {
        out << "w\n";
        continue;
      }
      std::snprintf(line, sizeof line, "p %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", p.Age,
                    p.Position[0], p.Position[1], p.Position[2], p.Velocity[0], p.Velocity[1],
                    p.Velocity[2], p.Alpha, p.Spin);
      out << line;
    }
    for (const Polygon& polygon : frame.Polygons) {
      out << "g " << polygon.size() / kVertexFloats;
      for (size_t k = 0; k < polygon.size(); k += kVertexFloats) {
        const float* v = &polygon[k];
        std::snprintf(line, sizeof line, " %.3f %.3f %.7f %.5f %.5f %.5f %.5f %.5f %.5f", v[0],
                      v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        out << line;
      }
      out << '\n';
    }
  }
}

std::vector<FrameRecord> readRecord(std::istream& in) {
  std::vector<FrameRecord> frames;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "frame") {
      long index = 0, particles = 0, polygons = 0;
      words >> index >> particles >> polygons;
      frames.emplace_back();
      frames.back().Drawn = polygons >= 0;
    } else if (tag == "w" && !frames.empty()) {
      ParticleFields p;
      p.Waiting = true;
      frames.back().Particles.push_back(p);
    } else if (tag == "p" && !frames.empty()) {
      ParticleFields p;
      words >> p.Age >> p.Position[0] >> p.Position[1] >> p.Position[2] >> p.Velocity[0] >>
          p.Velocity[1] >> p.Velocity[2] >> p.Alpha >> p.Spin;
      frames.back().Particles.push_back(p);
    } else if (tag == "g" && !frames.empty()) {
      size_t n = 0;
      words >> n;
      Polygon polygon(n * kVertexFloats);
      for (float& value : polygon) words >> value;
      frames.back().Polygons.push_back(polygon);
    }
  }
  return frames;
}

bool near(double recorded, double now, double tolerance) {
  return std::fabs(recorded - now) <= tolerance;
}

bool nearPath(double recorded, double now) {
  return near(recorded, now, 1e-6 * std::max(1.0, std::fabs(recorded)));
}

// The first difference beyond the tolerances, said; empty when the run holds to the record.
std::string firstDifference(const std::vector<FrameRecord>& recorded,
                            const std::vector<FrameRecord>& now) {
  std::ostringstream said;
  if (recorded.size() != now.size()) {
    said << recorded.size() << " frames recorded, " << now.size() << " run";
    return said.str();
  }
  for (size_t f = 0; f < now.size(); ++f) {
    const FrameRecord& r = recorded[f];
    const FrameRecord& n = now[f];
    said << "frame " << f << ": ";
    if (r.Particles.size() != n.Particles.size()) {
      said << r.Particles.size() << " particles recorded, " << n.Particles.size() << " live";
      return said.str();
    }
    for (size_t i = 0; i < n.Particles.size(); ++i) {
      const ParticleFields& a = r.Particles[i];
      const ParticleFields& b = n.Particles[i];
      if (a.Waiting != b.Waiting) {
        said << "particle " << i << (a.Waiting ? " waited" : " had started") << " in the record";
        return said.str();
      }
      const struct {
        const char* name;
        double was, is;
      } fields[] = {{"age", a.Age, b.Age},
                    {"x", a.Position[0], b.Position[0]},
                    {"y", a.Position[1], b.Position[1]},
                    {"z", a.Position[2], b.Position[2]},
                    {"velocity x", a.Velocity[0], b.Velocity[0]},
                    {"velocity y", a.Velocity[1], b.Velocity[1]},
                    {"velocity z", a.Velocity[2], b.Velocity[2]},
                    {"alpha", a.Alpha, b.Alpha},
                    {"spin", a.Spin, b.Spin}};
      for (const auto& field : fields) {
        if (!a.Waiting && !nearPath(field.was, field.is)) {
          said.precision(12);
          said << "particle " << i << "'s " << field.name << " " << field.is << ", recorded "
               << field.was;
          return said.str();
        }
      }
    }
    if (r.Drawn != n.Drawn || r.Polygons.size() != n.Polygons.size()) {
      said << r.Polygons.size() << " polygons recorded, " << n.Polygons.size() << " drawn";
      return said.str();
    }
    constexpr const char* kNames[kVertexFloats] = {"window x", "window y", "depth", "red", "green",
                                                   "blue",     "alpha",    "s",     "t"};
    constexpr double kTolerances[kVertexFloats] = {0.01, 0.01, 1e-5, 1e-4, 1e-4,
                                                   1e-4, 1e-4, 1e-4, 1e-4};
    for (size_t k = 0; k < n.Polygons.size(); ++k) {
      const Polygon& a = r.Polygons[k];
      const Polygon& b = n.Polygons[k];
      if (a.size() != b.size()) {
        said << "polygon " << k << " has " << b.size() / kVertexFloats << " corners, recorded "
             << a.size() / kVertexFloats;
        return said.str();
      }
      for (size_t v = 0; v < b.size(); ++v) {
        const size_t field = v % kVertexFloats;
        if (!near(a[v], b[v], kTolerances[field])) {
          said << "polygon " << k << ", corner " << v / kVertexFloats << ": " << kNames[field]
               << " " << b[v] << ", recorded " << a[v];
          return said.str();
        }
      }
    }
    said.str("");
  }
  return {};
}

// Every case against its record; with TP_RECORD_PATHS=1, the record written anew instead.
TEST_F(PathsTest, EveryFieldFollowsItsRecordedPathFrameByFrame) {
  const char* recording = std::getenv("TP_RECORD_PATHS");
  const bool record = recording && std::string(recording) == "1";
  uint32_t seed = 1000;
  for (const PathCase& c : kCases) {
    const std::vector<FrameRecord> frames = run(c, ++seed);
    // Every case shows something and moves for a while: a record of nothing holds nothing.
    size_t drawn = 0, started = 0;
    for (const FrameRecord& frame : frames) {
      drawn += frame.Polygons.size();
      for (const ParticleFields& p : frame.Particles) started += p.Waiting ? 0 : 1;
    }
    EXPECT_GT(drawn, 10u) << c.Name;
    EXPECT_GT(started, 100u) << c.Name;
    if (record) {
      std::ofstream out(recordPath(c));
      write(out, frames);
      ASSERT_TRUE(out.good()) << recordPath(c);
      continue;
    }
    std::ifstream in(recordPath(c));
    ASSERT_TRUE(in) << recordPath(c) << " is missing: TP_RECORD_PATHS=1 writes it";
    // Through the text, as recorded: the same rounding of both sides.
    std::stringstream text;
    write(text, frames);
    const std::string difference = firstDifference(readRecord(in), readRecord(text));
    EXPECT_TRUE(difference.empty()) << c.Name << ": " << difference;
  }
}

// The engine benchmark's pass, which draws nothing, does the engine's whole work: the same paths
// frame by frame, and no vertex sent to the GL.
TEST_F(PathsTest, APassThatDrawsNothingMovesEveryParticleAlike) {
  uint32_t seed = 1000;
  for (const PathCase& c : kCases) {
    std::vector<FrameRecord> frames = run(c, ++seed, false);
    std::ifstream in(recordPath(c));
    ASSERT_TRUE(in) << recordPath(c) << " is missing: TP_RECORD_PATHS=1 writes it";
    std::vector<FrameRecord> recorded = readRecord(in);
    size_t vertices = 0;
    for (FrameRecord& frame : frames) {
      vertices += frame.Polygons.size();
      frame.Drawn = false;
    }
    EXPECT_EQ(vertices, 0u) << c.Name;
    for (FrameRecord& frame : recorded) {
      frame.Drawn = false;
      frame.Polygons.clear();
    }
    std::stringstream text;
    write(text, frames);
    const std::string difference = firstDifference(recorded, readRecord(text));
    EXPECT_TRUE(difference.empty()) << c.Name << ": " << difference;
  }
}

}  // namespace
