// Editing the rectangle and ellipse notes: the listing, extents, transformation, accessors and
// their open-state checks, the grip records of both classes and every grip move, the rotation
// grip's entry in the interaction record included.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "DbDatabase.h"
#include "DbExtents.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "OdHeap.h"
#include "box_note_support.h"
#include "case_name.h"
#include "grip_records.h"

namespace {

using namespace boxtest;

// ---- listing ----------------------------------------------------------------------------

struct ListCase {
  const char* name;
  OdGePoint3d a, b;
  // The order matters because the corners are normalised in the frame that is current when they
  // arrive. With a quarter turn already stored, u runs along Y and v along -X, so (0, 0) and (10,
  // 5) are already top-left and bottom-right and stay as given.
  double rotation;      // stored with SetRotation before the corners
  const wchar_t* text;  // what the note adds after the platform entity's lines
};
VQ_CASE_PRINTS_ITS_NAME(ListCase)

const ListCase kListings[] = {
    {"NewNoteListsZeros",
     {0, 0, 0},
     {0, 0, 0},
     0.0,
     L"\nStarting point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nEnd point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nRotation angle:0.0000"},
    {"NormalisedCornersWithZ",
     {10, 0, 1},
     {0, 5, 2},
     0.0,
     L"\nStarting point:    X = 0.0000 ,   Y = 5.0000 ,   Z = 1.0000\n"
     L"\nEnd point:    X = 10.0000 ,   Y = 0.0000 ,   Z = 2.0000\n"
     L"\nRotation angle:0.0000"},
    {"QuarterTurnInDegrees",
     {0, 0, 0},
     {10, 5, 0},
     kPi / 2,
     L"\nStarting point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nEnd point:    X = 10.0000 ,   Y = 5.0000 ,   Z = 0.0000\n"
     L"\nRotation angle:90.0000"},
    // The stored radians times 180 / pi, rounded by the format: a full turn and an angle a hair
    // below it both read 360.0000; nothing is folded back to 0.
    {"FullTurn",
     {0, 0, 0},
     {0, 0, 0},
     2 * kPi,
     L"\nStarting point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nEnd point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nRotation angle:360.0000"},
    {"JustBelowAFullTurnRoundsUp",
     {0, 0, 0},
     {0, 0, 0},
     2 * kPi - 1e-9,
     L"\nStarting point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nEnd point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nRotation angle:360.0000"},
    {"FurtherBelowAFullTurn",
     {0, 0, 0},
     {0, 0, 0},
     2 * kPi - 1e-4,
     L"\nStarting point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nEnd point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nRotation angle:359.9943"},
    {"NegativeAngleAsStored",
     {0, 0, 0},
     {0, 0, 0},
     -kPi / 4,
     L"\nStarting point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nEnd point:    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"\nRotation angle:-45.0000"},
};

using BoxListTest = NoteCaseTest<std::tuple<BoxKind, ListCase>>;

// The expected text does not depend on the kind, so a difference between the rectangle's and the
// ellipse's listing fails here under one of the two names.
INSTANTIATE_TEST_SUITE_P(KindsAndValues, BoxListTest, everyPair(boxKinds(), kListings), CaseName());

TEST_P(BoxListTest, PlatformLinesThenCornersAndTheAngleInDegrees) {
  const ListCase& c = std::get<1>(GetParam());
  VQNoteRectPtr pNote = makeBox(std::get<0>(GetParam()), c.a, c.b, c.rotation);
  add(pNote.get());
  // An exact comparison, so line breaks, spacing and the four decimals all count. The two cases
  // near a full turn show the rounding: 1e-9 radians is about 0.00000006 degrees and vanishes into
  // 360.0000, while 1e-4 radians is about 0.0057 degrees and leaves 359.9943.
  EXPECT_EQ(narrow(listingAfterTheEntityLines(pNote.get())), narrow(OdString(c.text)));
}

// ---- extents and transformation -----------------------------------------------------------

using BoxEditTest = NoteCaseTest<BoxKind>;

INSTANTIATE_TEST_SUITE_P(Kinds, BoxEditTest, ::testing::ValuesIn(boxKinds()), CaseName());

TEST_P(BoxEditTest, ExtentsAreThoseOfTheFlatOutline) {
  VQNoteRectPtr pNote = makeBox(GetParam(), OdGePoint3d(10, 0, 4), OdGePoint3d(0, 5, 4));
  // Starts from a valid box far from the note. If getGeomExtents merely added its points to it,
  // the minimum would stay at -100 instead of becoming 0.
  OdDbExtents ext(OdGePoint3d(-100, -100, -100), OdGePoint3d(-99, -99, -99));
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  // The rectangle's box; the ellipse touches the middle of each side of it. z is dropped, the
  // caller's previous contents are replaced, the outline width is not included.
  EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 5, 0)), ext, 1e-9));
}

