// The transforming world-draw context of block references.
#include "GiXformDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "DbPolyline.h"
#include "Gi/GiPolyline.h"
#include "GiMath.h"

namespace {

// A zero-length vector has no direction to normalize, so the caller's fallback stands in for it.
OdGeVector3d unitOr(const OdGeVector3d& v, const OdGeVector3d& fallback) {
  return v.isZeroLength() ? fallback : v.normal();
}

// Points of a circle or arc in its plane, at least 8 and at most 4096, spaced so that the
// chords stay within dev of the curve.
std::vector<OdGePoint3d> arcPoints(const OdGePoint3d& c, double r, const OdGeVector3d& x,
                                   const OdGeVector3d& y, double start, double sweep, double dev) {
  int n = 8;
  if (r > 0 && dev > 0 && dev < r) {
    // A chord spanning the angle s strays r * (1 - cos(s / 2)) from the curve; solved for s this
    // gives the step. With r = 10 and dev = 0.1 the step is about 0.283, so a full circle gets 23
    // chords.
    const double step = 2 * std::acos(1 - dev / r);
    if (step > 0) n = static_cast<int>(std::ceil(std::fabs(sweep) / step));
  }
  n = std::max(8, std::min(4096, n));
  std::vector<OdGePoint3d> pts;
  pts.reserve(static_cast<size_t>(n) + 1);
  // Both ends are included, so n chords give n + 1 points; a full circle ends where it began.
  for (int i = 0; i <= n; ++i) {
    const double t = start + sweep * i / n;
    pts.push_back(c + x * (r * std::cos(t)) + y * (r * std::sin(t)));
  }
  return pts;
}

}  // namespace

// Setters swap by-block values for the reference's and pass the rest on; getters read the outer
// traits, so after a by-block value is set they report what the outer traits hold. The by-block
// values are copied, but the outer traits are held by reference and must outlive this object.
class OdGiXformDraw::Traits : public OdGiDrawableTraits {
 public:
  Traits(OdGiSubEntityTraits& outer, const OdGiByBlock& byBlock)
      : m_outer(outer), m_byBlock(byBlock) {}
  void setColor(OdUInt16 color) override {
    if (color == kOdGiColorByBlock) {
      m_outer.setColor(m_byBlock.color);
      if (m_byBlock.hasTrueColor) m_outer.setTrueColor(m_byBlock.trueColor);
    } else {
      m_outer.setColor(color);
    }
  }
  OdUInt16 color() const override { return m_outer.color(); }
  void setTrueColor(OdUInt32 rgb) override { m_outer.setTrueColor(rgb); }
  bool hasTrueColor() const override { return m_outer.hasTrueColor(); }
  OdUInt32 trueColor() const override { return m_outer.trueColor(); }
  void setLayer(OdDbStub* layerId) override {
    // The null test matters when layer0 is unset: without it a null layer would equal the null
    // layer0 and turn into the reference's layer.
    m_outer.setLayer(layerId && layerId == m_byBlock.layer0 ? m_byBlock.layer : layerId);
  }
  OdDbStub* layer() const override { return m_outer.layer(); }
  void setLineType(OdDbStub* id) override {
    m_outer.setLineType(id && id == m_byBlock.lineTypeByBlock ? m_byBlock.lineType : id);
  }
  OdDbStub* lineType() const override { return m_outer.lineType(); }
  void setFillType(OdGiFillType t) override { m_outer.setFillType(t); }
  OdGiFillType fillType() const override { return m_outer.fillType(); }
  void setLineWeight(OdDb::LineWeight w) override {
    m_outer.setLineWeight(w == OdDb::kLnWtByBlock ? m_byBlock.lineWeight : w);
  }
  OdDb::LineWeight lineWeight() const override { return m_outer.lineWeight(); }
  void setLineTypeScale(double s) override { m_outer.setLineTypeScale(s); }
  double lineTypeScale() const override { return m_outer.lineTypeScale(); }
  void setThickness(double t) override { m_outer.setThickness(t); }
  double thickness() const override { return m_outer.thickness(); }
  void setSelectionMarker(OdGsMarker m) override { m_outer.setSelectionMarker(m); }
  OdGsMarker selectionMarker() const override { return m_outer.selectionMarker(); }
  void setDrawFlags(OdUInt32 f) override { m_outer.setDrawFlags(f); }
  OdUInt32 drawFlags() const override { return m_outer.drawFlags(); }

 private:
  OdGiSubEntityTraits& m_outer;
  OdGiByBlock m_byBlock;
};

