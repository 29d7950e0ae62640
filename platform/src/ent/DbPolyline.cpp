// OdDbPolyline: lightweight polyline with bulges and widths.
#include "DbPolyline.h"

#include <algorithm>
#include <cmath>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"
#include "OdError.h"

// Keeps a planar polyline as 2D vertices, with a normal and an elevation that place their plane in
// space, and answers curve queries, drawing, transforms and filing from them. A vertex carries the
// bulge and widths of the segment that starts at it; a negative width means that the constant
// width applies. The curve methods rebuild a segment as a line or arc through OD_PL_SEG and count
// parameters as segment index plus fraction, so 2.5 is the middle of the third segment. Short
// vertex lists sit in an inline array and longer ones in a heap array.
ODENT_DEFINE_MEMBERS(OdDbPolyline, OdDbCurve, "LWPOLYLINE")

using odgi::kPi;

OdDbPolyline::OdDbPolyline() = default;

// ---- vertex storage ---------------------------------------------------------------------

void OdDbPolyline::VertexList::insertAt(unsigned index, const Vertex& v) {
  // An index past the end becomes an append. Up to kInline vertices live in m_inline and a longer
  // list lives wholly in m_heap, so m_size alone tells which array holds the data; each change of
  // size must keep to this.
  if (index > m_size) index = m_size;
  if (m_size < kInline) {
    // Shifts from the back, since going forwards would overwrite vertices not yet moved.
    for (unsigned i = m_size; i > index; --i) m_inline[i] = m_inline[i - 1];
    m_inline[index] = v;
    ++m_size;
    return;
  }
  if (m_size == kInline) {
    // The list outgrows the inline room: every vertex moves to the heap array.
    m_heap.clear();
    // Twice the inline room, so that the next insertions need no further allocation.
    m_heap.reserve(2 * kInline);
    for (unsigned i = 0; i < kInline; ++i) m_heap.append(m_inline[i]);
  }
  m_heap.insertAt(index, v);
  ++m_size;
}

void OdDbPolyline::VertexList::removeAt(unsigned index) {
  if (index >= m_size) return;
  if (m_size <= kInline) {
    for (unsigned i = index; i + 1 < m_size; ++i) m_inline[i] = m_inline[i + 1];
    --m_size;
    return;
  }
  m_heap.removeAt(index);
  --m_size;
  // Back at the inline limit, the vertices must return to m_inline, because from this size on
  // m_inline is the array that gets read.
  if (m_size == kInline) {
    for (unsigned i = 0; i < kInline; ++i) m_inline[i] = m_heap[i];
    m_heap.clear();
  }
}

void OdDbPolyline::VertexList::resize(unsigned n) {
  // Shrinks only; a larger n changes nothing.
  if (n >= m_size) return;
  // The survivors are copied out before m_heap is cleared below. When n is still above kInline,
  // the heap array is just cut shorter.
  if (m_size > kInline && n <= kInline)
    for (unsigned i = 0; i < n; ++i) m_inline[i] = m_heap[i];
  if (n > kInline)
    m_heap.resize(n);
  else
    m_heap.clear();
  m_size = n;
}

void OdDbPolyline::VertexList::clear() {
  m_heap.clear();
  m_size = 0;
}

// Guards the indexed accessors: a bad index throws OdError here, whereas removeVertexAt reports it
// by its return code.
unsigned int OdDbPolyline::checkedIndex(unsigned int index) const {
  if (index >= m_verts.size()) throw OdError(eInvalidInput);
  return index;
}

// Closing adds the segment from the last vertex to the first: four vertices give 3 segments open
// and 4 closed, and two closed vertices give 2, there and back. A single vertex gives none, even
// when closed.
unsigned int OdDbPolyline::segmentCount() const {
  const unsigned n = m_verts.size();
  if (n < 2) return 0;
  return m_closed ? n : n - 1;
}

// An index at or past the end appends, so no index is refused here, unlike in the indexed setters.
void OdDbPolyline::addVertexAt(unsigned int index, const OdGePoint2d& point, double bulge,
                               double startWidth, double endWidth, OdInt32 vertexIdentifier) {
  assertWriteEnabled();
  // Filled in place: a vertex built aside and copied in costs more than the fields.
  Vertex& v = index >= m_verts.size() ? m_verts.appendNew() : m_verts.insertNew(index);
  v.point = point;
  v.bulge = bulge;
  v.startWidth = startWidth;
  v.endWidth = endWidth;
  v.id = vertexIdentifier;
}

