// The kept drawings of notes: a recording world-draw context, the compact record it leaves (a
// stream of 8-byte slots: an operation code, then its values), the replay of a record into any
// world-draw context, and VQNoteBase::DrawKept, which makes the key a note's drawing is kept
// under.
#include "NoteKeptDrawing.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "Ge/GeMatrix3d.h"
#include "Gi/GiPolyline.h"
#include "Gi/GiWorldDraw.h"
#include "OdHeap.h"
#include "OdString.h"
#include "VQNoteBase.h"
#include "yxHost.h"

namespace {

// One value of the stream.
union Slot {
  double d;
  OdUInt64 u;
};

// Operation codes: trait changes, then primitives.
enum Op : OdUInt64 {
  kSetColor,
  kSetTrueColor,
  kSetLayer,
  kSetLineType,
  kSetFillType,
  kSetLineWeight,
  kSetLineTypeScale,
  kSetThickness,
  kSetSelectionMarker,
  kSetDrawFlags,
  kCircle,       // centre, radius, normal
  kCircle3,      // three points
  kArc,          // centre, radius, normal, start vector, sweep, arc type
  kArc3,         // three points, arc type
  kPolyline,     // count, has normal, normal, marker, points
  kPolygon,      // count, points
  kPolyPolygon,  // loop count, loop sizes, point count, points
  kPline,        // see PlineLayout
  kText,         // position, normal, direction, height, width, oblique, text index
  kSetExtents    // has extents, two points
};

// The traits a drawing may read from its context before it sets them itself: the values it
// read are the conditions of the record.
enum Trait : OdUInt64 {
  kTraitColor,
  kTraitHasTrueColor,
  kTraitTrueColor,
  kTraitLayer,
  kTraitLineType,
  kTraitFillType,
  kTraitLineWeight,
  kTraitLineTypeScale,
  kTraitThickness,
  kTraitSelectionMarker,
  kTraitDrawFlags,
  kTraitCount
};

// A lightweight polyline in the stream, after its code: from index, segment count, flags,
// vertex count, normal (3), elevation, thickness, constant width, then x and y of every vertex,
// the bulges when kPlineBulges, and start and end widths when kPlineWidths.
enum PlineFlags : OdUInt64 {
  kPlineClosed = 1,
  kPlineHasWidth = 2,
  kPlineHasBulges = 4,
  kPlineBulges = 8,  // bulges kept (some vertex has one)
  kPlineWidths = 16  // widths kept (some vertex differs from the constant width)
};
const unsigned kPlineHeader = 11;

Slot real(double d) {
  Slot s;
  s.d = d;
  return s;
}
Slot bits(OdUInt64 u) {
  Slot s;
  s.u = u;
  return s;
}
OdUInt64 ptrBits(const void* p) {
  return static_cast<OdUInt64>(reinterpret_cast<std::uintptr_t>(p));
}
OdDbStub* stubOf(OdUInt64 u) {
  return reinterpret_cast<OdDbStub*>(static_cast<std::uintptr_t>(u));
}
// Exact equality of doubles as stored (so that -0.0 and 0.0 stay apart, as the drawing had them).
bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What one recording collects. Kept per thread and reused, so that recording allocates only
// while a drawing is larger than every one before it.
struct Recording {
  std::vector<Slot> slots;
  std::vector<Slot> conditions;  // pairs: trait, value read
  std::vector<OdString> texts;
  bool keepable = true;  // false: the drawing asked the context more than its traits
  bool reliable = true;  // false: a trait read back gave a value the context might not give

  void reset() {
    slots.clear();
    conditions.clear();
    texts.clear();
    keepable = true;
    reliable = true;
  }
  void add(Slot s) { slots.push_back(s); }
  void add(double d) { slots.push_back(real(d)); }
  void addBits(OdUInt64 u) { slots.push_back(bits(u)); }
  void add(const OdGePoint3d& p) {
    add(p.x);
    add(p.y);
    add(p.z);
  }
  void add(const OdGeVector3d& v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
};

// Traits that keep what the drawing sets to themselves (nothing reaches the context while it
// records) and read the context's own for what it has not set: those reads become conditions.
class RecordingTraits : public OdGiSubEntityTraits {
 public:
  RecordingTraits(OdGiSubEntityTraits& context, Recording& rec) : m_ctx(context), m_rec(rec) {}

