// VQNoteBase: defaults, accessors, the note layer, open-state checks, the version status and
// the drawable flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbFiler.h"
#include "DbHostAppServices.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "VQNoteBase.h"
#include "host_fixture.h"

namespace {

// A note whose class version a test chooses, to drive the version test of subclasses.
class VersionedNote : public VQNoteBase {
 public:
  // The version given here is what GetObjectVersion() answers, which lets the status table below
  // try versions that the base class does not have.
  explicit VersionedNote(int objectVersion) : m_objectVersion(objectVersion) {}
  int GetObjectVersion() const override { return m_objectVersion; }

 private:
  int m_objectVersion;
};

// Gives tests the fields that have no public accessor.
class ProbeNote : public VQNoteBase {
 public:
  using VQNoteBase::polylineWidth;
};

class NoteBaseTest : public HostFixture {
 protected:
  // The host comes up first; the note class is then registered before a test creates a note
  // through createObject().
  void SetUp() override {
    HostFixture::SetUp();
    VQNoteBase::rxInit();
  }
};

TEST_F(NoteBaseTest, FreshNoteHasTheDefaults) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  EXPECT_TRUE(pNote->GetID().isEmpty());
  EXPECT_EQ(pNote->GetTextColorIndex(), 0);
  EXPECT_EQ(pNote->GetHatchColorIndex(), 0);
  EXPECT_DOUBLE_EQ(pNote->GetLineWeight(), 1.3);
  EXPECT_EQ(pNote->IsDrawBackgroud(), 0);
  // The value for "no version recorded". It is also why the version status of a fresh note,
  // checked below, is unknown and not older.
  EXPECT_EQ(pNote->GetVersionInJson(), -1);
  EXPECT_TRUE(pNote->GetTextStyle().isNull());
  EXPECT_EQ(pNote->GetUserID(), 0);
  EXPECT_EQ(pNote->GetVersionStatus(), eVersionUnknown);
}

TEST_F(NoteBaseTest, PixelSizedDefaultsFollowTheZoomAtConstruction) {
  // Both sizes are pixels times units per pixel. Zoomed out to 4.0, the text size is 15 * 4 = 60.
  // The width is cut to whole pixels before it is scaled, giving 1 * 4 = 4.0; scaling 1.3 directly
  // would give 5.2.
  struct Row {
    const char* name;
    double unitsPerPixel;
    double textSize;       // 15 pixels
    double polylineWidth;  // 1.3 pixels, truncated to 1
  };
  const Row rows[] = {
      {"one unit per pixel", 1.0, 15.0, 1.0},
      {"zoomed in", 0.5, 7.5, 0.5},
      {"zoomed out", 4.0, 60.0, 4.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Must come before the note is constructed: the constructor reads the zoom, and a later change
    // of zoom is not what this test is about.
    ASSERT_TRUE(vqHostSetZoom(row.unitsPerPixel));
    // kOdRxObjAttach hands the reference that new created to the smart pointer without adding
    // another, so the note is freed at the end of each round.
    OdSmartPtr<ProbeNote> pNote(new ProbeNote, kOdRxObjAttach);
    EXPECT_DOUBLE_EQ(pNote->GetTextSize(), row.textSize);
    EXPECT_DOUBLE_EQ(pNote->polylineWidth, row.polylineWidth);
  }
}

TEST_F(NoteBaseTest, AccessorsStoreWhatTheyAreGiven) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  pNote->SetID(L"note-\x4e2d-1");
  // Needs more than 32 bits. The low 32 bits of this value are zero, so a field or accessor that
  // narrowed it would give back 0.
  pNote->SetUserID(-(1LL << 40));
  pNote->SetTextColorIndex(7);
  // The largest unsigned 16-bit value; passing through a signed 16-bit type would turn it into -1.
  pNote->SetHatchColorIndex(0xffff);
  pNote->SetTextSize(12.25);
  pNote->SetLineWeight(5.0);
  pNote->SetDrawBackgroud(2);
  pNote->SetVersionInJson(4);
  // Any non-null id will do, since the accessor is only asked to give back what it was given. Null
  // would not show a lost value, because it is the default.
  const OdDbObjectId styleId = db->getModelSpaceId();
  pNote->SetTextStyle(styleId);

  EXPECT_EQ(pNote->GetID(), OdString(L"note-\x4e2d-1"));
  EXPECT_EQ(pNote->GetUserID(), -(1LL << 40));
  EXPECT_EQ(pNote->GetTextColorIndex(), 7);
  EXPECT_EQ(pNote->GetHatchColorIndex(), 0xffff);
  EXPECT_DOUBLE_EQ(pNote->GetTextSize(), 12.25);
  EXPECT_DOUBLE_EQ(pNote->GetLineWeight(), 5.0);
  EXPECT_EQ(pNote->IsDrawBackgroud(), 2);
  EXPECT_EQ(pNote->GetVersionInJson(), 4);
  EXPECT_EQ(pNote->GetTextStyle(), styleId);
}

