// The leader note's geometry: which side of the anchor its text takes (in the world and in
// turned user coordinate systems), the frame on that side and how it follows the leader point,
// the seven grip points, every index move, the transformation, the accessors and the text
// colour that leaves the entity's own colour alone.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "DbPolyline.h"
#include "Ge/GeMatrix3d.h"
#include "ViewServices.h"
#include "case_name.h"
#include "leader_note_probe.h"
#include "note_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

class LeaderLayoutTest : public NoteFixture {};

// ---- the side of the text ---------------------------------------------------------------

// Leader point and anchor are given in user coordinates and converted to world coordinates
// for the note. Near the threshold only the world system can hold d at exactly -0.0001 or
// +0.0001 (a turned system's conversions round in the last bits), so the turned systems test
// either side of it instead. Straight above or below, the world y decides, as the formula is
// written: in a system turned by 135 degrees "above" in user terms is lower in world y.
struct SideCase {
  const char* name;
  double ucsDegrees;
  OdGePoint3d leader, anchor;  // user coordinates
  bool right;
};
VQ_CASE_PRINTS_ITS_NAME(SideCase)

std::vector<SideCase> sideCases() {
  std::vector<SideCase> cases;
  for (const double deg : {0.0, 30.0, 135.0}) {
    const bool upIsUp = deg < 90;  // whether user +y has a positive world y
    const std::string ucs = deg == 0 ? "World" : deg == 30 ? "Turned30" : "Turned135";
    auto add = [&](const char* what, OdGePoint3d leader, OdGePoint3d anchor, bool right) {
      static std::vector<std::string> names;
      names.push_back(ucs + "_" + what);
      cases.push_back({names.back().c_str(), deg, leader, anchor, right});
    };
    add("AnchorRight", {0, 0, 0}, {20, 10, 0}, true);
    add("AnchorLeft", {50, 0, 0}, {20, 10, 0}, false);
    add("AnchorRightAndBelow", {0, 0, 0}, {20, -30, 0}, true);
    add("AnchorLeftAndAbove", {0, 0, 0}, {-20, 30, 0}, false);
    add("StraightAbove", {0, 0, 0}, {0.00005, 5, 0}, upIsUp);
    add("StraightBelow", {0, 0, 0}, {0, -5, 0}, !upIsUp);
    add("AtTheLeaderPoint", {7, 7, 0}, {7, 7, 0}, true);
    add("JustInsideTheThresholdLeftAndBelow", {0.00005, 0, 0}, {0, -10, 0}, !upIsUp);
    add("BeyondTheThresholdLeftAndAbove", {0.00015, 0, 0}, {0, 10, 0}, false);
    add("BeyondTheThresholdRightAndBelow", {0, 0, 0}, {0.00015, -10, 0}, true);
  }
  // d = 0 - 0.0001 exactly: not straight above or below, and d >= -0.0001 puts the text on
  // the right although the anchor is left of the leader point and below it.
  cases.push_back({"World_ExactlyMinusThreshold", 0, {0.0001, 0, 0}, {0, -10, 0}, true});
  cases.push_back({"World_ExactlyPlusThreshold", 0, {0, 0, 0}, {0.0001, -10, 0}, true});
  return cases;
}