// Each primitive arrives in block coordinates and leaves through m_geom in outer ones. Curves that
// keep their shape go out as curves with a mapped centre and scaled radius; the others become
// points, which shape() and line() map. A point must pass through m_m exactly once, so those
// helpers take unmapped points.
class OdGiXformDraw::Geometry : public OdGiWorldGeometry {
 public:
  Geometry(OdGiWorldDraw* pOuter, const OdGeMatrix3d& m, double dev)
      : m_pOuter(pOuter), m_geom(pOuter->geometry()), m_m(m), m_dev(dev) {}

  void setExtents(const OdGePoint3d* ext) override {
    if (!ext) return;
    OdDbExtents e;
    // The three bits of i pick the corner: i = 5 takes x and z from ext[1] and y from ext[0]. All
    // eight are needed because a turn can make any of them extreme: a unit square turned by 45
    // degrees about one corner would have no width if only its two diagonal ends were mapped.
    for (int i = 0; i < 8; ++i)
      e.addPoint(m_m * OdGePoint3d(i & 1 ? ext[1].x : ext[0].x, i & 2 ? ext[1].y : ext[0].y,
                                   i & 4 ? ext[1].z : ext[0].z));
    const OdGePoint3d out[2] = {e.minPoint(), e.maxPoint()};
    m_geom.setExtents(out);
  }

  void circle(const OdGePoint3d& c, double r, const OdGeVector3d& n) override {
    const OdGeVector3d nn = unitOr(n, OdGeVector3d::kZAxis);
    double scale = 1;
    OdGeVector3d x, y;
    odgi::planeAxes(nn, x, y);
    if (odgi::isConformalInPlane(m_m, nn, scale)) {
      m_geom.circle(m_m * c, r * scale, unitOr((m_m * x).crossProduct(m_m * y), nn));
      return;
    }
    shape(arcPoints(c, r, x, y, 0, odgi::kTwoPi, m_dev), true);
  }

  void circle(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) override {
    // Three points stay three points on the transformed circle only for conformal maps; the
    // outer context's centre form handles every case through the arc below.
    OdGePoint3d c;
    double r;
    OdGeVector3d n;
    // Points on one line, or coinciding ones, define no circle, and nothing is drawn.
    if (!circleThrough(p1, p2, p3, c, r, n)) return;
    circle(c, r, n);
  }

