// Hatch: polyline loops with bulges, solid fill, nested loops as holes (recorded and in SVG).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DbHatch.h"
#include "Gi/GiRecorder.h"
#include "Gi/GiSvg.h"

namespace {

// Builds hatches from polyline loops and checks what they draw, their area and their extents. Most
// shapes come from square(), and squareWithHole() nests two of them for the tests of holes,
// transforms and cloning. Drawing goes through worldDraw into a recorder, where loops can be
// inspected, or into an SVG writer, where the text is searched. Area and flattened loops are asked
// of the hatch directly, without drawing.
const double kPi = 3.14159265358979323846;

// Four corners counterclockwise, without repeating the first; the loop closes by itself.
OdGePoint2dArray square(double x0, double y0, double size) {
  OdGePoint2dArray pts;
  pts.append(OdGePoint2d(x0, y0));
  pts.append(OdGePoint2d(x0 + size, y0));
  pts.append(OdGePoint2d(x0 + size, y0 + size));
  pts.append(OdGePoint2d(x0, y0 + size));
  return pts;
}

OdDbHatchPtr squareWithHole() {
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->appendLoop(OdDbHatch::kPolyline, square(0, 0, 10), OdGeDoubleArray());
  // Runs the same way round as the outer loop, so it is a hole through nesting and not through
  // direction. It spans 3 to 7 in x and y.
  h->appendLoop(OdDbHatch::kPolyline, square(3, 3, 4), OdGeDoubleArray());
  h->setPattern(OdDbHatch::kPreDefined, OD_T("SOLID"));
  return h;
}

size_t countOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  // Advances by one character and not by the length of the match, so overlapping matches count
  // too. An empty search text is not expected.
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST(Hatch, HoleIsRecordedAsSecondLoopOfOneFilledRegion) {
  OdDbHatchPtr h = squareWithHole();
  EXPECT_TRUE(h->isSolidFill());
  OdGiRecorder rec;
  rec.traits().setColor(5);
  // Set to the opposite of what a solid hatch needs, so the record shows that the hatch switched
  // it and the later check shows that it switched it back.
  rec.traits().setFillType(kOdGiFillNever);
  h->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.size(), 1u) << rec.describe();
  const OdGiRecord& r = rec[0];
  ASSERT_EQ(r.kind, OdGiRecord::kPolyPolygon);
  ASSERT_EQ(r.loopSizes.size(), 2u);
  EXPECT_EQ(r.loopSizes[0], 4);
  EXPECT_EQ(r.loopSizes[1], 4);
  EXPECT_EQ(r.loop(1)[0].x, 3.0);
  EXPECT_EQ(r.traits.fillType, kOdGiFillAlways);
  EXPECT_EQ(r.traits.color, 5);
  // The fill type is the caller's again afterwards.
  EXPECT_EQ(rec.traits().fillType(), kOdGiFillNever);
  // The hole's 4 by 4 is taken off the outer 10 by 10, leaving 84.
  EXPECT_NEAR(h->area(), 100 - 16, 1e-12);
}

TEST(Hatch, HoleInSvgFillsByEvenOdd) {
  OdDbHatchPtr h = squareWithHole();
  OdGiSvgWriter svg;
  svg.traits().setColor(1);
  h->worldDraw(svg.worldDraw());
  const std::string doc = svg.document();
  const size_t at = doc.find("fill-rule=\"evenodd\"");
  ASSERT_NE(at, std::string::npos) << doc;
  // Searches back from the attribute to the start of its element, then takes the text up to the
  // closing mark, so other elements don't add to the counts.
  const size_t start = doc.rfind("<path", at);
  const std::string path = doc.substr(start, doc.find("/>", at) - start);
  EXPECT_EQ(countOf(path, "M"), 2u) << path;  // two subpaths: outline and hole
  EXPECT_EQ(countOf(path, "Z"), 2u) << path;
  EXPECT_NE(path.find("fill=\"#ff0000\""), std::string::npos) << path;
}

TEST(Hatch, IslandInsideHoleIsFilledAgain) {
  OdDbHatchPtr h = squareWithHole();
  // Lies from 4 to 6 inside the hole from 3 to 7. At the third level of nesting the area is added
  // again: 100 - 16 + 4 = 88.
  h->appendLoop(OdDbHatch::kPolyline, square(4, 4, 2), OdGeDoubleArray());
  EXPECT_NEAR(h->area(), 100 - 16 + 4, 1e-12);
}