TEST_P(BoxEditTest, ExtentsOfATurnedFrame) {
  // At 45 degrees the corners (0, 5) and (10, 0) remain a diagonal of the frame, and the other two
  // corners come out at (7.5, -2.5) and (2.5, 7.5). Those two give the y range -2.5 to 7.5, and
  // the stored pair gives the x range 0 to 10.
  VQNoteRectPtr pNote = makeBox(GetParam(), OdGePoint3d(10, 0, 0), OdGePoint3d(0, 5, 0), kPi / 4);
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  if (std::string(GetParam().name) == "Rect") {
    EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(0, -2.5, 0), OdGePoint3d(10, 7.5, 0)), ext));
  } else {
    // Half-axes 2.5 / sqrt 2 along u and 7.5 / sqrt 2 along v, turned by 45 degrees about
    // (5, 2.5): the box of the ellipse reaches sqrt((a^2 + b^2) / 2) from the centre, less what
    // the sampling cuts off.
    const double a = 2.5 / std::sqrt(2.0), b = 7.5 / std::sqrt(2.0);
    // With a^2 = 3.125 and b^2 = 28.125 the reach is sqrt(15.625), about 3.953, so the box should
    // end near x = 8.953 and y = -1.453.
    const double reach = std::sqrt((a * a + b * b) / 2);
    EXPECT_NEAR(ext.maxPoint().x - 5, reach, 0.05);
    EXPECT_NEAR(2.5 - ext.minPoint().y, reach, 0.05);
    // The sampled vertices lie on the ellipse itself, so the outline may fall a little short of
    // the true extreme but cannot pass it. That is why this side gets a rounding tolerance and not
    // 0.05.
    EXPECT_LE(ext.maxPoint().x - 5, reach + 1e-9);
  }
}

struct TransformCase {
  const char* name;
  OdGeMatrix3d xform;
  OdGePoint3d start, end;  // from (0, 5, 1), (10, 0, 2) at rotation 0
  double rotation;
};
VQ_CASE_PRINTS_ITS_NAME(TransformCase)

std::vector<TransformCase> transformCases() {
  // The three-quarter turn maps (x, y) to (y, -x), so (0, 5) goes to (5, 0) and (10, 0) to (0,
  // -10), and the angle -pi/2 is expected back as 3 pi/2. In the quarter turn the start lies at
  // (-5, 2.5) from the centre, which becomes (-2.5, -5) and lands on (2.5, -2.5).
  return {
      {"Translation", OdGeMatrix3d::translation(OdGeVector3d(3, -4, 5)), {3, 1, 6}, {13, -4, 7}, 0},
      // The rotation grip's worked example: a quarter turn about the middle of the diagonal.
      {"QuarterTurnAboutTheCentre",
       OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis, OdGePoint3d(5, 2.5, 0)),
       {2.5, -2.5, 1},
       {7.5, 7.5, 2},
       kPi / 2},
      {"ThreeQuarterTurnIsStoredInZeroToTwoPi",
       OdGeMatrix3d::rotation(-kPi / 2, OdGeVector3d::kZAxis),
       {5, 0, 1},
       {0, -10, 2},
       3 * kPi / 2},
      {"Scaling", OdGeMatrix3d::scaling(2.0), {0, 10, 2}, {20, 0, 4}, 0},
      // A mirror about the YZ plane: u turns to -X and the corners are not normalised.
      {"MirrorIsNotNormalised",
       OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis)),
       {0, 5, 1},
       {-10, 0, 2},
       kPi},
  };
}

