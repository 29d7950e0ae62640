// DWG filing of the picture and voice notes beyond what every class's record and drawing-file
// cases cover: records without files and with odd paths against their golden bytes (in the
// sample table's records folder), the voice record as the picture's and its own block, older
// picture blocks (version 0 without comments), a file count beyond the data, a record with
// the same path twice, and round trips through a saved drawing (odd paths, 255 entries; a note
// that holds more is refused).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "Gi/GiRecorder.h"
#include "VQNotePictrue.h"
#include "VQNoteVoice.h"
#include "case_name.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

using filing::Bytes;
using filing::entitiesOf;
using filing::hex;
using filing::readRecord;

// The object's DWG record; with commonOnly, just the platform entity's common data.
Bytes recordOf(const OdDbEntity* pEnt, OdDbDatabase* pDb, bool commonOnly = false,
               OdResult expected = eOk) {
  // Filing to memory gives the bytes of one object without a drawing file around them.
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  // The qualified call stops at the platform entity's part, whereas the call through OdDbObject is
  // virtual and runs the writer of the actual class. The first result is therefore the beginning
  // of the second for the same note.
  const OdResult res = commonOnly
                           ? pEnt->OdDbEntity::dwgOutFields(pFiler.get())
                           : static_cast<const OdDbObject*>(pEnt)->dwgOutFields(pFiler.get());
  EXPECT_EQ(res, expected);
  return Bytes(pFiler->bytes().begin(), pFiler->bytes().end());
}

// Turns a list into standard strings, so that a mismatch is printed entry by entry.
std::vector<std::wstring> entries(const OdArray<OdString>& list) {
  std::vector<std::wstring> out;
  for (const OdString& s : list) out.push_back(s.str());
  return out;
}

// Sizes of the blocks of the golden notes (their id has two characters).
const size_t kBaseBlockSize = 1 + 4 + 4 + 2 + 2 + 8 + 8 + 4 + 4 + 8 + 8 + 8;
// Version byte, three doubles of the position, file count and comment count: 1 + 24 + 1 + 1 = 27
// bytes. Files and comments make the block longer, so this size fits just notes that have none.
const size_t kPictureBlockSize = 1 + 3 * 8 + 1 + 1;  // without files and comments
// Version byte and the length as a 16-bit number, 3 bytes together.
const size_t kVoiceBlockSize = 1 + 2;

// Three UTF-16 units for two characters: the first takes one and the second, beyond the basic
// plane, takes a surrogate pair. Its text therefore fills 6 bytes in a record.
const wchar_t* const kOddPath = L"\u00e9\U0001F4F7";

class AttachFilingTest : public NoteFixture {
 protected:
  // The notes that the golden files describe (made at one drawing unit per pixel).
  template <class Note>
  void setGolden(Note* p) {
    // The id must keep two characters, because kBaseBlockSize and the offsets built on it count on
    // that length.
    p->SetID(L"P1");
    p->SetTextColorIndex(3);
    p->SetHatchColorIndex(5);
    p->SetDrawBackgroud(1);
    p->SetVersionInJson(2);
    // A negative user id shows that the sign survives filing.
    p->SetUserID(-2);
    p->SetPosition(OdGePoint3d(1.5, -2, 0.25));
  }
  VQNotePictruePtr goldenPicture(bool withFiles = false) {
    // The zoom is set before the note is made, since a new note takes defaults such as its text
    // size from the view at that moment. Swapping the two lines would change the recorded bytes.
    zoom(1.0);
    VQNotePictruePtr p = VQNotePictrue::createObject();
    setGolden(p.get());
    if (withFiles) {
      // One entry has a comment and the other an empty one, so the record covers both forms.
      EXPECT_TRUE(p->AddFile(L"a", L"c"));
      EXPECT_TRUE(p->AddFile(kOddPath, L""));
    }
    return p;
  }
  VQNoteVoicePtr goldenVoice() {
    zoom(1.0);
    VQNoteVoicePtr p = VQNoteVoice::createObject();
    setGolden(p.get());
    p->SetSeconds(3600);
    return p;
  }
  // Measures the platform entity's share instead of fixing a number, so the offsets in the tests
  // follow it if it changes. The note blocks begin right after it.
  size_t commonSize() { return recordOf(goldenPicture().get(), db.get(), true).size(); }
};

