// Angles, directions and transformations of points and vectors.
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"

namespace {

const double kTwoPi = 6.283185307179586476925286766559;

// Brings an angle from atan2's range (-pi, pi] into [0, 2*pi). A tiny negative angle whose
// sum with 2*pi rounds to 2*pi becomes 0, so the result is always below 2*pi.
double toZeroTwoPi(double a) {
  if (a < 0.0) {
    a += kTwoPi;
    // For example, -1e-20 + 2*pi rounds to 2*pi itself.
    if (a >= kTwoPi) a = 0.0;
  }
  return a + 0.0;  // turns -0.0 into +0.0
}

}  // namespace

// ---- 2D ------------------------------------------------------------------------------

double OdGeVector2d::angle() const {
  // The direction (0,-1) gives -pi/2 from atan2 and so 3*pi/2 here.
  return toZeroTwoPi(std::atan2(y, x));
}

// Compares unit vectors, so lengths do not matter; for small angles the difference is about the
// angle in radians. A vector no longer than the tolerance has no usable direction and matches
// nothing.
bool OdGeVector2d::isCodirectionalTo(const OdGeVector2d& v, const OdGeTol& tol) const {
  const double la = length(), lb = v.length();
  if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
  return std::hypot(x / la - v.x / lb, y / la - v.y / lb) <= tol.equalVector();
}

bool OdGeVector2d::isParallelTo(const OdGeVector2d& v, const OdGeTol& tol) const {
  return isCodirectionalTo(v, tol) || isCodirectionalTo(-v, tol);
}

bool OdGeVector2d::isPerpendicularTo(const OdGeVector2d& v, const OdGeTol& tol) const {
  const double la = length(), lb = v.length();
  if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
  // The cosine of the angle between the two, which near a right angle is about the deviation from
  // it in radians.
  return std::fabs(dotProduct(v) / (la * lb)) <= tol.equalVector();
}

// ---- 3D vector ---------------------------------------------------------------------

double OdGeVector3d::angleTo(const OdGeVector3d& v, const OdGeVector3d& ref) const {
  // The length of the cross product and the dot product together give an angle from 0 to pi that
  // stays accurate near both ends. ref only chooses the sense of turning: from X to Y is pi/2
  // about Z but 3*pi/2 about -Z.
  const OdGeVector3d c = crossProduct(v);
  const double a = std::atan2(c.length(), dotProduct(v));
  // Clockwise about ref: the angle is measured the long way round.
  return toZeroTwoPi(c.dotProduct(ref) < 0.0 ? -a : a);
}

// The two dot products are the vector's coordinates along the plane's axes, so its part along the
// normal drops out of the angle.
double OdGeVector3d::angleOnPlane(const OdGePlane& plane) const {
  OdGePoint3d origin;
  OdGeVector3d xAxis, yAxis;
  plane.getCoordSystem(origin, xAxis, yAxis);
  return toZeroTwoPi(std::atan2(dotProduct(yAxis), dotProduct(xAxis)));
}

// Crosses with Y when the vector is within 1/64 of the Z axis and with Z otherwise, so the factors
// are never nearly parallel. (0,0,1) gives (1,0,0), and (1,0,0) gives (0,1,0). The result is not
// normalised, and a zero vector stays zero.
OdGeVector3d OdGeVector3d::perpVector() const {
  const double len = length();
  const double limit = len / 64.0;
  if (std::fabs(x) < limit && std::fabs(y) < limit) return kYAxis.crossProduct(*this);
  return kZAxis.crossProduct(*this);
}

OdGeVector3d& OdGeVector3d::rotateBy(double angle, const OdGeVector3d& axis) {
  const double len = axis.length();
  if (len == 0.0) return *this;
  const OdGeVector3d k = axis / len;
  const double c = std::cos(angle), s = std::sin(angle);
  // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos)
  const OdGeVector3d kv = k.crossProduct(*this);
  const double kd = k.dotProduct(*this) * (1.0 - c);
  // The arguments are all computed from the old coordinates before set stores the new ones.
  return set(x * c + kv.x * s + k.x * kd, y * c + kv.y * s + k.y * kd, z * c + kv.z * s + k.z * kd);
}

