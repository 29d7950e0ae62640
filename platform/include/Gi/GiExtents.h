// A draw context that measures what a drawable draws: the world extents of every primitive it
// emits (circles and arcs exactly, polylines with their bulges and half their widths, texts by
// the platform font's box, as OdDbText measures them). For callers that need the size of an
// entity that reports no extents of its own, such as a viewer's window selection.
//
//   OdGiExtentsCollector ext;
//   ext.draw(pEntity);
//   if (ext.extents().isValidExtents()) ...
#pragma once

#include "DbExtents.h"
#include "Gi/GiBaseContext.h"

class OdGiExtentsCollector : public OdGiBaseContext {
 public:
  explicit OdGiExtentsCollector(const OdGiViewParams& view = OdGiViewParams());

  // The box around everything drawn since construction or reset(); empty when nothing with a
  // finite position was drawn.
  const OdDbExtents& extents() const { return m_extents; }
  void reset() { m_extents.reset(); }
  // Whether polylines count half their widths (on by default). The platform entity's default
  // extents leave them out, as polyline extents do.
  void setCountWidths(bool on) { m_countWidths = on; }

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
  void add(const OdGePoint3d& p);
  OdDbExtents m_extents;
  bool m_countWidths = true;
};
