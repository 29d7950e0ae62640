// Grips of the text note: the six records, and every grip move of the worked examples (on a
// frame four heights wide and one high, rotation 0 and 1.1), the rule that a resize keeps the
// opposite corner in place once the real text is laid out again, the refusals, and the
// rotation grip's record of the drag.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "Gi/GiRecorder.h"
#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "case_name.h"
#include "grip_records.h"
#include "note_fixture.h"
#include "text_note_probe.h"

namespace {

const double kPi = 3.14159265358979323846;

// World point of (x, y) given in the unturned example's frame, turned by `angle` about the
// anchor at the origin.
OdGePoint3d turned(double x, double y, double angle) {
  return OdGePoint3d(x * std::cos(angle) - y * std::sin(angle),
                     x * std::sin(angle) + y * std::cos(angle), 0);
}
OdGeVector3d turnedVector(double x, double y, double angle) {
  return turned(x, y, angle) - OdGePoint3d::kOrigin;
}

// The worked example: anchor (0, 0), height 10, so the frame runs from (0, -5) to (40, 5).
FixedFrameTextPtr exampleNote(double rotation = 0.0) {
  FixedFrameTextPtr p = FixedFrameText::make();
  p->SetID(L"text-7");
  p->SetTextSize(10.0);
  p->SetTextPosition(OdGePoint3d(0, 0, 0));
  p->SetRotation(rotation);
  return p;
}

class TextGripTest : public NoteFixture {};

TEST_F(TextGripTest, SixRecordsCornersRotationAndMove) {
  FixedFrameTextPtr p = exampleNote();
  const OdDbGripDataPtrArray grips = gripRecordsForAnyView(p.get());
  ASSERT_EQ(grips.size(), 6u);
  expectGripRecords(grips, {
                               {{0, 5, 0}, kNoteGlyphSquareAndEdges, {{40, 0, 0}, {0, -10, 0}}},
                               {{0, -5, 0}, kNoteGlyphDefault, {}},
                               {{40, -5, 0}, kNoteGlyphSquareAndEdges, {{-40, 0, 0}, {0, 10, 0}}},
                               {{40, 5, 0}, kNoteGlyphDefault, {}},
                               {{42.5, 0, 0}, kNoteGlyphCircle, {}},
                               {{20, 0, 0}, kNoteGlyphDefault, {}},
                           });
}

TEST_F(TextGripTest, GripsTurnWithTheNoteAndAppendAfterWhatTheCallerHolds) {
  const double a = 1.1;
  FixedFrameTextPtr p = exampleNote(a);
  OdDbGripDataPtrArray grips;
  ASSERT_EQ(p->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0), eOk);
  ASSERT_EQ(p->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0), eOk);
  ASSERT_EQ(grips.size(), 12u);
  const OdGePoint3d local[6] = {{0, 5, 0},  {0, -5, 0},   {40, -5, 0},
                                {40, 5, 0}, {42.5, 0, 0}, {20, 0, 0}};
  for (unsigned i = 0; i < 12; ++i) {
    EXPECT_EQ(reinterpret_cast<OdIntPtr>(grips[i]->appData()), static_cast<OdIntPtr>(i % 6));
    EXPECT_TRUE(pointsNear(turned(local[i % 6].x, local[i % 6].y, a), grips[i]->gripPoint())) << i;
  }
}

// ---- the worked grip moves ----------------------------------------------------------------

struct MoveCase {
  const char* name;
  double rotation;
  int grip;
  OdGeVector3d offset;  // in the example's frame; turned with the note
  double size;          // text height afterwards
  OdGePoint3d anchor;   // anchor afterwards, in the example's frame
};
VQ_CASE_PRINTS_ITS_NAME(MoveCase)

