#include "app/Controls.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

bool pressed(const TClavier& keys, int32_t code) {
  return keys.KeyState(code) == 1;
}

int32_t particleCount(const TEffets& effets) {
  const EffetsCounts counts = effets.Counts();
  return counts.Started + counts.Waiting;
}

}  // namespace

void Controls::Update(const TClavier& keys) {
  if (pressed(keys, kPauseKey)) {
    if (playback_.Paused()) {
      playback_.Resume();
    } else {
      playback_.Pause();
    }
  }
  if (pressed(keys, kStepKey) && playback_.Paused()) playback_.Step(kStepSeconds);
  if (pressed(keys, kBackKey) && playback_.Paused() && !last_.Empty()) {
    const long frame = FrameOf(playback_.Now() - last_.SpawnTime());
    if (frame > 0) rewindTo(frame - 1);
  }
  if (pressed(keys, kStartKey) && !last_.Empty()) rewindTo(0);
  if (pressed(keys, kFasterKey)) playback_.SetSpeed(playback_.Speed() * 2);
  if (pressed(keys, kSlowerKey)) playback_.SetSpeed(playback_.Speed() / 2);
  if (pressed(keys, kReplayKey)) last_.Replay();
  if (pressed(keys, kLoopKey)) Looping = !Looping;
  if (pressed(keys, kClearKey)) {
    effets_.Clear();
    Looping = false;  // or the loop would bring the effect straight back
  }
  if (pressed(keys, kHudKey)) hud_.Shown = !hud_.Shown;
  if (pressed(keys, kScreenshotKey)) screenshotAsked_ = true;
  // The last particle went in an earlier pass, so a looped effect leaves one empty frame.
  if (Looping && particleCount(effets_) == 0 && !(Emitting && Emitting() > 0)) last_.Replay();
}

bool Controls::TakeScreenshotRequest() {
  const bool asked = screenshotAsked_;
  screenshotAsked_ = false;
  return asked;
}

long Controls::FrameOf(double secondsSinceSpawn) {
  return std::max(0L, std::lround(secondsSinceSpawn * kFramesPerSecond));
}

// The last effect alone, played again from its spawn with its noted draws on a clock held at
// exactly k / 60 s for frame k, the clock of a filmstrip, so frame n is what the filmstrip
// shows at n / 60 s. The frames before n are run with every write of the GL masked off, each
// with its emission first, as the scene runs it; the scene's own pass after this one draws
// frame n. Every other emission ends with the particles it made.
void Controls::rewindTo(long frame) {
  if (Emission) Emission->StopAll();
  effets_.Clear();
  playback_.HoldAt(0);
  last_.Replay();
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthFunc(GL_NEVER);  // a debug quad would otherwise write depth
  glStencilMask(0);
  for (long k = 0; k < frame; ++k) {
    playback_.HoldAt(static_cast<double>(k) / kFramesPerSecond);
    if (Emission) Emission->Run();
    effets_.UpdateAll();
  }
  glPopAttrib();
  playback_.HoldAt(static_cast<double>(frame) / kFramesPerSecond);
}
