// TTimer: a stopwatch reading seconds since its creation or its last Reset.
#pragma once

#include <memory>

#include "services/Clock.h"

class TTimer {
 public:
  explicit TTimer(const Clock& clock);
  // Seconds since creation or the last Reset; inline, as every particle reads it several times
  // in every frame.
  long double Elapsed() const {
    return static_cast<long double>(clock_.Now()) - static_cast<long double>(start_);
  }
  void Reset();

 private:
  const Clock& clock_;  // borrowed; outlives every timer
  double start_;
};

// A new timer running on the given clock; the caller owns it.
std::unique_ptr<TTimer> GetTiklo(const Clock& clock);