  void setColor(OdUInt16 color) override {
    set(kSetColor, kTraitColor, bits(color));
    // Setting the index clears a true colour (traits without one have none either).
    m_written |= bit(kTraitHasTrueColor);
    m_value[kTraitHasTrueColor] = bits(0);
  }
  OdUInt16 color() const override { return static_cast<OdUInt16>(get(kTraitColor).u); }
  void setTrueColor(OdUInt32 rgb) override {
    m_rec.addBits(kSetTrueColor);
    m_rec.addBits(rgb);
    // Whether the context keeps a true colour is its own matter: reading it back is not
    // reproducible from here.
    m_unknownTrueColor = true;
  }
  bool hasTrueColor() const override {
    if (m_unknownTrueColor) m_rec.reliable = false;
    return get(kTraitHasTrueColor).u != 0;
  }
  OdUInt32 trueColor() const override {
    if (m_unknownTrueColor || (m_written & bit(kTraitHasTrueColor))) m_rec.reliable = false;
    return static_cast<OdUInt32>(get(kTraitTrueColor).u);
  }
  void setLayer(OdDbStub* layerId) override { set(kSetLayer, kTraitLayer, bits(ptrBits(layerId))); }
  OdDbStub* layer() const override { return stubOf(get(kTraitLayer).u); }
  void setLineType(OdDbStub* id) override { set(kSetLineType, kTraitLineType, bits(ptrBits(id))); }
  OdDbStub* lineType() const override { return stubOf(get(kTraitLineType).u); }
  void setFillType(OdGiFillType type) override {
    set(kSetFillType, kTraitFillType, bits(static_cast<OdUInt64>(type)));
  }
  OdGiFillType fillType() const override {
    return static_cast<OdGiFillType>(get(kTraitFillType).u);
  }
  void setLineWeight(OdDb::LineWeight weight) override {
    set(kSetLineWeight, kTraitLineWeight,
        bits(static_cast<OdUInt64>(static_cast<OdInt64>(weight))));
  }
  OdDb::LineWeight lineWeight() const override {
    return static_cast<OdDb::LineWeight>(static_cast<OdInt64>(get(kTraitLineWeight).u));
  }
  void setLineTypeScale(double scale) override {
    set(kSetLineTypeScale, kTraitLineTypeScale, real(scale));
  }
  double lineTypeScale() const override { return get(kTraitLineTypeScale).d; }
  void setThickness(double thickness) override {
    set(kSetThickness, kTraitThickness, real(thickness));
  }
  double thickness() const override { return get(kTraitThickness).d; }
  void setSelectionMarker(OdGsMarker marker) override {
    set(kSetSelectionMarker, kTraitSelectionMarker,
        bits(static_cast<OdUInt64>(static_cast<OdInt64>(marker))));
  }
  OdGsMarker selectionMarker() const override {
    return static_cast<OdGsMarker>(static_cast<OdInt64>(get(kTraitSelectionMarker).u));
  }
  void setDrawFlags(OdUInt32 flags) override { set(kSetDrawFlags, kTraitDrawFlags, bits(flags)); }
  OdUInt32 drawFlags() const override { return static_cast<OdUInt32>(get(kTraitDrawFlags).u); }

 private:
  static unsigned bit(Trait t) { return 1u << t; }

  void set(Op op, Trait t, Slot value) {
    m_rec.addBits(op);
    m_rec.add(value);
    m_written |= bit(t);
    m_value[t] = value;
  }
  // The value in force: the drawing's own when it set one, else the context's (a condition).
  Slot get(Trait t) const {
    if (m_written & bit(t)) return m_value[t];
    const Slot v = contextValue(t);
    if (!(m_read & bit(t))) {
      m_read |= bit(t);
      m_rec.conditions.push_back(bits(t));
      m_rec.conditions.push_back(v);
    }
    return v;
  }
  Slot contextValue(Trait t) const { return ReadTrait(m_ctx, t); }

 public:
  static Slot ReadTrait(const OdGiSubEntityTraits& c, OdUInt64 t) {
    switch (t) {
      case kTraitColor:
        return bits(c.color());
      case kTraitHasTrueColor:
        return bits(c.hasTrueColor() ? 1 : 0);
      case kTraitTrueColor:
        return bits(c.trueColor());
      case kTraitLayer:
        return bits(ptrBits(c.layer()));
      case kTraitLineType:
        return bits(ptrBits(c.lineType()));
      case kTraitFillType:
        return bits(static_cast<OdUInt64>(c.fillType()));
      case kTraitLineWeight:
        return bits(static_cast<OdUInt64>(static_cast<OdInt64>(c.lineWeight())));
      case kTraitLineTypeScale:
        return real(c.lineTypeScale());
      case kTraitThickness:
        return real(c.thickness());
      case kTraitSelectionMarker:
        return bits(static_cast<OdUInt64>(static_cast<OdInt64>(c.selectionMarker())));
      case kTraitDrawFlags:
        return bits(c.drawFlags());
      default:
        return bits(0);
    }
  }

