// Every note class in saved drawings, one row of the sample table at a time: a drawing with two
// samples in model space and one in paper space goes through a saved file byte for byte; a
// newer block in one of them (any block of its record) makes that note a proxy and the
// drawing is written back unchanged; a viewer without the module sees proxies that draw their
// saved graphics, keep their bytes and can only be erased; and DXF carries only the class
// markers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiRecorder.h"
#include "VQNoteBase.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

using filing::Bytes;
using filing::entitiesOf;
using filing::findOnce;
using filing::fixCrc;

class NoteDrawingFileTest : public NoteFixture, public ::testing::WithParamInterface<NoteSample> {
 protected:
  // The row's sample in model space, a second one with another id after it, and a third in
  // paper space.
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(odrxFindClass(OdString(GetParam().className)), nullptr);
    // The other two differ from the sample in the first letter of the id only, so that their
    // blocks start where the sample's do.
    const OdChar firsts[3] = {0, L'2', L'P'};
    for (int i = 0; i < 3; ++i) {
      OdDbEntityPtr pNote = GetParam().make();
      VQNoteBase* pBase = VQNoteBase::cast(pNote.get()).get();
      ASSERT_NE(pBase, nullptr);
      if (firsts[i]) {
        OdString id = pBase->GetID();
        id.setAt(0, firsts[i]);
        pBase->SetID(id);
      }
      grips[i] = gripPositions(pNote.get());
      notes[i] = add(pNote.get(), i == 2 ? db->getPaperSpaceId() : OdDbObjectId::kNull);
    }
  }

  // The record of one of the three notes as it saves now (a freehand line's polyline width
  // follows the view's zoom).
  Bytes record(int i) const {
    OdDbEntityPtr pNote = OdDbEntity::cast(notes[i].openObject().get());
    return noteRecordOf(pNote.get(), db.get());
  }

  // The three notes of a loaded drawing: model space first, then paper space.
  static std::vector<OdDbObjectId> notesOf(OdDbDatabase* pDb) {
    std::vector<OdDbObjectId> all = entitiesOf(pDb, pDb->getModelSpaceId());
    const std::vector<OdDbObjectId> paper = entitiesOf(pDb, pDb->getPaperSpaceId());
    all.insert(all.end(), paper.begin(), paper.end());
    return all;
  }

  std::string tempPath(const std::string& what) const {
    return ::testing::TempDir() + "vqnote_" + GetParam().className + "_" + what + ".vqd";
  }

  OdString className() const { return OdString(GetParam().className); }

  std::vector<OdGePoint3d> grips[3];
  OdDbObjectId notes[3];
};

INSTANTIATE_TEST_SUITE_P(Classes, NoteDrawingFileTest, ::testing::ValuesIn(noteSamples()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

TEST_P(NoteDrawingFileTest, RoundTripThroughASavedDrawingFileByteForByte) {
  const std::string path = tempPath("roundtrip");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  Bytes saved;
  ASSERT_EQ(odWriteDatabase(db.get(), saved), eOk);
  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(pLoaded.isNull());

  ASSERT_EQ(entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId()).size(), 2u);
  const std::vector<OdDbObjectId> loaded = notesOf(pLoaded.get());
  ASSERT_EQ(loaded.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    OdDbEntityPtr pNote = OdDbEntity::cast(loaded[i].openObject().get());
    ASSERT_FALSE(pNote.isNull());
    EXPECT_EQ(pNote->isA()->name(), className());
    EXPECT_EQ(pNote->layer(), OdString(kVqNoteLayerName));
    EXPECT_EQ(filing::hex(noteRecordOf(pNote.get(), pLoaded.get())), filing::hex(record(i)));
    EXPECT_EQ(gripPositions(pNote.get()), grips[i]);
  }
  Bytes again;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), again), eOk);
  EXPECT_TRUE(again == saved) << "a loaded drawing saves to the same bytes";
}

TEST_F(NoteFixture, SavedFileEndsWithTheCrcTheNewerBlockTestsPatchWith) {
  Bytes file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  ASSERT_GT(file.size(), 4u);
  const Bytes before = file;
  fixCrc(file);
  EXPECT_TRUE(file == before);
}

