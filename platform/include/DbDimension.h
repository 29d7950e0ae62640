// Dimensions and leaders as other programs' drawings hold them.
//
// A dimension shows the block of its picture (the "*D" block a CAD program made, or the one
// the import made from its definition points): the block's entities lie where they are drawn,
// so the dimension draws them as they are. Its definition (points, type, text, style) is kept
// as the groups a DXF file gives it and written back as they were.
//
// A leader is a path through its vertices with an arrowhead at the first one, of the size its
// dimension style gives.
#pragma once

#include <vector>

#include "DbEntity.h"
#include "DbObjectId.h"
#include "OdString.h"

class OdDbDimension : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDimension);

  struct Group {
    int code;
    OdString value;
  };

  // The block of the dimension's picture (the null ID for none: it draws nothing).
  OdDbObjectId dimBlockId() const;
  void setDimBlockId(const OdDbObjectId& id);
  // The groups of the definition in file order, without the block's name (2), the subclass
  // markers and the common entity groups.
  const std::vector<Group>& definition() const;
  void setDefinition(const std::vector<Group>& groups);
  // The kind of dimension: group 70 without its flag bits (0 rotated, 1 aligned, 2 angular,
  // 3 diameter, 4 radius, 5 angular by three points, 6 ordinate).
  int dimensionType() const;

  // DWG: version byte 1, the block (hard pointer), the number of groups (32-bit), each as a
  // 16-bit code and a string. DXF: marker "AcDbDimension", 2 block name and the definition's
  // groups, with the subclass markers of its kind before its own groups.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbDimension();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;

 private:
  OdDbObjectId m_blockId;
  std::vector<Group> m_groups;
};
typedef OdSmartPtr<OdDbDimension> OdDbDimensionPtr;

class OdDbLeader : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbLeader);

  // World vertices, the first at the arrowhead.
  const OdGePoint3dArray& vertices() const;
  void setVertices(const OdGePoint3dArray& vertices);
  // The arrowhead: whether there is one, and its length (a closed filled head a third as
  // wide as it is long).
  bool hasArrowHead() const;
  void setHasArrowHead(bool has);
  double arrowSize() const;
  void setArrowSize(double size);
  // Whether the path is a spline fit through the vertices (72 = 1); drawn as the polyline.
  bool isSplined() const;
  void setSplined(bool splined);
  OdString dimensionStyle() const;
  void setDimensionStyle(const OdString& name);
  // The annotation (a text, a block reference or a tolerance) the leader points from, and its
  // kind (73: 0 text, 1 tolerance, 2 block reference, 3 none).
  OdDbObjectId annotation() const;
  void setAnnotation(const OdDbObjectId& id);
  int annotationType() const;
  void setAnnotationType(int type);
  // The annotation's text height and width (40, 41), the hook line's flag and direction
  // (75, 74) and the leader's normal and horizontal direction (210, 211).
  double textHeight = 0.0, textWidth = 0.0;
  int hookLine = 0, hookLineDirection = 0;
  OdGeVector3d normal = OdGeVector3d::kZAxis, horizontal = OdGeVector3d::kXAxis;

  // DWG: version byte 1, style, flags, arrow size, vertices, annotation (soft pointer) and the
  // fields above. DXF: marker "AcDbLeader" with 3, 71..76, 40, 41, the vertices (10), 340,
  // 210, 211, and the arrow size as the style override of its extended data (ACAD DSTYLE:
  // DIMASZ, DIMSCALE 1).
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbLeader();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;

 private:
  OdGePoint3dArray m_vertices;
  bool m_hasArrow = true;
  double m_arrowSize = 0.18;
  bool m_splined = false;
  OdString m_style = OD_T("Standard");
  OdDbObjectId m_annotation;
  int m_annotationType = 3;
};
typedef OdSmartPtr<OdDbLeader> OdDbLeaderPtr;
