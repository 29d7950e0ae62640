// Block reference: draws the entities of a block record placed by a transformation (position,
// scale factors, rotation about the normal), optionally repeated as an array of columns and
// rows. The block's entities are in the block's own coordinates; the block's base point is
// its origin.
//
// Entities of the block whose colour is 0 (by block) take the reference's colour, entities on
// layer "0" the reference's layer. A block that references itself, directly or through others,
// is not drawn again inside itself; nesting deeper than kMaxNesting and drawings that would
// emit more than kMaxDrawnEntities block entities for one reference are cut off there, so a
// hostile drawing cannot make drawing or extents run without end.
#pragma once

#include <vector>

#include "DbAttribute.h"
#include "DbEntity.h"
#include "DbObjectId.h"

class OdDbBlockReference : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbBlockReference);

  enum {
    kMaxNesting = 16,
    kMaxDrawnEntities = 2000000,
    kMaxArrayItems = 100000,
    kMaxAttributes = 100000
  };

  OdDbObjectId blockTableRecord() const;
  void setBlockTableRecord(const OdDbObjectId& blockId);
  OdGePoint3d position() const;
  void setPosition(const OdGePoint3d& position);
  // Scale factors along the block's x, y and z axes: finite and not zero, else eInvalidInput.
  void getScaleFactors(double& sx, double& sy, double& sz) const;
  OdResult setScaleFactors(double sx, double sy, double sz);
  double rotation() const;
  OdResult setRotation(double rotation);
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);
  // An array of columns x rows copies, spaced along the rotated x and y axes (unscaled).
  // eInvalidInput for counts below 1, more than kMaxArrayItems copies, or spacings that are
  // not finite.
  OdResult setArray(int columns, int rows, double columnSpacing, double rowSpacing);
  int columns() const;
  int rows() const;
  double columnSpacing() const;
  double rowSpacing() const;

  // The attributes the reference owns, in world coordinates: drawn with it (the invisible ones
  // not), moved with it and filed with it. An attribute appended is the reference's; one
  // beyond kMaxAttributes, or one in a database, is refused (eInvalidInput).
  unsigned numAttributes() const;
  const OdDbAttribute* attributeAt(unsigned index) const;
  OdResult appendAttribute(const OdDbAttributePtr& pAttribute);

  // Block coordinates -> world coordinates of the copy in that column and row.
  OdGeMatrix3d blockTransform(int column = 0, int row = 0) const;

  // DWG: version byte 1, block (hard pointer), position, scale factors, rotation, normal,
  // columns, rows, column and row spacing; with attributes, version byte 2 and after these the
  // number of attributes and each attribute's fields. DXF: marker "AcDbBlockReference", 2 the
  // block's name, 10 position in plane coordinates, 41..43 scales when not 1, 50 rotation (degrees)
  // when not 0, 70, 71, 44, 45 the array when it has more than one copy, 210 the normal when
  // not z. Reading DXF looks the block up by name in the filer's database and adds an empty
  // block of that name when it is not there yet (its definition may follow).
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbBlockReference();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;
  void subList() const override;

 private:
  OdDbObjectId m_blockId;
  OdGePoint3d m_position;
  double m_scale[3] = {1.0, 1.0, 1.0};
  double m_rotation = 0.0;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
  int m_columns = 1;
  int m_rows = 1;
  double m_columnSpacing = 0.0;
  double m_rowSpacing = 0.0;
  std::vector<OdDbAttributePtr> m_attributes;
};
typedef OdSmartPtr<OdDbBlockReference> OdDbBlockReferencePtr;