class BoxTransformTest : public NoteFixture,
                         public ::testing::WithParamInterface<std::tuple<BoxKind, TransformCase>> {
};

INSTANTIATE_TEST_SUITE_P(KindsAndMatrices, BoxTransformTest,
                         everyPair(boxKinds(), transformCases()), CaseName());

TEST_P(BoxTransformTest, CornersAndAngleFollowTheMatrix) {
  const TransformCase& c = std::get<1>(GetParam());
  // Normalising turns these points into (0, 5, 1) and (10, 0, 2), the corners the table's expected
  // values are worked out from; each z stays with its field, not with its point.
  VQNoteRectPtr pNote =
      makeBox(std::get<0>(GetParam()), OdGePoint3d(10, 0, 1), OdGePoint3d(0, 5, 2));
  // The scaling case gives this its point: a weight treated as a length in the drawing would come
  // back as 8.
  pNote->SetLineWeight(4.0);
  ASSERT_EQ(pNote->transformBy(c.xform), eOk);
  EXPECT_TRUE(pointsNear(c.start, startOf(pNote.get())));
  EXPECT_TRUE(pointsNear(c.end, endOf(pNote.get())));
  EXPECT_NEAR(pNote->GetRotation(), c.rotation, 1e-12);
  EXPECT_DOUBLE_EQ(pNote->GetLineWeight(), 4.0) << "the weight stays in pixels";
  // The frame drawn is the transformed one: the outline's extents follow the matrix.
  OdDbExtents before, after;
  // pNote has already been transformed, so the box from before has to come from a second note
  // built with the same values.
  VQNoteRectPtr pOriginal =
      makeBox(std::get<0>(GetParam()), OdGePoint3d(10, 0, 1), OdGePoint3d(0, 5, 2));
  ASSERT_EQ(pOriginal->getGeomExtents(before), eOk);
  ASSERT_EQ(pNote->getGeomExtents(after), eOk);
  OdDbExtents expected = before;
  // Transforming a box gives the exact new box only because these matrices move, scale, mirror or
  // turn by quarter turns, which keep its sides parallel to the axes. A case with, say, a 30
  // degree turn would enlarge the expected box and could not be checked this way.
  expected.transformBy(c.xform);
  // The outline is drawn at z = 0 whatever the corners hold, so the z that the matrix gave the
  // expected box (5 for the translation) is removed before comparing.
  EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(expected.minPoint().x, expected.minPoint().y, 0),
                                      OdGePoint3d(expected.maxPoint().x, expected.maxPoint().y, 0)),
                          after, 1e-9));
}

class BoxNoteTest : public NoteFixture {};