OdResult OdDbPolyline::removeVertexAt(unsigned int index) {
  assertWriteEnabled();
  if (index >= m_verts.size()) return eInvalidInput;
  m_verts.removeAt(index);
  return eOk;
}

// Without reuse all vertices go and numVerts is ignored. With reuse the first numVerts stay and
// the list never grows: from 5 vertices, reset(true, 3) keeps 0 to 2 and reset(true, 8) keeps all
// 5. The closed flag, constant width, normal and elevation are untouched.
void OdDbPolyline::reset(bool reuse, unsigned int numVerts) {
  assertWriteEnabled();
  if (!reuse) {
    m_verts.clear();
    return;
  }
  if (numVerts < m_verts.size()) m_verts.resize(numVerts);
}

unsigned int OdDbPolyline::numVerts() const {
  assertReadEnabled();
  return m_verts.size();
}

void OdDbPolyline::getPointAt(unsigned int index, OdGePoint3d& point) const {
  assertReadEnabled();
  const OdGePoint2d& p = m_verts[checkedIndex(index)].point;
  point = toWorld(p);
}

void OdDbPolyline::getPointAt(unsigned int index, OdGePoint2d& point) const {
  assertReadEnabled();
  point = m_verts[checkedIndex(index)].point;
}

void OdDbPolyline::setPointAt(unsigned int index, const OdGePoint2d& point) {
  assertWriteEnabled();
  m_verts[checkedIndex(index)].point = point;
}

double OdDbPolyline::getBulgeAt(unsigned int index) const {
  assertReadEnabled();
  return m_verts[checkedIndex(index)].bulge;
}

void OdDbPolyline::setBulgeAt(unsigned int index, double bulge) {
  assertWriteEnabled();
  m_verts[checkedIndex(index)].bulge = bulge;
}

void OdDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const {
  assertReadEnabled();
  const Vertex& v = m_verts[checkedIndex(index)];
  // Inherited widths are resolved on reading, start and end separately: with a constant width of 5
  // and stored widths 2 and -1, the caller gets 2 and 5.
  startWidth = v.startWidth < 0 ? m_constWidth : v.startWidth;
  endWidth = v.endWidth < 0 ? m_constWidth : v.endWidth;
}

void OdDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth) {
  assertWriteEnabled();
  Vertex& v = m_verts[checkedIndex(index)];
  v.startWidth = startWidth;
  v.endWidth = endWidth;
}

OdInt32 OdDbPolyline::getVertexIdentifierAt(unsigned int index) const {
  assertReadEnabled();
  return m_verts[checkedIndex(index)].id;
}

void OdDbPolyline::setVertexIdentifierAt(unsigned int index, OdInt32 id) {
  assertWriteEnabled();
  m_verts[checkedIndex(index)].id = id;
}

void OdDbPolyline::setConstantWidth(double width) {
  assertWriteEnabled();
  m_constWidth = width;
  for (unsigned i = 0; i < m_verts.size(); ++i) {
    // The marker is stored and not the width itself, so the value lives in m_constWidth alone and
    // subTransformBy has to scale it only there.
    m_verts[i].startWidth = -1.0;
    m_verts[i].endWidth = -1.0;
  }
}

double OdDbPolyline::getConstantWidth() const {
  assertReadEnabled();
  return m_constWidth;
}

bool OdDbPolyline::hasWidth() const {
  assertReadEnabled();
  for (unsigned i = 0; i < m_verts.size(); ++i) {
    double s, e;
    // Asks for the resolved widths, so an inherited nonzero constant width counts, while a
    // polyline without vertices has no width whatever m_constWidth holds.
    getWidthsAt(i, s, e);
    if (s != 0.0 || e != 0.0) return true;
  }
  return false;
}

bool OdDbPolyline::hasBulges() const {
  assertReadEnabled();
  for (unsigned i = 0; i < m_verts.size(); ++i)
    if (m_verts[i].bulge != 0.0) return true;
  return false;
}

