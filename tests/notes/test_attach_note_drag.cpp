// Moving a picture or voice note with the host's grip engine: the note has no grip records
// (the platform entity's grip-data form answers "not implemented"), so the engine takes the
// point-list form, drags a copy through the message loop with the module's filter installed,
// and on release moves the database note's position once; the lists stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "DbDatabase.h"
#include "GripEngine.h"
#include "NoteMsgFilter.h"
#include "VQNotePictrue.h"
#include "VQNoteVoice.h"
#include "case_name.h"
#include "drag_fixture.h"
#include "note_fixture.h"

namespace {

using DragCase = NoteKindAtZoom<VQNotePictruePtr>;

// Zooms other than 1 matter because at 1 a mix-up of pixels and drawing units would go unnoticed.
// Voice notes are held through the picture note's pointer type, so both kinds run the same test
// body.
const DragCase kDrags[] = {
    {"PictureAtZoom1", [] { return VQNotePictrue::createObject(); }, 1.0},
    {"PictureAtZoom2", [] { return VQNotePictrue::createObject(); }, 2.0},
    {"VoiceAtZoom1", [] { return VQNotePictruePtr(VQNoteVoice::createObject()); }, 1.0},
    {"VoiceAtZoomHalf", [] { return VQNotePictruePtr(VQNoteVoice::createObject()); }, 0.5},
};

class AttachDragTest : public DragFixture<NoteFixture>,
                       public ::testing::WithParamInterface<DragCase> {
 protected:
  void SetUp() override {
    DragFixture<NoteFixture>::SetUp();
    if (HasFatalFailure()) return;
    const double u = GetParam().unitsPerPixel;
    zoom(u);
    VQNotePictruePtr pNote = GetParam().make();
    pNote->SetID(L"drag-attach");
    pNote->SetPosition(OdGePoint3d(20 * u, -10 * u, 0));
    pNote->AddFile(L"photos/a.jpg", L"first");
    pNote->AddFile(L"photos/b.jpg", L"second");
    startWith(pNote);
  }

  // Opens the note anew on each call, so a check sees what the database holds at that moment.
  VQNotePictruePtr note() const { return VQNotePictrue::cast(noteId.openObject().get()); }
};

INSTANTIATE_TEST_SUITE_P(Notes, AttachDragTest, ::testing::ValuesIn(kDrags), CaseName());

TEST_P(AttachDragTest, PositionGripMovesTheDatabaseNoteOnce) {
  const double u = GetParam().unitsPerPixel;
  GripEngine engine;
  selectOnly(engine, noteId);
  ASSERT_EQ(engine.grips().size(), 1u) << "one grip: the position";
  const GripEngine::Grip grip = engine.grips()[0];
  EXPECT_FALSE(grip.hasRecord) << "a grip of the point-list form";
  EXPECT_EQ(grip.index, 0);
  ASSERT_TRUE(pointsNear(OdGePoint3d(20 * u, -10 * u, 0), grip.point));
  const CPoint at = pixelOf(grip.point);

  pressAt(at);
  ASSERT_TRUE(engine.isDragging());
  for (int step : {5, 20, 30}) {
    moveTo(CPoint(at.x + step, at.y - step));
  }
  EXPECT_EQ(engine.copiesMade(), 3);
  // The copy of the last move holds the whole offset; the database note has not moved yet.
  VQNotePictruePtr pCopy = VQNotePictrue::cast(engine.dragCopy().get());
  ASSERT_FALSE(pCopy.isNull());
  EXPECT_TRUE(pCopy->objectId().isNull());
  EXPECT_TRUE(pointsNear(OdGePoint3d(50 * u, 20 * u, 0), pCopy->GetPosition(), 1e-9));
  EXPECT_EQ(pCopy->GetAllFile().size(), 2u);
  pCopy.release();
  EXPECT_TRUE(pointsNear(OdGePoint3d(20 * u, -10 * u, 0), note()->GetPosition()));
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending) << "no rotation is recorded";

  spy().clear();
  MSG up = releaseAt(CPoint(at.x + 30, at.y - 30));
  EXPECT_EQ(up.message, static_cast<UINT>(WM_LBUTTONUP)) << "the filter lets the release pass";
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kApplied);
  EXPECT_TRUE(spy().saw(WM_LBUTTONUP)) << "the host saw the release";

  VQNotePictruePtr pNote = note();
  ASSERT_FALSE(pNote.isNull());
  EXPECT_TRUE(pointsNear(OdGePoint3d(50 * u, 20 * u, 0), pNote->GetPosition(), 1e-9))
      << "moved once, by the whole offset";
  const OdArray<OdString> files = pNote->GetAllFile();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], OdString(L"photos/a.jpg"));
  EXPECT_EQ(pNote->GetAllComments()[1], OdString(L"second"));
  // The grips follow the note.
  engine.refresh();
  ASSERT_EQ(engine.grips().size(), 1u);
  EXPECT_TRUE(pointsNear(OdGePoint3d(50 * u, 20 * u, 0), engine.grips()[0].point, 1e-9));
}

TEST_P(AttachDragTest, PressAndReleaseInPlaceLeavesTheNote) {
  const double u = GetParam().unitsPerPixel;
  GripEngine engine;
  selectOnly(engine, noteId);
  ASSERT_EQ(engine.grips().size(), 1u);
  engine.dragGrip(0, {});
  EXPECT_TRUE(pointsNear(OdGePoint3d(20 * u, -10 * u, 0), note()->GetPosition(), 1e-9));
}

}  // namespace
