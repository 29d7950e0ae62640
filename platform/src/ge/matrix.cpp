// 4x4 transformation matrices.
#include <algorithm>
#include <stdexcept>

#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"

namespace {

// Gauss-Jordan elimination with partial pivoting. Returns false when a pivot is at most
// relTol times the largest entry of the matrix (or exactly zero).
bool invert4(const double in[4][4], double out[4][4], double relTol, double* determinant) {
  // The left half starts as a copy of the input and the right half as the identity; the row steps
  // that turn the left into the identity turn the right into the inverse.
  double a[4][8];
  double maxAbs = 0.0;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = in[r][c];
      a[r][c + 4] = (r == c) ? 1.0 : 0.0;
      maxAbs = std::max(maxAbs, std::fabs(in[r][c]));
    }
  }
  // The limit grows with the matrix, so scaling all its entries alike does not change the verdict.
  // With relTol 1e-10 and a largest entry of 1000, a pivot of 1e-7 or less is rejected.
  const double limit = relTol * maxAbs;
  double det = 1.0;
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    const double pv = a[pivot][col];
    if (pv == 0.0 || std::fabs(pv) <= limit) {
      // det() ignores the return value and depends on this 0.
      if (determinant) *determinant = 0.0;
      return false;
    }
    if (pivot != col) {
      for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
      // Each swap of two rows flips the sign of the determinant.
      det = -det;
    }
    // The determinant is the product of the pivots, taken before the row is scaled to 1.
    det *= pv;
    const double inv = 1.0 / pv;
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    a[col][col] = 1.0;
    // Clears the column above the pivot as well as below it, so no back substitution is needed
    // afterwards.
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      if (f == 0.0) continue;
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
      a[r][col] = 0.0;
    }
  }
  // Written only on success, so a failed inversion leaves the caller's array as it was.
  if (out)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out[r][c] = a[r][c + 4];
  if (determinant) *determinant = det;
  return true;
}

}  // namespace

// Turns counter-clockwise about the axis, which may have any length but zero; a zero axis gives
// the identity. A quarter turn about Z has c = 0 and s = 1 and takes (1,0,0) to (0,1,0). With the
// centre at (1,0,0) the translation becomes (1,-1,0), which brings that point back to itself.
OdGeMatrix3d& OdGeMatrix3d::setToRotation(double angle, const OdGeVector3d& axis,
                                          const OdGePoint3d& center) {
  setToIdentity();
  const double len = axis.length();
  if (len == 0.0) return *this;
  const double kx = axis.x / len, ky = axis.y / len, kz = axis.z / len;
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  entry[0][0] = t * kx * kx + c;
  entry[0][1] = t * kx * ky - s * kz;
  entry[0][2] = t * kx * kz + s * ky;
  entry[1][0] = t * kx * ky + s * kz;
  entry[1][1] = t * ky * ky + c;
  entry[1][2] = t * ky * kz - s * kx;
  entry[2][0] = t * kx * kz - s * ky;
  entry[2][1] = t * ky * kz + s * kx;
  entry[2][2] = t * kz * kz + c;
  // Keep center fixed: translation = center - R * center.
  for (int r = 0; r < 3; ++r)
    entry[r][3] =
        center[r] - (entry[r][0] * center.x + entry[r][1] * center.y + entry[r][2] * center.z);
  return *this;
}

OdGeMatrix3d& OdGeMatrix3d::setToTranslation(const OdGeVector3d& v) {
  setToIdentity();
  return setTranslation(v);
}

// Replaces the translation column alone; rotation and scale stay, unlike in setToTranslation,
// which starts from the identity.
OdGeMatrix3d& OdGeMatrix3d::setTranslation(const OdGeVector3d& v) {
  entry[0][3] = v.x;
  entry[1][3] = v.y;
  entry[2][3] = v.z;
  return *this;
}

OdGeMatrix3d& OdGeMatrix3d::setToScaling(double scale, const OdGePoint3d& center) {
  setToIdentity();
  for (int i = 0; i < 3; ++i) {
    entry[i][i] = scale;
    // Keeps the centre in place: for scale 3 and a centre coordinate of 2 this is -4, and 2 * 3 -
    // 4 = 2.
    entry[i][3] = center[i] * (1.0 - scale);
  }
  return *this;
}

