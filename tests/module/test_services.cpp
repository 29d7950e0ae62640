// View, coordinate and selection services against the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "DbCircle.h"
#include "Ge/GeMatrix3d.h"
#include "ViewServices.h"
#include "host_fixture.h"
#include "services_shim.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kTwoPi = 2.0 * kPi;

class ServicesTest : public HostFixture {
 protected:
  // As a fixture member it spans the whole test. Tests read counts such as ssGet without a reset,
  // so they rely on starting with cleared counts and no overrides.
  hostshim::Scope shim;

  void setZoom(double unitsPerPixel) { ASSERT_TRUE(vqHostSetZoom(unitsPerPixel)); }
  void setViewDirection(const OdGeVector3d& direction) {
    // Reads the current view and changes one field, so a zoom set earlier in the test survives.
    VqHostView view = vqHostGetView();
    view.direction = direction;
    ASSERT_TRUE(vqHostSetView(view));
  }
  void setPickBox(int pixels) {
    resbuf rb;
    rb.rbnext = nullptr;
    // The type code tells the reader which member of the union holds the value; for RTSHORT it is
    // rint, a 16-bit integer.
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<OdInt16>(pixels);
    ASSERT_EQ(yxedSetVar(L"PICKBOX", &rb), RTNORM);
  }
  // A UCS turned about the world Z axis by `degrees`, with its origin at `origin`.
  void setRotatedUcs(double degrees, const OdGePoint3d& origin = OdGePoint3d(0, 0, 0)) {
    // The user x axis is (cos a, sin a) and the y axis (-sin a, cos a). At 90 degrees user x
    // points along world +Y and user y along world -X.
    const double a = degrees * kPi / 180.0;
    ASSERT_TRUE(vqHostSetUcs(db.get(), origin, OdGeVector3d(std::cos(a), std::sin(a), 0),
                             OdGeVector3d(-std::sin(a), std::cos(a), 0)));
  }
  // Adds the circle to model space and returns its id, which the selection tests compare with the
  // members of a set.
  OdDbObjectId addCircle(const OdGePoint3d& centre, double radius) {
    OdDbCirclePtr pCircle = OdDbCircle::createObject();
    pCircle->setCenter(centre);
    pCircle->setRadius(radius);
    return db->addEntity(pCircle.get(), db->getModelSpaceId());
  }
};

// ---- pixels to drawing units ----------------------------------------------------------

struct PixelCase {
  const char* name;
  double pixels;
  // Drawing units per pixel, so a larger number makes the same pixel count longer.
  double zoom;
  double expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << c.name;
}

