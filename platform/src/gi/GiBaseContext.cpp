// The shared machinery of the platform's draw contexts: traits, view, and the world-draw and
// viewport-draw contexts that forward every primitive to the owning context.
#include "Gi/GiBaseContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Gi/GiPolyline.h"
#include "GiMath.h"

// The true colour counts only while it is switched on, so a value left over in an unused field
// does not make two sets of traits differ.
bool OdGiTraitsData::operator==(const OdGiTraitsData& o) const {
  return color == o.color && hasTrueColor == o.hasTrueColor &&
         (!hasTrueColor || trueColor == o.trueColor) && layer == o.layer &&
         lineType == o.lineType && fillType == o.fillType && lineWeight == o.lineWeight &&
         lineTypeScale == o.lineTypeScale && thickness == o.thickness &&
         selectionMarker == o.selectionMarker && drawFlags == o.drawFlags;
}

// The view centre falls in the middle of the image and pixel y grows downwards; z plays no part.
// With 800 x 600 pixels, 0.5 units per pixel and the centre at the origin, (10,20) goes to
// (420,260).
OdGePoint2d OdGiViewParams::worldToPixel(const OdGePoint3d& p) const {
  return OdGePoint2d((p.x - centerX) / unitsPerPixel + widthPx * 0.5,
                     heightPx * 0.5 - (p.y - centerY) / unitsPerPixel);
}

// The reverse of worldToPixel, placing the point on the plane z = 0: in the same view (420,260)
// gives (10,20) again.
OdGePoint3d OdGiViewParams::pixelToWorld(double px, double py) const {
  return OdGePoint3d(centerX + (px - widthPx * 0.5) * unitsPerPixel,
                     centerY + (heightPx * 0.5 - py) * unitsPerPixel, 0.0);
}

namespace {

// The points of a polyline without widths, its bulges flattened, in world coordinates.
std::vector<OdGePoint3d> plinePoints(const OdGiPolyline& pl, OdUInt32 from, OdUInt32 num) {
  const unsigned n = pl.numVerts();
  const OdGeVector3d normal =
      pl.normal().isZeroLength() ? OdGeVector3d::kZAxis : pl.normal().normal();
  // A closed polyline has one more segment, from the last vertex back to the first. There must be
  // at least one vertex, or n - 1 wraps round; pline asks for two before calling.
  const unsigned total = pl.isClosed() ? n : n - 1;
  std::vector<OdGePoint3d> out;
  // An empty list makes drawDashed decline, and the call then goes to the context as an ordinary
  // polyline.
  if (from >= total) return out;
  unsigned count = total - from;
  // A num of 0 means all segments to the end. With 5 open vertices and from = 1, three segments
  // are left; num = 2 cuts them to the two over vertices 1, 2 and 3.
  if (num != 0 && num < count) count = num;
  std::vector<OdGePoint2d> flat;
  OdGePoint2d a;
  pl.getPointAt(from, a);
  flat.push_back(a);
  for (unsigned i = from; i < from + count; ++i) {
    OdGePoint2d p0, p1;
    pl.getPointAt(i, p0);
    // The remainder leads the closing segment back to vertex 0.
    pl.getPointAt((i + 1) % n, p1);
    odgi::appendBulgeSegment(flat, p0, p1, pl.getBulgeAt(i));
  }
  out.reserve(flat.size());
  for (const OdGePoint2d& p : flat)
    out.push_back(odgi::planeToWorld(normal, pl.elevation(), p.x, p.y));
  return out;
}

}  // namespace

