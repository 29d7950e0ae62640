// The current view (pixel-to-world mapping, the drawing window) and the user coordinate
// systems with their conversions.
#include <cmath>
#include <ostream>
#include <vector>

#include "host_fixture.h"

namespace {

// Checks two mappings of the host: pixels to world through the current view, and user to world
// coordinates through the system kept for each database. Tests change the state with host setters
// or yxedSetVar and then read it through the yxed and yxdb calls, so both sides must work on the
// same data. The tables give both ends of a mapping and run it in both directions, which exposes
// an inverse that does not match. The conversions yxdbUcs2Wcs and yxdbWcs2Ucs take no database and
// follow the current one, so the order of switching and converting matters. A refused setter must
// leave the earlier state in place.
constexpr double kEps = 1e-9;

// Takes the plain array that the conversion calls fill. The tolerance is absolute and applies to
// each coordinate. A failure is reported at these lines and not at the caller, and the test goes
// on.
void expectPoint(const double got[3], const OdGePoint3d& want) {
  EXPECT_NEAR(got[0], want.x, kEps);
  EXPECT_NEAR(got[1], want.y, kEps);
  EXPECT_NEAR(got[2], want.z, kEps);
}

class ViewTest : public HostFixture {};

struct PixelCase {
  const char* label;
  VqHostView view;
  CPoint pixel;
  // The point expected under the pixel, on the plane through the view's centre. In the panned case
  // z is therefore 7, taken from the centre.
  OdGePoint3d world;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << c.label;
}

// zoom is world units per pixel, so a larger number shows more of the drawing: 100 pixels at 2
// span 200 units. Nothing is checked here, which lets a test build a view that the host must
// refuse.
VqHostView makeView(int w, int h, OdGePoint3d centre, double zoom,
                    OdGeVector3d dir = OdGeVector3d(0, 0, 1)) {
  VqHostView v;
  v.widthPx = w;
  v.heightPx = h;
  v.centre = centre;
  v.unitsPerPixel = zoom;
  v.direction = dir;
  return v;
}

class PixelToWorld : public ViewTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PixelToWorld, MapsThePixelWithYDownwards) {
  // Fatal on failure, because the mapping would otherwise be measured under the view that was
  // there before.
  ASSERT_TRUE(vqHostSetView(GetParam().view));
  double w[3] = {};
  ASSERT_EQ(yxedCoordFromPixelToWorld(GetParam().pixel, w), RTNORM);
  expectPoint(w, GetParam().world);
  // And back again.
  double px, py;
  // The inverse gives fractional pixels as doubles, so rounding does not hide an error.
  vqHostWorldToPixel(GetParam().world, px, py);
  EXPECT_NEAR(px, GetParam().pixel.x, kEps);
  EXPECT_NEAR(py, GetParam().pixel.y, kEps);
}

