// The cosines of many phases at once, for the swirl's plane waves that every moving particle
// sums in every update: a polynomial after the reduction by pi/2, several times cheaper than
// the library's cosine taken one at a time, and within two units in the last place of it.
#pragma once

#include <cstddef>

// Out[k] = cos(Phases[k]) for k below Count, in radians. When any phase is 2^19 radians or
// more in size, or not finite, all go to std::cos.
void Cosines(const double* Phases, double* Out, size_t Count);
