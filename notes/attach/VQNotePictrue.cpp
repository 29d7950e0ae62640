// The picture note: its file and comment lists, listing, grip, filing and the picture icon.
#include "VQNotePictrue.h"

#include <cwchar>
#include <string>

#include "DbCircle.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "Ge/GeContext.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint2d.h"
#include "Gi/GiWorldDraw.h"
#include "NoteFiling.h"
#include "NoteGripData.h"
#include "ViewServices.h"
#include "yxHost.h"

VQNOTE_DEFINE_MEMBERS(VQNotePictrue, VQNoteBase, 2)

namespace {

const double kPi = 3.14159265358979323846;

// Size of the icon in screen pixels.
const double kIconWidthPixels = 60.0;
const double kIconHeightPixels = 45.0;
// The sun's outline for the fill: a point turned this many times by a full turn / count.
const int kSunOutlinePoints = 64;

// Adds the x and y of each point as the polyline's next vertex (no bulge, no width of its own:
// the polyline lies in the platform's default plane) and closes it.
void AddClosedOutline(OdDbPolyline* pLine, const OdArray<OdGePoint3d>& points) {
  for (unsigned i = 0; i < points.size(); ++i)
    pLine->addVertexAt(i, OdGePoint2d(points[i].x, points[i].y), 0.0, -1.0, -1.0, 0);
  pLine->setClosed(true);
}

// Index of the first entry equal to the text (exact, code unit by code unit), or -1.
int FindEntry(const OdArray<OdString>& list, const OdString& text) {
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<int>(i);
  return -1;
}

}  // namespace

// One list of the block: an 8-bit count, then the entries in order. Reading empties the list
// first and takes the entries as they come (the same path may come twice).
template <class Block, class List>
static void FileStringList(Block& block, List& list) {
  if constexpr (Block::kReading) {
    list.clear();
    OdUInt8 count = 0;
    block.uint8(count);
    list.reserve(count);  // at most 255 entries, whatever the record holds
    for (unsigned i = 0; i < count; ++i) {
      OdString entry;
      block.string(entry);
      list.append(entry);
    }
  } else {
    // Writers check ListsFitTheRecord() first, so the count is the whole length.
    const OdUInt8 count = static_cast<OdUInt8>(list.size() & 0xFF);
    block.uint8(count);
    for (unsigned i = 0; i < count; ++i) block.string(list[i]);
  }
}

// The picture block after its version byte, in file order. A version 0 block ends after the
// files; reading it leaves no comments.
template <class Block, class Note>
void VQNotePictrue::FileBlock(Block& block, Note& note, int version) {
  block.point(note.position);
  FileStringList(block, note.fileList);
  if (version >= 1) {
    FileStringList(block, note.commentList);
  } else {
    if constexpr (Block::kReading) note.commentList.clear();
  }
}

VQNotePictrue::VQNotePictrue() : position(OdGePoint3d::kOrigin) {}

// --- position and lists ------------------------------------------------------------------

void VQNotePictrue::SetPosition(const OdGePoint3d& point) {
  SetField(position, point);
}

OdGePoint3d VQNotePictrue::GetPosition() const {
  return GetField(position);
}

bool VQNotePictrue::AddFile(const OdString& path, const CString& comment) {
  assertWriteEnabled(true, true);
  const VQNotePictrue* self = this;  // searching must not separate a shared buffer
  if (FindEntry(self->fileList, path) >= 0) return true;
  if (fileList.size() >= kMaxListEntries || commentList.size() >= kMaxListEntries) return false;
  // A filed string ends at its first NUL: such a path would come back as another one.
  if (path.str().find(L'\0') != std::wstring::npos) return false;
  // Comment i belongs to file i. A record may have brought fewer comments than files (a
  // version 0 block has none): the files before this one get empty comments.
  const unsigned index = fileList.size();
  fileList.append(path);
  while (commentList.size() < index) commentList.append(OdString());
  commentList.insertAt(index, OdString(comment.GetString()));  // up to a NUL, as filed
  return true;
}