  void circularArc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& sv,
                   double sweep, OdGiArcType type) override {
    const OdGeVector3d nn = unitOr(n, OdGeVector3d::kZAxis);
    OdGeVector3d x = sv.orthoProject(nn);
    // A start vector along the normal leaves nothing in the plane, so any axis of the plane serves
    // as the start direction.
    if (x.isZeroLength()) {
      OdGeVector3d ay;
      odgi::planeAxes(nn, x, ay);
    }
    x.normalize();
    const OdGeVector3d y = nn.crossProduct(x);
    double scale = 1;
    if (odgi::isConformalInPlane(m_m, nn, scale)) {
      const OdGeVector3d tx = m_m * x, ty = m_m * y;
      // The normal comes from the mapped axes, not from mapping n, so that the sweep keeps its
      // sign under a mirror. With x to -x and normal +z, tx = (-1,0,0) and ty = (0,1,0) give the
      // normal -z, about which a positive sweep still runs from tx towards ty.
      m_geom.circularArc(m_m * c, r * scale, unitOr(tx.crossProduct(ty), nn), tx, sweep, type);
      return;
    }
    // Angles start at 0 because x already points to the start of the arc.
    std::vector<OdGePoint3d> pts = arcPoints(c, r, x, y, 0, sweep, m_dev);
    // With the centre added, closing the outline draws the two radii of the sector; without it,
    // the closing line is the chord. A simple arc stays open and is never filled.
    if (type == kOdGiArcSector) pts.push_back(c);
    if (type == kOdGiArcSimple) {
      line(pts);
    } else {
      shape(pts, true);
    }
  }

  void circularArc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                   OdGiArcType type) override {
    OdGePoint3d c;
    double r;
    OdGeVector3d n;
    if (!circleThrough(p1, p2, p3, c, r, n)) {
      line({p1, p3});
      return;
    }
    const OdGeVector3d v1 = p1 - c, v3 = p3 - c;
    OdGeVector3d ax, ay;
    odgi::planeAxes(n, ax, ay);
    // Angles are measured from v1 towards n x v1. atan2 reaches only half a turn either way: for
    // p1 = (1,0), p3 = (0,-1) about the origin with normal +z it gives -pi/2, where the
    // counter-clockwise sweep is 3/2 pi, hence normalizeAngle.
    double sweep = odgi::normalizeAngle(
        std::atan2(v3.dotProduct(n.crossProduct(v1.normal())), v3.dotProduct(v1.normal())));
    // The arc runs through p2: if p2 is not within the counter-clockwise sweep, go the other way.
    const OdGeVector3d v2 = p2 - c;
    const double a2 = odgi::normalizeAngle(
        std::atan2(v2.dotProduct(n.crossProduct(v1.normal())), v2.dotProduct(v1.normal())));
    if (a2 > sweep) sweep -= odgi::kTwoPi;
    circularArc(c, r, n, v1, sweep, type);
  }

  void polyline(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d* pNormal,
                OdGsMarker marker) override {
    if (n <= 0 || !pts) return;
    const std::vector<OdGePoint3d> out = mapped(n, pts);
    OdGeVector3d nn;
    // An absent normal stays absent: the outer context gets null, not a default direction.
    if (pNormal) nn = unitOr(m_m * *pNormal, OdGeVector3d::kZAxis);
    m_geom.polyline(n, out.data(), pNormal ? &nn : nullptr, marker);
  }

  void polygon(OdInt32 n, const OdGePoint3d* pts) override {
    if (n <= 0 || !pts) return;
    const std::vector<OdGePoint3d> out = mapped(n, pts);
    m_geom.polygon(n, out.data());
  }

  void polyPolygon(OdInt32 numLoops, const OdInt32* sizes, const OdGePoint3d* pts) override {
    if (numLoops <= 0 || !sizes || !pts) return;
    OdInt32 total = 0;
    // The loops lie one after another in pts, so sizes 4 and 3 mean seven points, mapped in one
    // go; the sizes themselves pass unchanged.
    for (OdInt32 i = 0; i < numLoops; ++i) total += std::max<OdInt32>(0, sizes[i]);
    const std::vector<OdGePoint3d> out = mapped(total, pts);
    m_geom.polyPolygon(numLoops, sizes, out.data());
  }

  void pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) override {
    // The source is const, so a copy is transformed. It has the same vertices in the same order,
    // which keeps fromIndex and numSegs valid for it.
    OdDbPolylinePtr pCopy = OdDbPolyline::createObject();
    for (unsigned i = 0; i < pl.numVerts(); ++i) {
      OdGePoint2d p;
      double w0, w1;
      pl.getPointAt(i, p);
      pl.getWidthsAt(i, w0, w1);
      pCopy->addVertexAt(i, p, pl.getBulgeAt(i), w0, w1);
    }
    pCopy->setClosed(pl.isClosed());
    pCopy->setElevation(pl.elevation());
    pCopy->setNormal(pl.normal());
    if (pl.getConstantWidth() > 0) pCopy->setConstantWidth(pl.getConstantWidth());
    if (pCopy->transformBy(m_m) == eOk) {
      m_geom.pline(*pCopy, fromIndex, numSegs);
      return;
    }
    // Not conformal: the centre line, flattened (widths cannot follow a shear).
    const unsigned nv = pl.numVerts();
    if (nv == 0) return;
    // A closed outline has one more segment, from the last vertex back to the first: four vertices
    // give segments 0 to 3, and segment 3 ends at vertex (3 + 1) % 4 = 0. A numSegs of 0 means all
    // segments from fromIndex on.
    const unsigned segs = pl.isClosed() ? nv : nv - 1;
    const unsigned first = std::min(fromIndex, segs);
    const unsigned last = numSegs == 0 ? segs : std::min(segs, first + numSegs);
    std::vector<OdGePoint2d> plane;
    OdGePoint2d p0;
    pl.getPointAt(first % nv, p0);
    plane.push_back(p0);
    for (unsigned i = first; i < last; ++i) {
      OdGePoint2d a, b;
      pl.getPointAt(i % nv, a);
      pl.getPointAt((i + 1) % nv, b);
      odgi::appendBulgeSegment(plane, a, b, pl.getBulgeAt(i % nv));
    }
    const OdGeVector3d nn = unitOr(pl.normal(), OdGeVector3d::kZAxis);
    // Despite the name these points are still in block coordinates; line() applies the
    // transformation.
    std::vector<OdGePoint3d> world;
    for (const OdGePoint2d& q : plane)
      world.push_back(odgi::planeToWorld(nn, pl.elevation(), q.x, q.y));
    line(world);
  }

  void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
            double height, double width, double oblique, const OdString& msg) override {
    const OdGeVector3d nn = unitOr(normal, OdGeVector3d::kZAxis);
    const OdGeVector3d dir = unitOr(direction.orthoProject(nn), OdGeVector3d::kXAxis);
    const OdGeVector3d up = nn.crossProduct(dir);
    const OdGeVector3d tdir = m_m * dir, tup = m_m * up;
    // Stretch along the baseline and along the text's upright are taken separately. With sx = 6
    // and sy = 2, a height of 2.5 and width factor 1 become 5 and 3, so the horizontal size grows
    // by 5 * 3 / 2.5 = 6, as it should.
    const double sx = tdir.length(), sy = tup.length();
    // A text squashed to a line is dropped; this also keeps sy from being a zero divisor below.
    // The negated tests catch NaN too.
    if (!(sx > 0) || !(sy > 0)) return;
    const OdGeVector3d tn = unitOr(tdir.crossProduct(tup), nn);
    m_geom.text(m_m * position, tn, tdir.normal(), height * sy, width * sx / sy, oblique, msg);
  }

 private:
  // n must not be negative, as the cast would turn it into a huge size; callers check or pass a
  // vector's size.
  std::vector<OdGePoint3d> mapped(OdInt32 n, const OdGePoint3d* pts) const {
    std::vector<OdGePoint3d> out(static_cast<size_t>(n));
    for (OdInt32 i = 0; i < n; ++i) out[static_cast<size_t>(i)] = m_m * pts[i];
    return out;
  }
  void line(const std::vector<OdGePoint3d>& pts) {
    if (pts.empty()) return;
    const std::vector<OdGePoint3d> out = mapped(static_cast<OdInt32>(pts.size()), pts.data());
    m_geom.polyline(static_cast<OdInt32>(out.size()), out.data());
  }
  // A closed outline: filled as a polygon when the traits fill, else drawn as a closed line.
  void shape(std::vector<OdGePoint3d> pts, bool closed) {
    if (pts.empty()) return;
    // The fill type is read from the outer traits at the moment of drawing; Traits writes there,
    // so the entity's latest setting counts.
    if (m_pOuter->subEntityTraits().fillType() == kOdGiFillAlways) {
      const std::vector<OdGePoint3d> out = mapped(static_cast<OdInt32>(pts.size()), pts.data());
      m_geom.polygon(static_cast<OdInt32>(out.size()), out.data());
      return;
    }
    // Only the line needs the first point repeated; the polygon above is sent without it.
    if (closed) pts.push_back(pts.front());
    line(pts);
  }
  static bool circleThrough(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                            OdGePoint3d& c, double& r, OdGeVector3d& n) {
    const OdGeVector3d a = p2 - p1, b = p3 - p1;
    const OdGeVector3d axb = a.crossProduct(b);
    const double d = 2 * axb.dotProduct(axb);
    if (!(d > 0)) return false;
    // The circumcentre relative to p1. For (0,0), (2,0), (0,2): axb = (0,0,4), d = 32, and off =
    // ((32,0,0) + (0,32,0)) / 32 = (1,1,0), so r is the root of 2.
    const OdGeVector3d off =
        (b.crossProduct(axb) * a.dotProduct(a) + axb.crossProduct(a) * b.dotProduct(b)) / d;
    c = p1 + off;
    r = off.length();
    n = axb.normal();
    // Nearly collinear points can overflow the radius; the outputs are then already written but
    // must not be used.
    return std::isfinite(r) && r > 0;
  }

  OdGiWorldDraw* m_pOuter;
  OdGiWorldGeometry& m_geom;
  OdGeMatrix3d m_m;
  double m_dev;
};

