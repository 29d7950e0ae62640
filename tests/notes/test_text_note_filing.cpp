// DWG filing of the text note: the record against its golden bytes, the version bytes 4 and 2,
// newer and damaged blocks, DXF markers, a round trip through a saved drawing file, a newer
// text block kept as a proxy that is written back unchanged, and the drawing opened without the
// module.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiRecorder.h"
#include "VQNoteText.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"

namespace {

using namespace filing;

// The five characters put CR, LF and a character outside ASCII into the record. The closing 0 only
// ends the string for the OdString constructor; it is not part of the stored five.
const OdChar kGoldenText[] = {L'H', L'i', 13, 10, 0x4E2D, 0};

// Sizes of the blocks of the golden note (its id has two characters, its text five).
const size_t kBaseBlockSize = 1 + 4 + 4 + 2 + 2 + 8 + 8 + 4 + 4 + 8 + 8 + 8;
// One version byte, three 8-byte coordinates, a 4-byte character count, five 2-byte characters and
// an 8-byte rotation make 47 bytes. With the 61 bytes of the base block, a golden record holds 108
// bytes after the platform's data. Changing the golden id or text changes these sums and the
// offsets in kReads.
const size_t kTextBlockSize = 1 + 3 * 8 + 4 + 5 * 2 + 8;

// Gives the filing tests one fully known note. The setters in goldenNote, the two block sizes and
// the hex data file describe the same record, so they have to change together.
class TextFilingTest : public NoteFixture {
 protected:
  // The note that the golden file describes (made at one drawing unit per pixel).
  VQNoteTextPtr goldenNote() {
    zoom(1.0);
    VQNoteTextPtr p = VQNoteText::createObject();
    p->SetID(L"T1");
    static_cast<VQNoteBase*>(p.get())->SetTextColorIndex(3);
    p->SetHatchColorIndex(5);
    p->SetTextSize(12.5);
    p->SetDrawBackgroud(1);
    p->SetVersionInJson(2);
    p->SetUserID(-2);
    p->SetTextPosition(OdGePoint3d(1, 2, 3));
    p->SetText(OdString(kGoldenText));
    p->SetRotation(0.5);
    return p;
  }
};

// The third argument of recordOf limits the record to the platform entity's own data. That length
// marks where the note's bytes begin in the full record, and only the part after it is compared
// with the data file.
TEST_F(TextFilingTest, RecordMatchesTheGoldenBytes) {
  VQNoteTextPtr p = goldenNote();
  const Bytes common = recordOf(p.get(), db.get(), true);
  const Bytes full = recordOf(p.get(), db.get());
  const Bytes golden = readHexFile(dataPath("text_record_v2.hex"));
  ASSERT_EQ(golden.size(), kBaseBlockSize + kTextBlockSize);
  // Guards the iterator arithmetic below, which would run past the end of a shorter record.
  ASSERT_GE(full.size(), common.size());
  EXPECT_EQ(Bytes(full.begin(), full.begin() + common.size()), common)
      << "the platform entity's data comes first";
  EXPECT_EQ(hex(Bytes(full.begin() + common.size(), full.end())), hex(golden));
}

// The base block and the text block each start with their own version byte, at 0 and 61 after the
// common data, so either can be raised without the other.
TEST_F(TextFilingTest, RecordHoldsTheVersionBytesFourAndTwoAndNoFrame) {
  VQNoteTextPtr p = goldenNote();
  const size_t c = recordOf(p.get(), db.get(), true).size();
  const Bytes before = recordOf(p.get(), db.get());
  ASSERT_EQ(before.size(), c + kBaseBlockSize + kTextBlockSize);
  EXPECT_EQ(before[c], 4);
  EXPECT_EQ(before[c + kBaseBlockSize], 2);
  // The frame cache is not filed: laying it out changes nothing in the record.
  gripPositions(p.get());
  EXPECT_EQ(hex(recordOf(p.get(), db.get())), hex(before));
}

TEST_F(TextFilingTest, GoldenBytesReadBackIntoEveryField) {
  VQNoteTextPtr source = goldenNote();
  // The record is put together from the platform's part and the bytes of the data file rather than
  // from a written note, so a writer and reader that are wrong in the same way cannot hide each
  // other.
  Bytes record = recordOf(source.get(), db.get(), true);
  const Bytes golden = readHexFile(dataPath("text_record_v2.hex"));
  record.insert(record.end(), golden.begin(), golden.end());
  zoom(4.0);  // the defaults of the new object differ from every stored value
  VQNoteTextPtr p = VQNoteText::createObject();
  ASSERT_EQ(readRecord(p.get(), db.get(), record), eOk);
  EXPECT_EQ(p->GetID(), OdString(L"T1"));
  EXPECT_EQ(p->GetTextColorIndex(), 3);
  EXPECT_EQ(p->GetHatchColorIndex(), 5);
  EXPECT_DOUBLE_EQ(p->GetTextSize(), 12.5);
  EXPECT_EQ(p->IsDrawBackgroud(), 1);
  EXPECT_EQ(p->GetVersionInJson(), 2);
  EXPECT_EQ(p->GetUserID(), -2);
  EXPECT_EQ(p->GetTextPosition(), OdGePoint3d(1, 2, 3));
  EXPECT_EQ(p->GetText(), OdString(kGoldenText));
  EXPECT_EQ(p->GetRotation(), 0.5);
  // Writing the note again also catches a field that was read but has no getter check above.
  EXPECT_EQ(hex(recordOf(p.get(), db.get())), hex(record));
  // The frame laid out from what was read is the source's.
  EXPECT_EQ(gripPositions(p.get()), gripPositions(source.get()));
}

// Damaged and newer records, read into a fresh text note.
struct ReadCase {
  // Becomes the test's name suffix, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  size_t offset;      // byte after the common data to change (patch) or to cut at (cut)
  int patch;          // new value of that byte; -1 cuts the record there
  OdResult expected;  // eEndOfFile stands for any failure
  bool textRead;      // the text block's fields were read
};
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// Offsets count from the end of the common data: the text block starts at 61. Its string count
// starts at 86, after the version byte and the 24 bytes of the anchor.
const size_t kTextAt = kBaseBlockSize;
const size_t kStringAt = kTextAt + 1 + 24;

// The cuts fall inside a field on purpose. CutInTheString ends at 93, three bytes into the
// characters and so halfway through the second one; CutInTheRotation ends at 104, with four of the
// eight bytes left. StringCountBeyondTheRecord changes the last count byte, which in little-endian
// order turns 5 into 0x7f000005.
const ReadCase kReads[] = {
    {"TextBlockVersion3", kTextAt, 3, eMakeMeProxy, false},
    {"TextBlockVersion255", kTextAt, 255, eMakeMeProxy, false},
    {"TextBlockOlderVersion1", kTextAt, 1, eOk, true},
    {"TextBlockOlderVersion0", kTextAt, 0, eOk, true},
    {"BaseBlockVersion5", 0, 5, eMakeMeProxy, false},
    {"CutBeforeTheTextBlock", kTextAt, -1, eEndOfFile, false},
    {"CutInTheAnchor", kTextAt + 10, -1, eEndOfFile, false},
    {"CutInTheStringCount", kStringAt + 2, -1, eEndOfFile, false},
    {"CutInTheString", kStringAt + 4 + 3, -1, eEndOfFile, false},
    {"CutInTheRotation", kStringAt + 4 + 10 + 4, -1, eEndOfFile, false},
    // A count far beyond the record: refused without allocating for it.
    {"StringCountBeyondTheRecord", kStringAt + 3, 0x7f, eEndOfFile, false},
};

// TextFilingTest already brings the gtest base class, so only the parameter interface is added
// here.
class TextRecordReadTest : public TextFilingTest, public ::testing::WithParamInterface<ReadCase> {};

INSTANTIATE_TEST_SUITE_P(Records, TextRecordReadTest, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           return std::string(info.param.name);
                         });