 private:
  OdGiSubEntityTraits& m_ctx;
  Recording& m_rec;
  unsigned m_written = 0;
  mutable unsigned m_read = 0;
  bool m_unknownTrueColor = false;
  Slot m_value[kTraitCount] = {};
};

// Geometry that appends every primitive to the recording.
class RecordingGeometry : public OdGiWorldGeometry {
 public:
  explicit RecordingGeometry(Recording& rec) : m_rec(rec) {}

  void circle(const OdGePoint3d& c, double r, const OdGeVector3d& n) override {
    m_rec.addBits(kCircle);
    m_rec.add(c);
    m_rec.add(r);
    m_rec.add(n);
  }
  void circle(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) override {
    m_rec.addBits(kCircle3);
    m_rec.add(p1);
    m_rec.add(p2);
    m_rec.add(p3);
  }
  void circularArc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& s,
                   double sweep, OdGiArcType type) override {
    m_rec.addBits(kArc);
    m_rec.add(c);
    m_rec.add(r);
    m_rec.add(n);
    m_rec.add(s);
    m_rec.add(sweep);
    m_rec.addBits(static_cast<OdUInt64>(type));
  }
  void circularArc(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                   OdGiArcType type) override {
    m_rec.addBits(kArc3);
    m_rec.add(p1);
    m_rec.add(p2);
    m_rec.add(p3);
    m_rec.addBits(static_cast<OdUInt64>(type));
  }
  void polyline(OdInt32 n, const OdGePoint3d* p, const OdGeVector3d* pNormal,
                OdGsMarker marker) override {
    m_rec.addBits(kPolyline);
    m_rec.addBits(static_cast<OdUInt64>(static_cast<OdInt64>(n)));
    m_rec.addBits(pNormal ? 1 : 0);
    m_rec.add(pNormal ? *pNormal : OdGeVector3d());
    m_rec.addBits(static_cast<OdUInt64>(static_cast<OdInt64>(marker)));
    points(n, p);
  }
  void polygon(OdInt32 n, const OdGePoint3d* p) override {
    m_rec.addBits(kPolygon);
    m_rec.addBits(static_cast<OdUInt64>(static_cast<OdInt64>(n)));
    points(n, p);
  }
  void polyPolygon(OdInt32 loops, const OdInt32* sizes, const OdGePoint3d* p) override {
    m_rec.addBits(kPolyPolygon);
    m_rec.addBits(static_cast<OdUInt64>(static_cast<OdInt64>(loops)));
    OdInt32 total = 0;
    for (OdInt32 i = 0; i < loops; ++i) {
      m_rec.addBits(static_cast<OdUInt64>(static_cast<OdInt64>(sizes[i])));
      if (sizes[i] > 0) total += sizes[i];
    }
    m_rec.addBits(static_cast<OdUInt64>(total));
    points(total, p);
  }
  void pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) override {
    const unsigned n = pl.numVerts();
    const double constantWidth = pl.getConstantWidth();
    // Bulges and widths are kept only when some vertex has its own.
    bool bulges = false, widths = false;
    for (unsigned i = 0; i < n; ++i) {
      if (!sameBits(pl.getBulgeAt(i), 0.0)) bulges = true;
      double sw = 0.0, ew = 0.0;
      pl.getWidthsAt(i, sw, ew);
      if (!sameBits(sw, constantWidth) || !sameBits(ew, constantWidth)) widths = true;
    }
    OdUInt64 flags = 0;
    if (pl.isClosed()) flags |= kPlineClosed;
    if (pl.hasWidth()) flags |= kPlineHasWidth;
    if (pl.hasBulges()) flags |= kPlineHasBulges;
    if (bulges) flags |= kPlineBulges;
    if (widths) flags |= kPlineWidths;
    std::vector<Slot>& s = m_rec.slots;
    s.reserve(s.size() + kPlineHeader + 1 + n * (2 + (bulges ? 1 : 0) + (widths ? 2 : 0)));
    m_rec.addBits(kPline);
    m_rec.addBits(fromIndex);
    m_rec.addBits(numSegs);
    m_rec.addBits(flags);
    m_rec.addBits(n);
    m_rec.add(pl.normal());
    m_rec.add(pl.elevation());
    m_rec.add(pl.thickness());
    m_rec.add(constantWidth);
    for (unsigned i = 0; i < n; ++i) {
      OdGePoint2d p;
      pl.getPointAt(i, p);
      m_rec.add(p.x);
      m_rec.add(p.y);
    }
    if (bulges)
      for (unsigned i = 0; i < n; ++i) m_rec.add(pl.getBulgeAt(i));
    if (widths) {
      for (unsigned i = 0; i < n; ++i) {
        double sw = 0.0, ew = 0.0;
        pl.getWidthsAt(i, sw, ew);
        m_rec.add(sw);
        m_rec.add(ew);
      }
    }
  }
  void text(const OdGePoint3d& pos, const OdGeVector3d& normal, const OdGeVector3d& dir, double h,
            double w, double oblique, const OdString& msg) override {
    m_rec.addBits(kText);
    m_rec.add(pos);
    m_rec.add(normal);
    m_rec.add(dir);
    m_rec.add(h);
    m_rec.add(w);
    m_rec.add(oblique);
    m_rec.addBits(m_rec.texts.size());
    m_rec.texts.push_back(msg);
  }
  void setExtents(const OdGePoint3d* ext) override {
    m_rec.addBits(kSetExtents);
    m_rec.addBits(ext ? 1 : 0);
    m_rec.add(ext ? ext[0] : OdGePoint3d());
    m_rec.add(ext ? ext[1] : OdGePoint3d());
  }

