// Test entity classes for the host tests.
#include "DbDatabase.h"
#include "DbFiler.h"
#include "Gi/GiViewportDraw.h"
#include "Gi/GiWorldDraw.h"
#include "OdError.h"
#include "VqHost.h"
#include "entities.h"

// Provides four simple entity classes, plus process-wide logs and switches through which a test
// watches and steers them. The segment hands out grip records whose app data is a grip number, the
// point list hands out bare points, and both move what a grip stands for and log the move. The
// marker and the label exist for their extents, which depend on the view in one case and are not
// reported in the other. The logs, the counter and the switches are function-local statics
// returned by reference; nothing here resets them, so a test that needs a clean state has to set
// it itself. The add functions create an entity, fill it and put it into model space.
std::vector<GripMoveLog>& gripMoveLog() {
  static std::vector<GripMoveLog> log;
  return log;
}

ODRX_CONS_DEFINE_MEMBERS(HostTestSegment, OdDbEntity,
                         OdRxObjectPtr(new HostTestSegment(), kOdRxObjAttach), 0, 0, 0,
                         "HOSTTESTSEGMENT", "HostTests")
ODRX_CONS_DEFINE_MEMBERS(HostTestPoints, OdDbEntity,
                         OdRxObjectPtr(new HostTestPoints(), kOdRxObjAttach), 0, 0, 0,
                         "HOSTTESTPOINTS", "HostTests")
ODRX_CONS_DEFINE_MEMBERS(HostTestViewMarker, OdDbEntity,
                         OdRxObjectPtr(new HostTestViewMarker(), kOdRxObjAttach), 0, 0, 0,
                         "HOSTTESTVIEWMARKER", "HostTests")
ODRX_CONS_DEFINE_MEMBERS(HostTestLabel, OdDbEntity,
                         OdRxObjectPtr(new HostTestLabel(), kOdRxObjAttach), 0, 0, 0,
                         "HOSTTESTLABEL", "HostTests")

bool& segmentFilingFails() {
  static bool fails = false;
  return fails;
}

bool& segmentGripsFail() {
  static bool fails = false;
  return fails;
}

int& extentsRequests() {
  static int count = 0;
  return count;
}

std::vector<OdDbObjectId>& gripRequestLog() {
  static std::vector<OdDbObjectId> log;
  return log;
}

std::vector<OdDbGripOperations::GripStatus>& gripStatusLog() {
  static std::vector<OdDbGripOperations::GripStatus> log;
  return log;
}

void registerHostTestClasses() {
  HostTestSegment::rxInit();
  HostTestPoints::rxInit();
  HostTestViewMarker::rxInit();
  HostTestLabel::rxInit();
}

namespace {

// Glyph of grip 0: a circle whose radius is the grip size in drawing units of the view.
void drawSegmentStartGrip(OdDbGripData* pThis, OdGiViewportDraw* pVd, const OdDbObjectId&,
                          OdDbGripOperations::DrawType, OdGePoint3d*, int gripSize) {
  pVd->geometry().circle(pThis->gripPoint(), gripSize, OdGeVector3d::kZAxis);
}

void logEndGripStatus(OdDbGripData*, const OdDbObjectId&, OdDbGripOperations::GripStatus status) {
  gripStatusLog().push_back(status);
}

}  // namespace

// Reads the points in the order in which dwgOutFields() writes them; the two must change together.
OdResult HostTestSegment::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  start = pFiler->rdPoint3d();
  end = pFiler->rdPoint3d();
  // The status is checked once after both reads, so on failure the points may already have been
  // overwritten.
  return pFiler->filerStatus() == 0 ? eOk : eBadFileFormat;
}

OdResult HostTestSegment::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  // Refuses before the first write, so the filer does not receive half a segment.
  if (segmentFilingFails()) return eNotApplicable;
  pFiler->wrPoint3d(start);
  pFiler->wrPoint3d(end);
  return eOk;
}

OdResult HostTestSegment::subGetGeomExtents(OdDbExtents& ext) const {
  assertReadEnabled();
  ++extentsRequests();
  ext.addPoint(start);
  ext.addPoint(end);
  return eOk;
}

// Leaves moves and the grip log alone, so a test can tell a transformation from a grip move.
OdResult HostTestSegment::subTransformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  start.transformBy(xform);
  end.transformBy(xform);
  return eOk;
}

OdResult HostTestSegment::subGetGripPoints(OdDbGripDataPtrArray& grips, double, int,
                                           const OdGeVector3d&, int) const {
  assertReadEnabled();
  // Logged before the possible throw, so that failed requests show up too.
  gripRequestLog().push_back(objectId());
  if (segmentGripsFail()) throw OdError(eNotApplicable);
  // The middle is computed from the difference: from (0, 0) to (10, 4) it is (5, 2).
  const OdGePoint3d points[3] = {start, end, start + (end - start) / 2};
  for (int i = 0; i < 3; ++i) {
    // The app data pointer carries the grip number itself, not an address. It must not be
    // dereferenced or freed; subMoveGripPointsAt() casts it back to the number.
    OdDbGripData* rec =
        new OdDbGripData(points[i], reinterpret_cast<void*>(static_cast<OdIntPtr>(i)));
    if (i == 0) rec->setViewportDraw(&drawSegmentStartGrip);
    if (i == 1) rec->setGripOpStatFunc(&logEndGripStatus);
    grips.append(OdDbGripDataPtr(rec));
  }
  return eOk;
}

