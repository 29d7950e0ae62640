// The interaction record, the grip-drag message filter against the host's pick-first set, and
// the rotation-grip recording that the note classes call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DbCircle.h"
#include "DbFiler.h"
#include "DbLayerTableRecord.h"
#include "DbObjectId.h"
#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "NoteRxFamily.h"
#include "VQNoteBase.h"
#include "host_fixture.h"

// Outside the anonymous namespace: the class family defines members a test does not call.
namespace filter_test {

// A transformable note with one point: grip 0 moves it, grip 1 turns it about the world origin
// to the angle of the offset, recording the rotation as the note classes do.
class FilterTestNote : public VQNoteBase {
 public:
  VQNOTE_DECLARE_MEMBERS(FilterTestNote);
  FilterTestNote() = default;

  OdGePoint3d point() const {
    assertReadEnabled();
    return m_point;
  }
  void setPoint(const OdGePoint3d& p) {
    assertWriteEnabled();
    m_point = p;
  }
  int transforms() const { return m_transforms; }

  // The base fields come first and then the point, the same order in which dwgOutFields writes
  // them. Changing one side alone would make the point be read from the wrong place in the stream.
  // The transform counter is not filed.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override {
    const OdResult res = VQNoteBase::dwgInFields(pFiler);
    if (res != eOk) return res;
    m_point = pFiler->rdPoint3d();
    return pFiler->filerStatus();
  }
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override {
    const OdResult res = VQNoteBase::dwgOutFields(pFiler);
    if (res != eOk) return res;
    pFiler->wrPoint3d(m_point);
    return pFiler->filerStatus();
  }
  // Counts the calls besides moving the point; the rotation grip also comes through here.
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override {
    assertWriteEnabled();
    m_point.transformBy(xfm);
    ++m_transforms;
    return eOk;
  }
  OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double, int, const OdGeVector3d&,
                            int) const override {
    assertReadEnabled();
    AppendNoteGrip(grips, 0, m_point);
    // The second grip sits 20 units to the right of the point. Its number, 1, is what
    // subMoveGripPointsAt later receives as the grip's data.
    AppendNoteGrip(grips, 1, m_point + OdGeVector3d(20, 0, 0), kNoteGlyphCircle);
    return eOk;
  }
  OdResult subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                               int) override {
    assertWriteEnabled();
    for (void* appData : grips) {
      // The grip number travels inside the pointer value itself; nothing is dereferenced.
      const OdIntPtr number = reinterpret_cast<OdIntPtr>(appData);
      if (number == 0) {
        m_point += offset;
      } else if (number == 1) {
        // The offset is read as a direction, not a distance: an offset of (0, 1, 0) means 90
        // degrees counterclockwise from the x axis, whatever its length.
        const double angle = OdGeVector3d::kXAxis.angleTo(offset, OdGeVector3d::kZAxis);
        OdGeMatrix3d rotation;
        rotation.setToRotation(angle, OdGeVector3d::kZAxis, OdGePoint3d(0, 0, 0));
        // Records the same matrix that is applied on the next line, so the message filter can
        // later repeat the turn on the database note.
        NoteRecordRotationGrip(this, rotation);
        subTransformBy(rotation);
      }
    }
    return eOk;
  }

 private:
  OdGePoint3d m_point;
  int m_transforms = 0;
};

VQNOTE_DEFINE_MEMBERS(FilterTestNote, VQNoteBase, 2)

}  // namespace filter_test

