// Hatch: a region bounded by polyline loops (vertices with bulges) in a plane, filled with a
// pattern. The platform fills the predefined pattern "SOLID"; any other pattern is drawn as its
// boundary (each loop as a closed line). Loops are filled by the even-odd rule: a loop inside
// another is a hole, a loop inside a hole an island again.
#pragma once

#include "DbEntity.h"
#include "Ge/GePoint2d.h"
#include "Ge/GeVector3d.h"
#include "OdArray.h"
#include "OdString.h"

typedef OdArray<double> OdGeDoubleArray;

class OdDbHatch : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(OdDbHatch);

  enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
  enum HatchLoopType {
    kDefault = 0,
    kExternal = 1,
    kPolyline = 2,
    kDerived = 4,
    kTextbox = 8,
    kOutermost = 0x10,
    kNotClosed = 0x20,
    kSelfIntersecting = 0x40
  };
  enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };

  // Adds a loop. bulges holds one value per vertex (missing values are 0, extra ones ignored).
  // A loop is closed by itself: its last vertex joins its first.
  void appendLoop(OdInt32 loopType, const OdGePoint2dArray& vertices,
                  const OdGeDoubleArray& bulges);
  int numLoops() const;
  OdInt32 loopTypeAt(int loopIndex) const;
  // eInvalidInput for an index out of range.
  OdResult getLoopAt(int loopIndex, OdGePoint2dArray& vertices, OdGeDoubleArray& bulges) const;
  OdResult removeLoopAt(int loopIndex);

  void setPattern(HatchPatternType patType, const OdString& patName);
  HatchPatternType patternType() const;
  OdString patternName() const;
  bool isSolidFill() const;

  void setHatchStyle(HatchStyle style);
  HatchStyle hatchStyle() const;

  double elevation() const;
  void setElevation(double elevation);
  OdGeVector3d normal() const;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);

  // The loops as flattened world-coordinate outlines (bulge arcs split into short chords), the
  // way the hatch draws them; loops with fewer than three points are left out.
  OdArray<OdGePoint3dArray> flattenedLoops() const;
  // Area by the even-odd rule (holes subtracted).
  double area() const;

  // Filing: DWG (version byte 1, then the fields) and DXF (the standard entity's groups).
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbHatch();

  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;

 private:
  struct Loop {
    OdInt32 type = kPolyline;
    OdGePoint2dArray vertices;
    OdGeDoubleArray bulges;
  };
  OdArray<Loop> m_loops;
  HatchPatternType m_patternType = kPreDefined;
  OdString m_patternName = OdString(L"SOLID");
  HatchStyle m_style = kNormal;
  double m_elevation = 0.0;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
};

typedef OdSmartPtr<OdDbHatch> OdDbHatchPtr;