std::vector<MoveCase> moveCases() {
  std::vector<MoveCase> cases;
  for (double a : {0.0, 1.1}) {
    const std::string at = a == 0.0 ? "" : "At1_1";
    const std::vector<MoveCase> base = {
        {"TopRightOutwardAlong", a, VQNoteText::kGripTopRight, {10, 0, 0}, 12.5, {0, 1.25, 0}},
        {"BottomLeftOutwardAlong", a, VQNoteText::kGripBottomLeft, {-8, 0, 0}, 12, {-8, -1, 0}},
        {"TopRightInwardTooFar", a, VQNoteText::kGripTopRight, {-50, 0, 0}, 10, {0, 0, 0}},
        {"TopRightInwardLessThanTheWidth",
         a,
         VQNoteText::kGripTopRight,
         {-20, 0, 0},
         10,
         {0, 0, 0}},
        // Across the baseline: sy wins; a left corner's anchor follows along the baseline.
        {"TopLeftOutwardAcross", a, VQNoteText::kGripTopLeft, {0, 5, 0}, 15, {-20, 2.5, 0}},
        {"BottomRightOutwardAcross", a, VQNoteText::kGripBottomRight, {0, -2, 0}, 12, {0, -1, 0}},
        {"BottomRightInwardTooFarAcross",
         a,
         VQNoteText::kGripBottomRight,
         {0, 11, 0},
         10,
         {0, 0, 0}},
        // Diagonal outward: the larger ratio wins (1.5 across against 1.25 along).
        {"TopRightDiagonal", a, VQNoteText::kGripTopRight, {10, 5, 0}, 15, {0, 2.5, 0}},
        // A tie goes to the ratio across.
        {"TopLeftTie", a, VQNoteText::kGripTopLeft, {-10, 2.5, 0}, 12.5, {-10, 1.25, 0}},
        // Inward by less than the size in both directions: the frame shrinks.
        {"BottomLeftInwardDiagonal", a, VQNoteText::kGripBottomLeft, {8, 3, 0}, 8, {8, 1, 0}},
        // Inward across only: the ratio along (1) is the larger, nothing changes.
        {"BottomLeftInwardAcross", a, VQNoteText::kGripBottomLeft, {0, 4, 0}, 10, {0, 0, 0}},
        {"MoveGrip", a, VQNoteText::kGripMove, {1, 2, 3}, 10, {1, 2, 3}},
        {"UnknownValue", a, 6, {5, 5, 0}, 10, {0, 0, 0}},
        {"NegativeValue", a, -1, {5, 5, 0}, 10, {0, 0, 0}},
    };
    for (MoveCase c : base) {
      static std::deque<std::string> names;  // the cases' names live as long as the cases
      names.push_back(std::string(c.name) + at);
      c.name = names.back().c_str();
      cases.push_back(c);
    }
  }
  return cases;
}

using TextGripMoveTest = NoteCaseTest<MoveCase>;

INSTANTIATE_TEST_SUITE_P(Moves, TextGripMoveTest, ::testing::ValuesIn(moveCases()), CaseName());

TEST_P(TextGripMoveTest, ScalesOrMovesAsTheExampleSays) {
  const MoveCase& c = GetParam();
  FixedFrameTextPtr p = exampleNote(c.rotation);
  // The move grip's z is the offset's own, not turned.
  const OdGeVector3d offset =
      turnedVector(c.offset.x, c.offset.y, c.rotation) + OdGeVector3d(0, 0, c.offset.z);
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({c.grip}), offset, 0), eOk);
  EXPECT_NEAR(p->GetTextSize(), c.size, 1e-9);
  const OdGePoint3d anchor =
      turned(c.anchor.x, c.anchor.y, c.rotation) + OdGeVector3d(0, 0, c.anchor.z);
  EXPECT_TRUE(pointsNear(anchor, p->GetTextPosition(), 1e-9));
  EXPECT_DOUBLE_EQ(p->GetRotation(), c.rotation) << "only the rotation grip turns the note";
  EXPECT_FALSE(p->cacheValid()) << "a grip move leaves the frame stale";
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString()) << "only the rotation grip records";
}

std::vector<MoveCase> cornerCases() {
  std::vector<MoveCase> out;
  for (const MoveCase& c : moveCases())
    if (c.grip >= 0 && c.grip <= 3) out.push_back(c);
  return out;
}

using TextCornerRuleTest = NoteCaseTest<MoveCase>;

