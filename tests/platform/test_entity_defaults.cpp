// The platform entity's own behaviour for a class that keeps it: extents are those of what the
// entity draws (every kind of primitive, arcs by their true extremes, texts by the font), and
// a transformation moves each point of the point-list grip form to its image, or is not
// applicable and leaves the entity unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "DbEntity.h"
#include "DbExtents.h"
#include "DbText.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "Gi/GiGeometry.h"
#include "Gi/GiPolyline.h"
#include "Gi/GiWorldDraw.h"
#include "RxInit.h"
#include "RxObjectImpl.h"

namespace {

const double kPi = 3.14159265358979323846;

// An entity that draws what the test gives it and keeps every other default.
class DrawingEntity : public OdDbEntity {
 public:
  // What to draw. It may stay empty, which makes an entity that draws nothing; subWorldDraw tests
  // for that because calling an empty std::function throws.
  std::function<void(OdGiWorldDraw*)> drawing;

 protected:
  bool subWorldDraw(OdGiWorldDraw* pWd) const override {
    if (drawing) drawing(pWd);
    return true;
  }
};

// A pline of two vertices with a bulge, in the XY plane.
class TwoVertexPline : public OdGiPolyline {
 public:
  TwoVertexPline(OdGePoint2d a, OdGePoint2d b, double bulge) : m_a(a), m_b(b), m_bulge(bulge) {}
  unsigned int numVerts() const override { return 2; }
  bool isClosed() const override { return false; }
  OdGeVector3d normal() const override { return OdGeVector3d::kZAxis; }
  // Not zero, so that extents computed from the 2D vertices alone, without the elevation, would
  // come out at the wrong z.
  double elevation() const override { return 1.5; }
  double thickness() const override { return 0; }
  double getConstantWidth() const override { return 0; }
  bool hasWidth() const override { return false; }
  bool hasBulges() const override { return m_bulge != 0; }
  void getPointAt(unsigned int i, OdGePoint2d& p) const override { p = i ? m_b : m_a; }
  // A bulge belongs to the segment that starts at its vertex. The pline is open, so no segment
  // starts at the second vertex and its bulge is 0.
  double getBulgeAt(unsigned int i) const override { return i ? 0 : m_bulge; }
  void getWidthsAt(unsigned int, double& s, double& e) const override { s = e = 0; }