TEST_F(BoxNoteTest, AccessorsCheckTheOpenState) {
  VQNoteEllipsePtr pNote = VQNoteEllipse::createObject();
  // Stored as top-left (0, 10, 0) and bottom-right (10, 0, 0), which is the start the read-only
  // part looks for further down.
  pNote->SetPoint(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 10, 0));
  const OdDbObjectId id = add(pNote.get());
  // The creating reference is dropped so that the accessors below work under the mode asked for in
  // openObject. The inner block does the same for the read-only reference before the note is
  // opened for write.
  pNote.release();
  {
    OdSmartPtr<VQNoteRect> pRead = VQNoteRect::cast(id.openObject(OdDb::kForRead).get());
    ASSERT_FALSE(pRead.isNull());
    EXPECT_THROW(pRead->SetPoint(OdGePoint3d(1, 1, 1), OdGePoint3d(2, 2, 2)), OdError);
    EXPECT_THROW(pRead->SetRotation(1.0), OdError);
    // A grip move writes the corners and so needs the note open for write, just like the setters.
    EXPECT_THROW(pRead->moveGripPointsAt(gripNumbers({5}), OdGeVector3d(1, 0, 0), 0), OdError);
    OdGePoint3d s, e;
    EXPECT_NO_THROW(pRead->GetPoint(s, e));
    // Also shows that the refused calls left the fields alone: neither SetPoint nor the grip move
    // changed the start before throwing.
    EXPECT_TRUE(pointsNear(OdGePoint3d(0, 10, 0), s));
    EXPECT_DOUBLE_EQ(pRead->GetRotation(), 0.0);
  }
  // Open for write, the setters normalise as usual.
  OdSmartPtr<VQNoteRect> pWrite = VQNoteRect::cast(id.openObject(OdDb::kForWrite).get());
  ASSERT_FALSE(pWrite.isNull());
  pWrite->SetPoint(OdGePoint3d(2, 2, 2), OdGePoint3d(1, 1, 1));
  // The smaller x and the larger y make the top-left corner, and z is that of the first point
  // given: (1, 2, 2).
  EXPECT_TRUE(pointsNear(OdGePoint3d(1, 2, 2), startOf(pWrite.get())));
}

TEST_F(BoxNoteTest, NewNotesHaveTheirDefaults) {
  for (const BoxKind& kind : boxKinds()) {
    SCOPED_TRACE(kind.name);
    VQNoteRectPtr p = kind.make();
    EXPECT_EQ(startOf(p.get()), OdGePoint3d::kOrigin);
    EXPECT_EQ(endOf(p.get()), OdGePoint3d::kOrigin);
    EXPECT_EQ(p->GetRotation(), 0.0);
    // Asked through the base class, the note must still answer with its own class's version, the
    // same 2 that GetCurVersion gives below.
    EXPECT_EQ(static_cast<VQNoteBase*>(p.get())->GetObjectVersion(), 2);
    EXPECT_EQ(p->layer(), OdString(kVqNoteLayerName));
  }
  EXPECT_EQ(VQNoteRect::GetCurVersion(), 2);
  EXPECT_EQ(VQNoteEllipse::GetCurVersion(), 2);
  // The runtime class chain has to match the C++ inheritance, since casts such as VQNoteRect::cast
  // on an ellipse, used throughout these tests, go by it.
  EXPECT_EQ(VQNoteEllipse::desc()->myParent(), VQNoteRect::desc());
  EXPECT_EQ(VQNoteRect::desc()->myParent(), VQNoteBase::desc());
  // A copy is memberwise, down to the rectangle's fields.
  VQNoteEllipsePtr a = VQNoteEllipse::createObject();
  a->SetRotation(0.5);
  a->SetPoint(OdGePoint3d(1, 2, 3), OdGePoint3d(9, -4, 3));
  VQNoteEllipsePtr b = VQNoteEllipse::createObject();
  *b = *a;
  // Compared without a tolerance: assignment takes the stored values over bit for bit and computes
  // nothing anew.
  EXPECT_EQ(startOf(b.get()), startOf(a.get()));
  EXPECT_EQ(endOf(b.get()), endOf(a.get()));
  EXPECT_EQ(b->GetRotation(), 0.5);
}

// ---- grip records -------------------------------------------------------------------------

using BoxGripPointsTest = NoteCaseTest<std::tuple<BoxKind, double>>;

INSTANTIATE_TEST_SUITE_P(KindsAndZooms, BoxGripPointsTest, everyPair(boxKinds(), {1.0, 2.5}),
                         CaseName());

