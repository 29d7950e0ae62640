// OdDbPoint.
#include "DbPoint.h"

#include <cmath>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Keeps a point entity as a position, a thickness and a normal, and draws, transforms and files
// it. Each method asserts read or write access before it touches these fields. The out and in
// methods work in pairs: DWG relies on both using the same field order, DXF on the same group
// codes and defaults, so a change to one side needs the same change to the other. The readers
// gather values in locals and copy them to the members at the end.
ODENT_DEFINE_MEMBERS(OdDbPoint, OdDbEntity, "POINT")

OdDbPoint::OdDbPoint() = default;

OdGePoint3d OdDbPoint::position() const {
  assertReadEnabled();
  return m_position;
}
void OdDbPoint::setPosition(const OdGePoint3d& position) {
  assertWriteEnabled();
  m_position = position;
}
double OdDbPoint::thickness() const {
  assertReadEnabled();
  return m_thickness;
}
void OdDbPoint::setThickness(double thickness) {
  assertWriteEnabled();
  m_thickness = thickness;
}
OdGeVector3d OdDbPoint::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbPoint::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  // A refused normal leaves m_normal as it was; an accepted one is stored normalised.
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  m_normal = normal.normal();
  return eOk;
}

bool OdDbPoint::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  // The point reaches the geometry as a polyline from the position to itself, a segment of zero
  // length.
  const OdGePoint3d pts[2] = {m_position, m_position};
  if (pWd) pWd->geometry().polyline(2, pts);
  return true;
}

OdResult OdDbPoint::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  // Reset first, so that whatever box the caller passed in can't widen the result.
  extents = OdDbExtents();
  extents.addPoint(m_position);
  return eOk;
}

OdResult OdDbPoint::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  OdGeVector3d n = m_normal;
  n.transformBy(xfm);
  m_position.transformBy(xfm);
  // The position has already moved here; if the transformed normal fails the test, the old one
  // stays.
  if (odent::isUnitNormal(n)) m_normal = n.normal();
  return eOk;
}

OdResult OdDbPoint::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                     OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  gripPoints.append(m_position);
  return eOk;
}

OdResult OdDbPoint::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrPoint3d(m_position);
  pFiler->wrDouble(m_thickness);
  pFiler->wrVector3d(m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbPoint::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const OdGePoint3d p = pFiler->rdPoint3d();
  const double th = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  // The status is tested before the values, since after a failed read they mean nothing.
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!odgi::isFinite(p) || !std::isfinite(th) || !odent::isUnitNormal(n)) return eBadFileFormat;
  m_position = p;
  m_thickness = th;
  m_normal = n.normal();
  return eOk;
}

OdResult OdDbPoint::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbPoint"));
  pFiler->wrPoint3d(10, m_position);
  // Zero thickness and a normal along Z are left out; dxfInFields starts from these same values
  // and so fills them in.
  if (m_thickness != 0.0) pFiler->wrDouble(39, m_thickness);
  if (!m_normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbPoint::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbPoint"))) return eBadDxfSequence;
  OdGePoint3d p;
  double th = 0;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  // The groups may come in any order; codes other than 10, 39 and 210 are passed over without a
  // read.
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    if (code == 10)
      p = pFiler->rdPoint3d();
    else if (code == 39)
      th = pFiler->rdDouble();
    else if (code == 210)
      n = pFiler->rdVector3d();
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odgi::isFinite(p) || !odent::isUnitNormal(n)) return eBadFileFormat;
  m_position = p;
  m_thickness = th;
  m_normal = n.normal();
  return eOk;
}
