#include "app/Controls.h"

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
  if (pressed(keys, kFasterKey)) playback_.SetSpeed(playback_.Speed() * 2);
  if (pressed(keys, kSlowerKey)) playback_.SetSpeed(playback_.Speed() / 2);
  if (pressed(keys, kReplayKey)) last_.Replay();
  if (pressed(keys, kLoopKey)) Looping = !Looping;
  if (pressed(keys, kClearKey)) effets_.Clear();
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
