// The arrow note: a line note with a solid, tapered head at its end point. The head's size is
// kept in screen pixels and turned into drawing units at each draw, so it keeps its size on
// screen while the note lies in the current space. Grips, grip moves, transformation, extents
// and listing are the line note's; drawing and filing are its own.
#pragma once

#include "VQNoteLine.h"

class VQNOTE_EXPORT VQNoteArrow : public VQNoteLine {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteArrow);
  VQNOTE_DECLARE_BLOCK();

  VQNoteArrow();

  // Length of the head along the line and width of its base, in screen pixels. Takes effect at
  // the next draw; the drawing-unit size is not recomputed here.
  void SetArrowSize(double size);
  double GetArrowSize() const;

 protected:
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

  double arrowSize;              // screen pixels
  mutable double arrowHeadSize;  // drawing length of arrowSize pixels as last computed

 private:
  // Shaft and head, built and drawn afresh.
  bool DrawArrow(OdGiWorldDraw* pWd) const;
};

typedef OdSmartPtr<VQNoteArrow> VQNoteArrowPtr;
