// Solid: a filled triangle or quadrilateral given by four world corners in the order the
// drawing format keeps them: the outline runs through corners 0, 1, 3, 2, so that the third
// and fourth corners are swapped against a plain polygon. Equal third and fourth corners make
// a triangle.
#pragma once

#include "DbEntity.h"

class OdDbSolid : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbSolid);

  // index 0..3; eInvalidInput for another index.
  OdResult getPointAt(int index, OdGePoint3d& point) const;
  OdResult setPointAt(int index, const OdGePoint3d& point);
  double thickness() const;
  void setThickness(double thickness);
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);
  // The outline in drawing order (three or four points).
  OdGePoint3dArray outline() const;

  // DWG: version byte 1, the four corners, thickness, normal. DXF: marker "AcDbTrace", 39
  // thickness when not 0, 10..13 the corners in plane coordinates, 210 normal when not z.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbSolid();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;

 private:
  OdGePoint3d m_points[4];
  double m_thickness = 0.0;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
};
typedef OdSmartPtr<OdDbSolid> OdDbSolidPtr;