TEST_P(BoxGripPointsTest, SixRecordsCornersRotationOutsideTheRightEdgeAndCentre) {
  const double upp = std::get<1>(GetParam());
  const bool ellipse = std::string(std::get<0>(GetParam()).name) == "Ellipse";
  // Set before the records are requested, because the rotation grip's distance is a number of
  // pixels turned into drawing units: its x is 10 + 20 = 30 at one unit per pixel and 10 + 50 = 60
  // at 2.5.
  zoom(upp);
  VQNoteRectPtr pNote =
      makeBox(std::get<0>(GetParam()), OdGePoint3d(10, 0, 0), OdGePoint3d(0, 5, 0));
  OdDbGripDataPtrArray grips = gripRecordsForAnyView(pNote.get());
  ASSERT_EQ(grips.size(), 6u);

  // The edge vectors of grips 0 and 2 together go round the whole frame: from (0, 5) they reach
  // (10, 5) and (0, 0), and from (10, 0) they reach the same two corners. The ellipse needs them
  // drawn, as its own outline does not show the frame.
  const int square = ellipse ? kNoteGlyphSquareAndEdges : kNoteGlyphDefault;
  expectGripRecords(
      grips, {
                 {OdGePoint3d(0, 5, 0), square, {OdGeVector3d(10, 0, 0), OdGeVector3d(0, -5, 0)}},
                 {OdGePoint3d(0, 0, 0), kNoteGlyphDefault, {}},
                 {OdGePoint3d(10, 0, 0), square, {OdGeVector3d(-10, 0, 0), OdGeVector3d(0, 5, 0)}},
                 {OdGePoint3d(10, 5, 0), kNoteGlyphDefault, {}},
                 {OdGePoint3d(10 + 20 * upp, 2.5, 0), kNoteGlyphCircle, {}},
                 {OdGePoint3d(5, 2.5, 0), kNoteGlyphDefault, {}},
             });
  // Each record has its own edge list.
  if (ellipse) {
    NoteGripData* pFirst = dynamic_cast<NoteGripData*>(grips[0].get());
    NoteGripData* pThird = dynamic_cast<NoteGripData*>(grips[2].get());
    // Had both records shared one array, the third would now count three vectors.
    pFirst->edgeVectors.append(OdGeVector3d(1, 1, 1));
    EXPECT_EQ(pThird->edgeVectors.size(), 2u);
  }
}

TEST_P(BoxGripPointsTest, RotationGripStaysTwentyPixelsOutsideAlongU) {
  const double upp = std::get<1>(GetParam());
  zoom(upp);
  const double angle = 0.7;
  VQNoteRectPtr pNote =
      makeBox(std::get<0>(GetParam()), OdGePoint3d(-5, 20, 3), OdGePoint3d(30, -6, 3), angle);
  const std::vector<OdGePoint3d> g = gripPositions(pNote.get());
  ASSERT_EQ(g.size(), 6u);
  // Grips 2 and 3 are the bottom-right and top-right corners, so halfway between them is the
  // middle of the right edge, from which the rotation grip's distance is measured.
  const OdGePoint3d rightMiddle = g[2] + (g[3] - g[2]) / 2;
  const OdGeVector3d out = g[4] - rightMiddle;
  EXPECT_NEAR(out.length() / upp, 20.0, 1e-9);
  // The grip must leave the edge along the note's own u, not along the world X axis.
  EXPECT_TRUE(out.isCodirectionalTo(OdGeVector3d(std::cos(angle), std::sin(angle), 0)));
  EXPECT_TRUE(pointsNear(g[1] + (g[3] - g[1]) / 2, g[5])) << "the move grip at the centre";
}

