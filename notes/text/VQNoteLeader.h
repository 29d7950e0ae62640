// The leader markup note: a text note with a leader, an open polyline from the leader point (the
// place being annotated) to the outer end of a short landing and along the landing to the
// text's anchor. The text block stands on the side of the anchor away from the leader point,
// right or left as seen in the user coordinate system, inside a frame drawn as an outline.
//
// It reuses the text note's data, filing, line layout and corner resize, and replaces the frame
// computation (the frame moves to the left of the anchor when the text lies on the left),
// drawing, transformation (the leader point moves too) and grips: instead of grip records it
// offers seven plain grip points, moved by their index in the list.
#pragma once

#include "Ge/GePoint3d.h"
#include "VQNoteText.h"

class VQNOTE_EXPORT VQNoteLeader : public VQNoteText {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteLeader);
  VQNOTE_DECLARE_BLOCK();

  VQNoteLeader();

  // Where the leader line starts, in world coordinates. Setting it marks the frame stale: the
  // frame's side depends on it.
  void SetLeaderPoint(const OdGePoint3d& point);
  OdGePoint3d GetLeaderPoint() const;

  // Indexes of the grip points, in list order.
  enum {
    kLeaderGripPoint = 0,    // the leader point
    kLeaderGripCentre = 1,   // the frame's centre: moves the text block only
    kLeaderGripTopLeft = 2,  // the frame corners resize the text
    kLeaderGripBottomLeft = 3,
    kLeaderGripBottomRight = 4,
    kLeaderGripTopRight = 5,
    kLeaderGripLanding = 6,  // the landing's outer end: moves the whole note
    kLeaderGripCount = 7
  };

  // Whether the text block lies to the right of the leader point: decided from the user x of
  // the anchor and the leader point; when they are within 0.0001 of each other (one straight
  // above the other), a leader point not above the anchor in world y puts the text right.
  virtual bool IsTextInRight() const;

  // The text note's frame, moved to the left of the anchor (by the frame's width against the
  // baseline) when the text lies on the left. The side is decided again whenever it is asked
  // for, so a frame laid out for the other side is laid out anew.
  void CaculateBoundingPt() const override;

  // Stores the text colour only: the leader line and the frame keep the entity's own colour.
  void SetTextColorIndex(unsigned short colorIndex) override;

 protected:
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

 public:
  OdResult subTransformBy(const OdGeMatrix3d& xform) override;
  // The grip-data forms are the platform entity's ("not implemented"), so the host asks for
  // the point-list form and hands drags of its points to the index form.
  OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                            const OdGeVector3d& curViewDir, int bitFlags) const override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;
  OdResult subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                               int bitFlags) override;
  OdResult subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;

 protected:
  OdGePoint3d leaderPoint;
  // The side the cached frame was laid out for.
  mutable bool boundingInRight;

 private:
  // Leader line, fill, frame and texts, laid out and drawn afresh.
  bool DrawLeader(OdGiWorldDraw* pWd) const;
};

typedef OdSmartPtr<VQNoteLeader> VQNoteLeaderPtr;
