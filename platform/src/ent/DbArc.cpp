// OdDbArc.
#include "DbArc.h"

#include <cmath>

#include "CircleCommon.h"
#include "Gi/GiWorldDraw.h"

// Stores a circular arc as centre, radius, unit normal and two angles, and answers curve queries,
// drawing, transforms and filing from them. The angles are in radians and brought into one turn
// whenever they are stored, so the end may be smaller than the start. For that reason methods take
// the sweep from totalAngle() and let parameters run from the start angle up to start plus sweep,
// which can pass 2 pi. The geometry itself comes from the circle helpers in odent, which derive
// the plane's axes from the normal.
ODENT_DEFINE_MEMBERS(OdDbArc, OdDbCurve, "ARC")

using odgi::kTwoPi;

OdDbArc::OdDbArc() = default;

OdGePoint3d OdDbArc::center() const {
  assertReadEnabled();
  return m_center;
}
void OdDbArc::setCenter(const OdGePoint3d& center) {
  assertWriteEnabled();
  m_center = center;
}
double OdDbArc::radius() const {
  assertReadEnabled();
  return m_radius;
}

OdResult OdDbArc::setRadius(double radius) {
  assertWriteEnabled();
  if (!odent::isValidRadius(radius)) return eInvalidInput;
  m_radius = radius;
  return eOk;
}

OdGeVector3d OdDbArc::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbArc::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  // A normal whose length is not 1 is refused, not scaled; normal() only removes the small error
  // the test tolerates. The angles are kept, but they now count from the x axis of the new plane,
  // so the arc's points move.
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  m_normal = normal.normal();
  return eOk;
}

double OdDbArc::startAngle() const {
  assertReadEnabled();
  return m_startAngle;
}

OdResult OdDbArc::setStartAngle(double angle) {
  assertWriteEnabled();
  if (!std::isfinite(angle)) return eInvalidInput;
  // Minus 90 degrees is stored as 270 degrees. A value that is not finite must not get this far,
  // as it has no place within a turn.
  m_startAngle = odgi::normalizeAngle(angle);
  return eOk;
}

double OdDbArc::endAngle() const {
  assertReadEnabled();
  return m_endAngle;
}

OdResult OdDbArc::setEndAngle(double angle) {
  assertWriteEnabled();
  if (!std::isfinite(angle)) return eInvalidInput;
  m_endAngle = odgi::normalizeAngle(angle);
  return eOk;
}

double OdDbArc::totalAngle() const {
  assertReadEnabled();
  // From 350 to 10 degrees the difference is -340, which normalises to a sweep of 20. Equal angles
  // give 0, which is taken as a full circle, so an arc never has an empty sweep.
  const double a = odgi::normalizeAngle(m_endAngle - m_startAngle);
  return a > 0 ? a : kTwoPi;
}

double OdDbArc::thickness() const {
  assertReadEnabled();
  return m_thickness;
}
void OdDbArc::setThickness(double thickness) {
  assertWriteEnabled();
  m_thickness = thickness;
}

OdResult OdDbArc::getStartParam(double& startParam) const {
  assertReadEnabled();
  startParam = m_startAngle;
  return eOk;
}

OdResult OdDbArc::getEndParam(double& endParam) const {
  assertReadEnabled();
  // Not the same as m_endAngle: an arc from 270 to 90 degrees ends at parameter 450, so that
  // parameters grow steadily along the arc.
  endParam = m_startAngle + totalAngle();
  return eOk;
}

OdResult OdDbArc::getPointAtParam(double param, OdGePoint3d& pointOnCurve) const {
  assertReadEnabled();
  const double tol = 1e-12 * kTwoPi;
  // The tolerance admits rounding error at both ends. The condition is written as a negated range
  // so that NaN, which fails every comparison, is refused.
  if (!(param >= m_startAngle - tol && param <= m_startAngle + totalAngle() + tol))
    return eInvalidInput;
  pointOnCurve = odent::pointOnCircle(m_center, m_radius, m_normal, param);
  return eOk;
}

