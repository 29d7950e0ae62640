// The shared machinery of the platform's draw contexts: traits, view, and the world-draw and
// viewport-draw contexts that forward every primitive to the owning context.
#include "Gi/GiBaseContext.h"

#include <cmath>
#include <vector>

#include "GiMath.h"

bool OdGiTraitsData::operator==(const OdGiTraitsData& o) const {
  return color == o.color && hasTrueColor == o.hasTrueColor &&
         (!hasTrueColor || trueColor == o.trueColor) && layer == o.layer &&
         lineType == o.lineType && fillType == o.fillType && lineWeight == o.lineWeight &&
         lineTypeScale == o.lineTypeScale && thickness == o.thickness &&
         selectionMarker == o.selectionMarker && drawFlags == o.drawFlags;
}

OdGePoint2d OdGiViewParams::worldToPixel(const OdGePoint3d& p) const {
  return OdGePoint2d((p.x - centerX) / unitsPerPixel + widthPx * 0.5,
                     heightPx * 0.5 - (p.y - centerY) / unitsPerPixel);
}

OdGePoint3d OdGiViewParams::pixelToWorld(double px, double py) const {
  return OdGePoint3d(centerX + (px - widthPx * 0.5) * unitsPerPixel,
                     centerY + (heightPx * 0.5 - py) * unitsPerPixel, 0.0);
}

// Geometry of the world-draw and viewport-draw contexts: every primitive goes to the owning
// context, which is told first which of the two it comes through.
template <class Geometry, bool kFromViewport>
class OdGiBaseContext::ForwardingGeom : public Geometry {
 public:
  explicit ForwardingGeom(OdGiBaseContext* ctx) : m_ctx(ctx) {}
  void circle(const OdGePoint3d& c, double r, const OdGeVector3d& n) override {
    mark();
    m_ctx->circle(c, r, n);
  }
  void circle(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) override {
    mark();
    m_ctx->circle(p1, p2, p3);
  }
  void circularArc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& s,
                   double sweep, OdGiArcType t) override {
    mark();
    m_ctx->circularArc(c, r, n, s, sweep, t);
  }
  void circularArc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                   OdGiArcType t) override {
    mark();
    m_ctx->circularArc(p1, p2, p3, t);
  }
  void polyline(OdInt32 n, const OdGePoint3d* p, const OdGeVector3d* nrm, OdGsMarker m) override {
    mark();
    m_ctx->polyline(n, p, nrm, m);
  }
  void polygon(OdInt32 n, const OdGePoint3d* p) override {
    mark();
    m_ctx->polygon(n, p);
  }
  void polyPolygon(OdInt32 n, const OdInt32* sizes, const OdGePoint3d* p) override {
    mark();
    m_ctx->polyPolygon(n, sizes, p);
  }
  void pline(const OdGiPolyline& pl, OdUInt32 from, OdUInt32 num) override {
    mark();
    m_ctx->pline(pl, from, num);
  }
  void text(const OdGePoint3d& pos, const OdGeVector3d& n, const OdGeVector3d& dir, double h,
            double w, double ob, const OdString& msg) override {
    mark();
    m_ctx->text(pos, n, dir, h, w, ob, msg);
  }

 protected:
  void mark() { m_ctx->m_fromViewport = kFromViewport; }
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

