// The keys that let an effect be looked at closely: pause, step forward and back, back to the
// start, speed, replay, loop, clear, the heads-up display and a screenshot. The scene reads
// them after its effect keys and before the particles are animated, so a replay or a step
// shows in the same frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "app/Hud.h"
#include "app/LastEffect.h"
#include "effects/Emitter.h"
#include "input/Clavier.h"
#include "particles/Effets.h"
#include "services/PlaybackClock.h"

class Controls {
 public:
  // Key codes of the key table: Space is its character, the arrows are in the navigation
  // block, the letters count only with no modifier, as x does.
  static constexpr int32_t kPauseKey = ' ';
  static constexpr int32_t kStepKey = 262;    // Right
  static constexpr int32_t kBackKey = 260;    // Left
  static constexpr int32_t kStartKey = 259;   // Home
  static constexpr int32_t kFasterKey = 261;  // Up
  static constexpr int32_t kSlowerKey = 263;  // Down
  static constexpr int32_t kReplayKey = 'r';
  static constexpr int32_t kLoopKey = 'l';
  static constexpr int32_t kClearKey = 'c';
  static constexpr int32_t kHudKey = 'h';
  static constexpr int32_t kScreenshotKey = 'p';
  static constexpr double kStepSeconds = 1.0 / 60;  // one frame at 60 frames a second
  static constexpr int kFramesPerSecond = 60;

  // The frame of the last effect being shown: its playback time since the spawn, in frames of
  // kStepSeconds, to the nearest; never below 0.
  static long FrameOf(double secondsSinceSpawn);

  Controls(PlaybackClock& playback, LastEffect& last, TEffets& effets, Hud& hud)
      : playback_(playback), last_(last), effets_(effets), hud_(hud) {}

  void Update(const TClavier& keys);

  // True once after p went down: the scene saves the finished frame.
  bool TakeScreenshotRequest();
  bool ScreenshotAsked() const { return screenshotAsked_; }  // and not taken yet

  bool Looping = false;  // l: the last effect starts again whenever no particle is left
  // Effects still to make particles over time: l waits for them too. None when not set.
  std::function<size_t()> Emitting;
  // The emitters of the effect files, borrowed: Home and Left replay the last effect alone
  // through them, frame by frame as a filmstrip makes it. None when null.
  Emitters* Emission = nullptr;

 private:
  void rewindTo(long frame);

  PlaybackClock& playback_;  // the four are borrowed from the scene
  LastEffect& last_;
  TEffets& effets_;
  Hud& hud_;
  bool screenshotAsked_ = false;
};
