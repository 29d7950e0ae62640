// The extents-collecting draw context: every primitive adds the world box it covers (arcs by
// their true extremes, texts by the font's measure). Widths of polylines are not counted, as
// the platform's polyline extents do not count them.
#include "GiExtents.h"

#include <cmath>

#include "Gi/GiPolyline.h"
#include "GiMath.h"
#include "OdFont.h"

namespace odgi {

void ExtentsContext::addPoint(const OdGePoint3d& p) {
  if (isFinite(p)) m_ext.addPoint(p);
}

void ExtentsContext::addPoints(OdInt32 n, const OdGePoint3d* pts) {
  if (!pts) return;
  for (OdInt32 i = 0; i < n; ++i) addPoint(pts[i]);
}

void ExtentsContext::circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) {
  if (!isFinite(center) || !isFinite(radius) || normal.isZeroLength()) return;
  OdGeVector3d x, y;
  planeAxes(normal.normal(), x, y);
  OdDbExtents ext;
  addArcExtents(ext, center, x, y, std::fabs(radius), 0.0, kTwoPi);
  if (ext.isValidExtents()) m_ext.addExt(ext);
}

void ExtentsContext::circularArc(const OdGePoint3d& center, double radius,
                                 const OdGeVector3d& normal, const OdGeVector3d& startVector,
                                 double sweepAngle, OdGiArcType arcType) {
  if (!isFinite(center) || !isFinite(radius) || normal.isZeroLength() || startVector.isZeroLength())
    return;
  const OdGeVector3d n = normal.normal();
  const OdGeVector3d x = startVector.normal();
  const OdGeVector3d y = n.crossProduct(x);
  OdDbExtents ext;
  addArcExtents(ext, center, x, y, std::fabs(radius), 0.0, sweepAngle);
  if (arcType == kOdGiArcSector) ext.addPoint(center);
  if (ext.isValidExtents()) m_ext.addExt(ext);
}

void ExtentsContext::polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList, const OdGeVector3d*,
                              OdGsMarker) {
  addPoints(nbPoints, pVertexList);
}

void ExtentsContext::polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  addPoints(nbPoints, pVertexList);
}

void ExtentsContext::polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                                 const OdGePoint3d* pVertexList) {
  if (!pLoopSizes || !pVertexList) return;
  OdInt32 total = 0;
  for (OdInt32 i = 0; i < numLoops; ++i) total += pLoopSizes[i] > 0 ? pLoopSizes[i] : 0;
  addPoints(total, pVertexList);
}

void ExtentsContext::pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) {
  const unsigned n = pl.numVerts();
  if (n == 0) return;
  const OdGeVector3d normal = pl.normal();
  const double elevation = pl.elevation();
  OdGeVector3d ax, ay;
  planeAxes(normal, ax, ay);
  auto world = [&](const OdGePoint2d& p) { return planeToWorld(normal, elevation, p.x, p.y); };
  const unsigned total = n < 2 ? 0 : (pl.isClosed() ? n : n - 1);
  if (total == 0) {
    OdGePoint2d p;
    pl.getPointAt(0, p);
    addPoint(world(p));
    return;
  }
  const unsigned last = numSegs == 0 || fromIndex + numSegs > total ? total : fromIndex + numSegs;
  for (unsigned i = fromIndex; i < last; ++i) {
    OdGePoint2d p0, p1;
    pl.getPointAt(i, p0);
    pl.getPointAt((i + 1) % n, p1);
    addPoint(world(p0));
    addPoint(world(p1));
    OdGePoint2d c;
    double r = 0.0, start = 0.0, sweep = 0.0;
    if (bulgeArc(p0, p1, pl.getBulgeAt(i), c, r, start, sweep))
      addArcExtents(m_ext, world(c), ax, ay, r, start, sweep);
  }
}

void ExtentsContext::text(const OdGePoint3d& position, const OdGeVector3d& normal,
                          const OdGeVector3d& direction, double height, double width,
                          double oblique, const OdString& msg) {
  if (msg.isEmpty() || normal.isZeroLength() || direction.isZeroLength()) return;
  const OdTextMetrics m = OdFont::measure(msg, height, width);
  double x0 = 0.0, x1 = m.advance, y0 = -m.descent, y1 = m.ascent;
  if (m.hasInk) {
    x0 = std::min(x0, m.inkMinX);
    x1 = std::max(x1, m.inkMaxX);
    y0 = std::min(y0, m.inkMinY);
    y1 = std::max(y1, m.inkMaxY);
  }
  const OdGeVector3d d = direction.normal();
  const OdGeVector3d up = normal.normal().crossProduct(d);
  const double shear = std::tan(oblique);
  auto corner = [&](double x, double y) { return position + d * (x + y * shear) + up * y; };
  addPoint(corner(x0, y0));
  addPoint(corner(x1, y0));
  addPoint(corner(x1, y1));
  addPoint(corner(x0, y1));
}

}  // namespace odgi
