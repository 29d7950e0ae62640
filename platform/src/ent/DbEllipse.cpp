// OdDbEllipse: ellipse as a curve, with arc lengths by adaptive Gauss-Legendre quadrature.
#include "DbEllipse.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Models an elliptical arc as centre + major·cos t + minor·sin t, where the minor half-axis is
// derived from the unit normal, the major vector and the ratio. Callers pass angles seen from the
// centre or curve parameters; both end up in one stored parameter range whose end lies above its
// start by at most about one turn. Points, derivatives, area and extents come from closed
// formulas, while lengths are integrated numerically and kept in a table that the distance queries
// share. Setters and readers check their input first, and queries that return a result code report
// eNotApplicable until valid geometry has been set or loaded.
ODENT_DEFINE_MEMBERS(OdDbEllipse, OdDbCurve, "ELLIPSE")

using odgi::kPi;
using odgi::kTwoPi;

namespace {

// 10-point Gauss-Legendre nodes (positive half) and weights on [-1, 1].
const double kGlX[5] = {0.1488743389816312108848260, 0.4333953941292471907992659,
                        0.6794095682990244062343274, 0.8650633666889845107320967,
                        0.9739065285171717200779640};
const double kGlW[5] = {0.2955242247147528701738930, 0.2692667193099963550912269,
                        0.2190863625159820439955349, 0.1494513491505805931457763,
                        0.0666713443086881375935688};

// The nodes are symmetric about the midpoint, so five stored pairs give ten evaluations of f. The
// rule is exact for polynomials up to degree 19, which is why smooth pieces converge after few
// splits.
template <class F>
double gauss10(const F& f, double a, double b) {
  const double h = 0.5 * (b - a), m = 0.5 * (a + b);
  double s = 0;
  for (int i = 0; i < 5; ++i) s += kGlW[i] * (f(m - h * kGlX[i]) + f(m + h * kGlX[i]));
  return s * h;
}

// Compares the estimate for the whole interval with the sum over its two halves and recurses where
// they differ by more than tol. The caller passes in the estimate it already has, so each level
// evaluates only the halves.
template <class F>
double adaptive(const F& f, double a, double b, double whole, double tol, int depth) {
  const double mid = 0.5 * (a + b);
  const double left = gauss10(f, a, mid), right = gauss10(f, mid, b);
  // The depth limit ends the recursion even when rounding keeps the difference above tol; the
  // finer estimate is then taken as it is.
  if (depth <= 0 || std::fabs(left + right - whole) <= tol) return left + right;
  // Each half gets half the tolerance, so the errors accepted in all the leaves together stay
  // within the tolerance of the first call.
  return adaptive(f, a, mid, left, tol * 0.5, depth - 1) +
         adaptive(f, mid, b, right, tol * 0.5, depth - 1);
}

// Turns an angle seen from the centre into the curve parameter. The point at t lies at (cos t,
// ratio·sin t) times the major length, so tan(angle) = ratio·tan(t). With a ratio of 0.5, an angle
// of 45° gives atan2(0.707, 0.354), a parameter of about 63.4°. The two agree on the axes for a
// positive ratio, and everywhere for a circle.
double paramAtAngleFor(double ratio, double angle) {
  return std::atan2(std::sin(angle), ratio * std::cos(angle));
}

// Whether the values make an ellipse (see DbEllipse.h).
bool validGeometry(const OdGePoint3d& center, const OdGeVector3d& normal,
                   const OdGeVector3d& majorAxis, double ratio) {
  // A ratio of 0 passes (the ellipse collapses to a segment), and so does a ratio above 1, so the
  // "major" axis may be the shorter one.
  if (!odgi::isFinite(center) || !odent::isUnitNormal(normal) || !odgi::isFinite(majorAxis) ||
      majorAxis.isZeroLength(OdGeTol(1e-300, 1e-300)) || !std::isfinite(ratio) || ratio < 0)
    return false;
  // The test is relative to the major length, so it limits the angle away from perpendicular,
  // whatever the size of the ellipse.
  return std::fabs(normal.normal().dotProduct(majorAxis)) <= 1e-9 * majorAxis.length();
}

// Zero turns count as well: equal start and end angles mean a full ellipse, not an empty arc.
bool sameAngleTurn(double a, double b) {
  // Whether b - a is a whole number of turns (a full ellipse).
  const double d = std::fabs(b - a);
  if (d < 1e-12) return true;
  const double turns = d / kTwoPi;
  return std::fabs(turns - std::round(turns)) * kTwoPi < 1e-12;
}

}  // namespace

