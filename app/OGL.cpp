#include "app/OGL.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/EffectFiles.h"
#include "app/FileGroups.h"
#include "app/Inspector.h"
#include "app/Screenshot.h"
#include "app/UnitCube.h"
#include "effects/EffectRecipe.h"
#include "effects/GroupChoice.h"
#include "maths/Numeric.h"
#include "maths/Vecteur.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr char kTitle[] = "Test Particules";
constexpr int32_t kDebugKey = 'x';
constexpr int32_t kOverdrawKey = 'o';
constexpr int32_t kBackgroundKey = 'b';
constexpr int32_t kFrameKey = 'f';
constexpr int32_t kF1 = 1;
constexpr int32_t kF2 = 2;
constexpr int32_t kF3 = 3;
constexpr int32_t kF4 = 4;

// Tenths: a random colour component drawn as a whole number of tenths.
long double randomTenths(int32_t low, int32_t high) {
  return static_cast<long double>(RandomBetween(low, high)) / 10;
}

// The number lies in -20 to 98 (the upper bound is never drawn); 0 or less shows the miss
// word. The colour is drawn first, red, green, blue, then the number.
void spawnRandomNumber(TEffets& effets, const TVecteur& origin, int32_t redLow, int32_t greenLow) {
  const long double red = randomTenths(redLow, redLow + 5);
  const long double green = randomTenths(greenLow, greenLow + 5);
  const long double blue = randomTenths(0, 2);
  const int32_t number = RandomBetween(-20, 99);
  effets.SpawnNumber(number, origin, VecMake(red, green, blue));
}

// GLUT's bitmap font (the display's text) wants glutInit, and glutInit ends the process when
// it cannot reach a display, so it runs once the window is open, and only once per process.
void initGlutOnce() {
  if (glutGet(GLUT_INIT_STATE)) return;
  int argc = 1;
  char name[] = "testparticules";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
}

}  // namespace

// The faces of a cube of side 1 centred on the origin, each with its outward normal and its
// corners counter-clockwise seen from outside.
void DrawUnitCube() {
  static constexpr GLfloat kNormals[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                             {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  static constexpr GLfloat h = 0.5f;
  static constexpr GLfloat kCorners[6][4][3] = {
      {{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}},
      {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}},
      {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}},
      {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}},
      {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},
      {{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}},
  };
  glBegin(GL_QUADS);
  for (int face = 0; face < 6; ++face) {
    glNormal3fv(kNormals[face]);
    for (int corner = 0; corner < 4; ++corner) glVertex3fv(kCorners[face][corner]);
  }
  glEnd();
}

std::unique_ptr<TOGL> TOGL::Create(WindowHost& window, TInputs& inputs, const Clock& clock) {
  if (!window.Open(kWidth, kHeight, kTitle)) return nullptr;
  initGlutOnce();
  return std::unique_ptr<TOGL>(new TOGL(window, inputs, clock));
}

TOGL::TOGL(WindowHost& window, TInputs& inputs, const Clock& clock)
    : Inputs(inputs),
      Playback(clock),
      LastSpawn(Playback),
      window_(window),
      clock_(clock),
      aspect_(static_cast<long double>(kWidth) / static_cast<long double>(kHeight)) {
  setFixedState();
  SetProjection();
  ResetModelView();
  Camera = std::make_unique<TCamera>(Inputs, clock_);
  Effets = std::make_unique<TEffets>(Playback);  // loads and uploads its pictures: needs GL
  UseDrawingBudget(*Effets);
  Emission = std::make_unique<Emitters>(*Effets, Playback);
  Keys = std::make_unique<Controls>(Playback, LastSpawn, *Effets, Display);
  Keys->Emitting = [this] { return Emission->Count(); };
  Keys->Emission = Emission.get();
  DebugMode = 0;
}

// The effects manager goes after the camera, while the window and its GL context still
// exist, so that its textures are deleted on a live context.
TOGL::~TOGL() {
  Keys.reset();
  Camera.reset();
  Emission.reset();
  Effets.reset();
}