// Each case damages a good golden record at one place and reads it into a new note, then checks
// the result code and how far the reading got.
TEST_P(TextRecordReadTest, ReaderAnswers) {
  const ReadCase& c = GetParam();
  VQNoteTextPtr source = goldenNote();
  const size_t common = recordOf(source.get(), db.get(), true).size();
  Bytes record = recordOf(source.get(), db.get());
  if (c.patch >= 0)
    record[common + c.offset] = static_cast<OdUInt8>(c.patch);
  else
    record.resize(common + c.offset);

  VQNoteTextPtr p = VQNoteText::createObject();
  const OdResult res = readRecord(p.get(), db.get(), record);
  if (c.expected == eEndOfFile) {
    EXPECT_NE(res, eOk) << "a damaged record is reported";
  } else {
    EXPECT_EQ(res, c.expected);
  }
  // Each case with an offset above 0 leaves the 61 bytes of the base block whole, so the id must
  // have been read even where the text block fails.
  if (c.offset > 0) {
    EXPECT_EQ(p->GetID(), OdString(L"T1")) << "the base block was read";
  }
  if (c.textRead) {
    EXPECT_EQ(p->GetText(), OdString(kGoldenText));
    EXPECT_EQ(p->GetRotation(), 0.5);
  } else if (c.patch >= 0 && c.expected == eMakeMeProxy) {
    // This branch covers both a newer text block and a newer base block. After a cut, nothing is
    // claimed about the text fields, since some may have been read before the data ran out.
    EXPECT_EQ(p->GetTextPosition(), OdGePoint3d::kOrigin) << "a newer block is not read";
    EXPECT_TRUE(p->GetText().isEmpty());
  }
}

