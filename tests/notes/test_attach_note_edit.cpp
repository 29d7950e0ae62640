// The picture and voice notes' data: defaults, the file and comment lists (as a table of
// operations), shared lists, the 255-entry bound, the voice file and length, the position
// grip and its moves, the platform entity's transformation and extents, open-state checks and
// the command-line listing.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "VQNotePictrue.h"
#include "VQNoteVoice.h"
#include "case_name.h"
#include "note_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

using NoteKind = NoteKindOf<VQNotePictruePtr>;

// Both factories hand back a VQNotePictruePtr, so one test body runs on either kind. The voice
// note is wrapped in the picture pointer, which puts its inherited list, grip and transform
// behaviour under the same checks.
const NoteKind kKinds[] = {
    {"Picture", [] { return VQNotePictrue::createObject(); }},
    {"Voice", [] { return VQNotePictruePtr(VQNoteVoice::createObject()); }},
};

// Turns the kind into the last part of the test's name, so a failure reads as .../Picture or
// .../Voice instead of an index.
std::string kindName(const ::testing::TestParamInfo<NoteKind>& info) {
  return info.param.name;
}

// Copies the list into standard strings, so that one EXPECT_EQ compares length, order and content
// and prints both sides. The result no longer depends on the note's list buffer.
std::vector<std::wstring> entries(const OdArray<OdString>& list) {
  std::vector<std::wstring> out;
  for (const OdString& s : list) out.push_back(s.str());
  return out;
}

using AttachEditTest = NoteCaseTest<NoteKind>;

INSTANTIATE_TEST_SUITE_P(Kinds, AttachEditTest, ::testing::ValuesIn(kKinds), kindName);

TEST_P(AttachEditTest, NewNoteHasNoFilesNoCommentsAndSitsAtTheOrigin) {
  VQNotePictruePtr pNote = GetParam().make();
  EXPECT_TRUE(pNote->GetAllFile().isEmpty());
  EXPECT_TRUE(pNote->GetAllComments().isEmpty());
  EXPECT_EQ(pNote->GetPosition(), OdGePoint3d::kOrigin);
  EXPECT_EQ(pNote->GetObjectVersion(), 2);
  EXPECT_EQ(pNote->GetVersionStatus(), eVersionUnknown);
  EXPECT_EQ(pNote->layer(), OdString(kVqNoteLayerName));
}

TEST(VoiceNote, NewNoteHasNoLengthAndNoVoiceFile) {
  resetHostForTest();
  ASSERT_TRUE(loadNoteModule());
  VQNoteVoicePtr pNote = VQNoteVoice::createObject();
  EXPECT_EQ(pNote->GetSeconds(), 0);
  EXPECT_TRUE(pNote->GetVoiceFile().isEmpty());
  // The class descriptors must form the chain voice, picture, base. The casts to VQNotePictrue
  // used on voice notes in these tests rest on it.
  EXPECT_EQ(VQNoteVoice::desc()->myParent(), VQNotePictrue::desc());
  EXPECT_EQ(VQNotePictrue::desc()->myParent(), VQNoteBase::desc());
  vqHostReset();
}

// ---- the list operations ----------------------------------------------------------------

// One step of a case: add (path, comment), remove (path) or remove all.
struct Step {
  // Selects which of the fields below are read: kAdd uses all three, kRemove just the path,
  // kRemoveAll none of them.
  enum Kind { kAdd, kRemove, kRemoveAll } kind;
  std::wstring path;
  std::wstring comment;
  bool added = true;  // what AddFile answers
};

// The expected answer defaults to true even for a path already in the list, because AddFile
// answers whether the path is listed afterwards, not whether the list grew. A refused path has to
// pass false.
Step add(const std::wstring& path, const std::wstring& comment = L"", bool added = true) {
  return Step{Step::kAdd, path, comment, added};
}
Step remove(const std::wstring& path) {
  return Step{Step::kRemove, path, L"", true};
}
Step removeAll() {
  return Step{Step::kRemoveAll, L"", L"", true};
}

