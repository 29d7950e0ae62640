// Grips of the line and arrow notes: their records and positions at two zoom levels, and every
// grip move, the rotation grip's record of the drag included.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiRecorder.h"
#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "OdHeap.h"
#include "VQNoteArrow.h"
#include "VQNoteLine.h"
#include "case_name.h"
#include "grip_records.h"
#include "note_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

// Both classes offer the same grips and moves; every case runs on each.
using NoteKind = NoteKindOf<VQNoteLinePtr>;
const NoteKind kKinds[] = {
    {"Line", [] { return VQNoteLinePtr(VQNoteLine::createObject()); }},
    {"Arrow", [] { return VQNoteLinePtr(VQNoteArrow::createObject()); }},
};

// The ID is set because a rotation move writes it to the shared message data; the move tests look
// for this very text there. The note is in no database until a test adds it.
VQNoteLinePtr makeNote(const NoteKind& kind, const OdGePoint3d& from, const OdGePoint3d& to) {
  VQNoteLinePtr pNote = kind.make();
  pNote->SetStartPoint(from);
  pNote->SetEndPoint(to);
  pNote->SetID(L"note-7");
  return pNote;
}

// ---- records and positions --------------------------------------------------------------

using LineGripPointsTest = NoteCaseTest<std::tuple<NoteKind, double>>;

INSTANTIATE_TEST_SUITE_P(KindsAndZooms, LineGripPointsTest, everyPair(kKinds, {1.0, 2.5}),
                         CaseName());

// The order of the records matters as much as their places: 0 is the start, 1 the end, 2 the
// rotation grip and 3 the middle, the same numbers that moveGripPointsAt takes. From (10, 10) to
// (40, 50) the length is 50; at 2.5 units per pixel the rotation grip lies 50 units further on, at
// (70, 90, 2).
TEST_P(LineGripPointsTest, FourRecordsEndsRotationBeyondTheEndAndMiddle) {
  const double upp = std::get<1>(GetParam());
  zoom(upp);
  VQNoteLinePtr pNote =
      makeNote(std::get<0>(GetParam()), OdGePoint3d(10, 10, 2), OdGePoint3d(40, 50, 2));
  const OdDbGripDataPtrArray grips = gripRecordsForAnyView(pNote.get());
  // Asserted, not just expected, because the third record is indexed below.
  ASSERT_EQ(grips.size(), 4u);

  // Direction (0.6, 0.8, 0); the rotation grip 20 pixels beyond the end.
  expectGripRecords(grips, {
                               {OdGePoint3d(10, 10, 2), kNoteGlyphDefault},
                               {OdGePoint3d(40, 50, 2), kNoteGlyphDefault},
                               {OdGePoint3d(40 + 12 * upp, 50 + 16 * upp, 2), kNoteGlyphCircle},
                               {OdGePoint3d(25, 30, 2), kNoteGlyphDefault},
                           });
  // In screen terms the rotation grip is 20 pixels from the end, whatever the zoom.
  EXPECT_NEAR(grips[2]->gripPoint().distanceTo(grips[1]->gripPoint()) / upp, 20.0, 1e-9);
}

TEST_P(LineGripPointsTest, AppendsAfterWhatTheCallerHolds) {
  zoom(std::get<1>(GetParam()));
  VQNoteLinePtr pNote =
      makeNote(std::get<0>(GetParam()), OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0));
  OdDbGripDataPtrArray grips;
  ASSERT_EQ(pNote->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0), eOk);
  // The second call gets the array already filled, and must add four records to it without
  // clearing or reusing the first four.
  ASSERT_EQ(pNote->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0), eOk);
  ASSERT_EQ(grips.size(), 8u);
  // The application data carries the grip's number in the pointer value itself, not an address.
  // The numbers start again with each call, so the eight records read 0 to 3 twice.
  for (unsigned i = 0; i < 8; ++i)
    EXPECT_EQ(reinterpret_cast<OdIntPtr>(grips[i]->appData()), static_cast<OdIntPtr>(i % 4));
}