INSTANTIATE_TEST_SUITE_P(Corners, TextCornerRuleTest, ::testing::ValuesIn(cornerCases()),
                         CaseName());

// The frame, laid out again with the new height and anchor, keeps the corner opposite the
// dragged one where it was (for the fixed frame of the examples).
TEST_P(TextCornerRuleTest, TheOppositeCornerStaysOnceTheFrameIsLaidOutAgain) {
  const MoveCase& c = GetParam();
  FixedFrameTextPtr p = exampleNote(c.rotation);
  const int opposite[4] = {TextProbe::kBR, TextProbe::kTR, TextProbe::kTL, TextProbe::kBL};
  p->CaculateBoundingPt();
  const OdGePoint3d before = p->corner(opposite[c.grip]);
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({c.grip}),
                                turnedVector(c.offset.x, c.offset.y, c.rotation), 0),
            eOk);
  p->CaculateBoundingPt();
  EXPECT_TRUE(pointsNear(before, p->corner(opposite[c.grip]), 1e-9));
}

// The same rule with a real text: the font's frame, laid out again, keeps the opposite corner.
struct RealResize {
  const char* name;
  int grip;
  OdGeVector3d offset;  // in the text's own frame
};
VQ_CASE_PRINTS_ITS_NAME(RealResize)

const RealResize kRealResizes[] = {
    {"TopLeftOutward", VQNoteText::kGripTopLeft, {-12, 7, 0}},
    {"BottomLeftOutwardAlong", VQNoteText::kGripBottomLeft, {-30, 0, 0}},
    {"BottomRightOutwardAcross", VQNoteText::kGripBottomRight, {3, -9, 0}},
    {"TopRightInward", VQNoteText::kGripTopRight, {-15, -2, 0}},
    {"TopLeftInwardDiagonal", VQNoteText::kGripTopLeft, {10, -3, 0}},
};

using TextRealResizeTest = NoteCaseTest<std::tuple<RealResize, double>>;

INSTANTIATE_TEST_SUITE_P(Corners, TextRealResizeTest, everyPair(kRealResizes, {0.0, 1.1}),
                         CaseName("Turn"));

TEST_P(TextRealResizeTest, KeepsTheOppositeCornerOfTheFontsFrame) {
  const RealResize& c = std::get<0>(GetParam());
  const double a = std::get<1>(GetParam());
  TextProbePtr p = TextProbe::make();
  p->SetText(L"Check the\r\ngypsum wall");
  p->SetTextSize(10.0);
  p->SetTextPosition(OdGePoint3d(30, -20, 0));
  p->SetRotation(a);
  const int opposite[4] = {TextProbe::kBR, TextProbe::kTR, TextProbe::kTL, TextProbe::kBL};
  p->CaculateBoundingPt();
  const OdGePoint3d before = p->corner(opposite[c.grip]);
  const double width = p->corner(TextProbe::kBL).distanceTo(p->corner(TextProbe::kBR));
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({c.grip}), turnedVector(c.offset.x, c.offset.y, a), 0),
            eOk);
  EXPECT_NE(p->GetTextSize(), 10.0) << "the drag resized the note";
  p->CaculateBoundingPt();
  EXPECT_TRUE(pointsNear(before, p->corner(opposite[c.grip]), 1e-9));
  // The whole frame scaled by the same ratio.
  EXPECT_NEAR(p->corner(TextProbe::kBL).distanceTo(p->corner(TextProbe::kBR)),
              width * p->GetTextSize() / 10.0, 1e-9);
}

// ---- several values, refusals, zero-size frames ---------------------------------------------

TEST_F(TextGripTest, EveryValueOfOneCallUsesTheCornersAsTheCallFoundThem) {
  FixedFrameTextPtr p = exampleNote();
  // The move first, then a top-right resize computed on the frame before the move.
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({VQNoteText::kGripMove, VQNoteText::kGripTopRight}),
                                OdGeVector3d(10, 0, 0), 0),
            eOk);
  EXPECT_NEAR(p->GetTextSize(), 12.5, 1e-12);
  EXPECT_TRUE(pointsNear(OdGePoint3d(10, 1.25, 0), p->GetTextPosition(), 1e-12));
}

