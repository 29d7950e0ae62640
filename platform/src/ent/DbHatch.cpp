// OdDbHatch: polyline loops filled solid by the even-odd rule.
#include "DbHatch.h"

#include <cmath>
#include <vector>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Keeps closed loops of 2D vertices with bulges in a plane given by a unit normal and an elevation
// along it. Area and drawing split the bulge arcs into chords and drop loops with fewer than three
// distinct points, while the extents use the arcs themselves. Each loop holds one bulge per
// vertex, describing the segment to the next vertex and, for the last, back to the first; code
// that indexes both lists depends on this. The two readers collect their data in locals and
// replace the hatch's own members at the end.
ODENT_DEFINE_MEMBERS(OdDbHatch, OdDbEntity, "HATCH")

namespace {

// The loop's outline in plane coordinates with its bulge arcs split into chords; the closing
// point is not repeated and consecutive duplicates are dropped.
std::vector<OdGePoint2d> flattenLoop(const OdGePoint2dArray& v, const OdGeDoubleArray& b) {
  std::vector<OdGePoint2d> out;
  const unsigned n = v.size();
  if (n == 0) return out;
  std::vector<OdGePoint2d> raw;
  raw.push_back(v[0]);
  // The modulo adds the segment from the last vertex back to the first, so the raw outline ends
  // where it began. A missing bulge counts as 0, a straight segment.
  for (unsigned i = 0; i < n; ++i)
    odgi::appendBulgeSegment(raw, v[i], v[(i + 1) % n], i < b.size() ? b[i] : 0.0);
  for (const OdGePoint2d& p : raw)
    if (out.empty() || !p.isEqualTo(out.back(), OdGeTol(1e-12, 1e-12))) out.push_back(p);
  while (out.size() > 1 && out.back().isEqualTo(out.front(), OdGeTol(1e-12, 1e-12))) out.pop_back();
  return out;
}

// Shoelace sum, positive for a counterclockwise outline. For the unit square the cross terms add
// up to 2, and half of that is 1.
double signedArea(const std::vector<OdGePoint2d>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const OdGePoint2d& q = p[(i + 1) % p.size()];
    a += p[i].x * q.y - q.x * p[i].y;
  }
  return 0.5 * a;
}

// Counts the edges crossed by a ray from pt towards +x; an odd count means inside.
bool inside(const std::vector<OdGePoint2d>& poly, const OdGePoint2d& pt) {
  bool in = false;
  // Starting j at the last point brings in the closing edge first.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const OdGePoint2d& a = poly[i];
    const OdGePoint2d& b = poly[j];
    // One end must be above the ray and the other not, so a vertex lying on the ray is not counted
    // twice. Horizontal edges fail this test, which also keeps the divisor from being 0.
    if ((a.y > pt.y) != (b.y > pt.y) && pt.x < (b.x - a.x) * (pt.y - a.y) / (b.y - a.y) + a.x)
      in = !in;
  }
  return in;
}

}  // namespace

OdDbHatch::OdDbHatch() = default;

// Adds a loop without checking its shape; loops with too few points are passed over later, when
// area or outline is computed.
void OdDbHatch::appendLoop(OdInt32 loopType, const OdGePoint2dArray& vertices,
                           const OdGeDoubleArray& bulges) {
  assertWriteEnabled();
  Loop l;
  l.type = loopType;
  l.vertices = vertices;
  // Makes the bulge list as long as the vertex list: missing values become 0 and surplus ones are
  // dropped. Filing and extents index the bulges by vertex without a further test.
  for (unsigned i = 0; i < vertices.size(); ++i)
    l.bulges.append(i < bulges.size() ? bulges[i] : 0.0);
  m_loops.append(l);
}

int OdDbHatch::numLoops() const {
  assertReadEnabled();
  return static_cast<int>(m_loops.size());
}

