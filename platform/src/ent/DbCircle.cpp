// OdDbCircle.
#include "DbCircle.h"

#include <cmath>

#include "CircleCommon.h"
#include "Gi/GiWorldDraw.h"

// Keeps a circle as centre, radius, unit normal and thickness, and answers the curve queries with
// the angle in radians as parameter, from 0 to two pi. Length along the curve is radius times
// angle, which makes the distance and parameter queries inverses of each other over that range.
// Points, angles, extents, transforms and DXF groups go through odent helpers. Radius and normal
// are checked in the setters and when reading DWG, since the queries compute with them directly.
ODENT_DEFINE_MEMBERS(OdDbCircle, OdDbCurve, "CIRCLE")

using odgi::kTwoPi;

OdDbCircle::OdDbCircle() = default;

OdGePoint3d OdDbCircle::center() const {
  assertReadEnabled();
  return m_center;
}
void OdDbCircle::setCenter(const OdGePoint3d& center) {
  assertWriteEnabled();
  m_center = center;
}
double OdDbCircle::radius() const {
  assertReadEnabled();
  return m_radius;
}

OdResult OdDbCircle::setRadius(double radius) {
  assertWriteEnabled();
  // A refused radius leaves the old one in place; getParamAtDist divides by it.
  if (!odent::isValidRadius(radius)) return eInvalidInput;
  m_radius = radius;
  return eOk;
}

OdGeVector3d OdDbCircle::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbCircle::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  // The check lets only a near-unit vector through, and normalising removes what deviation is
  // left.
  m_normal = normal.normal();
  return eOk;
}

double OdDbCircle::thickness() const {
  assertReadEnabled();
  return m_thickness;
}
void OdDbCircle::setThickness(double thickness) {
  assertWriteEnabled();
  m_thickness = thickness;
}

// Start and end parameters are the same for each circle, so no field is read and no open check is
// needed.
OdResult OdDbCircle::getStartParam(double& startParam) const {
  startParam = 0;
  return eOk;
}
OdResult OdDbCircle::getEndParam(double& endParam) const {
  endParam = kTwoPi;
  return eOk;
}

// Any finite angle is accepted, also beyond one turn, unlike the distance query, which keeps to a
// single turn.
OdResult OdDbCircle::getPointAtParam(double param, OdGePoint3d& pointOnCurve) const {
  assertReadEnabled();
  if (!std::isfinite(param)) return eInvalidInput;
  pointOnCurve = odent::pointOnCircle(m_center, m_radius, m_normal, param);
  return eOk;
}

OdResult OdDbCircle::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  assertReadEnabled();
  return odent::angleOnCircle(m_center, m_radius, m_normal, p, param) ? eOk : eInvalidInput;
}

OdResult OdDbCircle::getDistAtParam(double param, double& dist) const {
  assertReadEnabled();
  // The slack admits rounding at both ends, and the negated form also refuses NaN. A value just
  // below zero is then raised to 0, so no negative length comes out. With radius 2, parameter pi
  // gives a length of two pi.
  if (!(param >= -1e-12 && param <= kTwoPi + 1e-12)) return eInvalidInput;
  dist = m_radius * std::max(0.0, param);
  return eOk;
}

OdResult OdDbCircle::getParamAtDist(double dist, double& param) const {
  assertReadEnabled();
  const double len = kTwoPi * m_radius;
  // Here the slack grows with the circumference, so large and small circles tolerate the same
  // relative error. The clamp then keeps the parameter within one turn: with radius 2 the length
  // is about 12.566, and distance 6.283 gives about pi.
  if (!(dist >= -1e-12 * len && dist <= len * (1 + 1e-12))) return eInvalidInput;
  param = std::min(kTwoPi, std::max(0.0, dist / m_radius));
  return eOk;
}

OdResult OdDbCircle::getFirstDeriv(double param, OdGeVector3d& d) const {
  assertReadEnabled();
  d = odent::circleFirstDeriv(m_radius, m_normal, param);
  return eOk;
}

OdResult OdDbCircle::getArea(double& area) const {
  assertReadEnabled();
  area = odgi::kPi * m_radius * m_radius;
  return eOk;
}

bool OdDbCircle::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (pWd) pWd->geometry().circle(m_center, m_radius, m_normal);
  return true;
}

OdResult OdDbCircle::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  // A circle is measured as an arc over the full turn.
  extents = odent::circleArcExtents(m_center, m_radius, m_normal, 0.0, kTwoPi);
  return eOk;
}

OdResult OdDbCircle::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  // A matrix the helper refuses is reported as not applicable.
  return odent::transformCircle(xfm, m_center, m_radius, m_normal) ? eOk : eNotApplicable;
}

OdResult OdDbCircle::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                      OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  gripPoints.append(m_center);
  // After the centre come the quadrant points at 0, 90, 180 and 270 degrees. These angles are
  // finite, so the result of getPointAtParam can be ignored.
  for (int k = 0; k < 4; ++k) {
    OdGePoint3d p;
    getPointAtParam(k * odgi::kPi / 2, p);
    gripPoints.append(p);
  }
  return eOk;
}

// The write order is the layout dwgInFields expects: version, centre, radius, normal, thickness.
OdResult OdDbCircle::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrPoint3d(m_center);
  pFiler->wrDouble(m_radius);
  pFiler->wrVector3d(m_normal);
  pFiler->wrDouble(m_thickness);
  return pFiler->filerStatus();
}

OdResult OdDbCircle::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const OdGePoint3d c = pFiler->rdPoint3d();
  const double rad = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  const double th = pFiler->rdDouble();
  // The values are still in locals here, so a failed read or a circle that is not accepted leaves
  // the circle's own fields as they were.
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!odent::acceptReadCircle(c, rad, n)) return eBadFileFormat;
  m_center = c;
  m_radius = rad;
  m_normal = n.normal();
  m_thickness = th;
  return eOk;
}

OdResult OdDbCircle::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dxfOutFields(pFiler);
  if (r != eOk) return r;
  odent::dxfOutCircle(pFiler, m_center, m_radius, m_normal, m_thickness);
  return pFiler->filerStatus();
}

OdResult OdDbCircle::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dxfInFields(pFiler);
  if (r != eOk) return r;
  OdGePoint3d c;
  // Starts from the present radius, which is what the helper finds if it does not replace it.
  double rad = m_radius;
  OdGeVector3d n;
  r = odent::dxfInCircle(pFiler, c, rad, n, m_thickness, [](int) {});
  if (r != eOk) return r;
  m_normal = n;
  m_radius = rad;
  m_center = c;
  return pFiler->filerStatus();
}
