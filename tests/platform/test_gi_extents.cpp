// The measuring draw context: the extents of what a drawable draws, primitive by primitive,
// against the extents the platform's own entities report for the same geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "DbArc.h"
#include "DbCircle.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Gi/GiExtents.h"

namespace {

// Runs drawables through a collecting draw context and compares the box it gathers with an
// expected one, corner by corner, through one shared helper. For the listed entities the expected
// box is the one the entity reports itself, so the two ways of reaching it check one another. The
// remaining tests write the box out by hand and feed the collector either a drawable or bare
// geometry calls. The box builds up over successive calls until reset() empties it.
const double kPi = 3.14159265358979323846;

::testing::AssertionResult sameBox(const OdDbExtents& a, const OdDbExtents& b, double tol) {
  // Corners are laid out in pairs, so p[2k] belongs to a and p[2k+1] to b: k = 0 compares the
  // minimum corners and k = 1 the maximum ones.
  const OdGePoint3d p[4] = {a.minPoint(), b.minPoint(), a.maxPoint(), b.maxPoint()};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 3; ++i)
      if (std::fabs(p[2 * k][i] - p[2 * k + 1][i]) > tol)
        return ::testing::AssertionFailure() << "corner " << k << " axis " << i << ": "
                                             << p[2 * k][i] << " vs " << p[2 * k + 1][i];
  return ::testing::AssertionSuccess();
}

// An entity of the platform, and what it reports as its own extents.
struct EntityCase {
  const char* name;
  std::function<OdDbEntityPtr()> make;
};
void PrintTo(const EntityCase& c, std::ostream* os) {
  *os << c.name;
}

const EntityCase kEntities[] = {
    {"Circle",
     [] {
       OdDbCirclePtr c = OdDbCircle::createObject();
       c->setCenter({3, -4, 1});
       c->setRadius(2.5);
       return OdDbEntityPtr(c);
     }},
    {"ArcOverTheTop",
     [] {
       OdDbArcPtr a = OdDbArc::createObject();
       a->setCenter({0, 0, 0});
       a->setRadius(10);
       a->setStartAngle(0.2);
       // The arc runs from 0.2 to just short of pi and so passes pi/2. Its top, y = 10, lies
       // between the end points, which reach only 10 * sin(0.2), about 1.99.
       a->setEndAngle(kPi - 0.2);
       return OdDbEntityPtr(a);
     }},
    {"PolylineWithBulge",
     [] {
       OdDbPolylinePtr p = OdDbPolyline::createObject();
       p->addVertexAt(0, {0, 0}, 1.0);  // a half circle below the chord to (10, 0)
       p->addVertexAt(1, {10, 0});
       p->addVertexAt(2, {10, 8});
       return OdDbEntityPtr(p);
     }},
    {"TurnedText",
     [] {
       OdDbTextPtr t = OdDbText::createObject();
       t->setTextString(OD_T("Wardrobe here?"));
       t->setHeight(7.5);
       t->setRotation(0.45);
       t->setPosition({20, 30, 0});
       return OdDbEntityPtr(t);
     }},
    {"SlantedNarrowText",
     [] {
       OdDbTextPtr t = OdDbText::createObject();
       t->setTextString(OD_T("gjpq"));
       t->setHeight(4.0);
       t->setWidthFactor(0.6);
       t->setOblique(0.3);
       return OdDbEntityPtr(t);
     }},
};

class DrawnExtentsTest : public ::testing::TestWithParam<EntityCase> {};
INSTANTIATE_TEST_SUITE_P(Entities, DrawnExtentsTest, ::testing::ValuesIn(kEntities),
                         [](const ::testing::TestParamInfo<EntityCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(DrawnExtentsTest, AgreeWithTheEntitysOwn) {
  OdDbEntityPtr e = GetParam().make();
  OdDbExtents own;
  // The assertions stop the test here if the entity has no box of its own, since a comparison
  // would then mean nothing.
  ASSERT_EQ(e->getGeomExtents(own), eOk);
  ASSERT_TRUE(own.isValidExtents());
  OdGiExtentsCollector drawn;
  drawn.draw(e.get());
  ASSERT_TRUE(drawn.extents().isValidExtents());
  EXPECT_TRUE(sameBox(own, drawn.extents(), 1e-9));
}

TEST(DrawnExtents, WidthsWidenThePolyline) {
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  p->addVertexAt(0, {0, 0});
  p->addVertexAt(1, {10, 0});
  p->setConstantWidth(2.0);
  OdGiExtentsCollector drawn;
  drawn.draw(p.get());
  // A width of 2 reaches 1 to either side of the line, and the expected box also grows by 1 past
  // both ends in x: 0..10 becomes -1..11. Z stays flat.
  EXPECT_TRUE(sameBox(OdDbExtents({-1, -1, 0}, {11, 1, 0}), drawn.extents(), 1e-12));
}

TEST(DrawnExtents, NothingDrawnOrNothingFiniteGivesNoBox) {
  OdGiExtentsCollector drawn;
  EXPECT_FALSE(drawn.extents().isValidExtents());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each point has a single NaN and is otherwise finite. A collector that skipped just the bad
  // coordinate would piece together a box at the origin from the two points.
  const OdGePoint3d bad[2] = {{nan, 0, 0}, {0, nan, 0}};
  drawn.worldDraw()->geometry().polyline(2, bad);
  // The centre is finite, but with a NaN radius it must not enter the box either.
  drawn.worldDraw()->geometry().circle({0, 0, 0}, nan, OdGeVector3d::kZAxis);
  EXPECT_FALSE(drawn.extents().isValidExtents());
  const OdGePoint3d good[2] = {{1, 2, 3}, {4, 5, 6}};
  drawn.worldDraw()->geometry().polyline(2, good);
  // The tolerance of 0 shows that the earlier bad input left no trace in the box.
  EXPECT_TRUE(sameBox(OdDbExtents({1, 2, 3}, {4, 5, 6}), drawn.extents(), 0));
  drawn.reset();
  EXPECT_FALSE(drawn.extents().isValidExtents());
}

TEST(DrawnExtents, ASectorTakesItsCentreIn) {
  OdGiExtentsCollector drawn;
  // The sweep of a quarter turn starts at 45 degrees and ends at 135, so x spans plus and minus
  // sqrt(0.5) and the top is y = 1. The arc alone would bottom out at y = 0.707; the centre of the
  // sector pulls that down to 0.
  drawn.worldDraw()->geometry().circularArc({0, 0, 0}, 1.0, OdGeVector3d::kZAxis,
                                            OdGeVector3d(1, 1, 0), kPi / 2, kOdGiArcSector);
  const double r = std::sqrt(0.5);
  EXPECT_TRUE(sameBox(OdDbExtents({-r, 0, 0}, {r, 1, 0}), drawn.extents(), 1e-12));
}

}  // namespace
