// The context a drawable draws its view-dependent geometry into (and grips draw their glyphs).
#pragma once

#include "Gi/GiCommonDraw.h"
#include "Gi/GiGeometry.h"
#include "Gi/GiViewport.h"

class OdGiViewportDraw : public OdGiCommonDraw {
 public:
  virtual OdGiViewportGeometry& geometry() const = 0;
  virtual OdGiViewport& viewport() const = 0;
  // Counts the regenerations of the viewport, so a drawable can tell a new one.
  virtual OdUInt32 sequenceNumber() const = 0;
};
