#include "maths/Cosines.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// pi/2 as a 33-bit head and its tail: n x head is exact for n below 2^20, so x - n x head
// loses nothing and the reduced phase is good to its last place.
constexpr double kHalfPiHead = 1.57079632673412561417e+00;
constexpr double kHalfPiTail = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kRoundShift = 6755399441055744.0;  // 1.5 x 2^52: adding it rounds to whole
constexpr double kLargest = 524288.0;               // 2^19 radians: beyond, the library's

// The minimax polynomials of cosine and sine on [-pi/4, pi/4], as the classic C library
// kernels have them.
constexpr double kC1 = 4.16666666666666019037e-02, kC2 = -1.38888888888741095749e-03,
                 kC3 = 2.48015872894767294178e-05, kC4 = -2.75573143513906633035e-07,
                 kC5 = 2.08757232129817482790e-09, kC6 = -1.13596475577881948265e-11;
constexpr double kS1 = -1.66666666666666324348e-01, kS2 = 8.33333333332248946124e-03,
                 kS3 = -1.98412698298579493134e-04, kS4 = 2.75573137070700676789e-06,
                 kS5 = -2.50507602534068634195e-08, kS6 = 1.58969099521155010221e-10;

// Only for |x| below kLargest: no branch, so that the loop below runs two phases at a time.
double cosine(double x) {
  const double shifted = x * kTwoOverPi + kRoundShift;
  const double n = shifted - kRoundShift;  // the nearest whole number of quarter turns
  uint64_t bits = 0;
  std::memcpy(&bits, &shifted, sizeof bits);  // its low bits are n's, two's complement
  const double r = (x - n * kHalfPiHead) - n * kHalfPiTail;
  const double z = r * r;
  const double half = 0.5 * z, w = 1 - half;
  const double c = w + (((1 - w) - half) +
                        z * z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6))))));
  const double s = r + r * z * (kS1 + z * (kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)))));
  // Quarter turns 0 to 3 give c, -s, -c, s: chosen by bits, not branches, since the
  // quarter of each phase is as good as random.
  const uint64_t odd = 0 - (bits & 1);
  const uint64_t negative = ((bits + 1) & 2) << 62;
  uint64_t cBits = 0, sBits = 0;
  std::memcpy(&cBits, &c, sizeof cBits);
  std::memcpy(&sBits, &s, sizeof sBits);
  const uint64_t chosen = ((cBits & ~odd) | (sBits & odd)) ^ negative;
  double result = 0;
  std::memcpy(&result, &chosen, sizeof result);
  return result;
}

}  // namespace

void Cosines(const double* Phases, double* Out, size_t Count) {
  bool small = true;
  for (size_t k = 0; k < Count; ++k) small = small && std::abs(Phases[k]) < kLargest;
  if (!small) {
    for (size_t k = 0; k < Count; ++k) Out[k] = std::cos(Phases[k]);
    return;
  }
  for (size_t k = 0; k < Count; ++k) Out[k] = cosine(Phases[k]);
}
