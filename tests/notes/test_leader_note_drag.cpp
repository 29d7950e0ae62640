// Grip drags of a leader note through the host's grip engine and message loop, with the
// module's message filter installed. The leader offers plain grip points, so the engine moves
// them by index: a drag of the leader point across the anchor (the text, frame, fill and grips
// go over to the other side), of the frame's centre, of the landing and of a corner, each read
// back from the database note. No drag writes the rotation-grip record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Gi/GiRecorder.h"
#include "GripEngine.h"
#include "NoteMsgFilter.h"
#include "VQNoteLeader.h"
#include "case_name.h"
#include "drag_fixture.h"
#include "note_fixture.h"
#include "yxHost.h"

namespace {

class LeaderDragTest : public DragFixture<NoteFixture>,
                       public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    DragFixture<NoteFixture>::SetUp();
    zoom(GetParam());
    const double u = GetParam();
    VQNoteLeaderPtr p = VQNoteLeader::createObject();
    p->SetID(L"drag-leader");
    p->SetText(L"Check\r\nthis wall");
    p->SetTextSize(20 * u);  // 20 pixels high on screen
    p->SetRotation(0.0);
    p->SetLeaderPoint(OdGePoint3d(-150 * u, -60 * u, 0));
    p->SetTextPosition(OdGePoint3d(-60 * u, 0, 0));
    p->SetDrawBackgroud(1);
    p->SetHatchColorIndex(51);
    p->setColorIndex(30);
    startWith(p);
  }

  OdSmartPtr<VQNoteLeader> note() const { return VQNoteLeader::cast(noteId.openObject().get()); }
  std::vector<OdGePoint3d> grips() const { return gripPositions(note().get()); }
  void select(GripEngine& engine) {
    selectTheNote(engine, 7);
    for (const GripEngine::Grip& g : engine.grips())
      ASSERT_FALSE(g.hasRecord) << "plain grip points, moved by index";
  }
};

INSTANTIATE_TEST_SUITE_P(Zooms, LeaderDragTest, ::testing::Values(1.0, 2.0), CaseName());

TEST_P(LeaderDragTest, DraggingTheLeaderPointAcrossTheAnchorPutsTheTextOnTheOtherSide) {
  const double u = GetParam();
  GripEngine engine;
  select(engine);
  ASSERT_TRUE(note()->IsTextInRight());
  const OdGePoint3d anchor = note()->GetTextPosition();
  const OdGePoint3d leader = note()->GetLeaderPoint();
  const CPoint grip = pixelOf(engine.grips()[VQNoteLeader::kLeaderGripPoint].point);

  // Along a path that passes the anchor: the engine's copy changes side on the way.
  pressAt(grip);
  ASSERT_EQ(engine.hotGrip(), VQNoteLeader::kLeaderGripPoint);
  std::vector<bool> copySides;
  for (int dx : {40, 200, 260}) {
    moveTo(CPoint(grip.x + dx, grip.y));
    OdSmartPtr<VQNoteLeader> copy = VQNoteLeader::cast(engine.dragCopy().get());
    ASSERT_FALSE(copy.isNull());
    EXPECT_TRUE(copy->objectId().isNull());
    copySides.push_back(copy->IsTextInRight());
  }
  EXPECT_EQ(copySides, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(note()->IsTextInRight()) << "the database note waits for the release";
  releaseAt(CPoint(grip.x + 260, grip.y));
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kApplied);
  EXPECT_TRUE(spy().saw(WM_LBUTTONUP)) << "an ordinary release reaches the host";
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);

  // Read back: only the leader point moved, now right of the anchor.
  OdSmartPtr<VQNoteLeader> p = note();
  EXPECT_TRUE(pointsNear(leader + engine.dragOffset(), p->GetLeaderPoint(), 1e-9));
  EXPECT_NEAR(p->GetLeaderPoint().x, leader.x + 260 * u, 1 * u);
  EXPECT_EQ(p->GetTextPosition(), anchor);
  EXPECT_FALSE(p->IsTextInRight());

  // The grips on the new side: the frame's right side on the anchor, the landing right of it.
  engine.refresh();
  ASSERT_EQ(engine.grips().size(), 7u);
  std::vector<OdGePoint3d> g;
  for (const GripEngine::Grip& grip7 : engine.grips()) g.push_back(grip7.point);
  const OdGePoint3d bl = g[3], br = g[4], tr = g[5];
  EXPECT_TRUE(pointsNear(anchor, br + (tr - br) / 2, 1e-9));
  EXPECT_LT(bl.x, anchor.x);
  EXPECT_TRUE(pointsNear(anchor + OdGeVector3d(20 * u, 0, 0), g[6], 1e-9));

  // Drawn: the landing right of the anchor, the fill and the frame on the left, the text in it.
  OdGiRecorder rec;
  rec.draw(p.get());
  ASSERT_EQ(rec.size(), 5u) << rec.describe();
  ASSERT_EQ(rec[0].kind, OdGiRecord::kPline);
  EXPECT_TRUE(pointsNear(anchor + OdGeVector3d(20 * u, 0, 0), rec[0].points[1], 1e-9));
  ASSERT_EQ(rec[1].kind, OdGiRecord::kPolyPolygon);
  for (const OdGePoint3d& q : rec[1].loop(0)) EXPECT_LE(q.x, anchor.x + 1e-9);
  ASSERT_EQ(rec[2].kind, OdGiRecord::kPline);
  EXPECT_TRUE(pointsNear(bl, rec[2].points[0], 1e-9));
  for (size_t i = 3; i < 5; ++i) {
    ASSERT_EQ(rec[i].kind, OdGiRecord::kText);
    EXPECT_GE(rec[i].position.x, bl.x - 1e-9);
    EXPECT_LT(rec[i].position.x, anchor.x);
  }
}

