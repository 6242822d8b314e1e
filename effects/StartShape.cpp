#include "effects/StartShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double kTurn = 6.283185307179586476925L;

TVecteur scaled(const TVecteur& v, long double s) {
  return {v.X * s, v.Y * s, v.Z * s};
}

// Up when the point is the centre itself, which has no direction of its own.
TVecteur directionOf(const TVecteur& v) {
  const long double length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
  if (!(length > 0)) return VecMake(0, 1, 0);
  return scaled(v, 1 / length);
}

ShapeStart sphere(const StartShape& shape, const std::array<long double, kShapeDraws>& u) {
  const long double y = 1 - 2 * u[0];
  const long double ring = std::sqrt(std::max<long double>(0, 1 - y * y));
  const long double around = kTurn * u[1];
  const TVecteur out = VecMake(ring * std::cos(around), y, ring * std::sin(around));
  const long double r = shape.Surface ? shape.Radius : shape.Radius * std::cbrt(u[2]);
  return {scaled(out, r), out};
}

ShapeStart circle(const StartShape& shape, const std::array<long double, kShapeDraws>& u) {
  const long double around = kTurn * u[0];
  const TVecteur out = VecMake(std::cos(around), 0, std::sin(around));
  const long double r = shape.Surface ? shape.Radius : shape.Radius * std::sqrt(u[1]);
  return {scaled(out, r), out};
}

// On the faces: one face drawn by its area, then a point on it.
ShapeStart box(const StartShape& shape, const std::array<long double, kShapeDraws>& u) {
  const long double size[3] = {shape.Size.X, shape.Size.Y, shape.Size.Z};
  long double p[3] = {(u[0] - 0.5L) * size[0], (u[1] - 0.5L) * size[1], (u[2] - 0.5L) * size[2]};
  if (shape.Surface) {
    const long double areas[3] = {size[1] * size[2], size[0] * size[2], size[0] * size[1]};
    const long double total = areas[0] + areas[1] + areas[2];
    long double pick = u[3] * 2 * total;  // two faces across each axis
    int axis = 0;
    while (axis < 2 && pick >= 2 * areas[axis]) pick -= 2 * areas[axis++];
    const bool far = pick >= areas[axis];
    p[axis] = (far ? 0.5L : -0.5L) * size[axis];
  }
  const TVecteur offset = VecMake(p[0], p[1], p[2]);
  return {offset, directionOf(offset)};
}

// A start on the base disc (its rim for a surface); the direction leans out from the vertical
// by up to the cone's half opening, towards the side the start lies on.
ShapeStart cone(const StartShape& shape, const std::array<long double, kShapeDraws>& u) {
  const long double around = kTurn * u[1];
  const long double r = shape.Surface ? shape.Radius : shape.Radius * std::sqrt(u[0]);
  const TVecteur side = VecMake(std::cos(around), 0, std::sin(around));
  const long double lowest = std::cos(shape.Degrees * kTurn / 360);
  const long double up = 1 - u[2] * (1 - lowest);  // even over the cap of directions
  const long double lean = std::sqrt(std::max<long double>(0, 1 - up * up));
  return {scaled(side, r), VecMake(side.X * lean, up, side.Z * lean)};
}

}  // namespace

ShapeStart StartIn(const StartShape& Shape, const std::array<long double, kShapeDraws>& Draws) {
  switch (Shape.Form) {
    case StartShape::Kind::Sphere:
      return sphere(Shape, Draws);
    case StartShape::Kind::Circle:
      return circle(Shape, Draws);
    case StartShape::Kind::Box:
      return box(Shape, Draws);
    case StartShape::Kind::Cone:
      return cone(Shape, Draws);
    case StartShape::Kind::None:
      break;
  }
  return {{}, VecMake(0, 1, 0)};
}