TEST_P(LineGripPointsTest, RotationGlyphIsACircleOfTheGripSize) {
  const double upp = std::get<1>(GetParam());
  zoom(upp);
  VQNoteLinePtr pNote =
      makeNote(std::get<0>(GetParam()), OdGePoint3d(0, 0, 0), OdGePoint3d(0, 30, 0));
  OdDbGripDataPtrArray grips = gripRecords(pNote.get());
  ASSERT_EQ(grips.size(), 4u);
  // The draw function is called through this pointer on the next line, so a missing one has to
  // stop the test here.
  ASSERT_NE(grips[2]->viewportDraw(), nullptr);
  OdGiRecorder rec;
  // The 5 is the grip size in pixels. At 2.5 units per pixel the circle gets a radius of 12.5 and
  // its centre at (0, 80, 0), 50 units above the end.
  grips[2]->viewportDraw()(grips[2].get(), rec.viewportDraw(), OdDbObjectId::kNull,
                           OdDbGripOperations::kWarmGrip, nullptr, 5);
  ASSERT_EQ(rec.count(OdGiRecord::kCircle), 1u) << rec.describe();
  const OdGiRecord& circle = *rec.ofKind(OdGiRecord::kCircle)[0];
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 30 + 20 * upp, 0), circle.center));
  EXPECT_NEAR(circle.radius, 5 * upp, 1e-12);
  // The fill is part of the glyph, so it is expected whatever the fill setting of the view.
  EXPECT_EQ(circle.traits.fillType, kOdGiFillAlways);
}

// A line without length has no direction, and dividing by its length would give NaN coordinates,
// which no comparison accepts. The rotation grip therefore stays on the point instead of 20 pixels
// away, and a turn about the middle, which is the same point, moves nothing.
TEST_P(LineGripPointsTest, CoincidentPointsGiveFiniteGripsAndATurnThatKeepsThem) {
  zoom(std::get<1>(GetParam()));
  VQNoteLinePtr pNote =
      makeNote(std::get<0>(GetParam()), OdGePoint3d(3, 4, 5), OdGePoint3d(3, 4, 5));
  std::vector<OdGePoint3d> grips = gripPositions(pNote.get());
  ASSERT_EQ(grips.size(), 4u);
  for (const OdGePoint3d& g : grips) EXPECT_TRUE(pointsNear(OdGePoint3d(3, 4, 5), g));
  EXPECT_EQ(pNote->moveGripPointsAt(gripNumbers({2}), OdGeVector3d(0, 5, 0), 0), eOk);
  EXPECT_TRUE(pointsNear(OdGePoint3d(3, 4, 5), pNote->GetStartPoint()));
  EXPECT_TRUE(pointsNear(OdGePoint3d(3, 4, 5), pNote->GetEndPoint()));
}

// ---- grip moves --------------------------------------------------------------------------

struct MoveCase {
  const char* name;
  // Handled in this order, each move seeing the result of the one before; a number outside 0 to 3
  // does nothing.
  std::vector<int> grips;
  // For the rotation grip only the direction counts: the line is turned about its middle until it
  // points that way, so (0, 5, 0) and (0, 500, 0) give the same result.
  OdGeVector3d offset;
  OdGePoint3d start, end;  // after the move; the note runs from (0,0,0) to (10,0,0) before
  // Tells the checks whether the shared record should have been written.
  bool rotates;            // a rotation grip is among the moved grips
  double angle;            // of the last rotation, counter-clockwise about Z
};
VQ_CASE_PRINTS_ITS_NAME(MoveCase)

