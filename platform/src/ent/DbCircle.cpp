// OdDbCircle.
#include "DbCircle.h"

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

#include <cmath>

ODENT_DEFINE_MEMBERS(OdDbCircle, OdDbCurve, "CIRCLE")

using odgi::kTwoPi;

OdDbCircle::OdDbCircle() = default;

OdGePoint3d OdDbCircle::center() const { assertReadEnabled(); return m_center; }
void OdDbCircle::setCenter(const OdGePoint3d& center) { assertWriteEnabled(); m_center = center; }
double OdDbCircle::radius() const { assertReadEnabled(); return m_radius; }

OdResult OdDbCircle::setRadius(double radius) {
  assertWriteEnabled();
  if (!(radius > 0) || !std::isfinite(radius)) return eInvalidInput;
  m_radius = radius;
  return eOk;
}

OdGeVector3d OdDbCircle::normal() const { assertReadEnabled(); return m_normal; }

OdResult OdDbCircle::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  m_normal = normal.normal();
  return eOk;
}

double OdDbCircle::thickness() const { assertReadEnabled(); return m_thickness; }
void OdDbCircle::setThickness(double thickness) { assertWriteEnabled(); m_thickness = thickness; }

OdResult OdDbCircle::getStartParam(double& startParam) const { startParam = 0; return eOk; }
OdResult OdDbCircle::getEndParam(double& endParam) const { endParam = kTwoPi; return eOk; }

OdResult OdDbCircle::getPointAtParam(double param, OdGePoint3d& pointOnCurve) const {
  assertReadEnabled();
  if (!std::isfinite(param)) return eInvalidInput;
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  pointOnCurve = m_center + x * (m_radius * std::cos(param)) + y * (m_radius * std::sin(param));
  return eOk;
}

OdResult OdDbCircle::getParamAtPoint(const OdGePoint3d& p, double& param) const {
  assertReadEnabled();
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  const OdGeVector3d v = p - m_center;
  const double tol = 1e-9 * (1.0 + m_radius);
  if (std::fabs(v.dotProduct(m_normal)) > tol || std::fabs(v.length() - m_radius) > tol)
    return eInvalidInput;
  param = odgi::normalizeAngle(std::atan2(v.dotProduct(y), v.dotProduct(x)));
  return eOk;
}

OdResult OdDbCircle::getDistAtParam(double param, double& dist) const {
  assertReadEnabled();
  if (!(param >= -1e-12 && param <= kTwoPi + 1e-12)) return eInvalidInput;
  dist = m_radius * std::max(0.0, param);
  return eOk;
}

OdResult OdDbCircle::getParamAtDist(double dist, double& param) const {
  assertReadEnabled();
  const double len = kTwoPi * m_radius;
  if (!(dist >= -1e-12 * len && dist <= len * (1 + 1e-12))) return eInvalidInput;
  param = std::min(kTwoPi, std::max(0.0, dist / m_radius));
  return eOk;
}

OdResult OdDbCircle::getFirstDeriv(double param, OdGeVector3d& d) const {
  assertReadEnabled();
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  d = x * (-m_radius * std::sin(param)) + y * (m_radius * std::cos(param));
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
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  OdDbExtents ext;
  odgi::addArcExtents(ext, m_center, x, y, m_radius, 0.0, kTwoPi);
  extents = ext;
  return eOk;
}

OdResult OdDbCircle::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  double scale;
  if (!odgi::isConformalInPlane(xfm, m_normal, scale)) return eNotApplicable;
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  const OdGeVector3d n = (xfm * x).crossProduct(xfm * y);
  m_center = xfm * m_center;
  m_radius *= scale;
  m_normal = n.normal();
  return eOk;
}

OdResult OdDbCircle::subGetGripPoints(OdGePoint3dArray& gripPoints) const {
  assertReadEnabled();
  gripPoints.append(m_center);
  for (int k = 0; k < 4; ++k) {
    OdGePoint3d p;
    getPointAtParam(k * odgi::kPi / 2, p);
    gripPoints.append(p);
  }
  return eOk;
}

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
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!odgi::isFinite(c) || !(rad > 0) || !std::isfinite(rad) || !odent::isUnitNormal(n))
    return eBadFileFormat;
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
  pFiler->wrSubclassMarker(OD_T("AcDbCircle"));
  if (m_thickness != 0.0) pFiler->wrDouble(39, m_thickness);
  pFiler->wrPoint3d(10, odgi::worldToPlane(m_normal, m_center));
  pFiler->wrDouble(40, m_radius);
  if (!m_normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbCircle::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbCircle"))) return eBadDxfSequence;
  OdGePoint3d c;
  double rad = m_radius;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 10: c = pFiler->rdPoint3d(); break;
      case 40: rad = pFiler->rdDouble(); break;
      case 39: m_thickness = pFiler->rdDouble(); break;
      case 210: n = pFiler->rdVector3d(); break;
      default: break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odent::isUnitNormal(n) || !(rad > 0) || !std::isfinite(rad)) return eBadFileFormat;
  m_normal = n.normal();
  m_radius = rad;
  // The centre is written in the circle's plane coordinates.
  m_center = odgi::planeToWorld(m_normal, c.z, c.x, c.y);
  return pFiler->filerStatus();
}