OdResult OdDbArc::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  assertReadEnabled();
  double angle;
  if (!odent::angleOnCircle(m_center, m_radius, m_normal, p, angle)) return eInvalidInput;
  // Measures from the start so that an arc across angle zero needs no special case. With a start
  // of 350 and an end of 10 degrees, a point at 5 gives an offset of 15 and the parameter 365.
  const double off = odgi::normalizeAngle(angle - m_startAngle);
  if (off > totalAngle() + 1e-9) {
    // An offset of almost a full turn is a point that rounding put just before the start. Anything
    // else beyond the sweep lies on the circle but not on the arc.
    if (kTwoPi - off > 1e-9) return eInvalidInput;
    param = m_startAngle;  // at the start, seen from just below it
    return eOk;
  }
  param = m_startAngle + off;
  return eOk;
}

OdResult OdDbArc::getDistAtParam(double param, double& dist) const {
  assertReadEnabled();
  const double tol = 1e-12 * kTwoPi;
  if (!(param >= m_startAngle - tol && param <= m_startAngle + totalAngle() + tol))
    return eInvalidInput;
  // A parameter let in by the tolerance just below the start would otherwise give a negative
  // distance.
  dist = m_radius * std::max(0.0, param - m_startAngle);
  return eOk;
}

OdResult OdDbArc::getParamAtDist(double dist, double& param) const {
  assertReadEnabled();
  const double len = m_radius * totalAngle();
  if (!(dist >= -1e-12 * len && dist <= len * (1 + 1e-12))) return eInvalidInput;
  // The clamps bring distances within the tolerance back onto the arc. For radius 2, start 90
  // degrees and sweep 180, the length is 2 pi, and a distance of pi leads to 90 + 90 = 180
  // degrees.
  param = m_startAngle + std::min(totalAngle(), std::max(0.0, dist / m_radius));
  return eOk;
}

// The parameter is not checked against the arc's range; the derivative is that of the whole
// circle, with the radius as its length.
OdResult OdDbArc::getFirstDeriv(double param, OdGeVector3d& d) const {
  assertReadEnabled();
  d = odent::circleFirstDeriv(m_radius, m_normal, param);
  return eOk;
}

OdResult OdDbArc::getArea(double& area) const {
  assertReadEnabled();
  const double a = totalAngle();
  // The area between the arc and its chord. A half circle of radius 2 gives 0.5 * 4 * (pi - 0) = 2
  // pi, and a full circle gives pi times the radius squared.
  area = 0.5 * m_radius * m_radius * (a - std::sin(a));
  return eOk;
}

bool OdDbArc::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return true;
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  // A unit direction from the centre to the start point, in the plane's own axes, not a point in
  // world coordinates.
  const OdGeVector3d start = x * std::cos(m_startAngle) + y * std::sin(m_startAngle);
  pWd->geometry().circularArc(m_center, m_radius, m_normal, start, totalAngle());
  return true;
}

OdResult OdDbArc::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents = odent::circleArcExtents(m_center, m_radius, m_normal, m_startAngle, totalAngle());
  return eOk;
}

OdResult OdDbArc::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  OdGePoint3d p0;
  // The start point and sweep must be taken before transformCircle, which overwrites the centre,
  // radius and normal they depend on.
  getPointAtParam(m_startAngle, p0);
  const double sweep = totalAngle();
  if (!odent::transformCircle(xfm, m_center, m_radius, m_normal)) return eNotApplicable;
  // The new start angle in the new plane; the sweep stays.
  OdGeVector3d nx, ny;
  odgi::planeAxes(m_normal, nx, ny);
  // The axes of the new plane follow from the new normal alone, so the angle is measured afresh
  // from the moved start point. Turning an arc from 10 to 50 degrees by 30 about its normal, when
  // that is the z axis, gives 40 to 80. A mirror turns the normal round, which keeps the sweep
  // counter-clockwise.
  const OdGeVector3d v = xfm * p0 - m_center;
  m_startAngle = odgi::normalizeAngle(std::atan2(v.dotProduct(ny), v.dotProduct(nx)));
  m_endAngle = odgi::normalizeAngle(m_startAngle + sweep);
  return eOk;
}

