// Ellipse as a curve: parameters, arc lengths to 1e-9 of the length (also for radius ratios
// above 1), points at equal arc lengths, and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "DbArc.h"
#include "DbCircle.h"
#include "DbEllipse.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiRecorder.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kTwoPi = 2 * kPi;

// Compares coordinate by coordinate with an absolute tolerance, so a caller with large geometry
// has to scale eps itself, as the test of kept lengths does with 1e-9 times the length.
void expectPointNear(const OdGePoint3d& a, const OdGePoint3d& b, double eps = 1e-9) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Arc length of the ellipse with half-axes a (along the major vector) and b = ratio * a
// between two parameters, by composite Simpson with many panels: an independent reference.
double referenceLength(double a, double b, double t0, double t1, int panels = 200000) {
  // The speed of the point (a cos t, b sin t): the length of its derivative (-a sin t, b cos t).
  // Its integral over t is the arc length.
  auto f = [&](double t) {
    return std::sqrt(a * a * std::sin(t) * std::sin(t) + b * b * std::cos(t) * std::cos(t));
  };
  // Composite Simpson needs an even number of panels; both counts used here, 200000 and 4000, are
  // even.
  const double h = (t1 - t0) / panels;
  double s = f(t0) + f(t1);
  // Inner nodes weigh 4 when odd and 2 when even, while the two ends, already in s, weigh 1. The
  // factor h / 3 comes in at the return.
  for (int i = 1; i < panels; ++i) s += f(t0 + i * h) * (i % 2 ? 4 : 2);
  return s * h / 3;
}

// The major vector carries both the direction and the length of the first half-axis. The second
// half-axis is ratio times that length, so a ratio above 1 makes the "major" one the shorter.
struct SampleCase {
  const char* name;
  OdGePoint3d center;
  OdGeVector3d major;
  double ratio;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const SampleCase& c, std::ostream* os) {
  *os << c.name;
}

// Parameterized by SampleCase, so that a failure is reported under the name of the ellipse it
// happened on.
class EllipseSampling : public ::testing::TestWithParam<SampleCase> {};

// 65 points at distances i * L / 64 from the start: consecutive points are L / 64 apart along
// the curve, measured independently of the implementation.
TEST_P(EllipseSampling, SixtyFivePointsAtEqualArcLengths) {
  const SampleCase& c = GetParam();
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set(c.center, OdGeVector3d::kZAxis, c.major, c.ratio, 0.0, kTwoPi), eOk);
  double endParam = 0, L = 0;
  ASSERT_EQ(el->getEndParam(endParam), eOk);
  // The distance at the end parameter is the whole length L, and the requested distances below are
  // fractions of it. It is checked against the reference first, since a wrong L would shift all
  // the points.
  ASSERT_EQ(el->getDistAtParam(endParam, L), eOk);
  const double a = c.major.length(), b = a * c.ratio;
  const double refL = referenceLength(a, b, 0, kTwoPi);
  EXPECT_NEAR(L, refL, 1e-10 * refL);

  const OdGeVector3d u = c.major.normal();
  // With the normal as first factor, v lies a quarter turn counter-clockwise from u, which is the
  // direction in which the parameter grows.
  const OdGeVector3d v = OdGeVector3d::kZAxis.crossProduct(u);
  std::vector<double> params;
  for (int i = 0; i <= 64; ++i) {
    OdGePoint3d p;
    // 0.015625 is 1/64 exactly in binary, so L * 0.015625 loses no digits and i = 64 asks for
    // exactly L. A rounded factor could ask for a distance just beyond the end.
    ASSERT_EQ(el->getPointAtDist(i * (L * 0.015625), p), eOk) << "i=" << i;
    // The point lies on the ellipse; its parameter follows from the geometry alone.
    const OdGeVector3d d = p - c.center;
    // On the ellipse d = a cos t * u + b sin t * v, so dividing the two projections by the
    // half-axes gives cos t and sin t.
    const double cu = d.dotProduct(u) / a, sv = d.dotProduct(v) / b;
    EXPECT_NEAR(cu * cu + sv * sv, 1.0, 1e-9) << "i=" << i;
    double t = std::atan2(sv, cu);
    // atan2 answers from -pi to pi, whereas the parameters of the full ellipse run from 0 to 2 pi;
    // the lower half is moved up.
    if (t < 0) t += kTwoPi;
    // The last point coincides with the first, so its angle may come out as 0 or slightly above.
    // It has to count as 2 pi, or the last spacing would be measured backwards over nearly the
    // whole curve.
    if (i == 64 && t < 1.0) t += kTwoPi;
    if (i == 0) {
      EXPECT_NEAR(t, 0.0, 1e-12);
    }
    params.push_back(t);
  }
  for (int i = 1; i <= 64; ++i) {
    // One step covers a 64th of the length, so 4000 panels are enough here. The tolerance is
    // relative to the whole length L and not to the step.
    const double spacing = referenceLength(a, b, params[i - 1], params[i], 4000);
    EXPECT_NEAR(spacing, L / 64, 1e-9 * L) << "between " << i - 1 << " and " << i;
  }
}

