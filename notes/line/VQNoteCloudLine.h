// The revision-cloud markup note: a freehand stroke drawn as a chain of equal arcs (scallops)
// that bulge away from the stroke's centre. It changes only how the polyline is built, so its
// drawing, extents, transformation, grips and grip moves are the freehand note's applied to
// the scalloped polyline. The scallops' size is the spacing of the points the host gives; the
// note adds no vertices.
#pragma once

#include "VQNoteHandDrawLine.h"

class VQNOTE_EXPORT VQNoteCloudLine : public VQNoteHandDrawLine {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteCloudLine);

  VQNoteCloudLine();

  // The bulge every vertex of a cloud gets, with the sign that turns the scallops outwards:
  // the tangent of a quarter of the arc's included angle (an arc of about 110 degrees).
  static const double kScallopBulge;

  // The freehand polyline with every vertex bulged; a stroke of fewer than three points keeps
  // its straight segments. The caller owns the polyline and destroys it.
  OdDbPolyline* CreateEntity() const override;
};

typedef OdSmartPtr<VQNoteCloudLine> VQNoteCloudLinePtr;
