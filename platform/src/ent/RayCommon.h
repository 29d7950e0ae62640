// What construction lines and rays have in common (internal): the part of the line in a view,
// and the filing of a base point and a direction.
#pragma once

#include <cmath>
#include <limits>

#include "DbFiler.h"
#include "EntCommon.h"
#include "Gi/GiViewportDraw.h"

namespace odent {

// Draws the part of base + t * dir (t from tMin on) that crosses the viewport, with a margin
// of a few pixels, as one segment.
inline void drawInView(OdGiViewportDraw* pVd, const OdGePoint3d& base, const OdGeVector3d& dir,
                       double tMin) {
  if (!pVd) return;
  const OdGiViewport& vp = pVd->viewport();
  OdGePoint2d lowerLeft, upperRight, perUnit;
  vp.getViewportDcCorners(lowerLeft, upperRight);
  vp.getNumPixelsInUnitSquare(vp.getCameraTarget(), perUnit, false);
  if (!(perUnit.x > 0) || !(perUnit.y > 0)) return;
  // The view's rectangle in eye coordinates, centred on the target.
  const double margin = 4.0;
  const double half[2] = {(std::fabs(upperRight.x - lowerLeft.x) / 2 + margin) / perUnit.x,
                          (std::fabs(lowerLeft.y - upperRight.y) / 2 + margin) / perUnit.y};
  const OdGeMatrix3d toEye = vp.getWorldToEyeTransform();
  const OdGePoint3d b = toEye * base;
  const OdGeVector3d d = toEye * dir;
  double t0 = tMin, t1 = std::numeric_limits<double>::infinity();
  const double from[2] = {b.x, b.y}, along[2] = {d.x, d.y};
  for (int k = 0; k < 2; ++k) {
    if (std::fabs(along[k]) < 1e-12) {
      if (std::fabs(from[k]) > half[k]) return;  // parallel to this side, outside the view
      continue;
    }
    double ta = (-half[k] - from[k]) / along[k], tb = (half[k] - from[k]) / along[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1)) return;
  const OdGePoint3d pts[2] = {base + dir * t0, base + dir * t1};
  pVd->geometry().polyline(2, pts);
}

inline bool unitDirOf(const OdGeVector3d& v, OdGeVector3d& unit) {
  return unitNormalOf(v, unit);
}

inline OdResult dwgOutLine(OdDbDwgFiler* pFiler, const OdGePoint3d& base, const OdGeVector3d& dir) {
  pFiler->wrUInt8(kDwgVersion);
  pFiler->wrPoint3d(base);
  pFiler->wrVector3d(dir);
  return pFiler->filerStatus();
}

inline OdResult dwgInLine(OdDbDwgFiler* pFiler, OdGePoint3d& base, OdGeVector3d& dir) {
  OdResult r = readVersion(pFiler);
  if (r != eOk) return r;
  const OdGePoint3d p = pFiler->rdPoint3d();
  const OdGeVector3d v = pFiler->rdVector3d();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  OdGeVector3d unit;
  if (!odgi::isFinite(p) || !unitDirOf(v, unit)) return eBadFileFormat;
  base = p;
  dir = unit;
  return eOk;
}

inline void dxfOutLine(OdDbDxfFiler* pFiler, const OdChar* marker, const OdGePoint3d& base,
                       const OdGeVector3d& dir) {
  pFiler->wrSubclassMarker(marker);
  pFiler->wrPoint3d(10, base);
  pFiler->wrVector3d(11, dir);
}

inline OdResult dxfInLine(OdDbDxfFiler* pFiler, const OdChar* marker, OdGePoint3d& base,
                          OdGeVector3d& dir) {
  if (!pFiler->atSubclassData(marker)) return eBadDxfSequence;
  OdGePoint3d p;
  OdGeVector3d v(1, 0, 0);
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    if (code == 10)
      p = pFiler->rdPoint3d();
    else if (code == 11)
      v = pFiler->rdVector3d();
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  OdGeVector3d unit;
  if (!odgi::isFinite(p) || !unitDirOf(v, unit)) return eBadFileFormat;
  base = p;
  dir = unit;
  return eOk;
}

}  // namespace odent
