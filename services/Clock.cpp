/*
 * Converts the steady clock's time since its epoch to fractional seconds.
 */
#include "services/Clock.h"

#include <chrono>

double SteadyClock::Now() const {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