// Geometry of the world-draw and viewport-draw contexts: every primitive goes to the owning
// context, which is told first which of the two it comes through.
template <class Geometry, bool kFromViewport>
class OdGiBaseContext::ForwardingGeom : public Geometry {
 public:
  explicit ForwardingGeom(OdGiBaseContext* ctx) : m_ctx(ctx) {}
  // A dashed outline is tried first by way of flattened points; when drawDashed declines, the
  // whole circle goes to the context. Circles with the fill always on skip the dashes, since
  // separate dashes could not be filled. The empty start vector leaves the starting point to
  // arcPoints.
  void circle(const OdGePoint3d& c, double r, const OdGeVector3d& n) override {
    mark();
    if (m_ctx->m_traits.fillType() != kOdGiFillAlways && m_ctx->dashedStyle() &&
        m_ctx->drawDashed(m_ctx->arcPoints(c, r, n, OdGeVector3d(), odgi::kTwoPi)))
      return;
    m_ctx->circle(c, r, n);
  }
  void circle(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) override {
    mark();
    m_ctx->circle(p1, p2, p3);
  }
  void circularArc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& s,
                   double sweep, OdGiArcType t) override {
    mark();
    // Only the plain arc is broken into dashes; the other arc types go to the context whole.
    if (t == kOdGiArcSimple && m_ctx->dashedStyle() &&
        m_ctx->drawDashed(m_ctx->arcPoints(c, r, n, s, sweep)))
      return;
    m_ctx->circularArc(c, r, n, s, sweep, t);
  }
  void circularArc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                   OdGiArcType t) override {
    mark();
    m_ctx->circularArc(p1, p2, p3, t);
  }
  void polyline(OdInt32 n, const OdGePoint3d* p, const OdGeVector3d* nrm, OdGsMarker m) override {
    mark();
    // The count and the pointer are tested before the points are copied, since the copy reads n of
    // them.
    if (n >= 2 && p && m_ctx->dashedStyle() &&
        m_ctx->drawDashed(std::vector<OdGePoint3d>(p, p + n)))
      return;
    m_ctx->polyline(n, p, nrm, m);
  }
  void polygon(OdInt32 n, const OdGePoint3d* p) override {
    mark();
    if (n >= 2 && p && m_ctx->m_traits.fillType() != kOdGiFillAlways && m_ctx->dashedStyle()) {
      std::vector<OdGePoint3d> pts(p, p + n);
      // The ring is closed by hand because drawDashed treats its points as an open line; without
      // this the last edge would be missing. The copy leaves the caller's list as it was for the
      // undashed call below.
      pts.push_back(p[0]);
      if (m_ctx->drawDashed(pts)) return;
    }
    m_ctx->polygon(n, p);
  }
  void polyPolygon(OdInt32 n, const OdInt32* sizes, const OdGePoint3d* p) override {
    mark();
    m_ctx->polyPolygon(n, sizes, p);
  }
  void pline(const OdGiPolyline& pl, OdUInt32 from, OdUInt32 num) override {
    mark();
    // Lines with a width stay whole, since the flattened points carry no width.
    if (!pl.hasWidth() && pl.numVerts() >= 2 && m_ctx->dashedStyle() &&
        m_ctx->drawDashed(plinePoints(pl, from, num)))
      return;
    m_ctx->pline(pl, from, num);
  }
  void text(const OdGePoint3d& pos, const OdGeVector3d& n, const OdGeVector3d& dir, double h,
            double w, double ob, const OdString& msg) override {
    mark();
    m_ctx->text(pos, n, dir, h, w, ob, msg);
  }

 protected:
  // Comes before anything is drawn, so the flag also holds for the dashes that drawDashed sends to
  // the context.
  void mark() { m_ctx->m_fromViewport = kFromViewport; }
  // Points back to the context that created this object, so it must not be used after that context
  // is gone.
  OdGiBaseContext* m_ctx;
};

class OdGiBaseContext::WorldGeom : public ForwardingGeom<OdGiWorldGeometry, false> {
 public:
  using ForwardingGeom::ForwardingGeom;
  void setExtents(const OdGePoint3d*) override {}
};

// The viewport's geometry adds the device-coordinate primitives.
class OdGiBaseContext::ViewportGeom : public ForwardingGeom<OdGiViewportGeometry, true> {
 public:
  using ForwardingGeom::ForwardingGeom;
  void polylineDc(OdInt32 n, const OdGePoint3d* p) override {
    mark();
    m_ctx->polylineDc(n, p);
  }
  void polygonDc(OdInt32 n, const OdGePoint3d* p) override {
    mark();
    m_ctx->polygonDc(n, p);
  }
};