void VQNotePictrue::RemoveFile(const OdString& path) {
  assertWriteEnabled(true, true);
  const VQNotePictrue* self = this;
  const int index = FindEntry(self->fileList, path);
  if (index < 0) return;
  fileList.removeAt(static_cast<unsigned>(index));
  if (static_cast<unsigned>(index) < commentList.size())
    commentList.removeAt(static_cast<unsigned>(index));
}

void VQNotePictrue::RemoveAllFile() {
  assertWriteEnabled(true, true);
  fileList.clear();
  commentList.clear();
}

OdArray<OdString> VQNotePictrue::GetAllFile() const {
  return GetField(fileList);
}

OdArray<OdString> VQNotePictrue::GetAllComments() const {
  return GetField(commentList);
}

bool VQNotePictrue::ListsFitTheRecord() const {
  return fileList.size() <= kMaxListEntries && commentList.size() <= kMaxListEntries;
}

// --- listing and grip --------------------------------------------------------------------

void VQNotePictrue::subList() const {
  assertReadEnabled();
  OdDbEntity::subList();
  for (unsigned i = 0; i < fileList.size(); ++i)
    yxutPrintf(L"\nFILE%d = %s", static_cast<int>(i + 1), NoteDisplayText(fileList[i]).c_str());
}

// The note offers no plain grip points: its one grip is the record of the move grip, and the
// host asks the point form only of an entity without grip records.
OdResult VQNotePictrue::subGetGripPoints(OdGePoint3dArray& /*gripPoints*/,
                                         OdIntArray& /*osnapModes*/,
                                         OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  return eOk;
}

OdResult VQNotePictrue::subGetGripPoints(OdDbGripDataPtrArray& grips, double /*curViewUnitSize*/,
                                         int /*gripSize*/, const OdGeVector3d& /*curViewDir*/,
                                         int /*bitFlags*/) const {
  assertReadEnabled();
  AppendNoteGrip(grips, kGripPosition, position);
  return eOk;
}

OdResult VQNotePictrue::subMoveGripPointsAt(const OdDbVoidPtrArray& grips,
                                            const OdGeVector3d& offset, int /*bitFlags*/) {
  assertWriteEnabled(true, true);
  for (unsigned i = 0; i < grips.size(); ++i)
    if (reinterpret_cast<OdIntPtr>(grips[i]) == kGripPosition) position += offset;
  return eOk;
}

OdResult VQNotePictrue::subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
  assertWriteEnabled(true, true);
  for (unsigned i = 0; i < indices.size(); ++i)
    if (indices[i] == kGripPosition) position += offset;
  return eOk;
}

// --- drawing -----------------------------------------------------------------------------

VQNotePictrue::IconTraits::IconTraits(OdGiWorldDraw* pWd, OdUInt16 colorIndex) : m_pWd(pWd) {
  OdGiSubEntityTraits& traits = m_pWd->subEntityTraits();
  m_color = traits.color();
  traits.setColor(colorIndex);
  m_weight = traits.lineWeight();
  traits.setLineWeight(OdDb::kLnWt000);
}

VQNotePictrue::IconTraits::~IconTraits() {
  OdGiSubEntityTraits& traits = m_pWd->subEntityTraits();
  traits.setLineWeight(m_weight);
  traits.setColor(m_color);
}

bool VQNotePictrue::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return false;
  // The icon lies along the UCS's axes.
  return DrawKept(pWd, kDrawDependsOnUcs, [this](OdGiWorldDraw* pDraw) { return DrawIcon(pDraw); });
}

