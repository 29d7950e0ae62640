// DWG filing of the freehand and cloud notes: the version bytes 4 and 2, older, newer and
// damaged blocks, a closed flag of 2 from a file, a cloud's record read by the freehand reader,
// a round trip through a saved drawing file, newer blocks kept as proxies that are written back
// byte for byte, and the drawing opened without the module.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiRecorder.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"
#include "note_samples.h"
#include "stroke_geometry.h"

namespace {

using namespace stroketest;

using filing::Bytes;
using filing::crc32Of;
using filing::entitiesOf;
using filing::findOnce;
using filing::fixCrc;

const OdGePoint3dArray kStroke = pointsOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});

// Offsets in a record after the platform entity's common data, for a note whose id has
// `idUnits` UTF-16 units.
size_t strokeBlockAt(size_t idUnits) {
  return 1 + 4 + 2 * idUnits + 2 + 2 + 8 + 8 + 4 + 4 + 8 + 8 + 8;
}
const size_t kClosedAt = 1;  // within the freehand block
const size_t kCountAt = 5;
const size_t kPointsAt = 9;

void putUInt32(Bytes& b, size_t at, OdUInt32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

class StrokeFilingTest : public NoteFixture {
 protected:
  VQNoteHandDrawLinePtr sample(bool cloud, const OdGePoint3dArray& points = kStroke) {
    VQNoteHandDrawLinePtr p = makeStroke(cloud, points, true);
    p->SetID(L"S1");  // two units
    return p;
  }
  OdDbEntityPtr fresh(bool cloud) {
    return cloud ? OdDbEntityPtr(VQNoteCloudLine::createObject())
                 : OdDbEntityPtr(VQNoteHandDrawLine::createObject());
  }
};

TEST_F(StrokeFilingTest, RecordIsTheBaseBlockThenTheFreehandBlockWithVersionsFourAndTwo) {
  for (bool cloud : {false, true}) {
    SCOPED_TRACE(cloud ? "cloud" : "freehand");
    const Bytes record = noteRecordOf(sample(cloud).get(), db.get());
    const size_t at = strokeBlockAt(2);
    ASSERT_EQ(record.size(), at + kPointsAt + 4 * 24);
    EXPECT_EQ(record[0], 4);
    EXPECT_EQ(record[at], 2);
    EXPECT_EQ(record[at + kClosedAt], 1);
    EXPECT_EQ(record[at + kCountAt], 4);
    double x = 0;
    std::memcpy(&x, &record[at + kPointsAt + 3 * 24 + 16], 8);
    EXPECT_DOUBLE_EQ(x, 12.0) << "the last point's z";
  }
}

// Damaged, older and newer records read into a fresh note of the record's class.
struct ReadCase {
  const char* name;
  bool cloud;
  size_t offset;  // in the freehand block: the byte to patch, or where to cut
  int patch;      // new byte value; -1 cuts the record there; -2 writes `count` at the offset
  OdUInt32 count;
  OdResult expected;  // eEndOfFile stands for any failure
  unsigned points;    // points the note holds afterwards
};
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

const ReadCase kReads[] = {
    {"Version3IsNewer", false, 0, 3, 0, eMakeMeProxy, 0},
    {"Version255IsNewer", false, 0, 255, 0, eMakeMeProxy, 0},
    {"CloudVersion3IsNewer", true, 0, 3, 0, eMakeMeProxy, 0},
    {"OlderVersion1HasTheSameLayout", false, 0, 1, 0, eOk, 4},
    {"OlderVersion0HasTheSameLayout", true, 0, 0, 0, eOk, 4},
    {"CutInTheClosedFlag", false, kClosedAt + 2, -1, 0, eEndOfFile, 0},
    {"CutInTheCount", false, kCountAt + 1, -1, 0, eEndOfFile, 0},
    {"CutInThePoints", false, kPointsAt + 30, -1, 0, eEndOfFile, 1},
    {"CloudCutInThePoints", true, kPointsAt + 3 * 24 + 5, -1, 0, eEndOfFile, 3},
    {"CountOfFewerPointsLeavesBytes", false, kCountAt, -2, 3, eInvalidInput, 3},
    {"CountBeyondTheData", false, kCountAt, -2, 5, eEndOfFile, 4},
    {"CountFarBeyondTheData", false, kCountAt, -2, 0xFFFFFFFFu, eEndOfFile, 4},
};

class StrokeRecordReadTest : public StrokeFilingTest,
                             public ::testing::WithParamInterface<ReadCase> {};

INSTANTIATE_TEST_SUITE_P(Records, StrokeRecordReadTest, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(StrokeRecordReadTest, ReaderAnswers) {
  const ReadCase& c = GetParam();
  Bytes record = noteRecordOf(sample(c.cloud).get(), db.get());
  const size_t at = strokeBlockAt(2) + c.offset;
  if (c.patch >= 0)
    record[at] = static_cast<unsigned char>(c.patch);
  else if (c.patch == -1)
    record.resize(at);
  else
    putUInt32(record, at, c.count);

  OdDbEntityPtr pEnt = fresh(c.cloud);
  const OdResult res = readNoteRecord(pEnt.get(), record, db.get());
  if (c.expected == eEndOfFile)
    EXPECT_NE(res, eOk) << "a damaged record is reported";
  else
    EXPECT_EQ(res, c.expected);
  VQNoteHandDrawLinePtr pNote = VQNoteHandDrawLine::cast(pEnt.get());
  EXPECT_EQ(pNote->GetID(), OdString(L"S1")) << "the base block was read";
  const OdGePoint3dArray points = pNote->GetPointList();
  ASSERT_EQ(points.size(), c.points) << "no more points than the data holds";
  for (unsigned i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], kStroke[i]);
  if (c.expected == eOk) {
    // Written back as the current layout.
    Bytes current = record;
    current[strokeBlockAt(2)] = 2;
    EXPECT_EQ(noteRecordOf(pNote.get(), db.get()), current);
  }
}

TEST_F(StrokeFilingTest, AClosedFlagOfTwoFromAFileClosesThePolylineButIsNotIsClosed) {
  for (bool cloud : {false, true}) {
    SCOPED_TRACE(cloud ? "cloud" : "freehand");
    Bytes record = noteRecordOf(sample(cloud).get(), db.get());
    record[strokeBlockAt(2) + kClosedAt] = 2;
    OdDbEntityPtr pEnt = fresh(cloud);
    ASSERT_EQ(readNoteRecord(pEnt.get(), record, db.get()), eOk);
    VQNoteHandDrawLinePtr pNote = VQNoteHandDrawLine::cast(pEnt.get());
    EXPECT_FALSE(pNote->IsClosed()) << "only a stored 1 answers true";
    OdGiRecorder rec;
    rec.draw(pNote.get());
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_TRUE(rec[0].closed) << "any non-zero flag closes the polyline";
    EXPECT_EQ(rec[0].segmentCount(), 4u);
    // The flag is kept as it was read.
    EXPECT_EQ(noteRecordOf(pNote.get(), db.get()), record);
  }
}

TEST_F(StrokeFilingTest, ACloudsRecordIsReadByTheFreehandReaderAndBack) {
  const Bytes cloudRecord = noteRecordOf(sample(true).get(), db.get());
  VQNoteHandDrawLinePtr pFreehand = VQNoteHandDrawLine::createObject();
  ASSERT_EQ(readNoteRecord(pFreehand.get(), cloudRecord, db.get()), eOk);
  EXPECT_EQ(pFreehand->GetPointList().size(), kStroke.size());
  EXPECT_TRUE(pFreehand->IsClosed());
  EXPECT_EQ(noteRecordOf(pFreehand.get(), db.get()), cloudRecord)
      << "only the class tells them apart";
  VQNoteCloudLinePtr pCloud = VQNoteCloudLine::createObject();
  ASSERT_EQ(readNoteRecord(pCloud.get(), noteRecordOf(pFreehand.get(), db.get()), db.get()), eOk);
  EXPECT_EQ(noteRecordOf(pCloud.get(), db.get()), cloudRecord);
}

TEST_F(StrokeFilingTest, AStrokeWithoutPointsSavesAndLoads) {
  for (bool cloud : {false, true}) {
    SCOPED_TRACE(cloud ? "cloud" : "freehand");
    const Bytes record = noteRecordOf(sample(cloud, OdGePoint3dArray()).get(), db.get());
    ASSERT_EQ(record.size(), strokeBlockAt(2) + kPointsAt);
    OdDbEntityPtr pEnt = fresh(cloud);
    VQNoteHandDrawLine::cast(pEnt.get())->SetPointList(kStroke);
    ASSERT_EQ(readNoteRecord(pEnt.get(), record, db.get()), eOk);
    EXPECT_TRUE(VQNoteHandDrawLine::cast(pEnt.get())->GetPointList().isEmpty())
        << "the list read replaces the one the note had";
    EXPECT_EQ(noteRecordOf(pEnt.get(), db.get()), record);
  }
}

// ---- drawing files ----------------------------------------------------------------------

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "vqnote_stroke_" + name + ".vqd";
}