// ---- golden records ---------------------------------------------------------------------

struct GoldenCase {
  const char* name;
  const char* file;
  // The number picks the note to build in golden(), and it has to match the content of the file
  // named beside it.
  int kind;  // 0 picture, 1 picture with files, 2 voice
};

VQ_CASE_PRINTS_ITS_NAME(GoldenCase)

const GoldenCase kGoldens[] = {
    {"PictureWithoutFiles", "VQNotePictrue_P1.hex", 0},
    {"PictureWithFilesAndComments", "VQNotePictrue_P1_files.hex", 1},
    {"VoiceWithoutFiles", "VQNoteVoice_P1.hex", 2},
};

class AttachGoldenTest : public AttachFilingTest, public ::testing::WithParamInterface<GoldenCase> {
 protected:
  // Hands back the note as a picture pointer for all three cases; the reading test casts it to the
  // voice class again where it needs the length.
  VQNotePictruePtr golden() {
    if (GetParam().kind == 2) return VQNotePictruePtr(goldenVoice());
    return goldenPicture(GetParam().kind == 1);
  }
};

INSTANTIATE_TEST_SUITE_P(Records, AttachGoldenTest, ::testing::ValuesIn(kGoldens), CaseName());

TEST_P(AttachGoldenTest, RecordMatchesTheGoldenBytes) {
  VQNotePictruePtr pNote = golden();
  const Bytes common = recordOf(pNote.get(), db.get(), true);
  const Bytes full = recordOf(pNote.get(), db.get());
  const Bytes bytes = readNoteRecordFile(GetParam().file);
  ASSERT_FALSE(bytes.empty()) << noteRecordPath(GetParam().file);
  ASSERT_GE(full.size(), common.size());
  EXPECT_EQ(Bytes(full.begin(), full.begin() + common.size()), common)
      << "the platform entity's data comes first";
  EXPECT_EQ(hex(Bytes(full.begin() + common.size(), full.end())), hex(bytes));
}

TEST_P(AttachGoldenTest, GoldenBytesReadBackIntoEveryField) {
  VQNotePictruePtr pSource = golden();
  Bytes record = recordOf(pSource.get(), db.get(), true);
  const Bytes bytes = readNoteRecordFile(GetParam().file);
  ASSERT_FALSE(bytes.empty()) << noteRecordPath(GetParam().file);
  record.insert(record.end(), bytes.begin(), bytes.end());
  zoom(4.0);  // the defaults of the new object differ from every stored value
  VQNotePictruePtr pNote = GetParam().kind == 2 ? VQNotePictruePtr(VQNoteVoice::createObject())
                                                : VQNotePictrue::createObject();
  pNote->AddFile(L"stale", L"stale");  // reading replaces the lists
  ASSERT_EQ(readRecord(pNote.get(), db.get(), record), eOk);
  EXPECT_EQ(pNote->GetID(), OdString(L"P1"));
  EXPECT_EQ(pNote->GetUserID(), -2);
  EXPECT_DOUBLE_EQ(pNote->GetTextSize(), 15.0);
  EXPECT_EQ(pNote->GetPosition(), OdGePoint3d(1.5, -2, 0.25));
  if (GetParam().kind == 1) {
    EXPECT_EQ(entries(pNote->GetAllFile()), (std::vector<std::wstring>{L"a", kOddPath}));
    EXPECT_EQ(entries(pNote->GetAllComments()), (std::vector<std::wstring>{L"c", L""}));
  } else {
    EXPECT_TRUE(pNote->GetAllFile().isEmpty());
    EXPECT_TRUE(pNote->GetAllComments().isEmpty());
  }
  if (GetParam().kind == 2) {
    EXPECT_EQ(VQNoteVoice::cast(pNote.get())->GetSeconds(), 3600);
  }
  EXPECT_EQ(hex(recordOf(pNote.get(), db.get())), hex(record)) << "written back the same";
}