class PixelToWcsTable : public ServicesTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PixelToWcsTable, TruncatesTheCountAndScalesByTheZoom) {
  const PixelCase& c = GetParam();
  setZoom(c.zoom);
  // The fraction is cut off before scaling: 1.3 pixels at zoom 4 give 1 * 4 = 4, not 5.2, and -3.9
  // at zoom 2 gives -3 * 2 = -6, not -8.
  EXPECT_DOUBLE_EQ(PixelToWcs(c.pixels), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PixelToWcsTable,
    ::testing::Values(PixelCase{"below_one_is_zero", 0.9, 1.0, 0.0},
                      PixelCase{"zero", 0.0, 1.0, 0.0},
                      PixelCase{"one_point_three_is_one", 1.3, 1.0, 1.0},
                      PixelCase{"fifteen", 15.0, 1.0, 15.0},
                      PixelCase{"fifteen_at_zoom_two_and_a_half", 15.0, 2.5, 37.5},
                      PixelCase{"one_point_three_at_zoom_four", 1.3, 4.0, 4.0},
                      PixelCase{"negative_truncates_toward_zero", -1.7, 1.0, -1.0},
                      PixelCase{"negative_at_zoom_two", -3.9, 2.0, -6.0},
                      PixelCase{"just_below_minus_one", -0.99, 3.0, 0.0},
                      PixelCase{"not_a_number_is_zero", std::nan(""), 1.0, 0.0}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, PixelToWcsOfAFractionEqualsThatOfItsWholePart) {
  for (double zoom : {0.5, 1.0, 3.25}) {
    setZoom(zoom);
    // Exact equality is right here: both counts become the same whole number before any arithmetic
    // with the zoom.
    EXPECT_EQ(PixelToWcs(1.3), PixelToWcs(1.0)) << "zoom " << zoom;
    EXPECT_EQ(PixelToWcs(20.99), PixelToWcs(20.0)) << "zoom " << zoom;
  }
}

// The distance between the two pixels' world points, whichever way the view looks: from below
// the difference of world x is negative and from the side it is 0, which would turn every note
// size into a negative or zero length. In the plan view it is that difference, as before.
TEST_F(ServicesTest, PixelToWcsIsTheDistanceInEveryViewDirection) {
  struct Case {
    const char* name;
    OdGeVector3d direction;
  };
  const Case cases[] = {{"plan", OdGeVector3d(0, 0, 1)},
                        {"from below", OdGeVector3d(0, 0, -1)},
                        {"from the side along +X", OdGeVector3d(1, 0, 0)},
                        {"from the side along -Y", OdGeVector3d(0, -1, 0)},
                        {"isometric", OdGeVector3d(1, 1, 1)},
                        {"isometric from below", OdGeVector3d(-1, 2, -3)}};
  // With 2 units per pixel, 10 pixels make 20 units, and -3.5 is cut to -3 and makes -6.
  setZoom(2.0);
  for (const Case& c : cases) {
    setViewDirection(c.direction);
    EXPECT_NEAR(PixelToWcs(10.0), 20.0, 1e-9) << c.name;
    EXPECT_NEAR(PixelToWcs(-3.5), -6.0, 1e-9) << c.name << ": a negative count stays negative";
    EXPECT_EQ(PixelToWcs(0.9), 0.0) << c.name;
  }
  // In the plan view, exactly the difference of the world x coordinates that drawings were
  // saved with.
  setViewDirection(OdGeVector3d(0, 0, 1));
  // Compared exactly, unlike the tolerance used for the other directions, so that a plan view
  // gives the very same number as the plain difference.
  EXPECT_EQ(PixelToWcs(10.0), vqHostPixelToWorld(10, 0).x - vqHostPixelToWorld(0, 0).x);
}

TEST_F(ServicesTest, PixelToWcsDoesNotDependOnTheViewCentre) {
  vqHostSetViewCentre(OdGePoint3d(1234.5, -77.0, 3.0));
  // The zoom is left at one unit per pixel, so 7 pixels stay 7 units wherever the view is centred.
  EXPECT_DOUBLE_EQ(PixelToWcs(7.0), 7.0);
}

// Pixel lengths are kept between calls while the view stays the same; every change of the
// view between two calls must give the host's own answer for the new view.
struct ViewChangeCase {
  const char* name;
  // Run between two rounds of PixelToWcs calls; it alters the host's view by one particular route.
  std::function<void()> change;
};

void PrintTo(const ViewChangeCase& c, std::ostream* os) {
  *os << c.name;
}

// The drawing length of k pixels from the host's answers now, without the module: the
// distance between the world points of pixel 0 and pixel k, negative for a negative count.
double hostPixelLength(int k) {
  // The reference value is computed here from the host's raw points, so the comparison does not
  // lean on the code under test.
  double origin[3] = {0, 0, 0}, far[3] = {0, 0, 0};
  EXPECT_EQ(yxedCoordFromPixelToWorld(CPoint(0, 0), origin), RTNORM);
  EXPECT_EQ(yxedCoordFromPixelToWorld(CPoint(k, 0), far), RTNORM);
  const double dx = far[0] - origin[0], dy = far[1] - origin[1], dz = far[2] - origin[2];
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A distance has no sign, so the sign of the count is put back: -3 pixels at zoom 2 give -6.
  return k < 0 ? -length : length;
}

// The lambdas in the case table have no fixture object, so they need a free function. ASSERT_TRUE
// returns from this function alone, not from the calling test.
void setDirection(const OdGeVector3d& direction) {
  VqHostView view = vqHostGetView();
  view.direction = direction;
  ASSERT_TRUE(vqHostSetView(view));
}

class PixelToWcsViewChange : public ServicesTest,
                             public ::testing::WithParamInterface<ViewChangeCase> {};

TEST_P(PixelToWcsViewChange, AnswersForTheNewView) {
  setZoom(1.5);
  // A tilted start means that all three world coordinates can differ between two pixels, so a
  // length taken from x alone would show up.
  setDirection(OdGeVector3d(0.1, 0.2, 0.9));
  const double counts[] = {1.3, 22.5, 20.0, 15.0};
  // Besides checking the old view, this round fills the lengths the module keeps, so that a stale
  // one could be returned after the change.
  for (double k : counts) ASSERT_EQ(PixelToWcs(k), hostPixelLength(static_cast<int>(k)));
  GetParam().change();
  for (double k : counts) {
    SCOPED_TRACE(k);
    const double expected = hostPixelLength(static_cast<int>(k));
    EXPECT_EQ(PixelToWcs(k), expected);
    // The second call may be answered from the kept length, which has to equal the fresh one
    // exactly.
    EXPECT_EQ(PixelToWcs(k), expected) << "asked again at the same view";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PixelToWcsViewChange,
    ::testing::Values(ViewChangeCase{"zoom", [] { ASSERT_TRUE(vqHostSetZoom(4.0)); }},
                      ViewChangeCase{"direction",
                                     [] { setDirection(OdGeVector3d(0.3, 0.4, 0.866)); }},
                      ViewChangeCase{"direction_through_viewdir",
                                     [] {
                                       resbuf rb;
                                       rb.rbnext = nullptr;
                                       // viewdir is a 3D point variable, so the value goes into
                                       // rpoint. This changes the view through a system variable
                                       // instead of the host's view functions.
                                       rb.restype = RT3DPOINT;
                                       rb.resval.rpoint[0] = -0.5;
                                       rb.resval.rpoint[1] = 0.25;
                                       rb.resval.rpoint[2] = 0.5;
                                       ASSERT_EQ(yxedSetVar(L"viewdir", &rb), RTNORM);
                                     }},
                      ViewChangeCase{"whole_view",
                                     [] {
                                       // Replaces the whole view at once: size, centre, zoom and
                                       // direction all differ from the start.
                                       VqHostView view;
                                       view.widthPx = 333;
                                       view.heightPx = 222;
                                       view.centre = OdGePoint3d(5, 6, 7);
                                       view.unitsPerPixel = 0.125;
                                       view.direction = OdGeVector3d(0, -1, 1);
                                       ASSERT_TRUE(vqHostSetView(view));
                                     }},
                      ViewChangeCase{"size_and_centre",
                                     [] {
                                       ASSERT_TRUE(vqHostSetViewSize(1024, 768));
                                       vqHostSetViewCentre(OdGePoint3d(-40, 80, 0));
                                     }},
                      ViewChangeCase{"reset", [] { vqHostReset(); }},
                      ViewChangeCase{"zoom_there_and_back",
                                     [] {
                                       ASSERT_TRUE(vqHostSetZoom(9.0));
                                       // Asking at zoom 9 makes the module meet the view in
                                       // between, where 22 pixels are 198 units. Back at zoom 1.5
                                       // the answer must be 33 again.
                                       PixelToWcs(22.5);
                                       ASSERT_TRUE(vqHostSetZoom(1.5));
                                     }}),
    [](const ::testing::TestParamInfo<ViewChangeCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(ServicesTest, PixelToWcsAsksTheHostOnceForEachCountWhileTheViewStays) {
  setZoom(2.0);
  // These two calls make the module keep the lengths for this view; the counters are reset after
  // them so that just the repeats are counted.
  PixelToWcs(22.5);
  PixelToWcs(1.3);
  hostshim::reset();
  for (int i = 0; i < 5; ++i) {
    // 22.5 is cut to 22 pixels, times 2 units gives 44; 1.3 is cut to 1 pixel and gives 2.
    EXPECT_EQ(PixelToWcs(22.5), 44.0);
    EXPECT_EQ(PixelToWcs(1.3), 2.0);
  }
  EXPECT_EQ(hostshim::counts().pixelToWorld, 0) << "the lengths of this view are kept";
  setZoom(3.0);
  EXPECT_EQ(PixelToWcs(22.5), 66.0);
  // One length takes two host calls, since it is the distance between the world points of two
  // pixels.
  EXPECT_EQ(hostshim::counts().pixelToWorld, 2) << "a new view asks the host again";
}

TEST_F(ServicesTest, PixelToWcsKeepsGivingTheHostsAnswerForManyDifferentCounts) {
  // More counts than the module keeps at once: the ones pushed out are asked for again.
  setZoom(0.75);
  // Later rounds ask for counts that 40 others may have displaced in the meantime, so a length
  // filed under the wrong count would be noticed.
  for (int round = 0; round < 3; ++round)
    for (int k = 1; k <= 40; ++k) ASSERT_EQ(PixelToWcs(k), hostPixelLength(k)) << k;
}

// ---- pick box -------------------------------------------------------------------------

TEST_F(ServicesTest, PickBoxIsTheDrawingLengthOfPickboxPixels) {
  setPickBox(5);
  setZoom(2.0);
  EXPECT_DOUBLE_EQ(IM_GetPickBoxSize(), 10.0);
  // PICKBOX stays at 5 while the zoom changes, so the size must follow the view: 5 * 0.5 = 2.5.
  setZoom(0.5);
  EXPECT_DOUBLE_EQ(IM_GetPickBoxSize(), 2.5);
}

TEST_F(ServicesTest, PickBoxOfZeroPixelsFallsBackToOneUnit) {
  setPickBox(0);
  // At zoom 3 the result of 1.0 is one drawing unit, not one pixel, which would be 3.
  setZoom(3.0);
  EXPECT_DOUBLE_EQ(IM_GetPickBoxSize(), 1.0);
}

TEST_F(ServicesTest, PickBoxFallsBackToOneUnitWhenItHasNoPositiveLength) {
  struct Case {
    const char* name;
    hostshim::GetVarOverride pickbox;
  };
  // Builds an override that answers for PICKBOX with the given value and declines other names by
  // returning false. It supplies values without passing through yxedSetVar, whose success
  // setPickBox insists on.
  const auto shortValue = [](OdInt16 v) {
    return [v](const OdChar* name, resbuf* rb, int& rc) {
      // Wrapping the name in a std::wstring compares the text; comparing two wide character
      // pointers would compare addresses.
      if (std::wstring(name) != L"PICKBOX") return false;
      rb->rbnext = nullptr;
      rb->restype = RTSHORT;
      rb->resval.rint = v;
      rc = RTNORM;
      return true;
    };
  };
  const Case cases[] = {{"unreadable", hostshim::failReading(L"PICKBOX")},
                        {"negative", shortValue(-4)},
                        {"zero", shortValue(0)}};
  // With a zoom other than 1 the fallback of 1.0 cannot be confused with a scaled result; -4
  // pixels would give -8.
  setZoom(2.0);
  for (const Case& c : cases) {
    hostshim::setGetVarOverride(c.pickbox);
    EXPECT_DOUBLE_EQ(IM_GetPickBoxSize(), 1.0) << c.name;
  }
  // A side view, where the pick box has no world x extent, still has its drawing length.
  hostshim::setGetVarOverride(nullptr);
  setPickBox(6);
  setViewDirection(OdGeVector3d(1, 0, 0));
  EXPECT_DOUBLE_EQ(IM_GetPickBoxSize(), 12.0);
  setViewDirection(OdGeVector3d(0, 0, -1));
  EXPECT_DOUBLE_EQ(IM_GetPickBoxSize(), 12.0) << "and from below";
}

// ---- point selection and selection length ------------------------------------------------

TEST_F(ServicesTest, SelectionAtPointWithNullArgumentsAsksNothing) {
  double point[3] = {0, 0, 0};
  // Recognisable values, so that a write to the set would be noticed even if the function still
  // returned 0.
  ads_name set = {77, 88};
  const int setsBefore = vqHostLiveSelectionSets();

  EXPECT_EQ(IM_GetSelectSetAtPoint(nullptr, set), 0);
  EXPECT_EQ(set[0], 77);
  EXPECT_EQ(set[1], 88);
  EXPECT_EQ(IM_GetSelectSetAtPoint(point, nullptr), 0);

  // The arguments are checked before any host work: no variable read, no point converted, no
  // selection made.
  EXPECT_EQ(hostshim::counts().ssGet, 0);
  EXPECT_EQ(hostshim::counts().getVar, 0);
  EXPECT_EQ(hostshim::counts().trans, 0);
  EXPECT_EQ(vqHostLiveSelectionSets(), setsBefore);
}

TEST_F(ServicesTest, SelectionAtPointCrossesThePickBoxAroundThePoint) {
  const OdDbObjectId near = addCircle(OdGePoint3d(100, 100, 0), 1.0);
  addCircle(OdGePoint3d(300, 300, 0), 1.0);
  setPickBox(3);  // 3 units at one unit per pixel

  // The circle's edge is at x = 101; the box reaches from 102 - 3 to 102 + 3.
  const double point[3] = {102.0, 100.0, 0.0};
  ads_name set = {0, 0};
  ASSERT_EQ(IM_GetSelectSetAtPoint(point, set), 1);
  EXPECT_EQ(hostshim::counts().ssGet, 1);
  EXPECT_EQ(IM_ssLength(set), 1);
  OdArray<OdDbObjectId> members;
  ASSERT_TRUE(vqHostSelectionMembers(set, members));
  // The far circle at 300,300 must not be in the set, so both the size and the identity of the
  // member are checked.
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0], near);
  // A successful pick hands over a live selection set, which the caller has to free.
  EXPECT_EQ(yxedSSFree(set), RTNORM);

  // Just out of reach: 105 - 3 = 102 > 101.
  const double far[3] = {105.0, 100.0, 0.0};
  ads_name none = {0, 0};
  EXPECT_EQ(IM_GetSelectSetAtPoint(far, none), 0);
}

TEST_F(ServicesTest, SelectionAtPointConvertsTheCornersToTheUserSystem) {
  const OdDbObjectId circle = addCircle(OdGePoint3d(100, 100, 0), 1.0);
  setRotatedUcs(30.0, OdGePoint3d(500, -200, 0));
  // The box reaches from y = 99.5 to 103.5, so it crosses the top of the circle at y = 101. Under
  // this turned and moved UCS, corners passed on in world coordinates would land somewhere else.
  setPickBox(2);
  const double point[3] = {100.0, 101.5, 0.0};  // world coordinates
  ads_name set = {0, 0};
  ASSERT_EQ(IM_GetSelectSetAtPoint(point, set), 1);
  // One conversion for each of the two corners of the box.
  EXPECT_EQ(hostshim::counts().trans, 2);
  OdArray<OdDbObjectId> members;
  ASSERT_TRUE(vqHostSelectionMembers(set, members));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0], circle);
  yxedSSFree(set);
}

TEST_F(ServicesTest, SelectionAtPointUsesCornersUnconvertedWhenTheHostCannotConvert) {
  // Under the world UCS an unconverted corner is the right corner, so the pick still works.
  addCircle(OdGePoint3d(0, 0, 0), 1.0);
  hostshim::setTransFails(true);
  // PICKBOX keeps its default of 3 and the zoom is 1, so the box reaches from x = -1.5 to 4.5 and
  // crosses the circle's edge at x = 1.
  const double point[3] = {1.5, 0.0, 0.0};
  ads_name set = {0, 0};
  ASSERT_EQ(IM_GetSelectSetAtPoint(point, set), 1);
  EXPECT_EQ(IM_ssLength(set), 1);
  yxedSSFree(set);
}

TEST_F(ServicesTest, SelectionLengthTable) {
  addCircle(OdGePoint3d(0, 0, 0), 5.0);
  addCircle(OdGePoint3d(3, 0, 0), 5.0);
  // With the default box of 3 the corner (4, 3) lies exactly on the first circle, since 4 * 4 + 3
  // * 3 = 5 * 5. The corner (-2, 3) is about 5.83 from the second centre, outside that circle. A
  // smaller box would lose the first circle.
  const double point[3] = {1.0, 0.0, 0.0};
  ads_name made = {0, 0};
  ASSERT_EQ(IM_GetSelectSetAtPoint(point, made), 1);

  struct Case {
    const char* name;
    const OdInt32* set;
    int expected;
    // Null and all-zero names are answered without asking the host; other names cost one call,
    // whether the host knows them or not.
    int hostCalls;
  };
  const ads_name zero = {0, 0};
  // Starts from a real name and shifts its second half, so it is not zero but belongs to no set
  // the host has handed out.
  const ads_name unknown = {made[0], made[1] + 1000};
  const Case cases[] = {{"null", nullptr, 0, 0},
                        {"all_zero", zero, 0, 0},
                        {"unknown_to_the_host", unknown, 0, 1},
                        {"two_circles", made, 2, 1}};
  for (const Case& c : cases) {
    // Clears the counters so that hostCalls is compared with this case alone.
    hostshim::reset();
    EXPECT_EQ(IM_ssLength(c.set), c.expected) << c.name;
    EXPECT_EQ(hostshim::counts().ssLength, c.hostCalls) << c.name;
  }
  yxedSSFree(made);
}

// ---- coordinates ----------------------------------------------------------------------

TEST_F(ServicesTest, PointsAndVectorsUnderARotatedAndMovedUcs) {
  setRotatedUcs(90.0, OdGePoint3d(10, 20, 30));
  // User x points along world +Y here, so (1, 0, 0) becomes (0, 1, 0), and adding the origin gives
  // (10, 21, 30).
  const OdGePoint3d world = UcsToWcs(OdGePoint3d(1, 0, 0));
  EXPECT_TRUE(world.isEqualTo(OdGePoint3d(10, 21, 30), OdGeTol(1e-9)))
      << world.x << "," << world.y << "," << world.z;
  const OdGePoint3d user = WcsToUcs(OdGePoint3d(10, 21, 30));
  EXPECT_TRUE(user.isEqualTo(OdGePoint3d(1, 0, 0), OdGeTol(1e-9)));

  // Vectors turn but do not move.
  const OdGeVector3d v = UcsToWcs(OdGeVector3d(1, 0, 0));
  EXPECT_TRUE(v.isEqualTo(OdGeVector3d(0, 1, 0), OdGeTol(1e-9))) << v.x << "," << v.y;
  const OdGeVector3d back = WcsToUcs(OdGeVector3d(0, 1, 0));
  EXPECT_TRUE(back.isEqualTo(OdGeVector3d(1, 0, 0), OdGeTol(1e-9)));
}

TEST_F(ServicesTest, WorldToUserArrayFormTable) {
  // No turn, just a shift, so the expected values come from subtracting the origin: (10, 20, 5) -
  // (10, 20, 0) = (0, 0, 5).
  setRotatedUcs(0.0, OdGePoint3d(10, 20, 0));
  struct Case {
    const char* name;
    bool transFails;
    double in[3];
    double expected[3];
  };
  const Case cases[] = {{"converted", false, {10, 20, 5}, {0, 0, 5}},
                        {"host_fails_gives_the_input", true, {10, 20, 5}, {10, 20, 5}}};
  for (const Case& c : cases) {
    hostshim::setTransFails(c.transFails);
    // Prefilled with values no case expects, so an output that was left unwritten fails.
    double out[3] = {-1, -1, -1};
    WcsToUcs(c.in, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-9) << c.name << " " << i;
  }
  // The last case made conversions fail, and the check below needs them to work.
  hostshim::setTransFails(false);

  // The same array as input and output.
  double inPlace[3] = {11, 20, 0};
  // The result must not be built from elements that were already overwritten: 11 - 10 = 1 and 20 -
  // 20 = 0.
  WcsToUcs(inPlace, inPlace);
  EXPECT_NEAR(inPlace[0], 1.0, 1e-9);
  EXPECT_NEAR(inPlace[1], 0.0, 1e-9);
}

TEST_F(ServicesTest, WorldToUserArrayFormIgnoresNullPointers) {
  double in[3] = {1, 2, 3};
  double out[3] = {7, 8, 9};
  WcsToUcs(nullptr, out);
  WcsToUcs(in, nullptr);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], 9);
  // A missing input or output ends the call before the host is asked, and the output keeps its
  // values.
  EXPECT_EQ(hostshim::counts().trans, 0);
}