 private:
  OdGePoint2d m_a, m_b;
  double m_bulge;
};

::testing::AssertionResult near(const OdDbExtents& expected, const OdDbExtents& actual,
                                double tol = 1e-9) {
  // Checks the two corners coordinate by coordinate and reports the first corner that is off, with
  // all its coordinates beside the expected ones.
  const OdGePoint3d e[2] = {expected.minPoint(), expected.maxPoint()};
  const OdGePoint3d a[2] = {actual.minPoint(), actual.maxPoint()};
  for (int i = 0; i < 2; ++i)
    if (std::fabs(e[i].x - a[i].x) > tol || std::fabs(e[i].y - a[i].y) > tol ||
        std::fabs(e[i].z - a[i].z) > tol)
      return ::testing::AssertionFailure()
             << (i ? "maximum" : "minimum") << " (" << a[i].x << ", " << a[i].y << ", " << a[i].z
             << "), expected (" << e[i].x << ", " << e[i].y << ", " << e[i].z << ")";
  return ::testing::AssertionSuccess();
}

class EntityDefaults : public ::testing::Test {
 protected:
  // Runs before each test, ahead of the first object that the test creates.
  void SetUp() override { odrxInitialize(); }
  // Asks a fresh entity that draws the given things for its extents. The result code is checked
  // here against the expected one, and the extents are returned even after a refusal, so that the
  // caller can look at them.
  OdDbExtents extentsOf(std::function<void(OdGiWorldDraw*)> drawing, OdResult expected = eOk) {
    OdSmartPtr<DrawingEntity> pEnt = OdRxObjectImpl<DrawingEntity>::createObject();
    pEnt->drawing = std::move(drawing);
    OdDbExtents ext;
    EXPECT_EQ(pEnt->getGeomExtents(ext), expected);
    return ext;
  }
};

TEST_F(EntityDefaults, ExtentsOfEachKindOfPrimitive) {
  struct Case {
    const char* name;
    std::function<void(OdGiWorldDraw*)> draw;
    OdDbExtents expected;
  };
  // The smallest and the largest coordinates come from different vertices, which gives (1, -1, -1)
  // and (4, 5, 3); no single vertex is a corner of the box.
  const OdGePoint3d tri[3] = {{1, 2, 0}, {4, -1, 3}, {2, 5, -1}};
  const Case cases[] = {
      {"circle in the XY plane",
       [](OdGiWorldDraw* w) {
         w->geometry().circle(OdGePoint3d(5, 5, 1), 2, OdGeVector3d::kZAxis);
       },
       OdDbExtents(OdGePoint3d(3, 3, 1), OdGePoint3d(7, 7, 1))},
      {"circle facing X",
       [](OdGiWorldDraw* w) {
         // The circle lies in the YZ plane, so the box has no depth in x and the full radius in y
         // and z.
         w->geometry().circle(OdGePoint3d(0, 0, 0), 3, OdGeVector3d::kXAxis);
       },
       OdDbExtents(OdGePoint3d(0, -3, -3), OdGePoint3d(0, 3, 3))},
      {"quarter arc from +X to +Y",
       [](OdGiWorldDraw* w) {
         // The box ends at 0 in x and y because the arc's two end points lie on the axes; the
         // extents of the full circle would start at -2.
         w->geometry().circularArc(OdGePoint3d(0, 0, 0), 2, OdGeVector3d::kZAxis,
                                   OdGeVector3d::kXAxis, kPi / 2);
       },
       OdDbExtents(OdGePoint3d(0, 0, 0), OdGePoint3d(2, 2, 0))},
      {"half arc through -Y",
       [](OdGiWorldDraw* w) {
         // Sweeping by +pi about +Z from -X goes through -Y. The point (0, -1), which is neither
         // end of the arc, sets the lower y, and nothing rises above 0.
         w->geometry().circularArc(OdGePoint3d(0, 0, 0), 1, OdGeVector3d::kZAxis,
                                   OdGeVector3d(-1, 0, 0), kPi);
       },
       OdDbExtents(OdGePoint3d(-1, -1, 0), OdGePoint3d(1, 0, 0))},
      {"polyline", [&](OdGiWorldDraw* w) { w->geometry().polyline(3, tri); },
       OdDbExtents(OdGePoint3d(1, -1, -1), OdGePoint3d(4, 5, 3))},
      {"polygon", [&](OdGiWorldDraw* w) { w->geometry().polygon(3, tri); },
       OdDbExtents(OdGePoint3d(1, -1, -1), OdGePoint3d(4, 5, 3))},
      {"two loops",
       [&](OdGiWorldDraw* w) {
         // The points of all loops follow each other in one array, and the sizes split it into 3
         // and 2. The far points belong to the second loop, so stopping after the first would give
         // a box that ends at (1, 1, 0).
         const OdGePoint3d pts[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {10, 10, 0}, {11, 12, 2}};
         const OdInt32 sizes[2] = {3, 2};
         w->geometry().polyPolygon(2, sizes, pts);
       },
       OdDbExtents(OdGePoint3d(0, 0, 0), OdGePoint3d(11, 12, 2))},
      {"pline with a half-circle bulge",
       [](OdGiWorldDraw* w) {
         // From (0, 0) to (2, 0) bulging to the right of the direction: through (1, -1).
         w->geometry().pline(TwoVertexPline(OdGePoint2d(0, 0), OdGePoint2d(2, 0), 1.0));
       },
       OdDbExtents(OdGePoint3d(0, -1, 1.5), OdGePoint3d(2, 0, 1.5))},
      {"several primitives add up",
       [&](OdGiWorldDraw* w) {
         // The circle contributes x = -11, the triangle the upper corner and the lower z, so
         // neither primitive alone gives the expected box.
         w->geometry().circle(OdGePoint3d(-10, 0, 0), 1, OdGeVector3d::kZAxis);
         w->geometry().polyline(3, tri);
       },
       OdDbExtents(OdGePoint3d(-11, -1, -1), OdGePoint3d(4, 5, 3))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(near(c.expected, extentsOf(c.draw)));
  }
}

TEST_F(EntityDefaults, ExtentsOfADrawnTextAreThoseOfTheSameText) {
  OdDbTextPtr pText = OdDbText::createObject();
  pText->setPosition(OdGePoint3d(3, 4, 0));
  pText->setHeight(2.5);
  pText->setRotation(0.3);
  // The text is rotated and mixes Latin letters, one with a descender, digits and a character
  // outside Latin. Bounds guessed from the height and the number of characters would not match.
  pText->setTextString(L"Kg \u5199 17 s");
  OdDbExtents own;
  ASSERT_EQ(pText->getGeomExtents(own), eOk);
  // The same text draws itself through the entity under test, so its own extents serve as the
  // reference.
  const OdDbExtents drawn = extentsOf([&](OdGiWorldDraw* w) { pText->worldDraw(w); });
  EXPECT_TRUE(near(own, drawn, 1e-9));
}

TEST_F(EntityDefaults, AnEntityThatDrawsNothingHasNoExtents) {
  // A null function leaves the entity's drawing empty. The call must fail, and the returned
  // extents must be unset too, not a box at the origin.
  const OdDbExtents ext = extentsOf(nullptr, eInvalidExtents);
  EXPECT_FALSE(ext.isValidExtents());
  // Nor one that draws only what has no position.
  extentsOf(
      [](OdGiWorldDraw* w) {
        // A NaN coordinate has no place in a box: the circle must count as nothing drawn and not
        // spoil or fill the extents.
        const double nan = std::nan("");
        w->geometry().circle(OdGePoint3d(nan, 0, 0), 1, OdGeVector3d::kZAxis);
      },
      eInvalidExtents);
}

// Independent points moved by index.
class PointsEntity : public OdDbEntity {
 public:
  OdGePoint3dArray points;
  // Counts points moved, not calls, so that moves which cancel out would still be seen.
  int moves = 0;

 protected:
  OdResult subGetGripPoints(OdGePoint3dArray& out, OdIntArray&, OdIntArray&) const override {
    out.append(points);
    return eOk;
  }
  // An index is a position in points; the two other arrays of the grip query are left empty.
  OdResult subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override {
    for (int i : indices) {
      points[static_cast<unsigned>(i)] += offset;
      ++moves;
    }
    return eOk;
  }
};

// An entity that does not override the transformation cannot be transformed, even when it
// offers grip points and moves them: the default answers "not applicable" and moves nothing.
TEST_F(EntityDefaults, TransformationIsNotApplicableWhateverTheGrips) {
  OdGeMatrix3d mirror;
  // Mirrors across the plane y = 1, a transformation that reverses orientation.
  mirror.setToMirroring(OdGePlane(OdGePoint3d(0, 1, 0), OdGeVector3d::kYAxis));
  // Even the identity is among them: the answer does not depend on whether the matrix would change
  // anything.
  const OdGeMatrix3d xforms[] = {
      OdGeMatrix3d::kIdentity,
      OdGeMatrix3d::translation(OdGeVector3d(5, -2, 1)),
      OdGeMatrix3d::rotation(kPi / 3, OdGeVector3d::kZAxis, OdGePoint3d(2, 2, 0)),
      OdGeMatrix3d::scaling(-2.5, OdGePoint3d(1, 1, 1)),
      mirror,
  };
  OdSmartPtr<PointsEntity> p = OdRxObjectImpl<PointsEntity>::createObject();
  p->points.append(OdGePoint3d(1, 0, 0));
  p->points.append(OdGePoint3d(0, 2, 5));
  const OdGePoint3dArray before = p->points;
  for (const OdGeMatrix3d& m : xforms) {
    EXPECT_EQ(p->transformBy(m), eNotApplicable);
    ASSERT_EQ(p->points.size(), before.size());
    for (unsigned i = 0; i < before.size(); ++i) EXPECT_EQ(p->points[i], before[i]) << i;
  }
  // Unchanged points alone could also mean moved and moved back; the counter rules that out.
  EXPECT_EQ(p->moves, 0);
  // The grips themselves still move.
  OdIntArray first;
  first.append(0);
  ASSERT_EQ(p->moveGripPointsAt(first, OdGeVector3d(1, 0, 0)), eOk);
  // Index 0 was (1, 0, 0) and moves by one along x, which shows that the grips were working all
  // along.
  EXPECT_EQ(p->points[0], OdGePoint3d(2, 0, 0));
}

}  // namespace
