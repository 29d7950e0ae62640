// DWG filing of the line and arrow notes: the record against its golden bytes, the version
// bytes 4, 2, 2, newer and damaged blocks, DXF markers, a round trip through a saved drawing
// file, newer blocks kept as proxies that survive a save unchanged, and the same drawing
// opened without the module.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiRecorder.h"
#include "VQNoteArrow.h"
#include "VQNoteLine.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"

namespace {

using filing::Bytes;
using filing::crc32Of;
using filing::dataPath;
using filing::doubleBytes;
using filing::findOnce;
using filing::fixCrc;
using filing::hex;
using filing::readHexFile;
using filing::readRecord;
using filing::recordOf;

// Sizes of the blocks of the golden arrow (its id has two characters).
const size_t kBaseBlockSize = 1 + 4 + 4 + 2 + 2 + 8 + 8 + 4 + 4 + 8 + 8 + 8;
const size_t kLineBlockSize = 1 + 2 * 3 * 8;
const size_t kArrowBlockSize = 1 + 2 * 8;

class LineFilingTest : public NoteFixture {
 protected:
  // The arrow that the golden file describes (made at one drawing unit per pixel).
  VQNoteArrowPtr goldenArrow() {
    zoom(1.0);
    VQNoteArrowPtr p = VQNoteArrow::createObject();
    p->SetID(L"A1");
    p->SetTextColorIndex(3);
    p->SetHatchColorIndex(5);
    p->SetDrawBackgroud(1);
    p->SetVersionInJson(2);
    p->SetUserID(-2);
    p->SetStartPoint(OdGePoint3d(1, 2, 3));
    p->SetEndPoint(OdGePoint3d(4, 5, 6));
    return p;
  }
};

TEST_F(LineFilingTest, ArrowRecordMatchesTheGoldenBytes) {
  VQNoteArrowPtr pArrow = goldenArrow();
  const Bytes common = recordOf(pArrow.get(), db.get(), true);
  const Bytes full = recordOf(pArrow.get(), db.get());
  const Bytes golden = readHexFile(dataPath("arrow_record_v2.hex"));
  ASSERT_EQ(golden.size(), kBaseBlockSize + kLineBlockSize + kArrowBlockSize);
  ASSERT_GE(full.size(), common.size());
  EXPECT_EQ(Bytes(full.begin(), full.begin() + common.size()), common)
      << "the platform entity's data comes first";
  EXPECT_EQ(hex(Bytes(full.begin() + common.size(), full.end())), hex(golden));
}

TEST_F(LineFilingTest, ArrowRecordHoldsTheVersionBytesFourTwoTwo) {
  VQNoteArrowPtr pArrow = goldenArrow();
  const size_t c = recordOf(pArrow.get(), db.get(), true).size();
  const Bytes full = recordOf(pArrow.get(), db.get());
  ASSERT_EQ(full.size(), c + kBaseBlockSize + kLineBlockSize + kArrowBlockSize);
  EXPECT_EQ(full[c], 4);
  EXPECT_EQ(full[c + kBaseBlockSize], 2);
  EXPECT_EQ(full[c + kBaseBlockSize + kLineBlockSize], 2);
  // A line's record is the same without the arrow block.
  VQNoteLinePtr pLine = VQNoteLine::createObject();
  pLine->SetID(L"A1");
  const Bytes line = recordOf(pLine.get(), db.get());
  ASSERT_EQ(line.size(), c + kBaseBlockSize + kLineBlockSize);
  EXPECT_EQ(line[c], 4);
  EXPECT_EQ(line[c + kBaseBlockSize], 2);
}

TEST_F(LineFilingTest, GoldenBytesReadBackIntoEveryField) {
  VQNoteArrowPtr pSource = goldenArrow();
  Bytes record = recordOf(pSource.get(), db.get(), true);
  const Bytes golden = readHexFile(dataPath("arrow_record_v2.hex"));
  record.insert(record.end(), golden.begin(), golden.end());
  zoom(4.0);  // the defaults of the new object differ from every stored value
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  ASSERT_EQ(readRecord(pArrow.get(), db.get(), record), eOk);
  EXPECT_EQ(pArrow->GetID(), OdString(L"A1"));
  EXPECT_EQ(pArrow->GetTextColorIndex(), 3);
  EXPECT_EQ(pArrow->GetHatchColorIndex(), 5);
  EXPECT_DOUBLE_EQ(pArrow->GetTextSize(), 15.0);
  EXPECT_DOUBLE_EQ(pArrow->GetLineWeight(), 1.3);
  EXPECT_EQ(pArrow->IsDrawBackgroud(), 1);
  EXPECT_EQ(pArrow->GetVersionInJson(), 2);
  EXPECT_EQ(pArrow->GetUserID(), -2);
  EXPECT_TRUE(pArrow->GetTextStyle().isNull());
  EXPECT_EQ(pArrow->GetStartPoint(), OdGePoint3d(1, 2, 3));
  EXPECT_EQ(pArrow->GetEndPoint(), OdGePoint3d(4, 5, 6));
  EXPECT_DOUBLE_EQ(pArrow->GetArrowSize(), 22.5);
  // The stored head size and width were read too: they are what the record writes back.
  EXPECT_EQ(hex(recordOf(pArrow.get(), db.get())), hex(record));
}

// Damaged and newer records, read into a fresh note of the record's class.
struct ReadCase {
  const char* name;
  bool arrow;     // the record is an arrow's (else a line's)
  size_t offset;  // byte after the common data to change (patch) or to cut at (cut)
  int patch;      // new value of that byte; -1 cuts the record there
  OdResult expected;
  bool pointsRead;  // the line block's points were read
};

// Test names and failure messages show the case by its name.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

const size_t kLineAt = kBaseBlockSize;
const size_t kArrowAt = kBaseBlockSize + kLineBlockSize;

const ReadCase kReads[] = {
    {"LineBlockVersion3", false, kLineAt, 3, eMakeMeProxy, false},
    {"LineBlockVersion255", false, kLineAt, 255, eMakeMeProxy, false},
    {"LineBlockOlderVersion1", false, kLineAt, 1, eOk, true},
    {"BaseBlockVersion5", false, 0, 5, eMakeMeProxy, false},
    {"LineCutInItsPoints", false, kLineAt + 30, -1, eEndOfFile, false},
    {"ArrowLineBlockVersion3", true, kLineAt, 3, eMakeMeProxy, false},
    {"ArrowBlockVersion3", true, kArrowAt, 3, eMakeMeProxy, true},
    {"ArrowBlockOlderVersion0", true, kArrowAt, 0, eOk, true},
    {"ArrowCutBeforeItsBlock", true, kArrowAt, -1, eEndOfFile, true},
    {"ArrowCutInItsBlock", true, kArrowAt + 9, -1, eEndOfFile, true},
    {"ArrowCutInItsLineBlock", true, kLineAt + 10, -1, eEndOfFile, false},
};

class LineRecordReadTest : public LineFilingTest, public ::testing::WithParamInterface<ReadCase> {};

INSTANTIATE_TEST_SUITE_P(Records, LineRecordReadTest, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(LineRecordReadTest, ReaderAnswers) {
  const ReadCase& c = GetParam();
  VQNoteArrowPtr pGolden = goldenArrow();
  const size_t common = recordOf(pGolden.get(), db.get(), true).size();
  VQNoteLinePtr pSource;
  if (c.arrow) {
    pSource = pGolden;
  } else {
    pSource = VQNoteLine::createObject();
    pSource->SetID(L"A1");
    pSource->SetStartPoint(OdGePoint3d(1, 2, 3));
    pSource->SetEndPoint(OdGePoint3d(4, 5, 6));
  }
  Bytes record = recordOf(pSource.get(), db.get());
  if (c.patch >= 0)
    record[common + c.offset] = static_cast<OdUInt8>(c.patch);
  else
    record.resize(common + c.offset);

  VQNoteLinePtr pNote = c.arrow ? VQNoteLinePtr(VQNoteArrow::createObject())
                                : VQNoteLinePtr(VQNoteLine::createObject());
  const OdResult res = readRecord(pNote.get(), db.get(), record);
  if (c.expected == eEndOfFile) {
    EXPECT_NE(res, eOk) << "a damaged record is reported";
  } else {
    EXPECT_EQ(res, c.expected);
  }
  if (c.offset > 0) {
    EXPECT_EQ(pNote->GetID(), OdString(L"A1")) << "the base block was read";
  }
  if (c.pointsRead) {
    EXPECT_EQ(pNote->GetEndPoint(), OdGePoint3d(4, 5, 6));
  } else if (c.patch >= 0) {
    EXPECT_EQ(pNote->GetEndPoint(), OdGePoint3d::kOrigin) << "a newer block is not read";
  }
}

TEST_F(LineFilingTest, DxfCarriesOnlyTheClassMarkers) {
  VQNoteArrowPtr pArrow = goldenArrow();
  pArrow->SetID(L"IdThatStaysOutOfDxf");
  const OdDbObjectId id = add(pArrow.get());
  pArrow.release();
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  // The entity's markers in order, each with group code 100 (line ends compared without CR).
  std::string lines;
  for (char ch : text)
    if (ch != '\r') lines += ch;
  const size_t at = lines.find("ENTITIES\n");
  ASSERT_NE(at, std::string::npos);
  const std::string entity = lines.substr(at);
  const size_t base = entity.find("100\nVQNoteBase\n");
  const size_t line = entity.find("100\nVQNoteLine\n");
  const size_t arrow = entity.find("100\nVQNoteArrow\n");
  ASSERT_NE(base, std::string::npos) << text;
  ASSERT_NE(line, std::string::npos) << text;
  ASSERT_NE(arrow, std::string::npos) << text;
  EXPECT_LT(base, line);
  EXPECT_LT(line, arrow);
  EXPECT_EQ(entity.find("IdThatStaysOutOfDxf"), std::string::npos) << "no note field goes to DXF";
  // Read back, the note has its class and the defaults of its constructors.
  OdDbDatabasePtr pBack = odReadDxf(text);
  ASSERT_FALSE(pBack.isNull());
  std::vector<OdDbObjectId> ids;
  OdDbObjectIdArray all = pBack->entityIds(pBack->getModelSpaceId());
  ASSERT_EQ(all.size(), 1u);
  OdSmartPtr<VQNoteArrow> pRead = VQNoteArrow::cast(all[0].openObject().get());
  ASSERT_FALSE(pRead.isNull());
  EXPECT_TRUE(pRead->GetID().isEmpty());
  EXPECT_EQ(pRead->GetEndPoint(), OdGePoint3d::kOrigin);
  EXPECT_DOUBLE_EQ(pRead->GetArrowSize(), 22.5);
  (void)id;
}

// ---- drawing files ----------------------------------------------------------------------

OdUInt32 storedCrc(const Bytes& file) {
  const size_t n = file.size();
  return OdUInt32(file[n - 4]) | OdUInt32(file[n - 3]) << 8 | OdUInt32(file[n - 2]) << 16 |
         OdUInt32(file[n - 1]) << 24;
}

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "vqnote_line_" + name + ".vqd";
}

// All notes of a block, in order.
std::vector<OdDbObjectId> entitiesOf(OdDbDatabase* pDb, const OdDbObjectId& block) {
  std::vector<OdDbObjectId> out;
  OdDbObjectIdArray ids = pDb->entityIds(block);
  for (unsigned i = 0; i < ids.size(); ++i) out.push_back(ids[i]);
  return out;
}

class LineDrawingFileTest : public LineFilingTest {
 protected:
  // A drawing with a line and an arrow in model space and an arrow in paper space, every field
  // set to something other than its default.
  void SetUp() override {
    LineFilingTest::SetUp();
    zoom(2.0);
    VQNoteLinePtr pLine = VQNoteLine::createObject();
    pLine->SetID(L"line-\u00e9\u4e2d");  // a text beyond ASCII
    pLine->SetUserID(-1234567890123LL);
    pLine->SetTextColorIndex(11);
    pLine->SetHatchColorIndex(12);
    pLine->SetTextSize(3.25);
    pLine->SetLineWeight(6.5);
    pLine->SetDrawBackgroud(1);
    pLine->SetVersionInJson(2);
    pLine->setColorIndex(5);
    pLine->SetStartPoint(OdGePoint3d(1.25, 2.5, 3.75));
    pLine->SetEndPoint(OdGePoint3d(-10, 20, -30));
    lineId = add(pLine.get());

    VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
    pArrow->SetID(L"arrow-1");
    pArrow->SetArrowSize(17.25);
    pArrow->SetStartPoint(OdGePoint3d(0, 0, 0));
    pArrow->SetEndPoint(OdGePoint3d(100, 0, 0));
    arrowId = add(pArrow.get());

    VQNoteArrowPtr pPaper = VQNoteArrow::createObject();  // head 44 at this zoom
    pPaper->SetID(L"paper-arrow");
    pPaper->SetStartPoint(OdGePoint3d(0, 0, 0));
    pPaper->SetEndPoint(OdGePoint3d(0, 300, 0));
    paperId = add(pPaper.get(), db->getPaperSpaceId());
  }

