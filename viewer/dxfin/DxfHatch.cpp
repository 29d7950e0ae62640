// The conversion of HATCH records. The platform's hatches have polyline loops (vertices with
// bulges), which is also what its reader of hatches reads; a foreign file's boundaries are
// polylines or edges (lines, arcs, elliptical arcs, splines), read here in the order the file
// gives them and turned into polyline loops.
#include <algorithm>
#include <cmath>

#include "DbHatch.h"
#include "DbSpline.h"
#include "DxfEntities.h"
#include "DxfImporter.h"

namespace vqdxf {

namespace {

const double kPi = 3.14159265358979323846;
const double kDeg = kPi / 180.0;

// A loop as the platform keeps it.
struct Loop {
  OdGePoint2dArray verts;
  OdGeDoubleArray bulges;
  void add(double x, double y, double bulge) {
    verts.append(OdGePoint2d(x, y));
    bulges.append(bulge);
  }
};

// The groups of one HATCH record, read in order from the first boundary on.
class HatchReader {
 public:
  HatchReader(const RecordReader& in, const Record& r, const VqDxfLimits& limits)
      : m_in(in), m_r(r), m_gs(r.groups), m_limits(limits) {}

  // Reads the groups before the boundary; false when there is no boundary.
  bool readHead(OdString& pattern, bool& solid, double& elevation);
  // Reads every boundary path into the hatch.
  void readLoops(OdDbHatch* p);

 private:
  bool at(int code) const { return i < m_gs.size() && m_gs[i].code == code; }
  const Group& need(int code, const char* what);
  double num(int code, const char* what) { return m_in.number(need(code, what), m_r); }
  long count(int code, const char* what, long limit, size_t groupsPerItem);
  long small(const Group& g) const { return m_in.integer(g, m_r, -32768, 32767); }
  // The counter-clockwise flag of an arc or elliptical arc edge (73), when it is there.
  bool ccwFlag() { return at(73) ? small(m_gs[i++]) != 0 : true; }

  long polylineBoundary(Loop& loop);
  long edgeBoundary(Loop& loop);
  void lineEdge(Loop& loop);
  void arcEdge(Loop& loop);
  void ellipseEdge(Loop& loop);
  void splineEdge(Loop& loop);

  const RecordReader& m_in;
  const Record& m_r;
  const std::vector<Group>& m_gs;
  const VqDxfLimits& m_limits;
  size_t i = 0;
};

const Group& HatchReader::need(int code, const char* what) {
  if (!at(code))
    m_in.bad(std::string("HATCH: ") + what + " (group " + std::to_string(code) + ") expected",
             i < m_gs.size() ? m_gs[i].line : m_r.line);
  return m_gs[i++];
}

long HatchReader::count(int code, const char* what, long limit, size_t groupsPerItem) {
  const Group& g = need(code, what);
  const long n = m_in.integer(g, m_r, 0, INT32_MAX);
  if (n > limit)
    m_in.bad("a HATCH declares " + std::to_string(n) + " " + what + ", more than " +
                 std::to_string(limit),
             g.line);
  if (static_cast<size_t>(n) * groupsPerItem > m_gs.size() - i)
    m_in.bad("a HATCH declares " + std::to_string(n) + " " + what + ", but only " +
                 std::to_string(m_gs.size() - i) + " values follow",
             g.line);
  return n;
}

bool HatchReader::readHead(OdString& pattern, bool& solid, double& elevation) {
  while (i < m_gs.size() && m_gs[i].code != 91) {
    if (m_gs[i].code == 2) pattern = m_gs[i].value;
    if (m_gs[i].code == 70) solid = small(m_gs[i]) == 1;
    if (m_gs[i].code == 30) elevation = m_in.number(m_gs[i], m_r);
    ++i;
  }
  return i < m_gs.size();
}

void HatchReader::readLoops(OdDbHatch* p) {
  const long loops = count(91, "boundary paths", m_limits.maxHatchLoops, 2);
  long edgesTotal = 0;
  for (long l = 0; l < loops; ++l) {
    const long type = m_in.integer(need(92, "boundary type"), m_r, INT32_MIN, INT32_MAX);
    Loop loop;
    edgesTotal += (type & 2) ? polylineBoundary(loop) : edgeBoundary(loop);
    // The boundary's source objects: 97 count, then 330 handles.
    if (at(97)) {
      const long ns = count(97, "source objects", INT32_MAX, 1);
      for (long q = 0; q < ns && at(330); ++q) ++i;
    }
    if (loop.verts.size() >= 2) p->appendLoop(static_cast<OdInt32>(type), loop.verts, loop.bulges);
  }
  if (edgesTotal > m_limits.maxHatchEdges)
    m_in.bad("a HATCH with more than " + std::to_string(m_limits.maxHatchEdges) + " edges",
             m_r.line);
}

// Polyline boundary: 72 has bulges, 73 closed, 93 vertices of 10, 20 [, 42].
long HatchReader::polylineBoundary(Loop& loop) {
  const bool hasBulge = small(need(72, "bulge flag")) != 0;
  if (at(73)) ++i;
  const long n = count(93, "boundary vertices", m_limits.maxHatchEdges, 2);
  for (long k = 0; k < n; ++k) {
    const double x = num(10, "vertex x");
    const double y = num(20, "vertex y");
    double b = 0;
    if (hasBulge && at(42)) b = num(42, "bulge");
    loop.add(x, y, b);
  }
  return n;
}

long HatchReader::edgeBoundary(Loop& loop) {
  const long n = count(93, "boundary edges", m_limits.maxHatchEdges, 3);
  for (long k = 0; k < n; ++k) {
    const long edge = small(need(72, "edge type"));
    if (edge == 1)
      lineEdge(loop);
    else if (edge == 2)
      arcEdge(loop);
    else if (edge == 3)
      ellipseEdge(loop);
    else if (edge == 4)
      splineEdge(loop);
    else
      m_in.bad("a HATCH edge of unknown type " + std::to_string(edge), m_gs[i - 1].line);
  }
  return n;
}

void HatchReader::lineEdge(Loop& loop) {
  const double x0 = num(10, "line start x"), y0 = num(20, "line start y");
  num(11, "line end x");
  num(21, "line end y");
  loop.add(x0, y0, 0);
}

// The start angle and the signed sweep of an arc edge from its angles in degrees; clockwise
// arcs keep their angles as 360 - angle.
void edgeSweep(double a0, double a1, bool ccw, double& s, double& sweep) {
  s = (ccw ? a0 : -a0) * kDeg;
  const double e = (ccw ? a1 : -a1) * kDeg;
  sweep = ccw ? e - s : s - e;
  sweep = std::fmod(sweep, 2 * kPi);
  if (sweep <= 1e-12) sweep += 2 * kPi;
  if (!ccw) sweep = -sweep;
}

void HatchReader::arcEdge(Loop& loop) {
  const double cx = num(10, "arc centre x"), cy = num(20, "arc centre y");
  const double rad = num(40, "arc radius");
  const double a0 = num(50, "arc start angle"), a1 = num(51, "arc end angle");
  const bool ccw = ccwFlag();
  double s, sweep;
  edgeSweep(a0, a1, ccw, s, sweep);
  // A full circle goes in two halves: a bulge describes at most a half turn well.
  const int parts = std::fabs(sweep) > kPi ? 2 : 1;
  for (int q = 0; q < parts; ++q) {
    const double t = s + sweep * q / parts;
    loop.add(cx + rad * std::cos(t), cy + rad * std::sin(t), std::tan(sweep / parts / 4));
  }
}

void HatchReader::ellipseEdge(Loop& loop) {
  const double cx = num(10, "ellipse centre x"), cy = num(20, "ellipse centre y");
  const double mx = num(11, "ellipse axis x"), my = num(21, "ellipse axis y");
  const double ratio = num(40, "ellipse ratio");
  const double a0 = num(50, "ellipse start"), a1 = num(51, "ellipse end");
  const bool ccw = ccwFlag();
  double s, sweep;
  edgeSweep(a0, a1, ccw, s, sweep);
  const int steps = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 64))));
  // The angles are of points seen from the centre; parameters follow from them.
  for (int q = 0; q < steps; ++q) {
    const double ang = s + sweep * q / steps;
    const double t = std::atan2(std::sin(ang), ratio * std::cos(ang));
    const double ct = std::cos(t), st = std::sin(t);
    loop.add(cx + mx * ct - my * ratio * st, cy + my * ct + mx * ratio * st, 0);
  }
}