// The two expected lists run in parallel: comments[i] belongs to files[i]. A removal that took an
// entry from one list but not from the other would show as a shifted or longer list.
struct ListCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::wstring> files;
  std::vector<std::wstring> comments;
};

VQ_CASE_PRINTS_ITS_NAME(ListCase)

const std::wstring kNul(L"a\0b.jpg", 7);

// Paths are matched character by character, so a change of case or a doubled slash makes a new
// entry. For RemovedPathAddedAgainGoesLast the lists go from a, b to b, then to b, a with the
// comments 2, 3. The refused path is kNul, built with its length of 7 because a plain literal
// would end at the NUL and leave "a". It must stay defined above this table, which copies it
// during initialisation.
const ListCase kListCases[] = {
    {"OnePathWithItsComment", {add(L"a.jpg", L"the door")}, {L"a.jpg"}, {L"the door"}},
    {"SamePathTwiceIsKeptOnceWithItsFirstComment",
     {add(L"a.jpg", L"first"), add(L"a.jpg", L"second")},
     {L"a.jpg"},
     {L"first"}},
    {"OtherCaseIsAnotherPath",
     {add(L"C:\\Photos\\Door.JPG", L"1"), add(L"C:\\Photos\\door.JPG", L"2"),
      add(L"C:\\Photos\\Door.JPG", L"3")},
     {L"C:\\Photos\\Door.JPG", L"C:\\Photos\\door.JPG"},
     {L"1", L"2"}},
    {"NoPathNormalisation",
     {add(L"photos/a.jpg"), add(L"photos//a.jpg"), add(L"./photos/a.jpg")},
     {L"photos/a.jpg", L"photos//a.jpg", L"./photos/a.jpg"},
     {L"", L"", L""}},
    {"RemovingTheMiddleOfThreeKeepsTheOthersInOrder",
     {add(L"a", L"ca"), add(L"b", L"cb"), add(L"c", L"cc"), remove(L"b")},
     {L"a", L"c"},
     {L"ca", L"cc"}},
    {"RemovingTheFirst", {add(L"a", L"ca"), add(L"b", L"cb"), remove(L"a")}, {L"b"}, {L"cb"}},
    {"RemovingOneNotListedChangesNothing",
     {add(L"a", L"ca"), add(L"b", L"cb"), remove(L"A"), remove(L"c")},
     {L"a", L"b"},
     {L"ca", L"cb"}},
    {"RemovedPathAddedAgainGoesLast",
     {add(L"a", L"1"), add(L"b", L"2"), remove(L"a"), add(L"a", L"3")},
     {L"b", L"a"},
     {L"2", L"3"}},
    {"EmptyPathIsAnEntry", {add(L"", L"no name"), add(L"")}, {L""}, {L"no name"}},
    {"RemoveAllEmptiesBothLists", {add(L"a", L"ca"), add(L"b", L"cb"), removeAll()}, {}, {}},
    {"AddAfterRemoveAll", {add(L"a", L"ca"), removeAll(), add(L"b", L"cb")}, {L"b"}, {L"cb"}},
    {"PathsBeyondAscii",
     {add(L"C:\\Fotos\\K\u00fcche \u5199\u771f.jpg", L"\u00e9t\u00e9"),
      add(L"\U0001F4F7.png", L"\u0645\u0637\u0628\u062e")},
     {L"C:\\Fotos\\K\u00fcche \u5199\u771f.jpg", L"\U0001F4F7.png"},
     {L"\u00e9t\u00e9", L"\u0645\u0637\u0628\u062e"}},
    {"MarkupAndControlCharactersAreStoredAsGiven",
     {add(L"<img src=x onerror=alert(1)>&amp;.jpg", L"<b>bold</b>"),
      add(L"a\nFILE9 = forged\x1b[31m.jpg", L"line\rbreak")},
     {L"<img src=x onerror=alert(1)>&amp;.jpg", L"a\nFILE9 = forged\x1b[31m.jpg"},
     {L"<b>bold</b>", L"line\rbreak"}},
    {"PathWithANulIsRefused", {add(L"a", L"ca"), add(kNul, L"x", false)}, {L"a"}, {L"ca"}},
};