namespace {

using filter_test::FilterTestNote;
const double kPi = 3.14159265358979323846;

// Turns about the world z axis at the origin, so 90 degrees takes (10, 0, 0) to (0, 10, 0). Most
// expected points below follow from this.
OdGeMatrix3d rotationDegrees(double degrees) {
  OdGeMatrix3d m;
  m.setToRotation(degrees * kPi / 180.0, OdGeVector3d::kZAxis, OdGePoint3d(0, 0, 0));
  return m;
}

class FilterTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Has to be read before rxInit, which may register the base class too; TearDown unregisters
    // the base only when it was not registered beforehand.
    m_registeredBase = VQNoteBase::desc() == nullptr;
    FilterTestNote::rxInit();
    odrxBuildClassHierarchy();
    // The record is a global that outlives a test, so it is reset here and again in TearDown to
    // keep one test's pending rotation out of the next.
    g_stuMsgCallbackData = SMsgFilterCallbackData();
  }
  void TearDown() override {
    g_stuMsgCallbackData = SMsgFilterCallbackData();
    db.release();
    HostFixture::TearDown();
    FilterTestNote::rxUninit();
    if (m_registeredBase) VQNoteBase::rxUninit();
  }

  // A note at (10, 0, 0) with the given id, added to model space.
  OdDbObjectId addNote(const OdString& noteId, const OdGePoint3d& p = OdGePoint3d(10, 0, 0)) {
    OdSmartPtr<FilterTestNote> pNote = FilterTestNote::createObject();
    pNote->SetID(noteId);
    pNote->setPoint(p);
    return db->addEntity(pNote.get(), db->getModelSpaceId());
  }
  OdDbObjectId addCircle() {
    OdDbCirclePtr pCircle = OdDbCircle::createObject();
    pCircle->setCenter(OdGePoint3d(0, 0, 0));
    pCircle->setRadius(1.0);
    return db->addEntity(pCircle.get(), db->getModelSpaceId());
  }
  OdGePoint3d pointOf(const OdDbObjectId& id) {
    // The second argument lets an erased object be opened as well, which the search test needs to
    // read the point of its erased note. If the open fails, the origin is returned together with a
    // test failure.
    OdSmartPtr<FilterTestNote> pNote = FilterTestNote::cast(id.openObject(OdDb::kForRead, true));
    EXPECT_FALSE(pNote.isNull());
    return pNote.isNull() ? OdGePoint3d() : pNote->point();
  }
  void selectFirst(std::initializer_list<OdDbObjectId> ids) {
    OdArray<OdDbObjectId> set;
    // The order of the list is kept, and some tests depend on it because the filter turns the
    // first match in the set.
    for (const OdDbObjectId& id : ids) set.append(id);
    vqHostSetPickFirst(set);
  }
  // A rotation-grip move as a copy of a database note would record it.
  void recordPending(const OdString& noteId, double degrees) {
    // Writes the fields directly, so the filter tests do not depend on NoteRecordRotationGrip
    // working.
    g_stuMsgCallbackData.gripPending = true;
    g_stuMsgCallbackData.gripNoteID = noteId;
    g_stuMsgCallbackData.gripMatrix = rotationDegrees(degrees);
  }
  MSG buttonUp() { return vqHostMouseMessage(WM_LBUTTONUP, 100, 100); }

  bool m_registeredBase = false;
};

bool near(const OdGePoint3d& a, const OdGePoint3d& b) {
  // The tolerance absorbs the rounding of a quarter turn, whose cosine is not exactly zero in
  // floating point.
  return a.isEqualTo(b, OdGeTol(1e-9));
}

// ---- the record -----------------------------------------------------------------------

TEST(InteractionRecord, DefaultsOfEveryField) {
  // The fixture resets the global by assigning a default record, so these values are also the
  // state in which its tests begin.
  SMsgFilterCallbackData r;
  EXPECT_FALSE(r.gripPending);
  EXPECT_TRUE(r.gripMatrix.isEqualTo(OdGeMatrix3d::kIdentity));
  EXPECT_TRUE(r.gripNoteID.isEmpty());
  EXPECT_EQ(r.hostValue0, 0);
  EXPECT_EQ(r.hostValue1, 0);
  EXPECT_FALSE(r.leftButtonDown);
  EXPECT_EQ(r.hostFlag, 0);
  EXPECT_FALSE(r.keepCursor);
  EXPECT_EQ(r.hostValue2, -1);
  EXPECT_FALSE(r.noteSelectMode);
  EXPECT_FALSE(r.hideNotes);
  EXPECT_EQ(r.hostValue3, 0);
}