 private:
  // The points of a primitive: a flag, then x and y of each when every z is 0 (fills and
  // icons lie in the XY plane), else x, y and z of each.
  void points(OdInt32 n, const OdGePoint3d* p) {
    if (n <= 0) return;
    if (!p) {
      m_rec.reliable = false;  // nothing to keep of points that are not there
      return;
    }
    bool flat = true;
    for (OdInt32 i = 0; i < n && flat; ++i) flat = sameBits(p[i].z, 0.0);
    m_rec.slots.reserve(m_rec.slots.size() + 1 + (flat ? 2 : 3) * static_cast<size_t>(n));
    m_rec.addBits(flat ? 1 : 0);
    for (OdInt32 i = 0; i < n; ++i) {
      m_rec.add(p[i].x);
      m_rec.add(p[i].y);
      if (!flat) m_rec.add(p[i].z);
    }
  }
  Recording& m_rec;
};

// The world-draw context the note draws into while it is recorded. Questions about the regen
// that the traits do not answer go to the real context, and make the drawing one that is not
// kept (what it drew may depend on the answer).
class RecordingDraw : public OdGiWorldDraw {
 public:
  RecordingDraw(OdGiWorldDraw& context, Recording& rec)
      : m_ctx(context), m_rec(rec), m_traits(context.subEntityTraits(), rec), m_geom(rec) {}

  OdGiWorldGeometry& geometry() const override { return m_geom; }
  OdGiGeometry& rawGeometry() const override { return m_geom; }
  OdGiSubEntityTraits& subEntityTraits() const override { return m_traits; }
  OdGiRegenType regenType() const override {
    m_rec.keepable = false;
    return m_ctx.regenType();
  }
  bool regenAbort() const override {
    m_rec.keepable = false;
    return m_ctx.regenAbort();
  }
  bool isDragging() const override {
    m_rec.keepable = false;
    return m_ctx.isDragging();
  }
  double deviation(const OdGiDeviationType type, const OdGePoint3d& p) const override {
    m_rec.keepable = false;
    return m_ctx.deviation(type, p);
  }
  OdUInt32 numberOfIsolines() const override {
    m_rec.keepable = false;
    return m_ctx.numberOfIsolines();
  }

 private:
  OdGiWorldDraw& m_ctx;
  Recording& m_rec;
  mutable RecordingTraits m_traits;
  mutable RecordingGeometry m_geom;
};

// A kept lightweight polyline seen as the polyline interface, over its slots.
class KeptPline : public OdGiPolyline {
 public:
  explicit KeptPline(const Slot* p) : m_p(p) {
    m_flags = p[2].u;
    m_n = static_cast<unsigned>(p[3].u);
    m_points = p + kPlineHeader - 1;
    m_bulges = m_points + 2 * m_n;
    m_widths = m_bulges + ((m_flags & kPlineBulges) ? m_n : 0);
  }
  OdUInt32 fromIndex() const { return static_cast<OdUInt32>(m_p[0].u); }
  OdUInt32 numSegs() const { return static_cast<OdUInt32>(m_p[1].u); }
  // Slots after the code.
  size_t size() const {
    return (kPlineHeader - 1) + 2 * m_n + ((m_flags & kPlineBulges) ? m_n : 0) +
           ((m_flags & kPlineWidths) ? 2 * m_n : 0);
  }

