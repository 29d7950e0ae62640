// Grip drags of a text note through the host's grip engine and message loop, with the module's
// message filter installed: the rotation grip (the engine's copy records the turn, the release
// reaches the host as an Escape and the database note turns once), a corner resize and the move
// grip (the engine's own edits), each read back from the database note; and selecting a text
// note, which reports no extents of its own, by window and at a point.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "GripEngine.h"
#include "NoteMsgFilter.h"
#include "VQNoteText.h"
#include "ViewServices.h"
#include "case_name.h"
#include "drag_fixture.h"
#include "note_fixture.h"
#include "yxHost.h"

namespace {

const double kPi = 3.14159265358979323846;

class TextDragTest : public DragFixture<NoteFixture>, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    DragFixture<NoteFixture>::SetUp();
    zoom(GetParam());
    VQNoteTextPtr p = VQNoteText::createObject();
    p->SetID(L"drag-text");
    p->SetText(L"Check\r\nthis wall");
    p->SetTextSize(20 * GetParam());  // 20 pixels high on screen
    p->SetTextPosition(OdGePoint3d(-60 * GetParam(), 0, 0));
    p->SetRotation(0.0);
    startWith(p);
  }

  OdSmartPtr<VQNoteText> note() const { return VQNoteText::cast(noteId.openObject().get()); }
  std::vector<OdGePoint3d> grips() const { return gripPositions(note().get()); }
};

INSTANTIATE_TEST_SUITE_P(Zooms, TextDragTest, ::testing::Values(1.0, 2.0), CaseName());

TEST_P(TextDragTest, RotationGripTurnsTheDatabaseNoteOnceThroughTheFilter) {
  GripEngine engine;
  selectTheNote(engine, 6);
  const std::vector<OdGePoint3d> before = grips();
  const OdGePoint3d centre = before[VQNoteText::kGripMove];
  const CPoint grip = pixelOf(engine.grips()[VQNoteText::kGripRotate].point);
  // Up from the grip: the baseline turns to point up, about a quarter turn.
  pressAt(grip);
  ASSERT_EQ(engine.hotGrip(), VQNoteText::kGripRotate);
  for (int dy : {10, 30, 60}) {
    moveTo(CPoint(grip.x, grip.y - dy));
  }
  // The grip lies between pixels: the offset the engine measured points nearly straight up.
  const OdGeVector3d offset = engine.dragOffset();
  const double turn = std::atan2(offset.y, offset.x);
  ASSERT_NEAR(turn, kPi / 2, 0.02);
  OdSmartPtr<VQNoteText> copy = VQNoteText::cast(engine.dragCopy().get());
  ASSERT_FALSE(copy.isNull());
  EXPECT_TRUE(copy->objectId().isNull());
  EXPECT_NEAR(copy->GetRotation(), turn, 1e-12);
  copy.release();
  EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"drag-text"));
  EXPECT_EQ(note()->GetRotation(), 0.0) << "the database note waits for the release";

  spy().clear();
  MSG up = releaseAt(CPoint(grip.x, grip.y - 60));
  EXPECT_EQ(up.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(up.wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_FALSE(spy().saw(WM_LBUTTONUP));
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kCancelled);
  // Turned once about the frame's centre: the grips are the old ones turned with it.
  EXPECT_NEAR(note()->GetRotation(), turn, 1e-12);
  const OdGeMatrix3d quarter = OdGeMatrix3d::rotation(turn, OdGeVector3d::kZAxis, centre);
  const std::vector<OdGePoint3d> after = grips();
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_TRUE(pointsNear(quarter * before[i], after[i], 1e-9)) << i;
  ASSERT_EQ(vqHostPickFirst().size(), 1u);
  EXPECT_EQ(vqHostPickFirst()[0], noteId);
}

// Dragging the top-right corner to the right scales the text; the database note, laid out
// again, keeps its bottom-left corner.
TEST_P(TextDragTest, CornerResizeIsTheEnginesOwnEditAndKeepsTheOppositeCorner) {
  const double u = GetParam();
  GripEngine engine;
  selectTheNote(engine, 6);
  const std::vector<OdGePoint3d> before = grips();
  const double width =
      before[VQNoteText::kGripBottomLeft].distanceTo(before[VQNoteText::kGripBottomRight]);
  const CPoint grip = pixelOf(engine.grips()[VQNoteText::kGripTopRight].point);
  std::vector<CPoint> path = {CPoint(grip.x + 20, grip.y), CPoint(grip.x + 50, grip.y)};
  EXPECT_EQ(engine.dragGrip(VQNoteText::kGripTopRight, path), GripEngine::Outcome::kApplied);
  EXPECT_TRUE(spy().saw(WM_LBUTTONUP)) << "an ordinary release reaches the host";
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  // The offset is what the engine measured from grip to cursor, in drawing units.
  const double dx = engine.dragOffset().x;
  EXPECT_NEAR(dx, 50 * u, 1 * u);
  EXPECT_NEAR(note()->GetTextSize(), 20 * u * (width + dx) / width, 1e-9);
  const std::vector<OdGePoint3d> after = grips();
  EXPECT_TRUE(
      pointsNear(before[VQNoteText::kGripBottomLeft], after[VQNoteText::kGripBottomLeft], 1e-9));
  EXPECT_NEAR(after[VQNoteText::kGripBottomLeft].distanceTo(after[VQNoteText::kGripBottomRight]),
              width + dx, 1e-9);
}

TEST_P(TextDragTest, MoveGripMovesTheAnchor) {
  const double u = GetParam();
  GripEngine engine;
  selectTheNote(engine, 6);
  const OdGePoint3d anchor = note()->GetTextPosition();
  const CPoint grip = pixelOf(engine.grips()[VQNoteText::kGripMove].point);
  EXPECT_EQ(engine.dragGrip(VQNoteText::kGripMove, {CPoint(grip.x + 7, grip.y + 11)}),
            GripEngine::Outcome::kApplied);
  EXPECT_TRUE(pointsNear(anchor + engine.dragOffset(), note()->GetTextPosition(), 1e-9));
  EXPECT_NEAR(engine.dragOffset().y, -11 * u, 1 * u) << "pixel y grows downwards";
}

// A text note reports no extents, but the host selects it by what it draws.
TEST_P(TextDragTest, TheNoteIsSelectedAtAPointOnItsTextAndByAWindow) {
  const double u = GetParam();
  const std::vector<OdGePoint3d> g = grips();
  double point[3] = {g[VQNoteText::kGripMove].x, g[VQNoteText::kGripMove].y, 0};
  OdInt32 set[2] = {0, 0};
  ASSERT_EQ(IM_GetSelectSetAtPoint(point, set), 1);
  EXPECT_EQ(IM_ssLength(set), 1);
  yxedSSFree(set);
  // Far from the text, nothing.
  double away[3] = {g[VQNoteText::kGripMove].x, g[VQNoteText::kGripMove].y + 200 * u, 0};
  EXPECT_EQ(IM_GetSelectSetAtPoint(away, set), 0) << "no selection made";
  EXPECT_EQ(IM_ssLength(set), 0);
  // A window round the frame holds it whole.
  const double lo[3] = {g[VQNoteText::kGripBottomLeft].x - u, g[VQNoteText::kGripBottomLeft].y - u,
                        0};
  const double hi[3] = {g[VQNoteText::kGripTopRight].x + u, g[VQNoteText::kGripTopRight].y + u, 0};
  ASSERT_EQ(yxedSSGet(L"W", lo, hi, nullptr, set), RTNORM);
  EXPECT_EQ(IM_ssLength(set), 1);
  yxedSSFree(set);
}

}  // namespace