// Each block of the sample's record made newer in the saved drawing, in the first model-space
// note and in the paper-space one: that note becomes a proxy of its class, the others stay
// notes, and the drawing is written back byte for byte, from memory and through a file.
TEST_P(NoteDrawingFileTest, ANewerBlockBecomesAProxyThatSurvivesASaveUnchanged) {
  Bytes original;
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  for (int which : {0, 2}) {
    const size_t at = findOnce(original, record(which));
    ASSERT_NE(at, std::string::npos) << "the note's record is in the file once";
    for (size_t block : GetParam().blocks) {
      SCOPED_TRACE("note " + std::to_string(which) + ", block at " + std::to_string(block));
      Bytes file = original;
      file[at + block] = static_cast<OdUInt8>(file[at + block] + 1);
      fixCrc(file);

      OdDbDatabasePtr pLoaded = odReadDatabase(file.data(), file.size());
      ASSERT_FALSE(pLoaded.isNull());
      const std::vector<OdDbObjectId> loaded = notesOf(pLoaded.get());
      ASSERT_EQ(loaded.size(), 3u);
      for (int i = 0; i < 3; ++i) {
        OdDbObjectPtr pObj = loaded[i].openObject();
        OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(pObj.get());
        if (i != which) {
          EXPECT_TRUE(pProxy.isNull())
              << "note " << i << " is still a note, not a " << narrow(pObj->isA()->name());
          EXPECT_EQ(pObj->isA()->name(), className());
          continue;
        }
        ASSERT_FALSE(pProxy.isNull()) << "the note with the newer block is a proxy";
        EXPECT_EQ(pProxy->originalClassName(), className());
        EXPECT_EQ(pProxy->proxyReason(), eMakeMeProxy);
      }
      Bytes saved;
      ASSERT_EQ(odWriteDatabase(pLoaded.get(), saved), eOk);
      EXPECT_TRUE(saved == file) << "the drawing is written back unchanged";

      const std::string path = tempPath("newer");
      ASSERT_EQ(odSaveDatabase(pLoaded.get(), OdString(path.c_str())), eOk);
      OdDbDatabasePtr pAgain = odLoadDatabase(OdString(path.c_str()));
      std::remove(path.c_str());
      ASSERT_FALSE(pAgain.isNull());
      Bytes again;
      ASSERT_EQ(odWriteDatabase(pAgain.get(), again), eOk);
      EXPECT_TRUE(again == file);
    }
  }
}

// The same drawing opened by a viewer that has not loaded the module.
class NoteWithoutModuleTest : public NoteDrawingFileTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(loadNoteModule());  // later tests expect the module loaded
    NoteDrawingFileTest::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Classes, NoteWithoutModuleTest, ::testing::ValuesIn(noteSamples()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

TEST_P(NoteWithoutModuleTest, NotesBecomeProxiesThatCanOnlyBeErased) {
  const std::string path = tempPath("without_module");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk);
  Bytes original;
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  const Bytes kept[2] = {record(1), record(2)};
  vqHostCloseDatabase();
  db.release();
  ASSERT_TRUE(unloadNoteModule());
  ASSERT_EQ(odrxFindClass(className()), nullptr);

  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(pLoaded.isNull());
  const std::vector<OdDbObjectId> loaded = notesOf(pLoaded.get());
  ASSERT_EQ(loaded.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(loaded[i].openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(pProxy.isNull());
    EXPECT_EQ(pProxy->proxyReason(), eNotRegistered);
    EXPECT_EQ(pProxy->originalClassName(), className());
    EXPECT_EQ(pProxy->originalDxfName(), className());
    EXPECT_EQ(pProxy->classInfo().appName, OdString(L"\"VQNoteDbObject\""));
    EXPECT_EQ(pProxy->proxyFlags(), 1);
    EXPECT_EQ(pProxy->layer(), OdString(kVqNoteLayerName));
    // It cannot be moved, and it draws the graphics saved with it.
    EXPECT_NE(pProxy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0))), eOk);
    OdGiRecorder rec;
    pProxy->worldDraw(rec.worldDraw());
    EXPECT_EQ(rec.empty(), pProxy->proxyGraphics().isEmpty())
        << "a proxy draws the graphics saved with it";
  }
  Bytes unchanged;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), unchanged), eOk);
  EXPECT_TRUE(unchanged == original) << "written back unchanged while nothing is erased";

  // Erasing is what the note classes' proxy flags allow; a class that forbids it keeps it.
  {
    OdDbObjectPtr pObj = loaded[0].openObject(OdDb::kForWrite);
    ASSERT_FALSE(pObj.isNull());
    EXPECT_EQ(pObj->erase(), eOk);
  }
  EXPECT_TRUE(loaded[0].isErased());
  {
    OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(loaded[1].openObject(OdDb::kForWrite).get());
    OdDbProxyClassInfo info = pProxy->classInfo();
    info.proxyFlags = 0;
    pProxy->setClassInfo(info);
    EXPECT_EQ(pProxy->erase(), eCannotBeErasedByCaller);
    info.proxyFlags = 1;
    pProxy->setClassInfo(info);
  }
  EXPECT_FALSE(loaded[1].isErased());
  ASSERT_EQ(odSaveDatabase(pLoaded.get(), OdString(path.c_str())), eOk);
  vqHostCloseDatabase();
  pLoaded.release();

  // With the module again, the notes that were kept are notes with their data.
  ASSERT_TRUE(loadNoteModule());
  OdDbDatabasePtr pBack = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(pBack.isNull());
  const std::vector<OdDbObjectId> back = notesOf(pBack.get());
  ASSERT_EQ(back.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    OdDbEntityPtr pNote = OdDbEntity::cast(back[i].openObject().get());
    ASSERT_FALSE(pNote.isNull());
    EXPECT_EQ(pNote->isA()->name(), className());
    EXPECT_EQ(filing::hex(noteRecordOf(pNote.get(), pBack.get())), filing::hex(kept[i]));
  }
}