// A drawing with a stroke, a cloud and a stroke without points in model space and a cloud in
// paper space.
class StrokeDrawingFileTest : public StrokeFilingTest {
 protected:
  void SetUp() override {
    StrokeFilingTest::SetUp();
    zoom(2.0);
    VQNoteHandDrawLinePtr pStroke = makeStroke(false, kStroke, false);
    pStroke->SetID(L"stroke-\u00e9");
    pStroke->SetLineWeight(4.0);
    pStroke->setColorIndex(3);
    add(pStroke.get());
    VQNoteHandDrawLinePtr pCloud = makeStroke(
        true, pointsOf({{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}, {-9, 15, 0}}), true);
    pCloud->SetID(L"cloud-1");
    add(pCloud.get());
    VQNoteHandDrawLinePtr pEmpty = makeStroke(false, OdGePoint3dArray(), true);
    pEmpty->SetID(L"empty");
    add(pEmpty.get());
    VQNoteHandDrawLinePtr pPaper = makeStroke(true, kStroke, true);
    pPaper->SetID(L"paper-cloud");
    add(pPaper.get(), db->getPaperSpaceId());
  }
};

TEST_F(StrokeDrawingFileTest, RoundTripThroughASavedDrawingFile) {
  std::vector<OdUInt8> original;
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  const std::string path = tempPath("roundtrip");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(pLoaded.isNull());

  const std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 3u);
  VQNoteHandDrawLinePtr pStroke = VQNoteHandDrawLine::cast(model[0].openObject().get());
  ASSERT_FALSE(pStroke.isNull());
  EXPECT_EQ(pStroke->isA(), VQNoteHandDrawLine::desc());
  EXPECT_EQ(pStroke->GetID(), OdString(L"stroke-\u00e9"));
  EXPECT_DOUBLE_EQ(pStroke->GetLineWeight(), 4.0);
  EXPECT_EQ(pStroke->colorIndex(), 3);
  EXPECT_EQ(pStroke->layer(), OdString(kVqNoteLayerName));
  EXPECT_FALSE(pStroke->IsClosed());
  const OdGePoint3dArray points = pStroke->GetPointList();
  ASSERT_EQ(points.size(), kStroke.size());
  for (unsigned i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], kStroke[i]);
  VQNoteHandDrawLinePtr pCloud = VQNoteHandDrawLine::cast(model[1].openObject().get());
  ASSERT_FALSE(pCloud.isNull());
  EXPECT_EQ(pCloud->isA(), VQNoteCloudLine::desc());
  EXPECT_TRUE(pCloud->IsClosed());
  EXPECT_EQ(pCloud->GetPointList().size(), 5u);
  VQNoteHandDrawLinePtr pEmpty = VQNoteHandDrawLine::cast(model[2].openObject().get());
  ASSERT_FALSE(pEmpty.isNull());
  EXPECT_TRUE(pEmpty->GetPointList().isEmpty());
  pStroke.release();
  pCloud.release();
  pEmpty.release();

  // The paper-space cloud draws with the width it was saved with, whatever the zoom now.
  zoom(5.0);
  const std::vector<OdDbObjectId> paper = entitiesOf(pLoaded.get(), pLoaded->getPaperSpaceId());
  ASSERT_EQ(paper.size(), 1u);
  OdGiRecorder rec;
  rec.draw(OdDbEntity::cast(paper[0].openObject().get()).get());
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_DOUBLE_EQ(rec[0].constantWidth, 2.0);

  // Saved again, the drawing is the same bytes.
  std::vector<OdUInt8> again;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), again), eOk);
  EXPECT_TRUE(again == original);
}

