// The clock the particles run on: derived from another clock (the window's), it can be
// paused, stepped by hand and run faster or slower. Played at speed 1 and never paused or
// stepped, it reads exactly what its source reads, so effects keep their timing.
#pragma once

#include "services/Clock.h"

class PlaybackClock final : public Clock {
 public:
  static constexpr double kMinSpeed = 1.0 / 16;
  static constexpr double kMaxSpeed = 4;

  explicit PlaybackClock(const Clock& source) : source_(source) {}
  double Now() const override;

  void Pause();
  void Resume();
  bool Paused() const { return paused_; }

  // Moves the reading forward by this many seconds at once, paused or not.
  void Step(double seconds);

  // Pauses with the reading at exactly this time, earlier or later than now: for playing an
  // effect again from its start on a clock stepped by hand.
  void HoldAt(double seconds);

  // Seconds of playback per second of the source, clamped to kMinSpeed..kMaxSpeed.
  void SetSpeed(double speed);
  double Speed() const { return speed_; }

 private:
  // From here on, the reading continues from playback time `now`.
  void restartFrom(double now);

  const Clock& source_;  // borrowed; outlives this clock
  bool paused_ = false;
  double speed_ = 1;
  double held_ = 0;           // the reading while paused
  double lag_ = 0;            // at speed 1: source minus playback, exactly 0 until a change
  double startPlayback_ = 0;  // at other speeds: the playback time at startSource_
  double startSource_ = 0;
};
