// Two-dimensional point.
#pragma once

#include "Ge/GeVector2d.h"
#include "OdArray.h"

// Stores an x/y location and keeps locations apart from displacements: subtracting two points
// yields an OdGeVector2d, while adding or subtracting a vector yields a point again. The compound
// operators write through set(), and rotateBy() turns the offset from a center as a vector before
// returning to a point. Comparison is a distance test against a tolerance, so equality is not
// transitive.
class OdGePoint2d {
 public:
  static const OdGePoint2d kOrigin;

  constexpr OdGePoint2d() : x(0.0), y(0.0) {}
  constexpr OdGePoint2d(double xx, double yy) : x(xx), y(yy) {}

  OdGePoint2d& set(double xx, double yy) {
    x = xx;
    y = yy;
    return *this;
  }
  double distanceTo(const OdGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }
  bool isEqualTo(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  OdGeVector2d asVector() const { return OdGeVector2d(x, y); }
  OdGePoint2d& rotateBy(double angle, const OdGePoint2d& center = kOrigin);

  OdGePoint2d operator+(const OdGeVector2d& v) const { return OdGePoint2d(x + v.x, y + v.y); }
  OdGePoint2d operator-(const OdGeVector2d& v) const { return OdGePoint2d(x - v.x, y - v.y); }
  OdGeVector2d operator-(const OdGePoint2d& p) const { return OdGeVector2d(x - p.x, y - p.y); }
  OdGePoint2d& operator+=(const OdGeVector2d& v) { return set(x + v.x, y + v.y); }
  OdGePoint2d& operator-=(const OdGeVector2d& v) { return set(x - v.x, y - v.y); }
  OdGePoint2d operator*(double s) const { return OdGePoint2d(x * s, y * s); }
  OdGePoint2d operator/(double s) const { return OdGePoint2d(x / s, y / s); }
  // Uses the global tolerance, so points that compare equal may still hold different coordinates.
  bool operator==(const OdGePoint2d& p) const { return isEqualTo(p); }
  bool operator!=(const OdGePoint2d& p) const { return !isEqualTo(p); }
  // Index 0 gives x; every other index gives y.
  double operator[](unsigned i) const { return i == 0 ? x : y; }
  double& operator[](unsigned i) { return i == 0 ? x : y; }

  double x;
  double y;
};

inline constexpr OdGePoint2d OdGePoint2d::kOrigin{0.0, 0.0};

inline OdGePoint2d& OdGePoint2d::rotateBy(double angle, const OdGePoint2d& center) {
  // Only the offset from center is turned, then added back: (2, 0) about (1, 0) by pi/2 has the
  // offset (1, 0), which becomes (0, 1) and gives (1, 1).
  OdGeVector2d v = *this - center;
  v.rotateBy(angle);
  return *this = center + v;
}

typedef OdArray<OdGePoint2d> OdGePoint2dArray;
typedef OdArray<OdGeVector2d> OdGeVector2dArray;