OdDbEllipse::OdDbEllipse() = default;

// The normal is a unit vector perpendicular to the major axis, so the cross product has the major
// length and the ratio alone scales it. The parameter 0 is the tip of the major axis and a quarter
// turn is the tip of the minor one.
OdGePoint3d OdDbEllipse::pointAt(double t) const {
  const OdGeVector3d minor = m_normal.crossProduct(m_major) * m_ratio;
  return m_center + m_major * std::cos(t) + minor * std::sin(t);
}

// Length of the derivative of pointAt, the integrand of the arc length. With half-axes 2 and 1 it
// is 1 at t = 0 and 2 at a quarter turn.
double OdDbEllipse::speedAt(double t) const {
  const double a = m_major.length(), b = a * m_ratio;
  const double s = std::sin(t), c = std::cos(t);
  return std::sqrt(a * a * s * s + b * b * c * c);
}

double OdDbEllipse::lengthBetween(double t0, double t1) const {
  if (t1 == t0) return 0.0;
  // The result is signed: going backwards gives a negative length. getParamAtDist relies on this
  // when a step goes back.
  if (t1 < t0) return -lengthBetween(t1, t0);
  const double a = m_major.length();
  const double scale = a * (1.0 + m_ratio);
  auto f = [this](double t) { return speedAt(t); };
  // Split at the quarter turns: the integrand is smooth between them (it has kinks there only
  // for a ratio of 0).
  double total = 0.0;
  double lo = t0;
  while (lo < t1) {
    // Next multiple of a quarter turn above lo: for lo = 2.0 the quotient is 1.27, so hi becomes 2
    // · π/2 = 3.14. The small offset makes a lo that rounding left just below a multiple count as
    // lying on it, which avoids a sliver interval.
    double hi = (std::floor(lo / (kPi / 2) + 1e-12) + 1.0) * (kPi / 2);
    // Guarantees progress when rounding puts hi at or below lo; without it the loop might not end.
    if (hi <= lo) hi = lo + kPi / 2;
    hi = std::min(hi, t1);
    const double whole = gauss10(f, lo, hi);
    // The tolerance grows with the size of the ellipse and the width of the piece, so the relative
    // accuracy does not depend on the drawing's units.
    total += adaptive(f, lo, hi, whole, 1e-15 * scale * (hi - lo + 1e-300), 40);
    lo = hi;
  }
  return total;
}

// The ends are widened by about 6e-12 so that a parameter computed from an end point is not
// refused for rounding.
bool OdDbEllipse::paramInRange(double param) const {
  const double tol = 1e-12 * kTwoPi;
  return param >= m_startParam - tol && param <= m_endParam + tol;
}

double OdDbEllipse::paramAtAngle(double angle) const {
  return paramAtAngleFor(m_ratio, angle);
}

// Inverse of paramAtAngle for a positive ratio: with a ratio of 0.5, the parameter 63.4° gives 45°
// again.
double OdDbEllipse::angleAtParam(double param) const {
  return std::atan2(m_ratio * std::sin(param), std::cos(param));
}

OdResult OdDbEllipse::set(const OdGePoint3d& center, const OdGeVector3d& unitNormal,
                          const OdGeVector3d& majorAxis, double radiusRatio, double startAngle,
                          double endAngle) {
  assertWriteEnabled();
  // All checks come before the first assignment, so a refused call leaves the ellipse unchanged.
  if (!validGeometry(center, unitNormal, majorAxis, radiusRatio) || !std::isfinite(startAngle) ||
      !std::isfinite(endAngle))
    return eInvalidInput;
  const OdGeVector3d n = unitNormal.normal();
  double s = odgi::normalizeAngle(paramAtAngleFor(radiusRatio, startAngle));
  double e;
  // The turn test uses the angles as given, because normalising would lose the difference between
  // no sweep and a whole one.
  if (sameAngleTurn(startAngle, endAngle)) {
    e = s + kTwoPi;
  } else {
    e = odgi::normalizeAngle(paramAtAngleFor(radiusRatio, endAngle));
    // The arc runs from start to end in the direction of growing parameter, so an end at or below
    // the start is moved up one turn. For a circle from 90° to 30°, s = 1.571 and e = 0.524, which
    // becomes 6.807.
    if (e <= s) e += kTwoPi;
  }
  m_valid = true;
  m_center = center;
  m_normal = n;
  m_major = majorAxis;
  m_ratio = radiusRatio;
  m_startParam = s;
  m_endParam = e;
  return eOk;
}

