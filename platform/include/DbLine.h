// Line: a straight segment between two world points. As a curve, the parameter is the distance
// from the start point, 0 .. length.
#pragma once

#include "DbCurve.h"

class OdDbLine : public OdDbCurve {
 public:
  ODRX_DECLARE_MEMBERS(OdDbLine);

  OdGePoint3d startPoint() const;
  void setStartPoint(const OdGePoint3d& point);
  OdGePoint3d endPoint() const;
  void setEndPoint(const OdGePoint3d& point);
  double thickness() const;
  void setThickness(double thickness);
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);

  OdResult getStartParam(double& startParam) const override;
  OdResult getEndParam(double& endParam) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& pointOnCurve) const override;
  OdResult getParamAtPoint(const OdGePoint3d& pointOnCurve, double& param) const override;
  OdResult getDistAtParam(double param, double& dist) const override;
  OdResult getParamAtDist(double dist, double& param) const override;
  OdResult getFirstDeriv(double param, OdGeVector3d& firstDeriv) const override;
  OdResult getArea(double& area) const override;

  // DWG: version byte 1, start, end, thickness, normal. DXF: marker "AcDbLine", 39 thickness
  // when not 0, 10 start, 11 end, 210 normal when not the z axis.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbLine();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;

 private:
  OdGePoint3d m_start;
  OdGePoint3d m_end;
  double m_thickness = 0.0;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
};
typedef OdSmartPtr<OdDbLine> OdDbLinePtr;