class LeaderSideTest : public LeaderLayoutTest, public ::testing::WithParamInterface<SideCase> {
 protected:
  void SetUp() override {
    LeaderLayoutTest::SetUp();
    const double a = GetParam().ucsDegrees * kPi / 180;
    if (a != 0) {
      ASSERT_TRUE(vqHostSetUcs(db.get(), OdGePoint3d(3, 4, 0),
                               OdGeVector3d(std::cos(a), std::sin(a), 0),
                               OdGeVector3d(-std::sin(a), std::cos(a), 0)));
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Sides, LeaderSideTest, ::testing::ValuesIn(sideCases()), CaseName());

TEST_P(LeaderSideTest, TextTakesTheSideAwayFromTheLeaderPoint) {
  const SideCase& c = GetParam();
  if (c.ucsDegrees == 0) {
    // The world system takes the points as they are, bit for bit.
    ASSERT_EQ(UcsToWcs(c.anchor), c.anchor);
  }
  LeaderProbePtr p = makeLeader(UcsToWcs(c.leader), UcsToWcs(c.anchor));
  EXPECT_EQ(p->IsTextInRight(), c.right);
  // The frame stands on that side: the middle of its left side on the anchor when right, of
  // its right side when left.
  const OdGePoint3d bl = p->corner(VQNoteText::kBL), br = p->corner(VQNoteText::kBR);
  const OdGePoint3d tr = p->corner(VQNoteText::kTR), tl = p->corner(VQNoteText::kTL);
  const OdGePoint3d touching = c.right ? bl + (tl - bl) / 2 : br + (tr - br) / 2;
  EXPECT_TRUE(pointsNear(p->GetTextPosition(), touching, 1e-9));
}

// ---- the frame --------------------------------------------------------------------------

TEST_F(LeaderLayoutTest, OnTheRightTheFrameIsTheTextNotesFrame) {
  LeaderProbePtr p = makeLeader({0, 0, 0}, {20, 10, 0}, L"Check\r\nthis wall", 0.4);
  ASSERT_TRUE(p->IsTextInRight());
  TextProbePtr text = p->asText();
  text->CaculateBoundingPt();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pointsNear(text->corner(i), p->corner(i), 1e-12)) << i;
}

// On the left the frame is moved against the baseline by its own width, for any rotation.
TEST_F(LeaderLayoutTest, OnTheLeftTheFrameMovesByItsWidthAgainstTheBaseline) {
  for (const double rotation : {0.0, 0.4, 2.5}) {
    SCOPED_TRACE(rotation);
    LeaderProbePtr p = makeLeader({50, 0, 0}, {20, 10, 0}, L"Check\r\nthis wall", rotation);
    ASSERT_FALSE(p->IsTextInRight());
    TextProbePtr text = p->asText();
    text->CaculateBoundingPt();
    const OdGeVector3d toLeft = text->corner(VQNoteText::kTL) - text->corner(VQNoteText::kTR);
    EXPECT_GT(toLeft.length(), 10.0);
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(pointsNear(text->corner(i) + toLeft, p->corner(i), 1e-9)) << i;
  }
}

// The worked examples: anchor (20, 10) with the leader point at the origin, and at (50, 0).
TEST_F(LeaderLayoutTest, WorkedExamplesPutTheFrameRightAndLeftOfTheAnchor) {
  LeaderProbePtr right = makeLeader({0, 0, 0}, {20, 10, 0});
  EXPECT_TRUE(right->IsTextInRight());
  EXPECT_NEAR(right->corner(VQNoteText::kBL).x, 20, 1e-9);
  EXPECT_GT(right->corner(VQNoteText::kBR).x, 20);
  LeaderProbePtr left = makeLeader({50, 0, 0}, {20, 10, 0});
  EXPECT_FALSE(left->IsTextInRight());
  EXPECT_NEAR(left->corner(VQNoteText::kBR).x, 20, 1e-9);
  EXPECT_NEAR((left->corner(VQNoteText::kBR).y + left->corner(VQNoteText::kTR).y) / 2, 10, 1e-9);
  EXPECT_LT(left->corner(VQNoteText::kBL).x, 20);
}

// Moving the leader point across the anchor moves the frame with the side. Nor does a frame
// keep a side that a new user coordinate system has changed.
TEST_F(LeaderLayoutTest, TheFrameFollowsTheSideWhenTheLeaderPointOrTheUcsChanges) {
  LeaderProbePtr p = makeLeader({0, 0, 0}, {20, 10, 0});
  const OdGePoint3d rightBL = p->corner(VQNoteText::kBL);
  ASSERT_TRUE(p->cacheValid());
  p->SetLeaderPoint(OdGePoint3d(50, 0, 0));
  EXPECT_FALSE(p->cacheValid()) << "the leader point marks the frame stale";
  EXPECT_NEAR(p->corner(VQNoteText::kBR).x, 20, 1e-9);
  EXPECT_LT(p->corner(VQNoteText::kBL).x, rightBL.x);
  p->SetLeaderPoint(OdGePoint3d(0, 0, 0));
  EXPECT_TRUE(pointsNear(rightBL, p->corner(VQNoteText::kBL), 1e-12));

  // A half turn of the user system swaps right and left without a change to the note.
  ASSERT_TRUE(p->cacheValid());
  ASSERT_TRUE(
      vqHostSetUcs(db.get(), OdGePoint3d::kOrigin, OdGeVector3d(-1, 0, 0), OdGeVector3d(0, -1, 0)));
  EXPECT_FALSE(p->IsTextInRight());
  EXPECT_NEAR(p->corner(VQNoteText::kBR).x, 20, 1e-9);
}

TEST_F(LeaderLayoutTest, AnEmptyTextHasNoFrame) {
  LeaderProbePtr p = makeLeader({50, 0, 0}, {20, 10, 0}, OdString());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p->corner(i), OdGePoint3d(20, 10, 0)) << i;
  EXPECT_EQ(p->CreateBoundingRect(), nullptr);
  // Its grips gather at the anchor; a corner drag on that frame without size changes nothing.
  OdIntArray corner;
  corner.push_back(VQNoteLeader::kLeaderGripTopRight);
  for (const OdGeVector3d& offset : {OdGeVector3d(5, 5, 0), OdGeVector3d::kIdentity}) {
    EXPECT_EQ(p->moveGripPointsAt(corner, offset), eOk);
    EXPECT_EQ(p->GetTextSize(), 10.0);
    EXPECT_EQ(p->GetTextPosition(), OdGePoint3d(20, 10, 0));
  }
}