TEST_P(BoxGripPointsTest, GlyphsKeepTheirScreenSizeAndTheEdgesFollowTheFrame) {
  const double upp = std::get<1>(GetParam());
  zoom(upp);
  VQNoteRectPtr pNote =
      makeBox(std::get<0>(GetParam()), OdGePoint3d(0, 0, 0), OdGePoint3d(40, 30, 0), kPi / 6);
  OdDbGripDataPtrArray grips = gripRecords(pNote.get());
  ASSERT_EQ(grips.size(), 6u);
  for (unsigned i = 0; i < grips.size(); ++i) {
    // Grips without a draw function of their own have nothing to record here. Of the others,
    // number 4 must emit a circle and the rest a square with two edges.
    if (!grips[i]->viewportDraw()) continue;
    SCOPED_TRACE(i);
    OdGiRecorder rec;
    // The last argument is the grip size in pixels. At 2.5 units per pixel a size of 5 gives a
    // circle of radius 12.5 and a square of side 25.
    grips[i]->viewportDraw()(grips[i].get(), rec.viewportDraw(), OdDbObjectId::kNull,
                             OdDbGripOperations::kWarmGrip, nullptr, 5);
    if (i == 4) {
      ASSERT_EQ(rec.count(OdGiRecord::kCircle), 1u) << rec.describe();
      EXPECT_NEAR(rec.ofKind(OdGiRecord::kCircle)[0]->radius, 5 * upp, 1e-12);
      continue;
    }
    // A square of side twice the grip size, along the world axes, and the frame's two sides.
    ASSERT_EQ(rec.count(OdGiRecord::kPolygon), 1u) << rec.describe();
    const OdGiRecord& sq = *rec.ofKind(OdGiRecord::kPolygon)[0];
    ASSERT_EQ(sq.points.size(), 4u);
    // Points 0 and 2 are opposite corners, so their difference is the side in x and in y. Equal
    // positive differences also show that the square does not turn with the frame, which stands at
    // 30 degrees.
    EXPECT_NEAR(sq.points[2].x - sq.points[0].x, 10 * upp, 1e-9);
    EXPECT_NEAR(sq.points[2].y - sq.points[0].y, 10 * upp, 1e-9);
    const std::vector<const OdGiRecord*> edges = rec.ofKind(OdGiRecord::kPolyline);
    ASSERT_EQ(edges.size(), 2u);
    const NoteGripData* pGrip = dynamic_cast<const NoteGripData*>(grips[i].get());
    for (unsigned k = 0; k < 2; ++k) {
      EXPECT_TRUE(pointsNear(pGrip->gripPoint(), edges[k]->points[0]));
      EXPECT_TRUE(pointsNear(pGrip->gripPoint() + pGrip->edgeVectors[k], edges[k]->points[1]));
    }
  }
}

// ---- grip moves ---------------------------------------------------------------------------

struct MoveCase {
  const char* name;
  std::vector<int> grips;
  OdGeVector3d offset;
  double rotation;         // of the note (10, 0, 0), (0, 5, 0) before the move
  OdGePoint3d start, end;  // after the move
  double rotationAfter;
  // Whether the move is expected to leave an entry in g_stuMsgCallbackData, which the rotation
  // grip alone does.
  bool recordsRotation;
};
VQ_CASE_PRINTS_ITS_NAME(MoveCase)

std::vector<MoveCase> moveCases() {
  const double r = kPi / 2;
  // A corner grip moves its own corner and leaves the opposite one in place. For BottomLeft, the
  // offset (-1, -2, 3) changes the start's x and the end's y, and its z is dropped because that
  // corner is not stored. In the turned frame, (-1, 2) is 2 along u and 1 along v: the start moves
  // to (0, 2) and the end to (9, 5). SeveralInOrder first moves the note to (1, 6) and (11, 1),
  // then takes the start on to (2, 7).
  return {
      // Dragged across the opposite corner: the corners are swapped back into place.
      {"TopLeftAcrossTheFrame", {0}, {20, -10, 0}, 0, {10, 0, 0}, {20, -5, 0}, 0, false},
      {"TopLeftWithZ", {0}, {-1, 1, 3}, 0, {-1, 6, 3}, {10, 0, 0}, 0, false},
      {"BottomLeft", {1}, {-1, -2, 3}, 0, {-1, 5, 0}, {10, -2, 0}, 0, false},
      {"BottomRight", {2}, {2, -1, 0}, 0, {0, 5, 0}, {12, -1, 0}, 0, false},
      {"TopRight", {3}, {3, 4, 7}, 0, {0, 9, 0}, {13, 0, 0}, 0, false},
      // In a frame turned a quarter (u along Y): the offset is taken in the frame's own axes.
      {"BottomLeftOfATurnedFrame", {1}, {-1, 2, 0}, r, {0, 2, 0}, {9, 5, 0}, r, false},
      {"TopRightOfATurnedFrame", {3}, {-1, 2, 0}, r, {-1, 0, 0}, {10, 7, 0}, r, false},
      {"Rotation", {4}, {0, 5, 0}, 0, {2.5, -2.5, 0}, {7.5, 7.5, 0}, kPi / 2, true},
      // Only the offset's direction counts.
      {"RotationLongOffset", {4}, {0, 500, 0}, 0, {2.5, -2.5, 0}, {7.5, 7.5, 0}, kPi / 2, true},
      {"RotationBackToTheXAxis", {4}, {3, 0, 0}, r, {2.5, 7.5, 0}, {7.5, -2.5, 0}, 0, true},
      {"Move", {5}, {1, -2, 3}, 0, {1, 3, 3}, {11, -2, 3}, 0, false},
      {"UnknownGripIsIgnored", {7}, {5, 5, 5}, 0, {0, 5, 0}, {10, 0, 0}, 0, false},
      {"SeveralInOrder", {5, 0, 7}, {1, 1, 0}, 0, {2, 7, 0}, {11, 1, 0}, 0, false},
  };
}