  OdDbObjectId lineId, arrowId, paperId;
};

TEST_F(LineDrawingFileTest, RoundTripThroughASavedDrawingFile) {
  const std::string path = tempPath("roundtrip");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(pLoaded.isNull());
  std::remove(path.c_str());

  std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  std::vector<OdDbObjectId> paper = entitiesOf(pLoaded.get(), pLoaded->getPaperSpaceId());
  ASSERT_EQ(model.size(), 2u);
  ASSERT_EQ(paper.size(), 1u);

  OdSmartPtr<VQNoteLine> pLine = VQNoteLine::cast(model[0].openObject().get());
  ASSERT_FALSE(pLine.isNull());
  EXPECT_EQ(pLine->isA(), VQNoteLine::desc());
  EXPECT_EQ(pLine->GetID(), OdString(L"line-\u00e9\u4e2d"));
  EXPECT_EQ(pLine->GetUserID(), -1234567890123LL);
  EXPECT_EQ(pLine->GetTextColorIndex(), 11);
  EXPECT_EQ(pLine->GetHatchColorIndex(), 12);
  EXPECT_DOUBLE_EQ(pLine->GetTextSize(), 3.25);
  EXPECT_DOUBLE_EQ(pLine->GetLineWeight(), 6.5);
  EXPECT_EQ(pLine->IsDrawBackgroud(), 1);
  EXPECT_EQ(pLine->GetVersionInJson(), 2);
  EXPECT_EQ(pLine->colorIndex(), 5);
  EXPECT_EQ(pLine->layer(), OdString(kVqNoteLayerName));
  EXPECT_EQ(pLine->GetStartPoint(), OdGePoint3d(1.25, 2.5, 3.75));
  EXPECT_EQ(pLine->GetEndPoint(), OdGePoint3d(-10, 20, -30));

  OdSmartPtr<VQNoteArrow> pArrow = VQNoteArrow::cast(model[1].openObject().get());
  ASSERT_FALSE(pArrow.isNull());
  EXPECT_EQ(pArrow->GetID(), OdString(L"arrow-1"));
  EXPECT_DOUBLE_EQ(pArrow->GetArrowSize(), 17.25);
  EXPECT_EQ(pArrow->GetEndPoint(), OdGePoint3d(100, 0, 0));

  // The paper-space arrow draws with the head size it was saved with, whatever the zoom now.
  zoom(5.0);
  OdSmartPtr<VQNoteArrow> pPaper = VQNoteArrow::cast(paper[0].openObject().get());
  ASSERT_FALSE(pPaper.isNull());
  OdGiRecorder rec;
  pPaper->worldDraw(rec.worldDraw());
  std::vector<const OdGiRecord*> pl = rec.ofKind(OdGiRecord::kPline);
  ASSERT_EQ(pl.size(), 2u);
  EXPECT_TRUE(pointsNear(OdGePoint3d(0, 256, 0), pl[1]->points[0]));
  EXPECT_DOUBLE_EQ(pl[1]->startWidths[0], 44.0);
  EXPECT_DOUBLE_EQ(pl[0]->startWidths[0], 2.0);
}

TEST_F(LineDrawingFileTest, SavedFileEndsWithTheCrcThisTestPatchesWith) {
  Bytes file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  ASSERT_GT(file.size(), 4u);
  EXPECT_EQ(storedCrc(file), crc32Of(file.data(), file.size() - 4));
}

// A newer block in a saved drawing: the note becomes a proxy, the others stay notes, and the
// proxy is written back byte for byte.
struct NewerCase {
  const char* name;
  int which;  // 0 the line's line block, 1 the arrow's line block, 2 the arrow block
  const wchar_t* className;
};
void PrintTo(const NewerCase& c, std::ostream* os) {
  *os << c.name;
}
const NewerCase kNewer[] = {
    {"LineBlockOfALine", 0, L"VQNoteLine"},
    {"LineBlockOfAnArrow", 1, L"VQNoteArrow"},
    {"ArrowBlock", 2, L"VQNoteArrow"},
};

class LineNewerBlockTest : public LineDrawingFileTest,
                           public ::testing::WithParamInterface<NewerCase> {};

INSTANTIATE_TEST_SUITE_P(Blocks, LineNewerBlockTest, ::testing::ValuesIn(kNewer),
                         [](const ::testing::TestParamInfo<NewerCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(LineNewerBlockTest, BecomesAProxyThatSurvivesASaveUnchanged) {
  const NewerCase& c = GetParam();
  Bytes file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  // Find the block by the version byte and the first value that follows it.
  Bytes signature(1, 2);
  Bytes first;
  if (c.which == 0) first = doubleBytes(1.25);   // the line's start x
  if (c.which == 1) first = Bytes(24, 0);        // the arrow's start point
  if (c.which == 2) first = doubleBytes(17.25);  // the arrow's size
  signature.insert(signature.end(), first.begin(), first.end());
  if (c.which == 1) {
    const Bytes endX = doubleBytes(100.0);
    signature.insert(signature.end(), endX.begin(), endX.end());
  }
  const size_t at = findOnce(file, signature);
  ASSERT_NE(at, std::string::npos);
  file[at] = 3;
  fixCrc(file);

  OdDbDatabasePtr pLoaded = odReadDatabase(file.data(), file.size());
  ASSERT_FALSE(pLoaded.isNull());
  std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  const int proxyIndex = c.which == 0 ? 0 : 1;
  OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(model[proxyIndex].openObject().get());
  ASSERT_FALSE(pProxy.isNull()) << "the note with the newer block is a proxy";
  EXPECT_EQ(pProxy->originalClassName(), OdString(c.className));
  EXPECT_EQ(pProxy->proxyReason(), eMakeMeProxy);
  pProxy.release();
  // The other note of model space and the paper-space arrow are still notes.
  EXPECT_FALSE(VQNoteLine::cast(model[1 - proxyIndex].openObject().get()).isNull());
  EXPECT_FALSE(
      VQNoteArrow::cast(entitiesOf(pLoaded.get(), pLoaded->getPaperSpaceId())[0].openObject().get())
          .isNull());

  Bytes saved;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), saved), eOk);
  EXPECT_EQ(saved.size(), file.size());
  EXPECT_TRUE(saved == file) << "the drawing is written back unchanged";

