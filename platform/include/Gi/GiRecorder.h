// A draw context that records every primitive, with a copy of the traits in force when it was
// emitted, for tests and for anything that wants to inspect what a drawable draws.
//
//   OdGiRecorder rec;
//   pEntity->worldDraw(rec.worldDraw());
//   ASSERT_EQ(rec.count(OdGiRecord::kPline), 1u);
//   const OdGiRecord& pl = *rec.ofKind(OdGiRecord::kPline)[0];
//   EXPECT_EQ(pl.traits.color, 1);  EXPECT_DOUBLE_EQ(pl.startWidths[0], 2.0);
#pragma once

#include <string>
#include <vector>

#include "Gi/GiBaseContext.h"
#include "OdString.h"

struct OdGiRecord {
  enum Kind { kCircle, kCircularArc, kPolyline, kPolygon, kPolyPolygon, kPline, kText };

  Kind kind = kPolyline;
  OdGiTraitsData traits;          // the traits in force when the primitive was emitted
  bool fromViewportDraw = false;  // emitted through the viewport-draw context

  // kCircle, kCircularArc: centre, radius, normal; arcs also start vector, sweep, arc type.
  OdGePoint3d center;
  double radius = 0.0;
  OdGeVector3d normal = OdGeVector3d(0, 0, 1);
  OdGeVector3d startVector;
  double sweepAngle = 0.0;
  OdGiArcType arcType = kOdGiArcSimple;

  // kPolyline, kPolygon: the points. kPolyPolygon: all loops' points one after the other, with
  // loopSizes. kPline: the vertices in world coordinates (from the polyline's plane).
  std::vector<OdGePoint3d> points;
  std::vector<int> loopSizes;
  bool hasNormal = false;  // kPolyline: whether a normal was passed (then in normal)
  OdGsMarker baseSubEntMarker = -1;

  // kPline: per-vertex bulge and widths in force, the flags, and the range drawn.
  std::vector<double> bulges;
  std::vector<double> startWidths;
  std::vector<double> endWidths;
  std::vector<OdGePoint2d> points2d;  // the vertices in the polyline's plane
  bool closed = false;
  double constantWidth = 0.0;
  double elevation = 0.0;
  double thickness = 0.0;
  OdUInt32 fromIndex = 0;
  OdUInt32 numSegs = 0;

  // kText: position and normal (above), baseline direction, size, width factor, slant, text.
  OdGePoint3d position;
  OdGeVector3d direction;
  double height = 0.0;
  double widthFactor = 1.0;
  double oblique = 0.0;
  OdString text;

  // Number of segments a pline or polyline record draws.
  unsigned segmentCount() const;
  // The loop at index i of a kPolyPolygon record.
  std::vector<OdGePoint3d> loop(int i) const;
  static const char* kindName(Kind kind);
  // One line describing the record, for failure messages.
  std::string describe() const;
};

class OdGiRecorder : public OdGiBaseContext {
 public:
  explicit OdGiRecorder(const OdGiViewParams& view = OdGiViewParams());

  const std::vector<OdGiRecord>& records() const { return m_records; }
  size_t size() const { return m_records.size(); }
  bool empty() const { return m_records.empty(); }
  const OdGiRecord& operator[](size_t i) const { return m_records.at(i); }
  const OdGiRecord& last() const { return m_records.back(); }
  void clear() { m_records.clear(); }

  // The records of one kind, in the order they were emitted.
  std::vector<const OdGiRecord*> ofKind(OdGiRecord::Kind kind) const;
  size_t count(OdGiRecord::Kind kind) const;
  // All records, one per line.
  std::string describe() const;

  void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) override;
  using OdGiBaseContext::circle;
  void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                   const OdGeVector3d& startVector, double sweepAngle,
                   OdGiArcType arcType = kOdGiArcSimple) override;
  using OdGiBaseContext::circularArc;
  void polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList, const OdGeVector3d* pNormal = 0,
                OdGsMarker baseSubEntMarker = -1) override;
  void polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) override;
  void polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                   const OdGePoint3d* pVertexList) override;
  void pline(const OdGiPolyline& polyline, OdUInt32 fromIndex = 0, OdUInt32 numSegs = 0) override;
  void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
            double height, double width, double oblique, const OdString& msg) override;

 private:
  OdGiRecord& add(OdGiRecord::Kind kind);
  std::vector<OdGiRecord> m_records;
};