// Half-axes range from 10 by 0.01 (NearlyASegment) to 50000 by 15000 (Huge). Three cases have a
// ratio above 1; RatioForty, for example, has 0.25 along its major vector and 10 across it. The
// names become parts of test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, EllipseSampling,
    ::testing::Values(SampleCase{"Circle", {0, 0, 0}, {3, 0, 0}, 1.0},
                      SampleCase{"HalfRatio", {5, 2.5, 0}, {5, 0, 0}, 0.5},
                      SampleCase{"Flat", {0, 0, 0}, {10, 0, 0}, 0.05},
                      SampleCase{"RatioTwo", {5, 2.5, 0}, {0, 2.5, 0}, 2.0},
                      SampleCase{"RatioSevenTilted", {-3, 4, 1}, {1, 1, 0}, 7.0},
                      SampleCase{"NearlyASegment", {0, 0, 0}, {10, 0, 0}, 0.001},
                      SampleCase{"RatioForty", {1, 1, 0}, {0, 0.25, 0}, 40.0},
                      SampleCase{"Huge", {1e5, -2e5, 0}, {3e4, 4e4, 0}, 0.3}),
    [](const ::testing::TestParamInfo<SampleCase>& i) { return std::string(i.param.name); });

// The lengths an ellipse keeps between queries follow every change of its geometry: after each
// change, lengths and points at distances are those of a fresh ellipse with the new values.
TEST(Ellipse, KeptLengthsFollowEveryChange) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set(OdGePoint3d(1, 2, 0), OdGeVector3d::kZAxis, OdGeVector3d(4, 0, 0), 0.5), eOk);
  const double before = el->length();
  // The half-axes are 4 and 0.5 * 4 = 2; with no angles given, set makes the full ellipse.
  EXPECT_NEAR(before, referenceLength(4, 2, 0, kTwoPi), 1e-10 * before);

  struct Change {
    const char* name;
    // Applies one change to the ellipse under test. An ASSERT inside such a function leaves only
    // that function, so the loop below goes on with its comparisons.
    std::function<void(OdDbEllipse*)> apply;
  };
  // The changes pile up on one ellipse, so their order matters: half-axes 4 and 2 become 4 and 1
  // by the ratio, then 12 and 3 by the scaling. The two angle changes then cut an arc from it, and
  // the last entry replaces everything.
  const Change changes[] = {
      {"ratio", [](OdDbEllipse* e) { ASSERT_EQ(e->setRadiusRatio(0.25), eOk); }},
      {"scaling",
       [](OdDbEllipse* e) { ASSERT_EQ(e->transformBy(OdGeMatrix3d::scaling(3.0)), eOk); }},
      {"end angle", [](OdDbEllipse* e) { ASSERT_EQ(e->setEndAngle(kPi), eOk); }},
      {"start angle", [](OdDbEllipse* e) { ASSERT_EQ(e->setStartAngle(-kPi / 3), eOk); }},
      {"set again",
       [](OdDbEllipse* e) {
         ASSERT_EQ(e->set(OdGePoint3d(0, 0, 0), OdGeVector3d::kZAxis, OdGeVector3d(0, 2, 0), 3.0),
                   eOk);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    OdGePoint3d probe;
    ASSERT_EQ(el->getPointAtDist(0.3 * el->length(), probe), eOk);  // fills the kept table
    c.apply(el.get());
    // The fresh ellipse takes its values from the changed one's getters and has answered no query
    // yet. A difference between the two therefore comes from lengths kept from before the change,
    // not from the geometry.
    OdDbEllipsePtr fresh = OdDbEllipse::createObject();
    ASSERT_EQ(fresh->set(el->center(), el->normal(), el->majorAxis(), el->radiusRatio(),
                         el->startAngle(), el->endAngle()),
              eOk);
    EXPECT_NEAR(el->length(), fresh->length(), 1e-12 * fresh->length());
    for (double f : {0.1, 0.5, 0.9}) {
      // Both ellipses are asked for the same distances, taken from the fresh length, so a stale
      // table shows up as a different point.
      OdGePoint3d a, b;
      ASSERT_EQ(el->getPointAtDist(f * fresh->length(), a), eOk);
      ASSERT_EQ(fresh->getPointAtDist(f * fresh->length(), b), eOk);
      expectPointNear(a, b, 1e-9 * fresh->length());
    }
  }
}

// The rectangle-frame example: frame (0,5)-(10,0) gives quarter points at the side middles.
TEST(Ellipse, FrameQuarterPoints) {
  for (const bool tall : {false, true}) {
    OdDbEllipsePtr el = OdDbEllipse::createObject();
    if (!tall) {
      ASSERT_EQ(el->set({5, 2.5, 0}, OdGeVector3d::kZAxis, {5, 0, 0}, 0.5), eOk);
    } else {
      // The same ellipse described with the short half-axis as the major vector, ratio 2.
      ASSERT_EQ(el->set({5, 2.5, 0}, OdGeVector3d::kZAxis, {0, 2.5, 0}, 2.0), eOk);
    }
    double L = 0, endParam = 0;
    el->getEndParam(endParam);
    el->getDistAtParam(endParam, L);
    // The curve starts at the tip of the major vector and runs counter-clockwise. With (5, 0, 0)
    // that is (10, 2.5) and then (5, 5); with (0, 2.5, 0) it is (5, 5) and then (0, 2.5). The tall
    // list is thus the flat one begun a quarter later.
    const OdGePoint3d first = tall ? OdGePoint3d(5, 5, 0) : OdGePoint3d(10, 2.5, 0);
    const OdGePoint3d second = tall ? OdGePoint3d(0, 2.5, 0) : OdGePoint3d(5, 5, 0);
    const OdGePoint3d third = tall ? OdGePoint3d(5, 0, 0) : OdGePoint3d(0, 2.5, 0);
    const OdGePoint3d fourth = tall ? OdGePoint3d(10, 2.5, 0) : OdGePoint3d(5, 0, 0);
    const OdGePoint3d expected[5] = {first, second, third, fourth, first};
    for (int k = 0; k <= 4; ++k) {
      OdGePoint3d p;
      // 16 of the 64 steps make a quarter of the length, and by symmetry the quarters end on the
      // axis tips. k = 4 asks for the full length and comes back to the first point.
      ASSERT_EQ(el->getPointAtDist(16 * k * (L * 0.015625), p), eOk);
      expectPointNear(p, expected[k], 1e-9);
    }
  }
}

TEST(Ellipse, RatioAboveOneHasTheLongerMinorAxis) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set({0, 0, 0}, OdGeVector3d::kZAxis, {2, 0, 0}, 3.0), eOk);
  EXPECT_EQ(el->radiusRatio(), 3.0);
  // The minor axis is 3 * 2 = 6 long and points along +Y, the normal crossed with the major
  // direction. The extents below follow as 2 by X and 6 by Y on either side of the centre.
  EXPECT_NEAR(el->minorAxis().y, 6.0, 1e-12);
  OdDbExtents ext;
  ASSERT_EQ(el->getGeomExtents(ext), eOk);
  expectPointNear(ext.minPoint(), OdGePoint3d(-2, -6, 0));
  expectPointNear(ext.maxPoint(), OdGePoint3d(2, 6, 0));
  double area = 0;
  ASSERT_EQ(el->getArea(area), eOk);
  // pi * 2 * 6, the product of the half-axes times pi.
  EXPECT_NEAR(area, kPi * 12, 1e-9);
}

