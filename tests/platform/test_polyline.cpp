// Lightweight polyline: vertices, widths, bulges, extents, the curve interface, drawing and
// transformation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "DbPolyline.h"
#include "Ge/GePlane.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "OdHeap.h"

namespace {

// Checks a polyline in two ways: single tests with worked geometry, and two parameterised suites
// fed from case tables. Each test builds its polyline, mostly through makePolyline, then reads the
// result back as extents, points, widths, recorded drawing or status codes. The extents suite
// compares world boxes with hand-computed ones. The vertex-edit suite replays a list of edits on a
// polyline and on a plain vector side by side, comparing the two, and a clone as well, after each
// step. Two further tests count live heap blocks around a scope, so the polylines must be released
// before the second count.
const double kPi = 3.14159265358979323846;

// Bulges pair with points by position, and once the list runs out the remaining vertices get 0, a
// straight segment. A bulge belongs to the segment that starts at its vertex, so {0.0, 1.0} on
// three points makes a line and then a half circle.
OdDbPolylinePtr makePolyline(std::initializer_list<OdGePoint2d> pts,
                             std::initializer_list<double> bulges = {}, bool closed = false) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  unsigned i = 0;
  auto b = bulges.begin();
  for (const OdGePoint2d& p : pts) {
    pl->addVertexAt(i++, p, b != bulges.end() ? *b++ : 0.0);
  }
  pl->setClosed(closed);
  return pl;
}

// The tolerance applies to each coordinate on its own, not to the distance. A mismatch is recorded
// without ending the calling test, and is reported at these lines rather than at the call.
void expectPointNear(const OdGePoint3d& a, const OdGePoint3d& b, double eps = 1e-9) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Points and bulges are in the polyline's plane, min and max in world space. The bulge list may be
// shorter than the points; the test fills the gap with 0.
struct ExtentsCase {
  const char* name;
  std::vector<OdGePoint2d> pts;
  std::vector<double> bulges;
  bool closed;
  OdGePoint3d min, max;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const ExtentsCase& c, std::ostream* os) {
  *os << c.name;
}

// Adds nothing to the base class; it only ties the parameter type to the suite name that TEST_P
// and the instantiation share.
class PolylineExtents : public ::testing::TestWithParam<ExtentsCase> {};

TEST_P(PolylineExtents, IncludeBulgeArcs) {
  const ExtentsCase& c = GetParam();
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  for (size_t i = 0; i < c.pts.size(); ++i)
    pl->addVertexAt(static_cast<unsigned>(i), c.pts[i], i < c.bulges.size() ? c.bulges[i] : 0.0);
  pl->setClosed(c.closed);
  OdDbExtents ext;
  ASSERT_EQ(pl->getGeomExtents(ext), eOk);
  expectPointNear(ext.minPoint(), c.min);
  expectPointNear(ext.maxPoint(), c.max);
}

// A bulge is the tangent of a quarter of the arc's angle, positive for a counter-clockwise arc: 90
// degrees gives tan(22.5 deg), about 0.414, and a half circle gives 1.
const double kQuarter = std::tan(kPi / 8);  // bulge of a 90 degree arc