// ---- grip points ------------------------------------------------------------------------

std::vector<OdGePoint3d> points(const VQNoteLeader* p) {
  OdGePoint3dArray pts;
  EXPECT_EQ(p->getGripPoints(pts), eOk);
  return std::vector<OdGePoint3d>(pts.begin(), pts.end());
}

TEST_F(LeaderLayoutTest, SevenGripPointsFromTheLeaderPointToTheLanding) {
  struct {
    OdGePoint3d leader;
    OdGePoint3d landing;
  } rows[] = {{{0, 0, 0}, {10, 10, 0}}, {{50, 0, 0}, {30, 10, 0}}};
  for (const auto& row : rows) {
    LeaderProbePtr p = makeLeader(row.leader, {20, 10, 0});
    const std::vector<OdGePoint3d> g = points(p.get());
    ASSERT_EQ(g.size(), 7u);
    const OdGePoint3d bl = p->corner(VQNoteText::kBL), tr = p->corner(VQNoteText::kTR);
    EXPECT_EQ(g[0], row.leader);
    EXPECT_TRUE(pointsNear(bl + (tr - bl) * 0.5, g[1]));
    EXPECT_EQ(g[2], p->corner(VQNoteText::kTL));
    EXPECT_EQ(g[3], bl);
    EXPECT_EQ(g[4], p->corner(VQNoteText::kBR));
    EXPECT_EQ(g[5], tr);
    EXPECT_TRUE(pointsNear(row.landing, g[6]));
  }
}

// The landing grip lies along the user X axis, one text height from the anchor.
TEST_F(LeaderLayoutTest, TheLandingGripFollowsTheUserXAxis) {
  const double a = 30 * kPi / 180;
  ASSERT_TRUE(vqHostSetUcs(db.get(), OdGePoint3d(3, 4, 0),
                           OdGeVector3d(std::cos(a), std::sin(a), 0),
                           OdGeVector3d(-std::sin(a), std::cos(a), 0)));
  LeaderProbePtr p = makeLeader({0, 0, 0}, {20, 10, 0});
  EXPECT_NEAR(p->GetRotation(), 0.0, 1e-12) << "set by the test, not the default";
  const OdGeVector3d u(std::cos(a), std::sin(a), 0);
  ASSERT_TRUE(p->IsTextInRight());
  EXPECT_TRUE(pointsNear(OdGePoint3d(20, 10, 0) - u * 10, points(p.get())[6]));
}

TEST_F(LeaderLayoutTest, TheGripDataFormIsThePlatformsSoTheHostUsesThePoints) {
  LeaderProbePtr p = makeLeader({0, 0, 0}, {20, 10, 0});
  OdDbGripDataPtrArray records;
  EXPECT_EQ(p->getGripPoints(records, 1.0, 5, OdGeVector3d::kZAxis, 0), eNotImplementedYet);
  EXPECT_TRUE(records.isEmpty());
  OdDbVoidPtrArray appData;
  appData.push_back(reinterpret_cast<void*>(static_cast<OdIntPtr>(0)));
  EXPECT_EQ(p->moveGripPointsAt(appData, OdGeVector3d(5, 5, 0), 0), eNotImplementedYet);
  EXPECT_EQ(p->GetLeaderPoint(), OdGePoint3d(0, 0, 0));
  EXPECT_EQ(gripPositions(p.get()), points(p.get()));
}