using BoxGripMoveTest = NoteCaseTest<std::tuple<BoxKind, MoveCase>>;

INSTANTIATE_TEST_SUITE_P(KindsAndMoves, BoxGripMoveTest, everyPair(boxKinds(), moveCases()),
                         CaseName());

TEST_P(BoxGripMoveTest, NoteInNoDatabase) {
  const MoveCase& c = std::get<1>(GetParam());
  VQNoteRectPtr pNote = std::get<0>(GetParam()).make();
  pNote->SetPoint(OdGePoint3d(10, 0, 0), OdGePoint3d(0, 5, 0));
  // In the quarter-turn cases this re-expresses the same box by its other diagonal, so the move
  // begins from (0, 0) and (10, 5) and not from (0, 5) and (10, 0).
  pNote->SetRotation(c.rotation);
  pNote->SetID(L"box-7");
  OdDbVoidPtrArray ids;
  // The grip's number travels in the pointer value itself; it is not an address and must not be
  // dereferenced.
  for (int g : c.grips) ids.push_back(reinterpret_cast<void*>(static_cast<OdIntPtr>(g)));
  EXPECT_EQ(pNote->moveGripPointsAt(ids, c.offset, 0), eOk);
  EXPECT_TRUE(pointsNear(c.start, startOf(pNote.get()), 1e-9));
  EXPECT_TRUE(pointsNear(c.end, endOf(pNote.get()), 1e-9));
  EXPECT_NEAR(pNote->GetRotation(), c.rotationAfter, 1e-12);
  EXPECT_EQ(g_stuMsgCallbackData.gripPending, c.recordsRotation);
  if (c.recordsRotation) {
    EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"box-7"));
    // The recorded matrix is the whole turn: applied to the note as it was, it gives the note
    // as it is.
    VQNoteRectPtr pBefore = std::get<0>(GetParam()).make();
    pBefore->SetPoint(OdGePoint3d(10, 0, 0), OdGePoint3d(0, 5, 0));
    pBefore->SetRotation(c.rotation);
    // A matrix holding just part of the turn, or one about a point other than the frame's centre,
    // would put the corners elsewhere.
    ASSERT_EQ(pBefore->transformBy(g_stuMsgCallbackData.gripMatrix), eOk);
    const std::vector<OdGePoint3d> turned = gripPositions(pBefore.get());
    const std::vector<OdGePoint3d> moved = gripPositions(pNote.get());
    ASSERT_EQ(turned.size(), moved.size());
    // The corner grips as a set (the turned copy is not normalised).
    for (int k = 0; k < 4; ++k) {
      bool found = false;
      for (int m = 0; m < 4; ++m) found = found || pointsNear(moved[k], turned[m], 1e-9);
      EXPECT_TRUE(found) << "corner " << k;
    }
  } else {
    // Relies on the interaction record being empty when the test starts, as nothing in this test
    // clears it.
    EXPECT_TRUE(g_stuMsgCallbackData.gripNoteID.isEmpty()) << "no other grip touches the record";
  }
}