// Scaling by -1 about p sends each point to the far side at the same distance: with p.x = 2, x = 5
// goes to -5 + 4 = -1.
OdGeMatrix3d& OdGeMatrix3d::setToMirroring(const OdGePoint3d& p) {
  return setToScaling(-1.0, p);
}

OdGeMatrix3d& OdGeMatrix3d::setToMirroring(const OdGePlane& plane) {
  setToIdentity();
  const OdGeVector3d n = plane.normal().normal();
  const OdGePoint3d o = plane.pointOnPlane();
  // The signed distance of the plane from the world origin along n. For the plane z = 3 it is 3,
  // so z maps to -z + 6 and a point at 5 lands at 1.
  const double d = n.dotProduct(o.asVector());
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) entry[r][c] -= 2.0 * n[r] * n[c];
    entry[r][3] = 2.0 * d * n[r];
  }
  return *this;
}

// The axes become the columns just as given, neither normalised nor made perpendicular, so the
// matrix takes local coordinates to world ones.
OdGeMatrix3d& OdGeMatrix3d::setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                                           const OdGeVector3d& yAxis, const OdGeVector3d& zAxis) {
  setToIdentity();
  for (int r = 0; r < 3; ++r) {
    entry[r][0] = xAxis[r];
    entry[r][1] = yAxis[r];
    entry[r][2] = zAxis[r];
    entry[r][3] = origin[r];
  }
  return *this;
}

void OdGeMatrix3d::getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis,
                                  OdGeVector3d& zAxis) const {
  origin.set(entry[0][3], entry[1][3], entry[2][3]);
  xAxis.set(entry[0][0], entry[1][0], entry[2][0]);
  yAxis.set(entry[0][1], entry[1][1], entry[2][1]);
  zAxis.set(entry[0][2], entry[1][2], entry[2][2]);
}

// The longest image of the three unit axes: a matrix scaling by 2, 3 and 1 gives 3. A length has
// no sign, so mirroring does not show here.
double OdGeMatrix3d::scale() const {
  double best = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double len = std::sqrt(entry[0][c] * entry[0][c] + entry[1][c] * entry[1][c] +
                                 entry[2][c] * entry[2][c]);
    best = std::max(best, len);
  }
  return best;
}

double OdGeMatrix3d::det() const {
  double d = 0.0;
  // With a tolerance of 0 only a pivot of exactly zero counts as singular.
  invert4(entry, nullptr, 0.0, &d);
  return d;
}

bool OdGeMatrix3d::isSingular(const OdGeTol& tol) const {
  return !invert4(entry, nullptr, tol.equalVector(), nullptr);
}

// On failure the result is left untouched. The result may be this matrix itself, since it is
// written only after the elimination has finished.
bool OdGeMatrix3d::inverse(OdGeMatrix3d& result, double tol) const {
  double out[4][4];
  if (!invert4(entry, out, tol, nullptr)) return false;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.entry[r][c] = out[r][c];
  return true;
}

// Throws instead of reporting failure; use the overload with a tolerance where a singular matrix
// can occur.
OdGeMatrix3d OdGeMatrix3d::inverse() const {
  OdGeMatrix3d result;
  if (!inverse(result, 0.0))
    throw std::domain_error("OdGeMatrix3d::inverse: the matrix is singular");
  return result;
}

OdGeMatrix3d OdGeMatrix3d::transpose() const {
  OdGeMatrix3d t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.entry[r][c] = entry[c][r];
  return t;
}

// For column vectors the product applies b first and then a. It is built in a temporary because a
// or b may be this matrix.
OdGeMatrix3d& OdGeMatrix3d::setToProduct(const OdGeMatrix3d& a, const OdGeMatrix3d& b) {
  double out[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[r][c] = a.entry[r][0] * b.entry[0][c] + a.entry[r][1] * b.entry[1][c] +
                  a.entry[r][2] * b.entry[2][c] + a.entry[r][3] * b.entry[3][c];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = out[r][c];
  return *this;
}

// Compares entry by entry with an absolute tolerance, translations included, whatever the size of
// the numbers.
bool OdGeMatrix3d::isEqualTo(const OdGeMatrix3d& m, const OdGeTol& tol) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalVector()) return false;
  return true;
}

bool OdGeMatrix3d::isIdentical(const OdGeMatrix3d& m) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (entry[r][c] != m.entry[r][c]) return false;
  return true;
}
