// 4x4 transformation matrix, row-major. Points and vectors are column vectors: p' = M * p.
#pragma once

#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"

class OdGePlane;

class OdGeMatrix3d {
 public:
  static const OdGeMatrix3d kIdentity;

  constexpr OdGeMatrix3d() : entry{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

  OdGeMatrix3d& setToIdentity() { return *this = OdGeMatrix3d(); }
  // Rotation by angle counter-clockwise about the axis through center (right-hand rule).
  OdGeMatrix3d& setToRotation(double angle, const OdGeVector3d& axis,
                              const OdGePoint3d& center = OdGePoint3d::kOrigin);
  OdGeMatrix3d& setToTranslation(const OdGeVector3d& v);
  // Uniform scaling about center.
  OdGeMatrix3d& setToScaling(double scale, const OdGePoint3d& center = OdGePoint3d::kOrigin);
  // Reflection through a point.
  OdGeMatrix3d& setToMirroring(const OdGePoint3d& mirrorPoint);
  // Reflection in a plane.
  OdGeMatrix3d& setToMirroring(const OdGePlane& plane);
  // Columns are the axes, the last column the origin: maps local coordinates to world ones.
  OdGeMatrix3d& setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                               const OdGeVector3d& yAxis, const OdGeVector3d& zAxis);
  void getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis,
                      OdGeVector3d& zAxis) const;
  OdGeMatrix3d& setTranslation(const OdGeVector3d& v);

  static OdGeMatrix3d rotation(double angle, const OdGeVector3d& axis,
                               const OdGePoint3d& center = OdGePoint3d::kOrigin) {
    return OdGeMatrix3d().setToRotation(angle, axis, center);
  }
  static OdGeMatrix3d translation(const OdGeVector3d& v) {
    return OdGeMatrix3d().setToTranslation(v);
  }
  static OdGeMatrix3d scaling(double scale, const OdGePoint3d& center = OdGePoint3d::kOrigin) {
    return OdGeMatrix3d().setToScaling(scale, center);
  }
  static OdGeMatrix3d mirroring(const OdGePoint3d& p) { return OdGeMatrix3d().setToMirroring(p); }
  static OdGeMatrix3d mirroring(const OdGePlane& plane) {
    return OdGeMatrix3d().setToMirroring(plane);
  }

  // The translation part (last column).
  OdGeVector3d translation() const { return OdGeVector3d(entry[0][3], entry[1][3], entry[2][3]); }
  // The largest length of the three axis columns.
  double scale() const;
  double det() const;
  // Singular when elimination meets a pivot of at most tol.equalVector() relative to the
  // largest entry.
  bool isSingular(const OdGeTol& tol = OdGeContext::gTol) const;
  // Inverse; throws std::domain_error for a singular matrix.
  OdGeMatrix3d inverse() const;
  // Inverse into result; false (result untouched) for a singular matrix.
  bool inverse(OdGeMatrix3d& result, double tol = 0.0) const;
  OdGeMatrix3d& invert() { return *this = inverse(); }
  OdGeMatrix3d transpose() const;
  OdGeMatrix3d& transposeIt() { return *this = transpose(); }

  OdGeMatrix3d& setToProduct(const OdGeMatrix3d& a, const OdGeMatrix3d& b);
  // this = left * this
  OdGeMatrix3d& preMultBy(const OdGeMatrix3d& left) {
    return setToProduct(left, OdGeMatrix3d(*this));
  }
  // this = this * right
  OdGeMatrix3d& postMultBy(const OdGeMatrix3d& right) {
    return setToProduct(OdGeMatrix3d(*this), right);
  }
  OdGeMatrix3d operator*(const OdGeMatrix3d& m) const {
    return OdGeMatrix3d().setToProduct(*this, m);
  }
  OdGeMatrix3d& operator*=(const OdGeMatrix3d& m) { return postMultBy(m); }

  // Every entry within tol.equalVector() of the other's.
  bool isEqualTo(const OdGeMatrix3d& m, const OdGeTol& tol = OdGeContext::gTol) const;
  bool operator==(const OdGeMatrix3d& m) const { return isEqualTo(m); }
  bool operator!=(const OdGeMatrix3d& m) const { return !isEqualTo(m); }
  // Exact comparison of every entry.
  bool isIdentical(const OdGeMatrix3d& m) const;
  // Whether the last row is (0, 0, 0, 1).
  bool isAffine() const {
    return entry[3][0] == 0.0 && entry[3][1] == 0.0 && entry[3][2] == 0.0 && entry[3][3] == 1.0;
  }

  double operator()(unsigned row, unsigned col) const { return entry[row][col]; }
  double& operator()(unsigned row, unsigned col) { return entry[row][col]; }
  const double* operator[](unsigned row) const { return entry[row]; }
  double* operator[](unsigned row) { return entry[row]; }

  double entry[4][4];
};

inline constexpr OdGeMatrix3d OdGeMatrix3d::kIdentity{};

inline OdGePoint3d operator*(const OdGeMatrix3d& m, const OdGePoint3d& p) {
  return OdGePoint3d().setToProduct(m, p);
}
inline OdGeVector3d operator*(const OdGeMatrix3d& m, const OdGeVector3d& v) {
  return OdGeVector3d().setToProduct(m, v);
}
