// Geometry conventions: angles, tolerances, directions, matrices and planes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>

#include "Ge/GeContext.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"

namespace {

// The literal has more digits than a double holds and is rounded to the nearest one. Doubling it
// loses nothing, so kTwoPi is the exact double of kPi, which the strict "below two pi" checks rely
// on.
const double kPi = 3.14159265358979323846;
const double kTwoPi = 2.0 * kPi;

// Unit vector in the XY plane, counter-clockwise from X by the angle in radians. Its coordinates
// carry rounding: at kPi / 2 the x coordinate is about 6e-17 rather than 0, so results built from
// it are compared with a small allowance.
OdGeVector3d dir(double angle) {
  return OdGeVector3d(std::cos(angle), std::sin(angle), 0.0);
}

// Gives gtest the suffix for a parameterised test's name. The names must be unique within one
// instantiation and hold only letters, digits and underscores, or gtest refuses them, so a new
// case needs a name of that form. It works for a case type that has a name member.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.name);
}

// Compares coordinate by coordinate with plain numbers, not with isEqualTo and OdGeTol, which are
// themselves under test here. An eps of 0.0 asks for equal values. The checks are not fatal, so
// one call can report several wrong coordinates.
void expectPointNear(const OdGePoint3d& actual, const OdGePoint3d& expected, double eps = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// The counterpart of expectPointNear for vectors, with the same meaning of eps: a limit per
// coordinate, not on the length of the difference.
void expectVectorNear(const OdGeVector3d& actual, const OdGeVector3d& expected,
                      double eps = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

}  // namespace

// ---- constants --------------------------------------------------------------------------

TEST(GeConstants, AxesOriginAndIdentities) {
  // For a vector, the identity is that of addition, so it is the zero vector. It serves as the
  // zero-length input in the cases further down.
  EXPECT_EQ(OdGeVector3d::kIdentity.x, 0.0);
  EXPECT_EQ(OdGeVector3d::kIdentity.y, 0.0);
  EXPECT_EQ(OdGeVector3d::kIdentity.z, 0.0);
  // A tolerance of zero leaves no slack, so these constants must hold the exact values and not
  // merely ones within the default tolerance.
  EXPECT_TRUE(OdGeVector3d::kXAxis.isEqualTo(OdGeVector3d(1, 0, 0), OdGeTol(0, 0)));
  EXPECT_TRUE(OdGeVector3d::kYAxis.isEqualTo(OdGeVector3d(0, 1, 0), OdGeTol(0, 0)));
  EXPECT_TRUE(OdGeVector3d::kZAxis.isEqualTo(OdGeVector3d(0, 0, 1), OdGeTol(0, 0)));
  EXPECT_TRUE(OdGePoint3d::kOrigin.isEqualTo(OdGePoint3d(0, 0, 0), OdGeTol(0, 0)));
  EXPECT_TRUE(OdGeMatrix3d::kIdentity.isIdentical(OdGeMatrix3d()));
  const OdGePoint3d p(1, 2, 3);
  // transformBy changes the point it is called on, so a copy of the constant p is transformed and
  // p remains as the expected value.
  expectPointNear(OdGePoint3d(p).transformBy(OdGeMatrix3d::kIdentity), p, 0.0);
  expectPointNear(p + OdGeVector3d::kIdentity, p, 0.0);
}

// A tolerance made without arguments has the same two values as the global one. The setters are
// checked with four different numbers, so a setter that wrote the other field would show up.
TEST(GeConstants, DefaultToleranceIsTenToTheMinusTen) {
  EXPECT_EQ(OdGeContext::gTol.equalPoint(), 1e-10);
  EXPECT_EQ(OdGeContext::gTol.equalVector(), 1e-10);
  const OdGeTol t;
  EXPECT_EQ(t.equalPoint(), 1e-10);
  EXPECT_EQ(t.equalVector(), 1e-10);
  OdGeTol u(0.5, 0.25);
  u.setEqualPoint(0.1);
  u.setEqualVector(0.2);
  EXPECT_EQ(u.equalPoint(), 0.1);
  EXPECT_EQ(u.equalVector(), 0.2);
}

// Comparisons called without a tolerance read the global one at the time of the call. The points
// are 1e-6 apart: different under 1e-10, equal once the point tolerance is 1e-5, and different
// again after it is put back.
TEST(GeConstants, ChangingTheGlobalToleranceChangesDefaultComparisons) {
  const OdGeTol saved = OdGeContext::gTol;
  const OdGePoint3d a(0, 0, 0), b(1e-6, 0, 0);
  EXPECT_FALSE(a.isEqualTo(b));
  OdGeContext::gTol.setEqualPoint(1e-5);
  EXPECT_TRUE(a.isEqualTo(b));
  EXPECT_TRUE(a == b);
  // The global tolerance is shared by the whole test program, so it must be restored before the
  // test ends. The checks above are the non-fatal kind, so a failing one does not return early and
  // skip this line.
  OdGeContext::gTol = saved;
  EXPECT_FALSE(a == b);
}

// ---- angleTo ------------------------------------------------------------------------------

struct AngleCase {
  // Used twice: as the suffix of the test's name and by PrintTo in failure messages.
  const char* name;
  OdGeVector3d from;
  OdGeVector3d to;
  // The axis the turn is measured about: counter-clockwise as seen with this vector pointing at
  // the viewer. Its length does not matter, but reversing it turns an angle a into two pi minus a.
  OdGeVector3d ref;
  double expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const AngleCase& c, std::ostream* os) {
  *os << c.name;
}

// Adds nothing to the gtest base; it exists to tie the test body to its list of cases.
class GeAngleTo : public ::testing::TestWithParam<AngleCase> {};

// The result must lie in the half-open range from 0 to two pi. EXPECT_NEAR does not wrap round, so
// a result just under two pi where 0 is expected fails, although the two directions are almost the
// same.
TEST_P(GeAngleTo, CounterClockwiseAboutReference) {
  const AngleCase& c = GetParam();
  const double a = c.from.angleTo(c.to, c.ref);
  EXPECT_NEAR(a, c.expected, 1e-14);
  EXPECT_GE(a, 0.0);
  EXPECT_LT(a, kTwoPi);
}

// gtest evaluates this list when it is initialised from main, after static initialisation, so the
// axis constants defined in other source files are ready for use. In "referenceDownwardsFlips", X
// to Y is a quarter turn about Z; about minus Z it becomes 2 pi - pi / 2 = 1.5 pi.
// "zeroVectorGivesZero" fixes the result for an input that has no direction.
INSTANTIATE_TEST_SUITE_P(
    Quadrants, GeAngleTo,
    ::testing::Values(
        AngleCase{"same", OdGeVector3d::kXAxis, OdGeVector3d::kXAxis, OdGeVector3d::kZAxis, 0.0},
        AngleCase{"firstQuadrant", OdGeVector3d::kXAxis, dir(kPi / 6), OdGeVector3d::kZAxis,
                  kPi / 6},
        AngleCase{"quarterTurn", OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, OdGeVector3d::kZAxis,
                  kPi / 2},
        AngleCase{"secondQuadrant", OdGeVector3d::kXAxis, dir(2 * kPi / 3), OdGeVector3d::kZAxis,
                  2 * kPi / 3},
        AngleCase{"halfTurn", OdGeVector3d::kXAxis, -OdGeVector3d::kXAxis, OdGeVector3d::kZAxis,
                  kPi},
        AngleCase{"thirdQuadrant", OdGeVector3d::kXAxis, dir(7 * kPi / 6), OdGeVector3d::kZAxis,
                  7 * kPi / 6},
        AngleCase{"threeQuarters", OdGeVector3d::kXAxis, -OdGeVector3d::kYAxis,
                  OdGeVector3d::kZAxis, 1.5 * kPi},
        AngleCase{"fourthQuadrant", OdGeVector3d::kXAxis, dir(-kPi / 3), OdGeVector3d::kZAxis,
                  5 * kPi / 3},
        AngleCase{"justBelowZeroMapsNearTwoPi", OdGeVector3d::kXAxis, dir(-1e-12),
                  OdGeVector3d::kZAxis, kTwoPi - 1e-12},
        AngleCase{"justAboveZero", OdGeVector3d::kXAxis, dir(1e-12), OdGeVector3d::kZAxis, 1e-12},
        AngleCase{"referenceDownwardsFlips", OdGeVector3d::kXAxis, OdGeVector3d::kYAxis,
                  -OdGeVector3d::kZAxis, 1.5 * kPi},
        AngleCase{"unnormalisedInputs", OdGeVector3d(5, 0, 0), OdGeVector3d(0, 0.01, 0),
                  OdGeVector3d(0, 0, 9), kPi / 2},
        AngleCase{"startNotOnAxis", dir(kPi / 4), dir(kPi / 4 + 3.0), OdGeVector3d::kZAxis, 3.0},
        AngleCase{"aboutXAxis", OdGeVector3d::kYAxis, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis,
                  kPi / 2},
        AngleCase{"zeroVectorGivesZero", OdGeVector3d::kIdentity, OdGeVector3d::kXAxis,
                  OdGeVector3d::kZAxis, 0.0}),
    caseName<AngleCase>);

// Doubles near two pi are about 9e-16 apart, so adding two pi to -1e-16 rounds to two pi itself,
// which is outside the half-open range. A result at either end of the range is accepted, as long
// as it is not two pi.
TEST(GeAngleTo, ResultStaysBelowTwoPiForVanishingNegativeAngles) {
  for (double tiny : {1e-15, 1e-16, 1e-17, 1e-300}) {
    const double a = OdGeVector3d::kXAxis.angleTo(dir(-tiny), OdGeVector3d::kZAxis);
    EXPECT_LT(a, kTwoPi) << tiny;
    EXPECT_GE(a, 0.0) << tiny;
    EXPECT_TRUE(a < 1e-12 || a > kTwoPi - 1e-12) << tiny << " gave " << a;
  }
}

// Without a reference vector there is no sense of rotation, so -kPi / 3 and kPi / 3 give the same
// answer and the largest result is a half turn.
TEST(GeAngleTo, UnsignedFormIsBetweenZeroAndPi) {
  EXPECT_NEAR(OdGeVector3d::kXAxis.angleTo(dir(-kPi / 3)), kPi / 3, 1e-15);
  EXPECT_NEAR(OdGeVector3d::kXAxis.angleTo(-OdGeVector3d::kXAxis), kPi, 1e-15);
  EXPECT_NEAR(OdGeVector3d(1, 1, 1).angleTo(OdGeVector3d(-1, -1, -1)), kPi, 1e-15);
  // An angle taken from the arc cosine alone would fail here: the cosine of 1e-9 is 1 - 5e-19,
  // which rounds to 1 and would give 0.
  EXPECT_NEAR(dir(0.3).angleTo(dir(0.3 + 1e-9)), 1e-9, 1e-15) << "accurate for small angles";
  EXPECT_EQ(OdGeVector3d::kIdentity.angleTo(OdGeVector3d::kXAxis), 0.0);
}

// ---- angleOnPlane ------------------------------------------------------------------------

struct PlaneAngleCase {
  const char* name;
  // Need not lie in the plane or have unit length; the part along the plane's normal is ignored.
  OdGeVector3d v;
  OdGePlane plane;
  double expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const PlaneAngleCase& c, std::ostream* os) {
  *os << c.name;
}

// Ties the test body to the PlaneAngleCase list and adds nothing of its own.
class GeAngleOnPlane : public ::testing::TestWithParam<PlaneAngleCase> {};

// The plane supplies both the zero direction, its X axis, and the sense of rotation, towards its Y
// axis. The range is half open as for angleTo with a reference.
TEST_P(GeAngleOnPlane, MeasuresFromThePlaneXAxis) {
  const PlaneAngleCase& c = GetParam();
  const double a = c.v.angleOnPlane(c.plane);
  EXPECT_NEAR(a, c.expected, 1e-14);
  EXPECT_GE(a, 0.0);
  EXPECT_LT(a, kTwoPi);
}

// The cases also pin the axes of the fixed planes. In "yzPlane", (7, 0, 1) loses its x part, and
// what is left along Z is a quarter turn, so the plane's axes are Y then Z. In "upsideDownPlane"
// the second axis is minus Y, so world Y lies at 1.5 pi. A vector along the normal has no
// direction in the plane and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeAngleOnPlane,
    ::testing::Values(
        PlaneAngleCase{"xAxis", OdGeVector3d::kXAxis, OdGePlane::kXYPlane, 0.0},
        PlaneAngleCase{"diagonal", OdGeVector3d(1, 1, 0), OdGePlane::kXYPlane, kPi / 4},
        PlaneAngleCase{"negativeY", OdGeVector3d(0, -1, 0), OdGePlane::kXYPlane, 1.5 * kPi},
        PlaneAngleCase{"zIgnored", OdGeVector3d(2, 0, 5), OdGePlane::kXYPlane, 0.0},
        PlaneAngleCase{"thirdQuadrant", OdGeVector3d(-1, -1, 3), OdGePlane::kXYPlane, 1.25 * kPi},
        PlaneAngleCase{"justBelowXAxis", dir(-1e-12), OdGePlane::kXYPlane, kTwoPi - 1e-12},
        PlaneAngleCase{"justPastHalfTurn", OdGeVector3d(-1, -1e-13, 0), OdGePlane::kXYPlane,
                       kPi + 1e-13},
        PlaneAngleCase{"normalOnlyGivesZero", OdGeVector3d::kZAxis, OdGePlane::kXYPlane, 0.0},
        PlaneAngleCase{"yzPlane", OdGeVector3d(7, 0, 1), OdGePlane::kYZPlane, kPi / 2},
        PlaneAngleCase{"zxPlane", OdGeVector3d(1, 0, 0), OdGePlane::kZXPlane, kPi / 2},
        PlaneAngleCase{"planeFromZNormal", OdGeVector3d(0, 1, 0),
                       OdGePlane(OdGePoint3d(1, 2, 3), OdGeVector3d(0, 0, 4)), kPi / 2},
        PlaneAngleCase{"upsideDownPlane", OdGeVector3d(0, 1, 0),
                       OdGePlane(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, -OdGeVector3d::kYAxis),
                       1.5 * kPi}),
    caseName<PlaneAngleCase>);