TEST_F(AttachFilingTest, RecordsHoldTheVersionBytesFourTwoTwo) {
  const size_t c = commonSize();
  const Bytes voice = recordOf(goldenVoice().get(), db.get());
  // After the common data come 61 + 27 + 3 = 91 bytes. The three version bytes therefore stand at
  // offsets 0, 61 and 88 from there.
  ASSERT_EQ(voice.size(), c + kBaseBlockSize + kPictureBlockSize + kVoiceBlockSize);
  EXPECT_EQ(voice[c], 4);
  EXPECT_EQ(voice[c + kBaseBlockSize], 2);
  EXPECT_EQ(voice[c + kBaseBlockSize + kPictureBlockSize], 2);
  const Bytes picture = recordOf(goldenPicture().get(), db.get());
  ASSERT_EQ(picture.size(), c + kBaseBlockSize + kPictureBlockSize);
  // Holds because both golden notes have the same fields, and the voice class writes its block
  // after the picture's without changing it.
  EXPECT_EQ(Bytes(voice.begin(), voice.begin() + static_cast<long>(picture.size())), picture)
      << "the voice record is the picture record and the voice block";
}

// ---- older, newer and damaged records ---------------------------------------------------

// The golden picture with files as a version 0 block: no comment count and no comments.
Bytes version0Picture(const Bytes& current, size_t common) {
  Bytes b = current;
  // Position of the picture block's version byte, right after the base block.
  const size_t at = common + kBaseBlockSize;
  b[at] = 0;
  // Files: count, "a" (4 + 2 bytes), the odd path (4 + 6 bytes); the comments follow.
  const size_t comments = at + 1 + 24 + 1 + 6 + 10;
  // The 11 bytes removed are the comment count (1), the comment "c" (4 + 2) and the empty comment
  // (4). The helper therefore works just for notes that hold exactly these two files and comments.
  // Whatever follows, such as a voice block, moves up.
  b.erase(b.begin() + static_cast<long>(comments), b.begin() + static_cast<long>(comments + 11));
  return b;
}

TEST_F(AttachFilingTest, Version0PictureBlockHasNoComments) {
  const size_t c = commonSize();
  const Bytes record = version0Picture(recordOf(goldenPicture(true).get(), db.get()), c);
  VQNotePictruePtr pNote = VQNotePictrue::createObject();
  // The entry put in beforehand shows that reading clears the old comments even when the block has
  // none to replace them with.
  pNote->AddFile(L"stale", L"stale comment");
  ASSERT_EQ(readRecord(pNote.get(), db.get(), record), eOk);
  EXPECT_EQ(entries(pNote->GetAllFile()), (std::vector<std::wstring>{L"a", kOddPath}));
  EXPECT_TRUE(pNote->GetAllComments().isEmpty());
  EXPECT_EQ(pNote->GetPosition(), OdGePoint3d(1.5, -2, 0.25));
  // Saved again, it is a current record: the comment count is there, and it is zero.
  const Bytes again = recordOf(pNote.get(), db.get());
  EXPECT_EQ(again[c + kBaseBlockSize], 2);
  // The one additional byte is the comment count. As the last field of a picture record without
  // comments, it is also the final byte.
  EXPECT_EQ(again.size(), record.size() + 1);
  EXPECT_EQ(again.back(), 0);
  // A file added now gets its comment; the files from the record get empty ones.
  ASSERT_TRUE(pNote->AddFile(L"b", L"cb"));
  // The comment list was shorter than the file list after reading, so adding has to fill the gap
  // first. Otherwise "cb" would become the comment of the first file.
  EXPECT_EQ(entries(pNote->GetAllComments()), (std::vector<std::wstring>{L"", L"", L"cb"}));
}

