// Where notes keep their drawings: many notes' kept drawings share big blocks of the platform
// heap, cut in the order the notes draw. These tests cover what sharing could get wrong:
// drawings kept across the edges of shared blocks hand over what a fresh draw gives, blocks go
// back to the heap once the last drawing in them goes (whatever order the notes go in), a
// drawing too big to share has a block of its own, and a heap without room for a new block
// draws nothing, keeps nothing, and draws in full next time.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "OdHeap.h"
#include "VQNoteHandDrawLine.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

std::string drawn(const OdDbEntity* pNote) {
  OdGiRecorder rec;
  pNote->worldDraw(rec.worldDraw());
  return rec.describe();
}

// What the note draws as one that kept nothing: opened for write, which counts as a change.
std::string drawnAfresh(const OdDbObjectId& id) {
  { OdDbObjectPtr pWrite = id.openObject(OdDb::kForWrite); }
  return drawn(OdDbEntity::cast(id.openObject().get()).get());
}

// A hand-drawn line of n points (its drawing holds two values per point).
OdDbEntityPtr longStroke(int n) {
  OdSmartPtr<VQNoteHandDrawLine> p = VQNoteHandDrawLine::createObject();
  OdGePoint3dArray points;
  for (int i = 0; i < n; ++i) points.push_back(OdGePoint3d(i * 0.5, (i % 7) * 0.25, 0));
  p->SetPointList(points);
  return p;
}

class NoteKeptBlocksTest : public NoteFixture {};

// Enough notes for their drawings to fill several shared blocks (a few thousand), every class
// in turn; each is drawn, drawn again from what it kept, and compared with a fresh drawing.
// They are then erased and released in an order that empties blocks from the middle first;
// the heap ends where it started.
TEST_F(NoteKeptBlocksTest, ManyNotesKeepDrawingsThatAreFreshDrawingsAndGiveEveryBlockBack) {
  const long before = odrxLiveBlockCount();
  {
    const std::vector<NoteSample> rows = noteSamplesWithGeometry();
    ASSERT_FALSE(rows.empty());
    const int n = 3000;
    std::vector<OdDbEntityPtr> notes;
    std::vector<std::string> first;
    notes.reserve(n);
    first.reserve(n);
    for (int i = 0; i < n; ++i) {
      notes.push_back(rows[static_cast<size_t>(i) % rows.size()].make());
      ASSERT_FALSE(notes.back().isNull());
      first.push_back(drawn(notes.back().get()));
    }
    // Every kept drawing, wherever in a block it lies, hands over what was drawn first.
    for (int i = 0; i < n; ++i) ASSERT_EQ(drawn(notes[i].get()), first[i]) << "note " << i;
    // Free from the middle outwards, every third first: blocks empty out of order.
    for (int step : {3, 1})
      for (int i = n / 2; i < n + n / 2; ++i) {
        const int k = i % n;
        if (k % step == 0 && !notes[k].isNull()) notes[k].release();
      }
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);

  // The same in the drawing, where a change makes each note keep a new drawing while its old
  // one is still in a block.
  std::vector<OdDbObjectId> ids;
  for (int i = 0; i < 500; ++i) {
    const std::vector<NoteSample> rows = noteSamplesWithGeometry();
    OdDbEntityPtr p = rows[static_cast<size_t>(i) % rows.size()].make();
    ids.push_back(add(p.get()));
  }
  for (const OdDbObjectId& id : ids) drawn(OdDbEntity::cast(id.openObject().get()).get());
  for (size_t i = 0; i < ids.size(); i += 2) {
    const std::string fresh = drawnAfresh(ids[i]);
    EXPECT_EQ(drawn(OdDbEntity::cast(ids[i].openObject().get()).get()), fresh) << "note " << i;
  }
  for (size_t i = 1; i < ids.size(); i += 2) {
    const std::string kept = drawn(OdDbEntity::cast(ids[i].openObject().get()).get());
    EXPECT_EQ(kept, drawnAfresh(ids[i])) << "note " << i;
  }
}

// A drawing too big to share a block (tens of thousands of points) and small ones on either
// side of it: each draws again as it drew first, and all blocks go back.
TEST_F(NoteKeptBlocksTest, ADrawingTooBigToShareKeepsABlockOfItsOwn) {
  const long before = odrxLiveBlockCount();
  {
    const std::vector<NoteSample> rows = noteSamplesWithGeometry();
    OdDbEntityPtr small1 = rows[0].make();
    OdDbEntityPtr big = longStroke(40000);
    OdDbEntityPtr small2 = rows[rows.size() - 1].make();
    const std::string a = drawn(small1.get()), b = drawn(big.get()), c = drawn(small2.get());
    EXPECT_GT(b.size(), 40000u) << "the stroke did not draw its points";
    EXPECT_EQ(drawn(small1.get()), a);
    EXPECT_EQ(drawn(big.get()), b);
    EXPECT_EQ(drawn(small2.get()), c);
    big.release();
    EXPECT_EQ(drawn(small1.get()), a);
    EXPECT_EQ(drawn(small2.get()), c);
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

// With no drawing kept anywhere, a note's first draw needs a new shared block: when the heap
// refuses it, the draw reports a full heap, hands nothing to the context, keeps nothing and
// leaves no block; once the heap has room the note draws as before.
TEST_F(NoteKeptBlocksTest, AHeapWithoutRoomForANewBlockDrawsNothingAndKeepsNothing) {
  const std::vector<NoteSample> rows = noteSamplesWithGeometry();
  for (const NoteSample& row : rows) {
    SCOPED_TRACE(row.className);
    OdDbEntityPtr reference = row.make();
    const std::string expected = drawn(reference.get());
    reference.release();  // no kept drawing is left: the next one needs a new block
    // Walk the draw's allocations until one is the new block (the last one a draw makes),
    // each time with a new note, whose own blocks go with it.
    bool sawFailure = false;
    for (long k = 1; k < 10000; ++k) {
      const long before = odrxLiveBlockCount();
      OdDbEntityPtr note = row.make();
      OdGiRecorder rec;
      odrxFailNthAllocation(k);
      bool threw = false;
      try {
        note->worldDraw(rec.worldDraw());
      } catch (const std::bad_alloc&) {
        threw = true;
      } catch (const OdError& err) {
        threw = true;
        EXPECT_EQ(err.code(), eOutOfMemory);
      }
      const bool failed = odrxAllocationFailed();
      odrxFailNthAllocation(0);
      if (!failed) {
        EXPECT_EQ(rec.describe(), expected);
        break;  // the draw made fewer than k allocations
      }
      sawFailure = true;
      EXPECT_TRUE(threw) << "allocation " << k << " failed unreported";
      EXPECT_TRUE(rec.empty()) << "allocation " << k << ": the context got part of a drawing";
      EXPECT_EQ(drawn(note.get()), expected) << "allocation " << k;
      note.release();
      EXPECT_EQ(odrxLiveBlockCount(), before) << "allocation " << k << " left a block";
    }
    EXPECT_TRUE(sawFailure);
  }
}

}  // namespace
