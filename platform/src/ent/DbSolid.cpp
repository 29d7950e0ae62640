// OdDbSolid.
#include "DbSolid.h"

#include <cmath>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Keeps a filled shape of three or four corners in world coordinates, with a thickness and a
// normal, and draws, transforms and files it. The corners are held in zigzag order, so outline()
// reorders them for drawing, while getPointAt and the grips use the stored order. DWG filing
// writes the world points directly; DXF filing converts them to the plane of the normal and back.
// In a triangle corner 3 repeats corner 2.
ODENT_DEFINE_MEMBERS(OdDbSolid, OdDbEntity, "SOLID")

OdDbSolid::OdDbSolid() = default;

OdResult OdDbSolid::getPointAt(int index, OdGePoint3d& point) const {
  assertReadEnabled();
  // The index is signed, so both ends need a test; on failure the caller's point is left alone.
  if (index < 0 || index > 3) return eInvalidInput;
  point = m_points[index];
  return eOk;
}

OdResult OdDbSolid::setPointAt(int index, const OdGePoint3d& point) {
  assertWriteEnabled();
  if (index < 0 || index > 3) return eInvalidInput;
  m_points[index] = point;
  return eOk;
}

double OdDbSolid::thickness() const {
  assertReadEnabled();
  return m_thickness;
}
void OdDbSolid::setThickness(double thickness) {
  assertWriteEnabled();
  m_thickness = thickness;
}
OdGeVector3d OdDbSolid::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbSolid::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  // The corners are world points and stay where they are when the normal changes.
  m_normal = normal.normal();
  return eOk;
}

// Walks the corners as 0, 1, 3, 2. With (0,0), (1,0), (0,1), (1,1) stored, this goes round the
// square, whereas the stored order would cross itself like a bow tie. When corners 2 and 3
// coincide, only three points come back.
OdGePoint3dArray OdDbSolid::outline() const {
  assertReadEnabled();
  OdGePoint3dArray pts;
  pts.append(m_points[0]);
  pts.append(m_points[1]);
  pts.append(m_points[3]);
  if (!m_points[2].isEqualTo(m_points[3])) pts.append(m_points[2]);
  return pts;
}

bool OdDbSolid::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return true;
  const OdGePoint3dArray pts = outline();
  OdGiSubEntityTraits& traits = pWd->subEntityTraits();
  // The fill type is put back after drawing, so that the forced fill doesn't carry over to
  // whatever is drawn next with these traits.
  const OdGiFillType before = traits.fillType();
  traits.setFillType(kOdGiFillAlways);
  pWd->geometry().polygon(static_cast<OdInt32>(pts.length()), pts.getPtr());
  traits.setFillType(before);
  return true;
}

OdResult OdDbSolid::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents = OdDbExtents();
  for (const OdGePoint3d& p : m_points) extents.addPoint(p);
  return eOk;
}

OdResult OdDbSolid::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  OdGeVector3d n = m_normal;
  n.transformBy(xfm);
  for (OdGePoint3d& p : m_points) p.transformBy(xfm);
  // The corners move in any case; the old normal stays if the transformed one fails the test.
  if (odent::isUnitNormal(n)) m_normal = n.normal();
  return eOk;
}

OdResult OdDbSolid::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                     OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  // Gives four grips in stored order even for a triangle, so a grip number equals the index for
  // getPointAt.
  for (const OdGePoint3d& p : m_points) gripPoints.append(p);
  return eOk;
}

OdResult OdDbSolid::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  for (const OdGePoint3d& p : m_points) pFiler->wrPoint3d(p);
  pFiler->wrDouble(m_thickness);
  pFiler->wrVector3d(m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbSolid::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  // Read into locals and checked in full before the first member below is set, so bad data leaves
  // corners, thickness and normal as they were.
  OdGePoint3d pts[4];
  for (OdGePoint3d& p : pts) p = pFiler->rdPoint3d();
  const double th = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  for (const OdGePoint3d& p : pts)
    if (!odgi::isFinite(p)) return eBadFileFormat;
  if (!std::isfinite(th) || !odent::isUnitNormal(n)) return eBadFileFormat;
  for (int i = 0; i < 4; ++i) m_points[i] = pts[i];
  m_thickness = th;
  m_normal = n.normal();
  return eOk;
}

OdResult OdDbSolid::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbTrace"));
  if (m_thickness != 0.0) pFiler->wrDouble(39, m_thickness);
  // Corners 0 to 3 go to groups 10 to 13 in plane coordinates, with z as the height along the
  // normal.
  for (int i = 0; i < 4; ++i) pFiler->wrPoint3d(10 + i, odgi::worldToPlane(m_normal, m_points[i]));
  if (!m_normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbSolid::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbTrace"))) return eBadDxfSequence;
  OdGePoint3d pts[4];
  // Tells a corner that was read from one that never came, which the point values alone can't
  // show.
  bool have[4] = {false, false, false, false};
  double th = 0;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    if (code >= 10 && code <= 13) {
      pts[code - 10] = pFiler->rdPoint3d();
      have[code - 10] = true;
    } else if (code == 39) {
      th = pFiler->rdDouble();
    } else if (code == 210) {
      n = pFiler->rdVector3d();
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odent::isUnitNormal(n)) return eBadFileFormat;
  // A missing fourth corner repeats the third (a triangle).
  if (!have[3]) pts[3] = pts[2];
  n = n.normal();
  for (int i = 0; i < 4; ++i) {
    if (!odgi::isFinite(pts[i])) return eBadFileFormat;
    // Undoes the conversion in dxfOutFields. It has to wait until all groups are read, because the
    // normal in group 210 is written after the corners.
    m_points[i] = odgi::planeToWorld(n, pts[i].z, pts[i].x, pts[i].y);
  }
  m_thickness = th;
  m_normal = n;
  return eOk;
}