TEST_F(TextFilingTest, DxfCarriesOnlyTheClassMarkers) {
  VQNoteTextPtr p = goldenNote();
  p->SetText(L"TextThatStaysOutOfDxf");
  add(p.get());
  p.release();
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  std::string lines;
  // Carriage returns are dropped so that the searches below work with either kind of line ending.
  for (char ch : text)
    if (ch != '\r') lines += ch;
  const size_t at = lines.find("ENTITIES\n");
  ASSERT_NE(at, std::string::npos);
  // Searching from the ENTITIES section on keeps class names that appear earlier in the DXF, as in
  // its CLASSES section, from matching.
  const std::string entity = lines.substr(at);
  const size_t base = entity.find("100\nVQNoteBase\n");
  const size_t own = entity.find("100\nVQNoteText\n");
  ASSERT_NE(base, std::string::npos) << text;
  ASSERT_NE(own, std::string::npos) << text;
  // Group code 100 marks a subclass, and the base class has to write its marker before the derived
  // one.
  EXPECT_LT(base, own);
  EXPECT_EQ(entity.find("TextThatStaysOutOfDxf"), std::string::npos) << "no note field goes to DXF";
  OdDbDatabasePtr back = odReadDxf(text);
  ASSERT_FALSE(back.isNull());
  OdDbObjectIdArray all = back->entityIds(back->getModelSpaceId());
  ASSERT_EQ(all.size(), 1u);
  OdSmartPtr<VQNoteText> read = VQNoteText::cast(all[0].openObject().get());
  ASSERT_FALSE(read.isNull());
  EXPECT_TRUE(read->GetText().isEmpty()) << "read back with the constructor's defaults";
  EXPECT_EQ(read->GetTextPosition(), OdGePoint3d::kOrigin);
}

// ---- drawing files ----------------------------------------------------------------------

std::string tempPath(const std::string& name) {
  // Each test passes a different name because they share one temporary directory.
  return ::testing::TempDir() + "vqnote_text_" + name + ".vqd";
}

class TextDrawingFileTest : public TextFilingTest {
 protected:
  // Two text notes in model space and one in paper space, every field set.
  void SetUp() override {
    TextFilingTest::SetUp();
    // Set before the notes are created, because the zoom decides the default text height; the
    // second note and the paper note keep that default.
    zoom(2.0);
    VQNoteTextPtr a = VQNoteText::createObject();
    a->SetID(L"text-\u00e9\u4e2d");
    a->SetText(L"Check\r\n\u6ce8\u91ca wall\r\n");
    a->SetTextPosition(OdGePoint3d(1.25, 2.5, 3.75));
    a->SetRotation(-0.75);  // stored as given
    a->SetTextSize(17.5);
    a->SetDrawBackgroud(1);
    a->SetHatchColorIndex(51);
    static_cast<VQNoteBase*>(a.get())->SetTextColorIndex(6);
    a->SetUserID(-1234567890123LL);
    // The tests rely on the order of adding: this note comes back as model[0] and the next one as
    // model[1].
    aId = add(a.get());

    VQNoteTextPtr b = VQNoteText::createObject();
    b->SetID(L"text-2");
    b->SetText(L"Second");
    b->SetTextPosition(OdGePoint3d(100, 0, 0));
    bId = add(b.get());

    VQNoteTextPtr paper = VQNoteText::createObject();
    paper->SetID(L"paper-text");
    paper->SetText(L"On the sheet");
    paperId = add(paper.get(), db->getPaperSpaceId());
  }