// The outer context is borrowed and must outlive this one, since both helpers keep references into
// it.
OdGiXformDraw::OdGiXformDraw(OdGiWorldDraw* pOuter, const OdGeMatrix3d& xfm,
                             const OdGiByBlock& byBlock)
    : m_pOuter(pOuter) {
  // The smallest stretch of the transformation turns outer deviations into inner ones.
  const double sx = (xfm * OdGeVector3d::kXAxis).length();
  const double sy = (xfm * OdGeVector3d::kYAxis).length();
  const double sz = (xfm * OdGeVector3d::kZAxis).length();
  m_scale = std::min(sx, std::min(sy, sz));
  // A transformation that flattens an axis has stretch 0, which must not become a divisor.
  if (!(m_scale > 0) || !std::isfinite(m_scale)) m_scale = 1;
  // Asked once, at the origin, and then used for every curve this context flattens.
  const double dev = pOuter->deviation(kOdGiMaxDevForCurve, OdGePoint3d::kOrigin);
  m_pGeom = new Geometry(pOuter, xfm, dev / m_scale);
  m_pTraits = new Traits(pOuter->subEntityTraits(), byBlock);
}

OdGiXformDraw::~OdGiXformDraw() {
  delete m_pGeom;
  delete m_pTraits;
}

OdGiWorldGeometry& OdGiXformDraw::geometry() const {
  return *m_pGeom;
}
OdGiGeometry& OdGiXformDraw::rawGeometry() const {
  return *m_pGeom;
}
OdGiSubEntityTraits& OdGiXformDraw::subEntityTraits() const {
  return *m_pTraits;
}
OdGiDrawableTraits& OdGiXformDraw::drawableTraits() const {
  return *m_pTraits;
}

double OdGiXformDraw::deviation(const OdGiDeviationType type, const OdGePoint3d& p) const {
  return m_pOuter->deviation(type, p) / m_scale;
}
