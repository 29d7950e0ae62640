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

namespace {

// The base fields every sample carries, set to values that differ from the defaults.
void setBaseFields(VQNoteBase* p, const wchar_t* id) {
  p->SetID(id);
  p->SetTextColorIndex(3);
  p->SetHatchColorIndex(5);
  p->SetTextSize(12.5);
  p->SetLineWeight(2.0);
  p->SetDrawBackgroud(1);
  p->SetVersionInJson(2);
  p->SetUserID(-1234567890123LL);
}

const std::vector<NoteSample> kSamples = {
    {"VQNoteBase",
     "OdDbEntity",
     4,
     [] {
       VQNoteBasePtr p = VQNoteBase::createObject();
       setBaseFields(p.get(), L"sample-base");
       return OdDbEntityPtr(p);
     },
     "VQNoteBase.hex",
     0,
     {}},
    {"VQNoteLine",
     "VQNoteBase",
     2,
     [] {
       VQNoteLinePtr p = VQNoteLine::createObject();
       setBaseFields(p.get(), L"sample-line");
       p->SetStartPoint(OdGePoint3d(12, -7, 3));
       p->SetEndPoint(OdGePoint3d(53, 21, 3));
       return OdDbEntityPtr(p);
     },
     "VQNoteLine.hex",
     4,
     {}},
    {"VQNoteArrow",
     "VQNoteLine",
     2,
     [] {
       VQNoteArrowPtr p = VQNoteArrow::createObject();
       setBaseFields(p.get(), L"sample-arrow");
       p->SetStartPoint(OdGePoint3d(-30, 40, 0));
       p->SetEndPoint(OdGePoint3d(15, -5, 0));
       p->SetArrowSize(31.0);
       return OdDbEntityPtr(p);
     },
     "VQNoteArrow.hex",
     4,
     {}},
    {"VQNoteRect",
     "VQNoteBase",
     2,
     [] {
       VQNoteRectPtr p = VQNoteRect::createObject();
       setBaseFields(p.get(), L"sample-rect");
       p->SetRotation(0.35);
       p->SetPoint(OdGePoint3d(-20, 30, 2), OdGePoint3d(45, -12, 2));
       return OdDbEntityPtr(p);
     },
     "VQNoteRect.hex",
     6,
     {{1, "VQNoteRect_v1.hex"}}},
    {"VQNoteEllipse",
     "VQNoteRect",
     2,
     [] {
       VQNoteEllipsePtr p = VQNoteEllipse::createObject();
       setBaseFields(p.get(), L"sample-ellipse");
       p->SetRotation(2.2);
       p->SetPoint(OdGePoint3d(60, 15, 0), OdGePoint3d(10, -25, 0));
       return OdDbEntityPtr(p);
     },
     "VQNoteEllipse.hex",
     6,
     {}},
    {"VQNoteHandDrawLine",
     "VQNoteBase",
     2,
     [] {
       VQNoteHandDrawLinePtr p = VQNoteHandDrawLine::createObject();
       setBaseFields(p.get(), L"sample-freehand");
       p->SetPointList(OdGePoint3dArray{
           {31, 12, 2}, {40, 19, 2}, {52, 17, 2}, {61, 28, 2}, {57, 41, 2}, {45, 46, 2}});
       return OdDbEntityPtr(p);
     },
     "VQNoteHandDrawLine.hex",
     4,
     {},
     true,
     {VQNoteHandDrawLine::kGripMove},
     true,
     true},
    {"VQNoteCloudLine",
     "VQNoteHandDrawLine",
     2,
     [] {
       VQNoteCloudLinePtr p = VQNoteCloudLine::createObject();
       setBaseFields(p.get(), L"sample-cloud");
       p->SetPointList(OdGePoint3dArray{
           {-60, 20, 0}, {-48, 14, 0}, {-36, 17, 0}, {-30, 29, 0}, {-37, 40, 0}, {-50, 43, 0}});
       p->SetClosed(true);
       return OdDbEntityPtr(p);
     },
     "VQNoteCloudLine.hex",
     4,
     {},
     true,
     {VQNoteCloudLine::kGripMove},
     true,
     true},
    {"VQNoteText",
     "VQNoteBase",
     2,
     [] {
       VQNoteTextPtr p = VQNoteText::createObject();
       setBaseFields(p.get(), L"sample-text");
       p->SetText(L"Check\r\nthis wall");
       p->SetTextPosition(OdGePoint3d(12, -7, 3));
       p->SetRotation(0.4);
       return OdDbEntityPtr(p);
     },
     "VQNoteText.hex",
     6,
     {},
     false,
     {},
     true,
     false,
     false},
    {"VQNoteLeader",
     "VQNoteText",
     2,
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
     7,
     {},
     false,
     // Only the leader point turns with the note: the side of the text is decided afresh in
     // the user coordinate system, and the landing grip lies along the user X axis.
     {VQNoteLeader::kLeaderGripPoint}},
    {"VQNotePictrue",
     "VQNoteBase",
     2,
     [] {
       VQNotePictruePtr p = VQNotePictrue::createObject();
       setBaseFields(p.get(), L"sample-pictrue");
       p->SetPosition(OdGePoint3d(-61, 37, 2));
       p->AddFile(L"photos/sample.jpg", L"a sample");
       p->AddFile(L"C:\\Fotos\\K\u00fcche.jpg", L"");
       return OdDbEntityPtr(p);
     },
     "VQNotePictrue.hex",
     1,
     {{1, "VQNotePictrue_v1.hex"}},
     true,
     {},
     false,
     false,
     true,
     false},
    {"VQNoteVoice",
     "VQNotePictrue",
     2,
     [] {
       VQNoteVoicePtr p = VQNoteVoice::createObject();
       setBaseFields(p.get(), L"sample-voice");
       p->SetPosition(OdGePoint3d(44, -18, 0));
       p->AddFile(L"voice/sample.m4a", L"recorded on site");
       p->SetSeconds(125);
       return OdDbEntityPtr(p);
     },
     "VQNoteVoice.hex",
     1,
     {{1, "VQNoteVoice_v1.hex"}, {0, "VQNoteVoice_v0.hex"}},
     true,
     {},
     false,
     false,
     true,
     false},
};

}  // namespace