TEST_F(NoteBaseTest, CopiesTakeTheEntityPartAndEveryField) {
  // The fields get values that differ from their defaults, so a field that the copy skips shows
  // up. The integer color, user and version values also differ from one another, which exposes
  // most mix-ups between them.
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  pNote->SetID(L"original");
  pNote->SetUserID(99);
  pNote->SetTextColorIndex(1);
  pNote->SetHatchColorIndex(2);
  pNote->SetTextSize(3.5);
  pNote->SetLineWeight(4.5);
  pNote->SetDrawBackgroud(1);
  pNote->SetVersionInJson(4);
  pNote->SetTextStyle(db->getModelSpaceId());
  pNote->setColorIndex(5);
  // Layer "0", not the note layer that every new note (and so an unfilled copy) is on.
  ASSERT_EQ(pNote->setLayer(db->getLayerZeroId()), eOk);
  // Guards the layer check in expectSame: were the two ids equal, a copy that left out the entity
  // part would pass as well.
  ASSERT_NE(db->getLayerZeroId(), db->getLayerId(VQNOTE_LAYER_NAME));

  // Shared by both ways of copying, so that the copy constructor and the assignment operator are
  // held to the same list. A field added to the note needs a setter call above and a check here.
  auto expectSame = [&](const VQNoteBase& copy) {
    EXPECT_EQ(copy.GetID(), OdString(L"original"));
    EXPECT_EQ(copy.GetUserID(), 99);
    EXPECT_EQ(copy.GetTextColorIndex(), 1);
    EXPECT_EQ(copy.GetHatchColorIndex(), 2);
    EXPECT_DOUBLE_EQ(copy.GetTextSize(), 3.5);
    EXPECT_DOUBLE_EQ(copy.GetLineWeight(), 4.5);
    EXPECT_EQ(copy.IsDrawBackgroud(), 1);
    EXPECT_EQ(copy.GetVersionInJson(), 4);
    EXPECT_EQ(copy.GetTextStyle(), db->getModelSpaceId());
    EXPECT_EQ(copy.colorIndex(), 5);
    EXPECT_EQ(copy.layerId(), db->getLayerZeroId());
  };
  {
    SCOPED_TRACE("copy construction");
    VQNoteBasePtr pCopy(new VQNoteBase(*pNote), kOdRxObjAttach);
    expectSame(*pCopy);
    pCopy->SetID(L"changed");
    EXPECT_EQ(pNote->GetID(), OdString(L"original")) << "the text is copied by value";
  }
  {
    SCOPED_TRACE("assignment");
    // Starts as a fresh note with the defaults, so what expectSame finds in it can only have come
    // through the assignment.
    VQNoteBasePtr pOther = VQNoteBase::createObject();
    *pOther = *pNote;
    expectSame(*pOther);
  }
}

TEST_F(NoteBaseTest, SettingTheLineWeightLeavesThePolylineWidth) {
  OdSmartPtr<ProbeNote> pNote(new ProbeNote, kOdRxObjAttach);
  // Taken from the fresh note, not written as a number, because the width depends on the zoom at
  // construction. The line weight starts at 1.3 as well, but the two are separate fields and
  // setting one must not recompute the other.
  const double width = pNote->polylineWidth;
  pNote->SetLineWeight(5.0);
  EXPECT_DOUBLE_EQ(pNote->polylineWidth, width);
}

TEST_F(NoteBaseTest, NewNoteGoesOnTheNoteLayer) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  EXPECT_EQ(pNote->layer(), OdString(VQNOTE_LAYER_NAME));
  EXPECT_EQ(pNote->layerId(), db->getLayerId(VQNOTE_LAYER_NAME));
  // Pins the length of the name, so that a character lost from or added to the constant fails
  // here. The two checks above use the same constant on both sides and would not notice.
  EXPECT_EQ(OdString(VQNOTE_LAYER_NAME).getLength(), 76);
}