TEST(Ellipse, ArcParametersFromAngles) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  // A quarter arc from the angle 0 to the angle pi/2 of a 4 x 2 ellipse.
  ASSERT_EQ(el->set({0, 0, 0}, OdGeVector3d::kZAxis, {4, 0, 0}, 0.5, 0.0, kPi / 2), eOk);
  // Only an ellipse that runs the full turn is closed; this one covers a quarter.
  EXPECT_FALSE(el->isClosed());
  double s = 0, e = 0;
  el->getStartParam(s);
  el->getEndParam(e);
  EXPECT_NEAR(s, 0, 1e-15);
  // On the axes the angle and the parameter agree whatever the ratio is, so pi/2 stays pi/2. They
  // differ in between, as the 45 degree case shows.
  EXPECT_NEAR(e, kPi / 2, 1e-15);
  // An angle of 45 degrees seen from the centre is the parameter atan(1 / ratio).
  ASSERT_EQ(el->setEndAngle(kPi / 4), eOk);
  el->getEndParam(e);
  // The point (4 cos t, 2 sin t) lies on the diagonal when tan t = 4 / 2, hence atan(2), while
  // endAngle still reports the 45 degrees that were set.
  EXPECT_NEAR(e, std::atan(2.0), 1e-14);
  EXPECT_NEAR(el->endAngle(), kPi / 4, 1e-14);
  OdGePoint3d p;
  ASSERT_EQ(el->getPointAtParam(e, p), eOk);
  // A point seen from the origin at 45 degrees has equal coordinates, which checks the conversion
  // without using the parameter.
  EXPECT_NEAR(p.x, p.y, 1e-12);
  // Parameters beyond the end of the arc are refused and not wrapped or clamped.
  EXPECT_EQ(el->getPointAtParam(e + 0.1, p), eInvalidInput);
  double d = 0;
  ASSERT_EQ(el->getDistAtParam(e, d), eOk);
  EXPECT_NEAR(d, referenceLength(4, 2, 0, e), 1e-10);
}

