// The rows of the per-class sample table and the golden-record helpers.
#include "note_samples.h"

#include <fstream>
#include <sstream>

#include "DbFiler.h"
#include "VQNoteArrow.h"
#include "VQNoteBase.h"
#include "VQNoteCloudLine.h"
#include "VQNoteEllipse.h"
#include "VQNoteHandDrawLine.h"
#include "VQNoteLeader.h"
#include "VQNoteLine.h"
#include "VQNotePictrue.h"
#include "VQNoteRect.h"
#include "VQNoteText.h"
#include "VQNoteVoice.h"
#include "source_path.h"

namespace {

// The base fields every sample carries, set to values that differ from the defaults.
void setBaseFields(VQNoteBase* p, const wchar_t* id) {
  // The length of this id shifts the block offsets listed in the rows. The second block starts at
  // 79 for the 11 characters of "sample-line", at 81 for the 12 of "sample-arrow" and at 87 for
  // the 15 of "sample-freehand", so each character takes two bytes. Changing an id therefore means
  // changing that row's offsets and its golden record too.
  p->SetID(id);
  p->SetTextColorIndex(3);
  p->SetHatchColorIndex(5);
  p->SetTextSize(12.5);
  p->SetLineWeight(2.0);
  p->SetDrawBackgroud(1);
  p->SetVersionInJson(2);
  // Negative and too large for 32 bits, so a reader or writer that narrowed the user id or dropped
  // its sign would give back another value.
  p->SetUserID(-1234567890123LL);
}

// A change through the setters of the class Note.
template <class Note>
std::function<void(OdDbEntity*)> on(void (*fn)(Note*)) {
  // Adapts a function on a concrete note class to the common signature in NoteSampleChange. Note
  // is named explicitly at each use, which lets a lambda without captures convert to the plain
  // function pointer; a lambda that captures would not compile here. The closure stores just that
  // pointer, so it can be copied along with its row.
  return [fn](OdDbEntity* pEnt) {
    OdSmartPtr<Note> pNote = Note::cast(pEnt);
    // An entity of another class gives a null cast, and the change then does nothing and reports
    // nothing. A test that expects a visible change has to pass an entity of the row's class.
    if (!pNote.isNull()) fn(pNote.get());
  };
}

// Must stay above kSamples: objects of one source file are initialised in the order of their
// definitions, and the rectangle and ellipse rows copy this list while the table is being built.
// The position in the list is the grip number, so "rotation" is 4 and "move" is 5.
const std::vector<std::string> kBoxGrips = {
    "corner-top-left",  "corner-bottom-left", "corner-bottom-right",
    "corner-top-right", "rotation",           "move"};

// Rows are filled by position in the member order of NoteSample, so a new member in the middle of
// that struct shifts the values of every row. Members left off at the end of a row take the
// defaults from the header. A parent's row stands before the rows of the classes derived from it,
// as VQNoteRect does before VQNoteEllipse. Values set in a make function end up in the golden
// record, so the two must change together.
const std::vector<NoteSample> kSamples = {
    {"VQNoteBase",
     "OdDbEntity",
     4,
     {},
     {},
     [] {
       VQNoteBasePtr p = VQNoteBase::createObject();
       setBaseFields(p.get(), L"sample-base");
       // The returned entity pointer shares ownership of the note, which thus outlives the local
       // p. Each call of make builds a new note, so a test may alter its own without touching
       // another's.
       return OdDbEntityPtr(p);
     },
     "VQNoteBase.hex",
     {0},
     0,
     {}},
    {"VQNoteLine",
     "VQNoteBase",
     2,
     {"line",
      {"--start", "10,20", "--end", "110,70"},
      R"({"start": [10, 20, 0], "end": [110, 70, 0]})",
      {"start", "end", "rotation", "move"},
      false,
      false,
      true,
      true,
      4},
     {{"StartPoint", on<VQNoteLine>([](VQNoteLine* p) {
         // The changes work from the current value rather than setting a fixed one, so they still
         // differ from it when applied twice. Here the sample's start goes from (12, -7, 3) to
         // (15, -6, 3).
         p->SetStartPoint(p->GetStartPoint() + OdGeVector3d(3, 1, 0));
       })},
      {"EndPoint", on<VQNoteLine>([](VQNoteLine* p) {
         p->SetEndPoint(p->GetEndPoint() - OdGeVector3d(2, 5, 0));
       })}},
     [] {
       VQNoteLinePtr p = VQNoteLine::createObject();
       setBaseFields(p.get(), L"sample-line");
       p->SetStartPoint(OdGePoint3d(12, -7, 3));
       p->SetEndPoint(OdGePoint3d(53, 21, 3));
       return OdDbEntityPtr(p);
     },
     "VQNoteLine.hex",
     {0, 79},
     4,
     {{1, nullptr}}},
    {"VQNoteArrow",
     "VQNoteLine",
     2,
     {"arrow",
      {"--start", "0,0,2", "--end", "80,-40", "--arrow-size", "30"},
      R"({"start": [0, 0, 2], "end": [80, -40, 0], "arrowSize": 30})",
      {"start", "end", "rotation", "move"},
      false,
      false,
      true,
      true,
      4},
     {{"ArrowSize",
       on<VQNoteArrow>([](VQNoteArrow* p) { p->SetArrowSize(p->GetArrowSize() + 9.0); })},
      {"EndPoint", on<VQNoteArrow>([](VQNoteArrow* p) {
         p->SetEndPoint(p->GetEndPoint() + OdGeVector3d(0, 8, 0));
       })}},
     [] {
       VQNoteArrowPtr p = VQNoteArrow::createObject();
       setBaseFields(p.get(), L"sample-arrow");
       p->SetStartPoint(OdGePoint3d(-30, 40, 0));
       p->SetEndPoint(OdGePoint3d(15, -5, 0));
       // Together with the ArrowSize change above, the size goes from 31 to 40.
       p->SetArrowSize(31.0);
       return OdDbEntityPtr(p);
     },
     "VQNoteArrow.hex",
     {0, 81, 130},
     4,
     {{0, nullptr}}},
    {"VQNoteRect",
     "VQNoteBase",
     2,
     // The corners are kept with the first at the top left.
     {"rect",
      {"--corners", "100,0 0,60", "--fill-color", "3"},
      R"({"rotation": 0, "corners": [[0, 60, 0], [100, 0, 0]]})",
      kBoxGrips,
      false,
      false,
      true,
      true,
      // Four corners, the rotation grip and the move grip.
      6},
     {{"Point", on<VQNoteRect>([](VQNoteRect* p) {
         OdGePoint3d a, b;
         p->GetPoint(a, b);
         // Both corners have to be handed back at once, so the first returns as it was read. With
         // the sample's corners the second goes from (45, -12) to (51, -16), which widens the box
         // by 6 and makes it 4 taller.
         p->SetPoint(a, b + OdGeVector3d(6, -4, 0));
       })},
      {"Rotation", on<VQNoteRect>([](VQNoteRect* p) { p->SetRotation(p->GetRotation() + 0.3); })}},
     [] {
       VQNoteRectPtr p = VQNoteRect::createObject();
       setBaseFields(p.get(), L"sample-rect");
       p->SetRotation(0.35);
       p->SetPoint(OdGePoint3d(-20, 30, 2), OdGePoint3d(45, -12, 2));
       return OdDbEntityPtr(p);
     },
     "VQNoteRect.hex",
     {0, 79},
     6,
     {{1, "VQNoteRect_v1.hex"}, {0, nullptr}}},
    {"VQNoteEllipse",
     "VQNoteRect",
     2,
     {"ellipse",
      {"--corners", "0,0 100,60", "--rotation", "90"},
      R"({"rotation": 1.5707963267948966})",
      kBoxGrips,
      false,
      false,
      true,
      true,
      // The rectangle's six, and the two edge lines of each of two corner squares that show
      // the frame.
      6 + 2 * 2},
     {{"Point", on<VQNoteEllipse>([](VQNoteEllipse* p) {
         OdGePoint3d a, b;
         p->GetPoint(a, b);
         p->SetPoint(a - OdGeVector3d(5, 0, 0), b);
       })}},
     [] {
       VQNoteEllipsePtr p = VQNoteEllipse::createObject();
       setBaseFields(p.get(), L"sample-ellipse");
       p->SetRotation(2.2);
       // These corners run from the top right to the bottom left, whereas the rectangle's sample
       // runs from the top left to the bottom right, so the two rows cover both orders of input.
       p->SetPoint(OdGePoint3d(60, 15, 0), OdGePoint3d(10, -25, 0));
       return OdDbEntityPtr(p);
     },
     "VQNoteEllipse.hex",
     {0, 85},
     6,
     {{1, nullptr}, {0, nullptr}}},
    {"VQNoteHandDrawLine",
     "VQNoteBase",
     2,
     {"freehand",
      {"--points", "0,0 30,20;60,10 90,40,1"},
      R"({"closed": false, "points": [[0, 0, 0], [30, 20, 0], [60, 10, 0], [90, 40, 1]]})",
      {"frame-top-left", "frame-bottom-right", "rotation", "move"},
      false,
      false,
      false,
      true,
      // Two frame corners of two edges each, the rotation grip's circle and the move grip.
      6},
     {{"PointList", on<VQNoteHandDrawLine>([](VQNoteHandDrawLine* p) {
         OdGePoint3dArray points = p->GetPointList();
         // Needs at least one point, since it builds on the last. For the sample, (45, 46, 2) is
         // followed by a seventh point at (54, 55, 2). The edit is made on a local list and takes
         // effect through SetPointList.
         points.append(points.last() + OdGeVector3d(9, 9, 0));
         p->SetPointList(points);
       })},
      {"Closed",
       on<VQNoteHandDrawLine>([](VQNoteHandDrawLine* p) { p->SetClosed(!p->IsClosed()); })}},
     [] {
       VQNoteHandDrawLinePtr p = VQNoteHandDrawLine::createObject();
       setBaseFields(p.get(), L"sample-freehand");
       p->SetPointList(OdGePoint3dArray{
           {31, 12, 2}, {40, 19, 2}, {52, 17, 2}, {61, 28, 2}, {57, 41, 2}, {45, 46, 2}});
       return OdDbEntityPtr(p);
     },
     "VQNoteHandDrawLine.hex",
     {0, 87},
     4,
     {{1, nullptr}, {0, nullptr}},
     true,
     {VQNoteHandDrawLine::kGripMove},
     true,
     true},
    {"VQNoteCloudLine",
     "VQNoteHandDrawLine",
     2,
     // The cloud's points are spaced along the outline as the host's cloud command spaces them:
     // more than the four corners, all on the closed square's edges.
     {"cloud",
      {"--points", "0,0 120,0 120,120 0,120", "--closed"},
      R"({"closed": true})",
      {"frame-top-left", "frame-bottom-right", "rotation", "move"},
      false,
      false,
      true,
      true,
      6},
     {{"PointList", on<VQNoteCloudLine>([](VQNoteCloudLine* p) {
         OdGePoint3dArray points = p->GetPointList();
         // Also needs a list that isn't empty, because size() - 1 is the index of the last point.
         // The sample goes from six points to five and loses (-50, 43, 0).
         points.removeAt(points.size() - 1);
         p->SetPointList(points);
       })}},
     [] {
       VQNoteCloudLinePtr p = VQNoteCloudLine::createObject();
       setBaseFields(p.get(), L"sample-cloud");
       p->SetPointList(OdGePoint3dArray{
           {-60, 20, 0}, {-48, 14, 0}, {-36, 17, 0}, {-30, 29, 0}, {-37, 40, 0}, {-50, 43, 0}});
       p->SetClosed(true);
       return OdDbEntityPtr(p);
     },
     "VQNoteCloudLine.hex",
     {0, 81},
     4,
     {{1, nullptr}, {0, nullptr}},
     true,
     {VQNoteCloudLine::kGripMove},
     true,
     true},
    {"VQNoteText",
     "VQNoteBase",
     2,
     {"text",
      {"--text", "two\\nlines", "--position", "20,10", "--rotation", "30", "--text-size", "12"},
      R"({"text": "two\r\nlines", "position": [20, 10, 0], "rotation": 0.5235987755982988})",
      {"resize-top-left", "resize-bottom-left", "resize-bottom-right", "resize-top-right",
       "rotation", "move"},
      true,
      true},
     {{"Text",
       on<VQNoteText>([](VQNoteText* p) { p->SetText(p->GetText() + OdString(L"\r\nmore")); })},
      {"Position", on<VQNoteText>([](VQNoteText* p) {
         p->SetTextPosition(p->GetTextPosition() + OdGeVector3d(-7, 2, 0));
       })},
      {"Rotation", on<VQNoteText>([](VQNoteText* p) { p->SetRotation(p->GetRotation() + 0.5); })}},
     [] {
       VQNoteTextPtr p = VQNoteText::createObject();
       setBaseFields(p.get(), L"sample-text");
       // Holds a CR LF pair, the same line break that the row's expected fields show for a typed
       // \n, so the sample has two lines and the Text change adds a third.
       p->SetText(L"Check\r\nthis wall");
       p->SetTextPosition(OdGePoint3d(12, -7, 3));
       p->SetRotation(0.4);
       return OdDbEntityPtr(p);
     },
     "VQNoteText.hex",
     {0, 79},
     6,
     {{1, nullptr}, {0, nullptr}},
     false,
     {},
     true,
     false,
     false},
    {"VQNoteLeader",
     "VQNoteText",
     2,
     // The leader's colour stays its own: the leader line and the text may differ.
     {"leader",
      {"--text", "why\\nhere?", "--position", "60,40", "--leader", "10,5", "--text-color", "4"},
      R"({"text": "why\r\nhere?", "position": [60, 40, 0], "leader": [10, 5, 0]})",
      {"leader", "text", "resize-top-left", "resize-bottom-left", "resize-bottom-right",
       "resize-top-right", "move"},
      true,
      false,
      true,
      false},
     {{"LeaderPoint", on<VQNoteLeader>([](VQNoteLeader* p) {
         // Takes the leader point from (41, -9, 3) to (45, 3, 3). That is still right of and below
         // the text position at (-15, 22, 3), so the change moves the leader without asking for
         // the text on the other side.
         p->SetLeaderPoint(p->GetLeaderPoint() + OdGeVector3d(4, 12, 0));
       })},
      {"Text", on<VQNoteLeader>([](VQNoteLeader* p) { p->SetText(OdString(L"Other")); })}},
     [] {
       VQNoteLeaderPtr p = VQNoteLeader::createObject();
       setBaseFields(p.get(), L"sample-leader");
       p->SetText(L"Crack\r\nin the plaster");
       p->SetTextPosition(OdGePoint3d(-15, 22, 3));
       p->SetRotation(0.3);
       // Right of the anchor and below it: the text stands on the left.
       p->SetLeaderPoint(OdGePoint3d(41, -9, 3));
       return OdDbEntityPtr(p);
     },
     "VQNoteLeader.hex",
     {0, 83, 162},
     7,
     {{1, nullptr}},
     false,
     // Only the leader point turns with the note: the side of the text is decided afresh in
     // the user coordinate system, and the landing grip lies along the user X axis.
     {VQNoteLeader::kLeaderGripPoint}},
    {"VQNotePictrue",
     "VQNoteBase",
     2,
     {"picture",
      {"--position", "40,30", "--file", "a.jpg", "--comment", "the crack", "--file", "b.jpg"},
      R"({"position": [40, 30, 0], "files": ["a.jpg", "b.jpg"], "comments": ["the crack", ""]})",
      {"move"}},
     {{"Position", on<VQNotePictrue>([](VQNotePictrue* p) {
         p->SetPosition(p->GetPosition() + OdGeVector3d(10, -10, 0));
       })}},
     [] {
       VQNotePictruePtr p = VQNotePictrue::createObject();
       setBaseFields(p.get(), L"sample-pictrue");
       p->SetPosition(OdGePoint3d(-61, 37, 2));
       p->AddFile(L"photos/sample.jpg", L"a sample");
       // The second file differs from the first in each respect: a drive path with backslashes, a
       // letter outside ASCII and an empty comment. Files and comments must stay paired even when
       // a comment is empty.
       p->AddFile(L"C:\\Fotos\\K\u00fcche.jpg", L"");
       return OdDbEntityPtr(p);
     },
     "VQNotePictrue.hex",
     {0, 85},
     1,
     {{1, "VQNotePictrue_v1.hex"}},
     true,
     {},
     false},
    {"VQNoteVoice",
     "VQNotePictrue",
     2,
     {"voice",
      {"--position", "-5,7", "--file", "site.m4a", "--seconds", "42"},
      R"({"position": [-5, 7, 0], "files": ["site.m4a"], "comments": [""], "seconds": 42})",
      {"move"}},
     {{"Seconds", on<VQNoteVoice>([](VQNoteVoice* p) {
         // The cast narrows the sum to unsigned short. The sample's 125 becomes 132; a sum above
         // 65535 would wrap round to a small number.
         p->SetSeconds(static_cast<unsigned short>(p->GetSeconds() + 7));
       })},
      {"Position", on<VQNoteVoice>([](VQNoteVoice* p) {
         p->SetPosition(p->GetPosition() + OdGeVector3d(-3, 6, 0));
       })}},
     [] {
       VQNoteVoicePtr p = VQNoteVoice::createObject();
       setBaseFields(p.get(), L"sample-voice");
       p->SetPosition(OdGePoint3d(44, -18, 0));
       p->AddFile(L"voice/sample.m4a", L"recorded on site");
       p->SetSeconds(125);
       return OdDbEntityPtr(p);
     },
     "VQNoteVoice.hex",
     {0, 81, 180},
     1,
     {{1, "VQNoteVoice_v1.hex"}, {0, "VQNoteVoice_v0.hex"}},
     true,
     {},
     false},
};

}  // namespace

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of NoteSample, outside the unnamed one.
void PrintTo(const NoteSample& s, std::ostream* os) {
  *os << s.className;
}

