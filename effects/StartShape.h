// Where a group's particles start, and which way "outward" points from there: a ball or a
// sphere, a horizontal ring or disc, a box or its faces, or a cone whose base is a disc. Each
// particle draws four numbers from 0 to 1 for it, after the group's own draws.
#pragma once

#include <array>

#include "maths/Vecteur.h"

struct StartShape {
  enum class Kind { None, Sphere, Circle, Box, Cone };
  Kind Form = Kind::None;
  long double Radius = 0;   // sphere, circle, and the cone's base
  TVecteur Size;            // box: its edges along x, y and z, about the centre
  long double Degrees = 0;  // cone: half its opening, about the vertical
  bool Surface = false;     // on the shape's surface (a circle's ring) rather than within it
};

struct ShapeStart {
  TVecteur Offset;   // from the group's position
  TVecteur Outward;  // unit length: away from the centre; within the cone for a cone
};

constexpr int kShapeDraws = 4;

// The start for four numbers each from 0 up to 1.
ShapeStart StartIn(const StartShape& Shape, const std::array<long double, kShapeDraws>& Draws);