// ---- index moves ------------------------------------------------------------------------

struct PointMoveCase {
  const char* name;
  std::vector<int> indices;
  OdGeVector3d offset;
  OdGeVector3d leaderMoves, anchorMoves;
};
VQ_CASE_PRINTS_ITS_NAME(PointMoveCase)

const PointMoveCase kPointMoves[] = {
    {"LeaderPoint", {0}, {1, 1, 0}, {1, 1, 0}, {0, 0, 0}},
    {"Centre", {1}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}},
    {"Landing", {6}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}},
    {"LandingWithZ", {6}, {-3, 2, 4}, {-3, 2, 4}, {-3, 2, 4}},
    {"LeaderPointAndCentre", {0, 1}, {2, -1, 0}, {2, -1, 0}, {2, -1, 0}},
    {"LandingTwice", {6, 6}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}},
    {"UnknownIndexes", {7, -1, 100}, {5, 5, 0}, {0, 0, 0}, {0, 0, 0}},
    {"NoIndex", {}, {5, 5, 0}, {0, 0, 0}, {0, 0, 0}},
};

class LeaderPointMoveTest : public LeaderLayoutTest,
                            public ::testing::WithParamInterface<PointMoveCase> {};
INSTANTIATE_TEST_SUITE_P(Moves, LeaderPointMoveTest, ::testing::ValuesIn(kPointMoves), CaseName());

TEST_P(LeaderPointMoveTest, MovesTheLeaderPointTheAnchorOrBoth) {
  const PointMoveCase& c = GetParam();
  LeaderProbePtr p = makeLeader({0, 0, 0}, {20, 10, 0});
  p->corner(0);
  ASSERT_TRUE(p->cacheValid());
  OdIntArray indices;
  for (int i : c.indices) indices.push_back(i);
  EXPECT_EQ(p->moveGripPointsAt(indices, c.offset), eOk);
  EXPECT_EQ(p->GetLeaderPoint(), OdGePoint3d(0, 0, 0) + c.leaderMoves);
  EXPECT_EQ(p->GetTextPosition(), OdGePoint3d(20, 10, 0) + c.anchorMoves);
  EXPECT_EQ(p->GetTextSize(), 10.0);
  EXPECT_FALSE(p->cacheValid()) << "every move call leaves the frame stale";
}

// A corner drag scales the text; the anchor moves across the baseline only, so the frame keeps
// its side on the landing: the corner on the anchor's side across from the dragged one stays.
struct CornerCase {
  const char* name;
  bool right;  // the side of the text
  int index;
  int corner, ph,
      stays;  // the dragged corner, its neighbour along the baseline, the one that stays
};
VQ_CASE_PRINTS_ITS_NAME(CornerCase)

enum { BL = VQNoteText::kBL, BR = VQNoteText::kBR, TR = VQNoteText::kTR, TL = VQNoteText::kTL };
const CornerCase kCorners[] = {
    {"RightTopLeft", true, 2, TL, TR, BL},     {"RightBottomLeft", true, 3, BL, BR, TL},
    {"RightBottomRight", true, 4, BR, BL, TL}, {"RightTopRight", true, 5, TR, TL, BL},
    {"LeftTopLeft", false, 2, TL, TR, BR},     {"LeftBottomLeft", false, 3, BL, BR, TR},
    {"LeftBottomRight", false, 4, BR, BL, TR}, {"LeftTopRight", false, 5, TR, TL, BR},
};

class LeaderCornerTest : public LeaderLayoutTest,
                         public ::testing::WithParamInterface<std::tuple<CornerCase, double>> {
 protected:
  const CornerCase& c() const { return std::get<0>(GetParam()); }
  double rotation() const { return std::get<1>(GetParam()); }
  LeaderProbePtr note() const {
    // The leader point lies behind the anchor against the baseline, or ahead of it.
    const OdGePoint3d anchor(20, 10, 0);
    const OdGeVector3d along(std::cos(rotation()), std::sin(rotation()), 0);
    const OdGePoint3d leader =
        anchor + along * (c().right ? -60.0 : 60.0) + OdGeVector3d(0, -20, 0);
    LeaderProbePtr p = makeLeader(leader, anchor, L"Check\r\nthis wall", rotation());
    EXPECT_EQ(p->IsTextInRight(), c().right);
    return p;
  }
};
INSTANTIATE_TEST_SUITE_P(Corners, LeaderCornerTest, everyPair(kCorners, {0.0, 0.3}),
                         CaseName("Turn"));