TEST(Ellipse, ParamAtPointRoundTrips) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set({1, 2, 0}, OdGeVector3d::kZAxis, {0, 3, 0}, 1.5), eOk);
  // The samples stay below 2 pi (about 6.283), so the parameter read back can be compared
  // directly, without allowing for a full turn.
  for (double t : {0.0, 0.3, 2.0, 4.5, 6.0}) {
    OdGePoint3d p;
    ASSERT_EQ(el->getPointAtParam(t, p), eOk);
    // Starts outside the parameter range, so an output that was left unset cannot pass for one of
    // the samples.
    double back = -1;
    ASSERT_EQ(el->getParamAtPoint(p, back), eOk);
    EXPECT_NEAR(back, t, 1e-9);
  }
  double param;
  // The centre is not on the curve, and the query refuses it instead of answering with the nearest
  // parameter.
  EXPECT_EQ(el->getParamAtPoint(OdGePoint3d(1, 2, 0), param), eInvalidInput);
}

// Input that set has to refuse: in each case one of normal, major vector and ratio is unusable,
// alone or together with another.
struct BadInput {
  const char* name;
  OdGeVector3d normal;
  OdGeVector3d major;
  double ratio;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const BadInput& c, std::ostream* os) {
  *os << c.name;
}

class EllipseRefuses : public ::testing::TestWithParam<BadInput> {};