TEST_F(TextGripTest, ARefusedValueDoesNotStopTheOthers) {
  FixedFrameTextPtr p = exampleNote();
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({VQNoteText::kGripTopRight, VQNoteText::kGripMove}),
                                OdGeVector3d(-50, 0, 0), 0),
            eOk);
  EXPECT_EQ(p->GetTextSize(), 10.0);
  EXPECT_TRUE(pointsNear(OdGePoint3d(-50, 0, 0), p->GetTextPosition()));
}

// Dragging a corner exactly onto the opposite one would leave a text of no height: refused.
TEST_F(TextGripTest, ADragThatCollapsesTheFrameIsRefused) {
  FixedFrameTextPtr p = exampleNote();
  ASSERT_EQ(
      p->moveGripPointsAt(gripNumbers({VQNoteText::kGripTopRight}), OdGeVector3d(-40, -10, 0), 0),
      eOk);
  EXPECT_EQ(p->GetTextSize(), 10.0);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 0, 0), p->GetTextPosition()));
}

// An empty text has a frame of no size: no drag of a corner changes it, a zero one included.
TEST_F(TextGripTest, CornersOfAnEmptyTextChangeNothing) {
  TextProbePtr p = TextProbe::make();
  p->SetTextSize(10.0);
  p->SetTextPosition(OdGePoint3d(4, 5, 0));
  const std::vector<OdGePoint3d> grips = gripPositions(p.get());
  ASSERT_EQ(grips.size(), 6u);
  for (const OdGePoint3d& g : grips) EXPECT_TRUE(pointsNear(OdGePoint3d(4, 5, 0), g));
  for (int grip = 0; grip < 4; ++grip) {
    for (const OdGeVector3d& v : {OdGeVector3d(0, 0, 0), OdGeVector3d(3, 0, 0),
                                  OdGeVector3d(0, -3, 0), OdGeVector3d(2, 2, 0)}) {
      ASSERT_EQ(p->moveGripPointsAt(gripNumbers({grip}), v, 0), eOk);
      EXPECT_EQ(p->GetTextSize(), 10.0) << grip;
      EXPECT_TRUE(pointsNear(OdGePoint3d(4, 5, 0), p->GetTextPosition())) << grip;
    }
  }
  // A line of spaces has width but a one-line text of a separator has none.
  p->SetText(L"\r\n");
  p->CaculateBoundingPt();
  EXPECT_EQ(p->corner(TextProbe::kBL).distanceTo(p->corner(TextProbe::kBR)), 0.0);
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({VQNoteText::kGripTopRight}), OdGeVector3d(0, 0, 0), 0),
            eOk);
  EXPECT_EQ(p->GetTextSize(), 10.0);
}

// ---- the rotation grip -------------------------------------------------------------------

struct RotateCase {
  const char* name;
  double rotation;
  OdGeVector3d offset;
  double expectedRotation;
};
VQ_CASE_PRINTS_ITS_NAME(RotateCase)

const RotateCase kRotations[] = {
    {"QuarterTurnUp", 0.0, {0, 5, 0}, kPi / 2},
    {"LengthDoesNotMatter", 0.0, {0, 500, 0}, kPi / 2},
    {"FromATurnedNoteBackToTheXAxis", 1.1, {3, 0, 0}, 0.0},
    {"PastAHalfTurn", 0.3, {-1, -1, 0}, 1.25 * kPi},
    {"OffsetZIsIgnored", 0.0, {0, 5, 7}, kPi / 2},
};

using TextRotateTest = NoteCaseTest<RotateCase>;

INSTANTIATE_TEST_SUITE_P(Turns, TextRotateTest, ::testing::ValuesIn(kRotations), CaseName());