OdGePoint3d OdDbEllipse::center() const {
  assertReadEnabled();
  return m_center;
}

OdResult OdDbEllipse::setCenter(const OdGePoint3d& center) {
  assertWriteEnabled();
  if (!odgi::isFinite(center)) return eInvalidInput;
  m_center = center;
  return eOk;
}

OdGeVector3d OdDbEllipse::normal() const {
  assertReadEnabled();
  return m_normal;
}
OdGeVector3d OdDbEllipse::majorAxis() const {
  assertReadEnabled();
  return m_major;
}

OdGeVector3d OdDbEllipse::minorAxis() const {
  assertReadEnabled();
  return m_normal.crossProduct(m_major) * m_ratio;
}

double OdDbEllipse::radiusRatio() const {
  assertReadEnabled();
  return m_ratio;
}

// Keeps the angles of the ends rather than their parameters, so an arc still ends on the same rays
// from the centre after the shape changes.
OdResult OdDbEllipse::setRadiusRatio(double ratio) {
  assertWriteEnabled();
  if (!std::isfinite(ratio) || ratio < 0) return eInvalidInput;
  // The end points keep their angles seen from the centre.
  const double a0 = startAngle(), a1 = endAngle();
  const bool full = isClosed();
  m_ratio = ratio;
  m_startParam = odgi::normalizeAngle(paramAtAngle(a0));
  if (full) {
    m_endParam = m_startParam + kTwoPi;
  } else {
    m_endParam = odgi::normalizeAngle(paramAtAngle(a1));
    if (m_endParam <= m_startParam) m_endParam += kTwoPi;
  }
  return eOk;
}

double OdDbEllipse::startAngle() const {
  assertReadEnabled();
  return odgi::normalizeAngle(angleAtParam(m_startParam));
}

OdResult OdDbEllipse::setStartAngle(double angle) {
  assertWriteEnabled();
  if (!std::isfinite(angle)) return eInvalidInput;
  return setStartParam(paramAtAngle(angle));
}

// Lies above startAngle() by at most one turn. A full ellipse gives the start plus a whole turn,
// so that subtracting the two angles yields the sweep and not 0.
double OdDbEllipse::endAngle() const {
  assertReadEnabled();
  const double a0 = startAngle();
  if (m_endParam - m_startParam >= kTwoPi - 1e-12) return a0 + kTwoPi;
  double a1 = odgi::normalizeAngle(angleAtParam(m_endParam));
  if (a1 <= a0) a1 += kTwoPi;
  return a1;
}

OdResult OdDbEllipse::setEndAngle(double angle) {
  assertWriteEnabled();
  if (!std::isfinite(angle)) return eInvalidInput;
  // Handled before the conversion so that rounding in atan2 cannot turn a full ellipse into a tiny
  // arc.
  if (sameAngleTurn(startAngle(), angle)) {
    m_endParam = m_startParam + kTwoPi;
    return eOk;
  }
  return setEndParam(paramAtAngle(angle));
}

// On a full ellipse this only moves the place where the curve starts and ends; it stays closed. An
// open arc keeps its end point.
OdResult OdDbEllipse::setStartParam(double param) {
  assertWriteEnabled();
  if (!std::isfinite(param)) return eInvalidInput;
  const double span = m_endParam - m_startParam;
  const double end = span >= kTwoPi - 1e-12 ? m_startParam + kTwoPi : m_endParam;
  m_startParam = odgi::normalizeAngle(param);
  if (span >= kTwoPi - 1e-12) {
    m_endParam = m_startParam + kTwoPi;
  } else {
    double e = odgi::normalizeAngle(end);
    // Lifts the kept end above the new start: an arc from 1 to 2 whose start is set to 3 ends at 2
    // + 2π = 8.283.
    if (e <= m_startParam) e += kTwoPi;
    m_endParam = e;
  }
  return eOk;
}