OdInt32 OdDbHatch::loopTypeAt(int loopIndex) const {
  assertReadEnabled();
  // An index out of range gives kDefault, which a caller cannot tell from a loop stored with that
  // type.
  if (loopIndex < 0 || loopIndex >= numLoops()) return kDefault;
  return m_loops[loopIndex].type;
}

OdResult OdDbHatch::getLoopAt(int loopIndex, OdGePoint2dArray& vertices,
                              OdGeDoubleArray& bulges) const {
  assertReadEnabled();
  if (loopIndex < 0 || loopIndex >= numLoops()) return eInvalidInput;
  vertices = m_loops[loopIndex].vertices;
  bulges = m_loops[loopIndex].bulges;
  return eOk;
}

OdResult OdDbHatch::removeLoopAt(int loopIndex) {
  assertWriteEnabled();
  if (loopIndex < 0 || loopIndex >= numLoops()) return eInvalidInput;
  m_loops.removeAt(loopIndex);
  return eOk;
}

void OdDbHatch::setPattern(HatchPatternType patType, const OdString& patName) {
  assertWriteEnabled();
  m_patternType = patType;
  m_patternName = patName;
}

OdDbHatch::HatchPatternType OdDbHatch::patternType() const {
  assertReadEnabled();
  return m_patternType;
}
OdString OdDbHatch::patternName() const {
  assertReadEnabled();
  return m_patternName;
}

// Needs both the predefined type and the name, so a custom pattern that happens to be called SOLID
// is not a solid fill.
bool OdDbHatch::isSolidFill() const {
  assertReadEnabled();
  return m_patternType == kPreDefined && m_patternName.iCompare(OD_T("SOLID")) == 0;
}

void OdDbHatch::setHatchStyle(HatchStyle style) {
  assertWriteEnabled();
  m_style = style;
}
OdDbHatch::HatchStyle OdDbHatch::hatchStyle() const {
  assertReadEnabled();
  return m_style;
}
double OdDbHatch::elevation() const {
  assertReadEnabled();
  return m_elevation;
}
// Measured along the normal from the origin; the 2D vertices stay as they are and the whole hatch
// moves.
void OdDbHatch::setElevation(double elevation) {
  assertWriteEnabled();
  m_elevation = elevation;
}
OdGeVector3d OdDbHatch::normal() const {
  assertReadEnabled();
  return m_normal;
}

// Vertices and elevation are not recomputed, so the same 2D outline is placed in the new plane.
OdResult OdDbHatch::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  m_normal = normal.normal();
  return eOk;
}

// Gives the outlines in world coordinates, without a repeated closing point.
OdArray<OdGePoint3dArray> OdDbHatch::flattenedLoops() const {
  assertReadEnabled();
  OdArray<OdGePoint3dArray> out;
  for (unsigned i = 0; i < m_loops.size(); ++i) {
    const std::vector<OdGePoint2d> pts = flattenLoop(m_loops[i].vertices, m_loops[i].bulges);
    // Skipped loops leave no gap, so an index in the result need not match the index used by
    // getLoopAt.
    if (pts.size() < 3) continue;
    OdGePoint3dArray w;
    for (const OdGePoint2d& p : pts) w.append(odgi::planeToWorld(m_normal, m_elevation, p.x, p.y));
    out.append(w);
  }
  return out;
}

double OdDbHatch::area() const {
  assertReadEnabled();
  std::vector<std::vector<OdGePoint2d>> loops;
  for (unsigned i = 0; i < m_loops.size(); ++i) {
    std::vector<OdGePoint2d> pts = flattenLoop(m_loops[i].vertices, m_loops[i].bulges);
    if (pts.size() >= 3) loops.push_back(pts);
  }
  // Even-odd: a loop nested inside an odd number of others is a hole.
  double a = 0;
  for (size_t i = 0; i < loops.size(); ++i) {
    int depth = 0;
    for (size_t j = 0; j < loops.size(); ++j)
      if (j != i && inside(loops[j], loops[i][0])) ++depth;
    // The absolute value makes the drawing direction of a loop irrelevant. Squares of side 10, 4
    // and 2 inside one another have depths 0, 1 and 2 and give 100 - 16 + 4 = 88.
    a += (depth % 2 ? -1.0 : 1.0) * std::fabs(signedArea(loops[i]));
  }
  return a;
}

