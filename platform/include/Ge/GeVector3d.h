// Three-dimensional vector.
#pragma once

#include <cmath>

#include "Ge/GeContext.h"
#include "OdArray.h"

class OdGeMatrix3d;
class OdGePlane;

class OdGeVector3d {
 public:
  static const OdGeVector3d kIdentity;  // the additive identity: the zero vector
  static const OdGeVector3d kXAxis;
  static const OdGeVector3d kYAxis;
  static const OdGeVector3d kZAxis;

  constexpr OdGeVector3d() : x(0.0), y(0.0), z(0.0) {}
  constexpr OdGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

  OdGeVector3d& set(double xx, double yy, double zz) {
    x = xx;
    y = yy;
    z = zz;
    return *this;
  }

  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double lengthSqrd() const { return x * x + y * y + z * z; }
  double dotProduct(const OdGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  OdGeVector3d crossProduct(const OdGeVector3d& v) const {
    return OdGeVector3d(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }

  // Unsigned angle to v in [0, pi]; 0 when either vector is zero.
  double angleTo(const OdGeVector3d& v) const {
    return std::atan2(crossProduct(v).length(), dotProduct(v));
  }
  // Angle from this vector to v, counter-clockwise seen from the tip of ref, in [0, 2*pi).
  double angleTo(const OdGeVector3d& v, const OdGeVector3d& ref) const;
  // Angle of the projection onto the plane, from the plane's X axis counter-clockwise about
  // its normal, in [0, 2*pi).
  double angleOnPlane(const OdGePlane& plane) const;

  bool isZeroLength(const OdGeTol& tol = OdGeContext::gTol) const {
    return length() <= tol.equalVector();
  }
  bool isUnitLength(const OdGeTol& tol = OdGeContext::gTol) const {
    return std::fabs(length() - 1.0) <= tol.equalVector();
  }
  // Unit vector in the same direction; a vector of zero length (within tol) is returned unchanged.
  OdGeVector3d normal(const OdGeTol& tol = OdGeContext::gTol) const {
    const double len = length();
    if (len <= tol.equalVector()) return *this;
    return OdGeVector3d(x / len, y / len, z / len);
  }
  OdGeVector3d& normalize(const OdGeTol& tol = OdGeContext::gTol) { return *this = normal(tol); }
  // Normalises and returns the length before.
  double normalizeGetLength(double tol = 1e-300) {
    const double len = length();
    if (len > tol) set(x / len, y / len, z / len);
    return len;
  }

  // A vector perpendicular to this one (arbitrary-axis rule): Z x v, or Y x v when v is
  // nearly parallel to Z. For a vector in the XY plane this is the vector turned a quarter
  // turn counter-clockwise. Not normalised.
  OdGeVector3d perpVector() const;
  // Turns the vector by angle counter-clockwise about axis (right-hand rule).
  OdGeVector3d& rotateBy(double angle, const OdGeVector3d& axis);
  // Applies the linear part of the matrix (translation does not move vectors).
  OdGeVector3d& transformBy(const OdGeMatrix3d& m);
  // Reflection in the plane through the origin with the given normal.
  OdGeVector3d& mirror(const OdGeVector3d& normalToPlane);
  // Projection onto the plane through the origin with the given normal.
  OdGeVector3d orthoProject(const OdGeVector3d& planeNormal) const;
  OdGeVector3d& negate() { return set(-x, -y, -z); }

  bool isEqualTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const {
    return (*this - v).length() <= tol.equalVector();
  }
  // Same direction: the unit vectors differ by at most tol.equalVector(). False for zero vectors.
  bool isCodirectionalTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;
  // Same or opposite direction. False for zero vectors.
  bool isParallelTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;
  bool isPerpendicularTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const;

  OdGeVector3d& setToProduct(const OdGeVector3d& v, double s) {
    return set(v.x * s, v.y * s, v.z * s);
  }
  OdGeVector3d& setToProduct(const OdGeMatrix3d& m, const OdGeVector3d& v);
  OdGeVector3d& setToSum(const OdGeVector3d& a, const OdGeVector3d& b) {
    return set(a.x + b.x, a.y + b.y, a.z + b.z);
  }

  OdGeVector3d operator+(const OdGeVector3d& v) const {
    return OdGeVector3d(x + v.x, y + v.y, z + v.z);
  }
  OdGeVector3d operator-(const OdGeVector3d& v) const {
    return OdGeVector3d(x - v.x, y - v.y, z - v.z);
  }
  OdGeVector3d operator-() const { return OdGeVector3d(-x, -y, -z); }
  OdGeVector3d operator*(double s) const { return OdGeVector3d(x * s, y * s, z * s); }
  OdGeVector3d operator/(double s) const { return OdGeVector3d(x / s, y / s, z / s); }
  OdGeVector3d& operator+=(const OdGeVector3d& v) { return set(x + v.x, y + v.y, z + v.z); }
  OdGeVector3d& operator-=(const OdGeVector3d& v) { return set(x - v.x, y - v.y, z - v.z); }
  OdGeVector3d& operator*=(double s) { return set(x * s, y * s, z * s); }
  OdGeVector3d& operator/=(double s) { return set(x / s, y / s, z / s); }
  // Equal within the global tolerance.
  bool operator==(const OdGeVector3d& v) const { return isEqualTo(v); }
  bool operator!=(const OdGeVector3d& v) const { return !isEqualTo(v); }
  double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }

  double x;
  double y;
  double z;
};

inline OdGeVector3d operator*(double s, const OdGeVector3d& v) {
  return v * s;
}

inline constexpr OdGeVector3d OdGeVector3d::kIdentity{0.0, 0.0, 0.0};
inline constexpr OdGeVector3d OdGeVector3d::kXAxis{1.0, 0.0, 0.0};
inline constexpr OdGeVector3d OdGeVector3d::kYAxis{0.0, 1.0, 0.0};
inline constexpr OdGeVector3d OdGeVector3d::kZAxis{0.0, 0.0, 1.0};

typedef OdArray<OdGeVector3d> OdGeVector3dArray;
