// Background fill and outline width of the notes: solid hatches over closed outlines, drawn in
// the note's hatch colour, and the drawing-unit width of the note's line weight in pixels.
#include <cmath>

#include "DbDatabase.h"
#include "DbHatch.h"
#include "DbHostAppServices.h"
#include "DbPolyline.h"
#include "Ge/GePoint2d.h"
#include "Ge/GeTol.h"
#include "Gi/GiWorldDraw.h"
#include "VQNoteBase.h"
#include "ViewServices.h"

namespace {

// An outline whose last point is within this distance of its first counts as closed.
const OdGeTol kClosureTol(0.0001, 0.0001);

// Appends one outline to the hatch as a polyline loop in the hatch's plane: x and y of every
// point, bulges 0, closed by repeating the first point when the outline does not end there.
void AppendOutlineLoop(OdDbHatch* pHatch, const OdArray<OdGePoint3d>& outline) {
  OdArray<OdGePoint2d> vertices;
  OdArray<double> bulges;
  vertices.reserve(outline.size() + 1);
  bulges.reserve(outline.size() + 1);
  for (const OdGePoint3d& point : outline) {
    vertices.append(OdGePoint2d(point.x, point.y));
    bulges.append(0.0);
  }
  if (!outline.isEmpty() && !outline.last().isEqualTo(outline.first(), kClosureTol)) {
    vertices.append(OdGePoint2d(outline.first().x, outline.first().y));
    bulges.append(0.0);
  }
  pHatch->appendLoop(OdDbHatch::kPolyline, vertices, bulges);
}

}  // namespace

int VQNoteBase::DrawHatch(OdGiWorldDraw* pWd, const OdArray<OdGePoint3d>& outline) const {
  OdArray<OdArray<OdGePoint3d>> outlines;
  outlines.append(outline);
  return DrawHatch(pWd, outlines);
}

int VQNoteBase::DrawHatch(OdGiWorldDraw* pWd, OdDbPolyline* pPolyline) const {
  if (!pPolyline) return 0;
  OdArray<OdGePoint3d> outline;
  const unsigned count = pPolyline->numVerts();
  outline.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    OdGePoint3d point;
    pPolyline->getPointAt(i, point);
    if (std::isnan(point.x) || std::isnan(point.y)) return 0;
    outline.append(point);
  }
  // Bulges are not followed: arcs of the outline are filled along their chords.
  return DrawHatch(pWd, outline);
}

int VQNoteBase::DrawHatch(OdGiWorldDraw* pWd, OdArray<OdArray<OdGePoint3d>> outlines) const {
  if (!pWd) return 0;
  OdDbHatchPtr pHatch = OdDbHatch::createObject();
  for (const OdArray<OdGePoint3d>& outline : outlines) AppendOutlineLoop(pHatch.get(), outline);
  pHatch->setPattern(OdDbHatch::kPreDefined, OD_T("SOLID"));

  OdGiSubEntityTraits& traits = pWd->subEntityTraits();
  const OdUInt16 callerColor = traits.color();
  traits.setColor(hatchColorIndex);
  pHatch->worldDraw(pWd);
  traits.setColor(callerColor);
  pHatch.release();
  return 1;
}

bool VQNoteBase::FollowsCurrentView() const {
  // Asked at every draw, so the common answers come first and without copies of IDs: a note
  // in no owner, or owned by the current space of the current database, follows the view.
  const OdDbObjectId& owner = ownerId();
  if (owner.isNull()) return true;
  OdDbHostAppServices* pServices = oddbHostApplicationServices();
  OdDbDatabase* pCurrent = pServices ? pServices->workingDatabase() : nullptr;
  if (pCurrent && owner == pCurrent->currentSpaceId()) return true;
  // Any other owner that is a block (a definition, the other space, the space of a drawing
  // that is not current) keeps the sizes; an owner that is no block counts as none.
  return blockId().isNull();
}

double VQNoteBase::GetPolylineWidth() const {
  if (FollowsCurrentView()) polylineWidth = PixelToWcs(lineWeight);
  return polylineWidth;
}
