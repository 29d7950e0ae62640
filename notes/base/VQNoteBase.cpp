// VQNoteBase: fields and defaults, accessors, the version test, and the filing of the common
// block. The background fill and the outline width are in NoteFill.cpp.
#include "VQNoteBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "DbFiler.h"
#include "Gi/GiDrawable.h"
#include "NoteFiling.h"
#include "OdHeap.h"
#include "ViewServices.h"

VQNOTE_DEFINE_FAMILY(VQNoteBase, OdDbEntity, 4)
VQNOTE_DEFINE_BLOCK(VQNoteBase, OdDbEntity)

VQNoteBase::VQNoteBase() {
  // Defaults in this order: the two pixel conversions ask the host's current view.
  id = OdString();
  textColorIndex = 0;
  hatchColorIndex = 0;
  // A view so large that 15 pixels exceed the largest text size gives the largest.
  textSize = std::min(PixelToWcs(15.0), kNoteMaxTextSize);
  lineWeight = 1.3;
  drawBackgroud = 0;
  versionInJson = -1;
  polylineWidth = PixelToWcs(1.3);
  // Every new note goes on the note layer; when the layer does not exist the note stays where
  // the platform put it.
  static const OdString kNoteLayer(VQNOTE_LAYER_NAME);  // made once: every note asks for it
  setLayer(kNoteLayer, true, false);
  textStyle = OdDbObjectId::kNull;
  userID = 0;
}

// --- accessors ---------------------------------------------------------------------------

void VQNoteBase::SetID(const OdString& noteId) {
  SetField(id, noteId);
}

OdString VQNoteBase::GetID() const {
  return GetField(id);
}

void VQNoteBase::SetUserID(long long userId) {
  SetField(userID, userId);
}

long long VQNoteBase::GetUserID() const {
  return GetField(userID);
}

void VQNoteBase::SetTextStyle(const OdDbObjectId& styleId) {
  SetField(textStyle, styleId);
}

OdDbObjectId VQNoteBase::GetTextStyle() const {
  return GetField(textStyle);
}

void VQNoteBase::SetTextColorIndex(unsigned short colorIndex) {
  SetField(textColorIndex, colorIndex);
}

unsigned short VQNoteBase::GetTextColorIndex() const {
  return GetField(textColorIndex);
}

void VQNoteBase::SetHatchColorIndex(unsigned short colorIndex) {
  SetField(hatchColorIndex, colorIndex);
}

unsigned short VQNoteBase::GetHatchColorIndex() const {
  return GetField(hatchColorIndex);
}

void VQNoteBase::SetTextSize(double size) {
  SetField(textSize, size);
}

double VQNoteBase::GetTextSize() const {
  return GetField(textSize);
}

void VQNoteBase::SetLineWeight(double weight) {
  SetField(lineWeight, weight);
}

double VQNoteBase::GetLineWeight() const {
  return GetField(lineWeight);
}

void VQNoteBase::SetDrawBackgroud(int draw) {
  SetField(drawBackgroud, draw);
}

int VQNoteBase::IsDrawBackgroud() const {
  return GetField(drawBackgroud);
}

// The host records the JSON version on notes in any open state.
void VQNoteBase::SetVersionInJson(int version) {
  versionInJson = version;
}

int VQNoteBase::GetVersionInJson() const {
  return versionInJson;
}

// --- versions ----------------------------------------------------------------------------

EVersionStatus VQNoteBase::GetVersionStatus() const {
  const int jsonVersion = versionInJson;
  if (jsonVersion == -1 || jsonVersion == 255) return eVersionUnknown;
  const int objectVersion = GetObjectVersion();
  if (objectVersion < 0) return eVersionError;
  if (objectVersion == jsonVersion) return eVersionSame;
  if (objectVersion > jsonVersion) return eVersionJsonOlder;
  return eVersionJsonNewer;
}

int VQNoteBase::GetObjectVersion() const {
  return GetCurVersion();
}

