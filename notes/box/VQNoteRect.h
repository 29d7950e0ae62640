// The rectangle markup note: a rectangle turned about the Z axis, given by two opposite corners
// and the angle of its own X axis. The corners are kept normalised (the first is the top-left
// one in the rectangle's own frame) after every setter and grip move. It draws a closed outline
// with the note's outline width, optionally over a solid background fill, lists its corners and
// angle, and offers six grips: four corners, a rotation grip 20 screen pixels outside the right
// edge and a move grip at the centre. Drawing and extents go through the virtual CreateEntity,
// so VQNoteEllipse replaces only the outline and the grips.
#pragma once

#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "VQNoteBase.h"

class VQNOTE_EXPORT VQNoteRect : public VQNoteBase {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteRect);
  VQNOTE_DECLARE_BLOCK();

  VQNoteRect();

  // Any two opposite corners, in any order; normalised afterwards.
  void SetPoint(const OdGePoint3d& startPoint, const OdGePoint3d& endPoint);
  void GetPoint(OdGePoint3d& startPoint, OdGePoint3d& endPoint);
  // Radians, counter-clockwise about the world Z axis. The two stored corners stay where they
  // are and become opposite corners of a rectangle along the new axes (then normalised): the
  // rectangle changes its shape rather than turning.
  void SetRotation(double rotation);
  double GetRotation() const;

  // Grip numbers, in the order the grips are appended.
  enum {
    kGripTopLeft = 0,
    kGripBottomLeft = 1,
    kGripBottomRight = 2,
    kGripTopRight = 3,
    kGripRotate = 4,
    kGripMove = 5
  };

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
  // Swaps coordinates of the corners, in the rectangle's own frame, so that startPoint is the
  // top-left and endPoint the bottom-right corner; the rectangle covered stays the same.
  void CheckStartEnd();
  // The four corners (top-left, bottom-left, top-right, bottom-right) and the frame's axes u
  // and v.
  void GetCalData(OdGePoint3d& topLeft, OdGePoint3d& bottomLeft, OdGePoint3d& topRight,
                  OdGePoint3d& bottomRight, OdGeVector3d& u, OdGeVector3d& v) const;
  // The outline as a new platform entity that the caller owns and destroys; the rectangle's is
  // a closed four-vertex polyline in the XY plane.
  virtual OdDbEntity* CreateEntity() const;

  // The optional fill and the outline, built and drawn afresh.
  bool DrawOutline(OdGiWorldDraw* pWd) const;

  // u: the world X axis turned by rotation about the Z axis.
  OdGeVector3d FrameXAxis() const;

  OdGePoint3d startPoint;
  OdGePoint3d endPoint;
  double rotation;
};

typedef OdSmartPtr<VQNoteRect> VQNoteRectPtr;