// The values differ from the defaults checked above, so a field that a copy leaves out shows up as
// a difference.
SMsgFilterCallbackData filledRecord() {
  SMsgFilterCallbackData r;
  r.gripPending = true;
  r.gripMatrix = rotationDegrees(30);
  r.gripNoteID = L"note-7";
  r.hostValue0 = 11;
  r.hostValue1 = -12;
  r.leftButtonDown = true;
  // Gives the elements 0x1100 to 0x1107, all different, so a copy that repeats or swaps elements
  // is noticed too.
  for (int i = 0; i < 8; ++i) r.hostBlock[i] = static_cast<OdUInt16>(0x1100 + i);
  r.hostFlag = 0xA5;
  r.keepCursor = true;
  for (int i = 0; i < 4; ++i) r.hostValues[i] = 1000 * (i + 1);
  r.hostValue2 = 42;
  r.noteSelectMode = true;
  r.hideNotes = true;
  r.hostValue3 = 99;
  return r;
}

// Compares member by member so that a failure names the field. A field added to the record needs a
// line here and a value in filledRecord, or the copy test will not cover it.
void expectSameRecord(const SMsgFilterCallbackData& a, const SMsgFilterCallbackData& b) {
  EXPECT_EQ(a.gripPending, b.gripPending);
  EXPECT_TRUE(a.gripMatrix.isEqualTo(b.gripMatrix));
  EXPECT_EQ(a.gripNoteID, b.gripNoteID);
  EXPECT_EQ(a.hostValue0, b.hostValue0);
  EXPECT_EQ(a.hostValue1, b.hostValue1);
  EXPECT_EQ(a.leftButtonDown, b.leftButtonDown);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.hostBlock[i], b.hostBlock[i]) << i;
  EXPECT_EQ(a.hostFlag, b.hostFlag);
  EXPECT_EQ(a.keepCursor, b.keepCursor);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.hostValues[i], b.hostValues[i]) << i;
  EXPECT_EQ(a.hostValue2, b.hostValue2);
  EXPECT_EQ(a.noteSelectMode, b.noteSelectMode);
  EXPECT_EQ(a.hideNotes, b.hideNotes);
  EXPECT_EQ(a.hostValue3, b.hostValue3);
}

TEST(InteractionRecord, CopyAndMoveAreTheSameMemberwiseCopy) {
  const SMsgFilterCallbackData source = filledRecord();

  SMsgFilterCallbackData copied(source);
  expectSameRecord(copied, source);

  SMsgFilterCallbackData assigned;
  assigned = source;
  expectSameRecord(assigned, source);

  // A separate record is moved from, so that source stays intact as the reference for both sides
  // of the move.
  SMsgFilterCallbackData movedFrom = filledRecord();
  SMsgFilterCallbackData moved(std::move(movedFrom));
  expectSameRecord(moved, source);
  expectSameRecord(movedFrom, source);  // a move copies: the source keeps its text

  SMsgFilterCallbackData moveAssigned;
  SMsgFilterCallbackData movedFrom2 = filledRecord();
  moveAssigned = std::move(movedFrom2);
  expectSameRecord(moveAssigned, source);
  EXPECT_EQ(movedFrom2.gripNoteID, OdString(L"note-7"));

  // The copy owns its own text.
  copied.gripNoteID = L"other";
  EXPECT_EQ(source.gripNoteID, OdString(L"note-7"));
}