// The other kinds of grip point, each applied by the engine on release.
struct DragCase {
  const char* name;
  int index;
  int dx, dy;  // pixels
  bool leaderMoves, anchorMoves;
};
const DragCase kDrags[] = {
    {"Centre", VQNoteLeader::kLeaderGripCentre, 15, 25, false, true},
    {"Landing", VQNoteLeader::kLeaderGripLanding, -30, 12, true, true},
};

TEST_P(LeaderDragTest, TheCentreMovesTheTextAndTheLandingTheWholeNote) {
  for (const DragCase& c : kDrags) {
    SCOPED_TRACE(c.name);
    GripEngine engine;
    select(engine);
    const OdGePoint3d anchor = note()->GetTextPosition();
    const OdGePoint3d leader = note()->GetLeaderPoint();
    const CPoint grip = pixelOf(engine.grips()[c.index].point);
    EXPECT_EQ(engine.dragGrip(c.index, {CPoint(grip.x + c.dx, grip.y + c.dy)}),
              GripEngine::Outcome::kApplied);
    const OdGeVector3d offset = engine.dragOffset();
    EXPECT_NEAR(offset.y, -c.dy * GetParam(), 1 * GetParam()) << "pixel y grows downwards";
    EXPECT_TRUE(pointsNear(anchor + (c.anchorMoves ? offset : OdGeVector3d()),
                           note()->GetTextPosition(), 1e-9));
    EXPECT_TRUE(pointsNear(leader + (c.leaderMoves ? offset : OdGeVector3d()),
                           note()->GetLeaderPoint(), 1e-9));
  }
}

// Dragging the top-right corner to the right scales the text; the frame keeps its left side on
// the anchor and its bottom-left corner.
TEST_P(LeaderDragTest, ACornerScalesTheTextAndKeepsTheFrameOnTheLanding) {
  const double u = GetParam();
  GripEngine engine;
  select(engine);
  const std::vector<OdGePoint3d> before = grips();
  const double width = before[3].distanceTo(before[4]);
  const CPoint grip = pixelOf(engine.grips()[VQNoteLeader::kLeaderGripTopRight].point);
  EXPECT_EQ(engine.dragGrip(VQNoteLeader::kLeaderGripTopRight, {CPoint(grip.x + 40, grip.y)}),
            GripEngine::Outcome::kApplied);
  const double dx = engine.dragOffset().x;
  EXPECT_NEAR(dx, 40 * u, 1 * u);
  EXPECT_NEAR(note()->GetTextSize(), 20 * u * (width + dx) / width, 1e-9);
  const std::vector<OdGePoint3d> after = grips();
  EXPECT_TRUE(pointsNear(before[3], after[3], 1e-9)) << "the bottom-left corner stays";
  EXPECT_NEAR(after[3].x, note()->GetTextPosition().x, 1e-9);
  EXPECT_EQ(note()->GetLeaderPoint(), before[0]);
}

}  // namespace