using AttachListTest = NoteCaseTest<std::tuple<NoteKind, ListCase>>;

INSTANTIATE_TEST_SUITE_P(Cases, AttachListTest, everyPair(kKinds, kListCases), CaseName());

// AddFile's answer is checked at each add step, but the lists are compared once, after the last
// step. A case that needs an intermediate state checked has to be split in two.
TEST_P(AttachListTest, StepsLeaveTheFilesAndTheirComments) {
  const ListCase& c = std::get<1>(GetParam());
  VQNotePictruePtr pNote = std::get<0>(GetParam()).make();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    // The steps have no names, so the index is what tells which one gave the wrong answer.
    SCOPED_TRACE(i);
    const Step& s = c.steps[i];
    switch (s.kind) {
      case Step::kAdd:
        EXPECT_EQ(pNote->AddFile(OdString(s.path), CString(s.comment)), s.added);
        break;
      case Step::kRemove:
        pNote->RemoveFile(OdString(s.path));
        break;
      case Step::kRemoveAll:
        pNote->RemoveAllFile();
        break;
    }
  }
  EXPECT_EQ(entries(pNote->GetAllFile()), c.files);
  EXPECT_EQ(entries(pNote->GetAllComments()), c.comments);
}

// ---- shared lists -----------------------------------------------------------------------

TEST_P(AttachEditTest, ListsObtainedBeforeAChangeKeepTheirEntries) {
  VQNotePictruePtr pNote = GetParam().make();
  pNote->AddFile(L"a.jpg", L"ca");
  pNote->AddFile(L"b.jpg", L"cb");
  const OdArray<OdString> files = pNote->GetAllFile();
  const OdArray<OdString> comments = pNote->GetAllComments();
  // Equal buffer addresses show that the getter hands out a share of the note's list, not a copy.
  // This is what makes the changes below a real test: each has to detach the note from a buffer
  // that a caller still holds.
  EXPECT_EQ(files.getPtr(), pNote->GetAllFile().getPtr()) << "shared until a change";

  pNote->AddFile(L"c.jpg", L"cc");
  // Another snapshot is taken between the changes, so that RemoveFile and then RemoveAllFile also
  // meet a shared buffer. With the first snapshot alone, only AddFile would have to detach.
  const OdArray<OdString> afterAdd = pNote->GetAllFile();
  pNote->RemoveFile(L"a.jpg");
  const OdArray<OdString> afterRemove = pNote->GetAllFile();
  pNote->RemoveAllFile();

  // The snapshots are compared after all three changes, so a write that went through to an older
  // buffer at any point shows here.
  EXPECT_EQ(entries(files), (std::vector<std::wstring>{L"a.jpg", L"b.jpg"}));
  EXPECT_EQ(entries(comments), (std::vector<std::wstring>{L"ca", L"cb"}));
  EXPECT_EQ(entries(afterAdd), (std::vector<std::wstring>{L"a.jpg", L"b.jpg", L"c.jpg"}));
  EXPECT_EQ(entries(afterRemove), (std::vector<std::wstring>{L"b.jpg", L"c.jpg"}));
  EXPECT_TRUE(pNote->GetAllFile().isEmpty());
}

