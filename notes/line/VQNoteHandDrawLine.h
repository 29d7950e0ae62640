// The freehand markup note: a stroke through the points the user drew, open or closed, drawn as
// a polyline with the note's outline width. It offers a frame around the stroke (two corner
// grips that only draw its edges), a rotation grip 20 screen pixels right of the frame and a
// move grip at its centre. Drawing, extents and grips all come from the polyline that the
// virtual CreateEntity builds; VQNoteCloudLine derives from it and replaces only that.
#pragma once

#include "DbPolyline.h"
#include "Ge/GePoint3d.h"
#include "OdArray.h"
#include "VQNoteBase.h"

class VQNOTE_EXPORT VQNoteHandDrawLine : public VQNoteBase {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteHandDrawLine);
  VQNOTE_DECLARE_BLOCK();

  VQNoteHandDrawLine();

  // The stroke's points in world coordinates, in drawing order. The note shares the given
  // array's buffer until either side changes it; the list handed out is shared the same way.
  void SetPointList(const OdGePoint3dArray& points);
  OdGePoint3dArray GetPointList() const;
  // Stores 1 or 0. Any non-zero stored value (a file may hold one) closes the drawn polyline;
  // IsClosed answers true only for 1.
  void SetClosed(bool closed);
  bool IsClosed() const;

  // Grip numbers, in the order the grips are appended.
  enum { kGripTopLeft = 0, kGripBottomRight = 1, kGripRotate = 2, kGripMove = 3 };

 protected:
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

 public:
  OdResult subTransformBy(const OdGeMatrix3d& xform) override;
  OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                            const OdGeVector3d& curViewDir, int bitFlags) const override;
  OdResult subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                               int bitFlags) override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;

 protected:
  // A new polyline of the stroke, which the caller owns and destroys (release it, or attach it
  // to a smart pointer with kOdRxObjAttach); null when none could be made.
  virtual OdDbPolyline* CreateEntity() const;

  OdGePoint3dArray pointList;
  OdInt32 closed;

 private:
  // The polyline that drawing, extents and grips use: the one CreateEntity last built, kept
  // until the points, the closed flag or the outline width change, so that a redraw costs no
  // rebuild of a long stroke. Built again when missing or built for another width; copies of
  // the note share it, and nothing changes it once built (a change drops it instead).
  const OdDbPolyline* StrokePolyline() const;
  void DropStrokePolyline() { m_pStroke.release(); }

  mutable OdDbPolylinePtr m_pStroke;
};

typedef OdSmartPtr<VQNoteHandDrawLine> VQNoteHandDrawLinePtr;