// A round trip: rotateBy and angleOnPlane must agree on the sense of rotation. The angles stay
// below two pi, because a larger one would come back reduced and not match.
TEST(GeAngleOnPlane, RotatedAxisGivesTheRotationAngle) {
  for (double a : {0.0, 0.5, kPi / 2, 2.0, kPi, 4.0, 1.5 * kPi, 6.0}) {
    OdGeVector3d u = OdGeVector3d::kXAxis;
    u.rotateBy(a, OdGeVector3d::kZAxis);
    EXPECT_NEAR(u.angleOnPlane(OdGePlane::kXYPlane), a, 1e-14) << a;
  }
}

// ---- tolerances -------------------------------------------------------------------------

struct EqualCase {
  const char* name;
  double offset;  // distance along (3, 4, 12)/13 between the two points or vectors
  // The point comparisons read the first value and the vector comparisons the second, so these
  // cases set both to the same number.
  OdGeTol tol;
  bool equal;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const EqualCase& c, std::ostream* os) {
  *os << c.name;
}

// Ties the test body to the EqualCase list and adds nothing of its own.
class GeIsEqualTo : public ::testing::TestWithParam<EqualCase> {};

// Both orders are compared, since equality within a tolerance has to be symmetric.
TEST_P(GeIsEqualTo, PointsAndVectorsAtTheBoundary) {
  const EqualCase& c = GetParam();
  // The vector (3, 4, 12) has length 13, so d is exactly as long as the offset, up to rounding,
  // while its largest coordinate is only 12/13 of it. With an offset of 1.01e-4 that coordinate is
  // 0.93e-4: a check by coordinates would accept it at 1e-4, while the distance is over the limit.
  const OdGeVector3d d = OdGeVector3d(3, 4, 12) / 13.0 * c.offset;
  const OdGePoint3d p(10, -20, 30);
  EXPECT_EQ(p.isEqualTo(p + d, c.tol), c.equal);
  EXPECT_EQ((p + d).isEqualTo(p, c.tol), c.equal);
  const OdGeVector3d v(1, 2, 3);
  EXPECT_EQ(v.isEqualTo(v + d, c.tol), c.equal);
  EXPECT_EQ((v + d).isEqualTo(v, c.tol), c.equal);
}