// The same bad input is tried twice, on an ellipse without geometry and on one that has it. Both
// must be left as they were.
TEST_P(EllipseRefuses, KeepsPreviousState) {
  const BadInput& c = GetParam();
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  // Without geometry, curve queries fail instead of inventing points.
  double p = 0;
  OdGePoint3d pt;
  EXPECT_EQ(el->getEndParam(p), eNotApplicable);
  EXPECT_EQ(el->getPointAtDist(0.0, pt), eNotApplicable);
  EXPECT_EQ(el->set({0, 0, 0}, c.normal, c.major, c.ratio), eInvalidInput);
  EXPECT_FALSE(el->hasGeometry());
  OdDbExtents ext;
  EXPECT_EQ(el->getGeomExtents(ext), eInvalidExtents);

  ASSERT_EQ(el->set({1, 1, 0}, OdGeVector3d::kZAxis, {2, 0, 0}, 0.5), eOk);
  // The centre (9, 9, 9) is valid by itself and differs from the stored one, so a set that stored
  // values before checking all of them would show in the getters.
  EXPECT_EQ(el->set({9, 9, 9}, c.normal, c.major, c.ratio), eInvalidInput);
  EXPECT_EQ(el->center().x, 1.0);
  EXPECT_EQ(el->radiusRatio(), 0.5);
  EXPECT_EQ(el->majorAxis().x, 2.0);
  ASSERT_EQ(el->getPointAtParam(0.0, pt), eOk);
  // Parameter 0 is the centre plus the major vector: (1, 1) + (2, 0) = (3, 1).
  expectPointNear(pt, OdGePoint3d(3, 1, 0));
}

// Every ordered comparison with NaN is false, so a check such as "ratio < 0" alone would let it
// through.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The last two cases leave no plane to draw in: a normal of length zero, and a major vector
// parallel to the normal, which has no direction across it.
INSTANTIATE_TEST_SUITE_P(Cases, EllipseRefuses,
                         ::testing::Values(BadInput{"NaNRatio", {0, 0, 1}, {2, 0, 0}, kNaN},
                                           BadInput{"InfiniteRatio", {0, 0, 1}, {2, 0, 0}, kInf},
                                           BadInput{"NegativeRatio", {0, 0, 1}, {2, 0, 0}, -0.5},
                                           BadInput{"ZeroMajorAxis", {0, 0, 1}, {0, 0, 0}, 0.5},
                                           BadInput{"NaNMajorAxis", {0, 0, 1}, {kNaN, 0, 0}, 0.5},
                                           BadInput{"ZeroNormal", {0, 0, 0}, {2, 0, 0}, 0.5},
                                           BadInput{"AxisAlongNormal", {0, 0, 1}, {0, 0, 2}, 0.5}),
                         [](const ::testing::TestParamInfo<BadInput>& i) {
                           return std::string(i.param.name);
                         });

TEST(Ellipse, SetRadiusRatioRefusesNaN) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set({0, 0, 0}, OdGeVector3d::kZAxis, {2, 0, 0}, 0.5), eOk);
  EXPECT_EQ(el->setRadiusRatio(kNaN), eInvalidInput);
  EXPECT_EQ(el->radiusRatio(), 0.5);
  EXPECT_EQ(el->setRadiusRatio(2.0), eOk);
  EXPECT_EQ(el->radiusRatio(), 2.0);
  // Changing the ratio does not touch the angles, so a full ellipse stays closed.
  EXPECT_TRUE(el->isClosed());
}