OdResult OdDbArc::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                   OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  OdGePoint3d p;
  getPointAtParam(m_startAngle, p);
  gripPoints.append(p);
  // Half the sweep is added to the start because the mean of the two angles can fall on the wrong
  // side: for 350 and 10 degrees it is 180, while this gives 360.
  getPointAtParam(m_startAngle + totalAngle() / 2, p);
  gripPoints.append(p);
  getPointAtParam(m_startAngle + totalAngle(), p);
  gripPoints.append(p);
  gripPoints.append(m_center);
  return eOk;
}

OdResult OdDbArc::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dwgOutFields(pFiler);
  if (r != eOk) return r;
  // The version byte opens the arc's own part, and readVersion takes it back before the other
  // fields in dwgInFields.
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrPoint3d(m_center);
  pFiler->wrDouble(m_radius);
  pFiler->wrVector3d(m_normal);
  pFiler->wrDouble(m_startAngle);
  pFiler->wrDouble(m_endAngle);
  pFiler->wrDouble(m_thickness);
  return pFiler->filerStatus();
}

OdResult OdDbArc::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const OdGePoint3d c = pFiler->rdPoint3d();
  const double rad = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  const double a0 = pFiler->rdDouble();
  const double a1 = pFiler->rdDouble();
  const double th = pFiler->rdDouble();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!odent::acceptReadCircle(c, rad, n)) return eBadFileFormat;
  // acceptReadCircle covers only the circle, so the angles need their own test. The members are
  // assigned after it, so a refusal leaves the geometry unchanged.
  if (!std::isfinite(a0) || !std::isfinite(a1)) return eBadFileFormat;
  m_center = c;
  m_radius = rad;
  m_normal = n.normal();
  m_startAngle = odgi::normalizeAngle(a0);
  m_endAngle = odgi::normalizeAngle(a1);
  m_thickness = th;
  return eOk;
}

OdResult OdDbArc::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dxfOutFields(pFiler);
  if (r != eOk) return r;
  odent::dxfOutCircle(pFiler, m_center, m_radius, m_normal, m_thickness);
  pFiler->wrSubclassMarker(OD_T("AcDbArc"));
  // DXF holds the angles in degrees, the members in radians.
  pFiler->wrDouble(50, m_startAngle * 180.0 / odgi::kPi);
  pFiler->wrDouble(51, m_endAngle * 180.0 / odgi::kPi);
  return pFiler->filerStatus();
}

OdResult OdDbArc::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dxfInFields(pFiler);
  if (r != eOk) return r;
  OdGePoint3d c;
  // Values for missing groups: the radius stays, and 0 to 360 degrees normalises to equal angles,
  // which totalAngle() reads as a full circle.
  double rad = m_radius, a0 = 0, a1 = 360;
  OdGeVector3d n;
  // The arc's own groups follow its "AcDbArc" marker (100), which is passed over.
  r = odent::dxfInCircle(pFiler, c, rad, n, m_thickness, [&](int code) {
    if (code == 50) a0 = pFiler->rdDouble();
    if (code == 51) a1 = pFiler->rdDouble();
  });
  if (r != eOk) return r;
  if (!std::isfinite(a0) || !std::isfinite(a1)) return eBadFileFormat;
  m_normal = n;
  m_radius = rad;
  m_center = c;
  m_startAngle = odgi::normalizeAngle(a0 * odgi::kPi / 180.0);
  m_endAngle = odgi::normalizeAngle(a1 * odgi::kPi / 180.0);
  return pFiler->filerStatus();
}