OdResult OdDbEllipse::setEndParam(double param) {
  assertWriteEnabled();
  if (!std::isfinite(param)) return eInvalidInput;
  double e = odgi::normalizeAngle(param);
  // An end equal to the start becomes a full turn, so the range is not left empty.
  if (e <= m_startParam) e += kTwoPi;
  m_endParam = e;
  return eOk;
}

namespace {

// Number of evenly spaced parameters whose lengths from the start are kept.
const int kLengthNodes = 64;

}  // namespace

// Returns the length of the whole curve and fills the table of lengths at the nodes that
// lengthFromStart and getParamAtDist read directly.
double OdDbEllipse::totalLength() const {
  // The table is recognised as stale by comparing the values it was built from, so setters need
  // not reset it. A new member that affects the length must be added both here and to the values
  // saved below. The centre and the normal do not matter to the length.
  if (!m_lengthKnown || m_lengthMajor != m_major || m_lengthRatio != m_ratio ||
      m_lengthStart != m_startParam || m_lengthEnd != m_endParam) {
    const double h = (m_endParam - m_startParam) / kLengthNodes;
    m_lengthAtNode.assign(kLengthNodes + 1, 0.0);
    for (int k = 0; k < kLengthNodes; ++k) {
      const double t0 = m_startParam + k * h;
      // The last piece ends exactly at m_endParam, so rounding in k * h neither loses nor adds a
      // bit of the curve.
      const double t1 = k + 1 == kLengthNodes ? m_endParam : t0 + h;
      m_lengthAtNode[k + 1] = m_lengthAtNode[k] + lengthBetween(t0, t1);
    }
    m_lengthMajor = m_major;
    m_lengthRatio = m_ratio;
    m_lengthStart = m_startParam;
    m_lengthEnd = m_endParam;
    m_lengthKnown = true;
  }
  return m_lengthAtNode[kLengthNodes];
}

// Takes the kept length at the node below t and integrates just the rest. For a full ellipse from
// 0, h is about 0.0982, so t = 1 uses node 10 and integrates from 0.982 to 1.
double OdDbEllipse::lengthFromStart(double t) const {
  // Called for its effect: it brings the table up to date before it is read.
  totalLength();
  const double h = (m_endParam - m_startParam) / kLengthNodes;
  int k = h > 0 ? static_cast<int>(std::floor((t - m_startParam) / h)) : 0;
  // The end parameter would give the index 64, which has no piece after it, so k is held within 0
  // to 63.
  k = std::max(0, std::min(kLengthNodes - 1, k));
  return m_lengthAtNode[k] + lengthBetween(m_startParam + k * h, t);
}

double OdDbEllipse::length() const {
  assertReadEnabled();
  return m_valid ? totalLength() : 0.0;
}

bool OdDbEllipse::isClosed() const {
  assertReadEnabled();
  return m_endParam - m_startParam >= kTwoPi - 1e-12;
}

bool OdDbEllipse::isPeriodic() const {
  return isClosed();
}

OdResult OdDbEllipse::getStartParam(double& startParam) const {
  assertReadEnabled();
  if (!m_valid) return eNotApplicable;
  startParam = m_startParam;
  return eOk;
}

OdResult OdDbEllipse::getEndParam(double& endParam) const {
  assertReadEnabled();
  if (!m_valid) return eNotApplicable;
  endParam = m_endParam;
  return eOk;
}

OdResult OdDbEllipse::getPointAtParam(double param, OdGePoint3d& pointOnCurve) const {
  assertReadEnabled();
  if (!m_valid) return eNotApplicable;
  if (!paramInRange(param)) return eInvalidInput;
  pointOnCurve = pointAt(param);
  return eOk;
}

