#include "services/PlaybackClock.h"

#include <algorithm>

// At speed 1 the reading is the source minus a lag, not a start plus the source's progress:
// with no lag that is the source's own value, bit for bit.
double PlaybackClock::Now() const {
  if (paused_) return held_;
  const double source = source_.Now();
  if (speed_ == 1) return source - lag_;
  return startPlayback_ + (source - startSource_) * speed_;
}

void PlaybackClock::restartFrom(double now) {
  const double source = source_.Now();
  lag_ = source - now;
  startPlayback_ = now;
  startSource_ = source;
}

void PlaybackClock::Pause() {
  if (paused_) return;
  held_ = Now();
  paused_ = true;
}

void PlaybackClock::Resume() {
  if (!paused_) return;
  paused_ = false;
  restartFrom(held_);
}

void PlaybackClock::Step(double seconds) {
  if (paused_) {
    held_ += seconds;
  } else {
    restartFrom(Now() + seconds);
  }
}

void PlaybackClock::HoldAt(double seconds) {
  paused_ = true;
  held_ = seconds;
}

void PlaybackClock::SetSpeed(double speed) {
  const double clamped = std::clamp(speed, kMinSpeed, kMaxSpeed);
  if (clamped == speed_) return;
  if (!paused_) restartFrom(Now());
  speed_ = clamped;
}