  unsigned int numVerts() const override { return m_n; }
  bool isClosed() const override { return (m_flags & kPlineClosed) != 0; }
  OdGeVector3d normal() const override { return OdGeVector3d(m_p[4].d, m_p[5].d, m_p[6].d); }
  double elevation() const override { return m_p[7].d; }
  double thickness() const override { return m_p[8].d; }
  double getConstantWidth() const override { return m_p[9].d; }
  bool hasWidth() const override { return (m_flags & kPlineHasWidth) != 0; }
  bool hasBulges() const override { return (m_flags & kPlineHasBulges) != 0; }
  void getPointAt(unsigned int i, OdGePoint2d& point) const override {
    if (i >= m_n) return;
    point.x = m_points[2 * i].d;
    point.y = m_points[2 * i + 1].d;
  }
  double getBulgeAt(unsigned int i) const override {
    return (i < m_n && (m_flags & kPlineBulges)) ? m_bulges[i].d : 0.0;
  }
  void getWidthsAt(unsigned int i, double& startWidth, double& endWidth) const override {
    if (i < m_n && (m_flags & kPlineWidths)) {
      startWidth = m_widths[2 * i].d;
      endWidth = m_widths[2 * i + 1].d;
    } else {
      startWidth = endWidth = getConstantWidth();
    }
  }

 private:
  const Slot* m_p;
  OdUInt64 m_flags;
  unsigned m_n;
  const Slot* m_points;
  const Slot* m_bulges;
  const Slot* m_widths;
};

OdGePoint3d point3(const Slot* p) {
  return OdGePoint3d(p[0].d, p[1].d, p[2].d);
}
OdGeVector3d vector3(const Slot* p) {
  return OdGeVector3d(p[0].d, p[1].d, p[2].d);
}
// Points kept as three slots each, seen as points: the layout is the same.
static_assert(sizeof(OdGePoint3d) == 3 * sizeof(Slot), "a point is three doubles");
const OdGePoint3d* points3(const Slot* p) {
  return reinterpret_cast<const OdGePoint3d*>(p);
}

// Points kept flat are widened into this buffer for the primitive that hands them over.
thread_local std::vector<OdGePoint3d> t_widened;

// The n points of a primitive at s (see RecordingGeometry::points), in place or widened; s
// moves past them.
const OdGePoint3d* keptPoints(const Slot*& s, OdInt64 n) {
  if (n <= 0) return nullptr;
  const bool flat = (s++)->u != 0;
  const size_t count = static_cast<size_t>(n);
  if (!flat) {
    const OdGePoint3d* p = points3(s);
    s += 3 * count;
    return p;
  }
  std::vector<OdGePoint3d>& wide = t_widened;
  if (wide.size() < count) wide.resize(count);
  for (size_t i = 0; i < count; ++i) wide[i] = OdGePoint3d(s[2 * i].d, s[2 * i + 1].d, 0.0);
  s += 2 * count;
  return wide.data();
}

// Whether the context's traits give every value the drawing read.
bool conditionsHold(const Slot* c, size_t count, const OdGiSubEntityTraits& traits) {
  for (size_t i = 0; i + 1 < count; i += 2)
    if (RecordingTraits::ReadTrait(traits, c[i].u).u != c[i + 1].u) return false;
  return true;
}