void TOGL::setFixedState() {
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClearDepth(1.0);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The viewport and the aspect ratio follow the framebuffer, so that a resized window shows
// the whole picture undistorted and centred. A framebuffer with no area (a minimised window)
// keeps the last viewport and aspect ratio: a height of 0 would give an infinite aspect.
void TOGL::SetProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  int width = 0;
  int height = 0;
  window_.GetFramebufferSize(width, height);
  if (width > 0 && height > 0) {
    glViewport(0, 0, width, height);
    aspect_ = static_cast<long double>(width) / static_cast<long double>(height);
  }
  gluPerspective(45.0, static_cast<double>(aspect_), 0.1, 1000000.0);
}

void TOGL::ResetModelView() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void TOGL::SetDepthTest() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
}

void TOGL::Present() {
  window_.SwapBuffers();
  glFlush();
  window_.PollEvents();
}

// Always outlines, whatever the debug mode; the second cube overlaps the first by 0.2. Each
// cube is six quads, so line mode shows its twelve edges and no diagonal (a solid cube made
// of triangles would show one across every face).
void TOGL::drawCubes() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glPushMatrix();
  glColor3f(1, 1, 1);
  glTranslatef(0, 0.5f, 0);
  DrawUnitCube();
  glTranslatef(0, 0.8f, 0);
  DrawUnitCube();
  glPopMatrix();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Read before the frame's clear, which the background decides.
void TOGL::handleViewKeys() {
  if (Inputs.Clavier->KeyState(kOverdrawKey) == 1) Overdraw = !Overdraw;
  if (Inputs.Clavier->KeyState(kBackgroundKey) == 1) Shown = NextBackground(Shown);
  if (Inputs.Clavier->KeyState(kFrameKey) == 1)
    Framing.Toggle(*Camera, *Effets, static_cast<double>(aspect_));
  if (Panel && Inputs.Clavier->KeyState(Inspector::kKey) == 1) Panel->Toggle();
}

// The counts of the quads just drawn into the stencil buffer, then their colours over the
// scene, then the cubes again over those, so the picture keeps its bearings.
void TOGL::showOverdraw() {
  int width = 0;
  int height = 0;
  window_.GetFramebufferSize(width, height);
  Layers = overdraw_.Measure(width, height);
  overdraw_.Paint();
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_DEPTH_TEST);
  drawCubes();
  glPopAttrib();
}

void TOGL::handleDebugKey() {
  if (Inputs.Clavier->KeyState(kDebugKey) == 1) DebugMode ^= 1;
  glPolygonMode(GL_FRONT_AND_BACK, DebugMode != 0 ? GL_LINE : GL_FILL);
}

void TOGL::spawn(const char* name, std::function<void()> spawner) {
  LastSpawn.Spawn(name, std::move(spawner));
}

// The debug flag goes over every frame, changed or not, before this frame's spawns, so an x
// pressed with F1 gives debug particles at once. Each key fires on its own counter of exactly
// 1, so several can fire in one frame, in the order F1 to F4, and holding one fires it once.
// The playback keys come after the spawns and before the particles move, so a replay or a
// step shows in this very frame.
void TOGL::effectsPass() {
  const bool fenced = Display.Shown;
  if (fenced) glFinish();  // what was drawn before is not the pass's work
  const auto start = std::chrono::steady_clock::now();
  const TVecteur origin = VecFromInts(0, 0, 0);
  Effets->SetDebug(DebugMode);
  Effets->Overdraw = Overdraw ? 1 : 0;
  const TClavier& keys = *Inputs.Clavier;
  TEffets& effets = *Effets;
  if (keys.KeyState(kF1) == 1) {
    spawn("F1 number", [&effets, origin] { spawnRandomNumber(effets, origin, 5, 0); });
  }
  if (keys.KeyState(kF2) == 1) {
    spawn("F2 number", [&effets, origin] { spawnRandomNumber(effets, origin, 0, 5); });
  }
  if (keys.KeyState(kF3) == 1) spawn("F3 burst", [&effets, origin] { effets.SpawnBurst(origin); });
  if (keys.KeyState(kF4) == 1) {
    spawn("F4 sparkle", [&effets, origin] { effets.SpawnSparkle(origin); });
  }
  if (Files) playEffectFiles(origin);
  Keys->Update(keys);
  runEmitters();
  Effets->UpdateAll();
  if (fenced) glFinish();  // the GL work the pass caused, done
  effectsSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Display.SetStatus("drawing budget", DrawingBudgetLine(Effets->LastPass), true);
}

