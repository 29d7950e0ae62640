// A draw context that adds up the world extents of everything drawn into it (internal). The
// platform entity's default extents are those of its drawing.
#pragma once

#include "DbExtents.h"
#include "Gi/GiBaseContext.h"

namespace odgi {

// Stands in for a drawing surface when only the size of the result is wanted. The overridden shape
// calls share one box, m_ext, which extents() returns by reference. Read it once drawing is done.
// The class has no call that empties the box, so successive drawings into one context share it.
class ExtentsContext : public OdGiBaseContext {
 public:
  const OdDbExtents& extents() const { return m_ext; }

  // An override hides the base overloads of the same name, so the using line after it keeps them
  // callable on this type.
  void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) override;
  using OdGiBaseContext::circle;
  void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                   const OdGeVector3d& startVector, double sweepAngle,
                   OdGiArcType arcType = kOdGiArcSimple) override;
  using OdGiBaseContext::circularArc;
  void polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList, const OdGeVector3d* pNormal = 0,
                OdGsMarker baseSubEntMarker = -1) override;
  void polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) override;
  void polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                   const OdGePoint3d* pVertexList) override;
  void pline(const OdGiPolyline& polyline, OdUInt32 fromIndex = 0, OdUInt32 numSegs = 0) override;
  void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
            double height, double width, double oblique, const OdString& msg) override;

 private:
  void addPoints(OdInt32 n, const OdGePoint3d* pts);
  void addPoint(const OdGePoint3d& p);

  OdDbExtents m_ext;
};

}  // namespace odgi