OdResult HostTestSegment::subMoveGripPointsAt(const OdDbVoidPtrArray& grips,
                                              const OdGeVector3d& offset, int) {
  assertWriteEnabled();
  // Grip 2 shifts both ends and so keeps length and direction, while 0 and 1 move one end. A call
  // with several grips adds one log entry and one count for each of them.
  for (void* appData : grips) {
    const int grip = static_cast<int>(reinterpret_cast<OdIntPtr>(appData));
    if (grip == 0 || grip == 2) start += offset;
    if (grip == 1 || grip == 2) end += offset;
    ++moves;
    gripMoveLog().push_back({!objectId().isNull(), moves, offset, grip});
  }
  return eOk;
}

OdResult HostTestPoints::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  const OdUInt32 n = pFiler->rdUInt32();
  points.clear();
  // The filer status is part of the condition, so a count read from damaged data does not keep the
  // loop running once the filer reports an error.
  for (OdUInt32 i = 0; i < n && pFiler->filerStatus() == 0; ++i)
    points.push_back(pFiler->rdPoint3d());
  return pFiler->filerStatus() == 0 ? eOk : eBadFileFormat;
}

OdResult HostTestPoints::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  // The count goes first, because dwgInFields() needs it to know how many points follow.
  pFiler->wrUInt32(points.size());
  for (const OdGePoint3d& p : points) pFiler->wrPoint3d(p);
  return eOk;
}

OdResult HostTestPoints::subGetGeomExtents(OdDbExtents& ext) const {
  assertReadEnabled();
  ++extentsRequests();
  for (const OdGePoint3d& p : points) ext.addPoint(p);
  // Without points the box is left untouched, and the error tells the caller not to use it.
  return points.empty() ? eInvalidExtents : eOk;
}

// The points are appended in their own order, so a grip's position in the list is the index that
// subMoveGripPointsAt() receives. The snap modes and geometry IDs stay as they were passed in.
OdResult HostTestPoints::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                          OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  gripPoints.append(points);
  return eOk;
}

OdResult HostTestPoints::subMoveGripPointsAt(const OdIntArray& indices,
                                             const OdGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices) {
    // An index without a point is skipped without a count or a log entry. The test for negative
    // values must come before the cast, which would turn them into large numbers.
    if (i < 0 || static_cast<unsigned>(i) >= points.size()) continue;
    points[static_cast<unsigned>(i)] += offset;
    ++moves;
    gripMoveLog().push_back({!objectId().isNull(), moves, offset, i});
  }
  return eOk;
}

OdUInt32 HostTestViewMarker::subSetAttributes(OdGiDrawableTraits* pTraits) const {
  // Adds the flag to those of the base class instead of replacing them.
  return OdDbEntity::subSetAttributes(pTraits) | kDrawableRegenDraw;
}

OdResult HostTestViewMarker::subGetGeomExtents(OdDbExtents& ext) const {
  assertReadEnabled();
  ++extentsRequests();
  // Asks for the current view at each call, so the result must not be kept across a zoom. With the
  // default of 5 pixels and 0.2 units per pixel, h is 1 and the square is 2 units wide.
  const double h = halfSizePixels * vqHostGetView().unitsPerPixel;
  ext.addPoint(position - OdGeVector3d(h, h, 0));
  ext.addPoint(position + OdGeVector3d(h, h, 0));
  return eOk;
}

bool HostTestLabel::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  pWd->geometry().text(position, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, height, 1.0, 0.0,
                       text);
  return true;
}

// The request is counted although nothing is added, so a caller that takes eOk as proof of a
// filled box is found out by this class.
OdResult HostTestLabel::subGetGeomExtents(OdDbExtents& /*ext*/) const {
  assertReadEnabled();
  ++extentsRequests();
  return eOk;
}

// Both points are set before the segment is added, so it enters the database complete.
OdDbObjectId addSegment(OdDbDatabase* db, const OdGePoint3d& start, const OdGePoint3d& end) {
  HostTestSegmentPtr seg = HostTestSegment::createObject();
  seg->start = start;
  seg->end = end;
  return db->addEntity(seg.get(), db->getModelSpaceId());
}

OdDbObjectId addPoints(OdDbDatabase* db, const OdGePoint3dArray& points) {
  HostTestPointsPtr ent = HostTestPoints::createObject();
  ent->points = points;
  return db->addEntity(ent.get(), db->getModelSpaceId());
}

// The size on screen stays at its default; a test that wants another has to open the marker and
// change it.
OdDbObjectId addViewMarker(OdDbDatabase* db, const OdGePoint3d& position) {
  HostTestViewMarkerPtr marker = HostTestViewMarker::createObject();
  marker->position = position;
  return db->addEntity(marker.get(), db->getModelSpaceId());
}

// The text stays at the default of the class.
OdDbObjectId addLabel(OdDbDatabase* db, const OdGePoint3d& position, double height) {
  HostTestLabelPtr label = HostTestLabel::createObject();
  label->position = position;
  label->height = height;
  return db->addEntity(label.get(), db->getModelSpaceId());
}
