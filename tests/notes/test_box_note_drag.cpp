// Grip drags of the rectangle and ellipse notes through the host's grip engine and message loop
// with the module's message filter installed, read back from the database note: corner and move
// grips are the engine's own edit, the rotation grip's copy records the turn, the release
// reaches the host as an Escape and the filter turns the database note exactly once.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "GripEngine.h"
#include "NoteMsgFilter.h"
#include "box_note_support.h"
#include "case_name.h"
#include "drag_fixture.h"

namespace {

using namespace boxtest;

// A drag from a grip by a number of pixels (right and down), in the unit of the zoom: the
// expected fields are in pixels of the view as well, taken from the frame (-50, 30), (50, -30).
struct DragCase {
  const char* name;
  int grip;
  std::vector<CPoint> steps;  // offsets from the grip, in pixels; the last is the release
  OdGePoint3d start, end;     // in view pixels from the centre
  double rotation;
  GripEngine::Outcome outcome;
};
VQ_CASE_PRINTS_ITS_NAME(DragCase)

std::vector<DragCase> dragCases() {
  using O = GripEngine::Outcome;
  return {
      {"TopLeftCorner", 0, {{4, 8}, {10, 20}}, {-40, 10, 0}, {50, -30, 0}, 0, O::kApplied},
      {"BottomLeftCorner", 1, {{-10, 15}}, {-60, 30, 0}, {50, -45, 0}, 0, O::kApplied},
      {"BottomRightCorner", 2, {{7, -3}}, {-50, 30, 0}, {57, -27, 0}, 0, O::kApplied},
      // Across the opposite side: the corners are swapped back into place.
      {"TopLeftAcrossTheFrame", 0, {{120, 0}}, {50, 30, 0}, {70, -30, 0}, 0, O::kApplied},
      // Up by 40 pixels in three moves: a quarter turn about the centre.
      {"RotationQuarterTurn",
       4,
       {{0, -10}, {0, -25}, {0, -40}},
       {-30, -50, 0},
       {30, 50, 0},
       kPi / 2,
       O::kCancelled},
      // Down and to the left of the grip: the offset points at 225 degrees.
      {"RotationThreeEighths",
       4,
       {{-5, 5}, {-30, 30}},
       {40 * std::sqrt(2.0), 10 * std::sqrt(2.0), 0},
       {-40 * std::sqrt(2.0), -10 * std::sqrt(2.0), 0},
       5 * kPi / 4,
       O::kCancelled},
      {"Move", 5, {{12, 3}, {25, -5}}, {-25, 35, 0}, {75, -25, 0}, 0, O::kApplied},
  };
}

class BoxDragTest : public DragFixture<NoteFixture>,
                    public ::testing::WithParamInterface<std::tuple<BoxKind, double, DragCase>> {
 protected:
  void SetUp() override {
    DragFixture<NoteFixture>::SetUp();
    if (HasFatalFailure()) return;
    zoom(upp());
    VQNoteRectPtr pNote = makeBox(kind(), OdGePoint3d(-50 * upp(), 30 * upp(), 0),
                                  OdGePoint3d(50 * upp(), -30 * upp(), 0));
    pNote->SetID(L"drag-box");
    startWith(pNote);
  }

  const BoxKind& kind() const { return std::get<0>(GetParam()); }
  double upp() const { return std::get<1>(GetParam()); }
  const DragCase& drag() const { return std::get<2>(GetParam()); }

  OdSmartPtr<VQNoteRect> open() const { return VQNoteRect::cast(noteId.openObject().get()); }
};

INSTANTIATE_TEST_SUITE_P(KindsZoomsAndGrips, BoxDragTest,
                         ::testing::Combine(::testing::ValuesIn(boxKinds()),
                                            ::testing::Values(1.0, 2.0),
                                            ::testing::ValuesIn(dragCases())),
                         CaseName());

TEST_P(BoxDragTest, DatabaseNoteEndsAsTheDragLeftIt) {
  const DragCase& c = drag();
  const double u = upp();
  GripEngine engine;
  selectOnly(engine, noteId);
  ASSERT_EQ(engine.grips().size(), 6u);
  if (c.grip == 4) {
    ASSERT_TRUE(pointsNear(OdGePoint3d(70 * u, 0, 0), engine.grips()[4].point))
        << "20 pixels outside the middle of the right edge";
  }
  const CPoint grip = pixelOf(engine.grips()[c.grip].point);

  pressAt(grip);
  ASSERT_TRUE(engine.isDragging());
  ASSERT_EQ(engine.hotGrip(), c.grip);
  for (const CPoint& step : c.steps) {
    moveTo(CPoint(grip.x + step.x, grip.y + step.y));
  }
  EXPECT_EQ(engine.copiesMade(), static_cast<int>(c.steps.size()));
  // Until the release, only the engine's copy has moved.
  {
    OdSmartPtr<VQNoteRect> pNote = open();
    EXPECT_TRUE(pointsNear(OdGePoint3d(-50 * u, 30 * u, 0), startOf(pNote.get())));
  }
  const bool rotation = c.grip == 4;
  EXPECT_EQ(g_stuMsgCallbackData.gripPending, rotation);
  if (rotation) {
    OdSmartPtr<VQNoteRect> pCopy = VQNoteRect::cast(engine.dragCopy().get());
    ASSERT_FALSE(pCopy.isNull());
    EXPECT_TRUE(pCopy->objectId().isNull()) << "the engine drags a copy in no database";
    EXPECT_EQ(pCopy->isA(), kind().make()->isA()) << "a copy of the note's own class";
    EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"drag-box"));
  }

  spy().clear();
  const CPoint last = c.steps.back();
  MSG up = releaseAt(CPoint(grip.x + last.x, grip.y + last.y));
  EXPECT_FALSE(engine.isDragging());
  EXPECT_EQ(engine.lastOutcome(), c.outcome);
  if (rotation) {
    EXPECT_EQ(up.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(up.wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_FALSE(spy().saw(WM_LBUTTONUP)) << "the host saw an Escape, not the release";
    ASSERT_EQ(vqHostPickFirst().size(), 1u);
    EXPECT_EQ(vqHostPickFirst()[0], noteId) << "the note is selected again";
  } else {
    EXPECT_TRUE(spy().saw(WM_LBUTTONUP)) << "an ordinary release reaches the host";
  }
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);

  // Read back from the database note: turned or moved exactly once.
  OdSmartPtr<VQNoteRect> pNote = open();
  ASSERT_FALSE(pNote.isNull());
  EXPECT_TRUE(pointsNear(OdGePoint3d(c.start.x * u, c.start.y * u, 0), startOf(pNote.get()), 1e-9));
  EXPECT_TRUE(pointsNear(OdGePoint3d(c.end.x * u, c.end.y * u, 0), endOf(pNote.get()), 1e-9));
  EXPECT_NEAR(pNote->GetRotation(), c.rotation, 1e-12);
}

}  // namespace