TEST_F(NoteBaseTest, WithoutTheNoteLayerTheNoteKeepsThePlatformsLayer) {
  OdDbDatabasePtr pBare = OdDbDatabase::createObject();
  ASSERT_FALSE(pBare->hasLayer(VQNOTE_LAYER_NAME));
  // A new note looks for its layer in the working database, so the switch has to come before
  // createObject().
  oddbHostApplicationServices()->setWorkingDatabase(pBare.get());
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  // Created under the same working database as the note, so its layer is the platform's own choice
  // there and need not be spelled out.
  OdDbEntityPtr pPlain(new OdDbEntity, kOdRxObjAttach);
  EXPECT_EQ(pNote->layer(), pPlain->layer());
  EXPECT_NE(pNote->layer(), OdString(VQNOTE_LAYER_NAME));
  // The working database was set from a raw pointer, so it has to be put back before pBare goes
  // out of scope. The checks since the switch are EXPECT, not ASSERT, so that a failed one still
  // gets here.
  oddbHostApplicationServices()->setWorkingDatabase(db.get());
}

// A note in the database that nobody has open.
class ClosedNoteTest : public NoteBaseTest {
 protected:
  // The ID is set while the creator still has the note open; after this method returns, a setter
  // on it throws.
  void SetUp() override {
    NoteBaseTest::SetUp();
    VQNoteBasePtr pNote = VQNoteBase::createObject();
    pNote->SetID(L"closed");
    noteId = db->addEntity(pNote.get(), db->getModelSpaceId());
    ASSERT_FALSE(noteId.isNull());
    note = pNote.get();
    // Dropping the creator's pointer closes the note; the database keeps it alive.
  }

  OdDbObjectId noteId;
  // A plain pointer that neither owns the note nor opens it, which is how the tests reach a closed
  // object. It is good for as long as the database holds the note.
  VQNoteBase* note = nullptr;
};

TEST_F(ClosedNoteTest, SettersNeedWriteAndGettersNeedRead) {
  ASSERT_FALSE(note->isReadEnabled());
  struct Access {
    const char* name;
    std::function<void(VQNoteBase*)> call;
    OdResult expected;
  };
  const Access accesses[] = {
      {"SetID", [](VQNoteBase* p) { p->SetID(L"x"); }, eNotOpenForWrite},
      {"SetUserID", [](VQNoteBase* p) { p->SetUserID(1); }, eNotOpenForWrite},
      {"SetTextStyle", [](VQNoteBase* p) { p->SetTextStyle(OdDbObjectId::kNull); },
       eNotOpenForWrite},
      {"SetTextColorIndex", [](VQNoteBase* p) { p->SetTextColorIndex(1); }, eNotOpenForWrite},
      {"SetHatchColorIndex", [](VQNoteBase* p) { p->SetHatchColorIndex(1); }, eNotOpenForWrite},
      {"SetTextSize", [](VQNoteBase* p) { p->SetTextSize(1.0); }, eNotOpenForWrite},
      {"SetLineWeight", [](VQNoteBase* p) { p->SetLineWeight(1.0); }, eNotOpenForWrite},
      {"SetDrawBackgroud", [](VQNoteBase* p) { p->SetDrawBackgroud(1); }, eNotOpenForWrite},
      {"GetID", [](VQNoteBase* p) { p->GetID(); }, eNotOpenForRead},
      {"GetUserID", [](VQNoteBase* p) { p->GetUserID(); }, eNotOpenForRead},
      {"GetTextStyle", [](VQNoteBase* p) { p->GetTextStyle(); }, eNotOpenForRead},
      {"GetTextColorIndex", [](VQNoteBase* p) { p->GetTextColorIndex(); }, eNotOpenForRead},
      {"GetHatchColorIndex", [](VQNoteBase* p) { p->GetHatchColorIndex(); }, eNotOpenForRead},
      {"GetTextSize", [](VQNoteBase* p) { p->GetTextSize(); }, eNotOpenForRead},
      {"GetLineWeight", [](VQNoteBase* p) { p->GetLineWeight(); }, eNotOpenForRead},
      {"IsDrawBackgroud", [](VQNoteBase* p) { p->IsDrawBackgroud(); }, eNotOpenForRead},
  };
  for (const Access& a : accesses) {
    SCOPED_TRACE(a.name);
    try {
      a.call(note);
      ADD_FAILURE() << "no open-state check";
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), a.expected);
    }
  }
}

TEST_F(ClosedNoteTest, FilingChecksTheOpenState) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(db.get());
  try {
    note->dwgOutFields(pFiler.get());
    ADD_FAILURE() << "writing a closed note";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotOpenForRead);
  }
  // The check has to come before the first write: an exception after some fields were filed would
  // leave a partial record behind.
  EXPECT_EQ(pFiler->length(), 0u);
  try {
    // The filer is still empty here, so the expected code also shows that the open state is tested
    // before anything is read.
    note->dwgInFields(pFiler.get());
    ADD_FAILURE() << "reading into a closed note";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotOpenForWrite);
  }
}

