// Geometry primitives a drawable emits while it draws. Every primitive is drawn with the
// sub-entity traits in force at the moment it is emitted.
#pragma once

#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "Gi/GiSubEntityTraits.h"
#include "OdString.h"
#include "OdaCommon.h"

class OdGiPolyline;

enum OdGiArcType {
  kOdGiArcSimple = 0,  // the arc alone
  kOdGiArcSector = 1,  // closed through the centre (a pie slice)
  kOdGiArcChord = 2    // closed by its chord
};

class OdGiGeometry {
 public:
  virtual ~OdGiGeometry() = default;

  virtual void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) = 0;
  // The circle through three points.
  virtual void circle(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint,
                      const OdGePoint3d& thirdPoint) = 0;

  // An arc from center + startVector (scaled to radius), turning sweepAngle radians
  // counter-clockwise about normal (clockwise for a negative sweep).
  virtual void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                           const OdGeVector3d& startVector, double sweepAngle,
                           OdGiArcType arcType = kOdGiArcSimple) = 0;
  // The arc from firstPoint through secondPoint to thirdPoint.
  virtual void circularArc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint,
                           const OdGePoint3d& thirdPoint, OdGiArcType arcType = kOdGiArcSimple) = 0;

  // Connected line segments through nbPoints points.
  virtual void polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList,
                        const OdGeVector3d* pNormal = 0, OdGsMarker baseSubEntMarker = -1) = 0;
  // A closed polygon; filled when the traits' fill type is kOdGiFillAlways.
  virtual void polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) = 0;
  // Several closed loops forming one region: loop i has pLoopSizes[i] points, taken one after
  // the other from pVertexList. Filled by the even-odd rule, so a loop inside another is a
  // hole; filled when the fill type is kOdGiFillAlways, else only outlined.
  virtual void polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                           const OdGePoint3d* pVertexList) = 0;

  // A lightweight polyline with its bulges and widths; numSegs 0 means "up to the end".
  virtual void pline(const OdGiPolyline& polyline, OdUInt32 fromIndex = 0,
                     OdUInt32 numSegs = 0) = 0;

  // A line of text with its baseline starting at position and running along direction, in the
  // plane of normal. height is the font size (see OdFont.h), width the width factor, oblique
  // the slant in radians.
  virtual void text(const OdGePoint3d& position, const OdGeVector3d& normal,
                    const OdGeVector3d& direction, double height, double width, double oblique,
                    const OdString& msg) = 0;
};

class OdGiWorldGeometry : public OdGiGeometry {
 public:
  // Hint for the drawable's extents (two corners); viewers may ignore it.
  virtual void setExtents(const OdGePoint3d* newExtents) = 0;
};

class OdGiViewportGeometry : public OdGiGeometry {
 public:
  // Primitives in device coordinates: pixels of the viewport, origin at its top-left corner,
  // x to the right, y downwards.
  virtual void polylineDc(OdInt32 nbPoints, const OdGePoint3d* pVertexList) = 0;
  virtual void polygonDc(OdInt32 nbPoints, const OdGePoint3d* pVertexList) = 0;
};
