// Circle: centre, radius and normal. As a curve, the parameter is the angle from the x axis of
// the circle's plane (the arbitrary-axis convention), 0 .. 2 pi.
#pragma once

#include "DbCurve.h"

class OdDbCircle : public OdDbCurve {
 public:
  ODRX_DECLARE_MEMBERS(OdDbCircle);

  OdGePoint3d center() const;
  void setCenter(const OdGePoint3d& center);
  double radius() const;
  // Positive and finite, else eInvalidInput and no change.
  OdResult setRadius(double radius);
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);
  double thickness() const;
  void setThickness(double thickness);

  bool isClosed() const override { return true; }
  bool isPeriodic() const override { return true; }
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
  OdDbCircle();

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
  double m_thickness = 0.0;
};

typedef OdSmartPtr<OdDbCircle> OdDbCirclePtr;