// ---- angles ---------------------------------------------------------------------------

struct AngleCase {
  const char* name;
  double ucsDegrees;  // UCS turned about world Z; 180 + mirrored below means a flipped UCS
  bool flipped;       // UCS x = world x, UCS y = world -y (its Z looks down)
  // In radians, unlike ucsDegrees; it is fed to both directions of the conversion.
  double angle;
  double expectedUcsToWcs;
  double expectedWcsToUcs;
};

void PrintTo(const AngleCase& c, std::ostream* os) {
  *os << c.name;
}

class AngleTable : public ServicesTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AngleTable, ConvertsAndNormalises) {
  const AngleCase& c = GetParam();
  if (c.flipped) {
    // Turning the user y axis over mirrors angles instead of shifting them, so 30 degrees becomes
    // -30, that is 330, in both directions. This branch comes first, so ucsDegrees has no effect
    // on flipped cases.
    ASSERT_TRUE(vqHostSetUcs(db.get(), OdGePoint3d(0, 0, 0), OdGeVector3d(1, 0, 0),
                             OdGeVector3d(0, -1, 0)));
  } else if (c.ucsDegrees != 0.0) {
    // The origin is moved as well, and since angles are directions it must not change the results.
    setRotatedUcs(c.ucsDegrees, OdGePoint3d(3, 4, 0));
  }
  const double toWcs = UcsToWcs(c.angle);
  const double toUcs = WcsToUcs(c.angle);
  EXPECT_GE(toWcs, 0.0);
  // The range is half open: a full turn has to come out as 0, not as 2 pi.
  EXPECT_LT(toWcs, kTwoPi);
  EXPECT_GE(toUcs, 0.0);
  EXPECT_LT(toUcs, kTwoPi);
  EXPECT_NEAR(toWcs, c.expectedUcsToWcs, 1e-9);
  EXPECT_NEAR(toUcs, c.expectedWcsToUcs, 1e-9);
}