// Hands a stream to a context: every trait change and primitive in order.
void replay(const Slot* s, size_t count, const OdString* texts, OdGiWorldDraw* pWd) {
  OdGiSubEntityTraits& t = pWd->subEntityTraits();
  OdGiWorldGeometry& g = pWd->geometry();
  const Slot* end = s + count;
  while (s < end) {
    const OdUInt64 op = (s++)->u;
    switch (op) {
      case kSetColor:
        t.setColor(static_cast<OdUInt16>((s++)->u));
        break;
      case kSetTrueColor:
        t.setTrueColor(static_cast<OdUInt32>((s++)->u));
        break;
      case kSetLayer:
        t.setLayer(stubOf((s++)->u));
        break;
      case kSetLineType:
        t.setLineType(stubOf((s++)->u));
        break;
      case kSetFillType:
        t.setFillType(static_cast<OdGiFillType>((s++)->u));
        break;
      case kSetLineWeight:
        t.setLineWeight(static_cast<OdDb::LineWeight>(static_cast<OdInt64>((s++)->u)));
        break;
      case kSetLineTypeScale:
        t.setLineTypeScale((s++)->d);
        break;
      case kSetThickness:
        t.setThickness((s++)->d);
        break;
      case kSetSelectionMarker:
        t.setSelectionMarker(static_cast<OdGsMarker>(static_cast<OdInt64>((s++)->u)));
        break;
      case kSetDrawFlags:
        t.setDrawFlags(static_cast<OdUInt32>((s++)->u));
        break;
      case kCircle:
        g.circle(point3(s), s[3].d, vector3(s + 4));
        s += 7;
        break;
      case kCircle3:
        g.circle(point3(s), point3(s + 3), point3(s + 6));
        s += 9;
        break;
      case kArc:
        g.circularArc(point3(s), s[3].d, vector3(s + 4), vector3(s + 7), s[10].d,
                      static_cast<OdGiArcType>(s[11].u));
        s += 12;
        break;
      case kArc3:
        g.circularArc(point3(s), point3(s + 3), point3(s + 6), static_cast<OdGiArcType>(s[9].u));
        s += 10;
        break;
      case kPolyline: {
        const OdInt32 n = static_cast<OdInt32>(static_cast<OdInt64>(s[0].u));
        const OdGeVector3d normal = vector3(s + 2);
        const OdGsMarker marker = static_cast<OdGsMarker>(static_cast<OdInt64>(s[5].u));
        const bool hasNormal = s[1].u != 0;
        s += 6;
        const OdGePoint3d* pts = keptPoints(s, n);
        g.polyline(n, pts, hasNormal ? &normal : nullptr, marker);
        break;
      }
      case kPolygon: {
        const OdInt32 n = static_cast<OdInt32>(static_cast<OdInt64>(s[0].u));
        s += 1;
        const OdGePoint3d* pts = keptPoints(s, n);
        g.polygon(n, pts);
        break;
      }
      case kPolyPolygon: {
        const OdInt32 loops = static_cast<OdInt32>(static_cast<OdInt64>(s[0].u));
        OdInt32 sizesOnStack[8];
        std::vector<OdInt32> sizesOnHeap;
        OdInt32* sizes = sizesOnStack;
        if (loops > 8) {
          sizesOnHeap.resize(static_cast<size_t>(loops));
          sizes = sizesOnHeap.data();
        }
        for (OdInt32 i = 0; i < loops; ++i)
          sizes[i] = static_cast<OdInt32>(static_cast<OdInt64>(s[1 + i].u));
        const size_t at = 1 + (loops > 0 ? static_cast<size_t>(loops) : 0);
        const OdInt64 total = static_cast<OdInt64>(s[at].u);
        s += at + 1;
        const OdGePoint3d* pts = keptPoints(s, total);
        g.polyPolygon(loops, sizes, pts);
        break;
      }
      case kPline: {
        const KeptPline pl(s);
        g.pline(pl, pl.fromIndex(), pl.numSegs());
        s += pl.size();
        break;
      }
      case kText:
        g.text(point3(s), vector3(s + 3), vector3(s + 6), s[9].d, s[10].d, s[11].d, texts[s[12].u]);
        s += 13;
        break;
      case kSetExtents: {
        const OdGePoint3d ext[2] = {point3(s + 1), point3(s + 4)};
        g.setExtents(s[0].u ? ext : nullptr);
        s += 7;
        break;
      }
      default:
        return;  // cannot happen: only this file writes streams
    }
  }
}

// The recording of the thread, or a fresh one while it is in use (a drawing drawn from inside
// another one's recording).
thread_local Recording t_recording;
thread_local bool t_recordingInUse = false;

// Where kept drawings live. Notes are drawn in the order of their space, again and again, so
// the blocks of their kept drawings are cut one after the other out of big chunks: a draw over
// the drawing then reads its kept primitives as one stream instead of gathering blocks from
// all over the heap (at a million notes the scattered blocks cost a cache and TLB miss each).
// A chunk counts its live blocks and goes back to the platform heap with the last of them;
// the space of a block given back earlier is not reused (a redraw after a view change keeps
// every note anew, in order, and empties the old chunks one by one). A block too big to share
// a chunk gets a heap block of its own, and so does the drawing of a note outside any drawing:
// such notes (the grip engine's moved copy at every mouse move) come and go in numbers, and
// their dead blocks would otherwise fill chunks that one lasting drawing then holds.
class KeptArena {
 public:
  struct Chunk {
    size_t size;  // bytes after this header
    size_t used;
    size_t live;  // blocks cut from it and not yet given back
  };