TEST(InteractionRecord, FlagReadersReadTheGlobalRecord) {
  // This test runs without the fixture, so it has to save the shared record and put it back
  // itself.
  const SMsgFilterCallbackData saved = g_stuMsgCallbackData;
  struct Case {
    bool selectMode;
    bool hide;
  };
  // The two mixed cases matter most: readers that returned each other's flag would still pass when
  // both flags are equal.
  for (const Case& c :
       {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    g_stuMsgCallbackData.noteSelectMode = c.selectMode;
    g_stuMsgCallbackData.hideNotes = c.hide;
    EXPECT_EQ(IM_IsNoteSelectMode(), c.selectMode);
    EXPECT_EQ(IM_IsHideNotes(), c.hide);
  }
  g_stuMsgCallbackData = saved;
}

// ---- recording a rotation-grip move ----------------------------------------------------

TEST_F(FilterTest, RotationOfACopyIsMarkedPending) {
  OdSmartPtr<FilterTestNote> pCopy = FilterTestNote::createObject();
  pCopy->SetID(L"copy-1");
  // A null object id is what sets a copy apart from a note that lives in the database, and the
  // pending flag depends on it.
  ASSERT_TRUE(pCopy->objectId().isNull());
  NoteRecordRotationGrip(pCopy.get(), rotationDegrees(45));
  EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"copy-1"));
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(rotationDegrees(45)));
}

TEST_F(FilterTest, RotationOfADatabaseNoteLeavesThePendingFlagAsItWas) {
  const OdDbObjectId id = addNote(L"resident");
  // Both starting values are tried, because "left as it was" cannot be told from "set to false" by
  // starting from false alone.
  for (bool pendingBefore : {false, true}) {
    g_stuMsgCallbackData = SMsgFilterCallbackData();
    g_stuMsgCallbackData.gripPending = pendingBefore;
    {
      // The inner block closes the note again before the record is looked at.
      OdSmartPtr<FilterTestNote> pNote = FilterTestNote::cast(id.openObject(OdDb::kForWrite));
      ASSERT_FALSE(pNote.isNull());
      NoteRecordRotationGrip(pNote.get(), rotationDegrees(10));
    }
    EXPECT_EQ(g_stuMsgCallbackData.gripPending, pendingBefore);
    // The id and the matrix are recorded for a database note as well; it is just the pending flag
    // that stays out of it.
    EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"resident"));
    EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(rotationDegrees(10)));
  }
}

TEST_F(FilterTest, EveryRotationMoveOverwritesTheLastOne) {
  OdSmartPtr<FilterTestNote> a = FilterTestNote::createObject();
  OdSmartPtr<FilterTestNote> b = FilterTestNote::createObject();
  a->SetID(L"a");
  b->SetID(L"b");
  NoteRecordRotationGrip(a.get(), rotationDegrees(10));
  NoteRecordRotationGrip(b.get(), rotationDegrees(20));
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"b"));
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(rotationDegrees(20)));
  // A null note must leave the record of the previous move whole, neither clearing it nor storing
  // the 30 degree matrix.
  NoteRecordRotationGrip(nullptr, rotationDegrees(30));  // no note: nothing changes
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"b"));
  EXPECT_TRUE(g_stuMsgCallbackData.gripMatrix.isEqualTo(rotationDegrees(20)));
}

// ---- the filter's message table ---------------------------------------------------------

TEST_F(FilterTest, LeftButtonDownCancelsAPendingRotation) {
  recordPending(L"n", 90);
  MSG msg = vqHostMouseMessage(WM_LBUTTONDOWN, 5, 6);
  const MSG before = msg;
  // Returns 0 although the record changes; the message itself must come through unaltered, as the
  // checks below compare it with the copy taken before.
  EXPECT_EQ(NoteMsgFilter(&msg), 0);
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_TRUE(g_stuMsgCallbackData.leftButtonDown);
  EXPECT_EQ(msg.message, before.message);
  EXPECT_EQ(msg.wParam, before.wParam);
  EXPECT_EQ(msg.lParam, before.lParam);
}