bool VQNotePictrue::DrawIcon(OdGiWorldDraw* pWd) const {
  // The icon keeps its screen size and lies in the current UCS's orientation.
  const double w = PixelToWcs(kIconWidthPixels);
  const double h = PixelToWcs(kIconHeightPixels);
  const OdGeVector3d x = UcsToWcs(OdGeVector3d::kXAxis);
  const OdGeVector3d y = UcsToWcs(OdGeVector3d::kYAxis);
  const OdGeVector3d z = UcsToWcs(OdGeVector3d::kZAxis);
  const OdGePoint3d& P = position;
  const OdGePoint3d TL = P - x * (w / 2) + y * (h / 2);
  const OdGePoint3d BL = P - x * (w / 2) - y * (h / 2);
  const OdGePoint3d TR = P + x * (w / 2) + y * (h / 2);
  const OdGePoint3d BR = P + x * (w / 2) - y * (h / 2);

  IconTraits traits(pWd, hatchColorIndex);

  // The frame, in the order top left, bottom left, bottom right, top right.
  OdArray<OdArray<OdGePoint3d>> outlines;
  outlines.reserve(3);
  OdArray<OdGePoint3d> frame;
  frame.reserve(4);
  frame.append(TL);
  frame.append(BL);
  frame.append(BR);
  frame.append(TR);
  {
    OdDbPolylinePtr pFrame = OdDbPolyline::createObject();
    AddClosedOutline(pFrame.get(), frame);
    pFrame->worldDraw(pWd);
  }
  outlines.append(frame);

  // The mountain: every offset is a fraction of the height, along x as well.
  OdArray<OdGePoint3d> mountain;
  mountain.reserve(5);
  const OdGePoint3d M0 = BL + x * (h / 6) + y * (h / 6);
  const OdGePoint3d M1 = M0 + (x + y).normal(OdGeContext::gTol) * (h / 2);
  const OdGePoint3d M2 = M1 + (x - y).normal(OdGeContext::gTol) * (3 * h / 8);
  const OdGePoint3d M3 = M2 + (x + y).normal(OdGeContext::gTol) * (h / 8);
  const OdGePoint3d M4 = BR - x * (h / 6) + y * (h / 6);
  mountain.append(M0);
  mountain.append(M1);
  mountain.append(M2);
  mountain.append(M3);
  mountain.append(M4);
  {
    OdDbPolylinePtr pMountain = OdDbPolyline::createObject();
    AddClosedOutline(pMountain.get(), mountain);
    pMountain->worldDraw(pWd);
  }
  outlines.append(mountain);

  // The sun, and its outline for the fill: a point on the circle opposite to x, turned once
  // around the circle's centre as the circle reports it.
  OdDbCirclePtr pSun = OdDbCircle::createObject();
  pSun->setCenter(TR - x * (h / 4) - y * (h / 4));
  pSun->setNormal(z);
  pSun->setRadius(h / 8);
  pSun->worldDraw(pWd);
  const OdGePoint3d centre = pSun->center();
  // One turn by pi/32 about the axis through the centre, applied 64 times (the same as turning
  // the point each time, without a sine and cosine per point).
  const OdGeMatrix3d step = OdGeMatrix3d::rotation(kPi / 32, z, centre);
  OdArray<OdGePoint3d> sun;
  sun.reserve(kSunOutlinePoints);
  OdGePoint3d point = centre - x * (h / 8);
  for (int i = 0; i < kSunOutlinePoints; ++i) {
    point.transformBy(step);
    sun.append(point);
  }
  outlines.append(sun);

  // One solid hatch over the three outlines, on every draw whatever the background switch.
  DrawHatch(pWd, outlines);
  return false;
}

// --- filing ------------------------------------------------------------------------------

// The picture level as every class level files, except that a list longer than its 8-bit
// count would read back as another record: such a note is refused before anything of its
// record is written (the voice level writes this one first, so it is refused as well).
OdResult VQNotePictrue::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  if (!ListsFitTheRecord()) return eInvalidInput;
  return NoteFiling::out<VQNotePictrue, VQNoteBase>(this, pFiler);
}

OdResult VQNotePictrue::dwgInFields(OdDbDwgFiler* pFiler) {
  return NoteFiling::in<VQNotePictrue, VQNoteBase>(this, pFiler);
}

// --- display of stored texts -------------------------------------------------------------

OdString NoteDisplayText(const OdString& text) {
  std::wstring shown;
  shown.reserve(text.str().size());
  for (OdChar ch : text.str()) {
    const unsigned code = static_cast<unsigned>(ch);
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) {
      wchar_t buf[16];
      std::swprintf(buf, sizeof buf / sizeof buf[0], L"<U+%04X>", code);
      shown += buf;
    } else {
      shown += ch;
    }
  }
  return OdString(shown);
}
