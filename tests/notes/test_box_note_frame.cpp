// The frame of the rectangle and ellipse notes: normalisation of the corners, the frame data,
// the rectangle's outline and the ellipse's sampled outline (65 vertices at equal arc lengths,
// checked against an independent perimeter), and frames that are degenerate, mirrored or read
// unnormalised.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "DbEllipse.h"
#include "DbExtents.h"
#include "DbFiler.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "box_note_support.h"
#include "case_name.h"

namespace {

using namespace boxtest;

const double kRoot2 = 0.70710678118654752440;

// ---- normalisation ------------------------------------------------------------------------

// Corners given to SetPoint at rotation 0, then SetRotation(rotation).
struct NormCase {
  const char* name;
  OdGePoint3d a, b;
  double rotation;
  OdGePoint3d start, end;
};
VQ_CASE_PRINTS_ITS_NAME(NormCase)

const NormCase kNormCases[] = {
    {"ReversedCorners", {10, 0, 0}, {0, 5, 0}, 0.0, {0, 5, 0}, {10, 0, 0}},
    {"ZStaysWithItsField", {10, 0, 1}, {0, 5, 2}, 0.0, {0, 5, 1}, {10, 0, 2}},
    {"AlreadyNormalised", {0, 5, 0}, {10, 0, 0}, 0.0, {0, 5, 0}, {10, 0, 0}},
    {"OtherDiagonalBottomLeftFirst", {0, 0, 0}, {10, 5, 0}, 0.0, {0, 5, 0}, {10, 0, 0}},
    {"OtherDiagonalTopRightFirst", {10, 5, 3}, {0, 0, 4}, 0.0, {0, 5, 3}, {10, 0, 4}},
    // The same box, stored by its other diagonal once u runs along the world Y axis.
    {"QuarterTurnStoresTheOtherDiagonal", {10, 0, 0}, {0, 5, 0}, kPi / 2, {0, 0, 0}, {10, 5, 0}},
    // A new rectangle along u = (1, 1) / sqrt 2 with the stored points as opposite corners.
    {"EighthTurnKeepsTheStoredCorners", {10, 0, 0}, {0, 5, 0}, kPi / 4, {0, 5, 0}, {10, 0, 0}},
    {"HalfTurn", {10, 0, 0}, {0, 5, 0}, kPi, {10, 0, 0}, {0, 5, 0}},
    {"TieInHeightLeavesTheCorners", {0, 0, 0}, {10, 0, 0}, 0.0, {0, 0, 0}, {10, 0, 0}},
    {"TieInWidthLeavesTheCorners", {4, 9, 0}, {4, 1, 0}, 0.0, {4, 9, 0}, {4, 1, 0}},
    {"OnePoint", {3, 4, 5}, {3, 4, 5}, 0.0, {3, 4, 5}, {3, 4, 5}},
};

using BoxNormalisationTest = NoteCaseTest<std::tuple<BoxKind, NormCase>>;

INSTANTIATE_TEST_SUITE_P(Cases, BoxNormalisationTest, everyPair(boxKinds(), kNormCases),
                         CaseName());

TEST_P(BoxNormalisationTest, SettersStoreTheTopLeftAndBottomRightCorners) {
  const NormCase& c = std::get<1>(GetParam());
  VQNoteRectPtr p = std::get<0>(GetParam()).make();
  p->SetPoint(c.a, c.b);
  p->SetRotation(c.rotation);
  EXPECT_TRUE(pointsNear(c.start, startOf(p.get()), 1e-9));
  EXPECT_TRUE(pointsNear(c.end, endOf(p.get()), 1e-9));
  EXPECT_DOUBLE_EQ(p->GetRotation(), c.rotation);
}

// Over many angles and corner pairs: after SetPoint the start is left of and above the end in
// the rectangle's own frame, and the box covered is the one given.
TEST(BoxNormalisationSweep, StartIsTopLeftAndTheBoxIsUnchanged) {
  resetHostForTest();
  const OdGePoint3d corners[][2] = {{{-3, 7, 0}, {12, -4, 0}},
                                    {{12, -4, 1}, {-3, 7, 2}},
                                    {{5, 5, 0}, {-9, 20, 0}},
                                    {{-9, 20, 0}, {5, 5, 0}}};
  for (int k = 0; k < 48; ++k) {
    const double angle = -kPi + k * (2 * kPi / 48) + 0.01;
    for (const auto& pair : corners) {
      SCOPED_TRACE(::testing::Message() << "angle " << angle);
      OdSmartPtr<RectProbe> p(new RectProbe, kOdRxObjAttach);
      p->SetRotation(angle);
      p->SetPoint(pair[0], pair[1]);
      const OdGeVector3d u(std::cos(angle), std::sin(angle), 0), v(-u.y, u.x, 0);
      const OdGePoint3d s = startOf(p.get()), e = endOf(p.get());
      EXPECT_LE((s - e).dotProduct(u), 1e-9);
      EXPECT_GE((s - e).dotProduct(v), -1e-9);
      EXPECT_DOUBLE_EQ(s.z, pair[0].z);
      EXPECT_DOUBLE_EQ(e.z, pair[1].z);
      // The given corners are corners of the stored rectangle: their frame coordinates are
      // each either the start's or the end's.
      for (const OdGePoint3d& g : pair) {
        const double gu = (g - OdGePoint3d::kOrigin).dotProduct(u);
        const double gv = (g - OdGePoint3d::kOrigin).dotProduct(v);
        const double su = (s - OdGePoint3d::kOrigin).dotProduct(u);
        const double sv = (s - OdGePoint3d::kOrigin).dotProduct(v);
        const double eu = (e - OdGePoint3d::kOrigin).dotProduct(u);
        const double ev = (e - OdGePoint3d::kOrigin).dotProduct(v);
        EXPECT_TRUE(std::fabs(gu - su) < 1e-9 || std::fabs(gu - eu) < 1e-9);
        EXPECT_TRUE(std::fabs(gv - sv) < 1e-9 || std::fabs(gv - ev) < 1e-9);
      }
    }
  }
}

// ---- frame data ---------------------------------------------------------------------------

struct FrameCase {
  const char* name;
  OdGePoint3d start, end;
  double rotation;
  Frame expected;
};
VQ_CASE_PRINTS_ITS_NAME(FrameCase)

const FrameCase kFrameCases[] = {
    {"Axes",
     {0, 5, 0},
     {10, 0, 0},
     0.0,
     {{0, 5, 0}, {0, 0, 0}, {10, 5, 0}, {10, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
    // The width is the diagonal's projection on u, whatever the corners' z: each computed
    // corner keeps the z of the stored corner it is measured from.
    {"CornersWithDifferentZ",
     {0, 5, 1},
     {10, 0, 2},
     0.0,
     {{0, 5, 1}, {0, 0, 2}, {10, 5, 1}, {10, 0, 2}, {1, 0, 0}, {0, 1, 0}}},
    {"EighthTurn",
     {0, 5, 0},
     {10, 0, 0},
     kPi / 4,
     {{0, 5, 0},
      {7.5, -2.5, 0},
      {2.5, 7.5, 0},
      {10, 0, 0},
      {kRoot2, kRoot2, 0},
      {-kRoot2, kRoot2, 0}}},
    {"QuarterTurn",
     {0, 0, 0},
     {10, 5, 0},
     kPi / 2,
     {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}, {0, 1, 0}, {-1, 0, 0}}},
    // Mirrored corners (bottom-left stored first): the width comes out negative and the
    // corners computed from it still make the rectangle.
    {"Unnormalised",
     {0, 0, 0},
     {10, 5, 0},
     0.0,
     {{0, 0, 0}, {0, 5, 0}, {10, 0, 0}, {10, 5, 0}, {1, 0, 0}, {0, 1, 0}}},
};

using BoxFrameDataTest = NoteCaseTest<FrameCase>;

INSTANTIATE_TEST_SUITE_P(Cases, BoxFrameDataTest, ::testing::ValuesIn(kFrameCases), CaseName());

TEST_P(BoxFrameDataTest, CornersAndAxes) {
  const FrameCase& c = GetParam();
  const Frame f = frameOf(c.start, c.end, c.rotation);
  EXPECT_TRUE(pointsNear(c.expected.topLeft, f.topLeft)) << "top-left";
  EXPECT_TRUE(pointsNear(c.expected.bottomLeft, f.bottomLeft)) << "bottom-left";
  EXPECT_TRUE(pointsNear(c.expected.topRight, f.topRight)) << "top-right";
  EXPECT_TRUE(pointsNear(c.expected.bottomRight, f.bottomRight)) << "bottom-right";
  EXPECT_TRUE(c.expected.u.isEqualTo(f.u, OdGeTol(1e-12, 1e-12)));
  EXPECT_TRUE(c.expected.v.isEqualTo(f.v, OdGeTol(1e-12, 1e-12)));
}

// ---- the rectangle's outline --------------------------------------------------------------

struct RectOutlineCase {
  const char* name;
  OdGePoint3d a, b;
  double rotation;
  OdGePoint2d vertices[4];  // top-left, bottom-left, bottom-right, top-right
};
VQ_CASE_PRINTS_ITS_NAME(RectOutlineCase)

const RectOutlineCase kRectOutlines[] = {
    {"Axes", {10, 0, 0}, {0, 5, 0}, 0.0, {{0, 5}, {0, 0}, {10, 0}, {10, 5}}},
    {"ZDropped", {10, 0, 1}, {0, 5, 2}, 0.0, {{0, 5}, {0, 0}, {10, 0}, {10, 5}}},
    {"EighthTurn", {10, 0, 0}, {0, 5, 0}, kPi / 4, {{0, 5}, {7.5, -2.5}, {10, 0}, {2.5, 7.5}}},
    {"QuarterTurn", {10, 0, 0}, {0, 5, 0}, kPi / 2, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
};

using RectOutlineTest = NoteCaseTest<RectOutlineCase>;

INSTANTIATE_TEST_SUITE_P(Cases, RectOutlineTest, ::testing::ValuesIn(kRectOutlines), CaseName());

TEST_P(RectOutlineTest, ClosedFourVertexPolylineFromTopLeftCounterClockwise) {
  const RectOutlineCase& c = GetParam();
  OdSmartPtr<RectProbe> p(new RectProbe, kOdRxObjAttach);
  p->SetPoint(c.a, c.b);
  p->SetRotation(c.rotation);
  OdDbEntityPtr pEnt(p->CreateEntity(), kOdRxObjAttach);
  OdDbPolylinePtr pLine = OdDbPolyline::cast(pEnt.get());
  ASSERT_FALSE(pLine.isNull());
  ASSERT_EQ(pLine->numVerts(), 4u);
  EXPECT_TRUE(pLine->isClosed());
  EXPECT_DOUBLE_EQ(pLine->getConstantWidth(), 1.0) << "one pixel at one unit per pixel";
  EXPECT_DOUBLE_EQ(pLine->elevation(), 0.0);
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    OdGePoint2d q;
    pLine->getPointAt(i, q);
    EXPECT_NEAR(q.x, c.vertices[i].x, 1e-9);
    EXPECT_NEAR(q.y, c.vertices[i].y, 1e-9);
    EXPECT_DOUBLE_EQ(pLine->getBulgeAt(i), 0.0);
  }
}

// ---- the ellipse's outline ----------------------------------------------------------------

struct VertexAt {
  int index;
  OdGePoint2d point;
};

struct EllipseExampleCase {
  const char* name;
  double rotation;  // set after the corners (10, 0, z1), (0, 5, z2)
  VertexAt vertices[5];
  double z1 = 0, z2 = 0;
};
VQ_CASE_PRINTS_ITS_NAME(EllipseExampleCase)

const EllipseExampleCase kEllipseExamples[] = {
    {"Axes", 0.0, {{0, {10, 2.5}}, {16, {5, 5}}, {32, {0, 2.5}}, {48, {5, 0}}, {64, {10, 2.5}}}},
    // u along the world Y axis, w 5 and h 10: the ratio handed to the platform is 2, the ellipse
    // is the same and its sampling starts at the top.
    {"QuarterTurnRatioTwo",
     kPi / 2,
     {{0, {5, 5}}, {16, {0, 2.5}}, {32, {5, 0}}, {48, {10, 2.5}}, {64, {5, 5}}}},
    // The frame is measured in the XY plane: a z difference of 1 between the corners makes the
    // ellipse neither taller nor wider (measured along the diagonal it would be 5.099 high).
    {"CornersWithDifferentZ",
     0.0,
     {{0, {10, 2.5}}, {16, {5, 5}}, {32, {0, 2.5}}, {48, {5, 0}}, {64, {10, 2.5}}},
     1.0,
     2.0},
};

using EllipseExampleTest = NoteCaseTest<EllipseExampleCase>;

INSTANTIATE_TEST_SUITE_P(Cases, EllipseExampleTest, ::testing::ValuesIn(kEllipseExamples),
                         CaseName());

TEST_P(EllipseExampleTest, SixtyFiveVerticesOnTheInscribedEllipse) {
  const EllipseExampleCase& c = GetParam();
  VQNoteEllipsePtr p = VQNoteEllipse::createObject();
  p->SetPoint(OdGePoint3d(10, 0, c.z1), OdGePoint3d(0, 5, c.z2));
  p->SetRotation(c.rotation);
  OdDbPolylinePtr pLine = ellipseOutline(p.get());
  ASSERT_FALSE(pLine.isNull());
  ASSERT_EQ(pLine->numVerts(), 65u);
  EXPECT_TRUE(pLine->isClosed());
  EXPECT_DOUBLE_EQ(pLine->getConstantWidth(), 1.0);
  for (const VertexAt& v : c.vertices) {
    SCOPED_TRACE(v.index);
    OdGePoint2d q;
    pLine->getPointAt(v.index, q);
    EXPECT_NEAR(q.x, v.point.x, 1e-9);
    EXPECT_NEAR(q.y, v.point.y, 1e-9);
  }
  // Every vertex on the ellipse with half-axes 5 and 2.5 about (5, 2.5), without bulges.
  for (unsigned i = 0; i < 65; ++i) {
    OdGePoint2d q;
    pLine->getPointAt(i, q);
    const double x = (q.x - 5) / 5, y = (q.y - 2.5) / 2.5;
    EXPECT_NEAR(x * x + y * y, 1.0, 1e-9) << i;
    EXPECT_DOUBLE_EQ(pLine->getBulgeAt(i), 0.0);
  }
}

// Perimeter of the ellipse with half-axes a and b by the arithmetic-geometric mean (Gauss and
// Kummer): 2 pi / M(a, b) * (a^2 - sum 2^(n-1) c_n^2). Exact to rounding, for a < b as well.
double agmPerimeter(double a, double b) {
  double an = a, bn = b, sum = 0.5 * (a * a - b * b), weight = 0.5;
  for (int n = 0; n < 60 && std::fabs(an - bn) > 1e-15 * an; ++n) {
    const double c = (an - bn) / 2;
    const double next = (an + bn) / 2;
    bn = std::sqrt(an * bn);
    an = next;
    weight *= 2;
    sum += weight * c * c;
  }
  return 2 * kPi / an * (a * a - sum);
}

// Arc length of the ellipse between two parameters by composite Simpson's rule.
double simpsonArc(double a, double b, double t0, double t1) {
  const int n = 20000;  // even
  const double h = (t1 - t0) / n;
  auto speed = [&](double t) {
    return std::sqrt(a * a * std::sin(t) * std::sin(t) + b * b * std::cos(t) * std::cos(t));
  };
  double sum = speed(t0) + speed(t1);
  for (int i = 1; i < n; ++i) sum += speed(t0 + i * h) * (i % 2 ? 4 : 2);
  return sum * h / 3;
}

struct ArcCase {
  const char* name;
  OdGePoint3d centre;
  double halfWidth, halfHeight;  // along u and along v
  double degrees;
};
VQ_CASE_PRINTS_ITS_NAME(ArcCase)

const ArcCase kArcCases[] = {
    {"WideUnturned", {40, -20, 0}, 50, 20, 0},
    {"WideAt30Degrees", {40, -20, 0}, 50, 20, 30},
    {"WideAt135Degrees", {-7, 3, 0}, 50, 20, 135},
    {"WideAt300Degrees", {1000, 500, 0}, 50, 20, 300},
    {"TallerThanWideRatio3", {10, 10, 0}, 20, 60, 75},
    {"TallerThanWideUnturned", {0, 0, 0}, 5, 12, 0},
    {"NearlyFlat", {0, 0, 0}, 100, 0.5, 210},
    {"Circle", {3, 3, 0}, 30, 30, 45},
};

using EllipseArcLengthTest = NoteCaseTest<ArcCase>;

INSTANTIATE_TEST_SUITE_P(Frames, EllipseArcLengthTest, ::testing::ValuesIn(kArcCases), CaseName());

TEST_P(EllipseArcLengthTest, SixtyFourEqualArcsFromTheMiddleOfTheRightEdge) {
  const ArcCase& c = GetParam();
  const double angle = c.degrees * kPi / 180;
  const double a = c.halfWidth, b = c.halfHeight;
  const OdGeVector3d u(std::cos(angle), std::sin(angle), 0), v(-u.y, u.x, 0);
  VQNoteEllipsePtr p = VQNoteEllipse::createObject();
  p->SetRotation(angle);
  p->SetPoint(c.centre - u * a + v * b, c.centre + u * a - v * b);
  OdDbPolylinePtr pLine = ellipseOutline(p.get());
  ASSERT_FALSE(pLine.isNull());
  ASSERT_EQ(pLine->numVerts(), 65u);
  const std::vector<OdGePoint3d> pts = verticesOf(pLine.get());

  const OdGePoint3d flatCentre(c.centre.x, c.centre.y, 0);
  EXPECT_TRUE(pointsNear(flatCentre + u * a, pts[0], 1e-9 * a)) << "the middle of the right edge";
  EXPECT_TRUE(pointsNear(pts[0], pts[64], 1e-9 * a)) << "the last vertex falls back on the first";

  // The parameter of each vertex on the ellipse, increasing counter-clockwise.
  std::vector<double> t;
  for (const OdGePoint3d& q : pts) {
    const double x = (q - flatCentre).dotProduct(u) / a, y = (q - flatCentre).dotProduct(v) / b;
    EXPECT_NEAR(x * x + y * y, 1.0, 1e-9);
    double ti = std::atan2(y, x);
    while (!t.empty() && ti < t.back() - 1e-12) ti += 2 * kPi;
    t.push_back(ti);
  }
  ASSERT_NEAR(t.back() - t.front(), 2 * kPi, 1e-9) << "one turn";

  const double perimeter = agmPerimeter(a, b);
  double total = 0;
  for (int i = 0; i < 64; ++i) {
    const double arc = simpsonArc(a, b, t[i], t[i + 1]);
    total += arc;
    EXPECT_NEAR(arc, perimeter / 64, 1e-9 * perimeter) << "arc " << i;
  }
  EXPECT_NEAR(total, perimeter, 1e-9 * perimeter) << "the two computations agree";
}

// The outline is the points the platform's curve gives at i L / 64 (asked one by one, with the
// arc length integrated for each): the same vertices, within 1e-10 of the larger
// half-axis, far below a pixel at any zoom the note is drawn at. The frames cover both sides
// of every switch in the outline's series (axis ratios 2, 6, 24 and 80, as wide and as tall
// frames), ratios beyond them that the platform's curve samples, turns, far-off centres and
// tiny frames.
struct PlatformCase {
  const char* name;
  OdGePoint3d centre;
  double halfWidth, halfHeight;
  double degrees;
};
VQ_CASE_PRINTS_ITS_NAME(PlatformCase)

const PlatformCase kPlatformCases[] = {
    {"Circle", {0, 0, 0}, 10, 10, 0},
    {"NearlyRound", {5, 5, 0}, 10, 9.7, 17},
    {"WideRatioJustUnder2", {40, -20, 0}, 50, 25.2, 30},
    {"WideRatioJustOver2", {40, -20, 0}, 50, 24.8, 30},
    {"TallRatioJustUnder6", {1, 2, 0}, 10, 59, 200},
    {"TallRatioJustOver6", {1, 2, 0}, 10, 61, 200},
    {"WideRatioJustUnder24", {-300, 70, 0}, 120, 5.05, 95},
    {"WideRatioJustOver24", {-300, 70, 0}, 120, 4.95, 95},
    {"TallRatio22AsTheSample", {35, -5, 0}, 1.45, 32, 126},
    {"TallRatioJustUnder80", {0, 0, 0}, 1, 79, 0},
    {"TallRatioJustOver80", {0, 0, 0}, 1, 81, 0},
    {"NearlyFlat", {0, 0, 0}, 100, 0.5, 210},
    {"FarOff", {1e6, -2e6, 0}, 120, 45, 333},
    {"Tiny", {0.001, 0.002, 0}, 0.003, 0.002, 10},
};

using EllipsePlatformPointsTest = NoteCaseTest<PlatformCase>;

INSTANTIATE_TEST_SUITE_P(Frames, EllipsePlatformPointsTest, ::testing::ValuesIn(kPlatformCases),
                         CaseName());

TEST_P(EllipsePlatformPointsTest, TheVerticesAreThePlatformCurvesPointsAtEqualDistances) {
  const PlatformCase& c = GetParam();
  const double angle = c.degrees * kPi / 180;
  const OdGeVector3d u(std::cos(angle), std::sin(angle), 0), v(-u.y, u.x, 0);
  VQNoteEllipsePtr p = VQNoteEllipse::createObject();
  p->SetRotation(angle);
  p->SetPoint(c.centre - u * c.halfWidth + v * c.halfHeight,
              c.centre + u * c.halfWidth - v * c.halfHeight);
  OdDbPolylinePtr pLine = ellipseOutline(p.get());
  ASSERT_FALSE(pLine.isNull());
  ASSERT_EQ(pLine->numVerts(), 65u);

  // The reference: the stored frame's ellipse as a platform curve, asked for each point.
  const OdGePoint3d start = startOf(p.get()), end = endOf(p.get());
  const OdGeVector3d d = end - start, flat(d.x, d.y, 0);
  OdGeVector3d x = OdGeVector3d::kXAxis;
  x.rotateBy(angle, OdGeVector3d::kZAxis);
  const double w = flat.dotProduct(x), h = flat.crossProduct(x).dotProduct(OdGeVector3d::kZAxis);
  OdDbEllipsePtr pCurve = OdDbEllipse::createObject();
  ASSERT_EQ(
      pCurve->set(start + d / 2, OdGeVector3d::kZAxis, x * (w / 2), std::fabs(h / w), 0, 2 * kPi),
      eOk);
  double endParam = 0, length = 0;
  ASSERT_EQ(pCurve->getEndParam(endParam), eOk);
  ASSERT_EQ(pCurve->getDistAtParam(endParam, length), eOk);
  const double tolerance = 1e-10 * std::max(c.halfWidth, c.halfHeight);
  for (unsigned i = 0; i < 65; ++i) {
    OdGePoint3d expected;
    ASSERT_EQ(pCurve->getPointAtDist(i * (length * 0.015625), expected), eOk) << i;
    OdGePoint2d q;
    pLine->getPointAt(i, q);
    EXPECT_NEAR(q.x, expected.x, tolerance) << "vertex " << i;
    EXPECT_NEAR(q.y, expected.y, tolerance) << "vertex " << i;
  }
}

// ---- degenerate, mirrored and unnormalised frames ----------------------------------------

struct DegenerateCase {
  const char* name;
  OdGePoint3d a, b;
  double rotation;
  unsigned vertices;
};
VQ_CASE_PRINTS_ITS_NAME(DegenerateCase)

const DegenerateCase kDegenerate[] = {
    // Ratio 0 / 0: the platform ellipse is refused, so nothing is drawn.
    {"NewNoteBothCornersAtTheOrigin", {0, 0, 0}, {0, 0, 0}, 0.0, 0},
    {"OnePointAwayFromTheOrigin", {7, -3, 2}, {7, -3, 2}, 0.6, 0},
    // Ratio h / 0: no width, so no ellipse either.
    {"NoWidth", {5, 10, 0}, {5, 0, 0}, 0.0, 0},
    // Ratio 0: the inscribed ellipse is the middle line, traced there and back.
    {"NoHeight", {0, 4, 0}, {10, 4, 0}, 0.0, 65},
    // Along a turned u the width is a rounding error of 1e-16, not 0: the ratio is finite
    // (about 1.6e16) and the outline is the middle line along v, traced there and back.
    {"NoWidthAlongATurnedAxis", {10, 4, 0}, {0, 4, 0}, kPi / 2, 65},
};

using EllipseDegenerateTest = NoteCaseTest<DegenerateCase>;

INSTANTIATE_TEST_SUITE_P(Frames, EllipseDegenerateTest, ::testing::ValuesIn(kDegenerate),
                         CaseName());

TEST_P(EllipseDegenerateTest, DrawsWhatTheFrameHoldsAndKeepsTheExtentsOfItsCorners) {
  const DegenerateCase& c = GetParam();
  VQNoteEllipsePtr p = VQNoteEllipse::createObject();
  p->SetRotation(c.rotation);
  p->SetPoint(c.a, c.b);
  p->SetDrawBackgroud(1);
  OdDbPolylinePtr pLine = ellipseOutline(p.get());
  ASSERT_FALSE(pLine.isNull());
  EXPECT_EQ(pLine->numVerts(), c.vertices);
  for (const OdGePoint3d& q : verticesOf(pLine.get())) {
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    EXPECT_NEAR(q.y, c.a.y, 1e-9) << "on the middle line";
  }

  OdGiRecorder rec;
  bool result = true;
  drawInto(p.get(), rec, &result);
  EXPECT_FALSE(result);
  if (c.vertices == 0) {
    // Neither a fill nor an outline: nothing at all is emitted.
    EXPECT_TRUE(rec.empty()) << rec.describe();
  } else {
    EXPECT_EQ(rec.count(OdGiRecord::kPline), 1u) << rec.describe();
  }

  // The extents hold the two corners in the outline's plane.
  OdDbExtents ext;
  ASSERT_EQ(p->getGeomExtents(ext), eOk);
  ASSERT_TRUE(ext.isValidExtents());
  OdDbExtents expected;
  expected.addPoint(OdGePoint3d(c.a.x, c.a.y, 0));
  expected.addPoint(OdGePoint3d(c.b.x, c.b.y, 0));
  EXPECT_TRUE(extentsNear(expected, ext, 1e-9));
}

// After a mirror the stored corners are no longer top-left and bottom-right and the height/width
// ratio comes out negative; the outline is still the mirrored inscribed ellipse.
class EllipseMirrorTest : public NoteFixture {};

TEST_F(EllipseMirrorTest, MirroredAndUnnormalisedFramesDrawTheInscribedEllipse) {
  struct Case {
    const char* name;
    OdGePoint3d start, end;
    double rotation;
    OdGePoint3d centre;
    double a, b;  // half-axes along u and v of the stored rotation
  };
  const Case cases[] = {
      {"BottomLeftAndTopRightStored", {0, 0, 0}, {10, 5, 0}, 0.0, {5, 2.5, 0}, 5, 2.5},
      {"TopRightAndBottomLeftStored", {10, 5, 0}, {0, 0, 0}, 0.0, {5, 2.5, 0}, 5, 2.5},
      {"BottomRightAndTopLeftStored", {10, 0, 0}, {0, 5, 0}, 0.0, {5, 2.5, 0}, 5, 2.5},
      {"TurnedAndSwapped", {12, 4, 0}, {2, -6, 0}, kPi / 3, {7, -1, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdSmartPtr<RectProbe> probe(new RectProbe, kOdRxObjAttach);
    probe->setFields(c.start, c.end, c.rotation);
    // The same fields in an ellipse note, through its DWG record (read as stored).
    VQNoteEllipsePtr p = VQNoteEllipse::createObject();
    OdDbDwgMemoryFilerPtr pOut = OdDbDwgMemoryFiler::createObject(nullptr);
    ASSERT_EQ(static_cast<OdDbObject*>(probe.get())->dwgOutFields(pOut.get()), eOk);
    OdDbDwgMemoryFilerPtr pIn = OdDbDwgMemoryFiler::createObject(nullptr);
    pIn->setBytes(pOut->bytes());
    ASSERT_EQ(static_cast<OdDbObject*>(p.get())->dwgInFields(pIn.get()), eOk);
    ASSERT_TRUE(pointsNear(c.start, startOf(p.get())));

    OdDbPolylinePtr pLine = ellipseOutline(p.get());
    ASSERT_EQ(pLine->numVerts(), 65u);
    const Frame f = frameOf(c.start, c.end, c.rotation);
    const OdGeVector3d halfU = (f.topRight - f.topLeft) / 2, halfV = (f.topLeft - f.bottomLeft) / 2;
    const OdGePoint3d centre = f.bottomLeft + (f.topRight - f.bottomLeft) / 2;
    for (const OdGePoint3d& q : verticesOf(pLine.get())) {
      const double x = (q - centre).dotProduct(halfU) / halfU.lengthSqrd();
      const double y = (q - centre).dotProduct(halfV) / halfV.lengthSqrd();
      EXPECT_NEAR(x * x + y * y, 1.0, 1e-9);
    }
    if (c.a > 0) {
      EXPECT_TRUE(pointsNear(c.centre, centre));
      EXPECT_NEAR(halfU.length(), c.a, 1e-9);
      EXPECT_NEAR(halfV.length(), c.b, 1e-9);
    }
  }
}

TEST_F(EllipseMirrorTest, MirrorTransformationKeepsTheOutlineOnTheMirroredEllipse) {
  VQNoteEllipsePtr p = VQNoteEllipse::createObject();
  p->SetRotation(0.4);
  p->SetPoint(OdGePoint3d(3, 9, 0), OdGePoint3d(14, -2, 0));
  const std::vector<OdGePoint3d> before = verticesOf(ellipseOutline(p.get()).get());
  OdGeMatrix3d mirror;
  mirror.setToMirroring(OdGePlane(OdGePoint3d(1, 0, 0), OdGeVector3d(1, 0, 0)));
  ASSERT_EQ(p->transformBy(mirror), eOk);
  const std::vector<OdGePoint3d> after = verticesOf(ellipseOutline(p.get()).get());
  ASSERT_EQ(before.size(), 65u);
  ASSERT_EQ(after.size(), 65u);
  // Every mirrored vertex lies on the new outline's ellipse: close to one of its vertices or
  // between two neighbours (the sampling may start elsewhere and run the other way).
  for (const OdGePoint3d& q : before) {
    const OdGePoint3d m = mirror * q;
    double nearest = 1e300;
    for (size_t i = 0; i + 1 < after.size(); ++i) {
      const OdGeVector3d seg = after[i + 1] - after[i];
      double s = seg.lengthSqrd() > 0 ? (m - after[i]).dotProduct(seg) / seg.lengthSqrd() : 0;
      s = std::max(0.0, std::min(1.0, s));
      nearest = std::min(nearest, m.distanceTo(after[i] + seg * s));
    }
    EXPECT_LT(nearest, 0.05) << "within the chord error of the sampled outline";
  }
}

}  // namespace

// A copy made through the filer (as a save or the grip engine makes it) takes the source's
// outline with it; each then outlines its own frame after a change, and copying over a note
// that had sampled another frame gives the source's outline.
TEST_F(EllipseMirrorTest, CopiesOutlineTheirOwnFrames) {
  const auto make = [](const OdGePoint3d& a, const OdGePoint3d& b, double angle) {
    VQNoteEllipsePtr p = VQNoteEllipse::createObject();
    p->SetRotation(angle);
    p->SetPoint(a, b);
    return p;
  };
  const auto outline = [](const VQNoteEllipse* p) { return verticesOf(ellipseOutline(p).get()); };
  for (const bool sampledFirst : {true, false}) {
    SCOPED_TRACE(sampledFirst ? "source sampled before the copy" : "source not sampled");
    VQNoteEllipsePtr pSource = make(OdGePoint3d(3, 9, 0), OdGePoint3d(14, -2, 0), 0.4);
    const std::vector<OdGePoint3d> sourceOutline = outline(pSource.get());
    pSource = make(OdGePoint3d(3, 9, 0), OdGePoint3d(14, -2, 0), 0.4);
    if (sampledFirst) outline(pSource.get());
    VQNoteEllipsePtr pCopy = VQNoteEllipse::cast(pSource->clone().get());
    ASSERT_FALSE(pCopy.isNull());
    EXPECT_EQ(outline(pCopy.get()), sourceOutline);

    pCopy->SetPoint(OdGePoint3d(0, 4, 0), OdGePoint3d(20, 0, 0));
    EXPECT_EQ(outline(pCopy.get()),
              outline(make(OdGePoint3d(0, 4, 0), OdGePoint3d(20, 0, 0), 0.4).get()));
    EXPECT_EQ(outline(pSource.get()), sourceOutline);

    pCopy->copyFrom(pSource.get());
    EXPECT_EQ(outline(pCopy.get()), sourceOutline);
  }
}
