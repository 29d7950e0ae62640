// Grips of the freehand and cloud notes: the frame around the drawn polyline (a cloud's frame
// checked against its arcs sampled densely), the rotation grip 20 pixels right of the frame at
// two zooms, strokes without width or points, and every grip move with the rotation's record.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiRecorder.h"
#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "case_name.h"
#include "grip_records.h"
#include "note_fixture.h"
#include "stroke_geometry.h"

namespace {

using namespace stroketest;

// The points lie at z 3, so frame corners and grips at z 0 show that the frame follows the drawn
// polyline and not the stored points.
const OdGePoint3dArray kWave =
    pointsOf({{-20, 5, 3}, {-8, 14, 3}, {3, 9, 3}, {15, 21, 3}, {27, 12, 3}});

// The frame's corners from the drawn polyline's arcs, sampled without the platform's help.
OdDbExtents sampledFrame(const VQNoteHandDrawLine* pNote) {
  OdGiRecorder rec;
  rec.draw(pNote);
  EXPECT_EQ(rec.size(), 1u);
  // The expectation above doesn't stop the function, and a fatal assertion isn't allowed where a
  // value is returned, so this guards the indexing of rec[0].
  if (rec.size() != 1) return OdDbExtents();
  // A single point has no segment to sample, so its frame is the point itself.
  if (rec[0].points.size() == 1) return OdDbExtents(rec[0].points[0], rec[0].points[0]);
  return boxOf(sampleRecord(rec[0], 4000));
}

// ---- records and positions -------------------------------------------------------------------

struct FrameCase {
  const char* name;
  bool cloud;
  OdGePoint3dArray points;
  bool closed;
};
VQ_CASE_PRINTS_ITS_NAME(FrameCase)

const FrameCase kFrames[] = {
    {"OpenStrokeWithZ", false, kWave, false},
    {"ClosedStroke", false, kWave, true},
    {"OpenCloud", true, kWave, false},
    {"ClosedCloud", true, kWave, true},
    {"CloudSquare", true, pointsOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}), true},
    // No top edge: the rotation grip still goes right, along the X axis.
    {"SinglePoint", false, pointsOf({{4, -3, 7}}), false},
    {"VerticalStroke", false, pointsOf({{2, 0, 0}, {2, 10, 0}, {2, 4, 0}}), false},
    {"VerticalCloud", true, pointsOf({{2, 0, 0}, {2, 10, 0}}), false},
};

using StrokeGripPointsTest = NoteCaseTest<std::tuple<FrameCase, double>>;

INSTANTIATE_TEST_SUITE_P(CasesAndZooms, StrokeGripPointsTest, everyPair(kFrames, {1.0, 2.5}),
                         CaseName());

