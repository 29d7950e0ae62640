// DWG filing of the rectangle and ellipse notes: the rectangle block decoded byte by byte, the
// ellipse writing exactly a rectangle's blocks, newer, older and damaged blocks, a round trip
// through a saved drawing file byte for byte, newer blocks kept as proxies that survive a save
// unchanged, the drawing opened without the module, and a frame without width saved without a
// value that is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiRecorder.h"
#include "box_note_support.h"
#include "note_filing_helpers.h"
#include "note_samples.h"

namespace {

using namespace boxtest;

using filing::Bytes;
using filing::crc32Of;
using filing::doubleBytes;
using filing::entitiesOf;
using filing::findOnce;
using filing::fixCrc;

// Size of the rectangle block: version byte, two points, the angle.
const size_t kRectBlockSize = 1 + 2 * 3 * 8 + 8;

// Copies the eight bytes out because the values in a record start at odd offsets, where reading
// through a double pointer would not be allowed. The caller must make sure that eight bytes remain
// from the given position.
double doubleAt(const Bytes& b, size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

class BoxFilingTest : public NoteFixture, public ::testing::WithParamInterface<BoxKind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, BoxFilingTest, ::testing::ValuesIn(boxKinds()),
                         [](const ::testing::TestParamInfo<BoxKind>& info) {
                           return std::string(info.param.name);
                         });

// The rectangle block is found from the end of the record, so the test needs to know the length of
// that block only and not that of the base block, which varies with the id.
TEST_P(BoxFilingTest, RectangleBlockHoldsVersionTwoCornersAndAngleInFileOrder) {
  VQNoteRectPtr pNote = makeBox(GetParam(), OdGePoint3d(10, 0, 1), OdGePoint3d(0, 5, 2));
  // The turn gives the fields values that no default could match, so a coordinate left unwritten
  // or written in the wrong place is noticed.
  pNote->transformBy(OdGeMatrix3d::rotation(0.5, OdGeVector3d::kZAxis));
  const OdGePoint3d s = startOf(pNote.get()), e = endOf(pNote.get());
  const Bytes record = noteRecordOf(pNote.get(), db.get());
  ASSERT_GT(record.size(), kRectBlockSize);
  EXPECT_EQ(record[0], 4) << "the base block comes first";
  // The block is 57 bytes long. Counted from its version byte, the start's x is at 1, the end's x
  // at 25 and the angle at 49.
  const size_t at = record.size() - kRectBlockSize;
  EXPECT_EQ(record[at], 2);
  const double expected[7] = {s.x, s.y, s.z, e.x, e.y, e.z, pNote->GetRotation()};
  // Filing stores the bits of a double unchanged, so the values must be equal exactly and no
  // tolerance is allowed.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(doubleAt(record, at + 1 + 8 * i), expected[i]) << i;
}

// Only the class tells them apart: the ellipse has no block of its own.
class BoxRecordTest : public NoteFixture {};

TEST_F(BoxRecordTest, EllipseWritesExactlyTheBlocksOfARectangleWithTheSameFields) {
  for (double angle : {0.0, 0.9, 4.0}) {
    SCOPED_TRACE(angle);
    // Entry 0 of boxKinds is the rectangle and entry 1 the ellipse. makeBox gives both the same
    // id, without which the base blocks would differ.
    VQNoteRectPtr pRect =
        makeBox(boxKinds()[0], OdGePoint3d(3, 8, 1), OdGePoint3d(-9, 2, 4), angle);
    VQNoteRectPtr pEllipse =
        makeBox(boxKinds()[1], OdGePoint3d(3, 8, 1), OdGePoint3d(-9, 2, 4), angle);
    pRect->SetHatchColorIndex(9);
    pEllipse->SetHatchColorIndex(9);
    EXPECT_EQ(noteRecordOf(pRect.get(), db.get()), noteRecordOf(pEllipse.get(), db.get()));
  }
}

// One way of altering a good record, and what the reader is to answer. The version is patched
// before the end is cut off.
struct ReadCase {
  const char* name;
  int version;      // written into the rectangle block's version byte (-1: left as it is)
  size_t truncate;  // bytes cut off the end of the record
  OdResult expected;
  // Whether the corners and the angle are expected to arrive in the note.
  bool fieldsRead;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// Version 2 is the current one, so 3 is the nearest newer value and 255 the largest a byte can
// hold. Cutting 4 bytes leaves half of the angle, while cutting the whole block leaves a record
// that ends after the base block.
const ReadCase kReads[] = {
    {"Current", -1, 0, eOk, true},
    {"VersionZeroHasTheSameLayout", 0, 0, eOk, true},
    {"VersionOneHasTheSameLayout", 1, 0, eOk, true},
    {"NewerIsAProxy", 3, 0, eMakeMeProxy, false},
    {"MuchNewerIsAProxy", 255, 0, eMakeMeProxy, false},
    {"AngleCutShortIsDamage", -1, 4, eEndOfFile, false},
    {"BlockMissingIsDamage", -1, kRectBlockSize, eEndOfFile, false},
};

class BoxRecordReadTest : public NoteFixture,
                          public ::testing::WithParamInterface<std::tuple<BoxKind, ReadCase>> {};

INSTANTIATE_TEST_SUITE_P(KindsAndRecords, BoxRecordReadTest,
                         ::testing::Combine(::testing::ValuesIn(boxKinds()),
                                            ::testing::ValuesIn(kReads)),
                         [](const ::testing::TestParamInfo<std::tuple<BoxKind, ReadCase>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

TEST_P(BoxRecordReadTest, ReaderAnswers) {
  const ReadCase& c = std::get<1>(GetParam());
  VQNoteRectPtr pSource =
      makeBox(std::get<0>(GetParam()), OdGePoint3d(10, 0, 0), OdGePoint3d(0, 5, 0), 0.25);
  Bytes record = noteRecordOf(pSource.get(), db.get());
  // Worked out from the uncut record; after the resize the same sum would point into the base
  // block.
  const size_t at = record.size() - kRectBlockSize;
  if (c.version >= 0) record[at] = static_cast<OdUInt8>(c.version);
  record.resize(record.size() - c.truncate);

  VQNoteRectPtr pNote = std::get<0>(GetParam()).make();
  const OdResult res = readNoteRecord(pNote.get(), record, db.get());
  // In the table eEndOfFile stands for damage in general: any result other than eOk is accepted.
  // The proxy answer, by contrast, must match exactly, as it decides what becomes of the object.
  if (c.expected == eEndOfFile) {
    EXPECT_NE(res, eOk) << "a damaged record is reported";
  } else {
    EXPECT_EQ(res, c.expected);
  }
  // Holds in the failing rows too, because the base block lies before the altered part and is read
  // first.
  EXPECT_EQ(pNote->GetID(), OdString(L"box-1")) << "the base block was read";
  if (c.fieldsRead) {
    EXPECT_EQ(startOf(pNote.get()), startOf(pSource.get()));
    EXPECT_EQ(endOf(pNote.get()), endOf(pSource.get()));
    EXPECT_EQ(pNote->GetRotation(), 0.25);
    // Whatever version it was read with, it is written as the current one.
    EXPECT_EQ(noteRecordOf(pNote.get(), db.get()), noteRecordOf(pSource.get(), db.get()));
  } else if (c.expected == eMakeMeProxy) {
    // The version is checked before any value is taken, so the fresh note keeps its defaults
    // although the corners in the record are intact.
    EXPECT_EQ(startOf(pNote.get()), OdGePoint3d::kOrigin) << "a newer block is not read";
    EXPECT_EQ(pNote->GetRotation(), 0.0);
  }
}

// A new ellipse's frame has no width: nothing it files or draws is not a number.
TEST_F(BoxRecordTest, FrameWithoutWidthFilesOnlyNumbers) {
  // Both corners are at the origin, so width and height are zero and any division by them would
  // give a value that is not finite.
  VQNoteEllipsePtr pNote = VQNoteEllipse::createObject();
  pNote->SetDrawBackgroud(1);
  OdGiRecorder rec;
  // Drawing, with the background switched on, and the extents come before the filing, so a bad
  // value that either of them left in the fields would reach the record.
  pNote->worldDraw(rec.worldDraw());
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  add(pNote.get());
  const Bytes record = noteRecordOf(pNote.get(), db.get());
  for (size_t i = 0; i < 7; ++i) {
    // Walks the seven doubles that follow the version byte: two corners and the angle.
    const double v = doubleAt(record, record.size() - kRectBlockSize + 1 + 8 * i);
    EXPECT_TRUE(std::isfinite(v)) << i;
  }
  Bytes file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  // The same holds for the whole drawing: it must load again, with the one note still an ellipse
  // at the origin.
  OdDbDatabasePtr pBack = odReadDatabase(file.data(), file.size());
  ASSERT_FALSE(pBack.isNull());
  OdDbObjectIdArray ids = pBack->entityIds(pBack->getModelSpaceId());
  ASSERT_EQ(ids.size(), 1u);
  OdSmartPtr<VQNoteEllipse> pRead = VQNoteEllipse::cast(ids[0].openObject().get());
  ASSERT_FALSE(pRead.isNull());
  EXPECT_EQ(startOf(pRead.get()), OdGePoint3d::kOrigin);
}

// ---- drawing files ------------------------------------------------------------------------

std::string tempPath(const std::string& name) {
  // The name must differ between tests, since tests sharing a path could overwrite or remove one
  // another's file.
  return ::testing::TempDir() + "vqnote_box_" + name + ".vqd";
}

class BoxDrawingFileTest : public NoteFixture {
 protected:
  // A turned, filled rectangle and an ellipse in model space and an ellipse in paper space,
  // each with its own first corner x, by which the tests find its block.
  void SetUp() override {
    NoteFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // code below would go on with a database that may not exist.
    if (HasFatalFailure()) return;
    zoom(2.0);
    VQNoteRectPtr pRect = VQNoteRect::createObject();
    // The accented letter checks that an id outside ASCII survives the file.
    pRect->SetID(L"rect-\u00e9");
    pRect->SetRotation(0.4);
    pRect->SetPoint(OdGePoint3d(101.25, 50, 1), OdGePoint3d(180, -20, 1));
    pRect->SetDrawBackgroud(1);
    pRect->SetHatchColorIndex(51);
    pRect->SetLineWeight(4.5);
    pRect->setColorIndex(6);
    rectId = add(pRect.get());

    VQNoteEllipsePtr pEllipse = VQNoteEllipse::createObject();
    pEllipse->SetID(L"ellipse-1");
    pEllipse->SetPoint(OdGePoint3d(-302.5, 40, 0), OdGePoint3d(-200, -40, 0));
    ellipseId = add(pEllipse.get());

    VQNoteEllipsePtr pPaper = VQNoteEllipse::createObject();
    pPaper->SetID(L"paper-ellipse");
    pPaper->SetRotation(2.0);
    pPaper->SetPoint(OdGePoint3d(7.75, 0, 0), OdGePoint3d(60, 30, 0));
    paperId = add(pPaper.get(), db->getPaperSpaceId());
  }

  // Ids rather than open notes are kept, so the tests can open the notes themselves and nothing
  // stays open while the drawing is written.
  OdDbObjectId rectId, ellipseId, paperId;
};

TEST_F(BoxDrawingFileTest, RoundTripThroughASavedDrawingFileByteForByte) {
  const std::string path = tempPath("roundtrip");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  Bytes original;
  // The reference bytes come from the source database itself, so the last comparison covers the
  // saving, the loading and the second writing together.
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(pLoaded.isNull());
  // The drawing is loaded by now. Removing the file at once means that a later failed assertion
  // leaves nothing behind.
  std::remove(path.c_str());

  const std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  const std::vector<OdDbObjectId> paper = entitiesOf(pLoaded.get(), pLoaded->getPaperSpaceId());
  ASSERT_EQ(model.size(), 2u);
  ASSERT_EQ(paper.size(), 1u);
  // Entities come back in the order in which they were added, the rectangle first.
  OdSmartPtr<VQNoteRect> pRect = VQNoteRect::cast(model[0].openObject().get());
  ASSERT_FALSE(pRect.isNull());
  // The cast above would accept an ellipse as well, so the exact class is checked separately.
  EXPECT_EQ(pRect->isA(), VQNoteRect::desc());
  EXPECT_EQ(pRect->GetID(), OdString(L"rect-\u00e9"));
  EXPECT_DOUBLE_EQ(pRect->GetRotation(), 0.4);
  EXPECT_EQ(pRect->IsDrawBackgroud(), 1);
  EXPECT_EQ(pRect->GetHatchColorIndex(), 51);
  EXPECT_EQ(pRect->colorIndex(), 6);
  {
    OdSmartPtr<VQNoteRect> pSource = VQNoteRect::cast(rectId.openObject().get());
    EXPECT_EQ(startOf(pRect.get()), startOf(pSource.get()));
    EXPECT_EQ(endOf(pRect.get()), endOf(pSource.get()));
  }
  OdSmartPtr<VQNoteEllipse> pEllipse = VQNoteEllipse::cast(model[1].openObject().get());
  ASSERT_FALSE(pEllipse.isNull());
  EXPECT_EQ(pEllipse->isA(), VQNoteEllipse::desc()) << "an ellipse again, not a rectangle";
  EXPECT_EQ(pEllipse->GetID(), OdString(L"ellipse-1"));
  OdSmartPtr<VQNoteEllipse> pPaper = VQNoteEllipse::cast(paper[0].openObject().get());
  ASSERT_FALSE(pPaper.isNull());
  EXPECT_DOUBLE_EQ(pPaper->GetRotation(), 2.0);
  // The notes are closed before the loaded drawing is written.
  pRect.release();
  pEllipse.release();
  pPaper.release();

  Bytes again;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), again), eOk);
  EXPECT_TRUE(again == original) << "the loaded drawing writes the same bytes";
}

struct NewerCase {
  const char* name;
  int which;  // the note whose block is made newer: 0 the rectangle, 1 the ellipse, 2 the paper one
  // The class name the proxy must remember. It tells a rectangle from an ellipse even though the
  // altered block is the same for both.
  const wchar_t* className;
};
void PrintTo(const NewerCase& c, std::ostream* os) {
  *os << c.name;
}
const NewerCase kNewer[] = {
    {"RectangleBlockOfARectangle", 0, L"VQNoteRect"},
    {"RectangleBlockOfAnEllipse", 1, L"VQNoteEllipse"},
    {"RectangleBlockOfAPaperSpaceEllipse", 2, L"VQNoteEllipse"},
};

class BoxNewerBlockTest : public BoxDrawingFileTest,
                          public ::testing::WithParamInterface<NewerCase> {};

INSTANTIATE_TEST_SUITE_P(Blocks, BoxNewerBlockTest, ::testing::ValuesIn(kNewer),
                         [](const ::testing::TestParamInfo<NewerCase>& info) {
                           return std::string(info.param.name);
                         });

// Raises one version byte inside a complete drawing, loads it, and expects the note concerned
// alone to become a proxy whose data goes back to the file byte for byte.
TEST_P(BoxNewerBlockTest, BecomesAProxyThatSurvivesASaveUnchanged) {
  const NewerCase& c = GetParam();
  Bytes file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  // The block by its version byte and the stored first corner's x.
  double storedX = 0;
  {
    const OdDbObjectId ids[3] = {rectId, ellipseId, paperId};
    OdSmartPtr<VQNoteRect> p = VQNoteRect::cast(ids[c.which].openObject().get());
    // The value is read from the note because SetPoint orders the corners in the turned frame, so
    // the stored x need not be the number that SetUp passed, and the search compares bits.
    storedX = startOf(p.get()).x;
  }
  // The pattern is nine bytes: the version byte 2 and the x that follows it. The version byte
  // alone would occur all over the file, while the distinct x makes the place unique.
  Bytes signature(1, 2);
  const Bytes x = doubleBytes(storedX);
  signature.insert(signature.end(), x.begin(), x.end());
  const size_t at = findOnce(file, signature);
  ASSERT_NE(at, std::string::npos);
  file[at] = 3;
  // The changed byte no longer agrees with the stored checksum, so that is brought up to date;
  // otherwise the test would be about a damaged file and not about a newer block.
  fixCrc(file);

  OdDbDatabasePtr pLoaded = odReadDatabase(file.data(), file.size());
  ASSERT_FALSE(pLoaded.isNull());
  const std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  const std::vector<OdDbObjectId> paper = entitiesOf(pLoaded.get(), pLoaded->getPaperSpaceId());
  ASSERT_EQ(model.size(), 2u);
  ASSERT_EQ(paper.size(), 1u);
  // In the order that NewerCase::which counts in, so one index serves for the ids before and after
  // loading.
  const OdDbObjectId loadedIds[3] = {model[0], model[1], paper[0]};
  const OdDbObjectId proxyId = loadedIds[c.which];
  OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(proxyId.openObject().get());
  ASSERT_FALSE(pProxy.isNull()) << "the note with the newer block is a proxy";
  EXPECT_EQ(pProxy->originalClassName(), OdString(c.className));
  EXPECT_EQ(pProxy->proxyReason(), eMakeMeProxy);
  pProxy.release();
  // The other notes are still notes.
  int notes = 0;
  for (const OdDbObjectId& id : {model[0], model[1], paper[0]})
    if (id != proxyId && !VQNoteRect::cast(id.openObject().get()).isNull()) ++notes;
  EXPECT_EQ(notes, 2);

  Bytes saved;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), saved), eOk);
  // The comparison is with the altered file: the proxy has to write version 3 back, not turn it
  // into the current one.
  EXPECT_TRUE(saved == file) << "the drawing is written back unchanged";
  // The case's name is part of the path, so the parameterised runs don't share a file.
  const std::string path = tempPath(std::string("newer_") + c.name);
  ASSERT_EQ(odSaveDatabase(pLoaded.get(), OdString(path.c_str())), eOk);
  OdDbDatabasePtr pAgain = odLoadDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(pAgain.isNull());
  Bytes again;
  ASSERT_EQ(odWriteDatabase(pAgain.get(), again), eOk);
  EXPECT_TRUE(again == file);
}