// For the 270 degree arc, the chord of 10 gives a radius of 10 / (2 sin 135 deg) = 5 sqrt(2),
// about 7.07, and a centre at (5, -5). It therefore spans x from -2.07 to 12.07 and goes down to y
// = -12.07. The circle's top at y = 2.07 falls in the missing quarter, so the maximum y stays at
// the chord, 0. Case names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolylineExtents,
    ::testing::Values(
        ExtentsCase{
            "StraightSegments", {{0, 0}, {10, 0}, {10, 5}}, {}, false, {0, 0, 0}, {10, 5, 0}},
        // Counter-clockwise half circle from (0,0) to (10,0): it dips below the chord.
        ExtentsCase{"HalfCircleBelow", {{0, 0}, {10, 0}}, {1.0}, false, {0, -5, 0}, {10, 0, 0}},
        ExtentsCase{"HalfCircleAbove", {{0, 0}, {10, 0}}, {-1.0}, false, {0, 0, 0}, {10, 5, 0}},
        // A 270 degree arc (bulge tan(67.5 deg)) reaches past both ends of its chord.
        ExtentsCase{"ThreeQuarterArc",
                    {{0, 0}, {10, 0}},
                    {std::tan(3 * kPi / 8)},
                    false,
                    {5 - 5 * std::sqrt(2.0), -5 - 5 * std::sqrt(2.0), 0},
                    {5 + 5 * std::sqrt(2.0), 0, 0}},
        // A quarter arc whose extreme lies at an end point adds nothing beyond the vertices.
        ExtentsCase{
            "QuarterArcAtEnds", {{10, 0}, {0, 10}}, {kQuarter}, false, {0, 0, 0}, {10, 10, 0}},
        // The closing segment of a closed polyline carries the last vertex's bulge.
        ExtentsCase{"ClosingSegmentBulge",
                    {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                    {0, 0, 0, 1.0},
                    true,
                    {-5, 0, 0},
                    {10, 10, 0}},
        // On an open polyline the last bulge shapes nothing.
        ExtentsCase{"OpenLastBulgeIgnored",
                    {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                    {0, 0, 0, 1.0},
                    false,
                    {0, 0, 0},
                    {10, 10, 0}}),
    [](const ::testing::TestParamInfo<ExtentsCase>& i) { return std::string(i.param.name); });

TEST(Polyline, NoVerticesHaveNoExtents) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  OdDbExtents ext;
  // With no vertices the call reports a status instead of returning a box at the origin, and the
  // caller's extents stay invalid.
  EXPECT_EQ(pl->getGeomExtents(ext), eInvalidExtents);
  EXPECT_FALSE(ext.isValidExtents());
}

TEST(Polyline, ExtentsFollowElevation) {
  OdDbPolylinePtr pl = makePolyline({{1, 2}, {3, 4}});
  pl->setElevation(5.0);
  OdDbExtents ext;
  ASSERT_EQ(pl->getGeomExtents(ext), eOk);
  expectPointNear(ext.minPoint(), OdGePoint3d(1, 2, 5));
  expectPointNear(ext.maxPoint(), OdGePoint3d(3, 4, 5));
}

TEST(Polyline, VerticesInsertAndAppend) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  pl->addVertexAt(0, OdGePoint2d(1, 1));
  // Inserting at 0 again pushes (1,1) to index 1, so after the append each vertex's x equals its
  // index, which is what the loop relies on.
  pl->addVertexAt(0, OdGePoint2d(0, 0));
  pl->addVertexAt(7, OdGePoint2d(2, 2));  // past the end: appended
  ASSERT_EQ(pl->numVerts(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    OdGePoint2d p;
    pl->getPointAt(i, p);
    EXPECT_EQ(p.x, double(i));
  }
  OdGePoint3d p3;
  // Three vertices make 2 the last valid index. Reading a 3D point past it throws, while removing
  // past the end returns a status and leaves the vertices alone.
  EXPECT_THROW(pl->getPointAt(3, p3), OdError);
  EXPECT_EQ(pl->removeVertexAt(5), eInvalidInput);
  EXPECT_EQ(pl->removeVertexAt(1), eOk);
  EXPECT_EQ(pl->numVerts(), 2u);
}