const MoveCase kMoves[] = {
    {"StartPoint", {0}, {1, 2, 3}, {1, 2, 3}, {10, 0, 0}, false, 0},
    {"EndPointZIncluded", {1}, {1, 2, 3}, {0, 0, 0}, {11, 2, 3}, false, 0},
    {"MoveGripMovesBoth", {3}, {1, 2, 3}, {1, 2, 3}, {11, 2, 3}, false, 0},
    {"BothEndsOneAfterTheOther", {0, 1}, {-1, 4, 0}, {-1, 4, 0}, {9, 4, 0}, false, 0},
    {"StartThenMoveAddUp", {0, 3}, {1, 1, 0}, {2, 2, 0}, {11, 1, 0}, false, 0},
    {"UnknownNumberIgnored", {7}, {1, 2, 3}, {0, 0, 0}, {10, 0, 0}, false, 0},
    {"NegativeNumberIgnored", {-1}, {1, 2, 3}, {0, 0, 0}, {10, 0, 0}, false, 0},
    {"NoGrips", {}, {1, 2, 3}, {0, 0, 0}, {10, 0, 0}, false, 0},
    {"RotationQuarterTurn", {2}, {0, 5, 0}, {5, -5, 0}, {5, 5, 0}, true, kPi / 2},
    {"RotationAlongTheLineChangesNothing", {2}, {3, 0, 0}, {0, 0, 0}, {10, 0, 0}, true, 0},
    {"RotationLengthDoesNotMatter", {2}, {0, 500, 0}, {5, -5, 0}, {5, 5, 0}, true, kPi / 2},
    {"RotationHalfTurn", {2}, {-4, 0, 0}, {10, 0, 0}, {0, 0, 0}, true, kPi},
    {"RotationClockwiseEighth",
     {2},
     {1, -1, 0},
     {5 - 5 / std::sqrt(2.0), 5 / std::sqrt(2.0), 0},
     {5 + 5 / std::sqrt(2.0), -5 / std::sqrt(2.0), 0},
     true,
     7 * kPi / 4},
    {"RotationThenMoveSeesTheTurnedLine", {2, 3}, {0, 5, 0}, {5, 0, 0}, {5, 10, 0}, true, kPi / 2},
    {"MoveThenRotation", {3, 2}, {0, 5, 0}, {5, 0, 0}, {5, 10, 0}, true, kPi / 2},
};

using LineGripMoveTest = NoteCaseTest<std::tuple<NoteKind, MoveCase>>;

INSTANTIATE_TEST_SUITE_P(KindsAndMoves, LineGripMoveTest, everyPair(kKinds, kMoves), CaseName());

TEST_P(LineGripMoveTest, NoteInNoDatabase) {
  const MoveCase& c = std::get<1>(GetParam());
  VQNoteLinePtr pNote =
      makeNote(std::get<0>(GetParam()), OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0));
  // A known old matrix is put into the shared record first, so that a case without a rotation can
  // be checked for having left it alone.
  const OdGeMatrix3d stale = leaveAStaleTurnRecord();
  EXPECT_EQ(pNote->moveGripPointsAt(gripNumbers(c.grips), c.offset, 0), eOk);
  EXPECT_TRUE(pointsNear(c.start, pNote->GetStartPoint()));
  EXPECT_TRUE(pointsNear(c.end, pNote->GetEndPoint()));
  // The turn of the last rotation move, about the middle the line had then.
  const bool rotationFirst = !c.grips.empty() && c.grips.front() == 2;
  // Of the rotating cases, the one that moves first has its middle at (5, 5, 0) by the time it
  // turns, because (0, 5, 0) has shifted both ends. It ends at the same points as the case that
  // turns first and moves then, and only the centre in the recorded matrix tells the two apart.
  const OdGePoint3d mid = rotationFirst ? OdGePoint3d(5, 0, 0) : OdGePoint3d(5, 5, 0);
  expectTurnRecord(c.rotates, L"note-7", OdGeMatrix3d::rotation(c.angle, OdGeVector3d::kZAxis, mid),
                   stale);
}

