// Scalar helpers shared by the camera, the frame and the particle engine, and the draws of
// the process-wide generator (a 32-bit linear congruential generator).
#pragma once

#include <cstdint>

long double ToRadians(long double degrees);

// Value first, limit second; on a tie the limit (the second operand) is returned, so
// FloatMin(+0, -0) is -0.
long double FloatMin(long double a, long double b);
long double FloatMax(long double a, long double b);

// The generator's state word: 0 until the program seeds it once at start-up.
extern uint32_t RandomSeed;

// The generator's state lent to another state word for a scope: the draws made meanwhile
// advance Own, and the program's state comes back untouched at the scope's end. Emitters and
// the groups of children draw from states of their own this way.
class BorrowedGenerator {
 public:
  explicit BorrowedGenerator(uint32_t& Own) : own_(Own), program_(RandomSeed) { RandomSeed = own_; }
  ~BorrowedGenerator() {
    own_ = RandomSeed;
    RandomSeed = program_;
  }
  BorrowedGenerator(const BorrowedGenerator&) = delete;
  BorrowedGenerator& operator=(const BorrowedGenerator&) = delete;

 private:
  uint32_t& own_;
  uint32_t program_;
};

uint32_t RandomBelow(uint32_t n);             // [0, n), one step; 0 when n is 0
int32_t RandomBetween(int32_t a, int32_t b);  // [min, max), the higher bound excluded; one step
