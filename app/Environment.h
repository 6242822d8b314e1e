// The process-wide settings that every later computation depends on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// What GLIBC_TUNABLES should say (Current is its value, or null when it is not set) so that the
// C library asks the kernel for huge pages under its large blocks; nothing when it says so
// already, or when the user chose that tunable himself.
std::optional<std::string> TunablesWithHugePages(const char* Current);

// A picture made a texture is a block of up to 64 MiB that the GL driver clears before it
// takes the pixels, in one call that no slice of a frame can split: touched in pages of 4 KiB,
// that took most of a second. In pages of 2 MiB it takes a few hundredths. The C library reads
// the tunable only as a program starts, so the program starts itself once more with it
// (same process, same arguments); it returns only when the tunable is set, or when it cannot.
void UseHugePagesForLargeBlocks(char** Argv);