// DXF holds the note's class markers and none of its fields: read back, the note has its
// class and a fresh note's record.
TEST_P(NoteDrawingFileTest, DxfCarriesOnlyTheClassMarkers) {
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  std::string lines;
  for (char ch : text)
    if (ch != '\r') lines += ch;
  const size_t entities = lines.find("ENTITIES\n");
  ASSERT_NE(entities, std::string::npos);
  size_t at = entities;
  std::vector<std::string> chain;
  for (OdRxClass* p = odrxFindClass(className()); p && p != OdDbEntity::desc(); p = p->myParent())
    chain.insert(chain.begin(), narrow(p->name()));
  for (const std::string& name : chain) {
    const size_t marker = lines.find("100\n" + name + "\n", at);
    ASSERT_NE(marker, std::string::npos) << name << " after " << at;
    at = marker;
  }
  const std::string id = narrow(VQNoteBase::cast(notes[0].openObject().get())->GetID());
  EXPECT_EQ(lines.find(id), std::string::npos) << "no note field goes to DXF";

  // The platform's writer carries each note's record beside its markers: read back, the notes
  // are as they were.
  {
    OdDbDatabasePtr pBack = odReadDxf(text);
    ASSERT_FALSE(pBack.isNull());
    const std::vector<OdDbObjectId> back = notesOf(pBack.get());
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < back.size(); ++i) {
      OdDbEntityPtr pNote = OdDbEntity::cast(back[i].openObject().get());
      OdDbEntityPtr pOld = OdDbEntity::cast(notes[i].openObject().get());
      ASSERT_FALSE(pNote.isNull());
      EXPECT_EQ(pNote->isA()->name(), className());
      EXPECT_EQ(filing::hex(noteRecordOf(pNote.get(), pBack.get())),
                filing::hex(noteRecordOf(pOld.get(), db.get())))
          << "read back exactly";
    }
  }
  // Without the records (DXF written before they were carried) the class's own DXF reading
  // gives the constructors' defaults.
  for (size_t r; (r = lines.find("100\nVQObjectRecord\n")) != std::string::npos;)
    lines.erase(r, lines.find("  0\n", r) - r);
  OdDbDatabasePtr pBack = odReadDxf(lines);
  ASSERT_FALSE(pBack.isNull());
  const std::vector<OdDbObjectId> back = notesOf(pBack.get());
  ASSERT_EQ(back.size(), 3u);
  OdRxObjectPtr pFresh = odrxFindClass(className())->create();
  for (const OdDbObjectId& noteId : back) {
    OdDbEntityPtr pNote = OdDbEntity::cast(noteId.openObject().get());
    ASSERT_FALSE(pNote.isNull());
    EXPECT_EQ(pNote->isA()->name(), className());
    EXPECT_EQ(filing::hex(noteRecordOf(pNote.get(), pBack.get())),
              filing::hex(noteRecordOf(OdDbEntity::cast(pFresh.get()).get(), pBack.get())))
        << "read back with the constructors' defaults";
  }
}

}  // namespace