TEST_F(ClosedNoteTest, JsonVersionAndVersionStatusWorkWhenClosed) {
  EXPECT_NO_THROW(note->SetVersionInJson(3));
  EXPECT_EQ(note->GetVersionInJson(), 3);
  // Json version 3 lies below the base class's own version, hence older. The result also shows
  // that the value set on the closed note was really stored.
  EXPECT_EQ(note->GetVersionStatus(), eVersionJsonOlder);
}

TEST_F(ClosedNoteTest, OpenForReadAllowsGettersButNotSetters) {
  OdDbObjectPtr pObj = noteId.openObject(OdDb::kForRead);
  VQNoteBasePtr pNote = VQNoteBase::cast(pObj.get());
  ASSERT_FALSE(pNote.isNull());
  EXPECT_EQ(pNote->GetID(), OdString(L"closed"));
  EXPECT_THROW(pNote->SetID(L"changed"), OdError);
  // Both pointers refer to the note opened for read. Both are let go before it is opened for
  // write, since a remaining reader would stand in the way.
  pObj.release();
  pNote.release();
  OdDbObjectPtr pWrite = noteId.openObject(OdDb::kForWrite);
  VQNoteBasePtr pWritable = VQNoteBase::cast(pWrite.get());
  ASSERT_FALSE(pWritable.isNull());
  pWritable->SetID(L"changed");
  EXPECT_EQ(pWritable->GetID(), OdString(L"changed"));
}

TEST(NoteVersionStatus, Table) {
  // This is a plain TEST without the fixture, so it registers the class itself.
  VQNoteBase::rxInit();
  struct Row {
    const char* name;
    int objectVersion;  // what GetObjectVersion answers
    int versionInJson;
    EVersionStatus expected;
  };
  // The rows fix the order of the decisions. A json version of -1 or 255 is unknown, whatever the
  // object version is; next, a negative object version is an error; then the two numbers are
  // compared. So (-1, 255) is unknown and (-1, 4) is an error, while json -2 is an ordinary number
  // below 4 and counts as older.
  const Row rows[] = {
      {"no version recorded", 4, -1, eVersionUnknown},
      {"255 means no version", 4, 255, eVersionUnknown},
      {"same as the base", 4, 4, eVersionSame},
      {"json older than the base", 4, 3, eVersionJsonOlder},
      {"json newer than the base", 4, 5, eVersionJsonNewer},
      {"negative json is older", 4, -2, eVersionJsonOlder},
      {"254 is a version", 4, 254, eVersionJsonNewer},
      {"subclass, json 4 is newer", 2, 4, eVersionJsonNewer},
      {"subclass, json 2 is the same", 2, 2, eVersionSame},
      {"subclass, json 0 is older", 2, 0, eVersionJsonOlder},
      {"negative object version", -1, 4, eVersionError},
      {"unknown wins over a negative object version", -1, 255, eVersionUnknown},
      {"zero object version", 0, 0, eVersionSame},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The comparison goes through the virtual GetObjectVersion(), so a subclass of version 2 finds
    // json 4 newer although the base would call it the same.
    OdSmartPtr<VersionedNote> pNote(new VersionedNote(row.objectVersion), kOdRxObjAttach);
    pNote->SetVersionInJson(row.versionInJson);
    EXPECT_EQ(pNote->GetVersionStatus(), row.expected);
  }
}

TEST_F(NoteBaseTest, SetAttributesKeepsTheEntityFlagsAndAddsRegenDraw) {
  VQNoteBasePtr pNote = VQNoteBase::createObject();
  // The same color goes on the plain entity below, so the two differ in nothing that the traits
  // comparison at the end looks at.
  pNote->setColorIndex(3);
  OdDbEntityPtr pPlain(new OdDbEntity, kOdRxObjAttach);
  pPlain->setColorIndex(3);

  // Each entity draws into a recorder of its own; with a shared one, the traits left by the first
  // call could hide that the second set nothing.
  OdGiRecorder plainContext;
  const OdUInt32 entityFlags = pPlain->setAttributes(&plainContext.traits());
  OdGiRecorder noteContext;
  const OdUInt32 noteFlags = pNote->setAttributes(&noteContext.traits());

  // The expected flags are built from what the platform entity answers, so the test demands
  // exactly one added flag without fixing the platform's own set.
  EXPECT_EQ(noteFlags, entityFlags | OdGiDrawable::kDrawableRegenDraw);
  EXPECT_NE(noteFlags & OdGiDrawable::kDrawableIsAnEntity, 0u);
  // The entity part still fills the traits.
  EXPECT_EQ(noteContext.traits().color(), plainContext.traits().color());
}

}  // namespace