// The middle pixel falls on the centre and y is flipped. In zoomed, x = (410 - 400) * 0.5 = 5 and
// y = (300 - 320) * 0.5 = -10. In panned, x = 1000 + (0 - 50) * 2 = 900 and y = 2000 + (50 - 100)
// * 2 = 1900. Seen from below, screen right is world -X, so 10 pixels to the right give x = -10
// while y keeps its sense.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelToWorld,
    ::testing::Values(
        PixelCase{"centre", makeView(800, 600, {0, 0, 0}, 1), {400, 300}, {0, 0, 0}},
        PixelCase{"top_left", makeView(800, 600, {0, 0, 0}, 1), {0, 0}, {-400, 300, 0}},
        PixelCase{"right_and_down", makeView(800, 600, {0, 0, 0}, 1), {410, 320}, {10, -20, 0}},
        PixelCase{"zoomed", makeView(800, 600, {0, 0, 0}, 0.5), {410, 320}, {5, -10, 0}},
        PixelCase{"panned", makeView(100, 100, {1000, 2000, 7}, 2), {0, 100}, {900, 1900, 7}},
        PixelCase{
            "looking_up", makeView(800, 600, {0, 0, 0}, 1, {0, 0, -1}), {410, 290}, {-10, 10, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ViewTest, TheFixtureHasOneDrawingUnitPerPixel) {
  // Only the difference of two pixels is used, so the test does not depend on the fixture's centre
  // or window size.
  double a[3], b[3];
  ASSERT_EQ(yxedCoordFromPixelToWorld(CPoint(0, 0), a), RTNORM);
  ASSERT_EQ(yxedCoordFromPixelToWorld(CPoint(15, 0), b), RTNORM);
  EXPECT_DOUBLE_EQ(b[0] - a[0], 15.0);
  EXPECT_DOUBLE_EQ(b[1] - a[1], 0.0);
}

TEST_F(ViewTest, ZoomChangesTheLengthOfAPixel) {
  // 20 pixels at 0.25 units each make the 5 units expected below.
  ASSERT_TRUE(vqHostSetZoom(0.25));
  double a[3], b[3];
  yxedCoordFromPixelToWorld(CPoint(0, 0), a);
  yxedCoordFromPixelToWorld(CPoint(20, 0), b);
  EXPECT_DOUBLE_EQ(b[0] - a[0], 5.0);
}

TEST_F(ViewTest, InvalidViewsAreRefusedAndChangeNothing) {
  const VqHostView before = vqHostGetView();
  EXPECT_FALSE(vqHostSetZoom(0.0));
  EXPECT_FALSE(vqHostSetZoom(-1.0));
  // NaN needs its own case: every ordered comparison with it is false, so a check written as zoom
  // <= 0 would let it in.
  EXPECT_FALSE(vqHostSetZoom(NAN));
  EXPECT_FALSE(vqHostSetViewSize(0, 10));
  // Size and zoom are valid here and only the direction has no length. If the view were stored
  // before that check, the direction compared below would be zero.
  EXPECT_FALSE(vqHostSetView(makeView(10, 10, {0, 0, 0}, 1, {0, 0, 0})));
  const VqHostView after = vqHostGetView();
  // Compared exactly, since a refused call must not even recompute the values.
  EXPECT_EQ(after.unitsPerPixel, before.unitsPerPixel);
  EXPECT_EQ(after.widthPx, before.widthPx);
  EXPECT_EQ(after.direction, before.direction);
}

TEST_F(ViewTest, PixelToWorldNeedsAnOutput) {
  EXPECT_EQ(yxedCoordFromPixelToWorld(CPoint(1, 1), nullptr), RTREJ);
}

TEST_F(ViewTest, TheDrawingViewExistsWhileADrawingIsOpen) {
  CView* view = yxedGetTarnDwgView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetSafeHwnd(), vqHostDrawingWindow());
  EXPECT_EQ(view->m_hWnd, vqHostDrawingWindow());
  EXPECT_NE(vqHostDrawingWindow(), nullptr);
  // Everything that uses the view pointer comes before this call. Once the drawing is closed the
  // host answers null, so callers must ask again and not keep the pointer.
  vqHostCloseDatabase();
  EXPECT_EQ(yxedGetTarnDwgView(), nullptr);
}

TEST_F(ViewTest, ScreenAxesOfAnIsometricView) {
  resbuf dir{};
  dir.restype = RT3DPOINT;
  dir.resval.rpoint[0] = dir.resval.rpoint[1] = dir.resval.rpoint[2] = 1.0;
  ASSERT_EQ(yxedSetVar(L"viewdir", &dir), RTNORM);
  OdGeVector3d x, y;
  vqHostViewAxes(x, y);
  // Screen right is world Z crossed with the view direction: (0, 0, 1) x (1, 1, 1) = (-1, 1, 0),
  // then brought to unit length.
  EXPECT_TRUE(x.isEqualTo(OdGeVector3d(-1, 1, 0).normal()));
  EXPECT_NEAR(x.dotProduct(OdGeVector3d(1, 1, 1)), 0.0, kEps);
  EXPECT_NEAR(y.dotProduct(OdGeVector3d(1, 1, 1)), 0.0, kEps);
  EXPECT_GT(y.z, 0.0);  // world up points up on screen
}

TEST_F(ViewTest, ScreenAxesFollowEveryChangeOfTheDirection) {
  // The axes are kept for the direction they were computed from; each new direction, whichever
  // way it is set, gives its own axes, and going back gives the first ones again.
  const OdGeVector3d directions[] = {OdGeVector3d(0, 0, 1), OdGeVector3d(1, 1, 1),
                                     OdGeVector3d(0, 0, -1), OdGeVector3d(2, 2, 2),
                                     OdGeVector3d(0, 0, 1)};
  OdGeVector3d first;
  for (size_t i = 0; i < sizeof directions / sizeof directions[0]; ++i) {
    const OdGeVector3d& d = directions[i];
    // Odd steps go through the system variable and even steps through the whole view, so both
    // routes have to renew the kept axes.
    if (i % 2) {
      resbuf rb{};
      rb.restype = RT3DPOINT;
      rb.resval.rpoint[0] = d.x;
      rb.resval.rpoint[1] = d.y;
      rb.resval.rpoint[2] = d.z;
      ASSERT_EQ(yxedSetVar(L"viewdir", &rb), RTNORM);
    } else {
      // Starts from the present view so that only the direction changes.
      VqHostView v = vqHostGetView();
      v.direction = d;
      ASSERT_TRUE(vqHostSetView(v));
    }
    OdGeVector3d x, y;
    vqHostViewAxes(x, y);
    EXPECT_NEAR(x.dotProduct(d), 0.0, kEps) << i;
    EXPECT_NEAR(y.dotProduct(d), 0.0, kEps) << i;
    EXPECT_NEAR(x.z, 0.0, kEps) << "screen right stays horizontal " << i;
    // The tests for right angles would also pass with one axis reversed; this one would not. For
    // (0, 0, -1) the axes (-1, 0, 0) and (0, 1, 0) have the cross product (0, 0, -1), which points
    // along the direction.
    EXPECT_GT(x.crossProduct(y).dotProduct(d), 0.0) << "right-handed towards the viewer " << i;
    if (i == 0) first = x;
    // Step 4 repeats the direction of step 0 after three others, so axes left over from step 3
    // would show.
    if (i == 4) {
      EXPECT_TRUE(x.isEqualTo(first));
    }
  }
}

// A change of any part of the view changes the serial; asking again without a change does
// not; a serial never comes back, not even when the view does.
TEST_F(ViewTest, ViewSerialChangesWithEveryChangeOfTheView) {
  // Looks at the function's address and not its result, so it has to stand before the first call.
  ASSERT_NE(&yxedGetViewSerial, nullptr) << "this host has the serial";
  // Keeps each serial and not just the latest, so a number that returns from any earlier state is
  // caught.
  std::vector<unsigned long long> seen{yxedGetViewSerial()};
  EXPECT_EQ(yxedGetViewSerial(), seen.back()) << "nothing changed";
  // The new serial is compared with the old ones before it is added, or it would meet itself. The
  // second read shows that asking does not advance it.
  auto expectNew = [&](const char* what) {
    const unsigned long long s = yxedGetViewSerial();
    for (unsigned long long old : seen) EXPECT_NE(s, old) << what;
    seen.push_back(s);
    EXPECT_EQ(yxedGetViewSerial(), s) << what << ", asked again";
  };
  const VqHostView start = vqHostGetView();
  ASSERT_TRUE(vqHostSetZoom(2.0));
  expectNew("zoom");
  ASSERT_TRUE(vqHostSetViewSize(640, 480));
  expectNew("size");
  vqHostSetViewCentre(OdGePoint3d(1, 2, 3));
  expectNew("centre");
  resbuf rb{};
  // The y component stays at the zero it was initialised with, so the direction is (1, 0, 1).
  rb.restype = RT3DPOINT;
  rb.resval.rpoint[0] = 1.0;
  rb.resval.rpoint[2] = 1.0;
  ASSERT_EQ(yxedSetVar(L"viewdir", &rb), RTNORM);
  expectNew("viewdir");
  // The view now equals the first one, yet the serial must be new. A serial computed from the
  // view's contents would repeat here.
  ASSERT_TRUE(vqHostSetView(start));
  expectNew("back to the first view");
  // A counter that restarted on reset would soon hand out numbers already seen; the zoom after it
  // gives a change to count.
  vqHostReset();
  ASSERT_TRUE(vqHostSetZoom(5.0));
  expectNew("reset and zoom");
  EXPECT_FALSE(vqHostSetZoom(-1.0));
  EXPECT_EQ(yxedGetViewSerial(), seen.back()) << "a refused zoom changes nothing";
}

// ---- user coordinate systems ------------------------------------------------------------

struct UcsCase {
  const char* label;
  OdGePoint3d origin;
  // Handed to vqHostSetUcs as they stand, so they need not be unit vectors or perpendicular.
  OdGeVector3d xAxis, yAxis;
  OdGePoint3d ucsPoint;  // a point in user coordinates
  OdGePoint3d wcsPoint;  // the same point in world coordinates
  // A displacement, unrelated to the points above. Its world form is turned by the axes and never
  // includes the origin.
  OdGeVector3d ucsVector;
  OdGeVector3d wcsVector;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const UcsCase& c, std::ostream* os) {
  *os << c.label;
}

class UcsConversions : public HostFixture, public ::testing::WithParamInterface<UcsCase> {
 protected:
  // The base runs first because db must exist before a system can be set on it. A fatal failure in
  // SetUp keeps the test body from running, so no case is measured in the wrong system.
  void SetUp() override {
    HostFixture::SetUp();
    const UcsCase& c = GetParam();
    ASSERT_TRUE(vqHostSetUcs(db.get(), c.origin, c.xAxis, c.yAxis));
  }
};

TEST_P(UcsConversions, PointsBothWays) {
  const UcsCase& c = GetParam();
  const double u[3] = {c.ucsPoint.x, c.ucsPoint.y, c.ucsPoint.z};
  const double w[3] = {c.wcsPoint.x, c.wcsPoint.y, c.wcsPoint.z};
  double out[3];
  ASSERT_EQ(yxdbUcs2Wcs(u, out, false), RTNORM);
  expectPoint(out, c.wcsPoint);
  ASSERT_EQ(yxdbWcs2Ucs(w, out, false), RTNORM);
  expectPoint(out, c.ucsPoint);
}

TEST_P(UcsConversions, VectorsIgnoreTheOrigin) {
  const UcsCase& c = GetParam();
  const double u[3] = {c.ucsVector.x, c.ucsVector.y, c.ucsVector.z};
  const double w[3] = {c.wcsVector.x, c.wcsVector.y, c.wcsVector.z};
  double out[3];
  ASSERT_EQ(yxdbUcs2Wcs(u, out, true), RTNORM);
  // expectPoint wants a point, so the vector is added to the origin, which leaves its numbers
  // unchanged.
  expectPoint(out, OdGePoint3d::kOrigin + c.wcsVector);
  ASSERT_EQ(yxdbWcs2Ucs(w, out, true), RTNORM);
  expectPoint(out, OdGePoint3d::kOrigin + c.ucsVector);
}

TEST_P(UcsConversions, TransWithSystemCodes) {
  const UcsCase& c = GetParam();
  resbuf world{}, user{};
  world.restype = user.restype = RTSHORT;
  // Code 0 stands for the world system and code 1 for the user system of the current database.
  world.resval.rint = 0;
  user.resval.rint = 1;
  const double u[3] = {c.ucsPoint.x, c.ucsPoint.y, c.ucsPoint.z};
  const double w[3] = {c.wcsPoint.x, c.wcsPoint.y, c.wcsPoint.z};
  double out[3];
  ASSERT_EQ(yxedTrans(w, &world, &user, 0, out), RTNORM);
  expectPoint(out, c.ucsPoint);
  ASSERT_EQ(yxedTrans(u, &user, &world, 0, out), RTNORM);
  expectPoint(out, c.wcsPoint);
  // From and to are the same system, so the input must come out unchanged. out still holds the
  // world point, so a call that succeeds without writing fails wherever the two points differ.
  ASSERT_EQ(yxedTrans(u, &user, &user, 0, out), RTNORM);
  expectPoint(out, c.ucsPoint);
  ASSERT_EQ(yxedTrans(w, &world, &world, 0, out), RTNORM);
  expectPoint(out, c.wcsPoint);
  // Displacements are turned but not moved.
  const double uv[3] = {c.ucsVector.x, c.ucsVector.y, c.ucsVector.z};
  ASSERT_EQ(yxedTrans(uv, &user, &world, 1, out), RTNORM);
  expectPoint(out, OdGePoint3d::kOrigin + c.wcsVector);
}

TEST_P(UcsConversions, MatrixMapsUserToWorld) {
  const UcsCase& c = GetParam();
  OdGeMatrix3d m;
  ASSERT_EQ(yxdbUcsMatrix(m, db.get()), RTNORM);
  // One matrix serves both: multiplying a point applies the translation, multiplying a vector
  // applies only the turn.
  EXPECT_TRUE((m * c.ucsPoint).isEqualTo(c.wcsPoint));
  EXPECT_TRUE((m * c.ucsVector).isEqualTo(c.wcsVector));
  OdGeMatrix3d current;
  ASSERT_EQ(yxdbUcsMatrix(current, nullptr), RTNORM);  // null: the current database
  EXPECT_TRUE(current.isEqualTo(m));
}

// In turned_and_moved, user (1, 2, 0) becomes (5, 5, 0) + 1 * (0, 1, 0) + 2 * (-1, 0, 0) = (3, 6,
// 0). In front, the third axis is x cross y = (0, -1, 0), so (1, 2, 3) becomes (1, -3, 2). In
// unnormalised_axes, x shrinks to (1, 0, 0), and y loses its part along x, leaving (0, 3, 0) and
// then (0, 1, 0), so the result is the world system.
INSTANTIATE_TEST_SUITE_P(
    Systems, UcsConversions,
    ::testing::Values(
        UcsCase{
            "world", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {1, 2, 3}, {1, 0, 0}, {1, 0, 0}},
        UcsCase{"moved",
                {10, 20, 30},
                {1, 0, 0},
                {0, 1, 0},
                {1, 2, 3},
                {11, 22, 33},
                {0, 1, 0},
                {0, 1, 0}},
        UcsCase{"quarter_turn",
                {0, 0, 0},
                {0, 1, 0},
                {-1, 0, 0},
                {1, 0, 0},
                {0, 1, 0},
                {0, 2, 0},
                {-2, 0, 0}},
        UcsCase{"turned_and_moved",
                {5, 5, 0},
                {0, 1, 0},
                {-1, 0, 0},
                {1, 2, 0},
                {3, 6, 0},
                {1, 0, 0},
                {0, 1, 0}},
        UcsCase{
            "front", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}, {1, -3, 2}, {0, 1, 0}, {0, 0, 1}},
        // Axes that are not unit length or not perpendicular are made orthonormal.
        UcsCase{"unnormalised_axes",
                {0, 0, 0},
                {2, 0, 0},
                {1, 3, 0},
                {1, 1, 0},
                {1, 1, 0},
                {0, 1, 0},
                {0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

class UcsTest : public HostFixture {};

TEST_F(UcsTest, EachDatabaseHasItsOwnSystem) {
  OdDbDatabasePtr other = OdDbDatabase::createObject();
  ASSERT_TRUE(vqHostSetUcs(db.get(), {100, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  // Only db was given a system; the other database must still have the identity, which is the
  // world system.
  EXPECT_TRUE(vqHostUcs(other.get()).isEqualTo(OdGeMatrix3d()));
  OdGeMatrix3d m;
  ASSERT_EQ(yxdbUcsMatrix(m, other.get()), RTNORM);
  EXPECT_TRUE(m.isEqualTo(OdGeMatrix3d()));
  // The conversions use the current database's.
  vqHostSetCurrentDatabase(other.get());
  const double p[3] = {1, 0, 0};
  double out[3];
  yxdbUcs2Wcs(p, out, false);
  expectPoint(out, {1, 0, 0});
  // Back to db, where the same input now gives 1 + 100 = 101. It also means that other is no
  // longer current when its pointer is released at the end of the test.
  vqHostSetCurrentDatabase(db.get());
  yxdbUcs2Wcs(p, out, false);
  expectPoint(out, {101, 0, 0});
  vqHostSetWorldUcs(db.get());
  yxdbUcs2Wcs(p, out, false);
  expectPoint(out, {1, 0, 0});
}

TEST_F(UcsTest, DegenerateAxesAreRefused) {
  // Starts from a moved and turned system, so a refusal that fell back to the world system would
  // be noticed.
  ASSERT_TRUE(vqHostSetUcs(db.get(), {1, 1, 1}, {0, 1, 0}, {-1, 0, 0}));
  const OdGeMatrix3d before = vqHostUcs(db.get());
  EXPECT_FALSE(vqHostSetUcs(db.get(), {0, 0, 0}, {0, 0, 0}, {0, 1, 0}));
  // Parallel axes span no plane, although each has a length. The next call has good axes, so only
  // the NaN in the origin can be refused.
  EXPECT_FALSE(vqHostSetUcs(db.get(), {0, 0, 0}, {1, 0, 0}, {2, 0, 0}));
  EXPECT_FALSE(vqHostSetUcs(db.get(), {NAN, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  // isIdentical compares exactly, where isEqualTo would accept a small drift.
  EXPECT_TRUE(vqHostUcs(db.get()).isIdentical(before));
}

TEST_F(UcsTest, WithoutADrawingTheWorldSystemApplies) {
  vqHostCloseDatabase();
  const double p[3] = {4, 5, 6};
  double out[3];
  // Having no database is not an error here: the call succeeds and the coordinates come back as
  // they went in.
  ASSERT_EQ(yxdbUcs2Wcs(p, out, false), RTNORM);
  expectPoint(out, {4, 5, 6});
}

struct TransFailureCase {
  const char* label;
  // When set, a null pointer is passed in place of the input point or the output array.
  bool nullPoint, nullResult;
  OdInt16 fromType, fromCode, toType, toCode;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const TransFailureCase& c, std::ostream* os) {
  *os << c.label;
}

class TransFailures : public HostFixture, public ::testing::WithParamInterface<TransFailureCase> {};

TEST_P(TransFailures, AreRejectedAndWriteNothing) {
  const TransFailureCase& c = GetParam();
  resbuf from{}, to{};
  from.restype = c.fromType;
  from.resval.rint = c.fromCode;
  to.restype = c.toType;
  to.resval.rint = c.toCode;
  const double p[3] = {1, 2, 3};
  // A marker that no conversion of (1, 2, 3) between these systems should produce. In null_result
  // the array is not passed at all, so there only the return code tells.
  double out[3] = {-7, -7, -7};
  EXPECT_EQ(yxedTrans(c.nullPoint ? nullptr : p, &from, &to, 0, c.nullResult ? nullptr : out),
            RTREJ);
  expectPoint(out, {-7, -7, -7});
}

// Each row breaks one thing and keeps the rest valid. Code 0 works when tagged RTSHORT, so
// not_a_short and entity_system are refused for their type alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransFailures,
    ::testing::Values(TransFailureCase{"display_system", false, false, RTSHORT, 2, RTSHORT, 0},
                      TransFailureCase{"negative_code", false, false, RTSHORT, 0, RTSHORT, -1},
                      TransFailureCase{"not_a_short", false, false, RTLONG, 0, RTSHORT, 1},
                      TransFailureCase{"entity_system", false, false, RTENAME, 0, RTSHORT, 1},
                      TransFailureCase{"null_point", true, false, RTSHORT, 0, RTSHORT, 1},
                      TransFailureCase{"null_result", false, true, RTSHORT, 0, RTSHORT, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UcsTest, TransNeedsBothSystems) {
  resbuf world{};
  // rint is already 0, the world code, so this is a valid system and only the null arguments can
  // cause the refusals.
  world.restype = RTSHORT;
  const double p[3] = {1, 2, 3};
  double out[3];
  EXPECT_EQ(yxedTrans(p, nullptr, &world, 0, out), RTREJ);
  EXPECT_EQ(yxedTrans(p, &world, nullptr, 0, out), RTREJ);
  EXPECT_EQ(yxdbUcs2Wcs(nullptr, out, false), RTREJ);
  EXPECT_EQ(yxdbWcs2Ucs(p, nullptr, false), RTREJ);
}

}  // namespace