TEST_P(StrokeGripPointsTest, FrameCornersRotationRightOfTheFrameAndCentre) {
  const FrameCase& c = std::get<0>(GetParam());
  const double upp = std::get<1>(GetParam());
  zoom(upp);
  VQNoteHandDrawLinePtr pNote = makeStroke(c.cloud, c.points, c.closed);
  const OdDbExtents frame = sampledFrame(pNote.get());
  const double lx = frame.minPoint().x, ly = frame.minPoint().y;
  const double hx = frame.maxPoint().x, hy = frame.maxPoint().y;
  // Grows with the frame, since a sampled arc can miss its outermost point by an amount that grows
  // with its size; a frame of no size keeps 1e-4.
  const double tol = 1e-4 * (1 + hx - lx + hy - ly);

  OdDbGripDataPtrArray grips;
  // These arguments have no part in the expected positions, which come from the frame and the zoom
  // alone, so a grip that followed the 77 or the tilted direction would fail.
  ASSERT_EQ(pNote->getGripPoints(grips, 77.0, 9, OdGeVector3d(1, 1, 1), 0xff), eOk);
  ASSERT_EQ(grips.size(), 4u);
  struct Expected {
    OdGePoint3d point;
    int glyphKind;
    GripViewportDrawPtr draw;
    std::vector<OdGeVector3d> edges;
  };
  // In the order of the grip numbers: top left corner, bottom right corner, rotation, move. Each
  // corner's edge vectors start at that corner, so the first goes right and down and the second
  // left and up; together they cover the frame. The rotation and centre grips carry none.
  const Expected expected[4] = {
      {OdGePoint3d(lx, hy, 0),
       kNoteGlyphEdges,
       &DrawGripEdges,
       {OdGeVector3d(hx - lx, 0, 0), OdGeVector3d(0, ly - hy, 0)}},
      {OdGePoint3d(hx, ly, 0),
       kNoteGlyphEdges,
       &DrawGripEdges,
       {OdGeVector3d(lx - hx, 0, 0), OdGeVector3d(0, hy - ly, 0)}},
      {OdGePoint3d(hx + 20 * upp, (ly + hy) / 2, 0), kNoteGlyphCircle, &DrawGripCircle, {}},
      {OdGePoint3d((lx + hx) / 2, (ly + hy) / 2, 0), kNoteGlyphDefault, nullptr, {}},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    NoteGripData* pGrip = dynamic_cast<NoteGripData*>(grips[i].get());
    ASSERT_NE(pGrip, nullptr) << "the module's grip record type";
    // The grip number travels as the record's application data, stored in the pointer value
    // itself; the move cases further down name the grips by the same numbers.
    EXPECT_EQ(reinterpret_cast<OdIntPtr>(pGrip->appData()), static_cast<OdIntPtr>(i));
    EXPECT_TRUE(pointsNear(expected[i].point, pGrip->gripPoint(), tol));
    EXPECT_EQ(pGrip->glyphKind, expected[i].glyphKind);
    EXPECT_EQ(pGrip->viewportDraw(), expected[i].draw);
    ASSERT_EQ(pGrip->edgeVectors.size(), expected[i].edges.size());
    for (unsigned k = 0; k < pGrip->edgeVectors.size(); ++k)
      EXPECT_TRUE(pointsNear(OdGePoint3d::kOrigin + expected[i].edges[k],
                             OdGePoint3d::kOrigin + pGrip->edgeVectors[k], tol));
  }
  // On screen the rotation grip is 20 pixels right of the middle of the frame's right edge.
  const OdGePoint3d rightMiddle(hx, (ly + hy) / 2, 0);
  // Dividing by the zoom turns the distance back into pixels, and the tolerance with it: at 2.5
  // the grip stands 50 drawing units off.
  EXPECT_NEAR(grips[2]->gripPoint().distanceTo(rightMiddle) / upp, 20.0, tol / upp);
}

TEST_P(StrokeGripPointsTest, TheTwoCornerGlyphsDrawTheFourEdgesOfTheFrame) {
  const FrameCase& c = std::get<0>(GetParam());
  zoom(std::get<1>(GetParam()));
  VQNoteHandDrawLinePtr pNote = makeStroke(c.cloud, c.points, c.closed);
  OdDbGripDataPtrArray grips = gripRecords(pNote.get());
  ASSERT_EQ(grips.size(), 4u);
  OdGiRecorder rec;
  // Only the two corners are drawn, by calling the function each record carries; the centre grip
  // has none to call.
  for (int i : {0, 1})
    grips[i]->viewportDraw()(grips[i].get(), rec.viewportDraw(), OdDbObjectId::kNull,
                             OdDbGripOperations::kWarmGrip, nullptr, 5);
  // Two edges from each corner. A vertical stroke has no width and still has to give all four, two
  // of them with no length.
  ASSERT_EQ(rec.count(OdGiRecord::kPolyline), 4u) << rec.describe();
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  const OdGePoint3d tl(ext.minPoint().x, ext.maxPoint().y, 0);
  const OdGePoint3d tr(ext.maxPoint().x, ext.maxPoint().y, 0);
  const OdGePoint3d bl(ext.minPoint().x, ext.minPoint().y, 0);
  const OdGePoint3d br(ext.maxPoint().x, ext.minPoint().y, 0);
  // In the order recorded: grip 0 draws right and then down, grip 1 left and then up, each edge
  // starting at its own corner.
  const OdGePoint3d edges[4][2] = {{tl, tr}, {tl, bl}, {br, bl}, {br, tr}};
  for (int e = 0; e < 4; ++e) {
    SCOPED_TRACE(e);
    EXPECT_TRUE(pointsNear(edges[e][0], rec[e].points[0]));
    EXPECT_TRUE(pointsNear(edges[e][1], rec[e].points[1]));
  }
}

