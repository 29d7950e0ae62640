// A whole rotation-grip drag of a line or arrow note through the host's grip engine and
// message loop, with the module's message filter installed: the engine's copy records the
// rotation, the release reaches the host as an Escape character, the database note is turned
// exactly once and the engine's own edit is cancelled.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "GripEngine.h"
#include "NoteMsgFilter.h"
#include "VQNoteArrow.h"
#include "VQNoteLine.h"
#include "case_name.h"
#include "drag_fixture.h"
#include "note_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

using DragCase = NoteKindAtZoom<VQNoteLinePtr>;
const DragCase kDrags[] = {
    {"LineAtZoom1", [] { return VQNoteLinePtr(VQNoteLine::createObject()); }, 1.0},
    {"LineAtZoom2", [] { return VQNoteLinePtr(VQNoteLine::createObject()); }, 2.0},
    {"ArrowAtZoom1", [] { return VQNoteLinePtr(VQNoteArrow::createObject()); }, 1.0},
};

class LineRotationDragTest : public DragFixture<NoteFixture>,
                             public ::testing::WithParamInterface<DragCase> {
 protected:
  void SetUp() override {
    DragFixture<NoteFixture>::SetUp();
    zoom(GetParam().unitsPerPixel);
    // A horizontal note 100 pixels long with its middle at the view centre.
    const double u = GetParam().unitsPerPixel;
    VQNoteLinePtr pNote = GetParam().make();
    pNote->SetID(L"drag-note");
    pNote->SetStartPoint(OdGePoint3d(-50 * u, 0, 0));
    pNote->SetEndPoint(OdGePoint3d(50 * u, 0, 0));
    startWith(pNote);
  }

  OdGePoint3d start() const {
    OdSmartPtr<VQNoteLine> p = VQNoteLine::cast(noteId.openObject().get());
    return p->GetStartPoint();
  }
  OdGePoint3d end() const {
    OdSmartPtr<VQNoteLine> p = VQNoteLine::cast(noteId.openObject().get());
    return p->GetEndPoint();
  }
};

INSTANTIATE_TEST_SUITE_P(Notes, LineRotationDragTest, ::testing::ValuesIn(kDrags), CaseName());

TEST_P(LineRotationDragTest, ReleaseTurnsTheDatabaseNoteOnceAndCancelsTheHostEdit) {
  const double u = GetParam().unitsPerPixel;
  GripEngine engine;
  selectOnly(engine, noteId);
  ASSERT_EQ(engine.grips().size(), 4u);
  const GripEngine::Grip rotation = engine.grips()[2];
  // The rotation grip, 20 pixels beyond the end point.
  ASSERT_TRUE(pointsNear(OdGePoint3d(70 * u, 0, 0), rotation.point));
  const CPoint grip = pixelOf(rotation.point);

  // Button down on the grip, then the cursor goes up in three moves to 40 pixels above it.
  pressAt(grip);
  ASSERT_TRUE(engine.isDragging());
  ASSERT_EQ(engine.hotGrip(), 2);
  for (int dy : {10, 25, 40}) {
    moveTo(CPoint(grip.x, grip.y - dy));
  }
  EXPECT_EQ(engine.copiesMade(), 3);
  // The copy of the last move holds the whole turn; the database note has not moved yet.
  OdSmartPtr<VQNoteLine> pCopy = VQNoteLine::cast(engine.dragCopy().get());
  ASSERT_FALSE(pCopy.isNull());
  EXPECT_TRUE(pCopy->objectId().isNull()) << "the engine drags a copy in no database";
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, -50 * u, 0), pCopy->GetStartPoint(), 1e-9));
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 50 * u, 0), pCopy->GetEndPoint(), 1e-9));
  pCopy.release();
  EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"drag-note"));
  const OdGeMatrix3d quarter = OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis);
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(quarter));
  EXPECT_TRUE(pointsNear(OdGePoint3d(-50 * u, 0, 0), start()));

  const int updatesBefore = vqHostGraphicsUpdateCount();
  spy().clear();
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, grip.x, grip.y - 40);
  EXPECT_FALSE(vqHostPumpMessage(up)) << "the filter rewrites the release, it does not consume it";
  EXPECT_EQ(up.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(up.wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_TRUE(spy().saw(WM_CHAR, VK_ESCAPE)) << "the host received an Escape";
  EXPECT_FALSE(spy().saw(WM_LBUTTONUP)) << "and no button release";

  EXPECT_FALSE(engine.isDragging());
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kCancelled);
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_FALSE(g_stuMsgCallbackData.leftButtonDown);
  EXPECT_GT(vqHostGraphicsUpdateCount(), updatesBefore) << "the views were updated";
  // Turned exactly once: a second quarter turn would have swapped the ends.
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, -50 * u, 0), start(), 1e-9));
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 50 * u, 0), end(), 1e-9));
  // The note is selected again.
  ASSERT_EQ(vqHostPickFirst().size(), 1u);
  EXPECT_EQ(vqHostPickFirst()[0], noteId);
}

