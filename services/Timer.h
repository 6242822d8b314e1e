// TTimer: a stopwatch reading seconds since its creation or its last Reset.
#pragma once

#include <memory>

#include "services/Clock.h"

class TTimer {
 public:
  explicit TTimer(const Clock& clock);
  long double Elapsed() const;  // seconds since creation or the last Reset
  void Reset();

 private:
  const Clock& clock_;  // borrowed; outlives every timer
  double start_;
};

// A new timer running on the given clock; the caller owns it.
std::unique_ptr<TTimer> GetTiklo(const Clock& clock);
