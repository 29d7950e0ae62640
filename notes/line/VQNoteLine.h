// The straight-line markup note: a segment between two world points, drawn as a two-vertex
// polyline with the note's outline width. Offers four grips (the two ends, a rotation grip
// 20 screen pixels beyond the end point and a move grip at the middle), lists its points and
// follows transformations. VQNoteArrow derives from it and replaces only drawing and filing.
#pragma once

#include "Ge/GePoint3d.h"
#include "VQNoteBase.h"

class VQNOTE_EXPORT VQNoteLine : public VQNoteBase {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteLine);
  VQNOTE_DECLARE_BLOCK();

  VQNoteLine();

  void SetStartPoint(const OdGePoint3d& point);
  OdGePoint3d GetStartPoint() const;
  void SetEndPoint(const OdGePoint3d& point);
  OdGePoint3d GetEndPoint() const;

  // Grip numbers, in the order the grips are appended.
  enum { kGripStart = 0, kGripEnd = 1, kGripRotate = 2, kGripMove = 3 };

 protected:
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

 public:
  void subList() const override;
  OdResult subTransformBy(const OdGeMatrix3d& xform) override;
  OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                            const OdGeVector3d& curViewDir, int bitFlags) const override;
  OdResult subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                               int bitFlags) override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;

 protected:
  OdGePoint3d startPoint;
  OdGePoint3d endPoint;
};

typedef OdSmartPtr<VQNoteLine> VQNoteLinePtr;
