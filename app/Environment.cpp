#include "app/Environment.h"

#include <chrono>

#include "maths/Numeric.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#define TP_HAS_X87 1
#endif

void SetFloatingPointEnvironment() {
#ifdef TP_HAS_X87
  fpu_control_t word = 0x133F;
  _FPU_SETCW(word);
#endif
}

uint16_t FloatingPointControlWord() {
#ifdef TP_HAS_X87
  fpu_control_t word = 0;
  _FPU_GETCW(word);
  return static_cast<uint16_t>(word);
#else
  return 0;
#endif
}

uint64_t HighResolutionCount() {
  using Nanoseconds = std::chrono::nanoseconds;
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<Nanoseconds>(since).count());
}

void SeedRandom() {
  RandomSeed = static_cast<uint32_t>(HighResolutionCount());
}