TEST_P(AttachEditTest, ACloneHoldsTheSameData) {
  VQNotePictruePtr pNote = GetParam().make();
  pNote->SetPosition(OdGePoint3d(1, 2, 3));
  pNote->AddFile(L"a.jpg", L"ca");
  OdRxObjectPtr pClone = pNote->clone();
  VQNotePictruePtr pCopy = VQNotePictrue::cast(pClone.get());
  ASSERT_FALSE(pCopy.isNull());
  // A voice note must clone to a voice note. The cast above would also accept a plain picture
  // note, so the exact class is compared separately.
  EXPECT_EQ(pCopy->isA(), pNote->isA());
  EXPECT_EQ(pCopy->GetPosition(), OdGePoint3d(1, 2, 3));
  EXPECT_EQ(entries(pCopy->GetAllFile()), (std::vector<std::wstring>{L"a.jpg"}));
  EXPECT_EQ(entries(pCopy->GetAllComments()), (std::vector<std::wstring>{L"ca"}));
  // Changing the clone must leave the original with its single entry, whether or not the two
  // shared a buffer until now.
  pCopy->AddFile(L"b.jpg", L"cb");
  EXPECT_EQ(entries(pNote->GetAllFile()), (std::vector<std::wstring>{L"a.jpg"}));
}

// The copy constructor and assignment share the list buffers until one side changes.
template <class Note>
void checkCopiesShareTheLists(Note& source) {
  // The caller's note is filled here and keeps this entry and position on return. Note needs a
  // default constructor, a copy constructor and assignment, and the checks use just the members
  // that both note classes have.
  source.SetPosition(OdGePoint3d(1, 2, 3));
  source.AddFile(L"a.jpg", L"ca");
  Note copy(source);
  EXPECT_EQ(copy.GetAllFile().getPtr(), source.GetAllFile().getPtr());
  EXPECT_EQ(copy.GetAllComments().getPtr(), source.GetAllComments().getPtr());
  EXPECT_EQ(copy.GetPosition(), OdGePoint3d(1, 2, 3));
  // The first write to the copy has to give it a list of its own. The source is read again below
  // to prove that neither its list nor its position followed.
  copy.AddFile(L"b.jpg", L"cb");
  copy.SetPosition(OdGePoint3d(9, 9, 9));
  EXPECT_EQ(entries(source.GetAllFile()), (std::vector<std::wstring>{L"a.jpg"}));
  EXPECT_EQ(entries(source.GetAllComments()), (std::vector<std::wstring>{L"ca"}));
  EXPECT_EQ(source.GetPosition(), OdGePoint3d(1, 2, 3));
  Note assigned;
  // Assigned in a separate statement on purpose: "Note assigned = source" would run the copy
  // constructor again and leave operator= untested.
  assigned = source;
  EXPECT_EQ(assigned.GetAllFile().getPtr(), source.GetAllFile().getPtr());
  assigned.RemoveAllFile();
  EXPECT_EQ(entries(source.GetAllFile()), (std::vector<std::wstring>{L"a.jpg"}));
  // Three notes started from one buffer and now differ: the source has a.jpg, the copy has a.jpg
  // and b.jpg, and the assigned note has none.
  EXPECT_EQ(entries(copy.GetAllFile()), (std::vector<std::wstring>{L"a.jpg", L"b.jpg"}));
}

TEST(AttachCopy, CopiesShareTheListsUntilOneSideChanges) {
  resetHostForTest();
  ASSERT_TRUE(loadNoteModule());
  {
    // The notes are local objects in a block of their own, so they are destroyed before
    // vqHostReset runs.
    VQNotePictrue picture;
    checkCopiesShareTheLists(picture);
    VQNoteVoice voice;
    voice.SetSeconds(77);
    checkCopiesShareTheLists(voice);
    // The template knows nothing of the voice note's own length, so this copy checks that 77 is
    // carried over along with the lists.
    VQNoteVoice copy(voice);
    EXPECT_EQ(copy.GetSeconds(), 77);
  }
  vqHostReset();
}

// ---- the bound of 255 entries -----------------------------------------------------------

OdString numberedPath(int i) {
  // Padding to three digits gives names such as photos/007.jpg. Different indices give different
  // paths, which matters because a repeated path would not fill the list.
  OdString s;
  s.format(L"photos/%03d.jpg", i);
  return s;
}