OdUInt32 VQNoteBase::subSetAttributes(OdGiDrawableTraits* pTraits) const {
  return OdDbEntity::subSetAttributes(pTraits) | OdGiDrawable::kDrawableRegenDraw;
}

// --- DWG ---------------------------------------------------------------------------------

// The file order differs from the declaration order and binds. Version 4 ends with a 64-bit
// user ID, version 3 with a 32-bit one; versions 0 to 2 end after the polyline width and leave
// the user ID as it is.
template <class Block, class Note>
void VQNoteBase::FileBlock(Block& block, Note& note, int version) {
  block.string(note.id);
  block.uint16(note.textColorIndex);
  block.uint16(note.hatchColorIndex);
  block.real(note.textSize);
  block.real(note.lineWeight);
  block.int32(note.drawBackgroud);
  block.int32(note.versionInJson);
  block.objectId(note.textStyle);
  block.real(note.polylineWidth);
  NoteRefuseUnless(block, NoteLineWeightInRange(note.lineWeight), [&] {
    return NoteRangeText("line weight", note.lineWeight, kNoteMinLineWeight, kNoteMaxLineWeight,
                         "pixels");
  });
  NoteRefuseUnless(block, NoteTextSizeInRange(note.textSize), [&] {
    return NoteRangeText("text size", note.textSize, kNoteMinTextSize, kNoteMaxTextSize, "");
  });
  NoteRefuseUnless(block, note.polylineWidth >= 0.0, [&] {
    return odFormat(OD_T("the outline width %g is negative"), note.polylineWidth);
  });
  if (version >= 4) {
    block.int64(note.userID);
  } else {
    if constexpr (Block::kReading) {
      if (version == 3) block.int32AsInt64(note.userID);
    }
  }
}

void VQNoteBase::DwgOutString(OdDbDwgFiler* pFiler, const OdString& text) const {
  if (!pFiler) return;
  pFiler->wrWideString(text.c_str());
}

void VQNoteBase::DwgInString(OdDbDwgFiler* pFiler, OdString& text) {
  text.empty();
  if (!pFiler) return;
  OdChar* pBuffer = pFiler->rdWideString();
  if (pBuffer) {
    text = pBuffer;
    ::odrxFree(pBuffer);
  }
}

// --- DXF: class markers only -------------------------------------------------------------

namespace {

// The class names from VQNoteBase down to the object's class. Every note class is registered
// under its own name (the DXF name is the same text).
std::vector<OdString> noteClassMarkers(const OdRxClass* pClass) {
  std::vector<OdString> markers;
  const OdRxClass* pTop = VQNoteBase::desc();
  for (const OdRxClass* p = pClass; p; p = p->myParent()) {
    markers.push_back(p->name());
    if (p == pTop) break;
  }
  std::reverse(markers.begin(), markers.end());
  return markers;
}

}  // namespace

OdResult VQNoteBase::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  OdResult res = OdDbEntity::dxfOutFields(pFiler);
  if (res != eOk) return res;
  const std::vector<OdString> markers = noteClassMarkers(isA());
  for (size_t i = 0; i < markers.size(); ++i) {
    pFiler->wrSubclassMarker(markers[i]);
    if (i + 1 < markers.size()) {
      res = pFiler->filerStatus();
      if (res != eOk) return res;
    }
  }
  return pFiler->filerStatus();
}

OdResult VQNoteBase::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled(true, true);
  OdResult res = OdDbEntity::dxfInFields(pFiler);
  if (res != eOk) return res;
  const std::vector<OdString> markers = noteClassMarkers(isA());
  for (size_t i = 0; i < markers.size(); ++i) {
    if (!pFiler->atSubclassData(markers[i])) return eBadDxfSequence;
    if (i + 1 < markers.size()) {
      res = pFiler->filerStatus();
      if (res != eOk) return res;
    }
  }
  return pFiler->filerStatus();
}
