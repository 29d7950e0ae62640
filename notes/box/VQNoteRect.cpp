// The rectangle note: normalised corners, frame data, outline, drawing with the optional fill,
// extents, transformation, listing, grips and grip moves, and the rectangle block of the DWG
// record.
#include "VQNoteRect.h"

#include <utility>

#include "DbExtents.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "Ge/GeContext.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "Ge/GePoint2d.h"
#include "Gi/GiWorldDraw.h"
#include "NoteFiling.h"
#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "ViewServices.h"
#include "yxHost.h"

VQNOTE_DEFINE_MEMBERS(VQNoteRect, VQNoteBase, 2)
VQNOTE_DEFINE_BLOCK(VQNoteRect, VQNoteBase)

namespace {

// Distance of the rotation grip outside the right edge, in screen pixels.
const double kRotationGripPixels = 20.0;

// Adds a vertex with the point's x and y only: the outline lies in the platform's default
// plane. No bulge, no width of its own.
void AddFlatVertex(OdDbPolyline* pLine, unsigned index, const OdGePoint3d& point) {
  pLine->addVertexAt(index, OdGePoint2d(point.x, point.y), 0.0, -1.0, -1.0, 0);
}

}  // namespace

// Read as stored: corners from a file are not normalised until the next edit.
template <class Block, class Note>
void VQNoteRect::FileBlock(Block& block, Note& note, int /*version*/) {
  block.point(note.startPoint);
  block.point(note.endPoint);
  block.real(note.rotation);
}

VQNoteRect::VQNoteRect()
    : startPoint(OdGePoint3d::kOrigin), endPoint(OdGePoint3d::kOrigin), rotation(0.0) {}

// --- accessors ---------------------------------------------------------------------------

void VQNoteRect::SetPoint(const OdGePoint3d& start, const OdGePoint3d& end) {
  assertWriteEnabled(true, true);
  startPoint = start;
  endPoint = end;
  CheckStartEnd();
}

void VQNoteRect::GetPoint(OdGePoint3d& start, OdGePoint3d& end) {
  assertReadEnabled();
  start = startPoint;
  end = endPoint;
}

void VQNoteRect::SetRotation(double angle) {
  assertWriteEnabled(true, true);
  rotation = angle;
  CheckStartEnd();
}

double VQNoteRect::GetRotation() const {
  return GetField(rotation);
}

// --- frame -------------------------------------------------------------------------------

OdGeVector3d VQNoteRect::FrameXAxis() const {
  OdGeVector3d u = OdGeVector3d::kXAxis;
  return u.rotateBy(rotation, OdGeVector3d::kZAxis);
}

void VQNoteRect::CheckStartEnd() {
  // Into the rectangle's own frame about the end point, where left and right are x and top and
  // bottom are y; exchange what is on the wrong side; and back. The z coordinates stay with
  // their fields (a turn about the Z axis leaves them alone and they are never exchanged).
  const OdGePoint3d pivot = endPoint;
  OdGePoint3d p1 = startPoint;
  OdGePoint3d p2 = endPoint;
  p1.rotateBy(-rotation, OdGeVector3d::kZAxis, pivot);
  const bool swapX = p1.x > p2.x, swapY = p2.y > p1.y;
  // Corners already in order stay exactly as given: turning them there and back would move
  // them in the last digits, and a note written and read again would not be the same.
  if (!swapX && !swapY) return;
  if (swapX) std::swap(p1.x, p2.x);
  if (swapY) std::swap(p1.y, p2.y);
  p1.rotateBy(rotation, OdGeVector3d::kZAxis, pivot);
  p2.rotateBy(rotation, OdGeVector3d::kZAxis, pivot);
  startPoint = p1;
  endPoint = p2;
}

void VQNoteRect::GetCalData(OdGePoint3d& topLeft, OdGePoint3d& bottomLeft, OdGePoint3d& topRight,
                            OdGePoint3d& bottomRight, OdGeVector3d& u, OdGeVector3d& v) const {
  u = FrameXAxis();
  const OdGeVector3d d = endPoint - startPoint;
  // The projection of the diagonal on u: the width, positive for normalised corners.
  const double w = d.length() * std::cos(d.angleTo(u, OdGeVector3d::kZAxis));
  v = u.perpVector().normal(OdGeContext::gTol);
  topLeft = startPoint;
  bottomLeft = endPoint - u * w;
  topRight = startPoint + u * w;
  bottomRight = endPoint;
}

OdDbEntity* VQNoteRect::CreateEntity() const {
  OdGePoint3d tl, bl, tr, br;
  OdGeVector3d u, v;
  GetCalData(tl, bl, tr, br, u, v);
  OdDbPolylinePtr pLine = OdDbPolyline::createObject();
  pLine->setConstantWidth(GetPolylineWidth());
  AddFlatVertex(pLine.get(), 0, tl);
  AddFlatVertex(pLine.get(), 1, bl);
  AddFlatVertex(pLine.get(), 2, br);
  AddFlatVertex(pLine.get(), 3, tr);
  pLine->setClosed(true);
  return pLine.detach();
}

// --- drawing and extents -----------------------------------------------------------------

bool VQNoteRect::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  return DrawKept(pWd, 0, [this](OdGiWorldDraw* pDraw) { return DrawOutline(pDraw); });
}