TEST(Polyline, WidthsFollowConstantWidthUnlessSet) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  pl->setConstantWidth(2.0);
  // A width of -1 marks the vertex as having none of its own, so it reads back the constant width,
  // here 2.
  pl->addVertexAt(0, OdGePoint2d(0, 0), 0.0, -1, -1);
  pl->addVertexAt(1, OdGePoint2d(10, 0), 0.0, -1, -1);
  pl->addVertexAt(2, OdGePoint2d(20, 0), 0.0, 4.0, 0.0);
  double s, e;
  pl->getWidthsAt(0, s, e);
  EXPECT_EQ(s, 2.0);
  EXPECT_EQ(e, 2.0);
  pl->getWidthsAt(2, s, e);
  EXPECT_EQ(s, 4.0);
  EXPECT_EQ(e, 0.0);
  EXPECT_TRUE(pl->hasWidth());
  // A new constant width overrides the vertex's own widths.
  pl->setConstantWidth(0.0);
  pl->getWidthsAt(2, s, e);
  EXPECT_EQ(s, 0.0);
  EXPECT_FALSE(pl->hasWidth());
  // Widths set after the constant width win again for that vertex, so the order of the two calls
  // decides which one holds.
  pl->setWidthsAt(0, 3.0, 0.0);
  pl->getWidthsAt(0, s, e);
  EXPECT_EQ(s, 3.0);
  EXPECT_EQ(e, 0.0);
}

TEST(Polyline, DrawsAsOnePlineWithWidthsAndBulges) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  pl->setConstantWidth(1.5);
  // This vertex is given no widths and so draws with the constant 1.5, while vertex 1 gets its own
  // 3 to 0 taper below.
  pl->addVertexAt(0, OdGePoint2d(0, 0), 0.5);
  pl->addVertexAt(1, OdGePoint2d(10, 0));
  pl->setWidthsAt(1, 3.0, 0.0);
  pl->addVertexAt(2, OdGePoint2d(10, 10));
  pl->setClosed(true);
  OdGiRecorder rec;
  // The colour is set on the recorder before drawing because worldDraw is called directly on the
  // polyline; the record must carry the traits in force at that moment.
  rec.traits().setColor(3);
  EXPECT_TRUE(pl->worldDraw(rec.worldDraw()));
  ASSERT_EQ(rec.size(), 1u) << rec.describe();
  const OdGiRecord& r = rec[0];
  ASSERT_EQ(r.kind, OdGiRecord::kPline);
  EXPECT_EQ(r.traits.color, 3);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.bulges[0], 0.5);
  EXPECT_EQ(r.startWidths[0], 1.5);
  EXPECT_EQ(r.startWidths[1], 3.0);
  EXPECT_EQ(r.endWidths[1], 0.0);
  EXPECT_TRUE(r.closed);
  // Closing adds a segment without repeating the first point: three points, three segments.
  EXPECT_EQ(r.segmentCount(), 3u);
}

TEST(Polyline, EmptyPolylineDrawsNothing) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  OdGiRecorder rec;
  // Only the empty recording is checked here; the return value is left open.
  pl->worldDraw(rec.worldDraw());
  EXPECT_TRUE(rec.empty());
}

TEST(Polyline, CurveParametersAndDistances) {
  // A 10-unit line, then a half circle of radius 5 (length 5 pi).
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}, {10, 10}}, {0.0, 1.0});
  // The parameter counts segments: vertex i lies at parameter i, and the fraction is the share of
  // the segment travelled. Three open vertices thus end at 2, and 1.5 is halfway round the half
  // circle, at length 10 + 2.5 pi.
  double endParam = 0;
  ASSERT_EQ(pl->getEndParam(endParam), eOk);
  EXPECT_EQ(endParam, 2.0);
  const double total = 10 + 5 * kPi;
  EXPECT_NEAR(pl->length(), total, 1e-12);
  double d = 0;
  ASSERT_EQ(pl->getDistAtParam(1.5, d), eOk);
  EXPECT_NEAR(d, 10 + 2.5 * kPi, 1e-12);
  OdGePoint3d p;
  ASSERT_EQ(pl->getPointAtParam(1.5, p), eOk);
  // The arc from (10,0) to (10,10) has its centre at (10,5) and radius 5, so its middle is (15,5).
  expectPointNear(p, OdGePoint3d(15, 5, 0));  // counter-clockwise: the arc bulges to the right
  double param = 0;
  ASSERT_EQ(pl->getParamAtDist(10 + 2.5 * kPi, param), eOk);
  EXPECT_NEAR(param, 1.5, 1e-12);
  ASSERT_EQ(pl->getParamAtPoint(OdGePoint3d(15, 5, 0), param), eOk);
  EXPECT_NEAR(param, 1.5, 1e-9);
  // A point off the curve is refused, not snapped to the nearest place on it. Distances past the
  // end are refused too, yet the exact total length still gives the last vertex.
  EXPECT_EQ(pl->getParamAtPoint(OdGePoint3d(3, 3, 0), param), eInvalidInput);
  EXPECT_EQ(pl->getPointAtDist(total * 1.01, p), eInvalidInput);
  ASSERT_EQ(pl->getPointAtDist(total, p), eOk);
  expectPointNear(p, OdGePoint3d(10, 10, 0));
}