// A newer freehand block in a saved drawing: that note becomes a proxy, the others stay notes,
// and the proxy is written back byte for byte.
struct NewerCase {
  const char* name;
  int proxyIndex;  // in model space
  OdInt32 closed;  // the note's closed flag, to find its block
  OdUInt32 count;  // its point count
  const wchar_t* className;
};
void PrintTo(const NewerCase& c, std::ostream* os) {
  *os << c.name;
}
const NewerCase kNewer[] = {
    {"FreehandBlockOfAStroke", 0, 0, 4, L"VQNoteHandDrawLine"},
    {"FreehandBlockOfACloud", 1, 1, 5, L"VQNoteCloudLine"},
    {"FreehandBlockOfAnEmptyStroke", 2, 1, 0, L"VQNoteHandDrawLine"},
};

class StrokeNewerBlockTest : public StrokeDrawingFileTest,
                             public ::testing::WithParamInterface<NewerCase> {};

INSTANTIATE_TEST_SUITE_P(Blocks, StrokeNewerBlockTest, ::testing::ValuesIn(kNewer),
                         [](const ::testing::TestParamInfo<NewerCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(StrokeNewerBlockTest, BecomesAProxyThatSurvivesASaveUnchanged) {
  const NewerCase& c = GetParam();
  std::vector<OdUInt8> file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  // The block by its version byte, closed flag and count (the stroke is the only open note,
  // the paper-space cloud has four points and the model-space one five).
  std::vector<OdUInt8> signature = {2};
  for (int i = 0; i < 4; ++i) signature.push_back(static_cast<OdUInt8>(c.closed >> (8 * i)));
  for (int i = 0; i < 4; ++i) signature.push_back(static_cast<OdUInt8>(c.count >> (8 * i)));
  const size_t at = findOnce(file, signature);
  ASSERT_NE(at, std::string::npos);
  file[at] = 3;
  fixCrc(file);

  OdDbDatabasePtr pLoaded = odReadDatabase(file.data(), file.size());
  ASSERT_FALSE(pLoaded.isNull());
  const std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    OdDbObjectPtr pObj = model[i].openObject();
    if (i == c.proxyIndex) {
      OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(pObj.get());
      ASSERT_FALSE(pProxy.isNull()) << "the note with the newer block is a proxy";
      EXPECT_EQ(pProxy->originalClassName(), OdString(c.className));
      EXPECT_EQ(pProxy->proxyReason(), eMakeMeProxy);
    } else {
      EXPECT_FALSE(VQNoteHandDrawLine::cast(pObj.get()).isNull()) << "still a note";
    }
  }
  std::vector<OdUInt8> saved;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), saved), eOk);
  EXPECT_TRUE(saved == file) << "the drawing is written back unchanged";
}