TEST_P(LeaderCornerTest, OutwardAlongTheBaselineScalesTheTextAboutTheCornerThatStays) {
  LeaderProbePtr p = note();
  const OdGePoint3d P = p->corner(c().corner), Ph = p->corner(c().ph);
  const OdGePoint3d stays = p->corner(c().stays);
  const double width = P.distanceTo(Ph);
  OdIntArray index;
  index.push_back(c().index);
  ASSERT_EQ(p->moveGripPointsAt(index, (P - Ph).normal() * 12.0), eOk);
  EXPECT_NEAR(p->GetTextSize(), 10.0 * (width + 12.0) / width, 1e-9);
  ASSERT_EQ(p->IsTextInRight(), c().right);
  EXPECT_TRUE(pointsNear(stays, p->corner(c().stays), 1e-9));
  EXPECT_NEAR(p->corner(c().ph).distanceTo(p->corner(c().corner)), width + 12.0, 1e-9);
}

TEST_P(LeaderCornerTest, OutwardAcrossTheBaselineScalesByTheHeight) {
  LeaderProbePtr p = note();
  const OdGePoint3d P = p->corner(c().corner);
  const OdGePoint3d Pv = p->corner(c().corner == TL   ? BL
                                   : c().corner == BL ? TL
                                   : c().corner == BR ? TR
                                                      : BR);
  const OdGePoint3d stays = p->corner(c().stays);
  const double height = P.distanceTo(Pv);
  OdIntArray index;
  index.push_back(c().index);
  ASSERT_EQ(p->moveGripPointsAt(index, (P - Pv).normal() * 6.0), eOk);
  EXPECT_NEAR(p->GetTextSize(), 10.0 * (height + 6.0) / height, 1e-9);
  EXPECT_TRUE(pointsNear(stays, p->corner(c().stays), 1e-9));
}

TEST_P(LeaderCornerTest, InwardByMoreThanTheWidthIsRefused) {
  LeaderProbePtr p = note();
  const OdGePoint3d P = p->corner(c().corner), Ph = p->corner(c().ph);
  const OdGePoint3d anchor = p->GetTextPosition();
  OdIntArray index;
  index.push_back(c().index);
  ASSERT_EQ(p->moveGripPointsAt(index, (Ph - P).normal() * (P.distanceTo(Ph) + 5)), eOk);
  EXPECT_EQ(p->GetTextSize(), 10.0);
  EXPECT_EQ(p->GetTextPosition(), anchor);
  EXPECT_FALSE(p->cacheValid());
}

// In a user system whose Z axis is not the world's, a corner drag still splits its offset
// along and across the frame's baseline (the frame turns about the world Z axis), so the
// corner that stays does stay.
TEST_F(LeaderLayoutTest, ACornerDragInAFlippedUcsKeepsTheCornerThatStays) {
  ASSERT_TRUE(
      vqHostSetUcs(db.get(), OdGePoint3d(3, 4, 0), OdGeVector3d(1, 0, 0), OdGeVector3d(0, -1, 0)));
  LeaderProbePtr p = makeLeader({-40, 0, 0}, {20, 10, 0}, L"Check\r\nthis wall", kPi / 4);
  ASSERT_TRUE(p->IsTextInRight());
  const OdGePoint3d bl = p->corner(BL);
  OdIntArray index;
  index.push_back(VQNoteLeader::kLeaderGripTopRight);
  ASSERT_EQ(p->moveGripPointsAt(index, OdGeVector3d(10, 0, 0)), eOk);
  EXPECT_GT(p->GetTextSize(), 10.0);
  EXPECT_TRUE(pointsNear(bl, p->corner(BL), 1e-9));
}

// ---- transformation ---------------------------------------------------------------------

