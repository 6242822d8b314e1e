/*
 * Angle conversion and limits work in extended precision; both draws advance the one shared
 * RandomSeed, so the order of calls decides the numbers.
 */
#include "maths/Numeric.h"

uint32_t RandomSeed = 0;

long double ToRadians(long double degrees) {
  constexpr long double kRadiansPerDegree = 0.017453292519943295769236907684886L;
  return degrees * kRadiansPerDegree;
}

long double FloatMin(long double a, long double b) { return b <= a ? b : a; }

long double FloatMax(long double a, long double b) { return b >= a ? b : a; }

uint32_t RandomBelow(uint32_t n) {
  constexpr uint32_t kMultiplier = 0x08088405;
  RandomSeed = RandomSeed * kMultiplier + 1;  // wraps modulo 2^32
  // The product's high half scales the state to below n.
  return static_cast<uint32_t>((static_cast<uint64_t>(n) * RandomSeed) >> 32);
}

int32_t RandomBetween(int32_t a, int32_t b) {
  const int64_t low = a <= b ? a : b;
  // 64 bits, since the span can reach 2^32 - 1.
  const int64_t span = a <= b ? int64_t{b} - a : int64_t{a} - b;
  return static_cast<int32_t>(low + RandomBelow(static_cast<uint32_t>(span)));
}