TEST_P(AttachEditTest, TheFileListTakes255EntriesAndRefusesThe256th) {
  VQNotePictruePtr pNote = GetParam().make();
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(pNote->AddFile(numberedPath(i), L"c")) << i;
  // Indices start at 0, so 0 to 254 have filled the 255 places and index 255 is the first one too
  // many. The last entry must still be number 254, which shows that the refused path did not
  // replace anything.
  EXPECT_FALSE(pNote->AddFile(numberedPath(255), L"c")) << "the 256th is refused";
  EXPECT_EQ(pNote->GetAllFile().size(), 255u);
  EXPECT_EQ(pNote->GetAllComments().size(), 255u);
  EXPECT_EQ(pNote->GetAllFile().last(), numberedPath(254));
  // The list is full, yet this answers true: the search for an existing path must come before the
  // check of the bound. In the reverse order a listed path would be refused.
  EXPECT_TRUE(pNote->AddFile(numberedPath(7), L"c")) << "a listed path is still listed";
  EXPECT_EQ(pNote->GetAllFile().size(), 255u);
  // Room again after a removal.
  pNote->RemoveFile(numberedPath(0));
  // The removal took the list from 255 entries to 254, so the path refused earlier now fits and
  // goes to the end.
  EXPECT_TRUE(pNote->AddFile(numberedPath(255), L"c"));
  EXPECT_EQ(pNote->GetAllFile().last(), numberedPath(255));
}

// ---- the voice file and length ----------------------------------------------------------

TEST(VoiceNote, VoiceFileIsTheFirstFile) {
  resetHostForTest();
  ASSERT_TRUE(loadNoteModule());
  VQNoteVoicePtr pNote = VQNoteVoice::createObject();
  // The voice file is whatever stands first in the file list. Removing one.m4a therefore makes
  // two.m4a the voice file, and an empty list gives an empty path.
  pNote->AddFile(L"voice/one.m4a", L"");
  pNote->AddFile(L"voice/two.m4a", L"");
  EXPECT_EQ(pNote->GetVoiceFile(), OdString(L"voice/one.m4a"));
  pNote->RemoveFile(L"voice/one.m4a");
  EXPECT_EQ(pNote->GetVoiceFile(), OdString(L"voice/two.m4a"));
  pNote->RemoveAllFile();
  EXPECT_TRUE(pNote->GetVoiceFile().isEmpty());
  // 65535 is the largest value of a 16-bit unsigned short. Reading it back would fail if the
  // length passed through a signed 16-bit field.
  for (unsigned short s : {0, 1, 3600, 65535}) {
    pNote->SetSeconds(s);
    EXPECT_EQ(pNote->GetSeconds(), s);
  }
  vqHostReset();
}

// ---- grips ------------------------------------------------------------------------------

TEST_P(AttachEditTest, ThePositionIsTheOneGripPoint) {
  VQNotePictruePtr pNote = GetParam().make();
  pNote->SetPosition(OdGePoint3d(5, -6, 7));
  OdDbGripDataPtrArray records;
  EXPECT_EQ(pNote->getGripPoints(records, 1.0, 5, OdGeVector3d::kZAxis, 0), eNotImplementedYet)
      << "the grip-data form is the platform entity's";
  EXPECT_TRUE(records.isEmpty());
  OdGePoint3dArray points;
  points.append(OdGePoint3d(1, 1, 1));  // what the caller holds stays
  ASSERT_EQ(pNote->getGripPoints(points), eOk);
  // The position is appended after the caller's own point, so the array grows from 1 to 2.
  // Clearing it first would lose what the caller had collected.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], OdGePoint3d(1, 1, 1));
  EXPECT_EQ(points[1], OdGePoint3d(5, -6, 7));
}