void OdDbPolyline::setClosed(bool closed) {
  assertWriteEnabled();
  m_closed = closed;
}

bool OdDbPolyline::isClosed() const {
  assertReadEnabled();
  return m_closed;
}

double OdDbPolyline::elevation() const {
  assertReadEnabled();
  return m_elevation;
}

void OdDbPolyline::setElevation(double elevation) {
  assertWriteEnabled();
  m_elevation = elevation;
}

OdGeVector3d OdDbPolyline::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbPolyline::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  // The vertices keep their plane coordinates, so turning the normal moves them in world space.
  m_normal = normal.normal();
  return eOk;
}

double OdDbPolyline::thickness() const {
  assertReadEnabled();
  return m_thickness;
}

void OdDbPolyline::setThickness(double thickness) {
  assertWriteEnabled();
  m_thickness = thickness;
}

// Uses m_normal and m_elevation as they stand, so a caller that changes either must convert its
// points first.
OdGePoint3d OdDbPolyline::toWorld(const OdGePoint2d& p) const {
  return odgi::planeToWorld(m_normal, m_elevation, p.x, p.y);
}

// ---- curve interface --------------------------------------------------------------------

namespace {
// Segment i as a line or an arc in plane coordinates.
struct PlSeg {
  OdGePoint2d p0, p1;
  bool arc = false;
  OdGePoint2d c;
  // Filled by bulgeArc: radius, start angle and signed sweep in radians. A negative sweep runs
  // clockwise in the plane.
  double r = 0, a0 = 0, sweep = 0;
  // The sign of the sweep gives only the direction: radius 2 with a sweep of -pi has length 2 pi.
  double length() const { return arc ? r * std::fabs(sweep) : p0.distanceTo(p1); }
  OdGePoint2d at(double t) const {
    if (!arc) return OdGePoint2d(p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t);
    const double a = a0 + sweep * t;
    return OdGePoint2d(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  // Derivative by t over this one segment, so its size equals the segment's length: the chord for
  // a line, r * |sweep| for an arc.
  OdGeVector2d deriv(double t) const {
    if (!arc) return p1 - p0;
    const double a = a0 + sweep * t;
    return OdGeVector2d(-r * std::sin(a) * sweep, r * std::cos(a) * sweep);
  }
};
}  // namespace

// Declares s as segment i, with the bulge taken from its start vertex. The end index wraps, so on
// a closed polyline of 4 vertices segment 3 runs from vertex 3 to vertex 0. Keep i below
// segmentCount(): the macro doesn't look at m_closed and would wrap an open polyline too. When
// bulgeArc returns false the segment counts as straight.
#define OD_PL_SEG(i, s)                             \
  PlSeg s;                                          \
  s.p0 = m_verts[i].point;                          \
  s.p1 = m_verts[((i) + 1) % m_verts.size()].point; \
  s.arc = odgi::bulgeArc(s.p0, s.p1, m_verts[i].bulge, s.c, s.r, s.a0, s.sweep)

double OdDbPolyline::length() const {
  assertReadEnabled();
  double len = 0;
  for (unsigned i = 0; i < segmentCount(); ++i) {
    OD_PL_SEG(i, s);
    len += s.length();
  }
  return len;
}

OdResult OdDbPolyline::getStartParam(double& startParam) const {
  assertReadEnabled();
  if (m_verts.isEmpty()) return eNotApplicable;
  startParam = 0.0;
  return eOk;
}

OdResult OdDbPolyline::getEndParam(double& endParam) const {
  assertReadEnabled();
  if (m_verts.isEmpty()) return eNotApplicable;
  // Each segment spans one unit of parameter whatever its length; a lone vertex gives the range 0
  // to 0.
  endParam = segmentCount();
  return eOk;
}

OdResult OdDbPolyline::getPointAtParam(double param, OdGePoint3d& pointOnCurve) const {
  assertReadEnabled();
  if (m_verts.isEmpty()) return eNotApplicable;
  const unsigned n = segmentCount();
  // The range test is negated so that NaN is refused too; the margin forgives rounding at both
  // ends.
  if (!(param >= -1e-12 && param <= n + 1e-12)) return eInvalidInput;
  if (n == 0) {
    pointOnCurve = toWorld(m_verts[0].point);
    return eOk;
  }
  // Parameter 2.25 gives segment 2 and t = 0.25. The max matters for a parameter just below 0,
  // whose floor of -1 must not be cast to unsigned.
  unsigned i = static_cast<unsigned>(std::max(0.0, std::floor(param)));
  // At the end parameter floor gives n, which is no segment, so the last one is used with t = 1.
  if (i >= n) i = n - 1;
  const double t = std::min(1.0, std::max(0.0, param - i));
  OD_PL_SEG(i, s);
  pointOnCurve = toWorld(s.at(t));
  return eOk;
}

OdResult OdDbPolyline::getParamAtPoint(const OdGePoint3d& pointOnCurve, double& param) const {
  assertReadEnabled();
  if (m_verts.isEmpty()) return eNotApplicable;
  const OdGePoint3d q = odgi::worldToPlane(m_normal, pointOnCurve);
  // The tolerance grows with the curve: a length of 99 gives 1e-7. It serves both the height above
  // the plane and the distance within it.
  const double tol = 1e-9 * (1.0 + length());
  if (std::fabs(q.z - m_elevation) > tol) return eInvalidInput;
  const OdGePoint2d p(q.x, q.y);
  if (segmentCount() == 0) {
    if (p.distanceTo(m_verts[0].point) > tol) return eInvalidInput;
    param = 0;
    return eOk;
  }
  // The first segment that fits wins, so the point where a closed polyline starts and ends comes
  // back as 0, not as the end parameter.
  for (unsigned i = 0; i < segmentCount(); ++i) {
    OD_PL_SEG(i, s);
    double t;
    if (!s.arc) {
      const OdGeVector2d d = s.p1 - s.p0;
      const double l2 = d.lengthSqrd();
      // Projects the point onto the chord as a fraction of it; coincident ends give 0 instead of a
      // division by zero.
      t = l2 > 0 ? (p - s.p0).dotProduct(d) / l2 : 0.0;
    } else {
      const double a = std::atan2(p.y - s.c.y, p.x - s.c.x);
      // Angle travelled from the arc's start in the arc's own direction, so t grows from 0 to 1
      // for either sign of the sweep.
      double off = s.sweep > 0 ? odgi::normalizeAngle(a - s.a0) : odgi::normalizeAngle(s.a0 - a);
      // With a sweep of pi, a point 1e-10 before the start normalises to nearly 2 pi; taking off a
      // full turn gives -1e-10, and the resulting t of about -3e-11 passes the test below and is
      // clamped to 0.
      if (off > std::fabs(s.sweep) + 1e-12) off -= odgi::kTwoPi;  // just before the start
      t = off / std::fabs(s.sweep);
    }
    if (t < -1e-9 || t > 1 + 1e-9) continue;
    t = std::min(1.0, std::max(0.0, t));
    // A fitting t only says that the point lies beside the segment; the distance decides whether
    // it lies on it.
    if (s.at(t).distanceTo(p) <= tol) {
      param = i + t;
      return eOk;
    }
  }
  return eInvalidInput;
}

OdResult OdDbPolyline::getDistAtParam(double param, double& dist) const {
  assertReadEnabled();
  if (m_verts.isEmpty()) return eNotApplicable;
  const unsigned n = segmentCount();
  if (!(param >= -1e-12 && param <= n + 1e-12)) return eInvalidInput;
  double d = 0;
  for (unsigned i = 0; i < n; ++i) {
    OD_PL_SEG(i, s);
    // Whole segments add their full length and the one holding param adds its share: with lengths
    // 10, 20 and 8, parameter 2.25 gives 10 + 20 + 2 = 32.
    if (param >= i + 1) {
      d += s.length();
    } else {
      d += s.length() * std::max(0.0, param - i);
      break;
    }
  }
  dist = d;
  return eOk;
}

OdResult OdDbPolyline::getParamAtDist(double dist, double& param) const {
  assertReadEnabled();
  if (m_verts.isEmpty()) return eNotApplicable;
  const double total = length();
  const double tol = 1e-12 * (1.0 + total);
  if (!(dist >= -tol && dist <= total + tol)) return eInvalidInput;
  const unsigned n = segmentCount();
  double walked = 0;
  for (unsigned i = 0; i < n; ++i) {
    OD_PL_SEG(i, s);
    const double l = s.length();
    // The inverse of getDistAtParam: for lengths 10, 20 and 8, distance 32 stops in segment 2 with
    // 30 walked and gives 2 + 2/8 = 2.25. The last segment takes whatever is left, so a distance
    // slightly over the total still finds a place.
    if (dist <= walked + l || i + 1 == n) {
      // A segment of zero length gives its start parameter, which avoids dividing by zero.
      param = i + (l > 0 ? std::min(1.0, std::max(0.0, (dist - walked) / l)) : 0.0);
      return eOk;
    }
    walked += l;
  }
  // Reached only when there are no segments, that is for a lone vertex.
  param = 0;
  return eOk;
}

OdResult OdDbPolyline::getFirstDeriv(double param, OdGeVector3d& firstDeriv) const {
  assertReadEnabled();
  const unsigned n = segmentCount();
  if (n == 0) return eNotApplicable;
  if (!(param >= -1e-12 && param <= n + 1e-12)) return eInvalidInput;
  // At an inner vertex the segment that starts there supplies the derivative, so at a corner the
  // incoming direction is not reported.
  unsigned i = static_cast<unsigned>(std::max(0.0, std::floor(param)));
  if (i >= n) i = n - 1;
  OD_PL_SEG(i, s);
  const OdGeVector2d d = s.deriv(std::min(1.0, std::max(0.0, param - i)));
  OdGeVector3d ax, ay;
  odgi::planeAxes(m_normal, ax, ay);
  // A derivative is a direction, so it is built from the plane axes alone, without the elevation
  // that toWorld would add.
  firstDeriv = ax * d.x + ay * d.y;
  return eOk;
}

OdResult OdDbPolyline::getArea(double& area) const {
  assertReadEnabled();
  const unsigned n = m_verts.size();
  if (n < 2) return eNotApplicable;
  double a = 0;
  // Shoelace sum over the vertex polygon, which closes an open polyline with a straight chord. The
  // square (0,0), (2,0), (2,2), (0,2) sums to 8, and half of that is 4.
  for (unsigned i = 0; i < n; ++i) {
    const OdGePoint2d& p = m_verts[i].point;
    const OdGePoint2d& q = m_verts[(i + 1) % n].point;
    a += p.x * q.y - q.x * p.y;
  }
  a *= 0.5;
  // Circular segments of the bulged sides (the closing side counts only when closed).
  for (unsigned i = 0; i < segmentCount(); ++i) {
    OD_PL_SEG(i, s);
    // The area between arc and chord, signed like the sweep: radius 1 and sweep pi add pi/2, while
    // a sweep of -pi takes the same amount away.
    if (s.arc) a += 0.5 * s.r * s.r * (s.sweep - std::sin(s.sweep));
  }
  // The sign is dropped only now, because the arc parts must first add to or cut from a sum that
  // is negative for clockwise vertices.
  area = std::fabs(a);
  return eOk;
}

// ---- drawing, extents, transformation, grips -------------------------------------------------

bool OdDbPolyline::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd || m_verts.isEmpty()) return true;
  pWd->geometry().pline(*this);
  return true;
}

