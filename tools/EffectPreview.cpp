// Renders the four effects off screen, as the scene shows them from its starting camera, on
// a hand-stepped clock at 60 frames a second, and writes one picture per effect and moment:
// a quick way to judge the particle pictures without a window.
//
//   effect_preview [output folder]      (default: out/preview; run from the source tree)

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "maths/Numeric.h"
#include "particles/Effets.h"
#include "platform/HeadlessGl.h"
#include "services/Clock.h"
#include "tools/PngWriter.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The two white outlined cubes standing on the origin, edges only.
void cubes() {
  glColor3f(1, 1, 1);
  // Half a side is 0.5, so the cube centred at 0.5 spans heights 0 to 1, and the one at 1.3 spans
  // 0.8 to 1.8.
  for (float centre : {0.5f, 1.3f}) {
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
      for (int a : {-1, 1}) {
        for (int b : {-1, 1}) {
          float p[3], q[3];
          // The edge runs along axis and the four sign pairs place it, which gives 3 x 4 = 12
          // edges; % 3 wraps round, so for axis 2 the other two are 0 and 1.
          p[axis] = -0.5f, q[axis] = 0.5f;
          p[(axis + 1) % 3] = q[(axis + 1) % 3] = 0.5f * a;
          p[(axis + 2) % 3] = q[(axis + 2) % 3] = 0.5f * b;
          glVertex3f(p[0], p[1] + centre, p[2]);
          glVertex3f(q[0], q[1] + centre, q[2]);
        }
      }
    }
    glEnd();
  }
}

void startFrame() {
  glClearColor(0.5f, 0.5f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, static_cast<double>(kWidth) / kHeight, 0.1, 1000000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The eye stays 30 from the origin: pitch 40 puts it 19.3 up and 23.0 out, and yaw 20 splits the
  // 23.0 into x 7.9 and z 21.6.
  const double pitch = ToRadians(40), yaw = ToRadians(20), r = 30 * std::cos(pitch);
  gluLookAt(std::sin(yaw) * r, 30 * std::sin(pitch), std::cos(yaw) * r, 0, 0, 0, 0, 1, 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  cubes();
}

bool preview(const HeadlessGl& gl, const std::filesystem::path& folder, const std::string& name,
             const std::function<void(TEffets&)>& spawn, std::initializer_list<double> moments) {
  ManualClock clock(0);
  TEffets effets(clock);
  // Set again for each effect, so the state an earlier one left in this global does not carry
  // over.
  RandomSeed = 2024;
  spawn(effets);
  for (double moment : moments) {
    // The clock only moves forward, so moments must be in rising order. The small margin absorbs
    // rounding in the summed steps: 0.1 s is 6 steps, and a sum just under 0.1 would otherwise
    // cost a seventh.
    while (clock.Now() < moment - 1e-9) {
      clock.Advance(1.0 / 60);
      startFrame();
      effets.UpdateAll();
    }
    char file[64];
    // Hundredths of a second, rounded: f3_burst at 1.5 becomes f3_burst_150.png.
    std::snprintf(file, sizeof file, "%s_%03d.png", name.c_str(),
                  static_cast<int>(std::lround(moment * 100)));
    std::string error;
    if (!WritePng((folder / file).string(), kWidth, kHeight, gl.ReadAll(), error)) {
      std::fprintf(stderr, "effect_preview: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "out/preview";
  std::filesystem::create_directories(folder);
  HeadlessGl gl(kWidth, kHeight);
  if (!gl.ok()) {
    std::fprintf(stderr, "effect_preview: %s\n", gl.error().c_str());
    return 1;
  }
  const TVecteur origin = VecFromInts(0, 0, 0);
  // The chain stops at the first picture that cannot be written, and the effects after it are not
  // run.
  const bool ok = preview(gl, folder, "f1_number",
                          [&](TEffets& e) { e.SpawnNumber(47, origin, VecMake(0.8L, 0.3L, 0.1L)); },
                          {0.1, 0.3, 0.6}) &&
                  preview(gl, folder, "f2_miss",
                          [&](TEffets& e) { e.SpawnNumber(-3, origin, VecMake(0.2L, 0.8L, 0.1L)); },
                          {0.1, 0.3}) &&
                  preview(gl, folder, "f3_burst", [&](TEffets& e) { e.SpawnBurst(origin); },
                          {0.2, 0.5, 0.9, 1.5}) &&
                  preview(gl, folder, "f4_sparkle", [&](TEffets& e) { e.SpawnSparkle(origin); },
                          {0.5, 1.0, 1.6, 2.5});
  if (!ok) return 1;
  std::printf("effect_preview: pictures written to %s\n", folder.c_str());
  return 0;
}
