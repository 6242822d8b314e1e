// The two process-wide settings that every later computation depends on.
#pragma once

#include <cstdint>

// x87 control word 0x133F: every exception masked (a division by zero gives an infinity,
// nothing ever traps), rounding to nearest, full 64-bit mantissa. Other processors keep
// their defaults, which already mask every exception.
void SetFloatingPointEnvironment();

// The x87 control word as it reads back now; 0 on other processors.
uint16_t FloatingPointControlWord();

// Seeds RandomSeed once from the host's high-resolution counter (its low 32 bits).
void SeedRandom();

// The counter SeedRandom reads: nanoseconds of the monotonic clock.
uint64_t HighResolutionCount();
