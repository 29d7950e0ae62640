// The freehand note: the stroke's polyline, its drawing, extents, frame grips and grip moves,
// transformation and filing.
#include "VQNoteHandDrawLine.h"

#include "DbExtents.h"
#include "DbFiler.h"
#include "Ge/GeContext.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint2d.h"
#include "Gi/GiWorldDraw.h"
#include "NoteFiling.h"
#include "NoteGripData.h"
#include "NoteMsgFilter.h"
#include "ViewServices.h"

VQNOTE_DEFINE_MEMBERS(VQNoteHandDrawLine, VQNoteBase, 2)
VQNOTE_DEFINE_BLOCK(VQNoteHandDrawLine, VQNoteBase)

namespace {

// Distance of the rotation grip right of the frame, in screen pixels.
const double kRotationGripPixels = 20.0;

void FilePoints(NoteBlockWriter& block, const OdGePoint3dArray& points) {
  OdDbDwgFiler* pFiler = block.filer();
  const OdUInt32 n = points.size();
  pFiler->wrUInt32(n);
  const OdGePoint3d* p = points.getPtr();
  for (OdUInt32 i = 0; i < n; ++i) pFiler->wrPoint3d(p[i]);
}

// Reads the count and the points into a new list. The list grows as points arrive rather than
// being sized from the count, and reading stops at the first point the data does not hold, so a
// damaged count allocates no more than the data holds and keeps no made-up points.
void FilePoints(NoteBlockReader& block, OdGePoint3dArray& points) {
  OdDbDwgFiler* pFiler = block.filer();
  const OdUInt32 n = pFiler->rdUInt32();
  OdGePoint3dArray read;
  for (OdUInt32 i = 0; i < n; ++i) {
    const OdGePoint3d p = pFiler->rdPoint3d();
    if (pFiler->filerStatus() != eOk) break;
    read.append(p);
  }
  points = read;
}

}  // namespace

template <class Block, class Note>
void VQNoteHandDrawLine::FileBlock(Block& block, Note& note, int /*version*/) {
  block.int32(note.closed);
  FilePoints(block, note.pointList);
  if constexpr (Block::kReading) note.DropStrokePolyline();
}

VQNoteHandDrawLine::VQNoteHandDrawLine() : closed(0) {}

void VQNoteHandDrawLine::SetPointList(const OdGePoint3dArray& points) {
  SetField(pointList, points);
  DropStrokePolyline();
}

OdGePoint3dArray VQNoteHandDrawLine::GetPointList() const {
  return GetField(pointList);
}

void VQNoteHandDrawLine::SetClosed(bool close) {
  SetField(closed, close ? 1 : 0);
  DropStrokePolyline();
}

bool VQNoteHandDrawLine::IsClosed() const {
  return GetField(closed) == 1;
}

OdDbPolyline* VQNoteHandDrawLine::CreateEntity() const {
  OdDbPolylinePtr pLine;
  try {
    pLine = OdDbPolyline::createObject();
  } catch (const OdError&) {
    return nullptr;
  }
  if (pLine.isNull()) return nullptr;
  // Only x and y go into the polyline: it lies in the platform's default plane. The list is
  // read in place (const access does not detach a shared buffer).
  const OdGePoint3d* p = pointList.getPtr();
  const unsigned n = pointList.size();
  for (unsigned i = 0; i < n; ++i)
    pLine->addVertexAt(i, OdGePoint2d(p[i].x, p[i].y), 0.0, -1.0, -1.0, 0);
  pLine->setClosed(closed != 0);
  pLine->setConstantWidth(GetPolylineWidth());
  return pLine.detach();
}

const OdDbPolyline* VQNoteHandDrawLine::StrokePolyline() const {
  const double width = GetPolylineWidth();
  if (m_pStroke.isNull() || m_pStroke->getConstantWidth() != width)
    m_pStroke.attach(CreateEntity());
  return m_pStroke.get();
}

bool VQNoteHandDrawLine::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  return DrawKept(pWd, 0, [this](OdGiWorldDraw* pDraw) {
    // The polyline draws with the traits the platform set up for the note.
    if (const OdDbPolyline* pLine = StrokePolyline()) pLine->worldDraw(pDraw);
    return false;
  });
}

