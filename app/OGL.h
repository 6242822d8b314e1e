// TOGL: the scene. It opens the one window, sets the fixed GL state and draws one frame
// each time the loop asks: two white outlined cubes seen by the orbit camera, the debug
// key x, the effects pass and an overlay projection.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/Camera.h"
#include "input/Inputs.h"
#include "particles/Effets.h"
#include "platform/WindowHost.h"
#include "services/Clock.h"

class EffectFiles;

class TOGL {
 public:
  // Opens the window and sets the fixed state. Returns null, having made no GL or GLUT
  // call, when the window cannot be opened; window.Error() then says why.
  // The clock drives the camera's ticks and the particle timers: one clock for the whole
  // scene, so that a hand-stepped clock steps both alike. The particle pictures load from
  // Modeles/Particules/ below the current directory.
  static std::unique_ptr<TOGL> Create(WindowHost& window, TInputs& inputs, const Clock& clock);
  ~TOGL();  // Destroy: camera first, then the effects manager
  TOGL(const TOGL&) = delete;
  TOGL& operator=(const TOGL&) = delete;

  void Frame();
  void SetProjection();
  void ResetModelView();
  void SetDepthTest();
  void Present();

  std::unique_ptr<TCamera> Camera;  // owned
  TInputs& Inputs;                  // borrowed from the entry
  std::unique_ptr<TEffets> Effets;  // owned
  uint8_t DebugMode = 0;            // 0 normal, 1 everything after the cubes drawn as outlines
  EffectFiles* Files = nullptr;     // borrowed; when set, F5 to F12 play the effects it reads

 private:
  TOGL(WindowHost& window, TInputs& inputs, const Clock& clock);
  void setFixedState();
  void drawCubes();
  void handleDebugKey();
  void effectsPass();
  void playEffectFiles(const TVecteur& origin);
  void setOverlay();

  WindowHost& window_;  // borrowed
  const Clock& clock_;  // borrowed
};