class BoxWithoutModuleTest : public BoxDrawingFileTest {
 protected:
  // Runs after a failed assertion too, so a test that stops while the module is unloaded does not
  // take the later ones down with it. After a full run the module is loaded already, and the call
  // must then still succeed.
  void TearDown() override {
    EXPECT_TRUE(loadNoteModule());  // later tests expect the module loaded
    BoxDrawingFileTest::TearDown();
  }
};

TEST_F(BoxWithoutModuleTest, NotesBecomeProxiesThatCanOnlyBeErased) {
  const std::string path = tempPath("without_module");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk);
  Bytes original;
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  // The drawing is closed and the last reference dropped before the module goes, because its notes
  // need the module's code even to be destroyed.
  vqHostCloseDatabase();
  db.release();

  ASSERT_TRUE(unloadNoteModule());
  // Confirms that the classes are really gone. If they were still registered, the drawing would
  // load as ordinary notes and the test would prove nothing about proxies.
  ASSERT_EQ(odrxFindClass(L"VQNoteRect"), nullptr);
  ASSERT_EQ(odrxFindClass(L"VQNoteEllipse"), nullptr);

  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(pLoaded.isNull());
  const std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  const wchar_t* names[2] = {L"VQNoteRect", L"VQNoteEllipse"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Opened for write, so that the refusal of transformBy further down comes from the proxy and
    // not from the open state.
    OdDbProxyEntityPtr pProxy = OdDbProxyEntity::cast(model[i].openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(pProxy.isNull());
    // The reason differs from that of a newer block: here the class is unknown, there the class
    // itself asked for the proxy.
    EXPECT_EQ(pProxy->proxyReason(), eNotRegistered);
    EXPECT_EQ(pProxy->originalClassName(), OdString(names[i]));
    EXPECT_EQ(pProxy->originalDxfName(), OdString(names[i]));
    // The quotation marks belong to the stored name.
    EXPECT_EQ(pProxy->classInfo().appName, OdString(L"\"VQNoteDbObject\""));
    EXPECT_EQ(pProxy->proxyFlags(), 1);
    EXPECT_NE(pProxy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0))), eOk);
    OdGiRecorder rec;
    pProxy->worldDraw(rec.worldDraw());
    // Covers both cases: with no saved graphics nothing may be drawn, and with some the recorder
    // must not stay empty.
    EXPECT_EQ(rec.empty(), pProxy->proxyGraphics().isEmpty())
        << "a proxy draws the graphics saved with it";
    EXPECT_EQ(pProxy->layer(), OdString(kVqNoteLayerName));
  }
  Bytes unchanged;
  // Written before the erase, so it also shows that the refused transformations left no trace.
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), unchanged), eOk);
  EXPECT_TRUE(unchanged == original) << "written back unchanged";

  {
    // The scope closes the erased object before the drawing is saved.
    OdDbObjectPtr pObj = model[0].openObject(OdDb::kForWrite);
    ASSERT_FALSE(pObj.isNull());
    EXPECT_EQ(pObj->erase(), eOk) << "the proxy flags allow erasing";
  }
  ASSERT_EQ(odSaveDatabase(pLoaded.get(), OdString(path.c_str())), eOk);
  // The proxies are dropped before the module is loaded again, so what follows is read afresh from
  // the file with the classes registered.
  vqHostCloseDatabase();
  pLoaded.release();

  // Opened again with the module: the ellipses are notes again, the rectangle is gone.
  ASSERT_TRUE(loadNoteModule());
  OdDbDatabasePtr pBack = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(pBack.isNull());
  const std::vector<OdDbObjectId> back = entitiesOf(pBack.get(), pBack->getModelSpaceId());
  ASSERT_EQ(back.size(), 1u);
  OdSmartPtr<VQNoteEllipse> pEllipse = VQNoteEllipse::cast(back[0].openObject().get());
  ASSERT_FALSE(pEllipse.isNull());
  EXPECT_EQ(pEllipse->GetID(), OdString(L"ellipse-1"));
  // The ellipse in paper space was not touched and must still be there.
  EXPECT_EQ(entitiesOf(pBack.get(), pBack->getPaperSpaceId()).size(), 1u);
}

}  // namespace