void UseDrawingBudget(TEffets& effets) {
  effets.MostAddedDrawn = kMostFileParticlesDrawn;
  effets.MostAddedWindows = kMostFileWindowsDrawn;
}

void DrawDrawingBudgetLine(const TEffets::PassFigures& figures) {
  const std::string cut = DrawingBudgetLine(figures);
  if (!cut.empty()) DrawShadowedText(8, 20, cut, 1, 0.7f, 0.2f);
}

std::string DrawingBudgetLine(const TEffets::PassFigures& figures) {
  if (figures.Drawn >= figures.Added) return {};
  return "drawn " + WithThousands(figures.Drawn) + " of " + WithThousands(figures.Added) +
         " file particles: over the drawing budget";
}

std::string WithThousands(int64_t number) {
  const std::string digits = std::to_string(number < 0 ? -number : number);
  std::string text = number < 0 ? "-" : "";
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) text += ',';
    text += digits[k];
  }
  return text;
}

// After the four built-in keys and in the same way: files saved since the last frame are read
// first, so a key pressed in this frame plays what is on disk now. A replay or a loop of a file's
// effect plays the key's version at that moment, so the next loop shows the latest save. What
// is wrong with a file stays on the display until it is mended.
void TOGL::playEffectFiles(const TVecteur& origin) {
  Files->Refresh();
  for (int32_t key = EffectFiles::kFirstKey; key <= EffectFiles::kLastKey; ++key) {
    Display.SetStatus(Files->FileOf(key), Files->Problem(key), true);
    const std::string name = EffectFiles::KeyName(key);
    const GroupChoice* choice = Panel ? Panel->ChoiceOf(key) : nullptr;
    Display.SetStatus("groups of " + name, choice && choice->Any()
                                               ? name + " plays " + choice->Describe() +
                                                     " (the inspector's solo and mute)"
                                               : "");
    if (!Files->Effect(key)) Emission->StopNamed(name);  // its file is gone: as its key would
    if (Inputs.Clavier->KeyState(key) != 1 || !Files->Effect(key)) continue;
    if (Emission->Looping(name)) {  // a looping effect's key stops it
      Emission->Stop(name);
      continue;
    }
    if (Panel) Panel->NotePress(key, RandomSeed);
    LastSpawn.Spawn(name + " " + Files->FileOf(key), [this, key, name, origin] {
      if (const EffectDescription* effect = Files->Effect(key))
        startFile(key, *effect, origin, name);
    });
  }
  if (Panel) replayForPanel(origin);
}

// The groups the panel's solo and mute leave to the key, or all of them, counted at the key's
// places so that the figures of the files playing stay apart.
void TOGL::startFile(int32_t key, const EffectDescription& effect, const TVecteur& origin,
                     const std::string& name) {
  const GroupChoice* choice = Panel ? Panel->ChoiceOf(key) : nullptr;
  if (choice && choice->Any()) {
    Emission->Start(PlacedForKey(ChosenGroups(effect, *choice), key), origin, name);
  } else {
    Emission->Start(PlacedForKey(effect, key), origin, name);
  }
}

// A change made in the panel, read back by the Refresh above, plays alone: the particles and
// emissions of before go, and the key's effect starts from the seed of its last press, so
// that what differs is what the change did. A change that names a picture still being read
// plays once it binds. The generator is put back as a replay leaves it.
void TOGL::replayForPanel(const TVecteur& origin) {
  const std::optional<InspectorReplay> replay =
      panelReplay_.Next(Panel->TakeReplay(RandomSeed), Files->KeyBeingBound());
  if (!replay || !Files->Effect(replay->Key)) return;
  Effets->Clear();
  Emission->StopAll();
  const int32_t key = replay->Key;
  const std::string name = EffectFiles::KeyName(key);
  const uint32_t resume = RandomSeed;
  RandomSeed = replay->Seed;
  LastSpawn.Spawn(name + " " + Files->FileOf(key), [this, key, name, origin] {
    if (const EffectDescription* effect = Files->Effect(key)) startFile(key, *effect, origin, name);
  });
  RandomSeed = resume;
}

// After the playback keys, so that a step moves the emission as it moves the particles, and c
// ends every emission along with the particles.
void TOGL::runEmitters() {
  if (Inputs.Clavier->KeyState(Controls::kClearKey) == 1) Emission->StopAll();
  Emission->Run();
}

