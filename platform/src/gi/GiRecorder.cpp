// The recording draw context.
#include "Gi/GiRecorder.h"

#include <cstdio>

#include "Gi/GiPolyline.h"
#include "GiMath.h"

// Keeps every draw call as a record that can be counted, filtered by kind or printed as text. Each
// drawing method calls add(), which appends a record stamped with the traits in force, and then
// fills in the fields of its kind; the queries only read that list. A polyline is stored whole
// along with the range asked for, and the range is worked out here when the number of segments is
// wanted.
unsigned OdGiRecord::segmentCount() const {
  if (kind == kPline) {
    const unsigned n = static_cast<unsigned>(points2d.size());
    if (n < 2) return 0;
    const unsigned total = closed ? n : n - 1;
    if (fromIndex >= total) return 0;
    const unsigned avail = total - fromIndex;
    // For 5 closed vertices drawn from 3, two segments remain: a request of 0 or 9 gives 2, a
    // request of 1 gives 1.
    return numSegs == 0 || numSegs > avail ? avail : numSegs;
  }
  if (kind == kPolyline) return points.size() < 2 ? 0u : static_cast<unsigned>(points.size() - 1);
  // The closing edge counts too, so there are as many edges as points.
  if (kind == kPolygon) return static_cast<unsigned>(points.size());
  return 0;
}

// The loops lie end to end in points, so the start is the sum of the sizes before it: with sizes
// 4, 0 and 3, loop 2 starts at point 4. An index outside the list gives an empty result. The sizes
// must not be negative, which polyPolygon() ensures.
std::vector<OdGePoint3d> OdGiRecord::loop(int i) const {
  std::vector<OdGePoint3d> out;
  size_t start = 0;
  for (int k = 0; k < static_cast<int>(loopSizes.size()); ++k) {
    const size_t n = static_cast<size_t>(loopSizes[k]);
    if (k == i) {
      out.assign(points.begin() + static_cast<long>(start),
                 points.begin() + static_cast<long>(start + n));
      break;
    }
    start += n;
  }
  return out;
}

const char* OdGiRecord::kindName(Kind kind) {
  switch (kind) {
    case kCircle:
      return "circle";
    case kCircularArc:
      return "circularArc";
    case kPolyline:
      return "polyline";
    case kPolygon:
      return "polygon";
    case kPolyPolygon:
      return "polyPolygon";
    case kPline:
      return "pline";
    case kText:
      return "text";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}

std::string OdGiRecord::describe() const {
  char buf[256];
  std::string s = kindName(kind);
  std::snprintf(buf, sizeof buf, " color=%u fill=%d lw=%d marker=%ld flags=%u%s",
                static_cast<unsigned>(traits.color), static_cast<int>(traits.fillType),
                static_cast<int>(traits.lineWeight), static_cast<long>(traits.selectionMarker),
                static_cast<unsigned>(traits.drawFlags), fromViewportDraw ? " (viewport)" : "");
  s += buf;
  switch (kind) {
    case kCircle:
    case kCircularArc:
      std::snprintf(buf, sizeof buf, " center=(%g,%g,%g) r=%g sweep=%g", center.x, center.y,
                    center.z, radius, sweepAngle);
      s += buf;
      break;
    case kText:
      std::snprintf(buf, sizeof buf, " at=(%g,%g,%g) h=%g \"", position.x, position.y, position.z,
                    height);
      s += buf;
      // Appended directly instead of through buf, whose 256 bytes would cut off a long text.
      s += text.toUtf8();
      s += "\"";
      break;
    case kPline:
      for (size_t i = 0; i < points2d.size(); ++i) {
        // Relies on the bulge and width lists being as long as points2d; pline() adds one entry to
        // each per vertex.
        std::snprintf(buf, sizeof buf, " (%g,%g b=%g w=%g/%g)", points2d[i].x, points2d[i].y,
                      bulges[i], startWidths[i], endWidths[i]);
        s += buf;
      }
      if (closed) s += " closed";
      break;
    default:
      for (const OdGePoint3d& p : points) {
        std::snprintf(buf, sizeof buf, " (%g,%g,%g)", p.x, p.y, p.z);
        s += buf;
      }
      break;
  }
  return s;
}

OdGiRecorder::OdGiRecorder(const OdGiViewParams& view) : OdGiBaseContext(view) {}

// The pointers lead into the recorder's own list, in drawing order, and must not be used after the
// records are gone.
std::vector<const OdGiRecord*> OdGiRecorder::ofKind(OdGiRecord::Kind kind) const {
  std::vector<const OdGiRecord*> out;
  for (const OdGiRecord& r : m_records)
    if (r.kind == kind) out.push_back(&r);
  return out;
}

size_t OdGiRecorder::count(OdGiRecord::Kind kind) const {
  size_t n = 0;
  for (const OdGiRecord& r : m_records)
    if (r.kind == kind) ++n;
  return n;
}

std::string OdGiRecorder::describe() const {
  std::string s;
  for (const OdGiRecord& r : m_records) {
    s += r.describe();
    s += '\n';
  }
  return s;
}

// Reads the traits at the time of the call, so later changes to them show up only in later
// records. The caller fills in the returned reference at once, before anything else is added.
OdGiRecord& OdGiRecorder::add(OdGiRecord::Kind kind) {
  m_records.emplace_back();
  OdGiRecord& r = m_records.back();
  r.kind = kind;
  r.traits = traits().data();
  r.fromViewportDraw = emittingFromViewport();
  return r;
}

void OdGiRecorder::circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) {
  OdGiRecord& r = add(OdGiRecord::kCircle);
  r.center = center;
  r.radius = radius;
  r.normal = normal;
}

