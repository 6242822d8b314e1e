/*
 * Works component by component on copies, so the caller's operands are never changed.
 */
#include "maths/Vecteur.h"

TVecteur VecFromInts(int32_t x, int32_t y, int32_t z) {
  return {static_cast<long double>(x), static_cast<long double>(y), static_cast<long double>(z)};
}

TVecteur VecAdd(TVecteur a, TVecteur b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }

TVecteur VecScale(TVecteur v, long double s) { return {v.X * s, v.Y * s, v.Z * s}; }

// False for a NaN component too.
bool VecIsZero(TVecteur v) { return v.X == 0 && v.Y == 0 && v.Z == 0; }