class OdGiBaseContext::Viewport : public OdGiViewport {
 public:
  explicit Viewport(OdGiBaseContext* ctx) : m_ctx(ctx) {}
  OdGePoint3d getCameraTarget() const override {
    const OdGiViewParams& v = m_ctx->m_view;
    return OdGePoint3d(v.centerX, v.centerY, 0.0);
  }
  OdGePoint3d getCameraLocation() const override { return getCameraTarget() + viewDir(); }
  OdGeVector3d getCameraUpVector() const override {
    OdGeVector3d x, y;
    odgi::planeAxes(viewDir(), x, y);
    return y;
  }
  OdGeVector3d viewDir() const override {
    OdGeVector3d d = m_ctx->m_view.viewDirection;
    if (d.isZeroLength()) d = OdGeVector3d::kZAxis;
    return d.normal();
  }
  OdUInt32 viewportId() const override { return 1; }
  bool isPerspective() const override { return false; }
  void getNumPixelsInUnitSquare(const OdGePoint3d&, OdGePoint2d& pixelArea, bool) const override {
    const double k = 1.0 / m_ctx->m_view.unitsPerPixel;
    pixelArea.set(k, k);
  }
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
  explicit WorldDrawCtx(OdGiBaseContext* ctx) : DrawCtx(ctx, *ctx->m_worldGeom) {}
};

class OdGiBaseContext::ViewportDrawCtx : public DrawCtx<OdGiViewportDraw, OdGiViewportGeometry> {
 public:
  explicit ViewportDrawCtx(OdGiBaseContext* ctx) : DrawCtx(ctx, *ctx->m_viewportGeom) {}
  OdGiViewport& viewport() const override { return *m_ctx->m_viewport; }
  OdUInt32 sequenceNumber() const override { return m_ctx->m_sequence; }
};

OdGiBaseContext::OdGiBaseContext(const OdGiViewParams& view)
    : m_view(view),
      m_worldGeom(new WorldGeom(this)),
      m_viewportGeom(new ViewportGeom(this)),
      m_viewport(new Viewport(this)),
      m_worldDraw(new WorldDrawCtx(this)),
      m_viewportDraw(new ViewportDrawCtx(this)) {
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

OdUInt32 OdGiBaseContext::draw(const OdGiDrawable* pDrawable) {
  if (!pDrawable) return OdGiDrawable::kDrawableNone;
  const OdGiTraitsData saved = m_traits.data();
  m_traits.reset();
  const OdUInt32 flags = pDrawable->setAttributes(&m_traits);
  if (!(flags & OdGiDrawable::kDrawableIsInvisible)) {
    if (!pDrawable->worldDraw(worldDraw())) pDrawable->viewportDraw(viewportDraw());
  }
  m_traits.setData(saved);
  return flags;
}

namespace {
// Centre and normal of the circle through three points; false when they are collinear.
bool circleThrough(const OdGePoint3d& a, const OdGePoint3d& b, const OdGePoint3d& c,
                   OdGePoint3d& center, OdGeVector3d& normal) {
  const OdGeVector3d ab = b - a, ac = c - a;
  const OdGeVector3d n = ab.crossProduct(ac);
  const double n2 = n.lengthSqrd();
  if (n2 <= 1e-300) return false;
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
    polyline(2, pts);
    return;
  }
  // n turns p1 towards p2 towards p3 counter-clockwise.
  const OdGeVector3d s = p1 - c;
  const double sweep = s.angleTo(p3 - c, n);
  circularArc(c, c.distanceTo(p1), n, s, sweep > 0 ? sweep : odgi::kTwoPi, arcType);
}

void OdGiBaseContext::polylineDc(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  if (nbPoints <= 0 || !pVertexList) return;
  std::vector<OdGePoint3d> w;
  w.reserve(static_cast<size_t>(nbPoints));
  for (OdInt32 i = 0; i < nbPoints; ++i)
    w.push_back(m_view.pixelToWorld(pVertexList[i].x, pVertexList[i].y));
  polyline(nbPoints, w.data());
}

void OdGiBaseContext::polygonDc(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  if (nbPoints <= 0 || !pVertexList) return;
  std::vector<OdGePoint3d> w;
  w.reserve(static_cast<size_t>(nbPoints));
  for (OdInt32 i = 0; i < nbPoints; ++i)
    w.push_back(m_view.pixelToWorld(pVertexList[i].x, pVertexList[i].y));
  polygon(nbPoints, w.data());
}
