// Two-dimensional vector.
#pragma once

#include <cmath>

#include "Ge/GeContext.h"

// Planar directions and offsets as a plain pair of doubles. The tests for zero length, unit length
// and equality share one pattern: a length or a length difference is compared with
// tol.equalVector(), taken from OdGeContext::gTol when the caller gives none. normalize() relies
// on normal(), and the compound operators go through set(), whose by-value arguments are computed
// before x or y changes.
class OdGeVector2d {
 public:
  static const OdGeVector2d kIdentity;  // the zero vector
  static const OdGeVector2d kXAxis;
  static const OdGeVector2d kYAxis;

  constexpr OdGeVector2d() : x(0.0), y(0.0) {}
  constexpr OdGeVector2d(double xx, double yy) : x(xx), y(yy) {}

  OdGeVector2d& set(double xx, double yy) {
    x = xx;
    y = yy;
    return *this;
  }

  // hypot avoids overflow and underflow in the intermediate squares, to which lengthSqrd() is
  // exposed.
  double length() const { return std::hypot(x, y); }
  double lengthSqrd() const { return x * x + y * y; }
  double dotProduct(const OdGeVector2d& v) const { return x * v.x + y * v.y; }
  // z component of the 3D cross product.
  double crossProduct(const OdGeVector2d& v) const { return x * v.y - y * v.x; }

  // Angle from the X axis, counter-clockwise, in [0, 2*pi).
  double angle() const;
  // Unsigned angle to v, in [0, pi].
  double angleTo(const OdGeVector2d& v) const {
    // Dropping the sign of the cross product loses the turning direction: from (1, 0) to (0, -2)
    // the cross product is -2 and the dot product 0, giving atan2(2, 0) = pi/2.
    return std::atan2(std::fabs(crossProduct(v)), dotProduct(v));
  }

  bool isZeroLength(const OdGeTol& tol = OdGeContext::gTol) const {
    return length() <= tol.equalVector();
  }
  bool isUnitLength(const OdGeTol& tol = OdGeContext::gTol) const {
    return std::fabs(length() - 1.0) <= tol.equalVector();
  }
  // Unit vector in the same direction; a zero-length vector is returned unchanged.
  OdGeVector2d normal(const OdGeTol& tol = OdGeContext::gTol) const {
    const double len = length();
    // Guards the division below, so a caller that needs a unit result must rule out short vectors
    // first. (3, 4) has length 5 and becomes (0.6, 0.8).
    if (len <= tol.equalVector()) return *this;
    return OdGeVector2d(x / len, y / len);
  }
  OdGeVector2d& normalize(const OdGeTol& tol = OdGeContext::gTol) { return *this = normal(tol); }
  // The vector turned a quarter turn counter-clockwise.
  OdGeVector2d perpVector() const { return OdGeVector2d(-y, x); }
  OdGeVector2d& rotateBy(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return set(c * x - s * y, s * x + c * y);
  }
  OdGeVector2d& negate() { return set(-x, -y); }

  bool isEqualTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const {
    // Measures the distance between the tips rather than each component on its own.
    return std::hypot(x - v.x, y - v.y) <= tol.equalVector();
  }
  bool isCodirectionalTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const;
  bool isParallelTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const;
  bool isPerpendicularTo(const OdGeVector2d& v, const OdGeTol& tol = OdGeContext::gTol) const;

  OdGeVector2d operator+(const OdGeVector2d& v) const { return OdGeVector2d(x + v.x, y + v.y); }
  OdGeVector2d operator-(const OdGeVector2d& v) const { return OdGeVector2d(x - v.x, y - v.y); }
  OdGeVector2d operator-() const { return OdGeVector2d(-x, -y); }
  OdGeVector2d operator*(double s) const { return OdGeVector2d(x * s, y * s); }
  OdGeVector2d operator/(double s) const { return OdGeVector2d(x / s, y / s); }
  OdGeVector2d& operator+=(const OdGeVector2d& v) { return set(x + v.x, y + v.y); }
  OdGeVector2d& operator-=(const OdGeVector2d& v) { return set(x - v.x, y - v.y); }
  OdGeVector2d& operator*=(double s) { return set(x * s, y * s); }
  OdGeVector2d& operator/=(double s) { return set(x / s, y / s); }
  bool operator==(const OdGeVector2d& v) const { return isEqualTo(v); }
  bool operator!=(const OdGeVector2d& v) const { return !isEqualTo(v); }
  double operator[](unsigned i) const { return i == 0 ? x : y; }
  double& operator[](unsigned i) { return i == 0 ? x : y; }

  double x;
  double y;
};

inline OdGeVector2d operator*(double s, const OdGeVector2d& v) {
  return v * s;
}

// Defined after the class because a constexpr object needs the complete type; inline lets several
// source files include the definition.
inline constexpr OdGeVector2d OdGeVector2d::kIdentity{0.0, 0.0};
inline constexpr OdGeVector2d OdGeVector2d::kXAxis{1.0, 0.0};
inline constexpr OdGeVector2d OdGeVector2d::kYAxis{0.0, 1.0};