void PrintTo(const NoteSample& s, std::ostream* os) {
  *os << s.className;
}

const std::vector<NoteSample>& noteSamples() {
  return kSamples;
}

const NoteSample* noteSampleFor(const std::string& className) {
  for (const NoteSample& s : kSamples)
    if (className == s.className) return &s;
  return nullptr;
}

std::vector<NoteSample> noteSamplesWithGeometry() {
  std::vector<NoteSample> out;
  for (const NoteSample& s : kSamples)
    if (s.gripCount > 0) out.push_back(s);
  return out;
}

std::string noteRecordPath(const std::string& file) {
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/records/" + file;
}

std::vector<unsigned char> readNoteRecordFile(const std::string& file) {
  std::ifstream in(noteRecordPath(file));
  std::vector<unsigned char> out;
  std::string line;
  while (std::getline(in, line)) {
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
  pNote->OdDbEntity::dwgOutFields(pCommon.get());
  OdDbDwgMemoryFilerPtr pFull = OdDbDwgMemoryFiler::createObject(pDb);
  if (pNote->dwgOutFields(pFull.get()) != eOk) return {};
  std::vector<unsigned char> full = bytesOf(pFull.get());
  full.erase(full.begin(), full.begin() + static_cast<long>(pCommon->length()));
  return full;
}

OdResult readNoteRecord(OdDbEntity* pNote, const std::vector<unsigned char>& record,
                        OdDbDatabase* pDb) {
  OdDbDwgMemoryFilerPtr pCommon = OdDbDwgMemoryFiler::createObject(pDb);
  pNote->OdDbEntity::dwgOutFields(pCommon.get());
  std::vector<unsigned char> full = bytesOf(pCommon.get());
  full.insert(full.end(), record.begin(), record.end());
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  pFiler->setBytes(full.data(), full.size());
  const OdResult res = pNote->dwgInFields(pFiler.get());
  if (res == eOk && pFiler->bytesLeft() != 0) return eInvalidInput;  // the reader left bytes
  return res;
}