// Reads the owner's view at each call and keeps no copy, so a change made by setView takes effect
// at once.
class OdGiBaseContext::Viewport : public OdGiViewport {
 public:
  explicit Viewport(OdGiBaseContext* ctx) : m_ctx(ctx) {}
  OdGePoint3d getCameraTarget() const override {
    const OdGiViewParams& v = m_ctx->m_view;
    return OdGePoint3d(v.centerX, v.centerY, 0.0);
  }
  // One unit from the target, since viewDir has unit length; it points from the target towards the
  // camera.
  OdGePoint3d getCameraLocation() const override { return getCameraTarget() + viewDir(); }
  // The same y axis that getEyeToWorldTransform uses, so the up vector and the eye frame agree.
  OdGeVector3d getCameraUpVector() const override {
    OdGeVector3d x, y;
    odgi::planeAxes(viewDir(), x, y);
    return y;
  }
  OdGeVector3d viewDir() const override {
    OdGeVector3d d = m_ctx->m_view.viewDirection;
    // An unset direction means looking straight down the Z axis; normalising a zero vector would
    // give no direction.
    if (d.isZeroLength()) d = OdGeVector3d::kZAxis;
    return d.normal();
  }
  OdUInt32 viewportId() const override { return 1; }
  bool isPerspective() const override { return false; }
  // Gives pixels per drawing unit along each axis, not an area: 0.5 units per pixel gives 2. The
  // point is ignored because a parallel view has one scale everywhere. The constructor and setView
  // keep the divisor positive.
  void getNumPixelsInUnitSquare(const OdGePoint3d&, OdGePoint2d& pixelArea, bool) const override {
    const double k = 1.0 / m_ctx->m_view.unitsPerPixel;
    pixelArea.set(k, k);
  }
  // Device y grows downwards, so the lower left corner has the larger y. A height taken as upper
  // minus lower comes out negative.
  void getViewportDcCorners(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const override {
    lowerLeft.set(0.0, m_ctx->m_view.heightPx);
    upperRight.set(m_ctx->m_view.widthPx, 0.0);
  }
  OdGeMatrix3d getWorldToEyeTransform() const override {
    return getEyeToWorldTransform().inverse();
  }
  OdGeMatrix3d getEyeToWorldTransform() const override {
    OdGeVector3d x, y;
    odgi::planeAxes(viewDir(), x, y);
    OdGeMatrix3d m;
    // The eye's origin is the camera target and its z axis points towards the camera, so in eye
    // coordinates the view is centred on (0,0).
    m.setCoordSystem(getCameraTarget(), x, y, viewDir());
    return m;
  }

 private:
  OdGiBaseContext* m_ctx;
};

// What the world-draw and viewport-draw contexts answer alike: the geometry they were given, the
// owning context's traits, a standard regeneration that is never aborted nor a drag, and a
// deviation of half a pixel.
template <class Draw, class Geometry>
class OdGiBaseContext::DrawCtx : public Draw {
 public:
  DrawCtx(OdGiBaseContext* ctx, Geometry& geometry) : m_ctx(ctx), m_geometry(geometry) {}
  Geometry& geometry() const override { return m_geometry; }
  OdGiGeometry& rawGeometry() const override { return m_geometry; }
  // Both draw contexts hand out the same traits object, so a setting made through one is seen
  // through the other.
  OdGiSubEntityTraits& subEntityTraits() const override { return m_ctx->m_traits; }
  OdGiRegenType regenType() const override { return kOdGiStandardDisplay; }
  bool regenAbort() const override { return false; }
  bool isDragging() const override { return false; }
  double deviation(const OdGiDeviationType, const OdGePoint3d&) const override {
    return m_ctx->m_view.unitsPerPixel * 0.5;
  }
  OdUInt32 numberOfIsolines() const override { return 4; }

