/*
 * Starts and restarts the stopwatch by storing the clock's current reading.
 */
#include "services/Timer.h"

TTimer::TTimer(const Clock& clock) : clock_(clock), start_(clock.Now()) {}

void TTimer::Reset() { start_ = clock_.Now(); }

std::unique_ptr<TTimer> GetTiklo(const Clock& clock) { return std::make_unique<TTimer>(clock); }
