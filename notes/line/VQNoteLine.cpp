// The straight-line note: drawing, extents, transformation, listing, grips and filing.
#include "VQNoteLine.h"

#include "DbExtents.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "Ge/GeContext.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint2d.h"
#include "Gi/GiWorldDraw.h"
#include "NoteFiling.h"
#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "ViewServices.h"
#include "yxHost.h"

VQNOTE_DEFINE_MEMBERS(VQNoteLine, VQNoteBase, 2)
VQNOTE_DEFINE_BLOCK(VQNoteLine, VQNoteBase)

namespace {

// Distance of the rotation grip beyond the end point, in screen pixels.
const double kRotationGripPixels = 20.0;

}  // namespace

template <class Block, class Note>
void VQNoteLine::FileBlock(Block& block, Note& note, int /*version*/) {
  block.point(note.startPoint);
  block.point(note.endPoint);
}

VQNoteLine::VQNoteLine() : startPoint(OdGePoint3d::kOrigin), endPoint(OdGePoint3d::kOrigin) {}

void VQNoteLine::SetStartPoint(const OdGePoint3d& point) {
  SetField(startPoint, point);
}

OdGePoint3d VQNoteLine::GetStartPoint() const {
  return GetField(startPoint);
}

void VQNoteLine::SetEndPoint(const OdGePoint3d& point) {
  SetField(endPoint, point);
}

OdGePoint3d VQNoteLine::GetEndPoint() const {
  return GetField(endPoint);
}

bool VQNoteLine::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  return DrawKept(pWd, 0, [this](OdGiWorldDraw* pDraw) {
    // The entity's own colour index, so that 256 keeps its by-layer meaning. Left set.
    pDraw->subEntityTraits().setColor(colorIndex());

    // Only x and y go into the polyline: it lies in the platform's default plane.
    OdDbPolylinePtr pLine = OdDbPolyline::createObject();
    pLine->setConstantWidth(GetPolylineWidth());
    pLine->addVertexAt(0, OdGePoint2d(startPoint.x, startPoint.y), 0.0, -1.0, -1.0, 0);
    pLine->addVertexAt(1, OdGePoint2d(endPoint.x, endPoint.y), 0.0, -1.0, -1.0, 0);
    pLine->worldDraw(pDraw);
    return true;
  });
}

OdResult VQNoteLine::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  // Added to what the caller's extents already hold; z included, outline width not.
  extents.addPoint(startPoint);
  extents.addPoint(endPoint);
  return eOk;
}

OdResult VQNoteLine::subTransformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled(true, true);
  startPoint.transformBy(xform);
  endPoint.transformBy(xform);
  return eOk;
}

void VQNoteLine::subList() const {
  assertReadEnabled();
  OdDbEntity::subList();
  yxutPrintf(L"Starting point:\n    X = %.4f ,   Y = %.4f ,   Z = %.4f\n", startPoint.x,
             startPoint.y, startPoint.z);
  yxutPrintf(L"End point:\n    X = %.4f ,   Y = %.4f ,   Z = %.4f\n", endPoint.x, endPoint.y,
             endPoint.z);
}

OdResult VQNoteLine::subGetGripPoints(OdDbGripDataPtrArray& grips, double /*curViewUnitSize*/,
                                      int /*gripSize*/, const OdGeVector3d& /*curViewDir*/,
                                      int /*bitFlags*/) const {
  assertReadEnabled();
  const OdGeVector3d dir = (endPoint - startPoint).normal(OdGeContext::gTol);
  AppendNoteGrip(grips, kGripStart, startPoint);
  AppendNoteGrip(grips, kGripEnd, endPoint);
  AppendNoteGrip(grips, kGripRotate, endPoint + dir * PixelToWcs(kRotationGripPixels),
                 kNoteGlyphCircle);
  AppendNoteGrip(grips, kGripMove, startPoint + (endPoint - startPoint) / 2.0);
  return eOk;
}

OdResult VQNoteLine::subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                                         int /*bitFlags*/) {
  assertWriteEnabled(true, true);
  // Each grip sees the points as the previous one left them.
  for (unsigned i = 0; i < grips.size(); ++i) {
    switch (reinterpret_cast<OdIntPtr>(grips[i])) {
      case kGripStart:
        startPoint += offset;
        break;
      case kGripEnd:
        endPoint += offset;
        break;
      case kGripRotate: {
        // Turn the line about its middle until its direction has the offset's angle; the
        // offset's length does not matter, but an offset under a pixel (the grip pressed and
        // released in place) turns nothing. The rotation is recorded for the message
        // filter before it is applied, so that a copy's drag can be replayed on the database
        // note.
        const OdGeMatrix3d rotation = NoteRotationGripTurn(
            OdGeVector3d::kXAxis.angleTo(endPoint - startPoint, OdGeVector3d::kZAxis), offset,
            startPoint + (endPoint - startPoint) / 2.0);
        NoteRecordRotationGrip(this, rotation);
        subTransformBy(rotation);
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
  return eOk;
}