OdResult OdDbPolyline::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  if (m_verts.isEmpty()) return eInvalidExtents;
  OdDbExtents ext;
  OdGeVector3d ax, ay;
  odgi::planeAxes(m_normal, ax, ay);
  for (unsigned i = 0; i < m_verts.size(); ++i) ext.addPoint(toWorld(m_verts[i].point));
  for (unsigned i = 0; i < segmentCount(); ++i) {
    OD_PL_SEG(i, s);
    // An arc can reach beyond the box of its end points, so it is added on top of the vertices.
    if (s.arc) odgi::addArcExtents(ext, toWorld(s.c), ax, ay, s.r, s.a0, s.sweep);
  }
  // The box is joined with a copy of itself shifted along the normal; a negative thickness shifts
  // it the other way.
  if (m_thickness != 0.0) {
    OdDbExtents top = ext;
    OdGeMatrix3d up;
    up.setToTranslation(m_normal * m_thickness);
    top.transformBy(up);
    ext.addExt(top);
  }
  extents = ext;
  return eOk;
}

OdResult OdDbPolyline::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  double scale = 1.0;
  const bool conformal = odgi::isConformalInPlane(xfm, m_normal, scale);
  // Uneven scaling within the plane would turn arcs into ellipses and leave widths without a
  // single scale factor. This and the next refusal come before the first member is changed.
  if (!conformal && (hasBulges() || hasWidth())) return eNotApplicable;
  OdGeVector3d ax, ay;
  odgi::planeAxes(m_normal, ax, ay);
  OdGeVector3d newNormal;
  // Because the normal is rebuilt from the transformed axes, a mirror flips it and the bulges keep
  // their signs. A plane that collapses has no normal and is refused.
  if (!odent::unitNormalOf((xfm * ax).crossProduct(xfm * ay), newNormal)) return eNotApplicable;
  // The plane's origin point tells the new elevation even without vertices.
  const OdGePoint3d origin = xfm * (OdGePoint3d::kOrigin + m_normal * m_elevation);
  const double newElevation = odgi::worldToPlane(newNormal, origin).z;
  // toWorld still needs the old normal and elevation here, so those two members are replaced only
  // after the loop.
  for (unsigned i = 0; i < m_verts.size(); ++i) {
    const OdGePoint3d w = xfm * toWorld(m_verts[i].point);
    const OdGePoint3d q = odgi::worldToPlane(newNormal, w);
    Vertex& v = m_verts[i];
    v.point.set(q.x, q.y);
    // Negative widths are markers for the constant width and must not be scaled.
    if (v.startWidth > 0) v.startWidth *= scale;
    if (v.endWidth > 0) v.endWidth *= scale;
  }
  // The constant width can be nonzero without counting in hasWidth, when the vertices all set
  // their own width of 0; it then stays as it is.
  m_constWidth *= conformal ? scale : 1.0;
  // Scales the thickness along the normal and keeps its side: mirrored through its own XY plane,
  // the polyline keeps normal Z and a thickness of 3 becomes -3.
  m_thickness *= (xfm * m_normal).dotProduct(newNormal);
  m_normal = newNormal;
  m_elevation = newElevation;
  return eOk;
}