// The default cases stay a tenth of the tolerance, 1e-11, away from the limit. That is far more
// than the rounding of coordinates near 30, about 4e-15, so the outcome does not hang on the last
// bits.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, GeIsEqualTo,
    ::testing::Values(EqualCase{"identical", 0.0, OdGeTol(0.0, 0.0), true},
                      EqualCase{"defaultJustInside", 0.9e-10, OdGeTol(), true},
                      EqualCase{"defaultJustOutside", 1.1e-10, OdGeTol(), false},
                      EqualCase{"looseJustInside", 0.99e-4, OdGeTol(1e-4, 1e-4), true},
                      EqualCase{"looseJustOutside", 1.01e-4, OdGeTol(1e-4, 1e-4), false},
                      EqualCase{"thousandthInside", 0.000999, OdGeTol(0.001, 0.001), true},
                      EqualCase{"thousandthOutside", 0.001001, OdGeTol(0.001, 0.001), false}),
    caseName<EqualCase>);

// The limit itself belongs to "equal". The points and vectors differ in one coordinate from zero,
// so no rounding disturbs the distance, and the tolerance that must not be used is 0, which would
// make the comparison fail.
TEST(GeIsEqualTo, ExactlyAtTheToleranceCountsAsEqual) {
  EXPECT_TRUE(OdGePoint3d(0, 0, 0).isEqualTo(OdGePoint3d(0.0001, 0, 0), OdGeTol(0.0001, 0)));
  EXPECT_TRUE(OdGeVector3d(0, 0, 0).isEqualTo(OdGeVector3d(0, 0.25, 0), OdGeTol(0, 0.25)));
}

// The same distance of 0.01 is tested with a wide and a narrow tolerance in both positions, so
// using the wrong one of the two gives the opposite answer.
TEST(GeIsEqualTo, PointsUseThePointToleranceAndVectorsTheVectorOne) {
  const OdGePoint3d a(0, 0, 0), b(0.01, 0, 0);
  EXPECT_TRUE(a.isEqualTo(b, OdGeTol(0.1, 1e-12)));
  EXPECT_FALSE(a.isEqualTo(b, OdGeTol(1e-12, 0.1)));
  const OdGeVector3d u(0, 0, 0), v(0.01, 0, 0);
  EXPECT_TRUE(u.isEqualTo(v, OdGeTol(1e-12, 0.1)));
  EXPECT_FALSE(u.isEqualTo(v, OdGeTol(0.1, 1e-12)));
}

struct DirectionCase {
  const char* name;
  OdGeVector3d a;
  OdGeVector3d b;
  OdGeTol tol;
  // True for the same and for the opposite direction. The cases give their two flags by position,
  // this one first, so swapping these fields would silently change what they mean.
  bool parallel;
  // True for the same direction only, so it cannot be true where parallel is false.
  bool codirectional;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const DirectionCase& c, std::ostream* os) {
  *os << c.name;
}