class CloudFrameTest : public NoteFixture {};

TEST_F(CloudFrameTest, TheScallopsWidenTheFrameBeyondTheBarePoints) {
  const OdGePoint3dArray square = pointsOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  const std::vector<OdGePoint3d> bare = gripPositions(makeStroke(false, square, true).get());
  const std::vector<OdGePoint3d> cloud = gripPositions(makeStroke(true, square, true).get());
  ASSERT_EQ(bare.size(), 4u);
  ASSERT_EQ(cloud.size(), 4u);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 10, 0), bare[0]));
  // Each scallop of the square stands out by its sagitta, the bulge times half the side.
  const double s = 0.5206 * 5;
  // With s = 2.603 the top left corner goes from (0, 10) to (-2.603, 12.603). The middle of each
  // arc is the point that stands out farthest, because the sweep of about 110 degrees stays below
  // a half circle.
  EXPECT_TRUE(pointsNear(OdGePoint3d(-s, 10 + s, 0), cloud[0], 1e-12));
  EXPECT_TRUE(pointsNear(OdGePoint3d(10 + s, -s, 0), cloud[1], 1e-12));
  // The 20 pixels count from the widened edge and equal 20 units at the zoom this test runs at: 10
  // + 2.603 + 20 = 32.603.
  EXPECT_TRUE(pointsNear(OdGePoint3d(10 + s + 20, 5, 0), cloud[2], 1e-12));
  EXPECT_TRUE(pointsNear(OdGePoint3d(5, 5, 0), cloud[3], 1e-12));
}

using EmptyStrokeGripTest = NoteCaseTest<bool>;

INSTANTIATE_TEST_SUITE_P(Kinds, EmptyStrokeGripTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Cloud" : "Freehand");
                         });

// An empty stroke has no frame, so it offers no grips, and a move by number must succeed without
// effect.
TEST_P(EmptyStrokeGripTest, NoGripsAndNoGripMoves) {
  VQNoteHandDrawLinePtr pNote = makeStroke(GetParam(), OdGePoint3dArray());
  OdDbGripDataPtrArray grips;
  ASSERT_EQ(pNote->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0), eOk);
  EXPECT_TRUE(grips.isEmpty());
  // A known value put there beforehand makes a write to the record visible.
  g_stuMsgCallbackData.gripNoteID = L"other";
  EXPECT_EQ(pNote->moveGripPointsAt(gripNumbers({2, 3}), OdGeVector3d(0, 5, 0), 0), eOk);
  EXPECT_TRUE(pNote->GetPointList().isEmpty());
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending) << "nothing to turn, nothing recorded";
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"other"));
}

// ---- grip moves --------------------------------------------------------------------------

// One step of the expected result: a turn by an angle about the centre of the extents taken
// before the move, or a translation by the offset.
struct Step {
  bool turn;
  // Counterclockwise in radians; not read for a translation.
  double angle;
};
// The distance isn't held here: expect() takes it from the case's offset.
const Step kMoveStep{false, 0};
Step turnBy(double angle) {
  return Step{true, angle};
}

