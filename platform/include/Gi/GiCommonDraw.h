// What world-draw and viewport-draw contexts have in common.
#pragma once

#include "Ge/GePoint3d.h"
#include "Gi/GiGeometry.h"
#include "Gi/GiSubEntityTraits.h"
#include "OdaCommon.h"

enum OdGiRegenType {
  eOdGiRegenTypeInvalid = 0,
  kOdGiStandardDisplay = 2,
  kOdGiHideOrShadeCommand = 3,
  kOdGiRenderCommand = 4,
  kOdGiForExplode = 5,
  kOdGiSaveWorldDrawForProxy = 6
};

enum OdGiDeviationType {
  kOdGiMaxDevForCircle = 0,
  kOdGiMaxDevForCurve = 1,
  kOdGiMaxDevForBoundary = 2,
  kOdGiMaxDevForIsoline = 3,
  kOdGiMaxDevForFacet = 4
};

class OdGiCommonDraw {
 public:
  virtual ~OdGiCommonDraw() = default;

  virtual OdGiGeometry& rawGeometry() const = 0;
  virtual OdGiSubEntityTraits& subEntityTraits() const = 0;
  virtual OdGiRegenType regenType() const = 0;
  virtual bool regenAbort() const = 0;
  virtual bool isDragging() const = 0;
  // Largest allowed distance between a curve and its tessellation near a point, in drawing
  // units.
  virtual double deviation(const OdGiDeviationType deviationType,
                           const OdGePoint3d& pointOnCurve) const = 0;
  virtual OdUInt32 numberOfIsolines() const = 0;
};