// Ties the test body to the DirectionCase list and adds nothing of its own.
class GeDirections : public ::testing::TestWithParam<DirectionCase> {};

// Both relations must give the same answer with the vectors exchanged, also when they differ in
// length or one of them is zero.
TEST_P(GeDirections, ParallelAndCodirectional) {
  const DirectionCase& c = GetParam();
  EXPECT_EQ(c.a.isParallelTo(c.b, c.tol), c.parallel);
  EXPECT_EQ(c.b.isParallelTo(c.a, c.tol), c.parallel);
  EXPECT_EQ(c.a.isCodirectionalTo(c.b, c.tol), c.codirectional);
  EXPECT_EQ(c.b.isCodirectionalTo(c.a, c.tol), c.codirectional);
}

// For directions the vector tolerance acts on the unit vectors. Two of them at a small angle
// differ in length by about that angle, so 0.001 allows roughly 0.001 radians: 0.0009 passes and
// 0.0011 does not.
const OdGeTol kThousandth(0.001, 0.001);

// The zero vector is parallel to nothing, not even to another zero vector, so a caller need not
// test for zero length before trusting a true result. The plan view cases show the difference
// between the two relations: looking from below, (0, 0, -1) is parallel to Z but not
// codirectional.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeDirections,
    ::testing::Values(DirectionCase{"sameDirectionLonger", OdGeVector3d::kXAxis,
                                    OdGeVector3d(7, 0, 0), OdGeTol(), true, true},
                      DirectionCase{"opposite", OdGeVector3d::kXAxis, OdGeVector3d(-3, 0, 0),
                                    OdGeTol(), true, false},
                      DirectionCase{"perpendicular", OdGeVector3d::kXAxis, OdGeVector3d::kYAxis,
                                    kThousandth, false, false},
                      DirectionCase{"slightlyOffInside", OdGeVector3d::kXAxis, dir(0.0009),
                                    kThousandth, true, true},
                      DirectionCase{"slightlyOffOutside", OdGeVector3d::kXAxis, dir(0.0011),
                                    kThousandth, false, false},
                      DirectionCase{"oppositeSlightlyOffInside", OdGeVector3d::kXAxis, -dir(0.0009),
                                    kThousandth, true, false},
                      DirectionCase{"oppositeSlightlyOffOutside", OdGeVector3d::kXAxis,
                                    -dir(0.0011), kThousandth, false, false},
                      DirectionCase{"defaultToleranceRejectsMicroradian", OdGeVector3d::kXAxis,
                                    dir(1e-6), OdGeTol(), false, false},
                      DirectionCase{"zeroAndAxis", OdGeVector3d::kIdentity, OdGeVector3d::kZAxis,
                                    kThousandth, false, false},
                      DirectionCase{"bothZero", OdGeVector3d::kIdentity, OdGeVector3d::kIdentity,
                                    kThousandth, false, false},
                      DirectionCase{"viewFromBelowIsPlan", OdGeVector3d(0, 0, -1),
                                    OdGeVector3d::kZAxis, kThousandth, true, false},
                      DirectionCase{"viewFromAboveIsPlan", OdGeVector3d(0, 0, 2),
                                    OdGeVector3d::kZAxis, kThousandth, true, true},
                      DirectionCase{"isometricViewIsNotPlan", OdGeVector3d(1, 1, 1),
                                    OdGeVector3d::kZAxis, kThousandth, false, false}),
    caseName<DirectionCase>);

// Both tests are on the length and use the default tolerance of 1e-10. The vector (0.6, 0.8,
// 0.001) is about 1 + 5e-7 long, which is small but well outside it.
TEST(GeVectorLength, ZeroAndUnitLength) {
  EXPECT_TRUE(OdGeVector3d::kIdentity.isZeroLength());
  EXPECT_TRUE(OdGeVector3d(0.9e-10, 0, 0).isZeroLength());
  EXPECT_FALSE(OdGeVector3d(1.1e-10, 0, 0).isZeroLength());
  EXPECT_TRUE(OdGeVector3d(0.05, 0, 0).isZeroLength(OdGeTol(0.1, 0.1)));
  EXPECT_TRUE(OdGeVector3d(0.6, 0.8, 0).isUnitLength());
  EXPECT_FALSE(OdGeVector3d(0.6, 0.8, 0.001).isUnitLength());
  EXPECT_DOUBLE_EQ(OdGeVector3d(3, 4, 12).length(), 13.0);
  EXPECT_DOUBLE_EQ(OdGeVector3d(3, 4, 12).lengthSqrd(), 169.0);
}

// Normalising must leave a vector it regards as zero alone instead of dividing by its length.
// Callers therefore get a vector back that is not of unit length, and have to allow for that.
TEST(GeVectorNormal, UnitVectorAndZeroVector) {
  expectVectorNear(OdGeVector3d(3, 4, 0).normal(), OdGeVector3d(0.6, 0.8, 0), 1e-16);
  expectVectorNear(OdGeVector3d(0, 0, -9).normal(), OdGeVector3d(0, 0, -1), 0.0);
  const OdGeVector3d zero = OdGeVector3d::kIdentity.normal();
  EXPECT_EQ(zero.x, 0.0);
  EXPECT_EQ(zero.y, 0.0);
  EXPECT_EQ(zero.z, 0.0);
  EXPECT_FALSE(std::isnan(zero.x)) << "no division by zero";
  // Shorter than the default 1e-10, so it counts as zero and comes back unchanged; with a
  // tolerance of 1e-12 the same vector is long enough and becomes the unit X vector.
  const OdGeVector3d tiny(1e-11, 0, 0);
  EXPECT_EQ(tiny.normal().x, 1e-11) << "below the tolerance the vector is returned unchanged";
  EXPECT_EQ(tiny.normal(OdGeTol(1e-12, 1e-12)).x, 1.0);
  OdGeVector3d v(0, 5, 0);
  // normalize works in place and returns the same object, so calls can be chained.
  EXPECT_EQ(&v.normalize(), &v);
  expectVectorNear(v, OdGeVector3d::kYAxis, 0.0);
  OdGeVector3d w(0, 0, 2);
  // The value returned is the length before the change, 2, while the vector itself is left with
  // length 1.
  EXPECT_EQ(w.normalizeGetLength(), 2.0);
  expectVectorNear(w, OdGeVector3d::kZAxis, 0.0);
}

// ---- directions and rotations --------------------------------------------------------------