TEST(Polyline, AreaCountsBulgedSides) {
  // Square 10 x 10 with a half-disc of radius 5 bulging out of its left side.
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0, 0, 1.0}, true);
  // The left side runs down from (0,10) to (0,0), so its counter-clockwise arc lies outside the
  // square and adds pi * 25 / 2 = 12.5 pi.
  double a = 0;
  ASSERT_EQ(pl->getArea(a), eOk);
  EXPECT_NEAR(a, 100 + 12.5 * kPi, 1e-9);
}

TEST(Polyline, RotationMovesExtentsAndKeepsArcs) {
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}}, {1.0});
  // The width of 2 does not widen the box expected below: extents follow the centre line.
  pl->setConstantWidth(2.0);
  // A quarter turn sends (x, y) to (-y, x), so the end (10,0) goes to (0,10) and the arc's lowest
  // point (5,-5) to (5,5). That gives the box from (0,0) to (5,10).
  ASSERT_EQ(pl->transformBy(OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis)), eOk);
  OdDbExtents ext;
  ASSERT_EQ(pl->getGeomExtents(ext), eOk);
  expectPointNear(ext.minPoint(), OdGePoint3d(0, 0, 0));
  expectPointNear(ext.maxPoint(), OdGePoint3d(5, 10, 0));
  EXPECT_EQ(pl->getConstantWidth(), 2.0);
}

TEST(Polyline, ScalingScalesWidths) {
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}});
  pl->setWidthsAt(0, 1.0, 3.0);
  ASSERT_EQ(pl->transformBy(OdGeMatrix3d::scaling(2.0)), eOk);
  double s, e;
  pl->getWidthsAt(0, s, e);
  EXPECT_DOUBLE_EQ(s, 2.0);
  EXPECT_DOUBLE_EQ(e, 6.0);
}

TEST(Polyline, MirrorKeepsTheSameArcOnTheOtherSide) {
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}}, {1.0});  // dips to y = -5
  // Mirroring turns the sense of the arc round. Keeping the old sense in the same plane would put
  // the arc back below the chord, which the extents and the midpoint (5,5) both rule out.
  ASSERT_EQ(pl->transformBy(OdGeMatrix3d::mirroring(OdGePlane::kZXPlane)), eOk);
  OdDbExtents ext;
  ASSERT_EQ(pl->getGeomExtents(ext), eOk);
  expectPointNear(ext.minPoint(), OdGePoint3d(0, 0, 0));
  expectPointNear(ext.maxPoint(), OdGePoint3d(10, 5, 0));
  OdGePoint3d mid;
  ASSERT_EQ(pl->getPointAtParam(0.5, mid), eOk);
  expectPointNear(mid, OdGePoint3d(5, 5, 0));
}