// Projects the point on both axes to recover cos t and sin t, then accepts the parameter only if
// the curve really passes within tolerance of the point. The projection alone yields a parameter
// for points off the curve too.
OdResult OdDbEllipse::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  assertReadEnabled();
  if (!m_valid) return eNotApplicable;
  const OdGeVector3d v = p - m_center;
  const double a2 = m_major.lengthSqrd();
  const OdGeVector3d minor = m_normal.crossProduct(m_major) * m_ratio;
  const double c = v.dotProduct(m_major) / a2;
  double t;
  if (m_ratio > 0) {
    const double s = v.dotProduct(minor) / minor.lengthSqrd();
    t = std::atan2(s, c);
  } else {
    // With a ratio of 0 there is no sine to recover, so only the cosine is used; clamping keeps
    // acos defined when rounding exceeds 1.
    t = std::acos(std::max(-1.0, std::min(1.0, c)));
  }
  // Part absolute and part proportional to size: a major length of 10 and a ratio of 0.5 give
  // 1.6e-8.
  const double tol = 1e-9 * (1.0 + std::sqrt(a2) * (1.0 + m_ratio));
  // Move t into the curve's range, trying the turn before and after as well.
  t = m_startParam + odgi::normalizeAngle(t - m_startParam);
  // The second candidate catches a point a rounding error before the start, which normalising
  // moves almost a turn ahead. The third is the mirror parameter -t, needed for a ratio of 0,
  // where t and -t are the same point but only one may lie in the range.
  for (double cand : {t, t - kTwoPi, m_startParam + odgi::normalizeAngle(-t - m_startParam)}) {
    if (!paramInRange(cand)) continue;
    if (pointAt(cand).distanceTo(p) <= tol) {
      // paramInRange allows a small overshoot, so the result is brought back to the exact range.
      param = std::min(m_endParam, std::max(m_startParam, cand));
      return eOk;
    }
  }
  if (isClosed() && pointAt(m_startParam).distanceTo(p) <= tol) {
    param = m_startParam;
    return eOk;
  }
  return eInvalidInput;
}

OdResult OdDbEllipse::getDistAtParam(double param, double& dist) const {
  assertReadEnabled();
  if (!m_valid) return eNotApplicable;
  if (!paramInRange(param)) return eInvalidInput;
  const double t = std::min(m_endParam, std::max(m_startParam, param));
  // At the end the table's total is returned, so the distance equals length() to the last bit.
  dist = t == m_endParam ? totalLength() : lengthFromStart(t);
  return eOk;
}

// Inverse of getDistAtParam. Distances within a relative 1e-12 outside the curve are accepted and
// give the nearest end.
OdResult OdDbEllipse::getParamAtDist(double dist, double& param) const {
  assertReadEnabled();
  if (!m_valid) return eNotApplicable;
  const double total = totalLength();
  const double tol = 1e-12 * (total > 0 ? total : 1.0);
  // Written as a negated range test so that NaN is refused as well.
  if (!(dist >= -tol && dist <= total + tol)) return eInvalidInput;
  if (total <= 0) {
    param = m_startParam;
    return eOk;
  }
  if (dist <= 0) {
    param = m_startParam;
    return eOk;
  }
  if (dist >= total) {
    param = m_endParam;
    return eOk;
  }
  // Safeguarded Newton: the arc length grows monotonically with the parameter; keep a bracket
  // and fall back to bisection when a step leaves it. The length at each new parameter is the
  // length at the previous one plus the short arc between them.
  // The first guess interpolates in the kept table.
  double lo = m_startParam, hi = m_endParam;
  const double h = (m_endParam - m_startParam) / kLengthNodes;
  // Index of the last node whose length is not above dist. On a full unit circle, dist = 1 falls
  // after node 10, and interpolating in that piece already gives t = 1.
  const int k =
      static_cast<int>(std::upper_bound(m_lengthAtNode.begin(), m_lengthAtNode.end(), dist) -
                       m_lengthAtNode.begin()) -
      1;
  const int node = std::max(0, std::min(kLengthNodes - 1, k));
  const double piece = m_lengthAtNode[node + 1] - m_lengthAtNode[node];
  // A piece of no length would divide by zero; its start is taken instead.
  double t = m_startParam + h * (node + (piece > 0 ? (dist - m_lengthAtNode[node]) / piece : 0.0));
  double lengthAtT = lengthFromStart(t);
  for (int it = 0; it < 100; ++it) {
    const double f = lengthAtT - dist;
    if (std::fabs(f) <= 1e-14 * total) break;
    // Length grows with t, so the sign of f tells which end of the bracket t can replace.
    if (f > 0)
      hi = t;
    else
      lo = t;
    const double sp = speedAt(t);
    // The derivative of the length is the speed, hence f / sp. The speed can be 0 at the tips of
    // an ellipse with a ratio of 0, where bisection takes over.
    double next = sp > 0 ? t - f / sp : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - t) <= 1e-16 * (1.0 + std::fabs(t))) {
      t = next;
      break;
    }
    // Signed, so a step back lowers the running length.
    lengthAtT += lengthBetween(t, next);
    t = next;
  }
  param = t;
  return eOk;
}