TEST(GePerpVector, QuarterTurnInThePlaneAndPerpendicularElsewhere) {
  // In the XY plane the perpendicular is the vector turned a quarter counter-clockwise. Only its
  // direction is checked, hence the call to normal().
  for (double a : {0.0, 0.3, kPi / 2, 2.5, kPi, 4.4, 5.9}) {
    const OdGeVector3d u = dir(a);
    expectVectorNear(u.perpVector().normal(), dir(a + kPi / 2), 1e-15);
  }
  // Along Z the rule of a quarter turn in the XY plane has no meaning, and turning x and y alone
  // would give a zero vector. The result must still be usable: not zero, and at a right angle to
  // Z.
  const OdGeVector3d zPerp = OdGeVector3d::kZAxis.perpVector();
  EXPECT_FALSE(zPerp.isZeroLength());
  EXPECT_NEAR(zPerp.dotProduct(OdGeVector3d::kZAxis), 0.0, 1e-15);
  // Outside the plane no particular perpendicular is asked for. The dot product is taken with
  // vectors that are not unit vectors, so its allowance is wider than the one for Z.
  for (const OdGeVector3d& v : {OdGeVector3d(0.001, 0.002, 1), OdGeVector3d(1, 2, 3),
                                OdGeVector3d(-4, 0, 0.5), OdGeVector3d(0, 0, -7)}) {
    const OdGeVector3d p = v.perpVector();
    EXPECT_FALSE(p.isZeroLength());
    EXPECT_NEAR(p.dotProduct(v), 0.0, 1e-12);
  }
}

struct RotateCase {
  const char* name;
  OdGeVector3d v;
  double angle;
  // Need not be a unit vector. A zero axis means no rotation.
  OdGeVector3d axis;
  OdGeVector3d expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const RotateCase& c, std::ostream* os) {
  *os << c.name;
}

// Ties the test body to the RotateCase list and adds nothing of its own.
class GeVectorRotate : public ::testing::TestWithParam<RotateCase> {};

// The rotation is done in two ways, directly on the vector and through a rotation matrix, and both
// must reach the same expected value, so the two cannot drift apart in sign or in how they treat
// the axis.
TEST_P(GeVectorRotate, RightHandRule) {
  const RotateCase& c = GetParam();
  OdGeVector3d v = c.v;
  v.rotateBy(c.angle, c.axis);
  expectVectorNear(v, c.expected, 1e-15);
  OdGeVector3d m = c.v;
  m.transformBy(OdGeMatrix3d::rotation(c.angle, c.axis));
  expectVectorNear(m, c.expected, 1e-15);
}

// In "diagonalAxisCycles" a third of a turn about (1, 1, 1) carries X to Y, Y to Z and Z to X,
// which checks an axis that lies along no coordinate axis. Reversing either the axis or the angle
// reverses the turn.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeVectorRotate,
    ::testing::Values(RotateCase{"xAboutZ", OdGeVector3d::kXAxis, kPi / 2, OdGeVector3d::kZAxis,
                                 OdGeVector3d::kYAxis},
                      RotateCase{"xAboutMinusZ", OdGeVector3d::kXAxis, kPi / 2,
                                 -OdGeVector3d::kZAxis, -OdGeVector3d::kYAxis},
                      RotateCase{"longAxis", OdGeVector3d::kXAxis, kPi / 2, OdGeVector3d(0, 0, 5),
                                 OdGeVector3d::kYAxis},
                      RotateCase{"yAboutX", OdGeVector3d::kYAxis, kPi / 2, OdGeVector3d::kXAxis,
                                 OdGeVector3d::kZAxis},
                      RotateCase{"zAboutY", OdGeVector3d::kZAxis, kPi / 2, OdGeVector3d::kYAxis,
                                 OdGeVector3d::kXAxis},
                      RotateCase{"alongAxisUnchanged", OdGeVector3d(0, 0, 3), 1.234,
                                 OdGeVector3d::kZAxis, OdGeVector3d(0, 0, 3)},
                      RotateCase{"diagonalAxisCycles", OdGeVector3d::kXAxis, 2 * kPi / 3,
                                 OdGeVector3d(1, 1, 1), OdGeVector3d::kYAxis},
                      RotateCase{"negativeAngle", OdGeVector3d::kYAxis, -kPi / 2,
                                 OdGeVector3d::kZAxis, OdGeVector3d::kXAxis},
                      RotateCase{"zeroAxisLeavesVector", OdGeVector3d(1, 2, 3), 1.0,
                                 OdGeVector3d::kIdentity, OdGeVector3d(1, 2, 3)}),
    caseName<RotateCase>);

// The point (2, 1, 0) is one unit to the right of the centre; a quarter turn puts it one unit
// above, at (1, 2, 0). The half turn leaves z at 5, since the axis is Z. A point on the axis stays
// where it is, whatever the angle.
TEST(GePointRotate, AboutAnAxisThroughAPoint) {
  const OdGePoint3d center(1, 1, 0);
  OdGePoint3d p(2, 1, 0);
  p.rotateBy(kPi / 2, OdGeVector3d::kZAxis, center);
  expectPointNear(p, OdGePoint3d(1, 2, 0));
  OdGePoint3d q(2, 1, 5);
  q.transformBy(OdGeMatrix3d::rotation(kPi, OdGeVector3d::kZAxis, center));
  expectPointNear(q, OdGePoint3d(0, 1, 5), 1e-15);
  OdGePoint3d c(center);
  c.rotateBy(1.0, OdGeVector3d(1, 2, 3), center);
  expectPointNear(c, center, 1e-15);
}

// The steps add up to 64 * pi / 32 = 2 pi. Each step starts from the rounded result of the one
// before, so the errors accumulate, and the closing point is allowed 1e-13.
TEST(GePointRotate, SixtyFourStepsGoOnceAround) {
  const OdGePoint3d center(10, -3, 2);
  const OdGePoint3d start = center - OdGeVector3d::kXAxis * 0.125;
  OdGePoint3d p = start;
  for (int i = 0; i < 64; ++i) p.rotateBy(kPi / 32, OdGeVector3d::kZAxis, center);
  expectPointNear(p, start, 1e-13);
  // The radius is checked as well, because a rotation that shrinks or grows the offset slightly
  // would make the path spiral.
  EXPECT_NEAR(p.distanceTo(center), 0.125, 1e-14);
}

// ---- points ---------------------------------------------------------------------------------