TEST_F(FilterTest, ButtonUpWithoutAPendingRotationPassesUnchanged) {
  const OdDbObjectId id = addNote(L"n");
  selectFirst({id});
  g_stuMsgCallbackData.leftButtonDown = true;
  // The id matches a selected note and the matrix holds a real turn, so everything but the pending
  // flag is in place. The note staying put shows that the flag alone decides.
  g_stuMsgCallbackData.gripNoteID = L"n";
  g_stuMsgCallbackData.gripMatrix = rotationDegrees(90);
  // The two counters reveal a new selection or a graphics update even when the final state looks
  // the same.
  const unsigned generation = vqHostPickFirstGeneration();
  const int updates = vqHostGraphicsUpdateCount();

  MSG msg = buttonUp();
  const MSG before = msg;
  EXPECT_EQ(NoteMsgFilter(&msg), 0);
  EXPECT_FALSE(g_stuMsgCallbackData.leftButtonDown);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(msg.wParam, before.wParam);
  EXPECT_EQ(msg.lParam, before.lParam);
  EXPECT_TRUE(near(pointOf(id), OdGePoint3d(10, 0, 0)));
  EXPECT_EQ(vqHostPickFirstGeneration(), generation);
  EXPECT_EQ(vqHostGraphicsUpdateCount(), updates);
}

TEST_F(FilterTest, ButtonUpAppliesThePendingRotationToTheMatchingNote) {
  // Placed at the spot where the target will land. If this note were turned as well it would move
  // to (-10, 0, 0), so the check further down still tells the difference.
  const OdDbObjectId other = addNote(L"other", OdGePoint3d(0, 10, 0));
  const OdDbObjectId target = addNote(L"target");
  selectFirst({other, target});
  recordPending(L"target", 90);
  const int updates = vqHostGraphicsUpdateCount();
  const int sets = vqHostLiveSelectionSets();

  MSG msg = buttonUp();
  EXPECT_EQ(NoteMsgFilter(&msg), 0);
  // The button release is rewritten into an Escape character, 27, so the host cancels its own grip
  // edit instead of finishing it.
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(27));
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  EXPECT_FALSE(g_stuMsgCallbackData.leftButtonDown);

  EXPECT_TRUE(near(pointOf(target), OdGePoint3d(0, 10, 0)));
  EXPECT_TRUE(near(pointOf(other), OdGePoint3d(0, 10, 0)));  // untouched
  EXPECT_EQ(vqHostGraphicsUpdateCount(), updates + 1);
  EXPECT_EQ(vqHostLiveSelectionSets(), sets);  // the fetched set was freed
  // The pick-first set must hold the same notes in the same order afterwards, so the user's
  // selection survives the turn.
  const OdArray<OdDbObjectId> selected = vqHostPickFirst();
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0], other);
  EXPECT_EQ(selected[1], target);
}

TEST_F(FilterTest, APendingRotationIsAppliedAtMostOnce) {
  const OdDbObjectId id = addNote(L"n");
  selectFirst({id});
  recordPending(L"n", 90);
  MSG first = buttonUp();
  NoteMsgFilter(&first);
  MSG second = buttonUp();
  // The first release cleared the pending flag, so this one passes as an ordinary button release.
  NoteMsgFilter(&second);
  EXPECT_EQ(second.message, static_cast<UINT>(WM_LBUTTONUP));
  // A second turn would have put the point at (-10, 0, 0).
  EXPECT_TRUE(near(pointOf(id), OdGePoint3d(0, 10, 0)));  // one quarter turn, not two
}

TEST_F(FilterTest, ButtonUpWithAnEmptyPickFirstSetStillBecomesEscape) {
  const OdDbObjectId id = addNote(L"n");
  selectFirst({});
  recordPending(L"n", 90);
  const unsigned generation = vqHostPickFirstGeneration();
  const int updates = vqHostGraphicsUpdateCount();
  const int sets = vqHostLiveSelectionSets();

  MSG msg = buttonUp();
  EXPECT_EQ(NoteMsgFilter(&msg), 0);
  // The Escape does not depend on finding a note: a pending rotation is enough to rewrite the
  // message.
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_FALSE(g_stuMsgCallbackData.gripPending);
  // The note with the recorded id exists in the database but is not selected, so it is not turned.
  // The search covers the pick-first set, not the drawing.
  EXPECT_TRUE(near(pointOf(id), OdGePoint3d(10, 0, 0)));
  EXPECT_EQ(vqHostGraphicsUpdateCount(), updates + 1);
  EXPECT_GT(vqHostPickFirstGeneration(), generation);  // the (empty) set was selected again
  EXPECT_EQ(vqHostLiveSelectionSets(), sets);
  EXPECT_TRUE(vqHostPickFirst().isEmpty());
}

