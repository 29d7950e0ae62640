// The platform heap's live-block count across what the host asks of a note many times a
// second: drawing (with its temporary platform entities), extents, grip records with their
// glyphs, and every grip move. Each leaves no block behind, for every class in the sample
// table, in no database and in the current space.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "DbDatabase.h"
#include "Gi/GiRecorder.h"
#include "NoteMsgFilter.h"
#include "OdHeap.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

typedef std::tuple<NoteSample, bool> HeapCase;  // the row, and whether the note is in the drawing

class NoteHeapTest : public NoteFixture, public ::testing::WithParamInterface<HeapCase> {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    const NoteSample& s = std::get<0>(GetParam());
    ASSERT_NE(odrxFindClass(OdString(s.className)), nullptr) << s.className << " is not registered";
    note = s.make();
    ASSERT_FALSE(note.isNull());
    if (std::get<1>(GetParam())) {
      id = add(note.get());
      // Database notes are worked on opened, as the host opens them.
      note = OdDbEntity::cast(id.openObject(OdDb::kForWrite));
      ASSERT_FALSE(note.isNull());
    }
  }
  void TearDown() override {
    note.release();
    NoteFixture::TearDown();
  }

  int gripCount() const { return std::get<0>(GetParam()).gripCount; }

  OdDbEntityPtr note;
  OdDbObjectId id;
};

INSTANTIATE_TEST_SUITE_P(Classes, NoteHeapTest,
                         ::testing::Combine(::testing::ValuesIn(noteSamples()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<HeapCase>& info) {
                           return std::string(std::get<0>(info.param).className) +
                                  (std::get<1>(info.param) ? "_InTheDrawing" : "_InNoDrawing");
                         });

TEST_P(NoteHeapTest, DrawingFreesEveryTemporary) {
  for (const double upp : {1.0, 2.5}) {
    SCOPED_TRACE("units per pixel " + std::to_string(upp));
    zoom(upp);
    // A first draw at this zoom may build what the note keeps for drawing until it changes
    // (the stroke notes keep their polyline); every later draw adds nothing.
    {
      OdGiRecorder warm;
      note->worldDraw(warm.worldDraw());
    }
    const long before = odrxLiveBlockCount();
    {
      OdGiRecorder rec;
      note->worldDraw(rec.worldDraw());
      if (gripCount() > 0) {
        EXPECT_FALSE(rec.empty()) << "a note with geometry drew nothing";
      }
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
  }
}

TEST_P(NoteHeapTest, ExtentsLeaveNothing) {
  {
    OdDbExtents warm;
    note->getGeomExtents(warm);
  }
  const long before = odrxLiveBlockCount();
  OdDbExtents extents;
  const OdResult res = note->getGeomExtents(extents);
  if (gripCount() > 0) {
    EXPECT_EQ(res, eOk);
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

TEST_P(NoteHeapTest, GripRecordsAndTheirGlyphsAreFreedWithTheArray) {
  {
    OdGePoint3dArray warm;
    OdIntArray warmModes, warmIds;
    note->getGripPoints(warm, warmModes, warmIds);
    OdDbGripDataPtrArray warmRecords;
    note->getGripPoints(warmRecords, 1.0, 5, OdGeVector3d::kZAxis, 0);
  }
  const long before = odrxLiveBlockCount();
  {
    OdDbGripDataPtrArray grips;
    // A class that keeps the platform's grip-data form ("not implemented") offers its grips as
    // points only.
    if (note->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0) != eNotImplementedYet) {
      EXPECT_EQ(static_cast<int>(grips.size()), gripCount());
    }
    OdGiRecorder rec;
    for (unsigned i = 0; i < grips.size(); ++i) {
      if (!grips[i]->viewportDraw()) continue;
      OdGePoint3d image = grips[i]->gripPoint();
      grips[i]->viewportDraw()(grips[i].get(), rec.viewportDraw(), id,
                               OdDbGripOperations::kHoverGrip, &image, 5);
    }
    // The point form of the grips as well, which the host falls back to.
    OdGePoint3dArray points;
    OdIntArray osnapModes, geomIds;
    note->getGripPoints(points, osnapModes, geomIds);
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

TEST_P(NoteHeapTest, EveryGripMoveLeavesNothing) {
  OdDbGripDataPtrArray records;
  if (note->getGripPoints(records, 1.0, 5, OdGeVector3d::kZAxis, 0) == eNotImplementedYet) {
    // The point form: grips moved by index.
    for (int grip = 0; grip < gripCount(); ++grip) {
      SCOPED_TRACE("grip point " + std::to_string(grip));
      const long before = odrxLiveBlockCount();
      {
        OdIntArray indices;
        indices.push_back(grip);
        EXPECT_EQ(note->moveGripPointsAt(indices, OdGeVector3d(7, -4, 0)), eOk);
      }
      // A move may drop what the note kept for drawing; it adds nothing.
      EXPECT_LE(odrxLiveBlockCount(), before);
    }
    return;
  }
  records.clear();
  for (int grip = 0; grip < gripCount(); ++grip) {
    SCOPED_TRACE("grip " + std::to_string(grip));
    const long before = odrxLiveBlockCount();
    {
      OdDbVoidPtrArray grips;
      grips.push_back(reinterpret_cast<void*>(static_cast<OdIntPtr>(grip)));
      EXPECT_EQ(note->moveGripPointsAt(grips, OdGeVector3d(7, -4, 0), 0), eOk);
    }
    // A move may drop what the note kept for drawing; it adds nothing.
    EXPECT_LE(odrxLiveBlockCount(), before);
  }
  if (gripCount() == 0) return;
  // All grips at once, as a window of grips moves them.
  const long before = odrxLiveBlockCount();
  {
    OdDbVoidPtrArray grips;
    for (int grip = 0; grip < gripCount(); ++grip)
      grips.push_back(reinterpret_cast<void*>(static_cast<OdIntPtr>(grip)));
    EXPECT_EQ(note->moveGripPointsAt(grips, OdGeVector3d(-3, 2, 0), 0), eOk);
  }
  // A move may drop what the note kept for drawing; it adds nothing.
  EXPECT_LE(odrxLiveBlockCount(), before);
}

}  // namespace

namespace {

// What a note keeps between draws is its own and goes with it: a note made, drawn at two
// zooms, measured and gripped, then released, leaves the heap as it was.
class NoteHeapKept : public NoteFixture {};

TEST_F(NoteHeapKept, ReleasingANoteFreesWhatItKept) {
  for (const NoteSample& s : noteSamples()) {
    SCOPED_TRACE(s.className);
    const long before = odrxLiveBlockCount();
    {
      OdDbEntityPtr note = s.make();
      for (const double upp : {1.0, 2.5}) {
        zoom(upp);
        OdGiRecorder rec;
        note->worldDraw(rec.worldDraw());
        OdDbExtents ext;
        note->getGeomExtents(ext);
        OdGePoint3dArray points;
        OdIntArray osnapModes, geomIds;
        note->getGripPoints(points, osnapModes, geomIds);
      }
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
  }
}

}  // namespace