  OdDbObjectId aId, bId, paperId;
};

TEST_F(TextDrawingFileTest, RoundTripThroughASavedDrawingFile) {
  const std::vector<OdGePoint3d> gripsBefore =
      gripPositions(VQNoteText::cast(aId.openObject().get()).get());
  const std::string path = tempPath("roundtrip");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  Bytes saved;
  // These bytes come from the database in memory and are the reference for the second write at the
  // end of the test.
  ASSERT_EQ(odWriteDatabase(db.get(), saved), eOk);
  OdDbDatabasePtr loaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(loaded.isNull());
  std::remove(path.c_str());

  std::vector<OdDbObjectId> model = entitiesOf(loaded.get(), loaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  ASSERT_EQ(entitiesOf(loaded.get(), loaded->getPaperSpaceId()).size(), 1u);
  OdSmartPtr<VQNoteText> a = VQNoteText::cast(model[0].openObject().get());
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a->isA(), VQNoteText::desc());
  EXPECT_EQ(a->GetID(), OdString(L"text-\u00e9\u4e2d"));
  EXPECT_EQ(a->GetText(), OdString(L"Check\r\n\u6ce8\u91ca wall\r\n"));
  EXPECT_EQ(a->GetTextPosition(), OdGePoint3d(1.25, 2.5, 3.75));
  EXPECT_EQ(a->GetRotation(), -0.75);
  EXPECT_EQ(a->GetTextSize(), 17.5);
  EXPECT_EQ(a->IsDrawBackgroud(), 1);
  EXPECT_EQ(a->GetHatchColorIndex(), 51);
  EXPECT_EQ(a->GetTextColorIndex(), 6);
  // The test set 6 only as the text colour; the entity's own colour index must agree with it after
  // loading.
  EXPECT_EQ(a->colorIndex(), 6);
  EXPECT_EQ(a->GetUserID(), -1234567890123LL);
  EXPECT_EQ(a->layer(), OdString(kVqNoteLayerName));
  EXPECT_EQ(gripPositions(a.get()), gripsBefore);
  // Written again, the same bytes.
  a.release();
  Bytes again;
  // Comparing whole files also covers the second note and the paper space note, whose fields are
  // not checked one by one.
  ASSERT_EQ(odWriteDatabase(loaded.get(), again), eOk);
  EXPECT_TRUE(again == saved) << "a loaded drawing saves to the same bytes";
}

