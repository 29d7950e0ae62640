// Point: one world position, drawn as a dot (a polyline of two equal points, which viewers
// show as a dot one line wide).
#pragma once

#include "DbEntity.h"

class OdDbPoint : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbPoint);

  OdGePoint3d position() const;
  void setPosition(const OdGePoint3d& position);
  double thickness() const;
  void setThickness(double thickness);
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);

  // DWG: version byte 1, position, thickness, normal. DXF: marker "AcDbPoint", 10 position,
  // 39 thickness when not 0, 210 normal when not the z axis.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbPoint();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;

 private:
  OdGePoint3d m_position;
  double m_thickness = 0.0;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
};
typedef OdSmartPtr<OdDbPoint> OdDbPointPtr;