// With the display off, a drawing cut short still says so on a line of its own.
void TOGL::drawHud() {
  if (!Display.Shown) {
    DrawDrawingBudgetLine(Effets->LastPass);
    return;
  }
  Display.Draw(Facts());
}

HudFacts TOGL::Facts() const {
  HudFacts facts;
  facts.Counts = Effets->Counts();
  facts.Paused = Playback.Paused();
  facts.Speed = Playback.Speed();
  facts.Looping = Keys->Looping;
  facts.FrameSeconds = times_.MeanFrame();
  facts.EffectsSeconds = times_.MeanEffects();
  facts.LastEffect = LastSpawn.Name();
  facts.LastSeed = LastSpawn.Seed();
  facts.EffectSeconds = Playback.Now() - LastSpawn.SpawnTime();
  facts.Shown = Shown;
  facts.Overdraw = Overdraw;
  facts.Layers = Layers;
  facts.CameraDistance = static_cast<double>(Camera->Distance);
  facts.Framed = Framing.Framed();
  facts.Emitting = Emission->Lines();
  facts.Groups = Effets->LastGroups;
  facts.Fenced = timesFenced_;
  return facts;
}

// Over the display, so that a screenshot (p) shows it.
void TOGL::drawPanel() {
  if (!Panel || !Panel->Shown()) return;
  InspectorFacts facts;
  facts.Files = Files;
  facts.Emitting = Emission->Lines();
  const EffetsCounts counts = Effets->Counts();
  facts.LiveParticles = counts.Started + counts.Waiting;
  facts.Groups = &Effets->LastGroups;
  facts.KeepText = Keys->ScreenshotAsked();  // its text goes beside the picture
  Panel->Draw(facts);
}

// The path goes to stdout so that a script can pick the picture up; a failure is said on
// stderr and the program goes on.
void TOGL::saveScreenshotIfAsked() {
  if (!Keys->TakeScreenshotRequest()) return;
  int width = 0;
  int height = 0;
  window_.GetSize(width, height);
  std::filesystem::path path;
  std::string error;
  if (SaveScreenshot(ScreenshotFolder, width, height, path, error)) {
    saveShownText(path);
    std::printf("%s\n", path.string().c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "Test Particules: cannot save the screenshot: %s\n", error.c_str());
  }
}

// The display's lines and the panel's text, as the picture shows them, in a text file of the
// picture's name, for a script or a person to read the figures from; none when neither shows.
void TOGL::saveShownText(const std::filesystem::path& picture) {
  std::string text;
  if (Display.Shown) {
    for (const std::string& line : Display.DrawnLines(Facts())) text += line + "\n";
  }
  if (Panel && Panel->Shown()) text += Panel->LastText() + "\n";
  if (text.empty()) return;
  std::filesystem::path path = picture;
  path.replace_extension(".txt");
  std::FILE* file = std::fopen(path.string().c_str(), "w");
  const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                       std::fflush(file) == 0;
  if (file) std::fclose(file);
  if (!written) {
    std::fprintf(stderr, "Test Particules: cannot save %s: %s\n", path.string().c_str(),
                 std::strerror(errno));
  }
}

// Fixed at 1024 x 768 whatever the window size; only the heads-up display draws in it.
void TOGL::setOverlay() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, kWidth, kHeight, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void TOGL::Frame() {
  const auto start = std::chrono::steady_clock::now();
  if (framed_) {
    times_.Add(std::chrono::duration<double>(start - frameStart_).count(), effectsSeconds_);
  }
  if (Display.Shown != timesFenced_) {  // the last pass was measured the other way
    times_ = FrameTimes();
    timesFenced_ = Display.Shown;
  }
  framed_ = true;
  frameStart_ = start;
  handleViewKeys();
  ClearToBackground(Shown);
  SetProjection();
  ResetModelView();
  Camera->Update();
  SetDepthTest();
  if (CubesShown) drawCubes();
  handleDebugKey();
  effectsPass();  // the polygon mode set above holds for the particles too
  if (Overdraw) showOverdraw();
  setOverlay();
  if (Overdraw) DrawOverdrawLegend(Layers, OverdrawCountedLine(Effets->LastGroups));
  drawHud();
  drawPanel();
  saveScreenshotIfAsked();  // the finished frame, before the swap leaves the buffer undefined
  Present();
}