const std::vector<NoteSample>& noteSamples() {
  return kSamples;
}

// Compares the text of the names, not their addresses. The pointer returned leads into the static
// table, so the caller must not delete it.
const NoteSample* noteSampleFor(const std::string& className) {
  for (const NoteSample& s : kSamples)
    if (className == s.className) return &s;
  return nullptr;
}

std::vector<NoteSample> noteSamplesWithGeometry() {
  // The rows are copied in table order. Only VQNoteBase has a grip count of 0, so ten of the
  // eleven rows come back.
  std::vector<NoteSample> out;
  for (const NoteSample& s : kSamples)
    if (s.gripCount > 0) out.push_back(s);
  return out;
}

std::string noteRecordPath(const std::string& file) {
  // __FILE__ names this source file, so the records folder is looked for beside it, and moving
  // this file means moving the folder too.
  return sourceFolderOf(__FILE__) + "/records/" + file;
}

std::vector<unsigned char> readNoteRecordFile(const std::string& file) {
  // A file that can't be opened isn't reported: the loop below reads no line and the result is
  // empty, just as for a file that holds only comments.
  std::ifstream in(noteRecordPath(file));
  std::vector<unsigned char> out;
  std::string line;
  while (std::getline(in, line)) {
    // Without a '#', find gives npos and substr keeps the whole line. A line "0a ff # size" yields
    // the bytes 10 and 255. A word that doesn't start as a hex number makes stoul throw, and a
    // value above ff keeps only its low eight bits.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) out.push_back(static_cast<unsigned char>(std::stoul(word, nullptr, 16)));
  }
  return out;
}

