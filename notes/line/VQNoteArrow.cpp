// The arrow note: drawing of shaft and head, and the arrow block of the DWG record.
#include "VQNoteArrow.h"

#include "DbFiler.h"
#include "DbPolyline.h"
#include "Ge/GeContext.h"
#include "Ge/GePoint2d.h"
#include "Gi/GiWorldDraw.h"
#include "NoteFiling.h"
#include "ViewServices.h"

VQNOTE_DEFINE_MEMBERS(VQNoteArrow, VQNoteLine, 2)
VQNOTE_DEFINE_BLOCK(VQNoteArrow, VQNoteLine)

namespace {

// Head size of a new arrow, in screen pixels.
const double kDefaultArrowPixels = 22.5;

// Adds the x and y of both points as the two vertices of a polyline (z dropped: the polyline
// lies in the platform's default plane); the vertices have no width of their own.
void AddTwoVertices(OdDbPolyline* pLine, const OdGePoint3d& from, const OdGePoint3d& to) {
  pLine->addVertexAt(0, OdGePoint2d(from.x, from.y), 0.0, -1.0, -1.0, 0);
  pLine->addVertexAt(1, OdGePoint2d(to.x, to.y), 0.0, -1.0, -1.0, 0);
}

}  // namespace

template <class Block, class Note>
void VQNoteArrow::FileBlock(Block& block, Note& note, int /*version*/) {
  block.real(note.arrowSize);
  block.real(note.arrowHeadSize);
  NoteRefuseUnless(block, NoteArrowSizeInRange(note.arrowSize), [&] {
    return NoteRangeText("arrow size", note.arrowSize, kNoteMinArrowSize, kNoteMaxArrowSize,
                         "pixels");
  });
  NoteRefuseUnless(block, note.arrowHeadSize >= 0.0, [&] {
    return odFormat(OD_T("the arrow head size %g is negative"), note.arrowHeadSize);
  });
}

VQNoteArrow::VQNoteArrow()
    : arrowSize(kDefaultArrowPixels), arrowHeadSize(PixelToWcs(kDefaultArrowPixels)) {}

void VQNoteArrow::SetArrowSize(double size) {
  SetField(arrowSize, size);
}

double VQNoteArrow::GetArrowSize() const {
  return GetField(arrowSize);
}

bool VQNoteArrow::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  return DrawKept(pWd, 0, [this](OdGiWorldDraw* pDraw) { return DrawArrow(pDraw); });
}

bool VQNoteArrow::DrawArrow(OdGiWorldDraw* pWd) const {
  const OdGeVector3d dir = (endPoint - startPoint).normal(OdGeContext::gTol);
  if (FollowsCurrentView()) arrowHeadSize = PixelToWcs(arrowSize);
  const double s = arrowHeadSize;
  const OdGePoint3d headBase = endPoint - dir * s;

  {
    // The shaft stops where the head begins.
    OdDbPolylinePtr pShaft = OdDbPolyline::createObject();
    pShaft->setConstantWidth(GetPolylineWidth());
    AddTwoVertices(pShaft.get(), startPoint, headBase);
    pShaft->worldDraw(pWd);
  }
  {
    // The head: one segment tapering from width s at its base to 0 at the tip.
    OdDbPolylinePtr pHead = OdDbPolyline::createObject();
    AddTwoVertices(pHead.get(), headBase, endPoint);
    pHead->setWidthsAt(0, s, 0.0);
    pHead->worldDraw(pWd);
  }
  return true;
}