// The index list may be empty, repeat a number or hold numbers that are no grip of the note. Only
// the zeros in it count towards times.
struct MoveCase {
  const char* name;
  std::vector<int> indices;
  int times;  // how many times the offset is added
};

VQ_CASE_PRINTS_ITS_NAME(MoveCase)

const MoveCase kMoves[] = {
    {"Position", {0}, 1},
    {"PositionTwice", {0, 0}, 2},
    {"OtherNumbersIgnored", {1, 2}, 0},
    {"NoIndex", {}, 0},
    {"MixedWithOthers", {3, 0, -1, 0, 7}, 2},
};

using AttachMoveTest = NoteCaseTest<std::tuple<NoteKind, MoveCase>>;

INSTANTIATE_TEST_SUITE_P(Cases, AttachMoveTest, everyPair(kKinds, kMoves), CaseName());

// The indices {3, 0, -1, 0, 7} hold two zeros, so (10, 20, 30) moves by twice the offset to (13,
// 15.5, 31). Unknown or missing indices are no error, and the answer stays eOk.
TEST_P(AttachMoveTest, MovesThePositionByTheOffsetPerIndexZero) {
  const MoveCase& c = std::get<1>(GetParam());
  VQNotePictruePtr pNote = std::get<0>(GetParam()).make();
  pNote->SetPosition(OdGePoint3d(10, 20, 30));
  OdIntArray indices;
  for (int i : c.indices) indices.append(i);
  // These components are exact in binary floating point, so adding the offset twice gives the same
  // point as adding its double, with no rounding between them.
  const OdGeVector3d offset(1.5, -2.25, 0.5);
  EXPECT_EQ(pNote->moveGripPointsAt(indices, offset), eOk);
  EXPECT_EQ(pNote->GetPosition(), OdGePoint3d(10, 20, 30) + offset * c.times);
}

// ---- transformation and extents: the platform entity's ----------------------------------

TEST_P(AttachEditTest, TransformationMovesThePositionThroughItsGripPoint) {
  VQNotePictruePtr pNote = GetParam().make();
  pNote->SetPosition(OdGePoint3d(10, 0, 2));
  pNote->AddFile(L"a.jpg", L"ca");
  struct Xform {
    const char* name;
    OdGeMatrix3d m;
    OdGePoint3d to;
  };
  OdGeMatrix3d mirror;
  // The mirror plane lies at y = 5 and faces along Y, so a point's y becomes 10 - y while x and z
  // stay.
  mirror.setToMirroring(OdGePlane(OdGePoint3d(0, 5, 0), OdGeVector3d::kYAxis));
  // The transformations are applied one after another, so each target starts from the one before
  // and the order matters. From (10, 0, 2) the translation gives (6, 3, 3), the turn about (6, 0,
  // 0) gives (3, 0, 3), the scaling doubles the distance from (6, 0, 0) to give (0, 0, 6), and the
  // mirror gives (0, 10, 6).
  const Xform xforms[] = {
      {"translation", OdGeMatrix3d::translation(OdGeVector3d(-4, 3, 1)), OdGePoint3d(6, 3, 3)},
      {"quarter turn", OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis, OdGePoint3d(6, 0, 0)),
       OdGePoint3d(3, 0, 3)},
      {"scaling", OdGeMatrix3d::scaling(2.0, OdGePoint3d(6, 0, 0)), OdGePoint3d(0, 0, 6)},
      {"mirror", mirror, OdGePoint3d(0, 10, 6)},
  };
  for (const Xform& x : xforms) {
    SCOPED_TRACE(x.name);
    // A failure has to end the test, because the later targets are wrong once one step has been
    // missed.
    ASSERT_EQ(pNote->transformBy(x.m), eOk);
    EXPECT_TRUE(pointsNear(x.to, pNote->GetPosition(), 1e-9));
  }
  EXPECT_EQ(entries(pNote->GetAllFile()), (std::vector<std::wstring>{L"a.jpg"}));
}