namespace {

std::vector<unsigned char> bytesOf(const OdDbDwgMemoryFiler* pFiler) {
  const OdBinaryData& data = pFiler->bytes();
  return std::vector<unsigned char>(data.begin(), data.end());
}

}  // namespace

std::vector<unsigned char> noteRecordOf(const OdDbEntity* pNote, OdDbDatabase* pDb) {
  OdDbDwgMemoryFilerPtr pCommon = OdDbDwgMemoryFiler::createObject(pDb);
  // The qualified name switches off virtual dispatch, so this writes the platform entity's part
  // alone. Its length tells how much to cut from the full output, which relies on the note's own
  // dwgOutFields filing that same part first.
  pNote->OdDbEntity::dwgOutFields(pCommon.get());
  OdDbDwgMemoryFilerPtr pFull = OdDbDwgMemoryFiler::createObject(pDb);
  // This call is virtual and files the common part followed by the blocks of the note's classes. A
  // failure gives an empty vector, which a caller can tell from a real record by its size.
  if (pNote->dwgOutFields(pFull.get()) != eOk) return {};
  std::vector<unsigned char> full = bytesOf(pFull.get());
  // With 40 common bytes in an output of 100, for example, the last 60 remain, and offset 0 of the
  // result is the start of the base block.
  full.erase(full.begin(), full.begin() + static_cast<long>(pCommon->length()));
  return full;
}

OdResult readNoteRecord(OdDbEntity* pNote, const std::vector<unsigned char>& record,
                        OdDbDatabase* pDb) {
  OdDbDwgMemoryFilerPtr pCommon = OdDbDwgMemoryFiler::createObject(pDb);
  // The common part comes from the very note that is about to be read into, so reading it back
  // gives the note the common data it already had. The record follows it directly, in the order in
  // which noteRecordOf found the two.
  pNote->OdDbEntity::dwgOutFields(pCommon.get());
  std::vector<unsigned char> full = bytesOf(pCommon.get());
  full.insert(full.end(), record.begin(), record.end());
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  pFiler->setBytes(full.data(), full.size());
  const OdResult res = pNote->dwgInFields(pFiler.get());
  // A record that is too long counts as an error even though every read succeeded, while an error
  // from dwgInFields itself is passed on unchanged. In both cases the note has already been read
  // into, so it shouldn't be taken as untouched after a failure.
  if (res == eOk && pFiler->bytesLeft() != 0) return eInvalidInput;  // the reader left bytes
  return res;
}
