// Three-dimensional point.
#pragma once

#include "Ge/GePoint2d.h"
#include "Ge/GeVector3d.h"
#include "OdArray.h"

// Keeps positions apart from displacements: subtracting two points gives an OdGeVector3d, and
// adding a vector to a point gives a point again. The mutating methods write the coordinates and
// return the same object, so calls can be chained, while the binary operators build new values.
// Equality runs through isEqualTo() and distanceTo(), so == and != are tolerant and depend on the
// current OdGeContext::gTol.
class OdGePoint3d {
 public:
  static const OdGePoint3d kOrigin;

  constexpr OdGePoint3d() : x(0.0), y(0.0), z(0.0) {}
  constexpr OdGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

  OdGePoint3d& set(double xx, double yy, double zz) {
    x = xx;
    y = yy;
    z = zz;
    return *this;
  }

  double distanceTo(const OdGePoint3d& p) const { return (*this - p).length(); }
  // Equal when the distance is at most tol.equalPoint().
  bool isEqualTo(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const {
    // The boundary counts as equal, and a NaN coordinate makes the test false, even for a point
    // against itself.
    return distanceTo(p) <= tol.equalPoint();
  }
  OdGeVector3d asVector() const { return OdGeVector3d(x, y, z); }
  OdGePoint2d convert2d() const { return OdGePoint2d(x, y); }

  // p = M * p, the point taken as a column vector (x, y, z, 1).
  OdGePoint3d& transformBy(const OdGeMatrix3d& m);
  // Turns the point by angle counter-clockwise about the axis through center.
  OdGePoint3d& rotateBy(double angle, const OdGeVector3d& axis,
                        const OdGePoint3d& center = kOrigin);
  OdGePoint3d& scaleBy(double factor, const OdGePoint3d& center = kOrigin) {
    // Only the offset from center is scaled, so center stays fixed: (3, 0, 0) about (1, 0, 0) with
    // factor 2 gives 1 + 2 * 2 = 5 in x.
    return *this = center + (*this - center) * factor;
  }
  OdGePoint3d& setToProduct(const OdGeMatrix3d& m, const OdGePoint3d& p);
  OdGePoint3d& setToSum(const OdGePoint3d& p, const OdGeVector3d& v) {
    return set(p.x + v.x, p.y + v.y, p.z + v.z);
  }

  OdGePoint3d operator+(const OdGeVector3d& v) const {
    return OdGePoint3d(x + v.x, y + v.y, z + v.z);
  }
  OdGePoint3d operator-(const OdGeVector3d& v) const {
    return OdGePoint3d(x - v.x, y - v.y, z - v.z);
  }
  OdGeVector3d operator-(const OdGePoint3d& p) const {
    return OdGeVector3d(x - p.x, y - p.y, z - p.z);
  }
  OdGePoint3d& operator+=(const OdGeVector3d& v) { return set(x + v.x, y + v.y, z + v.z); }
  OdGePoint3d& operator-=(const OdGeVector3d& v) { return set(x - v.x, y - v.y, z - v.z); }
  OdGePoint3d operator*(double s) const { return OdGePoint3d(x * s, y * s, z * s); }
  OdGePoint3d operator/(double s) const { return OdGePoint3d(x / s, y / s, z / s); }
  // Equal within the global tolerance.
  bool operator==(const OdGePoint3d& p) const { return isEqualTo(p); }
  bool operator!=(const OdGePoint3d& p) const { return !isEqualTo(p); }
  double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
  // Index 0 is x and 1 is y; every other index refers to z, without a range check.
  double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }

  double x;
  double y;
  double z;
};

inline constexpr OdGePoint3d OdGePoint3d::kOrigin{0.0, 0.0, 0.0};

inline OdGePoint3d& OdGePoint3d::rotateBy(double angle, const OdGeVector3d& axis,
                                          const OdGePoint3d& center) {
  // Vector rotation knows no centre, so the point is first taken relative to center and moved back
  // afterwards.
  OdGeVector3d v = *this - center;
  v.rotateBy(angle, axis);
  return *this = center + v;
}

typedef OdArray<OdGePoint3d> OdGePoint3dArray;
