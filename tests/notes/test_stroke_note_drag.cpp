// Freehand and cloud notes dragged through the host's grip engine and message loop with the
// module's message filter installed: the rotation grip's turn reaches the database note through
// the filter (the host's own edit cancelled by the Escape), the move grip is the engine's own
// edit, and the frame corners change nothing. Every result is read back from the database note.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "GripEngine.h"
#include "NoteMsgFilter.h"
#include "case_name.h"
#include "drag_fixture.h"
#include "note_fixture.h"
#include "stroke_geometry.h"

namespace {

using namespace stroketest;

struct DragCase {
  const char* name;
  bool cloud;
  double unitsPerPixel;
};
VQ_CASE_PRINTS_ITS_NAME(DragCase)
const DragCase kDrags[] = {
    {"FreehandAtZoom1", false, 1.0},
    {"FreehandAtZoom2", false, 2.0},
    {"CloudAtZoom1", true, 1.0},
    {"CloudAtZoom2", true, 2.0},
};

class StrokeDragTest : public DragFixture<NoteFixture>,
                       public ::testing::WithParamInterface<DragCase> {
 protected:
  void SetUp() override {
    DragFixture<NoteFixture>::SetUp();
    const double u = GetParam().unitsPerPixel;
    zoom(u);
    // A closed stroke about 120 by 60 pixels around the view centre, not symmetric about it.
    OdGePoint3dArray points;
    const double xy[][2] = {{-60, -30}, {-20, -34}, {25, -28}, {60, -20},
                            {55, 18},   {20, 30},   {-30, 26}, {-58, 10}};
    for (const auto& p : xy) points.append(OdGePoint3d(p[0] * u + 7, p[1] * u - 3, 0));
    VQNoteHandDrawLinePtr pNote = makeStroke(GetParam().cloud, points, true);
    pNote->SetID(L"drag-stroke");
    before = points;
    OdDbExtents ext;
    ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
    centre = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) / 2;
    startWith(pNote);
    // Made after the host was reset, so that it stays attached to the host's message loop.
    pEngine.reset(new GripEngine);
    selectOnly(*pEngine, noteId);
  }
  void TearDown() override {
    pEngine.reset();
    DragFixture<NoteFixture>::TearDown();
  }

  // The points of the database note.
  OdGePoint3dArray points() const {
    OdSmartPtr<VQNoteHandDrawLine> p = VQNoteHandDrawLine::cast(noteId.openObject().get());
    return p.isNull() ? OdGePoint3dArray() : p->GetPointList();
  }
  ::testing::AssertionResult noteIs(const OdGeMatrix3d& m) const {
    const OdGePoint3dArray now = points();
    if (now.size() != before.size()) return ::testing::AssertionFailure() << "points lost";
    for (unsigned i = 0; i < now.size(); ++i) {
      ::testing::AssertionResult r = pointsNear(m * before[i], now[i], 1e-9);
      if (!r) return ::testing::AssertionFailure() << "point " << i << ": " << r.message();
    }
    return ::testing::AssertionSuccess();
  }
  // The turn of the rotation grip for the offset the engine moved it by: the offset's own angle
  // about the centre of the frame. The grip need not lie on a whole pixel, so the offset is
  // only near the cursor's pixel steps; `nominal` is the angle those steps make.
  OdGeMatrix3d turnFor(const OdGeVector3d& offset, double nominal) const {
    const double angle = OdGeVector3d::kXAxis.angleTo(offset, OdGeVector3d::kZAxis);
    EXPECT_NEAR(angle, nominal, 0.02);
    return OdGeMatrix3d::rotation(angle, OdGeVector3d::kZAxis, centre);
  }

  std::unique_ptr<GripEngine> pEngine;
  OdGePoint3dArray before;
  OdGePoint3d centre;
};

INSTANTIATE_TEST_SUITE_P(Notes, StrokeDragTest, ::testing::ValuesIn(kDrags), CaseName());

