// The cloud note: the freehand polyline turned into scallops.
#include "VQNoteCloudLine.h"

#include "DbExtents.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"

VQNOTE_DEFINE_MEMBERS(VQNoteCloudLine, VQNoteHandDrawLine, 2)

const double VQNoteCloudLine::kScallopBulge = 0.5206;

namespace {
const double kPi = 3.14159265358979323846;
}  // namespace

VQNoteCloudLine::VQNoteCloudLine() {}

OdDbPolyline* VQNoteCloudLine::CreateEntity() const {
  assertReadEnabled();
  OdDbPolylinePtr pLine(VQNoteHandDrawLine::CreateEntity(), kOdRxObjAttach);
  if (pLine.isNull()) return nullptr;
  const unsigned n = pLine->numVerts();
  if (n < 3) return pLine.detach();

  // The side the scallops go to is judged by the first segment: they bulge away from the
  // centre of the stroke's extents (the third vertex when there are none).
  OdGePoint3d centre;
  OdDbExtents ext;
  if (pLine->getGeomExtents(ext) == eOk && ext.isValidExtents())
    centre = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) * 0.5;
  else
    pLine->getPointAt(2, centre);
  OdGePoint3d p0, p1;
  pLine->getPointAt(0, p0);
  pLine->getPointAt(1, p1);
  const double a = (p1 - p0).angleTo(centre - p0, OdGeVector3d::kZAxis);
  // A positive bulge turns counter-clockwise, which puts the arc right of the chord: outwards
  // when the centre lies to the left (or on the chord's line).
  const double bulge = a <= kPi ? kScallopBulge : -kScallopBulge;
  // On an open polyline the last vertex's bulge has no segment to shape; on a closed one it
  // shapes the closing segment.
  for (unsigned i = 0; i < n; ++i) pLine->setBulgeAt(i, bulge);
  return pLine.detach();
}