const double d30 = kPi / 6.0;
const double d60 = kPi / 3.0;
const double d90 = kPi / 2.0;

// Going to world adds the UCS turn and coming back subtracts it. At a turn of 30, the angle 60
// gives 90 and 30. At a turn of -90, the angle 30 gives -60, brought into range as 300, and 120.
INSTANTIATE_TEST_SUITE_P(
    Angles, AngleTable,
    ::testing::Values(
        AngleCase{"world_zero", 0, false, 0.0, 0.0, 0.0},
        AngleCase{"world_thirty", 0, false, d30, d30, d30},
        AngleCase{"world_just_below_two_pi", 0, false, kTwoPi - 0.001, kTwoPi - 0.001,
                  kTwoPi - 0.001},
        AngleCase{"world_minus_thirty", 0, false, -d30, kTwoPi - d30, kTwoPi - d30},
        AngleCase{"world_minus_pi", 0, false, -kPi, kPi, kPi},
        AngleCase{"world_minus_almost_two_pi", 0, false, -kTwoPi + 0.001, 0.001, 0.001},
        AngleCase{"world_three_and_a_half_pi", 0, false, 3.5 * kPi, 1.5 * kPi, 1.5 * kPi},
        AngleCase{"rotated_30_zero", 30, false, 0.0, d30, kTwoPi - d30},
        AngleCase{"rotated_30_sixty", 30, false, d60, d90, d30},
        AngleCase{"rotated_30_wraps", 30, false, kTwoPi - 0.1, d30 - 0.1, kTwoPi - 0.1 - d30},
        AngleCase{"rotated_minus_90", -90, false, d30, kTwoPi - d60, d30 + d90},
        AngleCase{"flipped_thirty", 0, true, d30, kTwoPi - d30, kTwoPi - d30},
        AngleCase{"flipped_zero", 0, true, 0.0, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<AngleCase>& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, AnglesUnderTheWorldUcsAreIdentityOrShiftedByTwoPi) {
  for (int i = -200; i < 200; ++i) {
    // Steps of 1.8 degrees over two full turns. For example i = -50 is -pi/2 and is expected back
    // as 3 pi/2, while i = -200 is -2 pi and is expected as 0.
    const double a = i * kTwoPi / 200.0;  // [-2pi, 2pi)
    const double expected = a < 0 ? a + kTwoPi : a;
    EXPECT_NEAR(UcsToWcs(a), expected, 1e-9) << a;
    EXPECT_NEAR(WcsToUcs(a), expected, 1e-9) << a;
    EXPECT_LT(UcsToWcs(a), kTwoPi) << a;
    EXPECT_GE(WcsToUcs(a), 0.0) << a;
  }
}

TEST_F(ServicesTest, AnglesStayInRangeForTinyNegativeAngles) {
  // Adding 2 pi to -1e-17 rounds to exactly 2 pi in a double, which is outside the range, so one
  // addition is not enough to normalise such an angle. Negative zero has to count as 0.
  for (double a : {-1e-17, -1e-300, -0.0}) {
    EXPECT_GE(UcsToWcs(a), 0.0) << a;
    EXPECT_LT(UcsToWcs(a), kTwoPi) << a;
    EXPECT_GE(WcsToUcs(a), 0.0) << a;
    EXPECT_LT(WcsToUcs(a), kTwoPi) << a;
  }
}

// ---- system variables -----------------------------------------------------------------

TEST_F(ServicesTest, GetSysValueTable) {
  setPickBox(7);
  struct Case {
    const char* name;
    const OdChar* var;
    int expectedResult;
    int expectedValue;
  };
  const Case cases[] = {{"pickbox", L"PICKBOX", 1, 7},
                        {"any_case", L"pickBox", 1, 7},
                        {"unknown_leaves_value", L"NOSUCHVARIABLE", 0, 12345},
                        {"point_variable_is_not_an_integer", L"viewdir", 0, 12345},
                        {"text_variable_is_not_an_integer", L"CMDNAMES", 0, 12345}};
  for (const Case& c : cases) {
    // A value that no variable here has; the failing cases expect it back, so a failed read must
    // leave the caller's variable alone.
    int value = 12345;
    EXPECT_EQ(GetSysValue(c.var, value), c.expectedResult) << c.name;
    EXPECT_EQ(value, c.expectedValue) << c.name;
  }
}

TEST_F(ServicesTest, GetSysValueWidensA16BitValueWithSign) {
  // Answers for whatever name is asked, so the test does not depend on a host variable that
  // accepts negative values.
  hostshim::setGetVarOverride([](const OdChar*, resbuf* rb, int& rc) {
    rb->rbnext = nullptr;
    rb->restype = RTSHORT;
    rb->resval.rint = -3;
    rc = RTNORM;
    return true;
  });
  int value = 0;
  ASSERT_EQ(GetSysValue(L"ANYTHING", value), 1);
  // As 16 bits, -3 is 0xFFFD; widened without its sign it would arrive as 65533.
  EXPECT_EQ(value, -3);
}

TEST_F(ServicesTest, GetSysValueOfAPoint) {
  setViewDirection(OdGeVector3d(1, 2, 3));
  OdGePoint3d value(9, 9, 9);
  ASSERT_EQ(GetSysValue(L"viewdir", value), 1);
  // The host may normalise the direction; only the direction counts.
  const OdGeVector3d got(value.x, value.y, value.z);
  EXPECT_TRUE(got.isCodirectionalTo(OdGeVector3d(1, 2, 3))) << value.x << "," << value.y;

  OdGePoint3d untouched(9, 9, 9);
  EXPECT_EQ(GetSysValue(L"NOSUCHVARIABLE", untouched), 0);
  // PICKBOX can be read but holds an integer, so the overload for points has to refuse it by its
  // type.
  EXPECT_EQ(GetSysValue(L"PICKBOX", untouched), 0);
  EXPECT_TRUE(untouched.isEqualTo(OdGePoint3d(9, 9, 9)));
}

TEST_F(ServicesTest, GetSysValueOfA2DPointHasNoThirdCoordinate) {
  hostshim::setGetVarOverride([](const OdChar*, resbuf* rb, int& rc) {
    rb->rbnext = nullptr;
    rb->restype = RTPOINT;
    rb->resval.rpoint[0] = 4;
    rb->resval.rpoint[1] = 5;
    // A recognisable number in the unused third slot: the result must have z = 0, neither this 666
    // nor the 9 that value held before.
    rb->resval.rpoint[2] = 666;  // not part of a 2D point
    rc = RTNORM;
    return true;
  });
  OdGePoint3d value(9, 9, 9);
  ASSERT_EQ(GetSysValue(L"SOMEPOINT", value), 1);
  EXPECT_TRUE(value.isEqualTo(OdGePoint3d(4, 5, 0))) << value.x << "," << value.y << "," << value.z;
}

TEST_F(ServicesTest, SetSysValueTable) {
  struct Case {
    const char* name;
    const OdChar* var;
    int value;
    int expectedResult;
    // Tells a refusal before writing (0) from a write that the host itself turned down (1).
    int expectedWrites;
    int expectedPickbox;  // PICKBOX afterwards
  };
  // 0x10000 + 11 is 65547, and its low 16 bits are 11, which is what gets written. The value 1000
  // reaches the host and is rejected there, so one write is counted, the result is 0 and PICKBOX
  // stays at 3.
  const Case cases[] = {
      {"pickbox", L"PICKBOX", 9, 1, 1, 9},
      {"low_16_bits", L"PICKBOX", 0x10000 + 11, 1, 1, 11},
      {"out_of_the_hosts_range", L"PICKBOX", 1000, 0, 1, 3},
      {"unreadable_writes_nothing", L"NOSUCHVARIABLE", 5, 0, 0, 3},
      {"text_variable_is_not_written", L"CMDNAMES", 5, 0, 0, 3},
      {"point_variable_is_not_written", L"viewdir", 5, 0, 0, 3},
  };
  for (const Case& c : cases) {
    // Done before the reset, so that this write to PICKBOX stays out of the count.
    setPickBox(3);
    hostshim::reset();
    EXPECT_EQ(SetSysValue(c.var, c.value), c.expectedResult) << c.name;
    EXPECT_EQ(hostshim::counts().setVar, c.expectedWrites) << c.name;
    int pickbox = -1;
    ASSERT_EQ(GetSysValue(L"PICKBOX", pickbox), 1);
    EXPECT_EQ(pickbox, c.expectedPickbox) << c.name;
  }
  EXPECT_TRUE(Is2DView());  // the view direction was not touched
}

TEST_F(ServicesTest, SetSysValueOnAVariableThatCannotBeReadWritesNothing) {
  hostshim::setGetVarOverride(hostshim::failReading(L"PICKBOX"));
  // The variable is read before it is written, so a failed read ends the call with no write at
  // all.
  EXPECT_EQ(SetSysValue(L"PICKBOX", 8), 0);
  EXPECT_EQ(hostshim::counts().setVar, 0);
  // The override has to go before the check below, which reads PICKBOX back from the host.
  hostshim::setGetVarOverride(nullptr);
  int pickbox = -1;
  ASSERT_EQ(GetSysValue(L"PICKBOX", pickbox), 1);
  EXPECT_EQ(pickbox, 3);  // the host's default
}

// ---- plan view and command names -------------------------------------------------------

TEST_F(ServicesTest, Is2DViewTable) {
  struct Case {
    const char* name;
    OdGeVector3d direction;
    int expected;
  };
  // A view counts as 2D when it looks along the world Z axis, from either side and with a
  // direction of whatever length. A small tilt such as (0, 0.1, 1) is already enough to fail.
  const Case cases[] = {
      {"top", OdGeVector3d(0, 0, 1), 1},       {"bottom", OdGeVector3d(0, 0, -1), 1},
      {"long_top", OdGeVector3d(0, 0, 25), 1}, {"iso", OdGeVector3d(1, 1, 1), 0},
      {"side", OdGeVector3d(1, 0, 0), 0},      {"tilted_a_little", OdGeVector3d(0, 0.1, 1), 0}};
  for (const Case& c : cases) {
    setViewDirection(c.direction);
    // Both sides are reduced to true or false, so the test does not insist on which nonzero value
    // means yes.
    EXPECT_EQ(Is2DView() != 0, c.expected != 0) << c.name;
  }
}

TEST_F(ServicesTest, Is2DViewIsFalseWhenTheViewDirectionCannotBeRead) {
  // Shows that the default view is a plan view, so the later false comes from the failed read and
  // not from the direction.
  ASSERT_TRUE(Is2DView());
  hostshim::setGetVarOverride(hostshim::failReading(L"viewdir"));
  EXPECT_FALSE(Is2DView());
}

TEST_F(ServicesTest, CommandNamesAreUpperCased) {
  struct Case {
    const char* name;
    const OdChar* names;
    const OdChar* expected;
  };
  // Letters are raised to upper case, while the apostrophe and the underscore between names stay
  // as they are.
  const Case cases[] = {{"none", L"", L""},
                        {"one", L"line", L"LINE"},
                        {"several", L"Grip_Stretch'_zoom", L"GRIP_STRETCH'_ZOOM"},
                        {"already_upper", L"VQNOTERECT", L"VQNOTERECT"}};
  for (const Case& c : cases) {
    vqHostSetCommandNames(c.names);
    EXPECT_EQ(GetCurCommandNames(), CString(c.expected)) << c.name;
  }
}

TEST_F(ServicesTest, CommandNamesAreEmptyWhenTheHostCannotReadThem) {
  // The host has a command name to give, so an empty result can come from nothing but the failed
  // read.
  vqHostSetCommandNames(L"move");
  hostshim::setGetVarOverride(hostshim::failReading(L"CMDNAMES"));
  EXPECT_TRUE(GetCurCommandNames().IsEmpty());
}

}  // namespace