TEST_P(StrokeDragTest, RotationGripTurnsTheDatabaseNoteOnceThroughTheFilter) {
  const double u = GetParam().unitsPerPixel;
  ASSERT_EQ(pEngine->grips().size(), 4u);
  const GripEngine::Grip rotation = pEngine->grips()[2];
  const CPoint grip = pixelOf(rotation.point);
  // The grip is 20 pixels right of the frame, at the height of the centre.
  OdDbExtents ext;
  {
    OdDbEntityPtr p = OdDbEntity::cast(noteId.openObject().get());
    ASSERT_EQ(p->getGeomExtents(ext), eOk);
  }
  EXPECT_TRUE(
      pointsNear(OdGePoint3d(ext.maxPoint().x + 20 * u, centre.y, 0), rotation.point, 1e-9));

  pressAt(grip);
  ASSERT_TRUE(pEngine->isDragging());
  ASSERT_EQ(pEngine->hotGrip(), 2);
  // Up and a little left, in three moves: the offset's own angle is what turns the stroke.
  for (int d : {10, 25, 40}) {
    moveTo(CPoint(grip.x - d, grip.y - d));
  }
  EXPECT_EQ(pEngine->copiesMade(), 3);
  const OdGeMatrix3d turn = turnFor(pEngine->dragOffset(), 3 * kPi / 4);
  EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"drag-stroke"));
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(turn, OdGeTol(1e-9)));
  EXPECT_TRUE(noteIs(OdGeMatrix3d::kIdentity)) << "the database note waits for the release";

  spy().clear();
  MSG up = releaseAt(CPoint(grip.x - 40, grip.y - 40));
  EXPECT_EQ(up.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(up.wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_FALSE(spy().saw(WM_LBUTTONUP)) << "the host saw an Escape instead of the release";
  EXPECT_EQ(pEngine->lastOutcome(), GripEngine::Outcome::kCancelled);
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_TRUE(noteIs(turn)) << "turned exactly once";
  ASSERT_EQ(vqHostPickFirst().size(), 1u);
  EXPECT_EQ(vqHostPickFirst()[0], noteId);
}

TEST_P(StrokeDragTest, RotationGripDraggedDownTurnsThreeQuarters) {
  const CPoint grip = pixelOf(pEngine->grips()[2].point);
  EXPECT_EQ(pEngine->dragGrip(2, {CPoint(grip.x, grip.y + 5), CPoint(grip.x, grip.y + 30)}),
            GripEngine::Outcome::kCancelled);
  EXPECT_TRUE(noteIs(turnFor(pEngine->dragOffset(), 3 * kPi / 2)));
}

TEST_P(StrokeDragTest, PressAndReleaseOnTheRotationGripLeavesTheNote) {
  pEngine->dragGrip(2, {});
  EXPECT_TRUE(noteIs(OdGeMatrix3d::kIdentity));
}

TEST_P(StrokeDragTest, MoveGripIsTheEnginesOwnEdit) {
  const double u = GetParam().unitsPerPixel;
  const CPoint grip = pixelOf(pEngine->grips()[3].point);
  EXPECT_EQ(pEngine->dragGrip(3, {CPoint(grip.x + 4, grip.y), CPoint(grip.x + 30, grip.y - 12)}),
            GripEngine::Outcome::kApplied);
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_TRUE(spy().saw(WM_LBUTTONUP)) << "an ordinary release reaches the host";
  // Thirty pixels right and twelve up (pixel rows run downwards), from where the grip lies.
  const OdGeVector3d offset = pEngine->dragOffset();
  EXPECT_NEAR(offset.x, 30 * u, 0.5 * u);
  EXPECT_NEAR(offset.y, 12 * u, 0.5 * u);
  EXPECT_TRUE(noteIs(OdGeMatrix3d::translation(offset)));
}

TEST_P(StrokeDragTest, FrameCornersChangeNothing) {
  for (int g : {0, 1}) {
    SCOPED_TRACE(g);
    pEngine->refresh();
    const CPoint grip = pixelOf(pEngine->grips()[g].point);
    EXPECT_EQ(pEngine->dragGrip(g, {CPoint(grip.x + 15, grip.y + 9)}),
              GripEngine::Outcome::kApplied);
    EXPECT_TRUE(noteIs(OdGeMatrix3d::kIdentity));
  }
}

}  // namespace
