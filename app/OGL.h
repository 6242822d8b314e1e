// TOGL: the scene. It opens the one window, sets the fixed GL state and draws one frame
// each time the loop asks: the background, two white outlined cubes seen by the orbit camera,
// the debug key x, the effects pass (or the overdraw view, key o) and an overlay projection.
// The particles run on a playback clock of their own that the controls pause, step and scale;
// the heads-up display and the overdraw view's legend are the overlay's drawing.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Controls.h"
#include "app/Hud.h"
#include "app/LastEffect.h"
#include "app/PanelReplay.h"
#include "app/ParticleFraming.h"
#include "app/Views.h"
#include "camera/Camera.h"
#include "effects/Emitter.h"
#include "input/Inputs.h"
#include "particles/Effets.h"
#include "platform/WindowHost.h"
#include "services/Clock.h"
#include "services/PlaybackClock.h"

class EffectFiles;
class Inspector;

// The most particles of effect files drawn in a frame, a fifth of the 20,000 the emitters and a
// file may keep alive: it bounds the cost a frame of many small quads. The built-in effects
// never come near it.
constexpr int32_t kMostFileParticlesDrawn = 4000;
// The most pixels they may cover in a frame, in windows. A window's worth of alpha-blended
// pixels costs this software renderer 13 to 17 ms on a loaded machine (bench/window-quads.toml)
// and was seen at 28 ms: 12 windows keep a frame, and Escape and c, within 0.4 s there.
constexpr long double kMostFileWindowsDrawn = 12;

// Holds the manager's file particles to the window's drawing budget (the two bounds above).
void UseDrawingBudget(TEffets& effets);

// "drawn 4,000 of 20,000 file particles: over the drawing budget", or "" when nothing was cut.
std::string DrawingBudgetLine(const TEffets::PassFigures& figures);
// That line at the window's top left, as the window shows it while the display is hidden.
void DrawDrawingBudgetLine(const TEffets::PassFigures& figures);
std::string WithThousands(int64_t number);  // 20000 -> "20,000"

class TOGL {
 public:
  // Opens the window and sets the fixed state. Returns null, having made no GL or GLUT
  // call, when the window cannot be opened; window.Error() then says why.
  // The clock drives the camera's ticks and, through the playback clock, the particle
  // timers: a hand-stepped clock steps both alike, and untouched the playback clock reads
  // exactly what it reads. The particle pictures load from Modeles/Particules/ below the
  // current directory.
  static std::unique_ptr<TOGL> Create(WindowHost& window, TInputs& inputs, const Clock& clock);
  ~TOGL();  // Destroy: camera first, then the effects manager
  TOGL(const TOGL&) = delete;
  TOGL& operator=(const TOGL&) = delete;

  void Frame();
  HudFacts Facts() const;  // what the display shows now
  void SetProjection();
  void ResetModelView();
  void SetDepthTest();
  void Present();

  std::unique_ptr<TCamera> Camera;  // owned
  TInputs& Inputs;                  // borrowed from the entry
  std::unique_ptr<TEffets> Effets;  // owned
  uint8_t DebugMode = 0;            // 0 normal, 1 everything after the cubes drawn as outlines
  EffectFiles* Files = nullptr;     // borrowed; when set, F5 to F12 play the effects it reads
  bool CubesShown = true;           // false only off screen: a baked sheet shows the effect alone
  Inspector* Panel = nullptr;       // borrowed; when set, i opens and closes it

  // The effect files that emit over time or loop; F5 to F12 start them and c stops them.
  std::unique_ptr<Emitters> Emission;

  PlaybackClock Playback;          // the particles' clock: the scene's, paused, stepped or scaled
  LastEffect LastSpawn;            // every spawn goes through it, so r and l can replay it
  Hud Display;                     // off until h
  std::unique_ptr<Controls> Keys;  // Space, arrows, Home, r, l, c, h and p
  std::string ScreenshotFolder = "out";  // below the current directory
  Background Shown = Background::Grey;   // b goes through them; a filmstrip sets it
  bool Overdraw = false;                 // o: the overdraw view
  OverdrawFigures Layers;                // measured on the last frame drawn with it
  ParticleFraming Framing;               // f: the camera on the live particles, and back

 private:
  TOGL(WindowHost& window, TInputs& inputs, const Clock& clock);
  void setFixedState();
  void drawCubes();
  void handleDebugKey();
  void handleViewKeys();
  void showOverdraw();
  void effectsPass();
  void playEffectFiles(const TVecteur& origin);
  void runEmitters();
  void setOverlay();
  void spawn(const char* name, std::function<void()> spawner);
  void drawHud();
  void drawPanel();
  void replayForPanel(const TVecteur& origin);
  void startFile(int32_t key, const EffectDescription& effect, const TVecteur& origin,
                 const std::string& name);
  void saveScreenshotIfAsked();
  void saveShownText(const std::filesystem::path& picture);

  WindowHost& window_;  // borrowed
  const Clock& clock_;  // borrowed
  // Wall time, whatever clock the scene runs on: what the frames and the passes cost. While the
  // display is shown, the effects pass is fenced by glFinish on both sides, so that it counts
  // the GL work it causes and nothing drawn before it; the means start again when it shows.
  FrameTimes times_;
  OverdrawView overdraw_;
  bool framed_ = false;                               // a frame has started before this one
  std::chrono::steady_clock::time_point frameStart_;  // the previous frame's start
  double effectsSeconds_ = 0;                         // the latest effects pass
  bool timesFenced_ = false;        // the passes in times_ were fenced (the display was shown)
  long double aspect_;              // width over height of the last framebuffer that had an area
  ReplayAfterBinding panelReplay_;  // the panel's replay, while its key is being bound
};