TEST(Polyline, NonUniformScalingOfArcsIsRefused) {
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}}, {1.0});
  OdGeMatrix3d m;
  // Doubling x alone would turn the circular arc into an ellipse, which a bulge cannot express.
  m(0, 0) = 2.0;
  EXPECT_EQ(pl->transformBy(m), eNotApplicable);
  OdDbExtents ext;
  ASSERT_EQ(pl->getGeomExtents(ext), eOk);
  // A refused transformation must not leave the vertices half changed: the end stays at x = 10
  // instead of 20.
  expectPointNear(ext.maxPoint(), OdGePoint3d(10, 0, 0));  // unchanged
  // Without arcs or widths any affine map is fine.
  OdDbPolylinePtr straight = makePolyline({{0, 0}, {10, 5}});
  ASSERT_EQ(straight->transformBy(m), eOk);
  OdGePoint3d p;
  straight->getPointAt(1, p);
  expectPointNear(p, OdGePoint3d(20, 5, 0));
}

TEST(Polyline, GripPointsAreVerticesAndMoveByIndex) {
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}, {10, 10}});
  pl->setElevation(2.0);
  OdGePoint3dArray grips;
  OdIntArray osnapModes, geomIds;
  ASSERT_EQ(pl->getGripPoints(grips, osnapModes, geomIds), eOk);
  ASSERT_EQ(grips.size(), 3u);
  // Grips are world points, so the elevation shows up as z.
  expectPointNear(grips[2], OdGePoint3d(10, 10, 2));
  OdIntArray idx;
  idx.append(1);
  idx.append(9);  // ignored
  // Index 9 has no vertex; it is skipped without failing the call, and vertex 1 still moves from
  // (10,0) to (11,2).
  ASSERT_EQ(pl->moveGripPointsAt(idx, OdGeVector3d(1, 2, 0)), eOk);
  OdGePoint2d p;
  pl->getPointAt(1, p);
  EXPECT_EQ(p.x, 11.0);
  EXPECT_EQ(p.y, 2.0);
}

TEST(Polyline, TiltedPlaneMapsVerticesToWorld) {
  OdDbPolylinePtr pl = makePolyline({{1, 0}, {0, 1}});
  // Changing the normal keeps the stored 2D coordinates and reinterprets them in the new plane.
  // The zero vector is refused, and the points read afterwards still use the +X plane.
  ASSERT_EQ(pl->setNormal(OdGeVector3d(1, 0, 0)), eOk);
  EXPECT_EQ(pl->setNormal(OdGeVector3d(0, 0, 0)), eInvalidInput);
  OdGePoint3d p;
  pl->getPointAt(0, p);
  // Plane of normal +X: its x axis is Wz x N = +Y, its y axis N x Ax = +Z.
  expectPointNear(p, OdGePoint3d(0, 1, 0));
  pl->getPointAt(1, p);
  expectPointNear(p, OdGePoint3d(0, 0, 1));
}

TEST(Polyline, CloneKeepsEverything) {
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}, {10, 10}}, {0.25, -0.5, 0}, true);
  pl->setWidthsAt(1, 1.0, 2.0);
  pl->setElevation(3.0);
  OdDbPolylinePtr copy = OdDbPolyline::cast(pl->clone().get());
  // Stops the test here if the cast gave nothing, since the lines below dereference the copy.
  ASSERT_FALSE(copy.isNull());
  ASSERT_EQ(copy->numVerts(), 3u);
  EXPECT_EQ(copy->getBulgeAt(1), -0.5);
  double s, e;
  copy->getWidthsAt(1, s, e);
  EXPECT_EQ(e, 2.0);
  EXPECT_TRUE(copy->isClosed());
  EXPECT_EQ(copy->elevation(), 3.0);
}