// Leaves out the translation column, because a direction does not move with the origin.
// transformBy passes this vector as v, so v is read in full before anything is written.
OdGeVector3d& OdGeVector3d::setToProduct(const OdGeMatrix3d& m, const OdGeVector3d& v) {
  const double vx = v.x, vy = v.y, vz = v.z;
  return set(m.entry[0][0] * vx + m.entry[0][1] * vy + m.entry[0][2] * vz,
             m.entry[1][0] * vx + m.entry[1][1] * vy + m.entry[1][2] * vz,
             m.entry[2][0] * vx + m.entry[2][1] * vy + m.entry[2][2] * vz);
}

OdGeVector3d& OdGeVector3d::transformBy(const OdGeMatrix3d& m) {
  return setToProduct(m, *this);
}

OdGeVector3d& OdGeVector3d::mirror(const OdGeVector3d& normalToPlane) {
  const double l2 = normalToPlane.lengthSqrd();
  if (l2 == 0.0) return *this;
  // Dividing by the squared length lets the normal have any length: (1,2,3) mirrored with (0,0,2)
  // loses 2 * 6 / 4 = 3 times the normal and becomes (1,2,-3).
  return *this -= normalToPlane * (2.0 * dotProduct(normalToPlane) / l2);
}

// Removes the part along the normal: (1,2,3) with the normal (0,0,2) loses 1.5 times it and
// becomes (1,2,0). A zero normal leaves the vector as it is.
OdGeVector3d OdGeVector3d::orthoProject(const OdGeVector3d& planeNormal) const {
  const double l2 = planeNormal.lengthSqrd();
  if (l2 == 0.0) return *this;
  return *this - planeNormal * (dotProduct(planeNormal) / l2);
}

bool OdGeVector3d::isCodirectionalTo(const OdGeVector3d& v, const OdGeTol& tol) const {
  const double la = length(), lb = v.length();
  if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
  return (*this / la - v / lb).length() <= tol.equalVector();
}

bool OdGeVector3d::isParallelTo(const OdGeVector3d& v, const OdGeTol& tol) const {
  const double la = length(), lb = v.length();
  if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
  const OdGeVector3d a = *this / la, b = v / lb;
  // The difference vanishes for equal directions and the sum for opposite ones.
  return (a - b).length() <= tol.equalVector() || (a + b).length() <= tol.equalVector();
}

bool OdGeVector3d::isPerpendicularTo(const OdGeVector3d& v, const OdGeTol& tol) const {
  const double la = length(), lb = v.length();
  if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
  return std::fabs(dotProduct(v) / (la * lb)) <= tol.equalVector();
}

// ---- 3D point ----------------------------------------------------------------------

OdGePoint3d& OdGePoint3d::setToProduct(const OdGeMatrix3d& m, const OdGePoint3d& p) {
  // Taken first because transformBy passes this very point as p.
  const double px = p.x, py = p.y, pz = p.z;
  double rx = m.entry[0][0] * px + m.entry[0][1] * py + m.entry[0][2] * pz + m.entry[0][3];
  double ry = m.entry[1][0] * px + m.entry[1][1] * py + m.entry[1][2] * pz + m.entry[1][3];
  double rz = m.entry[2][0] * px + m.entry[2][1] * py + m.entry[2][2] * pz + m.entry[2][3];
  if (!m.isAffine()) {
    const double w = m.entry[3][0] * px + m.entry[3][1] * py + m.entry[3][2] * pz + m.entry[3][3];
    // A w of 0 has no finite image; the undivided coordinates are then returned.
    if (w != 0.0) {
      rx /= w;
      ry /= w;
      rz /= w;
    }
  }
  return set(rx, ry, rz);
}

OdGePoint3d& OdGePoint3d::transformBy(const OdGeMatrix3d& m) {
  return setToProduct(m, *this);
}
