/*
 * Checks process-wide settings: the floating-point control word and the long double arithmetic
 * under it, the random seed taken from the high-resolution counter, and the glibc tunables string
 * that asks for huge pages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/Environment.h"
#include "maths/Numeric.h"

namespace {

#if defined(__i386__) || defined(__x86_64__)
TEST(Environment, ControlWordMasksEverythingRoundsToNearestWithFullPrecision) {
  SetFloatingPointEnvironment();
  // Bit 6 always reads back as 1.
  EXPECT_EQ(FloatingPointControlWord(), 0x137F);
}
#endif

TEST(Environment, DivisionByZeroAndInvalidOperationsGiveValuesNotTraps) {
  SetFloatingPointEnvironment();
  // Volatile keeps the compiler from folding the divisions, so they run under the settings just
  // made.
  volatile long double zero = 0;
  EXPECT_EQ(1 / zero, std::numeric_limits<long double>::infinity());
  EXPECT_TRUE(std::isnan(zero / zero));
  // Extended precision survives: 1 + 2^-63 is not 1.
  volatile long double one = 1;
  EXPECT_NE(one + std::ldexp(1.0L, -63), one);
}

TEST(Environment, SeedIsTheLowWordOfTheCounterAtThatMoment) {
  RandomSeed = 0;
  const uint64_t before = HighResolutionCount();
  SeedRandom();
  const uint64_t after = HighResolutionCount();
  // A low word that rolls over between the reads does no harm: 0xFFFFFFF0 before and a seed of
  // 0x10 give 0x20.
  const uint32_t sinceBefore = RandomSeed - static_cast<uint32_t>(before);  // wraps
  EXPECT_LE(sinceBefore, after - before);
}

// The tunable is added to whatever the user set, and a choice of his own for it is kept.
TEST(Environment, HugePagesAreAskedForOnceBesideTheUsersTunables) {
  struct Case {
    const char* current;
    // No value when the setting is already named, even as 0; a longer name that merely starts the
    // same, like hugetlbx, does not count.
    std::optional<std::string> wanted;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=1", std::nullopt},
      {"glibc.malloc.check=3:glibc.malloc.hugetlb=0", std::nullopt},
      {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current ? c.current : "(not set)");
    EXPECT_EQ(TunablesWithHugePages(c.current), c.wanted);
  }
}

}  // namespace