OdResult OdDbPolyline::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                        OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  for (unsigned i = 0; i < m_verts.size(); ++i) gripPoints.append(toWorld(m_verts[i].point));
  return eOk;
}

OdResult OdDbPolyline::subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
  assertWriteEnabled();
  OdGeVector3d ax, ay;
  odgi::planeAxes(m_normal, ax, ay);
  // Only the part of the offset within the plane is used, so a grip move leaves the elevation
  // alone.
  const OdGeVector2d d(offset.dotProduct(ax), offset.dotProduct(ay));
  for (unsigned k = 0; k < indices.size(); ++k) {
    const int i = indices[k];
    // Grip numbers are vertex numbers, because subGetGripPoints appends one point per vertex in
    // order. Others are skipped.
    if (i >= 0 && static_cast<unsigned>(i) < m_verts.size()) m_verts[i].point += d;
  }
  return eOk;
}

// ---- filing ------------------------------------------------------------------------------

OdResult OdDbPolyline::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrUInt8(m_closed ? 1 : 0);
  pFiler->wrDouble(m_constWidth);
  pFiler->wrDouble(m_elevation);
  pFiler->wrDouble(m_thickness);
  pFiler->wrVector3d(m_normal);
  pFiler->wrUInt32(m_verts.size());
  // Widths go out as stored, negative markers included, so inheritance survives a DWG round trip.
  for (unsigned i = 0; i < m_verts.size(); ++i) {
    const Vertex& v = m_verts[i];
    pFiler->wrPoint2d(v.point);
    pFiler->wrDouble(v.bulge);
    pFiler->wrDouble(v.startWidth);
    pFiler->wrDouble(v.endWidth);
    pFiler->wrInt32(v.id);
  }
  return pFiler->filerStatus();
}