bool VQNoteRect::DrawOutline(OdGiWorldDraw* pWd) const {
  // The virtual outline: the ellipse note's own for an ellipse. The caller's reference.
  OdDbEntityPtr pOutline(CreateEntity(), kOdRxObjAttach);
  assertReadEnabled();
  if (pOutline.isNull()) return false;
  // The fill first, so that it lies under the outline.
  if (IsDrawBackgroud()) {
    // The platform's class test (queryX with the polyline's class).
    OdDbPolylinePtr pLine = OdDbPolyline::cast(pOutline.get());
    // An outline without vertices (an ellipse whose frame has no width) has nothing to fill.
    if (!pLine.isNull() && pLine->numVerts() > 0) DrawHatch(pWd, pLine.get());
  }
  pOutline->worldDraw(pWd);
  return false;
}

OdResult VQNoteRect::subGetGeomExtents(OdDbExtents& extents) const {
  OdDbEntityPtr pOutline(CreateEntity(), kOdRxObjAttach);
  if (pOutline.isNull()) return eInvalidExtents;
  if (pOutline->getGeomExtents(extents) != eOk) {
    // An outline with no geometry (an ellipse whose frame has no width draws nothing): the
    // extents of the two corners, flat as the outline would be, so that the note can still be
    // found and framed.
    extents.addPoint(OdGePoint3d(startPoint.x, startPoint.y, 0.0));
    extents.addPoint(OdGePoint3d(endPoint.x, endPoint.y, 0.0));
  }
  return eOk;
}

// --- transformation and listing ----------------------------------------------------------

OdResult VQNoteRect::subTransformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled(true, true);
  startPoint.transformBy(xform);
  endPoint.transformBy(xform);
  OdGeVector3d u = FrameXAxis();
  u.transformBy(xform);
  rotation = u.angleOnPlane(OdGePlane::kXYPlane);
  // Not normalised: after a mirror the stored corners need not be top-left and bottom-right.
  return eOk;
}

void VQNoteRect::subList() const {
  assertReadEnabled();
  OdDbEntity::subList();
  yxutPrintf(L"\nStarting point:    X = %.4f ,   Y = %.4f ,   Z = %.4f\n", startPoint.x,
             startPoint.y, startPoint.z);
  yxutPrintf(L"\nEnd point:    X = %.4f ,   Y = %.4f ,   Z = %.4f\n", endPoint.x, endPoint.y,
             endPoint.z);
  yxutPrintf(L"\nRotation angle:%.4f", rotation * 180.0 / 3.141592653589793);
}

// --- grips -------------------------------------------------------------------------------

OdResult VQNoteRect::subGetGripPoints(OdDbGripDataPtrArray& grips, double /*curViewUnitSize*/,
                                      int /*gripSize*/, const OdGeVector3d& /*curViewDir*/,
                                      int /*bitFlags*/) const {
  assertReadEnabled();
  OdGePoint3d tl, bl, tr, br;
  OdGeVector3d u, v;
  GetCalData(tl, bl, tr, br, u, v);
  AppendNoteGrip(grips, kGripTopLeft, tl);
  AppendNoteGrip(grips, kGripBottomLeft, bl);
  AppendNoteGrip(grips, kGripBottomRight, br);
  AppendNoteGrip(grips, kGripTopRight, tr);
  AppendNoteGrip(grips, kGripRotate, br + (tr - br) / 2.0 + u * PixelToWcs(kRotationGripPixels),
                 kNoteGlyphCircle);
  AppendNoteGrip(grips, kGripMove, bl + (tr - bl) / 2.0);
  return eOk;
}

OdResult VQNoteRect::subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                                         int /*bitFlags*/) {
  assertWriteEnabled(true, true);
  // Each grip sees the fields as the previous one left them, and u and v of the rotation at
  // the time it is handled.
  for (unsigned i = 0; i < grips.size(); ++i) {
    const OdGeVector3d u = FrameXAxis();
    const OdGeVector3d v = u.perpVector().normal(OdGeContext::gTol);
    // The offset in the rectangle's own frame.
    OdGeVector3d local = offset;
    local.rotateBy(-rotation, OdGeVector3d::kZAxis);
    switch (reinterpret_cast<OdIntPtr>(grips[i])) {
      case kGripTopLeft:
        startPoint += offset;
        break;
      case kGripBottomLeft:
        startPoint += u * local.x;
        endPoint += v * local.y;
        break;
      case kGripBottomRight:
        endPoint += offset;
        break;
      case kGripTopRight:
        endPoint += u * local.x;
        startPoint += v * local.y;
        break;
      case kGripRotate: {
        // Turn about the middle of the diagonal until the rectangle's own X axis points along
        // the offset; its length does not matter, but an offset under a pixel (the grip pressed
        // and released in place) turns nothing. Recorded for the message filter before
        // it is applied, so that a copy's drag can be replayed on the database note.
        const OdGeMatrix3d turn =
            NoteRotationGripTurn(rotation, offset, startPoint + (endPoint - startPoint) / 2.0);
        NoteRecordRotationGrip(this, turn);
        subTransformBy(turn);
        break;
      }
      case kGripMove:
        startPoint += offset;
        endPoint += offset;
        break;
      default:
        break;
    }
  }
  // A corner dragged across the opposite side leaves the corners mislabelled until here.
  CheckStartEnd();
  return eOk;
}