  // A block of `bytes` (a multiple of 8) and the chunk it was cut from (null: a heap block of
  // its own); null when the heap has no room.
  void* allocate(size_t bytes, bool shared, Chunk*& chunk) {
    chunk = nullptr;
    if (!shared) return ::odrxAlloc(bytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t chunkSize = nextChunkSize();
    if (bytes > chunkSize / kOwnBlockShare) return ::odrxAlloc(bytes);
    if (!m_pCurrent || m_pCurrent->size - m_pCurrent->used < bytes) {
      void* pBlock = ::odrxAlloc(sizeof(Chunk) + chunkSize);
      if (!pBlock) return nullptr;
      Chunk* pNew = static_cast<Chunk*>(pBlock);
      pNew->size = chunkSize;
      pNew->used = 0;
      pNew->live = 0;
      m_chunkBytes += chunkSize;
      // The chunk being left goes once its blocks have; an empty one goes now.
      if (m_pCurrent && m_pCurrent->live == 0) freeChunk(m_pCurrent);
      m_pCurrent = pNew;
    }
    chunk = m_pCurrent;
    void* p = reinterpret_cast<char*>(m_pCurrent + 1) + m_pCurrent->used;
    m_pCurrent->used += bytes;
    ++m_pCurrent->live;
    return p;
  }

  void release(void* p, Chunk* chunk) {
    if (!chunk) {
      ::odrxFree(p);
      return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--chunk->live != 0) return;
    if (chunk == m_pCurrent) m_pCurrent = nullptr;
    freeChunk(chunk);
  }

 private:
  // A quarter of what the chunks hold together, within bounds: few chunks for a big drawing,
  // little room held for a small one.
  size_t nextChunkSize() const {
    size_t size = m_chunkBytes / 4;
    if (size < kMinChunk) size = kMinChunk;
    if (size > kMaxChunk) size = kMaxChunk;
    return size;
  }
  void freeChunk(Chunk* chunk) {
    m_chunkBytes -= chunk->size;
    ::odrxFree(chunk);
  }

  static constexpr size_t kMinChunk = size_t(64) << 10;
  static constexpr size_t kMaxChunk = size_t(4) << 20;
  static constexpr size_t kOwnBlockShare = 8;  // a block over 1/8 of a chunk gets its own

  std::mutex m_mutex;
  Chunk* m_pCurrent = nullptr;
  size_t m_chunkBytes = 0;  // bytes of all live chunks
};
static_assert(sizeof(KeptArena::Chunk) % 8 == 0, "blocks follow the chunk header");

KeptArena& keptArena() {
  // Never destroyed: notes may give back their drawings during the process's exit. It lives in
  // the module's own data, not on the heap: a heap block that only the module's data pointed to
  // would be lost when the module is unloaded.
  alignas(KeptArena) static unsigned char storage[sizeof(KeptArena)];
  static KeptArena* const pArena = new (storage) KeptArena;
  return *pArena;
}

}  // namespace

// The kept block: this header, the UCS (16 slots, when the key has one), the conditions, the
// stream, then the texts.
struct NoteKeptDrawing::Record {
  KeptArena::Chunk* chunk;  // where the block was cut from
  OdUInt64 modifications;
  unsigned long long viewSerial;
  double polylineWidth;
  bool followsView;
  bool hasUcs;
  bool result;
  OdUInt32 conditionCount;
  OdUInt32 slotCount;
  OdUInt32 textCount;

  Slot* ucs() { return reinterpret_cast<Slot*>(this + 1); }
  Slot* conditions() { return ucs() + (hasUcs ? 16 : 0); }
  Slot* slots() { return conditions() + conditionCount; }
  OdString* texts() { return reinterpret_cast<OdString*>(slots() + slotCount); }

  bool matches(const NoteDrawKey& key) {
    if (key.modifications != modifications || key.viewSerial != viewSerial ||
        !sameBits(key.polylineWidth, polylineWidth) || key.followsView != followsView ||
        key.hasUcs != hasUcs)
      return false;
    if (!hasUcs) return true;
    return std::memcmp(key.ucs, ucs(), sizeof key.ucs) == 0;
  }
};

static_assert(alignof(OdString) <= alignof(Slot), "texts follow the slots");
static_assert(sizeof(OdString) % sizeof(Slot) == 0, "blocks stay multiples of a slot");

void NoteKeptDrawing::clear() const {
  static_assert(sizeof(Record) % sizeof(Slot) == 0, "slots follow the header");
  Record* p = m_pRecord;
  if (!p) return;
  m_pRecord = nullptr;
  OdString* texts = p->texts();
  for (OdUInt32 i = 0; i < p->textCount; ++i) texts[i].~OdString();
  KeptArena::Chunk* chunk = p->chunk;
  p->~Record();
  keptArena().release(p, chunk);
}