TEST_F(FilterTest, OnlyTheFirstOfTwoNotesWithTheSameIdIsTurned) {
  const OdDbObjectId first = addNote(L"twin", OdGePoint3d(10, 0, 0));
  const OdDbObjectId second = addNote(L"twin", OdGePoint3d(20, 0, 0));
  // Set order, not database order, decides.
  selectFirst({second, first});
  recordPending(L"twin", 90);
  MSG msg = buttonUp();
  NoteMsgFilter(&msg);
  // Its (20, 0, 0) becomes (0, 20, 0) because it is first in the set, although it was added to the
  // database second.
  EXPECT_TRUE(near(pointOf(second), OdGePoint3d(0, 20, 0)));
  EXPECT_TRUE(near(pointOf(first), OdGePoint3d(10, 0, 0)));
}

TEST_F(FilterTest, SearchSkipsWhatIsNotAMatchingLiveNote) {
  struct Case {
    const char* name;
    // Erases the earlier of the two "Note-A" notes before it is selected, so the search meets an
    // erased match ahead of a live one.
    bool eraseFirstTwin;
    const OdChar* recordedId;
    bool expectTurned;
  };
  const Case cases[] = {{"circle_and_other_id_skipped", false, L"Note-A", true},
                        {"ids_compare_case_sensitively", false, L"note-a", false},
                        {"ids_compare_the_whole_text", false, L"Note-", false},
                        {"erased_note_skipped", true, L"Note-A", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Notes turned or erased in one case must not carry over to the next.
    db = resetHostForTest();
    const OdDbObjectId circle = addCircle();
    const OdDbObjectId otherId = addNote(L"Note-B", OdGePoint3d(5, 0, 0));
    const OdDbObjectId erasedTwin = addNote(L"Note-A", OdGePoint3d(7, 0, 0));
    const OdDbObjectId target = addNote(L"Note-A", OdGePoint3d(10, 0, 0));
    if (c.eraseFirstTwin) {
      OdDbObjectPtr pObj = erasedTwin.openObject(OdDb::kForWrite);
      ASSERT_FALSE(pObj.isNull());
      ASSERT_EQ(pObj->erase(), eOk);
    }
    // The order makes the search pass a circle, a note with another id and possibly an erased
    // match before it reaches the target.
    selectFirst({circle, otherId, erasedTwin, target});
    g_stuMsgCallbackData = SMsgFilterCallbackData();
    recordPending(c.recordedId, 90);

    MSG msg = buttonUp();
    EXPECT_EQ(NoteMsgFilter(&msg), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
    // Holds in all the cases: a note with a different id stays where it is, even where nothing
    // else matches.
    EXPECT_TRUE(near(pointOf(otherId), OdGePoint3d(5, 0, 0)));
    // Tested before expectTurned, which is also true for the erased case but would expect the
    // first twin to move. Here the live target turns instead, from (10, 0, 0) to (0, 10, 0).
    if (c.eraseFirstTwin) {
      EXPECT_TRUE(near(pointOf(erasedTwin), OdGePoint3d(7, 0, 0)));
      EXPECT_TRUE(near(pointOf(target), OdGePoint3d(0, 10, 0)));
    } else if (c.expectTurned) {
      EXPECT_TRUE(near(pointOf(erasedTwin), OdGePoint3d(0, 7, 0)));  // the first "Note-A"
      EXPECT_TRUE(near(pointOf(target), OdGePoint3d(10, 0, 0)));
    } else {
      // "note-a" and "Note-" match neither twin, so both stay, though the message has still become
      // a character message.
      EXPECT_TRUE(near(pointOf(erasedTwin), OdGePoint3d(7, 0, 0)));
      EXPECT_TRUE(near(pointOf(target), OdGePoint3d(10, 0, 0)));
    }
  }
}

TEST_F(FilterTest, NoteOnALockedLayerIsTurnedAsWell) {
  // The host's own grip edit has already been cancelled by the Escape, so a note that the
  // user could grip must take the rotation, locked layer or not.
  const OdDbObjectId layer = db->addLayer(L"Locked notes");
  ASSERT_FALSE(layer.isNull());
  const OdDbObjectId id = addNote(L"n");
  {
    OdDbEntityPtr pNote = OdDbEntity::cast(id.openObject(OdDb::kForWrite));
    ASSERT_FALSE(pNote.isNull());
    // The note is moved to the layer before the lock is set, since afterwards it could no longer
    // be opened for writing in the ordinary way.
    ASSERT_EQ(pNote->setLayer(L"Locked notes"), eOk);
    OdDbObjectPtr pLayer = layer.openObject(OdDb::kForWrite);
    ASSERT_FALSE(pLayer.isNull());
    static_cast<OdDbLayerTableRecord*>(pLayer.get())->setIsLocked(true);
  }
  // Proves that the lock really blocks a plain open for writing. Without this, the turn below
  // would say nothing about locked layers.
  ASSERT_TRUE(id.openObject(OdDb::kForWrite).isNull()) << "the layer is locked";
  selectFirst({id});
  recordPending(L"n", 90);

  MSG msg = buttonUp();
  EXPECT_EQ(NoteMsgFilter(&msg), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  EXPECT_TRUE(near(pointOf(id), OdGePoint3d(0, 10, 0)));
}

TEST_F(FilterTest, ButtonDownBetweenDragAndReleaseCancelsTheRotation) {
  const OdDbObjectId id = addNote(L"n");
  selectFirst({id});
  recordPending(L"n", 90);
  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, 1, 1);
  NoteMsgFilter(&down);
  MSG up = buttonUp();
  EXPECT_EQ(NoteMsgFilter(&up), 0);
  // The button press dropped the pending rotation, so the release stays a release and no Escape is
  // sent.
  EXPECT_EQ(up.message, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_TRUE(near(pointOf(id), OdGePoint3d(10, 0, 0)));
}

TEST_F(FilterTest, SetCursorTable) {
  const HWND drawing = vqHostDrawingWindow();
  // Its address serves as a window handle that differs from the drawing window; the variable's
  // value is not used.
  int otherWindow = 0;
  struct Case {
    const char* name;
    HWND window;
    bool keepCursor;
    int expected;
  };
  // The result is 1 only when both conditions hold: the message is for the drawing window and
  // keepCursor is set. Each of the other rows breaks one of the two.
  const Case cases[] = {{"drawing_window_kept", drawing, true, 1},
                        {"drawing_window_not_kept", drawing, false, 0},
                        {"other_window_kept", &otherWindow, true, 0},
                        {"no_window", nullptr, true, 0}};
  for (const Case& c : cases) {
    g_stuMsgCallbackData.keepCursor = c.keepCursor;
    MSG msg = vqHostMouseMessage(WM_SETCURSOR, 0, 0);
    msg.hwnd = c.window;
    EXPECT_EQ(NoteMsgFilter(&msg), c.expected) << c.name;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_SETCURSOR)) << c.name;
  }
}

TEST_F(FilterTest, OtherMessagesPassUntouched) {
  const OdDbObjectId id = addNote(L"n");
  selectFirst({id});
  // The pending turn and both flags are set up first, so a message that wrongly triggered or
  // cleared any of them would show in the checks after the loop.
  recordPending(L"n", 90);
  g_stuMsgCallbackData.leftButtonDown = true;
  g_stuMsgCallbackData.keepCursor = true;
  // Includes WM_CHAR, the type the filter itself produces, which must pass through without setting
  // off the turn.
  const UINT messages[] = {WM_MOUSEMOVE, WM_CHAR, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_KEYDOWN};
  for (UINT m : messages) {
    MSG msg = vqHostMouseMessage(m, 3, 4);
    const MSG before = msg;
    EXPECT_EQ(NoteMsgFilter(&msg), 0) << m;
    EXPECT_EQ(msg.message, before.message) << m;
    EXPECT_EQ(msg.wParam, before.wParam) << m;
    EXPECT_EQ(msg.lParam, before.lParam) << m;
  }
  EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  EXPECT_TRUE(g_stuMsgCallbackData.leftButtonDown);
  EXPECT_TRUE(near(pointOf(id), OdGePoint3d(10, 0, 0)));
  // A null message is accepted and gives 0, even while a rotation is pending.
  EXPECT_EQ(NoteMsgFilter(nullptr), 0);
}

// ---- a whole rotation-grip drag through the host's message loop --------------------------

TEST_F(FilterTest, RotationDragOfACopyTurnsTheDatabaseNoteOnRelease) {
  const OdDbObjectId id = addNote(L"drag-me");
  selectFirst({id});
  ASSERT_EQ(yxedRegisterFilterWinMsg(NoteMsgFilter), RTNORM);
  std::vector<MSG> seenByHost;
  // Collects what reaches the host after the filter has run, so a rewritten message shows up here
  // in its new form.
  const int handler = vqHostAddMessageHandler([&](const MSG& m) { seenByHost.push_back(m); });

  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, 420, 300);
  // The press has to come before the drag moves, because it cancels whatever rotation is pending.
  EXPECT_FALSE(vqHostPumpMessage(down));

  // The host drags a fresh copy at every move; each records the whole rotation so far.
  for (double degrees : {30.0, 60.0, 90.0}) {
    OdSmartPtr<FilterTestNote> pCopy;
    {
      OdDbObjectPtr pDbNote = id.openObject(OdDb::kForRead);
      // Cloned while the database note is open for reading. The clone keeps the note's id text but
      // has a null object id, which makes its move count as pending.
      pCopy = FilterTestNote::cast(pDbNote->clone().get());
    }
    ASSERT_FALSE(pCopy.isNull());
    ASSERT_TRUE(pCopy->objectId().isNull());
    OdDbVoidPtrArray grips;
    // Grip number 1, packed into a pointer the way subMoveGripPointsAt unpacks it, selects the
    // rotation.
    grips.append(reinterpret_cast<void*>(static_cast<OdIntPtr>(1)));
    const double a = degrees * kPi / 180.0;
    // A unit vector at the wanted angle, which subMoveGripPointsAt turns back into that angle: 30
    // degrees gives about (0.866, 0.5).
    pCopy->moveGripPointsAt(grips, OdGeVector3d(std::cos(a), std::sin(a), 0), 0);
    EXPECT_TRUE(g_stuMsgCallbackData.gripPending);
  }
  EXPECT_EQ(g_stuMsgCallbackData.gripNoteID, OdString(L"drag-me"));
  EXPECT_TRUE(near(pointOf(id), OdGePoint3d(10, 0, 0)));  // copies only, so far

  MSG up = vqHostMouseMessage(WM_LBUTTONUP, 420, 310);
  EXPECT_FALSE(vqHostPumpMessage(up));
  ASSERT_EQ(seenByHost.size(), 2u);
  EXPECT_EQ(seenByHost[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(seenByHost[1].message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(seenByHost[1].wParam, static_cast<WPARAM>(VK_ESCAPE));
  // Each copy starts from the unturned note, so the matrices replace one another and do not add
  // up. Summing 30, 60 and 90 would give 180 degrees and (-10, 0, 0).
  EXPECT_TRUE(near(pointOf(id), OdGePoint3d(0, 10, 0)));  // the last move's 90 degrees

  // The handler holds a reference to the local vector, so it must be removed before the test
  // returns. The filter is unregistered as well, so it does not act on messages pumped by later
  // tests.
  vqHostRemoveMessageHandler(handler);
  EXPECT_EQ(yxedRemoveFilterWinMsg(NoteMsgFilter), RTNORM);
}

}  // namespace