// The voice block follows directly on the files here. If the picture reader still expected a
// comment count, it would take the voice block's version byte 2 for it and the length would be
// lost.
TEST_F(AttachFilingTest, VoiceRecordWithAVersion0PictureBlockReadsItsSeconds) {
  const size_t c = commonSize();
  VQNoteVoicePtr pSource = goldenVoice();
  // The files and comments must be the same as in goldenPicture(true), because version0Picture
  // cuts at fixed offsets.
  pSource->AddFile(L"a", L"c");
  pSource->AddFile(kOddPath, L"");
  Bytes record = version0Picture(recordOf(pSource.get(), db.get()), c);
  VQNoteVoicePtr pNote = VQNoteVoice::createObject();
  ASSERT_EQ(readRecord(pNote.get(), db.get(), record), eOk);
  EXPECT_EQ(pNote->GetSeconds(), 3600);
  EXPECT_EQ(pNote->GetVoiceFile(), OdString(L"a"));
  EXPECT_TRUE(pNote->GetAllComments().isEmpty());
}

// A file count beyond the data is refused, after the base block was read.
TEST_F(AttachFilingTest, AFileCountBeyondTheDataIsRefused) {
  const size_t base = commonSize() + kBaseBlockSize;
  Bytes record = recordOf(goldenPicture().get(), db.get());
  record[base + 1 + 24] = 200;  // the file count, after the version byte and the position
  VQNotePictruePtr pNote = VQNotePictrue::createObject();
  EXPECT_NE(readRecord(pNote.get(), db.get(), record), eOk);
  EXPECT_EQ(pNote->GetID(), OdString(L"P1")) << "the base block was read";
  EXPECT_EQ(pNote->GetPosition(), OdGePoint3d(1.5, -2, 0.25));
}

// AddFile does not let a path in twice, so such a record is made by editing the bytes of a note
// with two different files.
TEST_F(AttachFilingTest, RecordWithTheSamePathTwiceKeepsBoth) {
  VQNotePictruePtr pSource = goldenPicture();
  pSource->AddFile(L"photo.jpg", L"first");
  pSource->AddFile(L"other.jpg", L"second");
  Bytes record = recordOf(pSource.get(), db.get());
  // "other.jpg" becomes "photo.jpg" (same length) in the record.
  const std::string from = "other.jpg", to = "photo.jpg";
  bool patched = false;
  // Text is filed as two bytes per character, low byte first, so an ASCII letter is followed by a
  // zero. The 9 letters take 18 bytes, and the loop bound keeps the comparison inside the record.
  for (size_t i = 0; i + 2 * from.size() <= record.size() && !patched; ++i) {
    bool match = true;
    for (size_t k = 0; k < from.size() && match; ++k)
      match = record[i + 2 * k] == from[k] && record[i + 2 * k + 1] == 0;
    if (!match) continue;
    // Just the low bytes are replaced, as the high bytes are zero already. The stored length stays
    // right because both names have 9 characters.
    for (size_t k = 0; k < to.size(); ++k) record[i + 2 * k] = static_cast<OdUInt8>(to[k]);
    patched = true;
  }
  ASSERT_TRUE(patched);
  VQNotePictruePtr pNote = VQNotePictrue::createObject();
  ASSERT_EQ(readRecord(pNote.get(), db.get(), record), eOk);
  // The reader takes the list as filed and does not drop repeats, so comments stay matched to
  // files by position.
  EXPECT_EQ(entries(pNote->GetAllFile()), (std::vector<std::wstring>{L"photo.jpg", L"photo.jpg"}));
  // One call removes one entry, the first match, and the comment at the same index.
  pNote->RemoveFile(L"photo.jpg");
  EXPECT_EQ(entries(pNote->GetAllFile()), (std::vector<std::wstring>{L"photo.jpg"}));
  EXPECT_EQ(entries(pNote->GetAllComments()), (std::vector<std::wstring>{L"second"}))
      << "the first file's comment went with it";
  EXPECT_TRUE(pNote->AddFile(L"photo.jpg", L"again")) << "still listed";
  // A repeated path is answered with true but not appended, even though this list came from a
  // record.
  EXPECT_EQ(pNote->GetAllFile().size(), 1u);
}