  // And through a file on disk as well.
  const std::string path = tempPath(std::string("newer_") + c.name);
  ASSERT_EQ(odSaveDatabase(pLoaded.get(), OdString(path.c_str())), eOk);
  OdDbDatabasePtr pAgain = odLoadDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  Bytes again;
  ASSERT_EQ(odWriteDatabase(pAgain.get(), again), eOk);
  EXPECT_TRUE(again == file);
}

// The same drawing opened by a viewer that has not loaded the module.
class LineWithoutModuleTest : public LineDrawingFileTest {
 protected:
  void TearDown() override {
    // Later tests expect the module loaded.
    EXPECT_TRUE(loadNoteModule());
    LineDrawingFileTest::TearDown();
  }
};

TEST_F(LineWithoutModuleTest, NotesBecomeProxiesThatCanOnlyBeErased) {
  const std::string path = tempPath("without_module");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk);
  Bytes original;
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  vqHostCloseDatabase();
  db.release();

  ASSERT_TRUE(unloadNoteModule());
  ASSERT_EQ(odrxFindClass(L"VQNoteLine"), nullptr);
  ASSERT_EQ(odrxFindClass(L"VQNoteArrow"), nullptr);

  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(pLoaded.isNull());
  std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  const wchar_t* names[2] = {L"VQNoteLine", L"VQNoteArrow"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(model[i].openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(pProxy.isNull());
    EXPECT_EQ(pProxy->proxyReason(), eNotRegistered);
    EXPECT_EQ(pProxy->originalClassName(), OdString(names[i]));
    EXPECT_EQ(pProxy->originalDxfName(), OdString(names[i]));
    EXPECT_EQ(pProxy->classInfo().appName, OdString(L"\"VQNoteDbObject\""));
    EXPECT_EQ(pProxy->proxyFlags(), 1);
    // It cannot be moved, it draws nothing, it keeps its layer.
    EXPECT_NE(pProxy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0))), eOk);
    OdGiRecorder rec;
    pProxy->worldDraw(rec.worldDraw());
    EXPECT_EQ(rec.empty(), pProxy->proxyGraphics().isEmpty())
        << "a proxy draws the graphics saved with it";
    EXPECT_EQ(pProxy->layer(), OdString(kVqNoteLayerName));
  }
  // Written back unchanged while nothing is erased.
  Bytes unchanged;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), unchanged), eOk);
  EXPECT_TRUE(unchanged == original);

  // Erasing is what the proxy flags of the note classes allow.
  {
    OdDbObjectPtr pObj = model[0].openObject(OdDb::kForWrite);
    ASSERT_FALSE(pObj.isNull());
    EXPECT_EQ(pObj->erase(), eOk);
  }
  EXPECT_TRUE(model[0].isErased());
  // A proxy whose class forbids it stays.
  {
    OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(model[1].openObject(OdDb::kForWrite).get());
    OdDbProxyClassInfo info = pProxy->classInfo();
    info.proxyFlags = 0;
    pProxy->setClassInfo(info);
    EXPECT_EQ(pProxy->erase(), eCannotBeErasedByCaller);
    info.proxyFlags = 1;
    pProxy->setClassInfo(info);
  }
  EXPECT_FALSE(model[1].isErased());

  // Saved without the line and opened again with the module: the arrows are notes again.
  ASSERT_EQ(odSaveDatabase(pLoaded.get(), OdString(path.c_str())), eOk);
  vqHostCloseDatabase();
  pLoaded.release();
  ASSERT_TRUE(loadNoteModule());
  OdDbDatabasePtr pBack = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  std::vector<OdDbObjectId> back = entitiesOf(pBack.get(), pBack->getModelSpaceId());
  ASSERT_EQ(back.size(), 1u);
  OdSmartPtr<VQNoteArrow> pArrow = VQNoteArrow::cast(back[0].openObject().get());
  ASSERT_FALSE(pArrow.isNull());
  EXPECT_EQ(pArrow->GetID(), OdString(L"arrow-1"));
  EXPECT_DOUBLE_EQ(pArrow->GetArrowSize(), 17.25);
}

}  // namespace
