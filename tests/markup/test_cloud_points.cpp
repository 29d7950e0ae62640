// The markup's cloud points: spaced evenly along an outline at a constant screen distance, so
// that a cloud made at any zoom has scallops of the same size on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "Ge/GeVector3d.h"
#include "VqMarkup.h"
#include "host_fixture.h"

namespace {

OdGePoint3dArray rectangle(double w, double h) {
  OdGePoint3dArray r;
  r.append(OdGePoint3d(10, 20, 0));
  r.append(OdGePoint3d(10 + w, 20, 0));
  r.append(OdGePoint3d(10 + w, 20 + h, 0));
  r.append(OdGePoint3d(10, 20 + h, 0));
  return r;
}

// Distance of p from the outline (its segments, the closing one when closed).
double distanceToOutline(const OdGePoint3dArray& outline, bool closed, const OdGePoint3d& p) {
  double best = 1e300;
  const unsigned n = outline.size();
  for (unsigned i = 0; i + (closed ? 0 : 1) < n; ++i) {
    const OdGePoint3d& a = outline[i];
    const OdGePoint3d& b = outline[(i + 1) % n];
    const OdGeVector3d ab = b - a;
    double t = ab.lengthSqrd() > 0 ? (p - a).dotProduct(ab) / ab.lengthSqrd() : 0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    best = std::fmin(best, p.distanceTo(a + ab * t));
  }
  return best;
}

struct SpacingCase {
  const char* name;
  double unitsPerPixel;
  double spacingPx;
  bool closed;
};
void PrintTo(const SpacingCase& c, std::ostream* os) {
  *os << c.name;
}
const SpacingCase kSpacings[] = {
    {"DefaultAtZoom1", 1.0, VQMARKUP_CLOUD_SPACING_PX, true},
    {"DefaultAtZoom2", 2.0, VQMARKUP_CLOUD_SPACING_PX, true},
    {"DefaultAtAQuarter", 0.25, VQMARKUP_CLOUD_SPACING_PX, true},
    {"TwentyPixelsAtZoom3", 3.0, 20.0, true},
    {"OpenAtZoom1", 1.0, VQMARKUP_CLOUD_SPACING_PX, false},
    {"OpenAtZoom2", 2.0, 7.5, false},
};

class CloudPointsTest : public HostFixture, public ::testing::WithParamInterface<SpacingCase> {};

INSTANTIATE_TEST_SUITE_P(Spacings, CloudPointsTest, ::testing::ValuesIn(kSpacings),
                         [](const ::testing::TestParamInfo<SpacingCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(CloudPointsTest, EvenStepsOfTheSpacingOnScreenAlongTheOutline) {
  const SpacingCase& c = GetParam();
  ASSERT_TRUE(vqHostSetZoom(c.unitsPerPixel));
  const OdGePoint3dArray outline = rectangle(300, 170);
  const OdGePoint3dArray pts = vqCloudPoints(outline, c.closed, c.spacingPx);
  const double length = c.closed ? 940.0 : 770.0;  // the open outline has no closing side
  const double stepsWanted = length / (c.spacingPx * c.unitsPerPixel);
  ASSERT_GE(pts.size(), 3u);
  const unsigned steps = c.closed ? pts.size() : pts.size() - 1;
  EXPECT_NEAR(steps, stepsWanted, 0.5) << "the nearest whole number of steps";
  EXPECT_TRUE(pts[0].isEqualTo(outline[0]));
  if (!c.closed) {
    EXPECT_TRUE(pts[pts.size() - 1].isEqualTo(outline[3])) << "both ends kept";
  }
  // Every point on the outline, and consecutive points one step apart along it: on a straight
  // side the chord is the step; across a corner it is shorter.
  const double step = length / steps;
  for (unsigned i = 0; i < pts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(distanceToOutline(outline, c.closed, pts[i]), 1e-9);
    if (i == 0 && !c.closed) continue;
    const OdGePoint3d& prev = pts[(i + pts.size() - 1) % pts.size()];
    const double chord = prev.distanceTo(pts[i]);
    EXPECT_LE(chord, step + 1e-9);
    EXPECT_GE(chord, step / std::sqrt(2.0) - 1e-9);
  }
  // In screen terms the step is the spacing asked for, to within the evening out.
  EXPECT_NEAR(step / c.unitsPerPixel, c.spacingPx, c.spacingPx / stepsWanted + 1e-9);
}

TEST(CloudPointsEdgeTest, OutlinesWithoutLengthAndBadSpacingsGiveNoPoints) {
  resetHostForTest();
  OdGePoint3dArray one;
  one.append(OdGePoint3d(1, 1, 0));
  OdGePoint3dArray same = one;
  same.append(OdGePoint3d(1, 1, 0));
  EXPECT_TRUE(vqCloudPoints(OdGePoint3dArray(), true).isEmpty());
  EXPECT_TRUE(vqCloudPoints(one, true).isEmpty());
  EXPECT_TRUE(vqCloudPoints(same, true).isEmpty());
  EXPECT_TRUE(vqCloudPoints(rectangle(10, 10), true, 0.0).isEmpty());
  EXPECT_TRUE(vqCloudPoints(rectangle(10, 10), true, -3.0).isEmpty());
  EXPECT_TRUE(vqCloudPoints(rectangle(10, 10), true, std::nan("")).isEmpty());
  vqHostReset();
}

TEST(CloudPointsEdgeTest, ASmallClosedOutlineStillGetsThreePoints) {
  resetHostForTest();
  const OdGePoint3dArray pts = vqCloudPoints(rectangle(2, 2), true);
  EXPECT_EQ(pts.size(), 3u) << "a closed cloud needs an inside";
  const OdGePoint3dArray open = vqCloudPoints(rectangle(2, 2), false);
  EXPECT_EQ(open.size(), 2u) << "an open one at least its two ends";
  vqHostReset();
}

}  // namespace