OdResult VQNoteHandDrawLine::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  const OdDbPolyline* pLine = StrokePolyline();
  if (!pLine) return eInvalidExtents;
  // The polyline writes its extents straight into the caller's. A stroke without points has
  // none, and says so rather than reporting the caller's box as its own.
  return pLine->getGeomExtents(extents);
}

OdResult VQNoteHandDrawLine::subTransformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled(true, true);
  // Detaches a shared buffer once, then works in place.
  OdGePoint3d* p = pointList.asArrayPtr();
  const unsigned n = pointList.size();
  for (unsigned i = 0; i < n; ++i) p[i].transformBy(xform);
  DropStrokePolyline();
  return eOk;
}

namespace {

// The extents of the stroke's polyline, or false when there is no polyline or no extents.
bool strokeExtents(const OdDbPolyline* pLine, OdDbExtents& ext) {
  return pLine && pLine->getGeomExtents(ext) == eOk && ext.isValidExtents();
}

}  // namespace

OdResult VQNoteHandDrawLine::subGetGripPoints(OdDbGripDataPtrArray& grips,
                                              double /*curViewUnitSize*/, int /*gripSize*/,
                                              const OdGeVector3d& /*curViewDir*/,
                                              int /*bitFlags*/) const {
  assertReadEnabled();
  OdDbExtents ext;
  if (!strokeExtents(StrokePolyline(), ext)) return eOk;
  // The frame's corners, flat at z = 0.
  const OdGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
  const OdGePoint3d tl(lo.x, hi.y, 0), tr(hi.x, hi.y, 0), bl(lo.x, lo.y, 0), br(hi.x, lo.y, 0);
  // The top edge's direction. A frame without width (one point, a vertical stroke) has no top
  // edge; its rotation grip goes the way every wider frame's does, along the X axis, rather
  // than onto the right edge itself.
  OdGeVector3d u = (tr - tl).normal(OdGeContext::gTol);
  if (u.isZeroLength(OdGeContext::gTol)) u = OdGeVector3d::kXAxis;

  OdGeVector3dArray topLeftEdges, bottomRightEdges;
  topLeftEdges.push_back(tr - tl);
  topLeftEdges.push_back(bl - tl);
  bottomRightEdges.push_back(bl - br);
  bottomRightEdges.push_back(tr - br);
  AppendNoteGrip(grips, kGripTopLeft, tl, kNoteGlyphEdges, topLeftEdges);
  AppendNoteGrip(grips, kGripBottomRight, br, kNoteGlyphEdges, bottomRightEdges);
  AppendNoteGrip(grips, kGripRotate, br + (tr - br) / 2.0 + u * PixelToWcs(kRotationGripPixels),
                 kNoteGlyphCircle);
  AppendNoteGrip(grips, kGripMove, bl + (tr - bl) / 2.0);
  return eOk;
}

OdResult VQNoteHandDrawLine::subMoveGripPointsAt(const OdDbVoidPtrArray& grips,
                                                 const OdGeVector3d& offset, int /*bitFlags*/) {
  assertWriteEnabled(true, true);
  // Every grip of this call works with the extents taken before the first one moves.
  OdDbExtents ext;
  if (!strokeExtents(StrokePolyline(), ext)) return eOk;
  const OdGePoint3d centre = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) / 2.0;
  for (unsigned i = 0; i < grips.size(); ++i) {
    switch (reinterpret_cast<OdIntPtr>(grips[i])) {
      case kGripRotate: {
        // Turn by the offset's own angle from the X axis, whatever its length (an offset under
        // a pixel turns nothing). The turn is recorded for the message filter, so that a
        // copy's drag reaches the database note.
        const OdGeMatrix3d rotation = NoteRotationGripTurn(0.0, offset, centre);
        subTransformBy(rotation);
        NoteRecordRotationGrip(this, rotation);
        break;
      }
      case kGripMove:
        subTransformBy(OdGeMatrix3d::translation(offset));
        break;
      default:
        break;  // the frame corners only draw the frame
    }
  }
  return eOk;
}