// The derivative is not a unit vector; its length is the speed at that parameter.
OdResult OdDbEllipse::getFirstDeriv(double param, OdGeVector3d& d) const {
  assertReadEnabled();
  if (!m_valid) return eNotApplicable;
  if (!paramInRange(param)) return eInvalidInput;
  const OdGeVector3d minor = m_normal.crossProduct(m_major) * m_ratio;
  d = m_major * -std::sin(param) + minor * std::cos(param);
  return eOk;
}

OdResult OdDbEllipse::getArea(double& area) const {
  assertReadEnabled();
  if (!m_valid) return eNotApplicable;
  const double ab = m_major.lengthSqrd() * m_ratio;
  const double span = m_endParam - m_startParam;
  // Area between the arc and its chord: the sector 0.5·ab·span less the triangle to the centre.
  // Half a turn gives sin = 0 and so half the ellipse, π·ab / 2.
  area = isClosed() ? kPi * ab : 0.5 * ab * (span - std::sin(span));
  return eOk;
}

bool OdDbEllipse::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd || !m_valid) return true;
  const double span = m_endParam - m_startParam;
  const int n = std::max(8, odgi::arcChordCount(span));
  std::vector<OdGePoint3d> pts;
  pts.reserve(static_cast<size_t>(n) + 1);
  // Yields n + 1 points for n chords, so a full ellipse repeats its first point at the end and the
  // polyline closes.
  for (int i = 0; i <= n; ++i) pts.push_back(pointAt(m_startParam + span * i / n));
  pWd->geometry().polyline(static_cast<OdInt32>(pts.size()), pts.data());
  return true;
}

OdResult OdDbEllipse::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  if (!m_valid) return eInvalidExtents;
  OdDbExtents ext;
  // The radius is 1.0 because the two axis vectors already carry their lengths.
  odgi::addArcExtents(ext, m_center, m_major, m_normal.crossProduct(m_major) * m_ratio, 1.0,
                      m_startParam, m_endParam - m_startParam);
  extents = ext;
  return eOk;
}

OdResult OdDbEllipse::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  if (!m_valid) return eOk;  // nothing to move
  const OdGeVector3d minorDir = m_normal.crossProduct(m_major).normal();
  const OdGeVector3d M = xfm * m_major;
  // The minor direction is mapped at the major length and not at its own, so a ratio of 0 still
  // has a direction to transform.
  const OdGeVector3d mDir = xfm * (minorDir * m_major.length());
  const double lM = M.length(), lm = mDir.length();
  if (lM <= 1e-300 || lm <= 1e-300) return eNotApplicable;
  // The image is again an ellipse with the same parameters only when the axes stay
  // perpendicular.
  if (std::fabs(M.dotProduct(mDir)) > 1e-9 * lM * lm) return eNotApplicable;
  OdGeVector3d n;
  // The normal is rebuilt from the mapped axes, so under a mirror it flips with them. The derived
  // minor axis then follows the mapped one, and the stored parameters stay right.
  if (!odent::unitNormalOf(M.crossProduct(mDir), n)) return eNotApplicable;
  m_center = xfm * m_center;
  // With a ratio of 0.5 and a stretch of 3 along the minor axis only, the new ratio is 1.5; values
  // above 1 are allowed.
  m_ratio = m_ratio * lm / lM;
  m_major = M;
  m_normal = n;
  return eOk;
}

