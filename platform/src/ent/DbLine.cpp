// OdDbLine.
#include "DbLine.h"

#include <cmath>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Models a straight segment as two stored points, a thickness and a normal, and presents it as a
// curve whose parameter is the distance from the start point, running from 0 to the length.
// Because of that choice, getDistAtParam and getParamAtDist hand their input back once
// getPointAtParam has checked its range. Both readers collect values in locals and assign the
// members after their checks, so a rejected record leaves these fields as they were. The DWG
// reader and writer depend on one field order, while the DXF pair goes by group codes.
ODENT_DEFINE_MEMBERS(OdDbLine, OdDbCurve, "LINE")

OdDbLine::OdDbLine() = default;

OdGePoint3d OdDbLine::startPoint() const {
  assertReadEnabled();
  return m_start;
}
void OdDbLine::setStartPoint(const OdGePoint3d& point) {
  assertWriteEnabled();
  m_start = point;
}
OdGePoint3d OdDbLine::endPoint() const {
  assertReadEnabled();
  return m_end;
}
void OdDbLine::setEndPoint(const OdGePoint3d& point) {
  assertWriteEnabled();
  m_end = point;
}
double OdDbLine::thickness() const {
  assertReadEnabled();
  return m_thickness;
}
void OdDbLine::setThickness(double thickness) {
  assertWriteEnabled();
  m_thickness = thickness;
}
OdGeVector3d OdDbLine::normal() const {
  assertReadEnabled();
  return m_normal;
}

// Tests the vector before touching m_normal, so a rejected one changes nothing; an accepted one is
// normalised again before it is stored.
OdResult OdDbLine::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  m_normal = normal.normal();
  return eOk;
}

OdResult OdDbLine::getStartParam(double& startParam) const {
  startParam = 0;
  return eOk;
}

// The end parameter is the current length, so moving either point changes it: from (0,0,0) to
// (3,4,0) it is 5.
OdResult OdDbLine::getEndParam(double& endParam) const {
  assertReadEnabled();
  endParam = m_start.distanceTo(m_end);
  return eOk;
}

OdResult OdDbLine::getPointAtParam(double param, OdGePoint3d& pointOnCurve) const {
  assertReadEnabled();
  const double len = m_start.distanceTo(m_end);
  // The slack at both ends grows with the length; for length 100 it is about 1e-10. The test is
  // written as a negated range so that a NaN parameter fails it too.
  if (!(param >= -1e-12 * (1 + len) && param <= len * (1 + 1e-12) + 1e-12)) return eInvalidInput;
  // A zero-length line has no direction to scale by, so its start point is returned instead of
  // dividing by zero.
  pointOnCurve = len > 0 ? m_start + (m_end - m_start) * (param / len) : m_start;
  return eOk;
}

// Projects the point on the line and accepts it if the foot lies within the segment and close to
// the point. For a line from (0,0,0) to (10,0,0) and the point (4,0,0), the dot product 40 divided
// by the length 10 gives parameter 4.
OdResult OdDbLine::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  assertReadEnabled();
  const OdGeVector3d d = m_end - m_start;
  const double len = d.length();
  const double tol = 1e-9 * (1 + len);
  // Without a length the projection below would divide by zero, so the point is compared with the
  // start alone.
  if (len == 0) {
    if (p.distanceTo(m_start) > tol) return eInvalidInput;
    param = 0;
    return eOk;
  }
  const double t = (p - m_start).dotProduct(d) / len;
  if (t < -tol || t > len + tol || (m_start + d * (t / len)).distanceTo(p) > tol)
    return eInvalidInput;
  // The tolerance may let t fall just outside the segment; clamping keeps the result between 0 and
  // the length.
  param = std::min(len, std::max(0.0, t));
  return eOk;
}

// Parameter and distance are the same number here, so getPointAtParam serves purely as the range
// check, and a tolerated tiny negative becomes 0. On failure dist is left untouched.
OdResult OdDbLine::getDistAtParam(double param, double& dist) const {
  OdGePoint3d p;
  const OdResult r = getPointAtParam(param, p);
  if (r == eOk) dist = std::max(0.0, param);
  return r;
}

OdResult OdDbLine::getParamAtDist(double dist, double& param) const {
  OdGePoint3d p;
  const OdResult r = getPointAtParam(dist, p);
  if (r == eOk) param = std::max(0.0, dist);
  return r;
}

// The derivative is the unit direction, whatever the parameter, because one unit of parameter is
// one unit of length.
OdResult OdDbLine::getFirstDeriv(double, OdGeVector3d& firstDeriv) const {
  assertReadEnabled();
  const OdGeVector3d d = m_end - m_start;
  if (d.isZeroLength()) return eNotApplicable;
  firstDeriv = d.normal();
  return eOk;
}

OdResult OdDbLine::getArea(double& area) const {
  area = 0;
  return eOk;
}

bool OdDbLine::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  const OdGePoint3d pts[2] = {m_start, m_end};
  if (pWd) pWd->geometry().polyline(2, pts);
  return true;
}

OdResult OdDbLine::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents = OdDbExtents();
  extents.addPoint(m_start);
  extents.addPoint(m_end);
  return eOk;
}

OdResult OdDbLine::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  OdGeVector3d n = m_normal;
  n.transformBy(xfm);
  m_start.transformBy(xfm);
  m_end.transformBy(xfm);
  if (odent::isUnitNormal(n)) m_normal = n.normal();
  return eOk;
}

OdResult OdDbLine::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                    OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  gripPoints.append(m_start);
  gripPoints.append(m_start + (m_end - m_start) * 0.5);
  gripPoints.append(m_end);
  return eOk;
}

// This order, version byte first, is the one dwgInFields reads back; change both together.
OdResult OdDbLine::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrPoint3d(m_start);
  pFiler->wrPoint3d(m_end);
  pFiler->wrDouble(m_thickness);
  pFiler->wrVector3d(m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbLine::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const OdGePoint3d s = pFiler->rdPoint3d();
  const OdGePoint3d e = pFiler->rdPoint3d();
  const double th = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  // The status comes first, since values from a failed read mean nothing to the checks below.
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!odgi::isFinite(s) || !odgi::isFinite(e) || !std::isfinite(th) || !odent::isUnitNormal(n))
    return eBadFileFormat;
  m_start = s;
  m_end = e;
  m_thickness = th;
  m_normal = n.normal();
  return eOk;
}

OdResult OdDbLine::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbLine"));
  // Thickness 0 and a Z normal are left out; dxfInFields starts from those same values.
  if (m_thickness != 0.0) pFiler->wrDouble(39, m_thickness);
  pFiler->wrPoint3d(10, m_start);
  pFiler->wrPoint3d(11, m_end);
  if (!m_normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbLine::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbLine"))) return eBadDxfSequence;
  OdGePoint3d s, e;
  double th = 0;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  // Groups may come in whatever order, a repeated one overwrites the earlier value, and unknown
  // codes are skipped.
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 10:
        s = pFiler->rdPoint3d();
        break;
      case 11:
        e = pFiler->rdPoint3d();
        break;
      case 39:
        th = pFiler->rdDouble();
        break;
      case 210:
        n = pFiler->rdVector3d();
        break;
      default:
        break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odgi::isFinite(s) || !odgi::isFinite(e) || !odent::isUnitNormal(n)) return eBadFileFormat;
  m_start = s;
  m_end = e;
  m_thickness = th;
  m_normal = n.normal();
  return eOk;
}