TEST_F(LeaderLayoutTest, ATransformationMovesBothPointsAndTurnsTheText) {
  LeaderProbePtr p = makeLeader({0, 0, 0}, {20, 10, 0});
  p->corner(0);
  const OdGeMatrix3d turn =
      OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis, OdGePoint3d(-2, 5, 0));
  ASSERT_EQ(p->transformBy(turn), eOk);
  EXPECT_FALSE(p->cacheValid());
  EXPECT_TRUE(pointsNear(turn * OdGePoint3d(0, 0, 0), p->GetLeaderPoint()));
  EXPECT_TRUE(pointsNear(turn * OdGePoint3d(20, 10, 0), p->GetTextPosition()));
  EXPECT_NEAR(p->GetRotation(), kPi / 2, 1e-12);
  EXPECT_EQ(p->GetTextSize(), 10.0);
  // The anchor now lies left of the leader point: the text takes the left, and the landing
  // grip lies along the user X axis on the anchor's right.
  EXPECT_FALSE(p->IsTextInRight());
  const std::vector<OdGePoint3d> g = points(p.get());
  EXPECT_TRUE(pointsNear(p->GetTextPosition() + OdGeVector3d(10, 0, 0), g[6]));
  const OdGePoint3d br = p->corner(BR), tr = p->corner(TR);
  EXPECT_TRUE(pointsNear(p->GetTextPosition(), br + (tr - br) / 2, 1e-9));

  ASSERT_EQ(p->transformBy(OdGeMatrix3d::scaling(2.0)), eOk);
  EXPECT_TRUE(
      pointsNear(OdGeMatrix3d::scaling(2.0) * (turn * OdGePoint3d(0, 0, 0)), p->GetLeaderPoint()));
  EXPECT_EQ(p->GetTextSize(), 10.0) << "a scaling keeps the text height";
}

// ---- accessors and colours --------------------------------------------------------------

TEST_F(LeaderLayoutTest, ANewLeaderStartsAtTheOriginAndFilesAsVersionTwo) {
  VQNoteLeaderPtr p = VQNoteLeader::createObject();
  EXPECT_EQ(p->GetLeaderPoint(), OdGePoint3d::kOrigin);
  EXPECT_EQ(p->GetTextPosition(), OdGePoint3d::kOrigin);
  EXPECT_TRUE(p->GetText().isEmpty());
  EXPECT_EQ(p->GetObjectVersion(), 2);
  EXPECT_EQ(VQNoteLeader::desc()->myParent(), VQNoteText::desc());
  OdDbExtents ext(OdGePoint3d(1, 2, 3), OdGePoint3d(4, 5, 6));
  EXPECT_EQ(p->getGeomExtents(ext), eOk);
  EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(1, 2, 3), OdGePoint3d(4, 5, 6)), ext));
}

TEST_F(LeaderLayoutTest, TheTextColourLeavesTheEntitysColour) {
  VQNoteLeaderPtr p = VQNoteLeader::createObject();
  p->setColorIndex(30);
  p->SetTextColorIndex(5);
  EXPECT_EQ(p->GetTextColorIndex(), 5);
  EXPECT_EQ(p->colorIndex(), 30);
}

TEST_F(LeaderLayoutTest, ACopyKeepsTheLeaderPointAndTheFrame) {
  LeaderProbePtr p = makeLeader({50, 0, 0}, {20, 10, 0});
  p->corner(0);
  LeaderProbePtr copy = LeaderProbe::make();
  *copy = *p;
  EXPECT_EQ(copy->GetLeaderPoint(), OdGePoint3d(50, 0, 0));
  EXPECT_TRUE(copy->cacheValid());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->corner(i), p->corner(i));
}

TEST_F(LeaderLayoutTest, AccessorsCheckTheOpenState) {
  VQNoteLeaderPtr p = VQNoteLeader::createObject();
  p->SetLeaderPoint(OdGePoint3d(1, 2, 3));
  const OdDbObjectId id = add(p.get());
  p.release();
  OdSmartPtr<VQNoteLeader> reading = VQNoteLeader::cast(id.openObject(OdDb::kForRead).get());
  ASSERT_FALSE(reading.isNull());
  EXPECT_EQ(reading->GetLeaderPoint(), OdGePoint3d(1, 2, 3));
  EXPECT_THROW(reading->SetLeaderPoint(OdGePoint3d()), OdError);
  EXPECT_THROW(reading->SetTextColorIndex(2), OdError);
  OdIntArray index;
  index.push_back(0);
  EXPECT_THROW(reading->moveGripPointsAt(index, OdGeVector3d(1, 0, 0)), OdError);
  EXPECT_THROW(reading->transformBy(OdGeMatrix3d::kIdentity), OdError);
}

}  // namespace
