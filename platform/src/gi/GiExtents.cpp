// The measuring draw context.
#include "Gi/GiExtents.h"

#include <algorithm>
#include <cmath>

#include "Gi/GiPolyline.h"
#include "GiMath.h"
#include "OdFont.h"

OdGiExtentsCollector::OdGiExtentsCollector(const OdGiViewParams& view) : OdGiBaseContext(view) {}

// The one way into m_extents: every primitive ends here, so the finite test covers them all.
void OdGiExtentsCollector::add(const OdGePoint3d& p) {
  // Primitives at no finite position (a damaged entity) do not make the box infinite.
  if (odgi::isFinite(p)) m_extents.addPoint(p);
}

void OdGiExtentsCollector::circle(const OdGePoint3d& center, double radius,
                                  const OdGeVector3d& normal) {
  if (!(radius > 0) || !std::isfinite(radius)) return;
  OdGeVector3d x, y;
  odgi::planeAxes(normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal(), x, y);
  OdDbExtents ext;
  odgi::addArcExtents(ext, center, x, y, radius, 0.0, odgi::kTwoPi);
  if (ext.isValidExtents()) {
    // The two opposite corners are enough to carry a whole box over.
    add(ext.minPoint());
    add(ext.maxPoint());
  }
}

void OdGiExtentsCollector::circularArc(const OdGePoint3d& center, double radius,
                                       const OdGeVector3d& normal, const OdGeVector3d& startVector,
                                       double sweepAngle, OdGiArcType arcType) {
  if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(sweepAngle)) return;
  const OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  // The sweep is measured from the start vector as seen in the arc's plane. If nothing of it lies
  // in the plane, a plane axis is used.
  OdGeVector3d x = startVector.orthoProject(n);
  if (x.isZeroLength()) {
    OdGeVector3d ay;
    odgi::planeAxes(n, x, ay);
  }
  x.normalize();
  const OdGeVector3d y = n.crossProduct(x);
  OdDbExtents ext;
  odgi::addArcExtents(ext, center, x, y, radius, 0.0, sweepAngle);
  if (ext.isValidExtents()) {
    add(ext.minPoint());
    add(ext.maxPoint());
  }
  // A sector's straight sides run to the centre. A chord lies between the arc's own end points and
  // adds nothing.
  if (arcType == kOdGiArcSector) add(center);
}

// Points are judged one at a time, so a vertex that is not finite is left out and the others still
// count.
void OdGiExtentsCollector::polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList,
                                    const OdGeVector3d*, OdGsMarker) {
  if (!pVertexList) return;
  for (OdInt32 i = 0; i < nbPoints; ++i) add(pVertexList[i]);
}

void OdGiExtentsCollector::polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  polyline(nbPoints, pVertexList);
}

void OdGiExtentsCollector::polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                                       const OdGePoint3d* pVertexList) {
  if (!pLoopSizes || !pVertexList) return;
  OdInt32 total = 0;
  // For a box the loop boundaries do not matter, only how many vertices there are: sizes 4 and 3
  // give the first 7 points.
  for (OdInt32 i = 0; i < numLoops; ++i) total += std::max<OdInt32>(0, pLoopSizes[i]);
  polyline(total, pVertexList);
}

void OdGiExtentsCollector::pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) {
  const unsigned n = pl.numVerts();
  if (n == 0) return;
  const OdGeVector3d normal =
      pl.normal().isZeroLength() ? OdGeVector3d::kZAxis : pl.normal().normal();
  OdGeVector3d px, py;
  odgi::planeAxes(normal, px, py);
  const double elev = pl.elevation();
  auto world = [&](double x, double y) { return odgi::planeToWorld(normal, elev, x, y); };
  const unsigned total = n == 1 ? 0 : (pl.isClosed() ? n : n - 1);
  // One past the last segment measured; a numSegs of 0 runs to the end.
  unsigned last = total;
  if (numSegs != 0 && fromIndex + numSegs < last) last = fromIndex + numSegs;
  // With no segment to measure, a single vertex still counts. An open polyline of 3 vertices has 2
  // segments, so fromIndex 2 adds the end vertex.
  if (n == 1 || fromIndex >= total) {
    OdGePoint2d p;
    pl.getPointAt(n == 1 ? 0 : fromIndex % n, p);
    add(world(p.x, p.y));
    return;
  }
  // The centre line with its arcs, then widened by half the widest segment in the plane.
  OdDbExtents line;
  double widest = 0.0;
  for (unsigned i = fromIndex; i < last; ++i) {
    OdGePoint2d a, b;
    pl.getPointAt(i, a);
    pl.getPointAt((i + 1) % n, b);
    double w0 = 0.0, w1 = 0.0;
    pl.getWidthsAt(i, w0, w1);
    widest = std::max(widest, std::max(w0, w1));
    line.addPoint(world(a.x, a.y));
    line.addPoint(world(b.x, b.y));
    OdGePoint2d c;
    double r, start, sweep;
    if (odgi::bulgeArc(a, b, pl.getBulgeAt(i), c, r, start, sweep))
      odgi::addArcExtents(line, world(c.x, c.y), px, py, r, start, sweep);
  }
  if (!line.isValidExtents()) return;
  // The widest segment sets the margin for the whole box, so with varying widths the box may be
  // larger than the drawn shape. Without m_countWidths it is the centre line's box.
  const double h = m_countWidths && widest > 0 && std::isfinite(widest) ? widest / 2.0 : 0.0;
  // A disc of radius h in the plane reaches sqrt(1 - n_i^2) * h along world axis i.
  const OdGeVector3d grow(h * std::sqrt(std::max(0.0, 1 - normal.x * normal.x)),
                          h * std::sqrt(std::max(0.0, 1 - normal.y * normal.y)),
                          h * std::sqrt(std::max(0.0, 1 - normal.z * normal.z)));
  add(line.minPoint() - grow);
  add(line.maxPoint() + grow);
}

// Builds the same baseline and up directions as the cairo context does, then measures the text as
// a slanted box in that frame.
void OdGiExtentsCollector::text(const OdGePoint3d& position, const OdGeVector3d& normal,
                                const OdGeVector3d& direction, double height, double width,
                                double oblique, const OdString& msg) {
  if (!(height > 0) || !std::isfinite(height)) return;
  const OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  OdGeVector3d d = direction.orthoProject(n);
  if (d.isZeroLength()) {
    OdGeVector3d ay;
    odgi::planeAxes(n, d, ay);
  }
  d.normalize();
  const OdGeVector3d up = n.crossProduct(d);
  const double wf = (width > 0 && std::isfinite(width)) ? width : 1.0;
  const double shear = std::isfinite(oblique) ? std::tan(oblique) : 0.0;
  // The box OdDbText reports: the advance from the descent to the ascent, and the ink.
  const OdTextMetrics m = OdFont::measure(msg, height, wf);
  double x0 = 0.0, x1 = m.advance, y0 = -m.descent, y1 = m.ascent;
  if (m.hasInk) {
    x0 = std::min(x0, m.inkMinX);
    x1 = std::max(x1, m.inkMaxX);
    y0 = std::min(y0, m.inkMinY);
    y1 = std::max(y1, m.inkMaxY);
  }
  // The slant moves a corner along the baseline in proportion to its height: with shear 0.5, a top
  // at 10 shifts by 5 and a bottom at -2 by -1. A slanted box has its extremes at its corners, so
  // four points are enough.
  for (double x : {x0, x1})
    for (double y : {y0, y1}) add(position + d * (x + y * shear) + up * y);
}