 protected:
  OdGiBaseContext* m_ctx;
  Geometry& m_geometry;
};

class OdGiBaseContext::WorldDrawCtx : public DrawCtx<OdGiWorldDraw, OdGiWorldGeometry> {
 public:
  // Uses m_worldGeom while the owner is still being constructed. Members are initialised in the
  // order of their declaration in the class, so the geometry must be declared before the draw
  // context; the same holds for the viewport pair.
  explicit WorldDrawCtx(OdGiBaseContext* ctx) : DrawCtx(ctx, *ctx->m_worldGeom) {}
};

class OdGiBaseContext::ViewportDrawCtx : public DrawCtx<OdGiViewportDraw, OdGiViewportGeometry> {
 public:
  explicit ViewportDrawCtx(OdGiBaseContext* ctx) : DrawCtx(ctx, *ctx->m_viewportGeom) {}
  OdGiViewport& viewport() const override { return *m_ctx->m_viewport; }
  // Goes up with each setView, so a drawable can compare it with an earlier number to notice a new
  // view.
  OdUInt32 sequenceNumber() const override { return m_ctx->m_sequence; }
};

OdGiBaseContext::OdGiBaseContext(const OdGiViewParams& view)
    : m_view(view),
      m_worldGeom(new WorldGeom(this)),
      m_viewportGeom(new ViewportGeom(this)),
      m_viewport(new Viewport(this)),
      m_worldDraw(new WorldDrawCtx(this)),
      m_viewportDraw(new ViewportDrawCtx(this)) {
  // Written as a negated comparison so that NaN is caught along with zero and negative values. The
  // conversions divide by this number, hence the fallback to 1; setView repeats the check.
  if (!(m_view.unitsPerPixel > 0.0) || !std::isfinite(m_view.unitsPerPixel))
    m_view.unitsPerPixel = 1.0;
}

OdGiBaseContext::~OdGiBaseContext() = default;

OdGiWorldDraw* OdGiBaseContext::worldDraw() {
  return m_worldDraw.get();
}
OdGiViewportDraw* OdGiBaseContext::viewportDraw() {
  return m_viewportDraw.get();
}

void OdGiBaseContext::setView(const OdGiViewParams& view) {
  m_view = view;
  if (!(m_view.unitsPerPixel > 0.0) || !std::isfinite(m_view.unitsPerPixel))
    m_view.unitsPerPixel = 1.0;
  ++m_sequence;
}

// The traits are saved, reset and put back, so a drawable starts from the defaults and leaves no
// trace in those of its caller, even when one drawable draws another. A null drawable does
// nothing.
OdUInt32 OdGiBaseContext::draw(const OdGiDrawable* pDrawable) {
  if (!pDrawable) return OdGiDrawable::kDrawableNone;
  const OdGiTraitsData saved = m_traits.data();
  m_traits.reset();
  const OdUInt32 flags = pDrawable->setAttributes(&m_traits);
  if (!(flags & OdGiDrawable::kDrawableIsInvisible)) {
    // worldDraw returning true means that the drawing is complete; only a false asks for the
    // view-dependent viewportDraw.
    if (!pDrawable->worldDraw(worldDraw())) pDrawable->viewportDraw(viewportDraw());
  }
  m_traits.setData(saved);
  return flags;
}

// ---- line styles --------------------------------------------------------------------------------

void OdGiBaseContext::setLineStyleResolver(OdGiLineStyleResolver resolver) {
  m_styleResolver = std::move(resolver);
  // Otherwise the next primitive with unchanged traits would still get the old resolver's style.
  m_styleValid = false;
}

// Returns a reference to the one cached style, which a later call may overwrite; copy what must
// outlast other drawing. The resolver's answer may depend only on the line type, layer, line
// weight and line type scale, because a change in any other trait does not call it again.
const OdGiLineStyle& OdGiBaseContext::lineStyle() const {
  const OdGiTraitsData& t = m_traits.data();
  if (!m_styleResolver) {
    m_style.dashes.clear();
    m_style.lineWeight = t.lineWeight;
    return m_style;
  }
  // Primitives come in runs with one set of traits; only a change resolves again.
  if (m_styleValid && t.lineType == m_styleOf.lineType && t.layer == m_styleOf.layer &&
      t.lineWeight == m_styleOf.lineWeight && t.lineTypeScale == m_styleOf.lineTypeScale)
    return m_style;
  m_styleResolver(t, m_style);
  m_styleOf = t;
  m_styleValid = true;
  return m_style;
}

bool OdGiBaseContext::dashedStyle() const {
  return m_styleResolver && !lineStyle().dashes.empty();
}

// Points along the arc from start, turning counter-clockwise about n for a positive sweep, both
// ends included. A zero normal counts as Z. The start need not lie in the plane, as it is
// projected there first; a zero start takes the plane's own x axis.
std::vector<OdGePoint3d> OdGiBaseContext::arcPoints(const OdGePoint3d& c, double r,
                                                    const OdGeVector3d& n,
                                                    const OdGeVector3d& start, double sweep) const {
  const OdGeVector3d nn = n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal();
  OdGeVector3d x = start.orthoProject(nn), y;
  if (x.isZeroLength()) {
    odgi::planeAxes(nn, x, y);
  } else {
    x.normalize();
  }
  // Set for both branches, so that x, y and the normal form a right-handed frame and the sweep
  // turns the right way.
  y = nn.crossProduct(x);
  // Chords within a quarter of a pixel of the curve.
  const double dev = m_view.unitsPerPixel * 0.25;
  int count = 8;
  if (r > dev && dev > 0) {
    // A chord over an angle step lies r * (1 - cos(step / 2)) from the curve; this solves for the
    // step where that equals dev. With r = 100 and one unit per pixel, dev is 0.25 and the step
    // about 0.141, so a full circle takes 45 chords.
    const double step = 2 * std::acos(1 - dev / r);
    if (step > 0) count = static_cast<int>(std::ceil(std::fabs(sweep) / step));
  }
  count = std::max(8, std::min(8192, count));
  std::vector<OdGePoint3d> pts;
  pts.reserve(static_cast<size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) {
    const double t = sweep * i / count;
    pts.push_back(c + x * (r * std::cos(t)) + y * (r * std::sin(t)));
  }
  return pts;
}

// Walks along the points and sends each dash to polyline; non-negative pattern entries are drawn
// and negative ones are gaps. The pattern {3,-1} on a line from 0 to 10 draws 0 to 3, 4 to 7 and 8
// to 10. False means that nothing was drawn and the caller must draw the primitive itself.
bool OdGiBaseContext::drawDashed(const std::vector<OdGePoint3d>& points) {
  // A copy, since lineStyle returns the shared cache, which may change while the dashes are being
  // drawn.
  const std::vector<double> pattern = lineStyle().dashes;
  // An empty pattern leaves this at 0 and returns below, before pattern[0] is read.
  double period = 0;
  for (double d : pattern) period += std::fabs(d);
  // A pattern finer than a few pixels shows as a solid line (and would cost a primitive per
  // pixel); so does one that is not finite.
  if (!(period > 3 * m_view.unitsPerPixel) || !std::isfinite(period) || points.size() < 2)
    return false;
  // Bounded work for a pattern far finer than a long curve: the rest is drawn solid.
  const size_t kMaxDashes = 100000;
  size_t dashes = 0, k = 0;
  // The length still to go in the current entry; k is that entry's index.
  double left = std::fabs(pattern[0]);
  bool on = pattern[0] >= 0;
  std::vector<OdGePoint3d> dash;
  if (on) dash.push_back(points[0]);
  const auto emit = [&] {
    if (dash.size() >= 2) polyline(static_cast<OdInt32>(dash.size()), dash.data());
    dash.clear();
    ++dashes;
  };
  for (size_t i = 1; i < points.size(); ++i) {
    const OdGePoint3d& a = points[i - 1];
    const OdGePoint3d& b = points[i];
    const double len = a.distanceTo(b);
    // Past the limit the remaining points all join one solid polyline.
    if (dashes >= kMaxDashes) {
      if (dash.empty()) dash.push_back(a);
      dash.push_back(b);
      continue;
    }
    double pos = 0;
    // Several entries may end within one segment. A segment of zero length does not enter the
    // loop, as left is not negative here, so the division by len is sound.
    while (len - pos > left && dashes < kMaxDashes) {
      pos += left;
      const OdGePoint3d q = a + (b - a) * (pos / len);
      if (on) {
        dash.push_back(q);
        emit();
      }
      k = (k + 1) % pattern.size();
      // An entry of 0 ends where it starts and gives a dash of two equal points, a dot.
      left = std::fabs(pattern[k]);
      on = pattern[k] >= 0;
      if (on)
        dash.assign(1, q);
      else
        dash.clear();
    }
    // The unfinished entry carries over the corner: a dash of 3 on a segment of length 2 has 1
    // left for the next one. The corner point joins the dash, so it bends there as a single
    // polyline.
    left -= len - pos;
    if (on || dashes >= kMaxDashes) {
      if (dash.empty()) dash.push_back(a);
      dash.push_back(b);
    }
  }
  if (dash.size() >= 2) polyline(static_cast<OdInt32>(dash.size()), dash.data());
  // The last dash may end short with the line, but the primitive counts as drawn.
  return true;
}

namespace {
// Centre and normal of the circle through three points; false when they are collinear.
bool circleThrough(const OdGePoint3d& a, const OdGePoint3d& b, const OdGePoint3d& c,
                   OdGePoint3d& center, OdGeVector3d& normal) {
  const OdGeVector3d ab = b - a, ac = c - a;
  const OdGeVector3d n = ab.crossProduct(ac);
  const double n2 = n.lengthSqrd();
  // Tests the squared length of the cross product, which is zero for collinear or coinciding
  // points and is divided by below.
  if (n2 <= 1e-300) return false;
  // The offset from a to the circumcentre. For (0,0), (2,0) and (0,2), n is (0,0,4) and the two
  // terms add up to (32,32,0); divided by 2 * 16, that puts the centre at (1,1).
  const OdGeVector3d toCenter =
      (n.crossProduct(ab) * ac.lengthSqrd() + ac.crossProduct(n) * ab.lengthSqrd()) / (2.0 * n2);
  center = a + toCenter;
  normal = n / std::sqrt(n2);
  return true;
}
}  // namespace

void OdGiBaseContext::circle(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) {
  OdGePoint3d c;
  OdGeVector3d n;
  if (!circleThrough(p1, p2, p3, c, n)) return;  // no circle through collinear points
  circle(c, c.distanceTo(p1), n);
}

void OdGiBaseContext::circularArc(const OdGePoint3d& p1, const OdGePoint3d& p2,
                                  const OdGePoint3d& p3, OdGiArcType arcType) {
  OdGePoint3d c;
  OdGeVector3d n;
  if (!circleThrough(p1, p2, p3, c, n)) {
    // Collinear: the arc degenerates to its chord.
    const OdGePoint3d pts[2] = {p1, p3};
    // p2 is left out, even where it lies beyond the two ends.
    polyline(2, pts);
    return;
  }
  // n turns p1 towards p2 towards p3 counter-clockwise.
  const OdGeVector3d s = p1 - c;
  // The normal already follows the order of the points, so p2 is on the arc without a further
  // test. From (1,0) through (0,1) to (0,-1) the sweep is 3*pi/2, not the shorter pi/2. A sweep of
  // 0 is taken as the full circle.
  const double sweep = s.angleTo(p3 - c, n);
  circularArc(c, c.distanceTo(p1), n, s, sweep > 0 ? sweep : odgi::kTwoPi, arcType);
}

// Turns pixels into world points on z = 0 and draws them with the ordinary polyline, so a context
// needs no separate device drawing. The z of the given points is dropped.
void OdGiBaseContext::polylineDc(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  if (nbPoints <= 0 || !pVertexList) return;
  std::vector<OdGePoint3d> w;
  w.reserve(static_cast<size_t>(nbPoints));
  for (OdInt32 i = 0; i < nbPoints; ++i)
    w.push_back(m_view.pixelToWorld(pVertexList[i].x, pVertexList[i].y));
  polyline(nbPoints, w.data());
}

// Works as polylineDc does, but ends in polygon, so the shape is closed and follows the current
// fill.
void OdGiBaseContext::polygonDc(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  if (nbPoints <= 0 || !pVertexList) return;
  std::vector<OdGePoint3d> w;
  w.reserve(static_cast<size_t>(nbPoints));
  for (OdInt32 i = 0; i < nbPoints; ++i)
    w.push_back(m_view.pixelToWorld(pVertexList[i].x, pVertexList[i].y));
  polygon(nbPoints, w.data());
}
