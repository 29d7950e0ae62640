// DWG filing of the leader note: three version bytes (4, 2, 2) with the leader point last,
// newer and damaged leader blocks, the DXF markers, a round trip through a saved drawing file
// byte for byte, a newer leader block kept as a proxy that is written back unchanged, and the
// drawing opened without the module.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiRecorder.h"
#include "VQNoteLeader.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"

namespace {

using namespace filing;

// Sizes of the blocks of the note below (its id has two characters, its text six).
const size_t kBaseBlockSize = 1 + 4 + 2 * 2 + 2 + 2 + 8 + 8 + 4 + 4 + 8 + 8 + 8;
// Comes to 49 bytes for the fixture note. The 6 * 2 counts the characters of "Hi\r\nyo", separator
// included, at two bytes each and without a terminator, so a different text in leader() needs a
// different factor here.
const size_t kTextBlockSize = 1 + 3 * 8 + 4 + 6 * 2 + 8;
const size_t kLeaderBlockSize = 1 + 3 * 8;

class LeaderFilingTest : public NoteFixture {
 protected:
  // The block sizes above are worked out for exactly this id and text; changing either one shifts
  // every offset the record tests use. The coordinates and the rotation are all non-zero, so a
  // field left at zero by a read cannot pass for a correct one.
  VQNoteLeaderPtr leader() {
    zoom(1.0);
    VQNoteLeaderPtr p = VQNoteLeader::createObject();
    p->SetID(L"L1");
    p->SetTextColorIndex(3);
    p->SetTextSize(12.5);
    p->SetText(L"Hi\r\nyo");
    p->SetTextPosition(OdGePoint3d(1, 2, 3));
    p->SetRotation(0.5);
    p->SetLeaderPoint(OdGePoint3d(-4.5, 6.25, 7));
    return p;
  }
};

// The record is the common entity data followed by the base, text and leader blocks, 61 + 49 + 25
// = 135 bytes for this note. Each version byte is the first byte of its block, so adding up the
// block sizes gives its position.
TEST_F(LeaderFilingTest, RecordHoldsVersionBytesFourTwoTwoAndTheLeaderPointLast) {
  VQNoteLeaderPtr p = leader();
  // The size of the common data alone, measured from the same note because the blocks start right
  // after it.
  const size_t c = recordOf(p.get(), db.get(), true).size();
  const Bytes r = recordOf(p.get(), db.get());
  ASSERT_EQ(r.size(), c + kBaseBlockSize + kTextBlockSize + kLeaderBlockSize);
  EXPECT_EQ(r[c], 4);
  EXPECT_EQ(r[c + kBaseBlockSize], 2);
  EXPECT_EQ(r[c + kBaseBlockSize + kTextBlockSize], 2);
  Bytes point;
  for (double v : {-4.5, 6.25, 7.0}) {
    const Bytes b = doubleBytes(v);
    point.insert(point.end(), b.begin(), b.end());
  }
  // The leader point is three doubles, so it fills the last 24 bytes. The comparison is made on
  // hex strings, so a failure prints the bytes.
  EXPECT_EQ(hex(Bytes(r.end() - 24, r.end())), hex(point));
  // The frame cache is not filed.
  gripPositions(p.get());
  // Asking for the grips makes the note work out its frame; the record must be the same before and
  // after that.
  EXPECT_EQ(hex(recordOf(p.get(), db.get())), hex(r));
}

TEST_F(LeaderFilingTest, ReadsBackIntoEveryFieldWithAStaleFrame) {
  VQNoteLeaderPtr source = leader();
  const Bytes r = recordOf(source.get(), db.get());
  VQNoteLeaderPtr p = VQNoteLeader::createObject();
  ASSERT_EQ(readRecord(p.get(), db.get(), r), eOk);
  EXPECT_EQ(p->GetLeaderPoint(), OdGePoint3d(-4.5, 6.25, 7));
  EXPECT_EQ(p->GetTextPosition(), OdGePoint3d(1, 2, 3));
  EXPECT_EQ(p->GetText(), OdString(L"Hi\r\nyo"));
  EXPECT_EQ(p->GetTextColorIndex(), 3);
  // Filing the copy again covers the fields that are not compared one by one above.
  EXPECT_EQ(hex(recordOf(p.get(), db.get())), hex(r));
  // Grip positions are not in the record, so equal ones show that the copy works out its frame
  // from the fields it has read, not from what a new note starts with.
  EXPECT_EQ(gripPositions(p.get()), gripPositions(source.get()));
}

// One damaged or altered record and what the reader should make of it. The levels are read in the
// order base, text, leader, so textRead and leaderRead tell how far the reader gets before it
// stops.
struct ReadCase {
  const char* name;
  size_t offset;      // byte after the common data to change (patch) or to cut at (cut)
  int patch;          // new value; -1 cuts the record there
  OdResult expected;  // eEndOfFile stands for any failure
  bool textRead, leaderRead;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// The leader block starts 61 + 49 = 110 bytes after the common data.
const size_t kLeaderAt = kBaseBlockSize + kTextBlockSize;
// Version 1 is older than the current 2 and is still read in full, while 3 and 255 are newer and
// ask for a proxy. The last case cuts at 110 + 1 + 12 = 123, which leaves the version byte, the
// whole x and half of y.
const ReadCase kReads[] = {
    {"LeaderBlockVersion3", kLeaderAt, 3, eMakeMeProxy, true, false},
    {"LeaderBlockVersion255", kLeaderAt, 255, eMakeMeProxy, true, false},
    {"LeaderBlockOlderVersion1", kLeaderAt, 1, eOk, true, true},
    {"TextBlockVersion3", kBaseBlockSize, 3, eMakeMeProxy, false, false},
    {"CutBeforeTheLeaderBlock", kLeaderAt, -1, eEndOfFile, true, false},
    {"CutInTheLeaderPoint", kLeaderAt + 1 + 12, -1, eEndOfFile, true, false},
};

class LeaderRecordReadTest : public LeaderFilingTest,
                             public ::testing::WithParamInterface<ReadCase> {};
INSTANTIATE_TEST_SUITE_P(Records, LeaderRecordReadTest, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           return std::string(info.param.name);
                         });

// Starts from a good record and either overwrites one byte or shortens the record, then reads it
// into a new note. The result code and the fields filled before the reader stopped are both
// checked.
TEST_P(LeaderRecordReadTest, ReaderAnswers) {
  const ReadCase& c = GetParam();
  VQNoteLeaderPtr source = leader();
  const size_t common = recordOf(source.get(), db.get(), true).size();
  Bytes record = recordOf(source.get(), db.get());
  if (c.patch >= 0)
    record[common + c.offset] = static_cast<OdUInt8>(c.patch);
  else
    record.resize(common + c.offset);
  VQNoteLeaderPtr p = VQNoteLeader::createObject();
  const OdResult res = readRecord(p.get(), db.get(), record);
  // For a cut record the exact code is left open; it only has to be a failure.
  if (c.expected == eEndOfFile) {
    EXPECT_NE(res, eOk);
  } else {
    EXPECT_EQ(res, c.expected);
  }
  // The id belongs to the base block, which is intact in each case, so it is there even when the
  // read fails later.
  EXPECT_EQ(p->GetID(), OdString(L"L1"));
  if (c.textRead) {
    EXPECT_EQ(p->GetText(), OdString(L"Hi\r\nyo")) << "the text levels are read first";
  } else {
    EXPECT_TRUE(p->GetText().isEmpty());
  }
  if (c.leaderRead) {
    EXPECT_EQ(p->GetLeaderPoint(), OdGePoint3d(-4.5, 6.25, 7));
  } else if (c.patch >= 0) {
    // Cut records are left out of this check: the reader may already have met part of the point,
    // so its value after the failure is not laid down.
    EXPECT_EQ(p->GetLeaderPoint(), OdGePoint3d::kOrigin) << "a newer block is not read";
  }
}

// Only the class markers reach DXF, so a note read back from it has the right class but default
// values. The text is a long, unmistakable word so that a search of the output can prove it
// absent.
TEST_F(LeaderFilingTest, DxfCarriesTheThreeClassMarkersOnly) {
  VQNoteLeaderPtr p = leader();
  p->SetText(L"TextThatStaysOutOfDxf");
  add(p.get());
  p.release();
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  std::string lines;
  for (char ch : text)
    if (ch != '\r') lines += ch;
  // Searching from the ENTITIES section on keeps class names that occur earlier in the output from
  // being taken for the markers. Carriage returns are dropped above so that the patterns, written
  // with plain line feeds, match either kind of line ending.
  const std::string entity = lines.substr(lines.find("ENTITIES\n"));
  const size_t base = entity.find("100\nVQNoteBase\n");
  const size_t textLevel = entity.find("100\nVQNoteText\n");
  const size_t own = entity.find("100\nVQNoteLeader\n");
  ASSERT_NE(base, std::string::npos) << text;
  ASSERT_NE(textLevel, std::string::npos) << text;
  ASSERT_NE(own, std::string::npos) << text;
  EXPECT_LT(base, textLevel);
  EXPECT_LT(textLevel, own);
  EXPECT_EQ(entity.find("TextThatStaysOutOfDxf"), std::string::npos);
  OdDbDatabasePtr back = odReadDxf(text);
  ASSERT_FALSE(back.isNull());
  OdDbObjectIdArray all = back->entityIds(back->getModelSpaceId());
  ASSERT_EQ(all.size(), 1u);
  OdSmartPtr<VQNoteLeader> read = VQNoteLeader::cast(all[0].openObject().get());
  ASSERT_FALSE(read.isNull());
  // The leader point was (-4.5, 6.25, 7) when written; the origin shows that it was not carried
  // over.
  EXPECT_EQ(read->GetLeaderPoint(), OdGePoint3d::kOrigin);
}

// ---- drawing files ----------------------------------------------------------------------

std::string tempPath(const std::string& name) {
  // The tests pass different names, so their files in the shared temporary directory do not
  // overwrite each other.
  return ::testing::TempDir() + "vqnote_leader_" + name + ".vqd";
}

class LeaderDrawingFileTest : public LeaderFilingTest {
 protected:
  // A leader on each side in model space, every field set.
  void SetUp() override {
    // The first leader point lies right of its anchor (80.5 against 1.25), so that text is on the
    // left; the second lies left of it (60 against 100), so that text is on the right. The tests
    // rely on the order of adding: model[0] is the first note and model[1] the second.
    LeaderFilingTest::SetUp();
    zoom(2.0);
    VQNoteLeaderPtr a = VQNoteLeader::createObject();
    a->SetID(L"leader-\u00e9\u4e2d");
    a->SetText(L"Crack\r\n\u6ce8\u91ca wall");
    a->SetTextPosition(OdGePoint3d(1.25, 2.5, 3.75));
    a->SetLeaderPoint(OdGePoint3d(80.5, -20.25, 3.75));
    a->SetRotation(0.2);
    a->SetTextSize(17.5);
    a->SetDrawBackgroud(1);
    a->SetHatchColorIndex(51);
    a->SetTextColorIndex(6);
    a->setColorIndex(30);
    aId = add(a.get());

    VQNoteLeaderPtr b = VQNoteLeader::createObject();
    b->SetID(L"leader-2");
    b->SetText(L"Second");
    b->SetTextPosition(OdGePoint3d(100, 0, 0));
    b->SetLeaderPoint(OdGePoint3d(60, -40, 0));
    bId = add(b.get());
  }