TEST(GePoint, ArithmeticWithVectors) {
  OdGePoint3d p(1, 2, 3);
  const OdGeVector3d v(0.5, -1, 2);
  // The numbers here are whole or halves, which doubles hold exactly, so the sums are compared
  // with no allowance.
  expectPointNear(p + v, OdGePoint3d(1.5, 1, 5), 0.0);
  expectPointNear(p - v, OdGePoint3d(0.5, 3, 1), 0.0);
  expectVectorNear(OdGePoint3d(4, 6, 8) - p, OdGeVector3d(3, 4, 5), 0.0);
  // The two steps add v and then take away 2v, so p ends at its first value minus v, the same
  // (0.5, 3, 1) as p - v above.
  p += v;
  p -= v * 2.0;
  expectPointNear(p, OdGePoint3d(0.5, 3, 1), 0.0);
  EXPECT_DOUBLE_EQ(OdGePoint3d(0, 0, 0).distanceTo(OdGePoint3d(3, 4, 12)), 13.0);
  expectVectorNear(p.asVector(), OdGeVector3d(0.5, 3, 1), 0.0);
  EXPECT_EQ(p[0], 0.5);
  EXPECT_EQ(p[1], 3.0);
  EXPECT_EQ(p[2], 1.0);
  // The index gives access to the coordinate itself and not to a copy, so assigning through it
  // changes z.
  p[2] = 9;
  EXPECT_EQ(p.z, 9.0);
  EXPECT_EQ(&p.set(7, 8, 9), &p);
  expectPointNear(p, OdGePoint3d(7, 8, 9), 0.0);
  // A midpoint is written as a point plus half of the difference vector.
  const OdGePoint3d mid = OdGePoint3d(0, 0, 0) + (OdGePoint3d(4, 2, 0) - OdGePoint3d(0, 0, 0)) / 2;
  expectPointNear(mid, OdGePoint3d(2, 1, 0), 0.0);
}

// The two-dimensional types follow the same conventions as the three-dimensional ones: the default
// tolerance, angles from 0 up to two pi, and a zero vector that is parallel to nothing.
TEST(GePoint, TwoDimensional) {
  OdGePoint2d p(1, 1);
  const OdGeVector2d v(3, 4);
  EXPECT_DOUBLE_EQ(v.length(), 5.0);
  EXPECT_DOUBLE_EQ((p + v).distanceTo(p), 5.0);
  EXPECT_TRUE(p.isEqualTo(OdGePoint2d(1 + 0.5e-10, 1)));
  EXPECT_FALSE(p.isEqualTo(OdGePoint2d(1 + 2e-10, 1)));
  EXPECT_NEAR(OdGeVector2d(0, -1).angle(), 1.5 * kPi, 1e-15);
  EXPECT_NEAR(OdGeVector2d(1, -1e-12).angle(), kTwoPi - 1e-12, 1e-15);
  EXPECT_EQ(OdGeVector2d::kXAxis.perpVector().y, 1.0);
  // Two dimensions need no axis, only a centre. (1, 1) is one unit to the right of (0, 1), so a
  // quarter turn counter-clockwise takes it to (0, 2).
  p.rotateBy(kPi / 2, OdGePoint2d(0, 1));
  EXPECT_NEAR(p.x, 0.0, 1e-15);
  EXPECT_NEAR(p.y, 2.0, 1e-15);
  EXPECT_TRUE(OdGeVector2d(2, 0).isCodirectionalTo(OdGeVector2d(5, 0)));
  EXPECT_TRUE(OdGeVector2d(2, 0).isParallelTo(OdGeVector2d(-5, 0)));
  EXPECT_FALSE(OdGeVector2d(2, 0).isCodirectionalTo(OdGeVector2d(-5, 0)));
  EXPECT_FALSE(OdGeVector2d().isParallelTo(OdGeVector2d(1, 0)));
  // The conversion drops z and keeps x and y as they are.
  const OdGePoint2d flat = OdGePoint3d(3, 4, 5).convert2d();
  EXPECT_EQ(flat.x, 3.0);
  EXPECT_EQ(flat.y, 4.0);
}

// ---- matrices --------------------------------------------------------------------------------

TEST(GeMatrix, TranslationMovesPointsButNotVectors) {
  // A point is a position and moves with the translation; a vector is a difference of positions,
  // in which the translation cancels, so it stays the same.
  const OdGeMatrix3d t = OdGeMatrix3d::translation(OdGeVector3d(1, 2, 3));
  OdGePoint3d p(1, 1, 1);
  p.transformBy(t);
  expectPointNear(p, OdGePoint3d(2, 3, 4), 0.0);
  OdGeVector3d v(1, 1, 1);
  v.transformBy(t);
  expectVectorNear(v, OdGeVector3d(1, 1, 1), 0.0);
  // The name is shared by two functions: the one above with an argument builds a matrix, and this
  // one without arguments reads the offset back.
  expectVectorNear(t.translation(), OdGeVector3d(1, 2, 3), 0.0);
}