TEST(Hatch, BulgedLoopIsFlattenedAlongItsArcs) {
  // Two half circles make a disc of radius 5.
  OdGePoint2dArray v;
  v.append(OdGePoint2d(-5, 0));
  v.append(OdGePoint2d(5, 0));
  OdGeDoubleArray b;
  // A bulge of 1 is the tangent of 45 degrees, a quarter of a half circle's 180. With both edges
  // curved, two vertices are enough to enclose an area.
  b.append(1.0);
  b.append(1.0);
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->appendLoop(OdDbHatch::kPolyline, v, b);
  const OdArray<OdGePoint3dArray> loops = h->flattenedLoops();
  ASSERT_EQ(loops.size(), 1u);
  ASSERT_GT(loops[0].size(), 64u);
  for (unsigned i = 0; i < loops[0].size(); ++i)
    EXPECT_NEAR(loops[0][i].asVector().length(), 5.0, 1e-12);
  // Straight pieces between points on the circle enclose slightly less than the disc, so the
  // tolerance is a thousandth of the area, about 0.08.
  EXPECT_NEAR(h->area(), 25 * kPi, 25 * kPi * 1e-3);
  OdDbExtents ext;
  ASSERT_EQ(h->getGeomExtents(ext), eOk);
  // Both vertices have y = 0, so -5 and 5 can only come from the arcs.
  EXPECT_NEAR(ext.minPoint().y, -5.0, 1e-12);
  EXPECT_NEAR(ext.maxPoint().y, 5.0, 1e-12);
}

TEST(Hatch, ExplicitlyClosedLoopGetsNoDuplicatePoint) {
  OdGePoint2dArray v = square(0, 0, 10);
  v.append(OdGePoint2d(0, 0));
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->appendLoop(OdDbHatch::kPolyline, v, OdGeDoubleArray());
  // The fifth point repeats the first and is dropped, leaving the four corners.
  EXPECT_EQ(h->flattenedLoops()[0].size(), 4u);
}

TEST(Hatch, DegenerateLoopsDrawNothing) {
  OdDbHatchPtr h = OdDbHatch::createObject();
  OdGiRecorder rec;
  h->worldDraw(rec.worldDraw());
  EXPECT_TRUE(rec.empty());
  OdDbExtents ext;
  EXPECT_EQ(h->getGeomExtents(ext), eInvalidExtents);
  // An empty loop, and below it two points with straight edges, enclose nothing. Both are still
  // stored, so numLoops() is 2 although nothing is drawn.
  h->appendLoop(OdDbHatch::kPolyline, OdGePoint2dArray(), OdGeDoubleArray());
  OdGePoint2dArray two;
  two.append(OdGePoint2d(0, 0));
  two.append(OdGePoint2d(1, 1));
  h->appendLoop(OdDbHatch::kPolyline, two, OdGeDoubleArray());
  h->worldDraw(rec.worldDraw());
  EXPECT_TRUE(rec.empty()) << rec.describe();
  EXPECT_EQ(h->numLoops(), 2);
}

TEST(Hatch, ElevationAndTransform) {
  OdDbHatchPtr h = squareWithHole();
  h->setElevation(5.0);
  // The shift in z is added to the elevation, 5 + 3 = 8. In the plane the outer square moves to
  // 1..11 in x and 2..12 in y, and its area stays the same.
  ASSERT_EQ(h->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 2, 3))), eOk);
  EXPECT_NEAR(h->elevation(), 8.0, 1e-12);
  OdDbExtents ext;
  ASSERT_EQ(h->getGeomExtents(ext), eOk);
  EXPECT_NEAR(ext.minPoint().x, 1.0, 1e-12);
  EXPECT_NEAR(ext.maxPoint().y, 12.0, 1e-12);
  EXPECT_NEAR(ext.maxPoint().z, 8.0, 1e-12);
  EXPECT_NEAR(h->area(), 84, 1e-9);
}

TEST(Hatch, CloneKeepsLoops) {
  OdDbHatchPtr h = squareWithHole();
  OdDbHatchPtr copy = OdDbHatch::cast(h->clone().get());
  ASSERT_FALSE(copy.isNull());
  EXPECT_EQ(copy->numLoops(), 2);
  EXPECT_EQ(copy->patternName(), OdString(OD_T("SOLID")));
  // An area of 84 shows that the copy holds both loops with their points, not just their number.
  EXPECT_NEAR(copy->area(), 84, 1e-12);
}

}  // namespace