// The same drawing opened by a viewer that has not loaded the module.
class StrokeWithoutModuleTest : public StrokeDrawingFileTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(loadNoteModule());  // later tests expect the module loaded
    StrokeDrawingFileTest::TearDown();
  }
};

TEST_F(StrokeWithoutModuleTest, NotesBecomeProxiesThatCanOnlyBeErased) {
  const std::string path = tempPath("without_module");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk);
  std::vector<OdUInt8> original;
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  vqHostCloseDatabase();
  db.release();
  ASSERT_TRUE(unloadNoteModule());
  ASSERT_EQ(odrxFindClass(L"VQNoteHandDrawLine"), nullptr);
  ASSERT_EQ(odrxFindClass(L"VQNoteCloudLine"), nullptr);

  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(pLoaded.isNull());
  const std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 3u);
  const wchar_t* names[3] = {L"VQNoteHandDrawLine", L"VQNoteCloudLine", L"VQNoteHandDrawLine"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(model[i].openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(pProxy.isNull());
    EXPECT_EQ(pProxy->proxyReason(), eNotRegistered);
    EXPECT_EQ(pProxy->originalClassName(), OdString(names[i]));
    EXPECT_EQ(pProxy->proxyFlags(), 1);
    EXPECT_NE(pProxy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0))), eOk);
    OdGiRecorder rec;
    pProxy->worldDraw(rec.worldDraw());
    EXPECT_EQ(rec.empty(), pProxy->proxyGraphics().isEmpty())
        << "a proxy draws the graphics saved with it";
  }
  std::vector<OdUInt8> unchanged;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), unchanged), eOk);
  EXPECT_TRUE(unchanged == original) << "written back unchanged while nothing is erased";

  // The stroke is erased; the rest come back as notes with the module.
  {
    OdDbObjectPtr pObj = model[0].openObject(OdDb::kForWrite);
    ASSERT_FALSE(pObj.isNull());
    EXPECT_EQ(pObj->erase(), eOk);
  }
  ASSERT_EQ(odSaveDatabase(pLoaded.get(), OdString(path.c_str())), eOk);
  vqHostCloseDatabase();
  pLoaded.release();
  ASSERT_TRUE(loadNoteModule());
  OdDbDatabasePtr pBack = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  const std::vector<OdDbObjectId> back = entitiesOf(pBack.get(), pBack->getModelSpaceId());
  ASSERT_EQ(back.size(), 2u);
  VQNoteHandDrawLinePtr pCloud = VQNoteHandDrawLine::cast(back[0].openObject().get());
  ASSERT_FALSE(pCloud.isNull());
  EXPECT_EQ(pCloud->isA(), VQNoteCloudLine::desc());
  EXPECT_EQ(pCloud->GetID(), OdString(L"cloud-1"));
  EXPECT_EQ(pCloud->GetPointList().size(), 5u);
}

}  // namespace
