// Small entity classes for the host tests: a segment with grip records (the grip-data form)
// and a point list that offers only plain grip points (the point-list form). Every grip move
// is logged, so tests can see which object was moved, by what, and how often.
#pragma once

#include <vector>

#include "DbEntity.h"

struct GripMoveLog {
  bool onDatabaseObject;  // false for a copy in no database
  int movesOfThatObject;  // how many moves that object had seen, this one included
  OdGeVector3d offset;
  int grip;  // app data (segment) or index (point list)
};
std::vector<GripMoveLog>& gripMoveLog();
// Drag statuses reported to grip 1 of a segment, in order.
std::vector<OdDbGripOperations::GripStatus>& gripStatusLog();

// A segment from start to end; grips: 0 start, 1 end, 2 the middle (moves both ends).
// Grip 0 draws its own glyph (a circle of the grip size); 1 and 2 use the host's default.
// Grip 1 hears the drag's start and end.
class HostTestSegment : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(HostTestSegment);
  HostTestSegment() = default;

  OdGePoint3d start, end;
  int moves = 0;  // not filed: a copy starts at 0

  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;

 protected:
  OdResult subGetGeomExtents(OdDbExtents& ext) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xform) override;
  OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                            const OdGeVector3d& curViewDir, int bitFlags) const override;
  OdResult subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                               int bitFlags) override;
};
typedef OdSmartPtr<HostTestSegment> HostTestSegmentPtr;

// Points with the point-list grip form only; extents around the points.
class HostTestPoints : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(HostTestPoints);
  HostTestPoints() = default;

  OdGePoint3dArray points;
  int moves = 0;

  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;

 protected:
  OdResult subGetGeomExtents(OdDbExtents& ext) const override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;
  OdResult subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
};
typedef OdSmartPtr<HostTestPoints> HostTestPointsPtr;

// A point marked by a square of a fixed size on screen: its extents follow the zoom of the
// current view, so it regenerates at every draw (kDrawableRegenDraw), as the notes do.
class HostTestViewMarker : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(HostTestViewMarker);
  HostTestViewMarker() = default;

  OdGePoint3d position;
  double halfSizePixels = 5.0;

 protected:
  OdUInt32 subSetAttributes(OdGiDrawableTraits* pTraits) const override;
  OdResult subGetGeomExtents(OdDbExtents& ext) const override;
};
typedef OdSmartPtr<HostTestViewMarker> HostTestViewMarkerPtr;

// A label that draws a text at its position but, like a text note, reports no extents of its
// own (it answers eOk and leaves the box as it is).
class HostTestLabel : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(HostTestLabel);
  HostTestLabel() = default;

  OdGePoint3d position;
  OdString text = OD_T("Label");
  double height = 10.0;

 protected:
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& ext) const override;
};
typedef OdSmartPtr<HostTestLabel> HostTestLabelPtr;

// While true, segments refuse to file themselves out, so that they cannot be copied.
bool& segmentFilingFails();

// While true, segments throw OdError(eNotApplicable) when asked for their grips.
bool& segmentGripsFail();

// How often entities of the test classes were asked for their extents.
int& extentsRequests();

// The segments asked for their grip records, in order (copies in no database give null IDs).
std::vector<OdDbObjectId>& gripRequestLog();

// Registers the test classes once per test program.
void registerHostTestClasses();

// Adds a segment / a point entity to the model space of db.
OdDbObjectId addSegment(OdDbDatabase* db, const OdGePoint3d& start, const OdGePoint3d& end);
OdDbObjectId addPoints(OdDbDatabase* db, const OdGePoint3dArray& points);
OdDbObjectId addViewMarker(OdDbDatabase* db, const OdGePoint3d& position);
OdDbObjectId addLabel(OdDbDatabase* db, const OdGePoint3d& position, double height);