OdResult OdDbPolyline::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  m_closed = pFiler->rdUInt8() != 0;
  m_constWidth = pFiler->rdDouble();
  m_elevation = pFiler->rdDouble();
  m_thickness = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  // A normal that fails the test is replaced by Z and the reading goes on.
  m_normal = odent::isUnitNormal(n) ? n.normal() : OdGeVector3d::kZAxis;
  const OdUInt32 count = pFiler->rdUInt32();
  m_verts.clear();
  // Vertices are appended one by one while data lasts, so a damaged count allocates nothing.
  for (OdUInt32 i = 0; i < count && pFiler->filerStatus() == eOk; ++i) {
    Vertex v;
    v.point = pFiler->rdPoint2d();
    v.bulge = pFiler->rdDouble();
    v.startWidth = pFiler->rdDouble();
    v.endWidth = pFiler->rdDouble();
    v.id = pFiler->rdInt32();
    // Checked again after the reads, so a vertex cut off by the end of the data is not kept.
    if (pFiler->filerStatus() == eOk) m_verts.append(v);
  }
  return pFiler->filerStatus();
}

OdResult OdDbPolyline::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbCurve::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbPolyline"));
  pFiler->wrInt32(90, static_cast<OdInt32>(m_verts.size()));
  pFiler->wrInt16(70, m_closed ? 1 : 0);
  pFiler->wrDouble(43, m_constWidth);
  if (m_elevation != 0.0) pFiler->wrDouble(38, m_elevation);
  if (m_thickness != 0.0) pFiler->wrDouble(39, m_thickness);
  for (unsigned i = 0; i < m_verts.size(); ++i) {
    const Vertex& v = m_verts[i];
    pFiler->wrPoint2d(10, v.point);
    // Both widths are written as soon as one is set, with the inherited one resolved: stored 2 and
    // -1 with constant width 5 give 40 = 2 and 41 = 5. If both are inherited, neither group is
    // written.
    if (v.startWidth >= 0 || v.endWidth >= 0) {
      pFiler->wrDouble(40, v.startWidth < 0 ? m_constWidth : v.startWidth);
      pFiler->wrDouble(41, v.endWidth < 0 ? m_constWidth : v.endWidth);
    }
    if (v.bulge != 0.0) pFiler->wrDouble(42, v.bulge);
    if (v.id != 0) pFiler->wrInt32(91, v.id);
  }
  if (!m_normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbPolyline::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbCurve::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbPolyline"))) return eBadDxfSequence;
  // Back to defaults first, since dxfOutFields leaves out a zero elevation, a zero thickness and a
  // Z normal.
  m_verts.clear();
  m_closed = false;
  m_constWidth = m_elevation = m_thickness = 0.0;
  m_normal = OdGeVector3d::kZAxis;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 70:
        // Only the lowest bit means closed, so 129 reads as closed and 128 as open.
        m_closed = (pFiler->rdInt16() & 1) != 0;
        break;
      case 43:
        m_constWidth = pFiler->rdDouble();
        break;
      case 38:
        m_elevation = pFiler->rdDouble();
        break;
      case 39:
        m_thickness = pFiler->rdDouble();
        break;
      // Each group 10 starts a new vertex, and the groups 40, 41, 42 and 91 that follow belong to
      // it; before the first vertex they are ignored.
      case 10: {
        Vertex v;
        v.point = pFiler->rdPoint2d();
        m_verts.append(v);
        break;
      }
      case 40:
        if (!m_verts.isEmpty()) m_verts.last().startWidth = pFiler->rdDouble();
        break;
      case 41:
        if (!m_verts.isEmpty()) m_verts.last().endWidth = pFiler->rdDouble();
        break;
      case 42:
        if (!m_verts.isEmpty()) m_verts.last().bulge = pFiler->rdDouble();
        break;
      case 91:
        if (!m_verts.isEmpty()) m_verts.last().id = pFiler->rdInt32();
        break;
      case 210: {
        const OdGeVector3d n = pFiler->rdVector3d();
        if (odent::isUnitNormal(n)) m_normal = n.normal();
        break;
      }
      default:
        break;
    }
    if (pFiler->filerStatus() != eOk) break;
  }
  return pFiler->filerStatus();
}