bool NoteKeptDrawing::draw(OdGiWorldDraw* pWd, const NoteDrawKey& key, const double& width,
                           DrawFn draw, const void* pDrawer, bool shared) const {
  if (m_pRecord && m_pRecord->matches(key)) {
    Record* p = m_pRecord;
    if (conditionsHold(p->conditions(), p->conditionCount, pWd->subEntityTraits())) {
      replay(p->slots(), p->slotCount, p->texts(), pWd);
      return p->result;
    }
  }

  // Record. The thread's recording is reused; a nested one gets its own.
  Recording nested;
  const bool useThread = !t_recordingInUse;
  Recording& rec = useThread ? t_recording : nested;
  struct InUse {
    bool active;
    explicit InUse(bool a) : active(a) {
      if (active) t_recordingInUse = true;
    }
    ~InUse() {
      if (active) t_recordingInUse = false;
    }
  } inUse(useThread);
  rec.reset();
  bool result;
  {
    RecordingDraw recorder(*pWd, rec);
    result = draw(pDrawer, &recorder);
  }
  if (!rec.reliable) {
    // The drawing read back a trait this recording could only guess: draw it directly.
    clear();
    return draw(pDrawer, pWd);
  }
  if (!rec.keepable) {
    clear();
    replay(rec.slots.data(), rec.slots.size(), rec.texts.data(), pWd);
    return result;
  }

  // Keep it: one block of the platform heap, filled before anything is handed on, so that a
  // heap without room draws nothing and keeps nothing.
  const size_t ucsSlots = key.hasUcs ? 16 : 0;
  const size_t bytes = sizeof(Record) +
                       (ucsSlots + rec.conditions.size() + rec.slots.size()) * sizeof(Slot) +
                       rec.texts.size() * sizeof(OdString);
  KeptArena::Chunk* chunk = nullptr;
  void* pBlock = keptArena().allocate(bytes, shared, chunk);
  if (!pBlock) {
    clear();
    throw std::bad_alloc();
  }
  Record* p = new (pBlock) Record;
  p->chunk = chunk;
  p->modifications = key.modifications;
  p->viewSerial = key.viewSerial;
  p->polylineWidth = width;
  p->followsView = key.followsView;
  p->hasUcs = key.hasUcs;
  p->result = result;
  p->conditionCount = static_cast<OdUInt32>(rec.conditions.size());
  p->slotCount = static_cast<OdUInt32>(rec.slots.size());
  p->textCount = 0;
  if (key.hasUcs) std::memcpy(p->ucs(), key.ucs, sizeof key.ucs);
  if (!rec.conditions.empty())
    std::memcpy(p->conditions(), rec.conditions.data(), rec.conditions.size() * sizeof(Slot));
  if (!rec.slots.empty())
    std::memcpy(p->slots(), rec.slots.data(), rec.slots.size() * sizeof(Slot));
  clear();
  m_pRecord = p;  // from here on clear() destroys the texts made so far
  OdString* texts = p->texts();
  for (const OdString& text : rec.texts) {
    try {
      new (texts + p->textCount) OdString(text);
    } catch (...) {
      clear();
      throw;
    }
    ++p->textCount;
  }
  replay(p->slots(), p->slotCount, p->texts(), pWd);
  return result;
}

// The key of a note's drawing, next to the code that compares it.
bool VQNoteBase::DrawKept(OdGiWorldDraw* pWd, unsigned dependsOn, NoteKeptDrawing::DrawFn draw,
                          const void* pDrawer) const {
  // Without a context there is nothing to draw into; without the host's view serial there is
  // no telling whether pixel lengths still hold.
  if (!pWd) return false;
  if (!yxedGetViewSerial) return draw(pDrawer, pWd);
  NoteDrawKey key;
  key.viewSerial = yxedGetViewSerial();
  key.modifications = modificationCount();
  key.followsView = FollowsCurrentView();
  key.polylineWidth = polylineWidth;
  if (dependsOn & kDrawDependsOnUcs) {
    OdGeMatrix3d ucs;
    if (yxdbUcsMatrix(ucs, nullptr) != RTNORM) return draw(pDrawer, pWd);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) key.ucs[4 * r + c] = ucs.entry[r][c];
    key.hasUcs = true;
  }
  return m_keptDrawing.draw(pWd, key, polylineWidth, draw, pDrawer, !objectId().isNull());
}