// A note that holds more entries than a record can count (only a subclass can make one; the
// class's own operations never do) is refused before anything is written.
class OverfullPicture : public VQNotePictrue {
 public:
  void overfill(bool comments) {
    // Writes straight into the lists of the base class, which goes round the bound in AddFile.
    // Filling one list at a time leaves the two with different lengths.
    OdArray<OdString>& list = comments ? commentList : fileList;
    while (list.size() < 256) list.append(OdString().format(L"%u", list.size()));
  }
};

TEST_F(AttachFilingTest, ANoteWithMoreThan255EntriesIsRefused) {
  // The lists have separate counts in the record, so the limit has to be checked for both of them.
  for (bool comments : {false, true}) {
    SCOPED_TRACE(comments ? "comments" : "files");
    OverfullPicture note;
    note.overfill(comments);
    OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(db.get());
    // 256 does not fit the one-byte count. Cut down to 8 bits it would be 0, and the entries after
    // it would be read as something else.
    EXPECT_EQ(note.dwgOutFields(pFiler.get()), eInvalidInput);
    // An empty filer shows that the check comes ahead of the platform entity's data as well, so no
    // partial record is left.
    EXPECT_TRUE(pFiler->bytes().empty()) << "nothing of the record was written";
  }
}

// ---- drawing files ----------------------------------------------------------------------

std::string tempPath(const std::string& name) {
  // The callers pass different names, so tests that run in the same directory do not overwrite one
  // another's drawings.
  return ::testing::TempDir() + "vqnote_attach_" + name + ".vqd";
}

// SetUp stores these paths and the round trip builds its expected lists from them, so a path added
// here is covered without further changes.
const wchar_t* const kPaths[] = {
    L"C:\\Fotos\\K\u00fcche \u5199\u771f.jpg",
    L"photos/<script>alert(1)</script>&.png",
    L"tab\there\nnewline\x1b[31m.jpg",
    L"\U0001F4F7/\u0645\u0637\u0628\u062e.heic",
};

class AttachDrawingFileTest : public AttachFilingTest {
 protected:
  // A picture note with odd paths and comments, a voice note, and a picture note in paper
  // space, every field set to something other than its default.
  void SetUp() override {
    AttachFilingTest::SetUp();
    // A failed ASSERT in the base SetUp leaves that function alone, not this one. Without the
    // check the code below would go on with a fixture that is not ready.
    if (HasFatalFailure()) return;
    zoom(2.0);
    VQNotePictruePtr pPicture = VQNotePictrue::createObject();
    pPicture->SetID(L"picture-\u00e9");
    pPicture->SetUserID(-1234567890123LL);
    pPicture->SetHatchColorIndex(12);
    // This colour is the platform entity's own property, filed in the common data, unlike the
    // note's hatch colour on the line above.
    pPicture->setColorIndex(5);
    pPicture->SetPosition(OdGePoint3d(1.25, 2.5, 3.75));
    for (const wchar_t* path : kPaths)
      ASSERT_TRUE(pPicture->AddFile(path, CString(std::wstring(L"about ") + path)));
    pictureId = add(pPicture.get());

    VQNoteVoicePtr pVoice = VQNoteVoice::createObject();
    pVoice->SetID(L"voice-1");
    // AttachNewerBlockTest looks for this position in the file bytes to find the voice note's
    // picture block, so a change here must be made there too.
    pVoice->SetPosition(OdGePoint3d(-10, 20, 0));
    // The final "s" of the comment is part of the byte pattern that AttachNewerBlockTest searches
    // for.
    pVoice->AddFile(L"voice/r\u00e9union.m4a", L"17.25 seconds");
    pVoice->SetSeconds(65535);
    voiceId = add(pVoice.get());

    VQNotePictruePtr pPaper = VQNotePictrue::createObject();
    pPaper->SetID(L"paper-picture");
    pPaper->SetPosition(OdGePoint3d(0, 300, 0));
    // Goes to paper space, so model space holds two notes and the indices used by the tests stay
    // valid.
    paperId = add(pPaper.get(), db->getPaperSpaceId());
  }

