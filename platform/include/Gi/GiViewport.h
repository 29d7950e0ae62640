// The view a viewport-draw context draws for: camera, view direction and the scale between
// pixels and drawing units.
#pragma once

#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdaCommon.h"

class OdGiViewport {
 public:
  virtual ~OdGiViewport() = default;

  virtual OdGePoint3d getCameraLocation() const = 0;
  virtual OdGePoint3d getCameraTarget() const = 0;
  virtual OdGeVector3d getCameraUpVector() const = 0;
  // Direction from the target towards the camera.
  virtual OdGeVector3d viewDir() const = 0;
  virtual OdUInt32 viewportId() const = 0;
  virtual bool isPerspective() const = 0;

  // Pixels covered by one drawing unit in x and y at the given world point.
  virtual void getNumPixelsInUnitSquare(const OdGePoint3d& givenWorldpt, OdGePoint2d& pixelArea,
                                        bool includePerspective = true) const = 0;
  // The viewport's corners in device coordinates (pixels).
  virtual void getViewportDcCorners(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const = 0;

  // World to eye coordinates (the eye looks down its -Z axis, Y up) and back.
  virtual OdGeMatrix3d getWorldToEyeTransform() const = 0;
  virtual OdGeMatrix3d getEyeToWorldTransform() const = 0;
};