// Raises one version byte in the file image, then follows the unknown block through loading,
// writing, and a save to disk and back.
TEST_F(TextDrawingFileTest, ANewerTextBlockBecomesAProxyThatSurvivesASaveUnchanged) {
  Bytes file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  // The text block of the first note: its version byte, then the anchor's x.
  Bytes signature(1, 2);
  // The 16 coordinate bytes after the version byte make the search specific. As the signature
  // starts with the version byte, the position found is the byte to patch.
  const Bytes x = doubleBytes(1.25), y = doubleBytes(2.5);
  signature.insert(signature.end(), x.begin(), x.end());
  signature.insert(signature.end(), y.begin(), y.end());
  const size_t at = findOnce(file, signature);
  ASSERT_NE(at, std::string::npos);
  file[at] = 3;
  // The patched byte no longer fits the stored checksum, so it is recomputed before loading. The
  // comparisons below then expect this corrected image.
  fixCrc(file);

  OdDbDatabasePtr loaded = odReadDatabase(file.data(), file.size());
  ASSERT_FALSE(loaded.isNull());
  std::vector<OdDbObjectId> model = entitiesOf(loaded.get(), loaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  OdDbProxyEntityPtr proxy = OdDbProxyEntity::cast(model[0].openObject().get());
  ASSERT_FALSE(proxy.isNull()) << "the note with the newer block is a proxy";
  EXPECT_EQ(proxy->originalClassName(), OdString(L"VQNoteText"));
  EXPECT_EQ(proxy->proxyReason(), eMakeMeProxy);
  proxy.release();
  // Only the patched note turns into a proxy; its neighbour still loads as a text note.
  EXPECT_FALSE(VQNoteText::cast(model[1].openObject().get()).isNull());

  Bytes saved;
  ASSERT_EQ(odWriteDatabase(loaded.get(), saved), eOk);
  EXPECT_TRUE(saved == file) << "the drawing is written back unchanged";
  const std::string path = tempPath("newer");
  ASSERT_EQ(odSaveDatabase(loaded.get(), OdString(path.c_str())), eOk);
  OdDbDatabasePtr reread = odLoadDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(reread.isNull());
  Bytes again;
  ASSERT_EQ(odWriteDatabase(reread.get(), again), eOk);
  EXPECT_TRUE(again == file);
}

class TextWithoutModuleTest : public TextDrawingFileTest {
 protected:
  // Expectations rather than assertions, so that the base TearDown runs even if loading fails.
  // When the test passes, the module is already loaded here, so loadNoteModule must also return
  // true in that case.
  void TearDown() override {
    EXPECT_TRUE(loadNoteModule());  // later tests expect the module loaded
    TextDrawingFileTest::TearDown();
  }
};

TEST_F(TextWithoutModuleTest, NotesBecomeProxiesThatCanOnlyBeErased) {
  const std::string path = tempPath("without_module");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk);
  Bytes original;
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  // The host's drawing and the fixture's reference go before the module does, because the notes in
  // them are objects of a class the module supplies. The ids kept by SetUp must not be used after
  // this.
  vqHostCloseDatabase();
  db.release();
  ASSERT_TRUE(unloadNoteModule());
  ASSERT_EQ(odrxFindClass(L"VQNoteText"), nullptr);

  OdDbDatabasePtr loaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(loaded.isNull());
  std::vector<OdDbObjectId> model = entitiesOf(loaded.get(), loaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  for (const OdDbObjectId& id : model) {
    OdDbProxyEntityPtr proxy = OdDbProxyEntity::cast(id.openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(proxy.isNull());
    EXPECT_EQ(proxy->proxyReason(), eNotRegistered);
    EXPECT_EQ(proxy->originalClassName(), OdString(L"VQNoteText"));
    // The value 1 allows erasing and nothing else, which is why transformBy is refused below while
    // the erase further down succeeds.
    EXPECT_EQ(proxy->proxyFlags(), 1);
    EXPECT_NE(proxy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0))), eOk);
    OdGiRecorder rec;
    proxy->worldDraw(rec.worldDraw());
    EXPECT_EQ(rec.empty(), proxy->proxyGraphics().isEmpty())
        << "a proxy draws the graphics saved with it";
  }
  Bytes unchanged;
  // Taken before the erase, this shows that loading, drawing and the refused transformation left
  // the proxies' data as it was.
  ASSERT_EQ(odWriteDatabase(loaded.get(), unchanged), eOk);
  EXPECT_TRUE(unchanged == original);
  {
    // The inner block lets go of the object opened for writing before the drawing is saved.
    OdDbObjectPtr obj = model[0].openObject(OdDb::kForWrite);
    ASSERT_FALSE(obj.isNull());
    EXPECT_EQ(obj->erase(), eOk);
  }
  // Overwrites the same file, so the drawing opened below is the one with the first note erased.
  ASSERT_EQ(odSaveDatabase(loaded.get(), OdString(path.c_str())), eOk);
  vqHostCloseDatabase();
  loaded.release();

  // With the module again, the note that was kept is a text note with its data.
  ASSERT_TRUE(loadNoteModule());
  OdDbDatabasePtr back = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  std::vector<OdDbObjectId> kept = entitiesOf(back.get(), back->getModelSpaceId());
  // Two notes minus the erased one. The survivor went through a save as a proxy, so its text and
  // anchor below show that the proxy kept its data.
  ASSERT_EQ(kept.size(), 1u);
  OdSmartPtr<VQNoteText> b = VQNoteText::cast(kept[0].openObject().get());
  ASSERT_FALSE(b.isNull());
  EXPECT_EQ(b->GetText(), OdString(L"Second"));
  EXPECT_EQ(b->GetTextPosition(), OdGePoint3d(100, 0, 0));
}

}  // namespace