// The note turns about its frame's centre until its baseline points along the offset; the
// matrix is recorded for the message filter, pending only for a note in no database.
TEST_P(TextRotateTest, TurnsTheBaselineOntoTheOffset) {
  const RotateCase& c = GetParam();
  FixedFrameTextPtr p = exampleNote(c.rotation);
  const OdGePoint3d centre = turned(20, 0, c.rotation);
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({VQNoteText::kGripRotate}), c.offset, 0), eOk);
  EXPECT_NEAR(p->GetRotation(), c.expectedRotation, 1e-12);
  const OdGeMatrix3d expected =
      OdGeMatrix3d::rotation(c.expectedRotation - c.rotation, OdGeVector3d::kZAxis, centre);
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(expected, OdGeTol(1e-12, 1e-12)));
  EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"text-7"));
  // The centre stays, so the anchor turned about it.
  EXPECT_TRUE(pointsNear(expected * OdGePoint3d(0, 0, 0), p->GetTextPosition(), 1e-9));
  EXPECT_EQ(p->GetTextSize(), 10.0);
}

TEST_F(TextGripTest, AQuarterTurnOfTheExampleMovesTheAnchorTo20Minus20) {
  FixedFrameTextPtr p = exampleNote();
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({VQNoteText::kGripRotate}), OdGeVector3d(0, 5, 0), 0),
            eOk);
  EXPECT_TRUE(pointsNear(OdGePoint3d(20, -20, 0), p->GetTextPosition(), 1e-12));
  EXPECT_NEAR(p->GetRotation(), kPi / 2, 1e-15);
}

TEST_F(TextGripTest, ANoteInADatabaseRecordsItsTurnWithoutMarkingItPending) {
  FixedFrameTextPtr p = exampleNote();
  const OdDbObjectId id = add(p.get());
  OdDbObjectPtr open = id.openObject(OdDb::kForWrite);
  ASSERT_EQ(open.get(), static_cast<OdDbObject*>(p.get()));
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({VQNoteText::kGripRotate}), OdGeVector3d(0, 5, 0), 0),
            eOk);
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"text-7"));
  EXPECT_FALSE(g_stuMsgCallbackData.gripMatrix.isEqualTo(OdGeMatrix3d()));
}

// Pressing the rotation grip and letting go in place has no direction: nothing turns.
TEST_F(TextGripTest, AZeroRotationOffsetTurnsNothing) {
  FixedFrameTextPtr p = exampleNote(1.1);
  ASSERT_EQ(p->moveGripPointsAt(gripNumbers({VQNoteText::kGripRotate}), OdGeVector3d(0, 0, 0), 0),
            eOk);
  EXPECT_DOUBLE_EQ(p->GetRotation(), 1.1);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 0, 0), p->GetTextPosition(), 1e-12));
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(OdGeMatrix3d(), OdGeTol(1e-12, 1e-12)));
}

// ---- transformation ------------------------------------------------------------------------

TEST_F(TextGripTest, AScalingMovesTheAnchorAndKeepsTheHeightAndRotation) {
  TextProbePtr p = TextProbe::make();
  p->SetText(L"Check");
  p->SetTextSize(10.0);
  p->SetTextPosition(OdGePoint3d(3, 4, 0));
  p->SetRotation(0.25);
  ASSERT_EQ(p->transformBy(OdGeMatrix3d::scaling(2.0)), eOk);
  EXPECT_EQ(p->GetTextPosition(), OdGePoint3d(6, 8, 0));
  EXPECT_EQ(p->GetTextSize(), 10.0);
  EXPECT_NEAR(p->GetRotation(), 0.25, 1e-15);
  EXPECT_FALSE(p->cacheValid());
}

TEST_F(TextGripTest, ATurnStoresTheNewAngleInZeroToTwoPi) {
  TextProbePtr p = TextProbe::make();
  p->SetRotation(-0.5);  // stored as given
  ASSERT_EQ(p->transformBy(OdGeMatrix3d::rotation(0.2, OdGeVector3d::kZAxis)), eOk);
  EXPECT_NEAR(p->GetRotation(), 2 * kPi - 0.3, 1e-12);
  // A mirror in the YZ plane turns the baseline back on itself.
  p->SetRotation(0.0);
  ASSERT_EQ(p->transformBy(
                OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis))),
            eOk);
  EXPECT_NEAR(p->GetRotation(), kPi, 1e-12);
}

}  // namespace