TEST_P(BoxGripMoveTest, NoteInTheDatabaseLeavesThePendingFlagAsItWas) {
  const MoveCase& c = std::get<1>(GetParam());
  VQNoteRectPtr pNote = std::get<0>(GetParam()).make();
  pNote->SetPoint(OdGePoint3d(10, 0, 0), OdGePoint3d(0, 5, 0));
  pNote->SetRotation(c.rotation);
  pNote->SetID(L"box-db");
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  OdSmartPtr<VQNoteRect> pOpen = VQNoteRect::cast(id.openObject(OdDb::kForWrite).get());
  ASSERT_FALSE(pOpen.isNull());
  OdDbVoidPtrArray ids;
  for (int g : c.grips) ids.push_back(reinterpret_cast<void*>(static_cast<OdIntPtr>(g)));
  EXPECT_EQ(pOpen->moveGripPointsAt(ids, c.offset, 0), eOk);
  EXPECT_TRUE(pointsNear(c.start, startOf(pOpen.get()), 1e-9));
  EXPECT_TRUE(pointsNear(c.end, endOf(pOpen.get()), 1e-9));
  // This is where the two tests differ: the same rotation sets the flag for a note in no database,
  // but for one in a database it fills in the ID and leaves the flag down.
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(c.recordsRotation ? L"box-db" : L""));
}

using BoxGripEdgeTest = NoteCaseTest<BoxKind>;

INSTANTIATE_TEST_SUITE_P(Kinds, BoxGripEdgeTest, ::testing::ValuesIn(boxKinds()), CaseName());

TEST_P(BoxGripEdgeTest, EmptyMoveStillNormalises) {
  OdSmartPtr<RectProbe> probe(new RectProbe, kOdRxObjAttach);
  // Puts the corners into the fields as they are, bypassing the normalisation in SetPoint, so the
  // move has something to put right. No grip is listed, so the offset (1, 1, 1) must have no
  // effect.
  probe->setFields(OdGePoint3d(10, 0, 0), OdGePoint3d(0, 5, 0), 0.0);
  EXPECT_EQ(probe->moveGripPointsAt(OdDbVoidPtrArray(), OdGeVector3d(1, 1, 1), 0), eOk);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 5, 0), startOf(probe.get())));
  EXPECT_TRUE(pointsNear(OdGePoint3d(10, 0, 0), endOf(probe.get())));
}

TEST_P(BoxGripEdgeTest, RotationWithoutOffsetLeavesTheNoteAndRecordsNoTurn) {
  VQNoteRectPtr pNote = makeBox(GetParam(), OdGePoint3d(10, 0, 0), OdGePoint3d(0, 5, 0), 0.8);
  const OdGePoint3d s = startOf(pNote.get()), e = endOf(pNote.get());
  // A matrix left over from before; finding the identity afterwards proves that the move wrote the
  // record rather than skipping it.
  g_stuMsgCallbackData.gripMatrix = OdGeMatrix3d::translation(OdGeVector3d(7, 7, 7));
  // A zero offset has no direction to turn to, so the angle must stay at 0.8 and not fall to 0.
  EXPECT_EQ(pNote->moveGripPointsAt(gripNumbers({4}), OdGeVector3d(0, 0, 0), 0), eOk);
  EXPECT_TRUE(pointsNear(s, startOf(pNote.get()), 1e-9));
  EXPECT_TRUE(pointsNear(e, endOf(pNote.get()), 1e-9));
  EXPECT_NEAR(pNote->GetRotation(), 0.8, 1e-12);
  // The entry is made even when nothing turned, so a reader of the record has to expect a pending
  // identity matrix.
  EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(OdGeMatrix3d::kIdentity));
}

}  // namespace