  OdDbObjectId pictureId, voiceId, paperId;
};

TEST_F(AttachDrawingFileTest, RoundTripThroughASavedDrawingFile) {
  const std::string path = tempPath("roundtrip");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  Bytes original;
  // The drawing is also written to memory before loading, as the reference for the comparison at
  // the end.
  ASSERT_EQ(odWriteDatabase(db.get(), original), eOk);
  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(pLoaded.isNull());
  // The file is removed before the checks that may end the test early, so a failure there leaves
  // nothing behind.
  std::remove(path.c_str());

  std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  std::vector<OdDbObjectId> paper = entitiesOf(pLoaded.get(), pLoaded->getPaperSpaceId());
  ASSERT_EQ(model.size(), 2u);
  ASSERT_EQ(paper.size(), 1u);

  VQNotePictruePtr pPicture = VQNotePictrue::cast(model[0].openObject().get());
  ASSERT_FALSE(pPicture.isNull());
  EXPECT_EQ(pPicture->isA(), VQNotePictrue::desc());
  EXPECT_EQ(pPicture->GetID(), OdString(L"picture-\u00e9"));
  EXPECT_EQ(pPicture->GetUserID(), -1234567890123LL);
  EXPECT_EQ(pPicture->GetHatchColorIndex(), 12);
  EXPECT_EQ(pPicture->colorIndex(), 5);
  EXPECT_EQ(pPicture->layer(), OdString(kVqNoteLayerName));
  EXPECT_EQ(pPicture->GetPosition(), OdGePoint3d(1.25, 2.5, 3.75));
  std::vector<std::wstring> files, comments;
  for (const wchar_t* p : kPaths) {
    files.push_back(p);
    comments.push_back(std::wstring(L"about ") + p);
  }
  // The order is compared too, so the comments must still stand at the index of their files.
  EXPECT_EQ(entries(pPicture->GetAllFile()), files);
  EXPECT_EQ(entries(pPicture->GetAllComments()), comments);

  OdSmartPtr<VQNoteVoice> pVoice = VQNoteVoice::cast(model[1].openObject().get());
  ASSERT_FALSE(pVoice.isNull());
  EXPECT_EQ(pVoice->GetVoiceFile(), OdString(L"voice/r\u00e9union.m4a"));
  EXPECT_EQ(pVoice->GetSeconds(), 65535);
  EXPECT_EQ(pVoice->GetPosition(), OdGePoint3d(-10, 20, 0));

  VQNotePictruePtr pPaper = VQNotePictrue::cast(paper[0].openObject().get());
  ASSERT_FALSE(pPaper.isNull());
  EXPECT_EQ(pPaper->GetPosition(), OdGePoint3d(0, 300, 0));

  Bytes again;
  ASSERT_EQ(odWriteDatabase(pLoaded.get(), again), eOk);
  // Writing the loaded drawing must give the same bytes, which covers the fields and the drawing
  // data that were not compared one by one.
  EXPECT_TRUE(again == original) << "saved again byte for byte";
}