// In the database the move changes the note itself, so no later step has to carry the turn over.
// The points must come out as in the test above, while the pending flag keeps the value it had.
TEST_P(LineGripMoveTest, NoteInTheDatabaseLeavesThePendingFlagAsItWas) {
  const MoveCase& c = std::get<1>(GetParam());
  VQNoteLinePtr pNote =
      makeNote(std::get<0>(GetParam()), OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0));
  const OdDbObjectId id = add(pNote.get());
  // The creator's pointer is let go so that the lambda can open the note for writing.
  pNote.release();
  expectThePendingFlagKept(c.rotates, L"note-7", [&] {
    OdSmartPtr<VQNoteLine> pOpen = VQNoteLine::cast(id.openObject(OdDb::kForWrite).get());
    // A failed assertion returns from the lambda only, not from the test.
    ASSERT_FALSE(pOpen.isNull());
    // The points are set afresh inside the lambda, so its result does not depend on what an
    // earlier move left in the note.
    pOpen->SetStartPoint(OdGePoint3d(0, 0, 0));
    pOpen->SetEndPoint(OdGePoint3d(10, 0, 0));
    EXPECT_EQ(pOpen->moveGripPointsAt(gripNumbers(c.grips), c.offset, 0), eOk);
    EXPECT_TRUE(pointsNear(c.start, pOpen->GetStartPoint()));
    EXPECT_TRUE(pointsNear(c.end, pOpen->GetEndPoint()));
  });
}

// A press and release on the rotation grip without moving gives a zero offset, which has no
// angle: the note keeps its direction instead of snapping to the X axis, and the record holds
// the turn by nothing.
using LineRotationWithoutOffsetTest = NoteCaseTest<NoteKind>;

INSTANTIATE_TEST_SUITE_P(Kinds, LineRotationWithoutOffsetTest, ::testing::ValuesIn(kKinds),
                         CaseName());

TEST_P(LineRotationWithoutOffsetTest, LeavesTheLineAndRecordsNoTurn) {
  // The line is slanted and 10 long in plan, so a snap to the X axis would show: the ends would go
  // to (-5, 0, 1) and (5, 0, 1).
  VQNoteLinePtr pNote = makeNote(GetParam(), OdGePoint3d(-3, -4, 1), OdGePoint3d(3, 4, 1));
  // An old shift in the record makes the last check count: the matrix must be overwritten with the
  // identity, not merely left as it was.
  g_stuMsgCallbackData.gripMatrix = OdGeMatrix3d::translation(OdGeVector3d(7, 7, 7));
  EXPECT_EQ(pNote->moveGripPointsAt(gripNumbers({2}), OdGeVector3d(0, 0, 0), 0), eOk);
  EXPECT_TRUE(pointsNear(OdGePoint3d(-3, -4, 1), pNote->GetStartPoint()));
  EXPECT_TRUE(pointsNear(OdGePoint3d(3, 4, 1), pNote->GetEndPoint()));
  // Even a turn by nothing is recorded as pending for a note in no database, so the release that
  // follows finds a matrix that changes nothing.
  EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"note-7"));
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(OdGeMatrix3d::kIdentity));
}

class LineGripOpenStateTest : public NoteFixture {};

TEST_F(LineGripOpenStateTest, GripMoveOfANoteOpenForReadIsRefused) {
  VQNoteLinePtr pNote = makeNote(kKinds[0], OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0));
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  OdSmartPtr<VQNoteLine> pRead = VQNoteLine::cast(id.openObject(OdDb::kForRead).get());
  ASSERT_FALSE(pRead.isNull());
  // Grip 3 would shift both ends by 1 in x. The refusal has to come before the first point is
  // written, or the note would be left half moved.
  EXPECT_THROW(pRead->moveGripPointsAt(gripNumbers({3}), OdGeVector3d(1, 0, 0), 0), OdError);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 0, 0), pRead->GetStartPoint()));
}

}  // namespace
