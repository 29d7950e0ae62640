// The view of a lightweight polyline that the graphics system draws: vertices in the polyline's
// plane (its normal and elevation), a bulge per vertex (tangent of a quarter of the included
// angle of the arc that starts there; positive turns counter-clockwise about the normal) and a
// start and end width per vertex.
#pragma once

#include "Ge/GePoint2d.h"
#include "Ge/GeVector3d.h"
#include "OdaCommon.h"

class OdGiPolyline {
 public:
  virtual ~OdGiPolyline() = default;

  virtual unsigned int numVerts() const = 0;
  virtual bool isClosed() const = 0;
  virtual OdGeVector3d normal() const = 0;
  virtual double elevation() const = 0;
  virtual double thickness() const = 0;
  // The polyline's constant width (the width of every vertex that has none of its own).
  virtual double getConstantWidth() const = 0;
  // Whether any segment has a non-zero width.
  virtual bool hasWidth() const = 0;
  virtual bool hasBulges() const = 0;
  // Vertex in the polyline's plane.
  virtual void getPointAt(unsigned int index, OdGePoint2d& point) const = 0;
  virtual double getBulgeAt(unsigned int index) const = 0;
  // Widths in force at the vertex (its own, or the constant width).
  virtual void getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const = 0;
};