bool OdDbHatch::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return true;
  const OdArray<OdGePoint3dArray> loops = flattenedLoops();
  if (loops.isEmpty()) return true;
  // polyPolygon takes one flat point array with a count for each loop, so both are filled in the
  // same loop order.
  std::vector<OdInt32> sizes;
  std::vector<OdGePoint3d> pts;
  for (unsigned i = 0; i < loops.size(); ++i) {
    sizes.push_back(static_cast<OdInt32>(loops[i].size()));
    for (unsigned k = 0; k < loops[i].size(); ++k) pts.push_back(loops[i][k]);
  }
  // A pattern other than SOLID is drawn as its boundary: every loop closed on itself.
  if (!isSolidFill()) {
    for (unsigned i = 0; i < loops.size(); ++i) {
      OdGePoint3dArray ring = loops[i];
      // The flattened loops leave out the closing point, so without this the last side would not
      // be drawn.
      ring.append(ring[0]);
      pWd->geometry().polyline(static_cast<OdInt32>(ring.size()), ring.getPtr());
    }
    return true;
  }
  // The fill type is switched on for the region only.
  OdGiSubEntityTraits& traits = pWd->subEntityTraits();
  // The caller's fill type is put back after the call, so that entities drawn next do not inherit
  // it.
  const OdGiFillType saved = traits.fillType();
  traits.setFillType(kOdGiFillAlways);
  pWd->geometry().polyPolygon(static_cast<OdInt32>(sizes.size()), sizes.data(), pts.data());
  traits.setFillType(saved);
  return true;
}

// Uses the vertices and the true arcs, so the box does not depend on how finely arcs are split for
// drawing. Loops too small to be drawn still count here.
OdResult OdDbHatch::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  OdDbExtents ext;
  OdGeVector3d ax, ay;
  odgi::planeAxes(m_normal, ax, ay);
  for (unsigned i = 0; i < m_loops.size(); ++i) {
    const Loop& l = m_loops[i];
    const unsigned n = l.vertices.size();
    for (unsigned k = 0; k < n; ++k) {
      const OdGePoint2d& p = l.vertices[k];
      ext.addPoint(odgi::planeToWorld(m_normal, m_elevation, p.x, p.y));
      OdGePoint2d c;
      double r, a0, sw;
      // The vertices alone do not bound a segment that bulges beyond them, so its arc is added as
      // well.
      if (odgi::bulgeArc(p, l.vertices[(k + 1) % n], l.bulges[k], c, r, a0, sw))
        odgi::addArcExtents(ext, odgi::planeToWorld(m_normal, m_elevation, c.x, c.y), ax, ay, r, a0,
                            sw);
    }
  }
  // A hatch without vertices has no extents; the caller's value is left untouched.
  if (!ext.isValidExtents()) return eInvalidExtents;
  extents = ext;
  return eOk;
}

