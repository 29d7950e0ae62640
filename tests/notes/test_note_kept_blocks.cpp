// Where notes keep their drawings: the kept drawings of notes in a drawing share big blocks of
// the platform heap, cut in the order the notes draw. These tests cover what sharing could get
// wrong: drawings kept across the edges of shared blocks hand over what a fresh draw gives,
// blocks go back to the heap once the last drawing in them goes (whatever order the drawings
// are replaced in), a drawing too big to share has a block of its own, notes outside a drawing
// (moved copies, drawn once and dropped) leave no block held, and a heap without room for a
// new block draws nothing, keeps nothing, and draws in full next time.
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
// in turn, in a drawing of their own; each is drawn, drawn again from what it kept, and
// compared with a fresh drawing. Their drawings are then replaced (each note changed and drawn
// again) in an order that empties blocks from the middle first; the heap ends where it
// started once the drawing goes.
TEST_F(NoteKeptBlocksTest, ManyNotesKeepDrawingsThatAreFreshDrawingsAndGiveEveryBlockBack) {
  const long before = odrxLiveBlockCount();
  {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    const std::vector<NoteSample> rows = noteSamplesWithGeometry();
    ASSERT_FALSE(rows.empty());
    const int n = 3000;
    std::vector<OdDbObjectId> notes;
    std::vector<std::string> first;
    notes.reserve(n);
    first.reserve(n);
    for (int i = 0; i < n; ++i) {
      OdDbEntityPtr p = rows[static_cast<size_t>(i) % rows.size()].make();
      ASSERT_FALSE(p.isNull());
      notes.push_back(pDb->addEntity(p.get()));
      ASSERT_FALSE(notes.back().isNull());
      first.push_back(drawn(p.get()));
    }
    const auto drawnNow = [&](int i) {
      return drawn(OdDbEntity::cast(notes[static_cast<size_t>(i)].openObject().get()).get());
    };
    // Every kept drawing, wherever in a block it lies, hands over what was drawn first.
    for (int i = 0; i < n; ++i) ASSERT_EQ(drawnNow(i), first[i]) << "note " << i;
    // Replaced from the middle outwards, every third first: blocks empty out of order.
    for (int step : {3, 1})
      for (int i = n / 2; i < n + n / 2; ++i) {
        const int k = i % n;
        if (k % step != 0 || (step == 1 && k % 3 == 0)) continue;
        { OdDbObjectPtr pWrite = notes[static_cast<size_t>(k)].openObject(OdDb::kForWrite); }
        ASSERT_EQ(drawnNow(k), first[k]) << "note " << k;
      }
    for (int i = 0; i < n; ++i) ASSERT_EQ(drawnNow(i), first[i]) << "note " << i;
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
// side of it, all in a drawing: each draws again as it drew first, and all blocks go back.
TEST_F(NoteKeptBlocksTest, ADrawingTooBigToShareKeepsABlockOfItsOwn) {
  const long before = odrxLiveBlockCount();
  {
    OdDbDatabasePtr pDb = OdDbDatabase::createObject();
    const std::vector<NoteSample> rows = noteSamplesWithGeometry();
    OdDbEntityPtr small1 = rows[0].make();
    OdDbEntityPtr big = longStroke(40000);
    OdDbEntityPtr small2 = rows[rows.size() - 1].make();
    for (OdDbEntity* p : {small1.get(), big.get(), small2.get()})
      ASSERT_FALSE(pDb->addEntity(p).isNull());
    const std::string a = drawn(small1.get()), b = drawn(big.get()), c = drawn(small2.get());
    EXPECT_GT(b.size(), 40000u) << "the stroke did not draw its points";
    EXPECT_EQ(drawn(small1.get()), a);
    EXPECT_EQ(drawn(big.get()), b);
    EXPECT_EQ(drawn(small2.get()), c);
    { OdDbObjectPtr pWrite = big->objectId().openObject(OdDb::kForWrite); }
    EXPECT_EQ(drawn(big.get()), b);
    EXPECT_EQ(drawn(small1.get()), a);
    EXPECT_EQ(drawn(small2.get()), c);
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

// Notes outside a drawing, such as the grip engine's moved copy made at every mouse move, are
// drawn once and dropped by the thousand, while now and then a note of the drawing changes and
// keeps a new drawing. The copies' drawings must not fill the shared blocks: each change would
// otherwise leave a block of dead copies held by one lasting drawing.
TEST_F(NoteKeptBlocksTest, NotesOutsideADrawingHoldNoSharedBlock) {
  const std::vector<NoteSample> rows = noteSamplesWithGeometry();
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  std::vector<OdDbObjectId> lasting;
  for (int i = 0; i < 40; ++i) {
    OdDbEntityPtr p = rows[static_cast<size_t>(i) % rows.size()].make();
    lasting.push_back(pDb->addEntity(p.get()));
    drawn(p.get());
  }
  const long before = odrxLiveBlockCount();
  for (size_t i = 0; i < lasting.size(); ++i) {
    for (int c = 0; c < 300; ++c) {
      OdDbEntityPtr copy = rows[static_cast<size_t>(c) % rows.size()].make();
      drawn(copy.get());
      drawn(copy.get());
    }
    { OdDbObjectPtr pWrite = lasting[i].openObject(OdDb::kForWrite); }
    drawn(OdDbEntity::cast(lasting[i].openObject().get()).get());
  }
  // The lasting notes' new drawings (a few tens of kilobytes) fit one new block at most.
  EXPECT_LE(odrxLiveBlockCount(), before + 1);
}

// With no drawing kept anywhere, a note's first draw in a drawing needs a new shared block:
// when the heap refuses it, the draw reports a full heap, hands nothing to the context, keeps
// nothing and leaves no block; once the heap has room the note draws as before.
TEST_F(NoteKeptBlocksTest, AHeapWithoutRoomForANewBlockDrawsNothingAndKeepsNothing) {
  const std::vector<NoteSample> rows = noteSamplesWithGeometry();
  for (const NoteSample& row : rows) {
    SCOPED_TRACE(row.className);
    std::string expected;
    {
      OdDbDatabasePtr pDb = OdDbDatabase::createObject();
      OdDbEntityPtr reference = row.make();
      ASSERT_FALSE(pDb->addEntity(reference.get()).isNull());
      expected = drawn(reference.get());
    }  // no kept drawing is left: the next one needs a new block
    // Walk the draw's allocations until one is the new block (the last one a draw makes),
    // each time with a new note in a new drawing, whose blocks go with them.
    bool sawFailure = false;
    for (long k = 1; k < 10000; ++k) {
      const long before = odrxLiveBlockCount();
      bool failed = false;
      {
        OdDbDatabasePtr pDb = OdDbDatabase::createObject();
        OdDbEntityPtr note = row.make();
        ASSERT_FALSE(pDb->addEntity(note.get()).isNull());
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
        failed = odrxAllocationFailed();
        odrxFailNthAllocation(0);
        if (!failed) {
          EXPECT_EQ(rec.describe(), expected);
        } else {
          sawFailure = true;
          EXPECT_TRUE(threw) << "allocation " << k << " failed unreported";
          EXPECT_TRUE(rec.empty()) << "allocation " << k << ": the context got part of a drawing";
          EXPECT_EQ(drawn(note.get()), expected) << "allocation " << k;
        }
      }
      EXPECT_EQ(odrxLiveBlockCount(), before) << "allocation " << k << " left a block";
      if (!failed) break;  // the draw made fewer than k allocations
    }
    EXPECT_TRUE(sawFailure);
  }
}

}  // namespace