TEST(Ellipse, ZeroRatioIsASegmentTracedTwice) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set({0, 0, 0}, OdGeVector3d::kZAxis, {5, 0, 0}, 0.0), eOk);
  double e = 0, L = 0;
  el->getEndParam(e);
  ASSERT_EQ(el->getDistAtParam(e, L), eOk);
  // The curve goes from (5, 0) to (-5, 0) and back, twice 10. The distance 5 below is therefore
  // the centre, reached halfway along the first pass.
  EXPECT_NEAR(L, 20.0, 1e-9);
  OdGePoint3d p;
  ASSERT_EQ(el->getPointAtDist(5.0, p), eOk);
  expectPointNear(p, OdGePoint3d(0, 0, 0), 1e-7);
}

TEST(Ellipse, TransformKeepsParametersAndRatio) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set({1, 0, 0}, OdGeVector3d::kZAxis, {2, 0, 0}, 2.0, 0.0, kPi), eOk);
  OdGePoint3d before;
  el->getPointAtParam(1.0, before);
  const OdGeMatrix3d m =
      OdGeMatrix3d::rotation(0.7, OdGeVector3d::kZAxis, {3, 3, 0}) * OdGeMatrix3d::scaling(1.5);
  ASSERT_EQ(el->transformBy(m), eOk);
  OdGePoint3d after;
  el->getPointAtParam(1.0, after);
  // Rotation and uniform scaling keep the shape, so parameter 1.0 must land on the image of the
  // point it gave before. Both half-axes grow by 1.5, which leaves the ratio at 2.
  expectPointNear(after, m * before, 1e-9);
  EXPECT_NEAR(el->radiusRatio(), 2.0, 1e-12);
  // A shear that does not keep the axes perpendicular makes no ellipse with these parameters.
  OdGeMatrix3d shear;
  // Adds half of y to x. The unit axes, turned by 0.7 by now, get a dot product of about 0.21
  // instead of 0.
  shear(0, 1) = 0.5;
  EXPECT_EQ(el->transformBy(shear), eNotApplicable);
}

TEST(Ellipse, DrawsAPolylineOnTheCurve) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set({0, 0, 0}, OdGeVector3d::kZAxis, {4, 0, 0}, 0.5), eOk);
  OdGiRecorder rec;
  el->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.count(OdGiRecord::kPolyline), 1u);
  const OdGiRecord& r = rec[0];
  // More than 64 points are asked for, and all must satisfy x²/16 + y²/4 = 1, so the vertices lie
  // on the curve itself. First and last coincide because the ellipse is closed.
  ASSERT_GT(r.points.size(), 64u);
  for (const OdGePoint3d& p : r.points) EXPECT_NEAR(p.x * p.x / 16 + p.y * p.y / 4, 1.0, 1e-12);
  expectPointNear(r.points.front(), r.points.back(), 1e-12);
}

TEST(Ellipse, CloneKeepsGeometry) {
  OdDbEllipsePtr el = OdDbEllipse::createObject();
  ASSERT_EQ(el->set({1, 2, 3}, OdGeVector3d::kZAxis, {0, 4, 0}, 1.25, 0.5, 2.0), eOk);
  // clone gives an object of a base type and cast narrows it. The temporary ends with this
  // statement, so copy is what keeps the clone alive afterwards.
  OdDbEllipsePtr copy = OdDbEllipse::cast(el->clone().get());
  ASSERT_FALSE(copy.isNull());
  EXPECT_EQ(copy->radiusRatio(), 1.25);
  double s1, s2, e1, e2;
  el->getStartParam(s1);
  copy->getStartParam(s2);
  el->getEndParam(e1);
  copy->getEndParam(e2);
  // Compared exactly: a clone carries the stored values over, so no rounding is allowed for.
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(e1, e2);
  // An ellipse that was never given geometry can be cloned too, and its clone has none either.
  OdDbEllipsePtr none = OdDbEllipse::cast(OdDbEllipse::createObject()->clone().get());
  ASSERT_FALSE(none.isNull());
  EXPECT_FALSE(none->hasGeometry());
}

// ---- arcs and circles -----------------------------------------------------------------------