// Scaling moves points away from the centre, which stays fixed: x = 2 becomes 1 + 2 * (2 - 1) = 3.
// A vector is just doubled, as the centre does not enter into it.
TEST(GeMatrix, ScalingAboutAPoint) {
  const OdGeMatrix3d s = OdGeMatrix3d::scaling(2.0, OdGePoint3d(1, 1, 1));
  expectPointNear(s * OdGePoint3d(2, 1, 1), OdGePoint3d(3, 1, 1), 0.0);
  expectPointNear(s * OdGePoint3d(1, 1, 1), OdGePoint3d(1, 1, 1), 0.0);
  expectVectorNear(s * OdGeVector3d(1, 0, 0), OdGeVector3d(2, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(s.scale(), 2.0);
  // A rotation spreads the factor over several entries, so scale() cannot simply read one diagonal
  // entry; it must still find 3.
  EXPECT_DOUBLE_EQ(
      (OdGeMatrix3d::rotation(0.7, OdGeVector3d(1, 2, 3)) * OdGeMatrix3d::scaling(3.0)).scale(),
      3.0);
}

// The point (1, 0, 0) rotated first goes to (0, 1, 0) and then to (10, 1, 0). Translated first it
// goes to (11, 0, 0) and then to (0, 11, 0). preMultBy puts its argument on the left, where it is
// applied last, and postMultBy on the right, where it is applied first.
TEST(GeMatrix, ProductAppliesTheRightFactorFirst) {
  const OdGeMatrix3d t = OdGeMatrix3d::translation(OdGeVector3d(10, 0, 0));
  const OdGeMatrix3d r = OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis);
  const OdGePoint3d p(1, 0, 0);
  expectPointNear((t * r) * p, OdGePoint3d(10, 1, 0), 1e-15);  // rotate, then translate
  expectPointNear((r * t) * p, OdGePoint3d(0, 11, 0), 1e-14);  // translate, then rotate
  OdGeMatrix3d pre = r;
  pre.preMultBy(t);
  EXPECT_TRUE(pre.isEqualTo(t * r));
  OdGeMatrix3d post = r;
  post.postMultBy(t);
  EXPECT_TRUE(post.isEqualTo(r * t));
  OdGeMatrix3d prod;
  prod.setToProduct(t, r);
  EXPECT_TRUE(prod.isEqualTo(t * r));
  OdGeMatrix3d self = t;
  // The object is both factors and the result, so the product must be complete before the entries
  // are overwritten. Two translations by 10 give 20.
  self.setToProduct(self, self);  // aliasing arguments
  expectVectorNear(self.translation(), OdGeVector3d(20, 0, 0), 0.0);
}

// Read from the right, the product moves the centre to the origin, rotates there and moves it
// back. The centre itself must stay in place.
TEST(GeMatrix, RotationThroughACentreEqualsTranslateRotateTranslateBack) {
  const OdGePoint3d c(3, -2, 1);
  const OdGeVector3d axis(1, 1, 2);
  const double a = 0.83;
  const OdGeMatrix3d direct = OdGeMatrix3d::rotation(a, axis, c);
  const OdGeMatrix3d composed = OdGeMatrix3d::translation(c.asVector()) *
                                OdGeMatrix3d::rotation(a, axis) *
                                OdGeMatrix3d::translation(-c.asVector());
  EXPECT_TRUE(direct.isEqualTo(composed, OdGeTol(1e-14, 1e-14)));
  expectPointNear(direct * c, c, 1e-15);
}

struct MatrixCase {
  const char* name;
  OdGeMatrix3d matrix;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const MatrixCase& c, std::ostream* os) {
  *os << c.name;
}

// Ties the test body to the MatrixCase list and adds nothing of its own.
class GeMatrixInverse : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(GeMatrixInverse, InverseTimesMatrixIsIdentity) {
  const OdGeMatrix3d& m = GetParam().matrix;
  // Fatal, because inverse() throws for a singular matrix and the rest of the test would have
  // nothing to check.
  ASSERT_FALSE(m.isSingular());
  const OdGeMatrix3d inv = m.inverse();
  // The product is checked from both sides, and within a tolerance, since the entries of the
  // inverse are rounded.
  EXPECT_TRUE((inv * m).isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-12, 1e-12)));
  EXPECT_TRUE((m * inv).isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-12, 1e-12)));
  OdGeMatrix3d inverted = m;
  inverted.invert();
  // Zero tolerance: inverting in place and returning the inverse must give the same numbers, not
  // just close ones.
  EXPECT_TRUE(inverted.isEqualTo(inv, OdGeTol(0, 0)));
  const OdGePoint3d p(1.5, -2.25, 7);
  expectPointNear(OdGePoint3d(p).transformBy(m).transformBy(inv), p, 1e-11);
}

// "smallScaling" has the determinant 1e-4 cubed, or 1e-12, which is below the default tolerance of
// 1e-10 and still must not count as singular. "mirror" covers a negative determinant, with a plane
// normal of length 3.
INSTANTIATE_TEST_SUITE_P(
    Matrices, GeMatrixInverse,
    ::testing::Values(
        MatrixCase{"identity", OdGeMatrix3d::kIdentity},
        MatrixCase{"translation", OdGeMatrix3d::translation(OdGeVector3d(5, -6, 7))},
        MatrixCase{"rotationThroughPoint",
                   OdGeMatrix3d::rotation(2.1, OdGeVector3d(0.3, -1, 2), OdGePoint3d(4, 5, 6))},
        MatrixCase{"smallScaling", OdGeMatrix3d::scaling(1e-4, OdGePoint3d(1, 2, 3))},
        MatrixCase{"composite", OdGeMatrix3d::translation(OdGeVector3d(100, 200, 0)) *
                                    OdGeMatrix3d::rotation(0.4, OdGeVector3d::kZAxis) *
                                    OdGeMatrix3d::scaling(12.5)},
        MatrixCase{"mirror", OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d(1, 1, 1),
                                                               OdGeVector3d(1, 2, 2)))}),
    [](const ::testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

// A matrix without an inverse is reported in two ways: the form that returns the inverse throws,
// and the form with an output argument returns false. The output starts as a known translation, to
// show that a refusal does not write to it.
TEST(GeMatrix, SingularMatrixIsRefused) {
  const OdGeMatrix3d flat = OdGeMatrix3d::scaling(0.0);
  EXPECT_TRUE(flat.isSingular());
  EXPECT_EQ(flat.det(), 0.0);
  EXPECT_THROW(flat.inverse(), std::domain_error);
  OdGeMatrix3d result = OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0));
  EXPECT_FALSE(flat.inverse(result));
  expectVectorNear(result.translation(), OdGeVector3d(1, 0, 0), 0.0);  // result untouched
  OdGeMatrix3d projection;  // every point onto the XY plane
  // Clearing this entry of the default identity flattens z. The other two directions keep their
  // full scale, so one lost direction is enough to make a matrix singular.
  projection.entry[2][2] = 0.0;
  EXPECT_TRUE(projection.isSingular());
}

// The determinant is the factor for volumes. Scaling by 2 gives 2 * 2 * 2 = 8 wherever the centre
// is, and a rotation gives 1. A mirror in a point reverses three directions and one in a plane
// reverses one; both are odd numbers, hence -1.
TEST(GeMatrix, Determinants) {
  EXPECT_NEAR(OdGeMatrix3d::kIdentity.det(), 1.0, 1e-15);
  EXPECT_NEAR(OdGeMatrix3d::scaling(2.0, OdGePoint3d(5, 5, 5)).det(), 8.0, 1e-14);
  EXPECT_NEAR(OdGeMatrix3d::rotation(1.1, OdGeVector3d(1, 2, 3)).det(), 1.0, 1e-14);
  EXPECT_NEAR(OdGeMatrix3d::mirroring(OdGePoint3d(1, 2, 3)).det(), -1.0, 1e-14);
  EXPECT_NEAR(OdGeMatrix3d::mirroring(OdGePlane::kXYPlane).det(), -1.0, 1e-14);
}

// The mirror plane is z = 2, so z = 5 goes to 2 * 2 - 5 = -1. A vector only has its part along the
// normal reversed; the position of the plane does not matter to it.
TEST(GeMatrix, MirroringInAPlane) {
  const OdGeMatrix3d m =
      OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d(0, 0, 2), OdGeVector3d::kZAxis));
  expectPointNear(m * OdGePoint3d(1, 1, 5), OdGePoint3d(1, 1, -1), 1e-15);
  expectVectorNear(m * OdGeVector3d(0, 0, 1), OdGeVector3d(0, 0, -1), 1e-15);
}

