// Geometry helpers shared by the draw contexts and the temporary entities.
#include "GiMath.h"

#include <algorithm>

namespace odgi {

// Supplies the angle, plane and arc arithmetic behind drawing. planeAxes() fixes the x and y
// directions for a normal, and the plane conversions and the conformality test build on it, so
// they agree on where angle zero lies. bulgeArc() turns a bulged segment into a centre, radius and
// sweep, which appendBulgeSegment() cuts into chords. Normals are expected to be of unit length.
double normalizeAngle(double a) {
  if (!std::isfinite(a)) return a;
  double r = std::fmod(a, kTwoPi);
  if (r < 0) r += kTwoPi;
  // Adding a turn to a tiny negative remainder such as -1e-20 rounds to exactly 2 pi, which the
  // half-open range excludes.
  if (r >= kTwoPi) r = 0.0;
  return r;
}

void planeAxes(const OdGeVector3d& normal, OdGeVector3d& xAxis, OdGeVector3d& yAxis) {
  // The world plan, by far the most frequent: the rule below gives the world axes exactly.
  if (normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0) {
    xAxis = OdGeVector3d::kXAxis;
    yAxis = OdGeVector3d::kYAxis;
    return;
  }
  const double k = 1.0 / 64.0;
  if (std::fabs(normal.x) < k && std::fabs(normal.y) < k)
    xAxis = OdGeVector3d::kYAxis.crossProduct(normal);
  else
    xAxis = OdGeVector3d::kZAxis.crossProduct(normal);
  xAxis.normalize();
  yAxis = normal.crossProduct(xAxis);
  yAxis.normalize();
}

OdGePoint3d planeToWorld(const OdGeVector3d& normal, double elevation, double x, double y) {
  // For a unit normal along +Z the plane axes are the world axes, so the coordinates pass through
  // without rounding.
  if (normal.x == 0.0 && normal.y == 0.0 && normal.z > 0.0) return OdGePoint3d(x, y, elevation);
  OdGeVector3d ax, ay;
  planeAxes(normal, ax, ay);
  return OdGePoint3d::kOrigin + ax * x + ay * y + normal * elevation;
}

OdGePoint3d worldToPlane(const OdGeVector3d& normal, const OdGePoint3d& p) {
  if (normal.x == 0.0 && normal.y == 0.0 && normal.z > 0.0) return p;
  OdGeVector3d ax, ay;
  planeAxes(normal, ax, ay);
  const OdGeVector3d v = p.asVector();
  return OdGePoint3d(v.dotProduct(ax), v.dotProduct(ay), v.dotProduct(normal));
}

bool bulgeArc(const OdGePoint2d& p0, const OdGePoint2d& p1, double bulge, OdGePoint2d& center,
              double& radius, double& startAngle, double& sweep) {
  if (bulge == 0.0 || !std::isfinite(bulge)) return false;
  const OdGeVector2d chord = p1 - p0;
  const double d = chord.length();
  if (d <= 1e-300) return false;
  sweep = 4.0 * std::atan(bulge);
  const OdGeVector2d left(-chord.y / d, chord.x / d);
  // Signed distance from the chord's midpoint to the centre, along the left normal. With d = 2,
  // bulge 1 gives s = 0, radius 1 and sweep pi; bulge 0.5 gives s = 0.75 and radius 1.25.
  const double s = d * (1.0 - bulge * bulge) / (4.0 * bulge);
  center = OdGePoint2d((p0.x + p1.x) * 0.5 + left.x * s, (p0.y + p1.y) * 0.5 + left.y * s);
  radius = d * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
  startAngle = std::atan2(p0.y - center.y, p0.x - center.x);
  return true;
}

void addArcExtents(OdDbExtents& ext, const OdGePoint3d& c, const OdGeVector3d& x,
                   const OdGeVector3d& y, double r, double start, double sweep) {
  // Turned round to run forwards, because the test below measures offsets counter-clockwise from
  // start.
  if (sweep < 0) {
    start += sweep;
    sweep = -sweep;
  }
  auto at = [&](double t) { return c + x * (r * std::cos(t)) + y * (r * std::sin(t)); };
  ext.addPoint(at(start));
  ext.addPoint(at(start + sweep));
  for (int i = 0; i < 3; ++i) {
    const double xi = x[i], yi = y[i];
    if (xi == 0.0 && yi == 0.0) continue;
    // Along world axis i the arc varies as xi cos t + yi sin t, which peaks at atan2(yi, xi) and
    // bottoms out half a turn later.
    const double t0 = std::atan2(yi, xi);
    for (int k = 0; k < 2; ++k) {
      const double t = t0 + k * kPi;
      // Offset of t from start within one turn.
      const double off = normalizeAngle(t - start);
      if (off <= sweep || sweep >= kTwoPi) ext.addPoint(at(start + off));
    }
  }
}

int arcChordCount(double sweep) {
  const double step = kPi / 64.0;
  const double n = std::ceil(std::fabs(sweep) / step);
  // Written as a negation so that NaN, like a zero sweep, gives one chord. A full turn gives 128.
  if (!(n >= 1.0)) return 1;
  return static_cast<int>(std::min(n, 4096.0));
}

void appendBulgeSegment(std::vector<OdGePoint2d>& out, const OdGePoint2d& p0, const OdGePoint2d& p1,
                        double bulge) {
  OdGePoint2d c;
  double r, a0, sw;
  if (!bulgeArc(p0, p1, bulge, c, r, a0, sw)) {
    out.push_back(p1);
    return;
  }
  const int n = arcChordCount(sw);
  for (int i = 1; i < n; ++i) {
    const double t = a0 + sw * i / n;
    out.push_back(OdGePoint2d(c.x + r * std::cos(t), c.y + r * std::sin(t)));
  }
  out.push_back(p1);
}

bool isConformalInPlane(const OdGeMatrix3d& m, const OdGeVector3d& normal, double& scale) {
  OdGeVector3d ax, ay;
  planeAxes(normal, ax, ay);
  const OdGeVector3d tx = m * ax, ty = m * ay;
  const double lx = tx.length(), ly = ty.length();
  scale = lx;
  if (lx <= 1e-300 || ly <= 1e-300) return false;
  // Relative to the larger length, so the verdict does not depend on the drawing's scale.
  const double tol = 1e-9 * std::max(lx, ly);
  return std::fabs(lx - ly) <= tol && std::fabs(tx.dotProduct(ty)) <= tol * std::max(lx, ly);
}

}  // namespace odgi
