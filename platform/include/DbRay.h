// Ray: a line from a base point along a direction, without end that way.
// It has no extents; a view draws the part of it that crosses the view.
#pragma once

#include "DbCurve.h"

class OdDbRay : public OdDbCurve {
 public:
  ODRX_DECLARE_MEMBERS(OdDbRay);

  OdGePoint3d basePoint() const;
  void setBasePoint(const OdGePoint3d& point);
  // Unit length; a zero or non-finite vector is refused (eInvalidInput), others normalised.
  OdGeVector3d unitDir() const;
  OdResult setUnitDir(const OdGeVector3d& direction);

  // DWG: version byte 1, base point, direction. DXF: marker "AcDbRay", 10 base point, 11
  // direction.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbRay();
  // Nothing view-independent: the viewport-draw context draws the part in the view.
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  void subViewportDraw(OdGiViewportDraw* pVd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;

 private:
  OdGePoint3d m_base;
  OdGeVector3d m_dir = OdGeVector3d(1, 0, 0);
};
typedef OdSmartPtr<OdDbRay> OdDbRayPtr;