TEST(Polyline, TemporaryPolylinesAreFreed) {
  // Start the platform first: its class registry lives on the same heap.
  ASSERT_NE(OdDbPolyline::desc(), nullptr);
  const long before = odrxLiveBlockCount();
  {
    // The inner block ends the lives of both the polyline and the recorder before the second
    // count; anything still held there would look like a leak.
    OdDbPolylinePtr pl = makePolyline({{0, 0}, {10, 0}, {10, 10}}, {0.5});
    OdGiRecorder rec;
    pl->worldDraw(rec.worldDraw());
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

// Vertices live inside the polyline up to a few of them and on the heap beyond: inserting,
// removing, resetting and copying across that boundary keep every vertex, in order, with its
// bulge, widths and identifier.
struct VertexEdit {
  enum Kind { kAdd, kRemove, kReset } kind;
  unsigned index;  // kAdd: insert before; kRemove: the vertex; kReset: the vertices kept
};

// The edits run in order on one polyline, so each index refers to the vertices left by the edits
// before it.
struct VertexEditCase {
  const char* name;
  std::vector<VertexEdit> edits;
};

// The test framework finds this by argument-dependent lookup, so it has to stay in the same
// namespace as the type.
void PrintTo(const VertexEditCase& c, std::ostream* os) {
  *os << c.name;
}

class PolylineVertexEdits : public ::testing::TestWithParam<VertexEditCase> {};

// A vertex whose every field tells which one it is.
struct ModelVertex {
  // Tags start at 1, so no field equals a default of zero. Tag 3 stands for the point (3,-3),
  // bulge 0.03, widths 3.5 and 3.25 and identifier 3. The opposite signs expose swapped
  // coordinates, and the unequal widths expose a swapped start and end.
  int tag;
  OdGePoint2d point() const { return OdGePoint2d(tag, -tag); }
  double bulge() const { return tag * 0.01; }
  double startWidth() const { return tag + 0.5; }
  double endWidth() const { return tag + 0.25; }
};

::testing::AssertionResult holds(const OdDbPolyline* pl, const std::vector<ModelVertex>& model) {
  // Comparing the counts first keeps every index of the loop valid on both sides.
  if (pl->numVerts() != model.size())
    return ::testing::AssertionFailure()
           << pl->numVerts() << " vertices, expected " << model.size();
  for (unsigned i = 0; i < model.size(); ++i) {
    const ModelVertex& m = model[i];
    OdGePoint2d p;
    pl->getPointAt(i, p);
    double s = 0, e = 0;
    pl->getWidthsAt(i, s, e);
    // Exact comparison is right here: the values are only stored and moved, never computed with,
    // so a difference means a wrong or damaged vertex.
    if (!(p == m.point()) || pl->getBulgeAt(i) != m.bulge() || s != m.startWidth() ||
        e != m.endWidth() || pl->getVertexIdentifierAt(i) != m.tag)
      return ::testing::AssertionFailure() << "vertex " << i << " is not vertex " << m.tag;
  }
  return ::testing::AssertionSuccess();
}

// The vector is the reference: each edit is applied to it and to the polyline alike. A failed step
// ends the case, because later indices would no longer mean the same vertices.
TEST_P(PolylineVertexEdits, KeepEveryVertexInOrder) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  std::vector<ModelVertex> model;
  int nextTag = 1;
  for (size_t step = 0; step < GetParam().edits.size(); ++step) {
    const VertexEdit& e = GetParam().edits[step];
    if (e.kind == VertexEdit::kAdd) {
      const ModelVertex v{nextTag++};
      pl->addVertexAt(e.index, v.point(), v.bulge(), v.startWidth(), v.endWidth(), v.tag);
      // Clamping mirrors how the polyline appends when the index is past the end: add(99) on seven
      // vertices lands at position 7.
      model.insert(model.begin() + std::min<size_t>(e.index, model.size()), v);
    } else if (e.kind == VertexEdit::kRemove) {
      ASSERT_EQ(pl->removeVertexAt(e.index), eOk) << "step " << step;
      // erase does not check its position, so the case lists may only remove indices that exist at
      // that step.
      model.erase(model.begin() + e.index);
    } else {
      pl->reset(true, e.index);
      // Asking to keep more than there are changes nothing: keep(7) on two vertices leaves two. An
      // unguarded resize would grow the model with blank vertices.
      if (e.index < model.size()) model.resize(e.index);
    }
    ASSERT_TRUE(holds(pl.get(), model)) << "after step " << step;
    // Cloning after each step tests copying at every size the case passes through, not just at the
    // final one.
    OdDbPolylinePtr copy = OdDbPolyline::cast(pl->clone().get());
    ASSERT_TRUE(holds(copy.get(), model)) << "copy after step " << step;
  }
}

// These three helpers only describe an edit, which keeps the case lists short; the test body
// carries it out.
const VertexEdit add(unsigned at) {
  return {VertexEdit::kAdd, at};
}
const VertexEdit removeAt(unsigned at) {
  return {VertexEdit::kRemove, at};
}
const VertexEdit keep(unsigned n) {
  return {VertexEdit::kReset, n};
}

// Tags make the lists traceable. In remove_back_below_the_boundary, tags 1 to 6 lose the first and
// the last, leaving 2 3 4 5, then shrink to 2 4 5, 4 5, 4 and none. In
// reset_to_fewer_from_the_heap, seven vertices are cut to 1 2 3, and the two adds give 9 1 2 3 8
// before everything is dropped and one is added anew.
INSTANTIATE_TEST_SUITE_P(
    Edits, PolylineVertexEdits,
    ::testing::Values(
        VertexEditCase{"append_past_the_inline_room",
                       {add(0), add(1), add(2), add(3), add(4), add(5), add(9), add(99)}},
        VertexEditCase{"insert_at_the_front_across_the_boundary",
                       {add(0), add(0), add(0), add(0), add(0), add(0)}},
        VertexEditCase{"insert_in_the_middle_across_the_boundary",
                       {add(0), add(1), add(1), add(2), add(2), add(3), add(1)}},
        VertexEditCase{"remove_back_below_the_boundary",
                       {add(0), add(1), add(2), add(3), add(4), add(5), removeAt(0), removeAt(4),
                        removeAt(1), removeAt(0), removeAt(1), removeAt(0)}},
        VertexEditCase{"grow_again_after_shrinking",
                       {add(0), add(1), add(2), add(3), add(4), removeAt(2), removeAt(2), add(1),
                        add(4), add(0), add(2)}},
        VertexEditCase{"reset_to_fewer_from_the_heap",
                       {add(0), add(1), add(2), add(3), add(4), add(5), add(6), keep(5), keep(3),
                        add(3), add(0), keep(0), add(0)}},
        VertexEditCase{"reset_to_more_keeps_all", {add(0), add(1), keep(7), add(2)}}),
    [](const ::testing::TestParamInfo<VertexEditCase>& info) {
      return std::string(info.param.name);
    });

TEST(Polyline, ResetWithoutReuseDropsEveryVertex) {
  OdDbPolylinePtr pl = makePolyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
  // The count of 3 has no effect when the first argument is false, unlike reset(true, 3), which
  // would keep three vertices. The polyline must remain usable afterwards.
  pl->reset(false, 3);
  EXPECT_EQ(pl->numVerts(), 0u);
  pl->addVertexAt(0, OdGePoint2d(7, 8));
  OdGePoint2d p;
  pl->getPointAt(0, p);
  EXPECT_EQ(p, OdGePoint2d(7, 8));
}

TEST(Polyline, LongPolylinesAreFreed) {
  ASSERT_NE(OdDbPolyline::desc(), nullptr);
  const long before = odrxLiveBlockCount();
  {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    for (unsigned i = 0; i < 50; ++i) pl->addVertexAt(0, OdGePoint2d(i, i));
    // Removing index 1 again and again leaves the first vertex and the last, so storage that grew
    // for 50 vertices ends up holding two when the polyline is released.
    for (unsigned i = 0; i < 48; ++i) ASSERT_EQ(pl->removeVertexAt(1), eOk);
    EXPECT_EQ(pl->numVerts(), 2u);
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

}  // namespace
