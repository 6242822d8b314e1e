// A source of seconds. The particle timers and the camera read time only through this, so a
// test, a benchmark or a filmstrip can run the whole engine on a clock stepped by hand.
#pragma once

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;  // seconds from an arbitrary origin, never decreasing
};

// The process's monotonic clock.
class SteadyClock final : public Clock {
 public:
  double Now() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0) : now_(start) {}
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  void Set(double seconds) { now_ = seconds; }

 private:
  double now_;
};

// A clock that reads its source only when latched, so every reader between two latches
// sees the same instant. The particle engine latches once per pass: timers started in one
// pass then stay in step for good, and the several readings of one update agree.
class LatchedClock final : public Clock {
 public:
  explicit LatchedClock(const Clock& source) : source_(source), now_(source.Now()) {}
  double Now() const override { return now_; }
  void Latch() { now_ = source_.Now(); }

 private:
  const Clock& source_;  // borrowed; outlives this clock
  double now_;
};