TEST_P(AttachEditTest, ExtentsAreThoseOfTheIconAsDrawnNow) {
  VQNotePictruePtr pNote = GetParam().make();
  pNote->SetPosition(OdGePoint3d(100, 50, 0));
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  // The exact class is compared because a cast to VQNotePictrue would succeed for a voice note
  // too. The picture icon is 60 by 45 and centred on its position, so at (100, 50) it spans 70 to
  // 130 and 27.5 to 72.5.
  if (pNote->isA() == VQNotePictrue::desc()) {
    EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(70, 27.5, 0), OdGePoint3d(130, 72.5, 0)), ext));
  } else {
    // Loudspeaker, waves and the label below: 11.25 left of the position to 33.75 right of it,
    // 22.5 above it, and down to the label's descent below (-54).
    EXPECT_NEAR(ext.minPoint().x, 100 - 11.25, 1e-9);
    // The waves are centred on the loudspeaker's right edge, 11.25 from the position, and the
    // largest has a radius of 22.5, which makes 33.75.
    EXPECT_NEAR(ext.maxPoint().x, 100 + 33.75, 1e-9);
    // The loudspeaker's upper corner sets the top. The largest wave ends at 60 degrees and rises
    // only about 19.5.
    EXPECT_NEAR(ext.maxPoint().y, 50 + 22.5, 1e-9);
    // The text baseline lies 54 below the position. How far the letters reach under it depends on
    // the text's metrics, so just the direction is checked.
    EXPECT_LT(ext.minPoint().y, 50 - 54);
  }
  // Nothing in the note changes here, so extents kept from the first call would fail. At two units
  // per pixel the picture's width must go from 60 to 120.
  zoom(2.0);
  OdDbExtents zoomed;
  ASSERT_EQ(pNote->getGeomExtents(zoomed), eOk);
  EXPECT_NEAR(zoomed.maxPoint().x - zoomed.minPoint().x, 2 * (ext.maxPoint().x - ext.minPoint().x),
              1e-9)
      << "the icon keeps its screen size";
}

// ---- open state -------------------------------------------------------------------------

TEST_P(AttachEditTest, AccessorsCheckTheOpenState) {
  VQNotePictruePtr pNote = GetParam().make();
  pNote->AddFile(L"a.jpg", L"ca");
  // This add is the fixture's member, which hides the list-step helper of the same name inside the
  // test body. Releasing the pointer afterwards lets the note be opened again, this time for
  // reading.
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  VQNotePictruePtr pRead = VQNotePictrue::cast(id.openObject(OdDb::kForRead).get());
  ASSERT_FALSE(pRead.isNull());
  EXPECT_EQ(pRead->GetAllFile().size(), 1u);
  EXPECT_EQ(pRead->GetPosition(), OdGePoint3d::kOrigin);
  EXPECT_THROW(pRead->SetPosition(OdGePoint3d(1, 0, 0)), OdError);
  EXPECT_THROW(pRead->AddFile(L"b.jpg", L""), OdError);
  EXPECT_THROW(pRead->RemoveFile(L"a.jpg"), OdError);
  EXPECT_THROW(pRead->RemoveAllFile(), OdError);
  // Index 0 is the one that moves the note. With any other index there would be nothing to write,
  // and the open-state check would not be put to the test.
  OdIntArray zero;
  zero.append(0);
  EXPECT_THROW(pRead->moveGripPointsAt(zero, OdGeVector3d(1, 0, 0)), OdError);
  EXPECT_THROW(pRead->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0))), OdError);
  // For a picture note the non-throwing cast gives null and the block is skipped. Reading the
  // voice file stays allowed on a note open for read, while setting the length does not.
  if (VQNoteVoice* pVoice = VQNoteVoice::cast(pRead.get(), std::nothrow)) {
    EXPECT_THROW(pVoice->SetSeconds(3), OdError);
    EXPECT_EQ(pVoice->GetVoiceFile(), OdString(L"a.jpg"));
  }
  // The refused calls must throw before they touch anything, so the list and the position are read
  // once more to show that no half-done change remains.
  EXPECT_EQ(pRead->GetAllFile().size(), 1u);
  EXPECT_EQ(pRead->GetPosition(), OdGePoint3d::kOrigin);
}

