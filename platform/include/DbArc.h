// Circular arc: centre, radius, normal, and start and end angles measured counter-clockwise
// about the normal from the x axis of the arc's plane (the arbitrary-axis convention). The arc
// runs counter-clockwise from the start angle to the end angle. As a curve, the parameter is
// the angle: from the start angle to the end angle (raised by 2 pi when below it).
#pragma once

#include "DbCurve.h"

class OdDbArc : public OdDbCurve {
 public:
  ODRX_DECLARE_MEMBERS(OdDbArc);

  OdGePoint3d center() const;
  void setCenter(const OdGePoint3d& center);
  double radius() const;
  // Positive and finite, else eInvalidInput and no change.
  OdResult setRadius(double radius);
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);
  // Angles are kept in [0, 2 pi); non-finite ones are refused (eInvalidInput).
  double startAngle() const;
  OdResult setStartAngle(double angle);
  double endAngle() const;
  OdResult setEndAngle(double angle);
  // Included angle, in (0, 2 pi].
  double totalAngle() const;
  double thickness() const;
  void setThickness(double thickness);

  bool isClosed() const override { return false; }
  OdResult getStartParam(double& startParam) const override;
  OdResult getEndParam(double& endParam) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& pointOnCurve) const override;
  OdResult getParamAtPoint(const OdGePoint3d& pointOnCurve, double& param) const override;
  OdResult getDistAtParam(double param, double& dist) const override;
  OdResult getParamAtDist(double dist, double& param) const override;
  OdResult getFirstDeriv(double param, OdGeVector3d& firstDeriv) const override;
  OdResult getArea(double& area) const override;

  // Filing: DWG (version byte 1, then the fields) and DXF (the standard entity's groups).
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbArc();

  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  using OdDbEntity::subGetGripPoints;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;

 private:
  OdGePoint3d m_center;
  double m_radius = 1.0;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
  double m_startAngle = 0.0;
  double m_endAngle = 3.141592653589793;
  double m_thickness = 0.0;
};

typedef OdSmartPtr<OdDbArc> OdDbArcPtr;