TEST(Arc, ExtentsAndLength) {
  OdDbArcPtr arc = OdDbArc::createObject();
  arc->setCenter({0, 0, 0});
  ASSERT_EQ(arc->setRadius(2.0), eOk);
  ASSERT_EQ(arc->setStartAngle(kPi / 4), eOk);
  ASSERT_EQ(arc->setEndAngle(3 * kPi / 4), eOk);
  OdDbExtents ext;
  ASSERT_EQ(arc->getGeomExtents(ext), eOk);
  // The arc runs from 45 to 135 degrees. Its ends give x = ±sqrt(2) and the lowest y, but the top,
  // y = 2 at 90 degrees, lies between them, so the end points alone would be too low.
  expectPointNear(ext.minPoint(), OdGePoint3d(-std::sqrt(2.0), std::sqrt(2.0), 0));
  expectPointNear(ext.maxPoint(), OdGePoint3d(std::sqrt(2.0), 2, 0));
  double e = 0, L = 0;
  arc->getEndParam(e);
  arc->getDistAtParam(e, L);
  // Radius 2 times a sweep of pi/2.
  EXPECT_NEAR(L, kPi, 1e-12);
  // Wrapping past zero: from 270 to 90 degrees passes through 0.
  arc->setStartAngle(3 * kPi / 2);
  arc->setEndAngle(kPi / 2);
  ASSERT_EQ(arc->getGeomExtents(ext), eOk);
  // Passing through 0 degrees brings in x = 2. Taken the other way, from 90 to 270, the largest x
  // would be 0.
  expectPointNear(ext.maxPoint(), OdGePoint3d(2, 2, 0));
  EXPECT_EQ(arc->setRadius(-1.0), eInvalidInput);
  EXPECT_EQ(arc->radius(), 2.0);
}

TEST(Arc, DrawsCircularArcPrimitive) {
  OdDbArcPtr arc = OdDbArc::createObject();
  arc->setCenter({1, 1, 0});
  arc->setRadius(3.0);
  arc->setStartAngle(0.0);
  arc->setEndAngle(kPi / 2);
  OdGiRecorder rec;
  arc->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.count(OdGiRecord::kCircularArc), 1u);
  EXPECT_NEAR(rec[0].sweepAngle, kPi / 2, 1e-15);
  // The start vector is a unit direction, not a radius vector: its x is 1 although the radius is
  // 3.
  EXPECT_NEAR(rec[0].startVector.x, 1.0, 1e-15);
  EXPECT_EQ(rec[0].radius, 3.0);
}

TEST(Circle, DrawsAndTransforms) {
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter({2, 3, 0});
  ASSERT_EQ(c->setRadius(1.5), eOk);
  OdGiRecorder rec;
  c->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.count(OdGiRecord::kCircle), 1u);
  EXPECT_EQ(rec[0].radius, 1.5);
  ASSERT_EQ(c->transformBy(OdGeMatrix3d::scaling(2.0)), eOk);
  // Scaling is about the origin, so the centre moves from (2, 3) to (4, 6) while the radius
  // doubles; the lower corner is then (4 - 3, 6 - 3).
  EXPECT_EQ(c->radius(), 3.0);
  expectPointNear(c->center(), OdGePoint3d(4, 6, 0));
  OdDbExtents ext;
  ASSERT_EQ(c->getGeomExtents(ext), eOk);
  expectPointNear(ext.minPoint(), OdGePoint3d(1, 3, 0));
  // A tilted circle's extents shrink along the normal's axis.
  ASSERT_EQ(c->setNormal(OdGeVector3d(1, 0, 1)), eOk);
  ASSERT_EQ(c->getGeomExtents(ext), eOk);
  // Along an axis the half-width is r * sqrt(1 - n²), with n the unit normal's component there.
  // For x, n² is 0.5, so the width is 6 * sqrt(0.5); for y, n is 0 and the full 6 remains.
  EXPECT_NEAR(ext.maxPoint().x - ext.minPoint().x, 6 * std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(ext.maxPoint().y - ext.minPoint().y, 6, 1e-12);
}

}  // namespace