struct MoveCase {
  const char* name;
  // Passed to the move in this order, and the order counts: {2, 3} turns and then moves, {3, 2}
  // moves and then turns about a centre left behind.
  std::vector<int> grips;
  OdGeVector3d offset;
  // Empty when the points must stay as they are. A turn by 0 isn't the same thing: it moves
  // nothing either, but is still expected in the turn record.
  std::vector<Step> steps;
};
VQ_CASE_PRINTS_ITS_NAME(MoveCase)

const MoveCase kMoves[] = {
    {"MoveGrip", {3}, {10, 0, 0}, {kMoveStep}},
    {"MoveGripZIncluded", {3}, {1, 2, 3}, {kMoveStep}},
    {"TopLeftCornerMovesNothing", {0}, {1, 2, 3}, {}},
    {"BottomRightCornerMovesNothing", {1}, {1, 2, 3}, {}},
    {"UnknownNumberIgnored", {7}, {1, 2, 3}, {}},
    {"NegativeNumberIgnored", {-1}, {1, 2, 3}, {}},
    {"NoGrips", {}, {1, 2, 3}, {}},
    {"RotationQuarterTurn", {2}, {0, 5, 0}, {turnBy(kPi / 2)}},
    {"RotationLengthDoesNotMatter", {2}, {0, 500, 0}, {turnBy(kPi / 2)}},
    {"RotationByTheOffsetsOwnAngle", {2}, {1, 1, 0}, {turnBy(kPi / 4)}},
    {"RotationAlongXTurnsNothing", {2}, {3, 0, 0}, {turnBy(0)}},
    {"RotationDownIsThreeQuarters", {2}, {0, -2, 0}, {turnBy(3 * kPi / 2)}},
    {"RotationZeroOffsetTurnsNothing", {2}, {0, 0, 0}, {turnBy(0)}},
    // At one drawing unit per pixel: less than a pixel is a click, not a turn.
    {"RotationBelowOnePixelTurnsNothing", {2}, {-0.5, 0.6, 0}, {turnBy(0)}},
    {"RotationOfOnePixelTurns", {2}, {0, 1, 0}, {turnBy(kPi / 2)}},
    {"RotationThenMove", {2, 3}, {0, 5, 0}, {turnBy(kPi / 2), kMoveStep}},
    // The rotation turns about the centre the extents had before the move.
    {"MoveThenRotationAboutTheOldCentre", {3, 2}, {0, 5, 0}, {kMoveStep, turnBy(kPi / 2)}},
    {"TwoRotationsAddUp", {2, 2}, {0, 5, 0}, {turnBy(kPi / 2), turnBy(kPi / 2)}},
    {"CornerThenMove", {0, 3}, {-4, 1, 0}, {kMoveStep}},
};

class StrokeGripMoveTest : public NoteFixture,
                           public ::testing::WithParamInterface<std::tuple<bool, MoveCase>> {
 protected:
  VQNoteHandDrawLinePtr makeNote() { return makeStroke(std::get<0>(GetParam()), kWave, true); }

  // The expected points and the matrix of the last turn (null when the case has no turn).
  void expect(const VQNoteHandDrawLine* pNote, OdGePoint3dArray& points, OdGeMatrix3d& lastTurn,
              bool& turned) {
    OdDbExtents ext;
    // A fatal failure leaves only this helper; the list then stays empty, and the caller's size
    // check stops the test.
    ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
    // Worked out once, before the steps, so a translation doesn't shift it. Its z is 0 while the
    // points are at 3, which makes no difference, as the turn is about the Z axis.
    const OdGePoint3d centre = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) / 2;
    points = pNote->GetPointList();
    turned = false;
    for (const Step& s : std::get<1>(GetParam()).steps) {
      const OdGeMatrix3d m = s.turn ? OdGeMatrix3d::rotation(s.angle, OdGeVector3d::kZAxis, centre)
                                    : OdGeMatrix3d::translation(std::get<1>(GetParam()).offset);
      for (unsigned i = 0; i < points.size(); ++i) points[i] = m * points[i];
      if (s.turn) {
        // Overwritten by each turn: for two quarter turns the record must hold a single quarter,
        // not the half turn they add up to.
        lastTurn = m;
        turned = true;
      }
    }
  }
};

