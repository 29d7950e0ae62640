// The ellipse markup note: the ellipse inscribed in a rectangle note's frame. Everything but
// the outline and the grips is the rectangle's: drawing with the optional fill, extents,
// transformation, listing and grip moves all work through the virtual CreateEntity, which here
// samples the inscribed ellipse into a closed 65-vertex polyline. The grips show the frame.
// It files no block of its own: its DWG record is the rectangle's.
#pragma once

#include "VQNoteRect.h"

class VQNOTE_EXPORT VQNoteEllipse : public VQNoteRect {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteEllipse);

  VQNoteEllipse();

  // Number of outline vertices: 64 equal arcs, the last vertex back on the first.
  enum { kOutlineVertices = 65 };

  OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                            const OdGeVector3d& curViewDir, int bitFlags) const override;
  // The outline: a new closed polyline through 65 points at equal arc lengths along the
  // inscribed ellipse, from the middle of the frame's right edge counter-clockwise; the caller
  // owns and destroys it. A frame without width gives a polyline without vertices.
  OdDbEntity* CreateEntity() const override;
  // A copy made through the filer, as the platform makes it, also takes the source's samples:
  // they hold for the frame they came from, which the copy checks against its own as ever.
  void copyFrom(const OdRxObject* pSource) override;

 private:
  // The outline's vertices, sampled again only when the frame has changed since the last time.
  const OdGePoint2dArray& Outline() const;

  // The outline's vertices as last sampled and the frame they were sampled from: the 65
  // arc-length samples are nearly all an outline costs, and drawing, extents, grips and saving
  // ask for it again while the frame stands still. Copies share them (the vertices are shared,
  // not duplicated).
  struct Sampled {
    OdGePoint3d start, end;
    OdGeVector3d xAxis;
    OdGePoint2dArray vertices;
    bool valid = false;
  };
  mutable Sampled m_sampled;
};

typedef OdSmartPtr<VQNoteEllipse> VQNoteEllipsePtr;
