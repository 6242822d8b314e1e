// TVecteur: the one vector value of the program (position, velocity, axis or RGB colour),
// held in 80-bit extended precision, with free functions that build and combine it.
#pragma once

#include <cstdint>

struct TVecteur {
  long double X = 0;  // red when used as a colour
  long double Y = 0;  // green
  long double Z = 0;  // blue
};

// Inline: they run several times for every particle in every frame.
inline TVecteur VecMake(long double x, long double y, long double z) {
  return {x, y, z};
}
inline TVecteur VecFromSingles(float x, float y, float z) {
  return {static_cast<long double>(x), static_cast<long double>(y), static_cast<long double>(z)};
}
TVecteur VecFromInts(int32_t x, int32_t y, int32_t z);
TVecteur VecAdd(TVecteur a, TVecteur b);
TVecteur VecScale(TVecteur v, long double s);
bool VecIsZero(TVecteur v);  // exact: -0 counts as 0, 1e-30 does not