// ---- filing ------------------------------------------------------------------------------

OdResult OdDbEllipse::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrUInt8(m_valid ? 1 : 0);
  pFiler->wrPoint3d(m_center);
  pFiler->wrVector3d(m_normal);
  pFiler->wrVector3d(m_major);
  pFiler->wrDouble(m_ratio);
  pFiler->wrDouble(m_startParam);
  pFiler->wrDouble(m_endParam);
  return pFiler->filerStatus();
}

OdResult OdDbEllipse::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  // Everything is read into locals first: a damaged record leaves the geometry as it was, and the
  // filer is past the record even when the flag is 0.
  const bool valid = pFiler->rdUInt8() != 0;
  const OdGePoint3d c = pFiler->rdPoint3d();
  const OdGeVector3d n = pFiler->rdVector3d();
  const OdGeVector3d M = pFiler->rdVector3d();
  const double ratio = pFiler->rdDouble();
  const double s = pFiler->rdDouble();
  const double e = pFiler->rdDouble();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!valid) {
    m_valid = false;
    return eOk;
  }
  // Unlike the setters, this keeps the stored range without normalising it, so the order and the
  // span of at most one turn must be checked here.
  if (!std::isfinite(s) || !std::isfinite(e) || !(e > s) || e - s > kTwoPi + 1e-9)
    return eBadFileFormat;
  if (!validGeometry(c, n, M, ratio)) return eBadFileFormat;
  m_valid = true;
  m_center = c;
  m_normal = n.normal();
  m_major = M;
  m_ratio = ratio;
  m_startParam = s;
  m_endParam = e;
  return eOk;
}

OdResult OdDbEllipse::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbEllipse"));
  // DXF wants a ratio of at most 1: a ratio above 1 is written with the other half-axis as the
  // major one, which shifts the parameters by a quarter turn.
  OdGeVector3d major = m_major;
  double ratio = m_ratio, s = m_startParam, e = m_endParam;
  if (m_valid && ratio > 1.0) {
    // With half-axes 1 and 2 the point at t is (cos t, 2·sin t). Taking (0, 2) as major and a
    // ratio of 0.5 gives the same point at t - π/2. The end is rebuilt from the span so that it
    // stays above the start.
    major = m_normal.crossProduct(m_major) * m_ratio;
    ratio = 1.0 / m_ratio;
    const double span = e - s;
    s = odgi::normalizeAngle(s - kPi / 2);
    e = s + span;
  }
  pFiler->wrPoint3d(10, m_center);
  // Group 11 holds the major axis as a vector from the centre, not as a position in the drawing.
  pFiler->wrPoint3d(11, OdGePoint3d::kOrigin + major);
  pFiler->wrVector3d(210, m_normal);
  pFiler->wrDouble(40, ratio);
  pFiler->wrDouble(41, s);
  pFiler->wrDouble(42, e);
  return pFiler->filerStatus();
}

OdResult OdDbEllipse::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbEllipse"))) return eBadDxfSequence;
  OdGePoint3d c, m;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  // Values used when a group is absent: normal along Z, a circle, a full turn.
  double ratio = 1.0, s = 0.0, e = kTwoPi;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 10:
        c = pFiler->rdPoint3d();
        break;
      case 11:
        m = pFiler->rdPoint3d();
        break;
      case 210:
        n = pFiler->rdVector3d();
        break;
      case 40:
        ratio = pFiler->rdDouble();
        break;
      case 41:
        s = pFiler->rdDouble();
        break;
      case 42:
        e = pFiler->rdDouble();
        break;
      default:
        break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (m.asVector().isZeroLength()) {  // written without geometry
    m_valid = false;
    return eOk;
  }
  // set() checks and stores the geometry. Groups 41 and 42 are parameters and not angles, so they
  // are applied afterwards and not passed to it.
  if (set(c, n, m.asVector(), ratio) != eOk || !std::isfinite(s) || !std::isfinite(e))
    return eBadFileFormat;
  m_startParam = odgi::normalizeAngle(s);
  double span = e - s;
  if (!(span > 0) || span > kTwoPi) span = kTwoPi;
  m_endParam = m_startParam + span;
  return eOk;
}
