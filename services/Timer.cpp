#include "services/Timer.h"

TTimer::TTimer(const Clock& clock) : clock_(clock), start_(clock.Now()) {}

long double TTimer::Elapsed() const {
  return static_cast<long double>(clock_.Now()) - static_cast<long double>(start_);
}

void TTimer::Reset() { start_ = clock_.Now(); }

std::unique_ptr<TTimer> GetTiklo(const Clock& clock) { return std::make_unique<TTimer>(clock); }