  OdDbObjectId aId, bId;
};

TEST_F(LeaderDrawingFileTest, RoundTripThroughASavedDrawingFile) {
  // Taken before the save, as the reference for the frame the loaded note works out for itself.
  const std::vector<OdGePoint3d> gripsBefore =
      gripPositions(VQNoteLeader::cast(aId.openObject().get()).get());
  const std::string path = tempPath("roundtrip");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  Bytes saved;
  ASSERT_EQ(odWriteDatabase(db.get(), saved), eOk);
  OdDbDatabasePtr loaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(loaded.isNull());
  std::remove(path.c_str());

  std::vector<OdDbObjectId> model = entitiesOf(loaded.get(), loaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  OdSmartPtr<VQNoteLeader> a = VQNoteLeader::cast(model[0].openObject().get());
  ASSERT_FALSE(a.isNull());
  // The exact class is compared, since the cast alone would also accept a derived one.
  EXPECT_EQ(a->isA(), VQNoteLeader::desc());
  EXPECT_EQ(a->GetID(), OdString(L"leader-\u00e9\u4e2d"));
  EXPECT_EQ(a->GetText(), OdString(L"Crack\r\n\u6ce8\u91ca wall"));
  EXPECT_EQ(a->GetLeaderPoint(), OdGePoint3d(80.5, -20.25, 3.75));
  EXPECT_EQ(a->GetTextPosition(), OdGePoint3d(1.25, 2.5, 3.75));
  EXPECT_EQ(a->GetRotation(), 0.2);
  EXPECT_EQ(a->GetTextSize(), 17.5);
  EXPECT_EQ(a->GetTextColorIndex(), 6);
  EXPECT_EQ(a->colorIndex(), 30);
  EXPECT_FALSE(a->IsTextInRight());
  EXPECT_EQ(gripPositions(a.get()), gripsBefore);
  a.release();
  Bytes again;
  ASSERT_EQ(odWriteDatabase(loaded.get(), again), eOk);
  EXPECT_TRUE(again == saved) << "a loaded drawing saves to the same bytes";
}

// Raises one version byte in the written drawing from 2 to 3, so the reader meets a leader block
// newer than it knows. The second note is untouched and must still load as a leader.
TEST_F(LeaderDrawingFileTest, ANewerLeaderBlockBecomesAProxyThatSurvivesASaveUnchanged) {
  Bytes file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  // The leader block of the first note: its version byte, then the leader point.
  Bytes signature(1, 2);
  // The version byte with x and y makes a 17-byte pattern, long enough to pick out this one block;
  // the byte 2 alone would match in many places.
  for (double v : {80.5, -20.25}) {
    const Bytes b = doubleBytes(v);
    signature.insert(signature.end(), b.begin(), b.end());
  }
  const size_t at = findOnce(file, signature);
  ASSERT_NE(at, std::string::npos);
  file[at] = 3;
  // The patched byte no longer agrees with the stored checksum, so that has to be brought up to
  // date before the drawing is read.
  fixCrc(file);

  OdDbDatabasePtr loaded = odReadDatabase(file.data(), file.size());
  ASSERT_FALSE(loaded.isNull());
  std::vector<OdDbObjectId> model = entitiesOf(loaded.get(), loaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  OdDbProxyEntityPtr proxy = OdDbProxyEntity::cast(model[0].openObject().get());
  ASSERT_FALSE(proxy.isNull()) << "the note with the newer block is a proxy";
  EXPECT_EQ(proxy->originalClassName(), OdString(L"VQNoteLeader"));
  EXPECT_EQ(proxy->proxyReason(), eMakeMeProxy);
  proxy.release();
  EXPECT_FALSE(VQNoteLeader::cast(model[1].openObject().get()).isNull());

  Bytes saved;
  ASSERT_EQ(odWriteDatabase(loaded.get(), saved), eOk);
  // Compared with the patched bytes, not with the first drawing: the version 3 byte must come back
  // out as it went in.
  EXPECT_TRUE(saved == file) << "the drawing is written back unchanged";
  const std::string path = tempPath("newer");
  ASSERT_EQ(odSaveDatabase(loaded.get(), OdString(path.c_str())), eOk);
  // A second pass, this time through a file on disk, shows that what the proxy wrote can itself be
  // read and written again without change.
  OdDbDatabasePtr reread = odLoadDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(reread.isNull());
  Bytes again;
  ASSERT_EQ(odWriteDatabase(reread.get(), again), eOk);
  EXPECT_TRUE(again == file);
}

class LeaderWithoutModuleTest : public LeaderDrawingFileTest {
 protected:
  void TearDown() override {
    // Runs even when a failed assertion ends the test while the module is unloaded. When the test
    // runs to its end it has already loaded the module itself, so the call must also succeed then.
    EXPECT_TRUE(loadNoteModule());  // later tests expect the module loaded
    LeaderDrawingFileTest::TearDown();
  }
};

TEST_F(LeaderWithoutModuleTest, NotesBecomeProxiesThatCanOnlyBeErased) {
  const std::string path = tempPath("without_module");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk);
  Bytes original;
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  // The drawing is closed and the fixture's reference dropped before the module goes, because its
  // notes are objects of classes that live in the module.
  vqHostCloseDatabase();
  db.release();
  ASSERT_TRUE(unloadNoteModule());
  ASSERT_EQ(odrxFindClass(L"VQNoteLeader"), nullptr);

  OdDbDatabasePtr loaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(loaded.isNull());
  std::vector<OdDbObjectId> model = entitiesOf(loaded.get(), loaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  for (const OdDbObjectId& id : model) {
    OdDbProxyEntityPtr proxy = OdDbProxyEntity::cast(id.openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(proxy.isNull());
    // The reason differs from that of a newer block: here the class is not known at all, whereas
    // there the class itself asked for the proxy.
    EXPECT_EQ(proxy->proxyReason(), eNotRegistered);
    EXPECT_EQ(proxy->originalClassName(), OdString(L"VQNoteLeader"));
    // The value 1 permits erasing and nothing more, which is why the transform below has to be
    // refused and the erase further down succeeds.
    EXPECT_EQ(proxy->proxyFlags(), 1);
    EXPECT_NE(proxy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0))), eOk);
    // Without its class a proxy draws the graphics saved with it, and nothing else.
    ASSERT_FALSE(proxy->proxyGraphics().isEmpty()) << "the leader was saved with its graphics";
    OdGiRecorder rec;
    proxy->worldDraw(rec.worldDraw());
    EXPECT_FALSE(rec.empty());
  }
  Bytes unchanged;
  ASSERT_EQ(odWriteDatabase(loaded.get(), unchanged), eOk);
  // Also shows that the refused transforms and the drawing of the proxies left no trace in the
  // data.
  EXPECT_TRUE(unchanged == original);
  {
    // The inner scope lets go of the erased object before the drawing is saved.
    OdDbObjectPtr obj = model[0].openObject(OdDb::kForWrite);
    ASSERT_FALSE(obj.isNull());
    EXPECT_EQ(obj->erase(), eOk);
  }
  // Overwrites the same file, which is read once more below and removed only after that.
  ASSERT_EQ(odSaveDatabase(loaded.get(), OdString(path.c_str())), eOk);
  vqHostCloseDatabase();
  loaded.release();

  // With the module again, the note that was kept is a leader with its data.
  ASSERT_TRUE(loadNoteModule());
  OdDbDatabasePtr back = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  std::vector<OdDbObjectId> kept = entitiesOf(back.get(), back->getModelSpaceId());
  // The erased first note is gone. The one left went from leader to proxy, through a save without
  // the module, and back to a leader.
  ASSERT_EQ(kept.size(), 1u);
  OdSmartPtr<VQNoteLeader> b = VQNoteLeader::cast(kept[0].openObject().get());
  ASSERT_FALSE(b.isNull());
  EXPECT_EQ(b->GetText(), OdString(L"Second"));
  EXPECT_EQ(b->GetLeaderPoint(), OdGePoint3d(60, -40, 0));
}

}  // namespace