// One entry that is off is enough to make matrices unequal. isIdentical is the strict form, which
// still tells them apart where a wider tolerance accepts them.
TEST(GeMatrix, IsEqualToAtTheTolerance) {
  OdGeMatrix3d a, b;
  b.entry[1][3] = 0.9e-10;
  EXPECT_TRUE(a.isEqualTo(b));
  b.entry[1][3] = 1.1e-10;
  EXPECT_FALSE(a.isEqualTo(b));
  EXPECT_TRUE(a.isEqualTo(b, OdGeTol(1e-9, 1e-9)));
  EXPECT_FALSE(a.isIdentical(b));
}

// The frame is a right-handed set of unit vectors turned by 0.5 radians. The matrix takes
// coordinates in the frame to world coordinates, so (1, 0, 0) lands on o + x, and its inverse
// takes x back to the X axis.
TEST(GeMatrix, CoordinateSystemRoundTrip) {
  const OdGePoint3d o(1, 2, 3);
  const OdGeVector3d x = dir(0.5), y = dir(0.5 + kPi / 2), z = OdGeVector3d::kZAxis;
  OdGeMatrix3d m;
  m.setCoordSystem(o, x, y, z);
  expectPointNear(m * OdGePoint3d(1, 0, 0), o + x, 1e-15);
  OdGePoint3d o2;
  OdGeVector3d x2, y2, z2;
  m.getCoordSystem(o2, x2, y2, z2);
  // Setting and reading the frame only stores and fetches numbers, so what comes back must be
  // equal without an allowance.
  expectPointNear(o2, o, 0.0);
  expectVectorNear(x2, x, 0.0);
  expectVectorNear(y2, y, 0.0);
  expectVectorNear(z2, z, 0.0);
  expectVectorNear(m.inverse() * x, OdGeVector3d::kXAxis, 1e-15);
}

TEST(GeMatrix, SetToIdentityResets) {
  // Rotating about a centre off the Z axis also gives the matrix a translation part, so the reset
  // has to clear more than the rotation.
  OdGeMatrix3d m = OdGeMatrix3d::rotation(1.0, OdGeVector3d::kZAxis, OdGePoint3d(3, 3, 3));
  m.setToIdentity();
  EXPECT_TRUE(m.isIdentical(OdGeMatrix3d::kIdentity));
}

// ---- planes ------------------------------------------------------------------------------------

TEST(GePlane, XYPlaneFrame) {
  // Starts away from the expected answer, so an output that was not written would be noticed.
  OdGePoint3d origin(9, 9, 9);
  OdGeVector3d xAxis, yAxis;
  OdGePlane::kXYPlane.getCoordSystem(origin, xAxis, yAxis);
  expectPointNear(origin, OdGePoint3d::kOrigin, 0.0);
  expectVectorNear(xAxis, OdGeVector3d::kXAxis, 0.0);
  expectVectorNear(yAxis, OdGeVector3d::kYAxis, 0.0);
  expectVectorNear(OdGePlane::kXYPlane.normal(), OdGeVector3d::kZAxis, 0.0);
  expectPointNear(OdGePlane::kXYPlane.pointOnPlane(), OdGePoint3d::kOrigin, 0.0);
}

// The axes within the plane are free to choose, so the test asks only for their properties: unit
// length, a right angle between them, and a cross product equal to the normal, which makes the
// frame right-handed. The normals include one straight down and one almost along Z.
TEST(GePlane, FrameOfAnArbitraryPlaneIsOrthonormal) {
  for (const OdGeVector3d& n : {OdGeVector3d(1, 2, 3), OdGeVector3d(0, 0, -1),
                                OdGeVector3d(0.001, 0, 1), OdGeVector3d(-5, 0, 0)}) {
    const OdGePlane plane(OdGePoint3d(1, -1, 2), n);
    OdGePoint3d o;
    OdGeVector3d x, y;
    plane.getCoordSystem(o, x, y);
    EXPECT_TRUE(x.isUnitLength(OdGeTol(1e-14, 1e-14)));
    EXPECT_TRUE(y.isUnitLength(OdGeTol(1e-14, 1e-14)));
    EXPECT_NEAR(x.dotProduct(y), 0.0, 1e-15);
    EXPECT_TRUE(plane.normal().isCodirectionalTo(n, OdGeTol(1e-14, 1e-14)));
    expectVectorNear(x.crossProduct(y), plane.normal(), 1e-15);
  }
}

// The normal is given with length 3, but distances are in plain units: z = 7 is 7 - 2 = 5 from the
// plane, not 15. The sign is positive on the side the normal points to, and distanceTo drops it.
TEST(GePlane, DistancesAndProjection) {
  const OdGePlane plane(OdGePoint3d(0, 0, 2), OdGeVector3d(0, 0, 3));
  EXPECT_DOUBLE_EQ(plane.signedDistanceTo(OdGePoint3d(5, 5, 7)), 5.0);
  EXPECT_DOUBLE_EQ(plane.signedDistanceTo(OdGePoint3d(5, 5, -1)), -3.0);
  EXPECT_DOUBLE_EQ(plane.distanceTo(OdGePoint3d(5, 5, -1)), 3.0);
  expectPointNear(plane.closestPointTo(OdGePoint3d(1, 2, 9)), OdGePoint3d(1, 2, 2), 0.0);
  EXPECT_TRUE(plane.isOn(OdGePoint3d(100, -4, 2)));
  EXPECT_FALSE(plane.isOn(OdGePoint3d(100, -4, 2.001)));
}

// The quarter turn about X through (0, 0, 1) takes the normal from Z to minus Y. The origin is one
// unit below the centre, and that offset (0, 0, -1) turns into (0, 1, 0), which gives (0, 1, 1).
// The plane's X axis lies along the rotation axis and keeps its direction, so the X vector still
// measures 0.
TEST(GePlane, TransformedPlaneKeepsItsFrame) {
  OdGePlane plane = OdGePlane::kXYPlane;
  plane.transformBy(OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kXAxis, OdGePoint3d(0, 0, 1)));
  expectVectorNear(plane.normal(), -OdGeVector3d::kYAxis, 1e-15);
  expectPointNear(plane.pointOnPlane(), OdGePoint3d(0, 1, 1), 1e-15);
  EXPECT_NEAR(OdGeVector3d::kXAxis.angleOnPlane(plane), 0.0, 1e-15);
}