// ---- listing ----------------------------------------------------------------------------

struct ListingCase {
  // The text begins with a newline because it follows directly on the platform entity's last line.
  // With no files it is empty.
  const char* name;
  std::vector<std::wstring> files;
  std::wstring text;  // what the note adds after the platform entity's lines
};

VQ_CASE_PRINTS_ITS_NAME(ListingCase)

const ListingCase kListings[] = {
    {"NoFilesListsOnlyThePlatformLines", {}, L""},
    {"TwoFilesNumberedFromOne",
     {L"a.jpg", L"photos\\b c.png"},
     L"\nFILE1 = a.jpg\nFILE2 = photos\\b c.png"},
    {"PathsBeyondAscii",
     {L"C:\\Fotos\\K\u00fcche \u5199\u771f.jpg", L"\U0001F4F7"},
     L"\nFILE1 = C:\\Fotos\\K\u00fcche \u5199\u771f.jpg\nFILE2 = \U0001F4F7"},
    {"MarkupIsPlainText", {L"<b>&amp;\"'%s%d.jpg"}, L"\nFILE1 = <b>&amp;\"'%s%d.jpg"},
    {"ControlCharactersCannotFakeALine",
     {L"a\nFILE2 = forged\r\x1b[2J\x7f\x85.jpg"},
     L"\nFILE1 = a<U+000A>FILE2 = forged<U+000D><U+001B>[2J<U+007F><U+0085>.jpg"},
    {"LongPathListedWhole",
     {std::wstring(5000, L'x') + L".jpg"},
     L"\nFILE1 = " + std::wstring(5000, L'x') + L".jpg"},
};

class AttachListingTest : public NoteFixture,
                          public ::testing::WithParamInterface<std::tuple<NoteKind, ListingCase>> {
};

INSTANTIATE_TEST_SUITE_P(Cases, AttachListingTest, everyPair(kKinds, kListings), CaseName());

// The cases aim at how the line is put together: %s%d in a path must not act as a format, 5000
// characters must not be cut, and a newline in a path must come out as <U+000A> so that it cannot
// start a FILE line of its own.
TEST_P(AttachListingTest, PlatformLinesThenOneLinePerFile) {
  const ListingCase& c = std::get<1>(GetParam());
  VQNotePictruePtr pNote = std::get<0>(GetParam()).make();
  // The comment text is given just to prove that it does not appear in the listing, which shows
  // the paths alone.
  for (const std::wstring& f : c.files) ASSERT_TRUE(pNote->AddFile(OdString(f), L"not listed"));
  pNote->SetPosition(OdGePoint3d(1, 2, 3));
  add(pNote.get());
  EXPECT_EQ(listingAfterTheEntityLines(pNote.get()).str(), OdString(c.text).str());
}

TEST(NoteDisplayText, OnlyControlCharactersChange) {
  EXPECT_EQ(NoteDisplayText(L"C:\\a b\\\u00e9<&>.jpg"), OdString(L"C:\\a b\\\u00e9<&>.jpg"));
  // These sit on the edges of the two control ranges: 1F is replaced but the space after it is
  // not, 7F to 9F are replaced, and A0 is kept. The code is written with four hexadecimal digits,
  // so a tab becomes <U+0009>.
  EXPECT_EQ(NoteDisplayText(L"\t\x1f \x7f\x80\x9f\xa0"),
            OdString(L"<U+0009><U+001F> <U+007F><U+0080><U+009F>\xa0"));
  EXPECT_EQ(NoteDisplayText(L""), OdString(L""));
}

}  // namespace