// Maps each vertex to world space, transforms it and expresses it in the new plane. The refusals
// come before the first change, so a failed call leaves the hatch as it was.
OdResult OdDbHatch::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  double scale;
  bool bulged = false;
  for (unsigned i = 0; i < m_loops.size(); ++i)
    for (unsigned k = 0; k < m_loops[i].bulges.size(); ++k)
      if (m_loops[i].bulges[k] != 0.0) bulged = true;
  // A bulge can describe only a circular arc, and uneven scaling in the plane would turn that into
  // an elliptical one. Loops with straight sides alone accept such a transform.
  if (!odgi::isConformalInPlane(xfm, m_normal, scale) && bulged) return eNotApplicable;
  OdGeVector3d ax, ay;
  odgi::planeAxes(m_normal, ax, ay);
  OdGeVector3d n2;
  // Built from the mapped plane axes, so a mirror flips the normal as well. The outline then keeps
  // its turning direction in the plane, and the bulges need no change of sign.
  if (!odent::unitNormalOf((xfm * ax).crossProduct(xfm * ay), n2)) return eNotApplicable;
  // The new elevation comes from a point of the old plane and not from a vertex, so it also works
  // for a hatch without loops. At elevation 5 with the normal along Z, a move of 3 along Z gives
  // 8.
  const OdGePoint3d origin = xfm * (OdGePoint3d::kOrigin + m_normal * m_elevation);
  for (unsigned i = 0; i < m_loops.size(); ++i) {
    Loop& l = m_loops[i];
    for (unsigned k = 0; k < l.vertices.size(); ++k) {
      const OdGePoint2d p = l.vertices[k];
      // Uses the old normal and elevation, so those two members may be replaced only after this
      // loop.
      const OdGePoint3d q =
          odgi::worldToPlane(n2, xfm * odgi::planeToWorld(m_normal, m_elevation, p.x, p.y));
      l.vertices[k] = OdGePoint2d(q.x, q.y);
    }
  }
  m_elevation = odgi::worldToPlane(n2, origin).z;
  m_normal = n2;
  return eOk;
}

// ---- filing ------------------------------------------------------------------------------

OdResult OdDbHatch::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrDouble(m_elevation);
  pFiler->wrVector3d(m_normal);
  pFiler->wrUInt8(static_cast<OdUInt8>(m_patternType));
  pFiler->wrString(m_patternName);
  pFiler->wrUInt8(static_cast<OdUInt8>(m_style));
  pFiler->wrUInt32(m_loops.size());
  for (unsigned i = 0; i < m_loops.size(); ++i) {
    const Loop& l = m_loops[i];
    pFiler->wrInt32(l.type);
    pFiler->wrUInt32(l.vertices.size());
    for (unsigned k = 0; k < l.vertices.size(); ++k) {
      pFiler->wrPoint2d(l.vertices[k]);
      pFiler->wrDouble(l.bulges[k]);
    }
  }
  return pFiler->filerStatus();
}

OdResult OdDbHatch::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const double elev = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  const OdUInt8 patType = pFiler->rdUInt8();
  const OdString patName = pFiler->rdString();
  const OdUInt8 style = pFiler->rdUInt8();
  const OdUInt32 nLoops = pFiler->rdUInt32();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  // The raw bytes are checked before they are cast to enums. They are unsigned, so the upper limit
  // is enough.
  if (patType > kCustomDefined || style > kIgnore || !odent::isUnitNormal(n)) return eBadFileFormat;
  // Loops and vertices are appended while data lasts, so damaged counts allocate nothing.
  OdArray<Loop> loops;
  for (OdUInt32 i = 0; i < nLoops && pFiler->filerStatus() == eOk; ++i) {
    Loop l;
    l.type = pFiler->rdInt32();
    const OdUInt32 nv = pFiler->rdUInt32();
    for (OdUInt32 k = 0; k < nv && pFiler->filerStatus() == eOk; ++k) {
      const OdGePoint2d p = pFiler->rdPoint2d();
      const double b = pFiler->rdDouble();
      // Vertex and bulge are appended only when both were read, which keeps the two lists equally
      // long.
      if (pFiler->filerStatus() != eOk) break;
      l.vertices.append(p);
      l.bulges.append(b);
    }
    // A loop cut short by a read error is not kept; the check after the loop then fails the whole
    // load.
    if (pFiler->filerStatus() == eOk) loops.append(l);
  }
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  m_elevation = elev;
  m_normal = n.normal();
  m_patternType = static_cast<HatchPatternType>(patType);
  m_patternName = patName;
  m_style = static_cast<HatchStyle>(style);
  m_loops = loops;
  return eOk;
}

