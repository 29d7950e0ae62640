// Grip records of the notes and their glyphs.
#include "NoteGripData.h"

#include "Gi/GiGeometry.h"
#include "Gi/GiSubEntityTraits.h"
#include "Gi/GiViewportDraw.h"
#include "SharedPtr.h"
#include "ViewServices.h"

NoteGripData::NoteGripData() : OdDbGripData(), edgeVectors(), glyphKind(kNoteGlyphDefault) {}

NoteGripData::~NoteGripData() = default;

namespace {

// The edge lines: one two-vertex polyline from the grip point to each edge end, in order.
void DrawEdges(const NoteGripData& grip, OdGiViewportDraw* pWd) {
  const OdGePoint3d center = grip.gripPoint();
  for (unsigned i = 0; i < grip.edgeVectors.size(); ++i) {
    const OdGePoint3d line[2] = {center, center + grip.edgeVectors[i]};
    pWd->geometry().polyline(2, line, nullptr, -1);
  }
}

}  // namespace

void DrawGripCircle(OdDbGripData* pThis, OdGiViewportDraw* pWd, const OdDbObjectId& /*entId*/,
                    OdDbGripOperations::DrawType /*type*/, OdGePoint3d* /*imageGripPoint*/,
                    int gripSize) {
  if (!pThis || !pWd) return;
  const double radius = PixelToWcs(gripSize);
  pWd->subEntityTraits().setFillType(kOdGiFillAlways);
  pWd->geometry().circle(pThis->gripPoint(), radius, OdGeVector3d::kZAxis);
}

void DrawGripSquareAndEdges(OdDbGripData* pThis, OdGiViewportDraw* pWd,
                            const OdDbObjectId& /*entId*/, OdDbGripOperations::DrawType /*type*/,
                            OdGePoint3d* /*imageGripPoint*/, int gripSize) {
  if (!pThis || !pWd) return;
  const double h = PixelToWcs(gripSize);
  const OdGePoint3d c = pThis->gripPoint();
  const OdGeVector3d dx = OdGeVector3d::kXAxis * h;
  const OdGeVector3d dy = OdGeVector3d::kYAxis * h;
  pWd->subEntityTraits().setFillType(kOdGiFillAlways);
  // Always parallel to the world axes, whatever the note's rotation.
  const OdGePoint3d square[4] = {c - dx - dy, c - dx + dy, c + dx + dy, c + dx - dy};
  pWd->geometry().polygon(4, square);
  if (const NoteGripData* pGrip = dynamic_cast<const NoteGripData*>(pThis)) DrawEdges(*pGrip, pWd);
}

void DrawGripEdges(OdDbGripData* pThis, OdGiViewportDraw* pWd, const OdDbObjectId& /*entId*/,
                   OdDbGripOperations::DrawType /*type*/, OdGePoint3d* /*imageGripPoint*/,
                   int /*gripSize*/) {
  if (!pThis || !pWd) return;
  if (const NoteGripData* pGrip = dynamic_cast<const NoteGripData*>(pThis)) DrawEdges(*pGrip, pWd);
}

void AppendNoteGrip(OdDbGripDataPtrArray& grips, int number, const OdGePoint3d& point,
                    int glyphKind, const OdGeVector3dArray& edges) {
  NoteGripData* pGrip = new NoteGripData();
  pGrip->setAppData(reinterpret_cast<void*>(static_cast<OdIntPtr>(number)));
  pGrip->setGripPoint(point);
  switch (glyphKind) {
    case kNoteGlyphCircle:
      pGrip->setViewportDraw(DrawGripCircle);
      break;
    case kNoteGlyphSquareAndEdges:
      pGrip->setViewportDraw(DrawGripSquareAndEdges);
      break;
    case kNoteGlyphEdges:
      pGrip->setViewportDraw(DrawGripEdges);
      break;
    default:
      glyphKind = kNoteGlyphDefault;
      break;
  }
  pGrip->glyphKind = glyphKind;
  if (glyphKind == kNoteGlyphSquareAndEdges || glyphKind == kNoteGlyphEdges)
    pGrip->edgeVectors = edges;
  // The shared pointer starts the count at 1; the array adds its reference and this one goes
  // when the function returns, leaving the array the only owner.
  OdSharedPtr<OdDbGripData> pShared(pGrip);
  grips.append(pShared);
}