TEST_P(LineRotationDragTest, DragGripDrivesTheSameOutcome) {
  const double u = GetParam().unitsPerPixel;
  GripEngine engine;
  selectOnly(engine, noteId);
  ASSERT_EQ(engine.grips().size(), 4u);
  const CPoint grip = pixelOf(engine.grips()[2].point);
  // Straight down and to the left: the offset points along -Y, a three-quarter turn.
  std::vector<CPoint> path = {CPoint(grip.x, grip.y + 5), CPoint(grip.x, grip.y + 30)};
  EXPECT_EQ(engine.dragGrip(2, path), GripEngine::Outcome::kCancelled);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 50 * u, 0), start(), 1e-9));
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, -50 * u, 0), end(), 1e-9));
}

TEST_P(LineRotationDragTest, EndGripDragIsTheEnginesOwnEdit) {
  const double u = GetParam().unitsPerPixel;
  GripEngine engine;
  selectOnly(engine, noteId);
  ASSERT_EQ(engine.grips().size(), 4u);
  const CPoint grip = pixelOf(engine.grips()[1].point);
  std::vector<CPoint> path = {CPoint(grip.x + 10, grip.y - 20)};
  EXPECT_EQ(engine.dragGrip(1, path), GripEngine::Outcome::kApplied);
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_TRUE(pointsNear(OdGePoint3d(-50 * u, 0, 0), start(), 1e-9));
  EXPECT_TRUE(pointsNear(OdGePoint3d(60 * u, 20 * u, 0), end(), 1e-9));
  EXPECT_TRUE(spy().saw(WM_LBUTTONUP)) << "an ordinary release reaches the host";
}

TEST_P(LineRotationDragTest, PressAndReleaseOnTheRotationGripLeavesTheNote) {
  const double u = GetParam().unitsPerPixel;
  {
    // A slanted note, so that a turn to the X axis would show.
    OdSmartPtr<VQNoteLine> p = VQNoteLine::cast(noteId.openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(p.isNull());
    p->SetStartPoint(OdGePoint3d(-30 * u, -40 * u, 0));
    p->SetEndPoint(OdGePoint3d(30 * u, 40 * u, 0));
  }
  GripEngine engine;
  selectOnly(engine, noteId);
  ASSERT_EQ(engine.grips().size(), 4u);
  // The rotation grip lies on a pixel, so the release in place is an offset of exactly zero.
  ASSERT_TRUE(pointsNear(OdGePoint3d(42 * u, 56 * u, 0), engine.grips()[2].point));
  engine.dragGrip(2, {});
  EXPECT_TRUE(pointsNear(OdGePoint3d(-30 * u, -40 * u, 0), start(), 1e-9));
  EXPECT_TRUE(pointsNear(OdGePoint3d(30 * u, 40 * u, 0), end(), 1e-9));
}

TEST_P(LineRotationDragTest, ButtonDownBetweenDragAndReleaseCancelsThePendingTurn) {
  const double u = GetParam().unitsPerPixel;
  GripEngine engine;
  selectOnly(engine, noteId);
  const CPoint grip = pixelOf(engine.grips()[2].point);
  pressAt(grip);
  moveTo(CPoint(grip.x, grip.y - 30));
  ASSERT_TRUE(g_stuMsgCallbackData.gripPending);
  pressAt(CPoint(grip.x, grip.y - 30));
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  MSG up = releaseAt(CPoint(grip.x, grip.y - 30));
  EXPECT_EQ(up.message, static_cast<UINT>(WM_LBUTTONUP)) << "no pending turn, no Escape";
  // The engine applied its own edit: the same rotation-grip move, now on the database note,
  // which records but leaves nothing pending.
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kApplied);
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, -50 * u, 0), start(), 1e-9));
}

}  // namespace