void OdGiRecorder::circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                               const OdGeVector3d& startVector, double sweepAngle,
                               OdGiArcType arcType) {
  OdGiRecord& r = add(OdGiRecord::kCircularArc);
  r.center = center;
  r.radius = radius;
  r.normal = normal;
  r.startVector = startVector;
  r.sweepAngle = sweepAngle;
  r.arcType = arcType;
}

// A call without usable points is still recorded, with an empty list, so that the number of
// records matches the number of calls.
void OdGiRecorder::polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList,
                            const OdGeVector3d* pNormal, OdGsMarker baseSubEntMarker) {
  OdGiRecord& r = add(OdGiRecord::kPolyline);
  if (nbPoints > 0 && pVertexList) r.points.assign(pVertexList, pVertexList + nbPoints);
  // Tells a call without a normal apart from one that passed a normal equal to the record's
  // initial value.
  r.hasNormal = pNormal != nullptr;
  if (pNormal) r.normal = *pNormal;
  r.baseSubEntMarker = baseSubEntMarker;
}

void OdGiRecorder::polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  OdGiRecord& r = add(OdGiRecord::kPolygon);
  if (nbPoints > 0 && pVertexList) r.points.assign(pVertexList, pVertexList + nbPoints);
}

void OdGiRecorder::polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                               const OdGePoint3d* pVertexList) {
  OdGiRecord& r = add(OdGiRecord::kPolyPolygon);
  // The record has already been added, so a rejected call remains visible as one without loops.
  if (numLoops <= 0 || !pLoopSizes || !pVertexList) return;
  size_t total = 0;
  for (OdInt32 i = 0; i < numLoops; ++i) total += pLoopSizes[i] > 0 ? size_t(pLoopSizes[i]) : 0;
  r.loopSizes.reserve(static_cast<size_t>(numLoops));
  r.points.reserve(total);
  size_t k = 0;
  for (OdInt32 i = 0; i < numLoops; ++i) {
    // A negative size becomes an empty loop instead of being dropped, which keeps loop numbers the
    // same as the caller's. For sizes 4, -1 and 3, the stored sizes are 4, 0 and 3, with 7 points.
    const OdInt32 n = pLoopSizes[i] > 0 ? pLoopSizes[i] : 0;
    r.loopSizes.push_back(n);
    r.points.insert(r.points.end(), pVertexList + k, pVertexList + k + static_cast<size_t>(n));
    k += static_cast<size_t>(n);
  }
}

// Stores all vertices whatever the range; fromIndex and numSegs are kept as given, even when out
// of range, and segmentCount() interprets them.
void OdGiRecorder::pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) {
  OdGiRecord& r = add(OdGiRecord::kPline);
  const unsigned n = pl.numVerts();
  r.points2d.reserve(n);
  r.points.reserve(n);
  r.bulges.reserve(n);
  r.startWidths.reserve(n);
  r.endWidths.reserve(n);
  r.normal = pl.normal();
  r.elevation = pl.elevation();
  r.thickness = pl.thickness();
  r.closed = pl.isClosed();
  r.constantWidth = pl.getConstantWidth();
  r.fromIndex = fromIndex;
  r.numSegs = numSegs;
  r.points2d.reserve(n);
  r.points.reserve(n);
  r.bulges.reserve(n);
  r.startWidths.reserve(n);
  r.endWidths.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    OdGePoint2d p;
    pl.getPointAt(i, p);
    double sw = 0, ew = 0;
    pl.getWidthsAt(i, sw, ew);
    r.points2d.push_back(p);
    // Uses the record's normal and elevation, so both have to be set before this loop. The plane
    // coordinates stay in points2d, at the same index as the world point.
    r.points.push_back(odgi::planeToWorld(r.normal, r.elevation, p.x, p.y));
    r.bulges.push_back(pl.getBulgeAt(i));
    r.startWidths.push_back(sw);
    r.endWidths.push_back(ew);
  }
}

void OdGiRecorder::text(const OdGePoint3d& position, const OdGeVector3d& normal,
                        const OdGeVector3d& direction, double height, double width, double oblique,
                        const OdString& msg) {
  OdGiRecord& r = add(OdGiRecord::kText);
  r.position = position;
  r.normal = normal;
  r.direction = direction;
  r.height = height;
  r.widthFactor = width;
  r.oblique = oblique;
  r.text = msg;
}
