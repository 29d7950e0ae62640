// Multi-line text: a paragraph of text at a location, wrapped at a reference width (0: no
// wrapping, lines break only where the text says), placed by one of nine attachment points
// (1 top left .. 9 bottom right, row by row) and turned to a direction in the plane of its
// normal. The contents keep the drawing format's inline codes (\P new paragraph, {\fArial;..}
// font changes, \S stacked fractions, ...); it draws them in the platform font: heights,
// colours, italics (slanted), bold (thickened), width factors and stacked text as the codes say.
//
// The height is the font size, as for OdDbText; lines are 5/3 of the capital height apart,
// times the line spacing factor.
#pragma once

#include "DbEntity.h"
#include "OdString.h"

class OdDbMText : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbMText);

  enum AttachmentPoint {
    kTopLeft = 1,
    kTopCenter = 2,
    kTopRight = 3,
    kMiddleLeft = 4,
    kMiddleCenter = 5,
    kMiddleRight = 6,
    kBottomLeft = 7,
    kBottomCenter = 8,
    kBottomRight = 9
  };

  OdGePoint3d location() const;
  void setLocation(const OdGePoint3d& location);
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);
  // The text's x axis in world coordinates (projected into the plane, unit length); a vector
  // that has no part in the plane is refused (eInvalidInput).
  OdGeVector3d direction() const;
  OdResult setDirection(const OdGeVector3d& direction);
  double rotation() const;  // angle of the direction from the plane's x axis
  OdResult setRotation(double rotation);
  // Positive and finite, else eInvalidInput.
  double textHeight() const;
  OdResult setTextHeight(double height);
  // 0 or positive and finite, else eInvalidInput.
  double width() const;
  OdResult setWidth(double width);
  AttachmentPoint attachment() const;
  OdResult setAttachment(AttachmentPoint attachment);
  // 0.25 .. 4, else eInvalidInput.
  double lineSpacingFactor() const;
  OdResult setLineSpacingFactor(double factor);
  OdString contents() const;
  void setContents(const OdString& contents);

  // The contents without their codes: paragraphs separated by '\n'.
  OdString text() const;
  static OdString plainText(const OdString& contents);
  // The lines as drawn: paragraphs wrapped at the width.
  OdArray<OdString> lines() const;

  // DWG: version byte 1, location, normal, direction, height, width, attachment, line
  // spacing, contents. DXF: marker "AcDbMText", 10 location, 40 capital height, 41 width, 71
  // attachment, 72 drawing direction 1, 1 and 3 the contents (chunks of 250 characters), 11
  // direction, 44 line spacing factor, 210 normal when not z.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbMText();
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;

 private:
  // What is drawn: runs of text in one style with the baseline start in world coordinates,
  // and the bars of stacked fractions.
  struct PlacedRun {
    OdString text;
    OdGePoint3d start;
    double height = 0.0;  // font size
    double widthFactor = 1.0, oblique = 0.0;
    int color = -1;  // -1: the entity's
    bool hasTrueColor = false, bold = false;
    OdUInt32 trueColor = 0;
    bool bar = false;  // a line from start to barEnd instead of text
    OdGePoint3d barEnd;
  };
  struct Layout;
  OdArray<PlacedRun> placedRuns(OdArray<OdString>* pLines = nullptr) const;

  OdGePoint3d m_location;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
  OdGeVector3d m_direction = OdGeVector3d(1, 0, 0);
  double m_height = 1.0;
  double m_width = 0.0;
  AttachmentPoint m_attachment = kTopLeft;
  double m_lineSpacing = 1.0;
  OdString m_contents;
};
typedef OdSmartPtr<OdDbMText> OdDbMTextPtr;