void HatchReader::splineEdge(Loop& loop) {
  const long degree = m_in.integer(need(94, "spline degree"), m_r, 1, OdDbSpline::kMaxDegree);
  const bool rational = small(need(73, "rational flag")) != 0;
  if (at(74)) ++i;
  const long nk = count(95, "spline knots", m_limits.maxSplinePoints, 1);
  const long nc = count(96, "spline control points", m_limits.maxSplinePoints, 2);
  OdGeDoubleArray knots, weights;
  OdGePoint3dArray ctrl;
  for (long q = 0; q < nk; ++q) knots.append(num(40, "spline knot"));
  for (long q = 0; q < nc; ++q) {
    const double x = num(10, "control point x"), y = num(20, "control point y");
    ctrl.append(OdGePoint3d(x, y, 0));
    if (rational && at(42)) weights.append(num(42, "weight"));
  }
  OdGePoint3dArray fit;
  if (at(97)) {
    const long nf = count(97, "spline fit points", m_limits.maxSplinePoints, 2);
    for (long q = 0; q < nf; ++q) {
      const double x = num(11, "fit point x"), y = num(21, "fit point y");
      fit.append(OdGePoint3d(x, y, 0));
    }
  }
  while (at(12) || at(22) || at(13) || at(23)) ++i;  // start and end tangents
  OdDbSplinePtr sp = OdDbSpline::createObject();
  if (weights.size() != ctrl.size()) weights.clear();
  const bool ok = (!ctrl.isEmpty() && sp->setNurbsData(static_cast<int>(degree), false, knots, ctrl,
                                                       weights) == eOk) ||
                  (fit.size() >= 2 && sp->setFitData(fit, false) == eOk);
  if (!ok) return;
  const OdGePoint3dArray pts = sp->flattened(0);
  for (unsigned q = 0; q + 1 < pts.size(); ++q) loop.add(pts[q].x, pts[q].y, 0);
}

}  // namespace

OdDbEntityPtr convertHatch(Importer& im, const Record& r, const std::vector<Record>&) {
  HatchReader hr(im.in(), r, im.limits());
  OdString pattern = OD_T("SOLID");
  bool solid = false;
  double elevation = 0;
  if (!hr.readHead(pattern, solid, elevation)) {
    im.skip("HATCH (no boundary)");
    return OdDbEntityPtr();
  }
  OdDbHatchPtr p = OdDbHatch::createObject();
  p->setNormal(im.in().normalOf(r));
  p->setElevation(elevation);
  p->setPattern(OdDbHatch::kPreDefined, solid ? OdString(OD_T("SOLID")) : pattern);
  hr.readLoops(p.get());
  if (p->numLoops() == 0) {
    im.skip("HATCH (no boundary)");
    return OdDbEntityPtr();
  }
  return OdDbEntityPtr(p);
}

}  // namespace vqdxf