OdResult OdDbHatch::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbHatch"));
  // This group 10 carries only the elevation, in z. The vertices below use group 10 again, so it
  // must come before group 91, which the reader takes as the start of the loops.
  pFiler->wrPoint3d(10, OdGePoint3d(0, 0, m_elevation));
  pFiler->wrVector3d(210, m_normal);
  pFiler->wrString(2, m_patternName);
  pFiler->wrInt16(70, isSolidFill() ? 1 : 0);
  pFiler->wrInt16(71, 0);
  pFiler->wrInt32(91, static_cast<OdInt32>(m_loops.size()));
  for (unsigned i = 0; i < m_loops.size(); ++i) {
    const Loop& l = m_loops[i];
    bool bulged = false;
    for (unsigned k = 0; k < l.bulges.size(); ++k) bulged = bulged || l.bulges[k] != 0.0;
    // The polyline bit is added on writing, because the loop data below is in polyline form
    // whatever type was given.
    pFiler->wrInt32(92, l.type | kPolyline);
    // Announces whether group 42 follows the vertices; a loop with straight sides alone leaves
    // those values out, and the reader fills in 0.
    pFiler->wrInt16(72, bulged ? 1 : 0);
    pFiler->wrInt16(73, 1);
    pFiler->wrInt32(93, static_cast<OdInt32>(l.vertices.size()));
    for (unsigned k = 0; k < l.vertices.size(); ++k) {
      pFiler->wrPoint2d(10, l.vertices[k]);
      if (bulged) pFiler->wrDouble(42, l.bulges[k]);
    }
    pFiler->wrInt32(97, 0);
  }
  pFiler->wrInt16(75, static_cast<OdInt16>(m_style));
  pFiler->wrInt16(76, static_cast<OdInt16>(m_patternType));
  pFiler->wrInt32(98, 0);
  return pFiler->filerStatus();
}

OdResult OdDbHatch::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbHatch"))) return eBadDxfSequence;
  OdArray<Loop> loops;
  // Tells the two uses of group 10 apart: before group 91 it is the elevation point, after it a
  // vertex of the current loop.
  bool inLoops = false;
  double elev = 0.0;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  // Without a pattern name or type in the data, the hatch is read as a solid fill.
  OdString name = OD_T("SOLID");
  int patType = kPreDefined, style = kNormal;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 10:
        if (!inLoops) {
          elev = pFiler->rdPoint3d().z;
        } else if (!loops.isEmpty()) {
          loops.last().vertices.append(pFiler->rdPoint2d());
          // A straight segment is assumed until a group 42 follows. This keeps the lists equally
          // long for loops written without bulges.
          loops.last().bulges.append(0.0);
        }
        break;
      case 42:
        // Belongs to the vertex read last, so it replaces that vertex's 0; a value with no vertex
        // before it is skipped.
        if (!loops.isEmpty() && !loops.last().bulges.isEmpty())
          loops.last().bulges.last() = pFiler->rdDouble();
        break;
      case 210:
        n = pFiler->rdVector3d();
        break;
      case 2:
        name = pFiler->rdString();
        break;
      // The loop count itself is not used: a loop starts at each group 92 and takes the vertices
      // that follow.
      case 91:
        inLoops = true;
        break;
      case 92: {
        Loop l;
        l.type = pFiler->rdInt32();
        loops.append(l);
        break;
      }
      case 75:
        style = pFiler->rdInt16();
        inLoops = false;
        break;
      case 76:
        patType = pFiler->rdInt16();
        break;
      default:
        break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odent::isUnitNormal(n)) return eBadFileFormat;
  m_elevation = elev;
  m_normal = n.normal();
  m_patternName = name;
  // Out-of-range values fall back to the defaults here, whereas dwgInFields rejects them as a bad
  // file.
  m_patternType = (patType >= kUserDefined && patType <= kCustomDefined)
                      ? static_cast<HatchPatternType>(patType)
                      : kPreDefined;
  m_style = (style >= kNormal && style <= kIgnore) ? static_cast<HatchStyle>(style) : kNormal;
  m_loops = loops;
  return pFiler->filerStatus();
}
