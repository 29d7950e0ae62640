// Single-line text: a string on a baseline that starts at the position, turned by the
// rotation about the normal, with a height (the font size, see OdFont.h), a width factor and
// an oblique angle. Extents come from the metrics of the platform font.
//
// With a horizontal mode other than kTextLeft, the alignment point is what stays put: the
// baseline is centred on it (kTextCenter) or ends at it (kTextRight), and position() follows.
#pragma once

#include "DbEntity.h"
#include "DbObjectId.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdString.h"

namespace OdDb {
enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2 };
}

class OdDbText : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbText);

  OdGePoint3d position() const;
  void setPosition(const OdGePoint3d& position);
  OdGePoint3d alignmentPoint() const;
  void setAlignmentPoint(const OdGePoint3d& alignPoint);
  OdDb::TextHorzMode horizontalMode() const;
  void setHorizontalMode(OdDb::TextHorzMode mode);

  OdString textString() const;
  void setTextString(const OdString& text);

  // Heights must be positive and finite, width factors too, obliques finite and within
  // +-85 degrees; anything else answers eInvalidInput and keeps the previous value.
  double height() const;
  OdResult setHeight(double height);
  double rotation() const;
  OdResult setRotation(double rotation);
  double widthFactor() const;
  OdResult setWidthFactor(double widthFactor);
  double oblique() const;
  OdResult setOblique(double oblique);
  double thickness() const;
  void setThickness(double thickness);

  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);

  // The text style record; the platform draws every style in its one font.
  OdDbObjectId textStyle() const;
  void setTextStyle(const OdDbObjectId& textStyleId);

  // Direction of the baseline in world coordinates (unit length).
  OdGeVector3d direction() const;
  // The four corners of the text's box (baseline start, baseline end, top end, top start) in
  // world coordinates, from the font's ascent and descent and the string's advance.
  void getBoundingPoints(OdGePoint3dArray& points) const;

  // Filing: DWG (version byte 1, then the fields) and DXF (the standard entity's groups; its
  // height, group 40, is the capital height: the font size times OdFont::kCapHeightRatio).
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbText();

  // The groups of dxfOutFields without its closing subclass marker, for the attributes, whose
  // own subclass follows.
  OdResult dxfOutTextFields(OdDbDxfFiler* pFiler) const;

  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;

 private:
  OdGePoint3d m_position;
  OdGePoint3d m_alignment;
  OdDb::TextHorzMode m_horzMode = OdDb::kTextLeft;
  OdString m_text;
  double m_height = 1.0;
  double m_rotation = 0.0;
  double m_widthFactor = 1.0;
  double m_oblique = 0.0;
  double m_thickness = 0.0;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
  OdDbObjectId m_style;
};

typedef OdSmartPtr<OdDbText> OdDbTextPtr;