INSTANTIATE_TEST_SUITE_P(KindsAndMoves, StrokeGripMoveTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kMoves)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, MoveCase>>& info) {
                           return std::string(std::get<0>(info.param) ? "Cloud_" : "Freehand_") +
                                  std::get<1>(info.param).name;
                         });

TEST_P(StrokeGripMoveTest, NoteInNoDatabase) {
  const MoveCase& c = std::get<1>(GetParam());
  VQNoteHandDrawLinePtr pNote = makeNote();
  OdGePoint3dArray expected;
  OdGeMatrix3d lastTurn;
  bool turns = false;
  // Has to run before the move, since it reads the note's present points and extents.
  expect(pNote.get(), expected, lastTurn, turns);
  // An old turn left in the shared record lets the check tell a fresh entry from one that the move
  // never wrote.
  const OdGeMatrix3d stale = leaveAStaleTurnRecord();

  EXPECT_EQ(pNote->moveGripPointsAt(gripNumbers(c.grips), c.offset, 0), eOk);
  const OdGePoint3dArray after = pNote->GetPointList();
  ASSERT_EQ(after.size(), expected.size());
  for (unsigned i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pointsNear(expected[i], after[i], 1e-9));
  }
  expectTurnRecord(turns, L"stroke-3", lastTurn, stale);
}

TEST_P(StrokeGripMoveTest, NoteInTheDatabaseLeavesThePendingFlagAsItWas) {
  const MoveCase& c = std::get<1>(GetParam());
  VQNoteHandDrawLinePtr pNote = makeNote();
  OdGePoint3dArray expected;
  OdGeMatrix3d lastTurn;
  bool turns = false;
  expect(pNote.get(), expected, lastTurn, turns);
  const OdDbObjectId id = add(pNote.get());
  // The note must be closed before the body below opens it for write by its id.
  pNote.release();
  expectThePendingFlagKept(turns, L"stroke-3", [&] {
    OdSmartPtr<VQNoteHandDrawLine> pOpen =
        VQNoteHandDrawLine::cast(id.openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(pOpen.isNull());
    // Starts from the same points each time, so the expected result holds however often the body
    // is run.
    pOpen->SetPointList(kWave);
    EXPECT_EQ(pOpen->moveGripPointsAt(gripNumbers(c.grips), c.offset, 0), eOk);
    const OdGePoint3dArray after = pOpen->GetPointList();
    ASSERT_EQ(after.size(), expected.size());
    for (unsigned i = 0; i < after.size(); ++i)
      EXPECT_TRUE(pointsNear(expected[i], after[i], 1e-9)) << i;
  });
}

class StrokeGripOpenStateTest : public NoteFixture {};

TEST_F(StrokeGripOpenStateTest, GripMoveOfANoteOpenForReadIsRefused) {
  VQNoteHandDrawLinePtr pNote = makeStroke(false, kWave);
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  OdSmartPtr<VQNoteHandDrawLine> pRead =
      VQNoteHandDrawLine::cast(id.openObject(OdDb::kForRead).get());
  ASSERT_FALSE(pRead.isNull());
  // The move has to throw before it changes the list, which the next line confirms on the first
  // point.
  EXPECT_THROW(pRead->moveGripPointsAt(gripNumbers({3}), OdGeVector3d(1, 0, 0), 0), OdError);
  EXPECT_EQ(pRead->GetPointList()[0], kWave[0]);
  EXPECT_EQ(gripRecords(pRead.get()).size(), 4u) << "grips need only reading";
}

}  // namespace