// 255 files and comments go through a saved drawing whole; a 256th is refused by AddFile, so
// the drawing never holds a record that reads back as something else.
TEST_F(AttachDrawingFileTest, TwoHundredFiftyFiveEntriesRoundTripAndThe256thIsRefused) {
  VQNotePictruePtr pNote = VQNotePictrue::cast(pictureId.openObject(OdDb::kForWrite).get());
  ASSERT_FALSE(pNote.isNull());
  // Clears the four files from SetUp, so the count starts at zero and the entries are exactly the
  // numbered ones.
  pNote->RemoveAllFile();
  for (int i = 0; i < 256; ++i) {
    OdString p, c;
    p.format(L"photos/%03d-\u5199\u771f.jpg", i);
    c.format(L"comment %d", i);
    // The indices 0 to 254 are accepted and 255 is refused, which leaves 255 entries.
    EXPECT_EQ(pNote->AddFile(p, CString(c)), i < 255) << i;
  }
  // The note was opened for write and has to be let go before the drawing is saved.
  pNote.release();
  const std::string path = tempPath("full");
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk) << narrow(odLastSaveError());
  OdDbDatabasePtr pLoaded = vqHostOpenDatabase(OdString(path.c_str()));
  std::remove(path.c_str());
  ASSERT_FALSE(pLoaded.isNull());
  std::vector<OdDbObjectId> model = entitiesOf(pLoaded.get(), pLoaded->getModelSpaceId());
  ASSERT_EQ(model.size(), 2u);
  VQNotePictruePtr pRead = VQNotePictrue::cast(model[0].openObject().get());
  ASSERT_FALSE(pRead.isNull());
  const OdArray<OdString> files = pRead->GetAllFile();
  const OdArray<OdString> comments = pRead->GetAllComments();
  ASSERT_EQ(files.size(), 255u);
  ASSERT_EQ(comments.size(), 255u);
  // The last entry is checked in both lists, since it would be the first to suffer from a count
  // that is one too small.
  EXPECT_EQ(files[254], OdString(L"photos/254-\u5199\u771f.jpg"));
  EXPECT_EQ(comments[254], OdString(L"comment 254"));
  // The voice note after it was read from the right place.
  OdSmartPtr<VQNoteVoice> pVoice = VQNoteVoice::cast(model[1].openObject().get());
  ASSERT_FALSE(pVoice.isNull());
  // A wrong count in the picture record would show up here if the reader then lost its place in
  // the file.
  EXPECT_EQ(pVoice->GetSeconds(), 65535);
}

TEST_F(AttachDrawingFileTest, ASaveOfAnOverfullNoteFailsAndKeepsThePreviousFile) {
  const std::string path = tempPath("overfull");
  // A good save comes first, so there is a file for the failing save to leave alone.
  ASSERT_EQ(odSaveDatabase(db.get(), OdString(path.c_str())), eOk);
  std::ifstream before(path, std::ios::binary);
  // The additional parentheses around the first iterator keep the compiler from reading the line
  // as a function declaration.
  const std::string previous((std::istreambuf_iterator<char>(before)),
                             std::istreambuf_iterator<char>());
  // The stream is closed before the next save, since some platforms do not let a file be replaced
  // while it is open.
  before.close();

  // The object is built in memory from odrxAlloc, and the smart pointer takes it over with the
  // attach flag, which adds no second reference. When the last reference goes, the object goes
  // too.
  OverfullPicture* pOver = new (odrxAlloc(sizeof(OverfullPicture))) OverfullPicture;
  OdSmartPtr<OverfullPicture> pNote(pOver, kOdRxObjAttach);
  pNote->overfill(false);
  add(pNote.get());
  EXPECT_NE(odSaveDatabase(db.get(), OdString(path.c_str())), eOk);
  const std::string why = narrow(odLastSaveError());
  // OverfullPicture declares no runtime class of its own, so the error message names it by its
  // base class.
  EXPECT_NE(why.find("VQNotePictrue"), std::string::npos) << why;
  std::ifstream after(path, std::ios::binary);
  const std::string now((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
  // The save must not touch the old file until the records have been written successfully;
  // otherwise a refused note would cost the user the previous drawing.
  EXPECT_TRUE(now == previous) << "the previous file is untouched";
  std::remove(path.c_str());
  // Erased so that the overfull note does not stay behind as a live entity in the fixture's
  // drawing.
  pNote->erase();
}

}  // namespace
