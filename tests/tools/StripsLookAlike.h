// Whether two filmstrips show the same thing, for tests that render strips and compare them:
// with a committed reference, or with another strip rendered in the same run.
#pragma once

#include <gtest/gtest.h>

#include "tools/filmstrip/Picture.h"

// llvmpipe gives the same pixels in every build on one machine, and on processors with other
// vector units (it picks its code by the processor's features) it has been seen to round a
// few pixels one level apart. Strips look alike when no channel of any pixel is more than
// kStripStep levels apart and at most kStripShareBeyondTwo of the pixels are more than 2
// apart: a particle that is missing, moved, recoloured or outlives its time differs far more.
constexpr int kStripStep = 8;
constexpr double kStripShareBeyondTwo = 0.0001;  // 200 pixels of a default F3 strip

// On failure says how far apart they are and where.
::testing::AssertionResult StripsLookAlike(const Picture& actual, const Picture& expected);
