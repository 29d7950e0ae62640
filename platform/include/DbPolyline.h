// Lightweight polyline: vertices in a plane (normal and elevation) with a bulge and a start and
// end width per vertex, a constant width, and a closed flag.
//
// A vertex added with negative widths has no width of its own and takes the constant width;
// setConstantWidth gives every vertex the constant width again. Bulge b of vertex i shapes
// segment i (to vertex i + 1, or to vertex 0 for the last vertex of a closed polyline): an arc
// whose included angle is 4 atan(b), counter-clockwise about the normal when b > 0.
// As a curve, parameter i is vertex i and i + t lies on segment i (t along its arc angle).
#pragma once

#include "DbCurve.h"
#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "Gi/GiPolyline.h"
#include "OdArray.h"

class OdDbPolyline : public OdDbCurve, public OdGiPolyline {
 public:
  ODRX_DECLARE_MEMBERS(OdDbPolyline);

  // Inserts a vertex before index (an index at or past the end appends).
  void addVertexAt(unsigned int index, const OdGePoint2d& point, double bulge = 0.0,
                   double startWidth = -1.0, double endWidth = -1.0, OdInt32 vertexIdentifier = 0);
  // Removes a vertex; eInvalidInput for an index past the end.
  OdResult removeVertexAt(unsigned int index);
  void reset(bool reuse, unsigned int numVerts);

  unsigned int numVerts() const override;
  // An index past the end throws OdError(eInvalidInput).
  void getPointAt(unsigned int index, OdGePoint3d& point) const;
  void getPointAt(unsigned int index, OdGePoint2d& point) const override;
  void setPointAt(unsigned int index, const OdGePoint2d& point);
  double getBulgeAt(unsigned int index) const override;
  void setBulgeAt(unsigned int index, double bulge);
  void getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const override;
  void setWidthsAt(unsigned int index, double startWidth, double endWidth);
  OdInt32 getVertexIdentifierAt(unsigned int index) const;
  void setVertexIdentifierAt(unsigned int index, OdInt32 id);

  void setConstantWidth(double width);
  double getConstantWidth() const override;
  bool hasWidth() const override;
  bool hasBulges() const override;
  bool isOnlyLines() const { return !hasBulges(); }

  void setClosed(bool closed);
  bool isClosed() const override;

  double elevation() const override;
  void setElevation(double elevation);
  OdGeVector3d normal() const override;
  // A zero vector is refused (eInvalidInput); others are normalised.
  OdResult setNormal(const OdGeVector3d& normal);
  double thickness() const override;
  void setThickness(double thickness);

  // World point of a point of the polyline's plane.
  OdGePoint3d toWorld(const OdGePoint2d& point) const;
  double length() const;

  // Curve interface.
  bool isPeriodic() const override { return false; }
  OdResult getStartParam(double& startParam) const override;
  OdResult getEndParam(double& endParam) const override;
  OdResult getPointAtParam(double param, OdGePoint3d& pointOnCurve) const override;
  OdResult getParamAtPoint(const OdGePoint3d& pointOnCurve, double& param) const override;
  OdResult getDistAtParam(double param, double& dist) const override;
  OdResult getParamAtDist(double dist, double& param) const override;
  OdResult getFirstDeriv(double param, OdGeVector3d& firstDeriv) const override;
  OdResult getArea(double& area) const override;

  // Filing: DWG (version byte 1, then the fields) and DXF (the standard entity's groups).
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbPolyline();

  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  using OdDbEntity::subGetGripPoints;
  using OdDbEntity::subMoveGripPointsAt;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;
  OdResult subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;

 private:
  struct Vertex {
    OdGePoint2d point;
    double bulge = 0.0;
    double startWidth = -1.0;
    double endWidth = -1.0;
    OdInt32 id = 0;
  };
  // The vertices: up to kInline of them inside the polyline itself, so that the short
  // polylines entities build and destroy at every draw need no heap block for them; more
  // vertices move to an array on the platform heap.
  class VertexList {
   public:
    static constexpr unsigned kInline = 4;
    unsigned size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    Vertex& operator[](unsigned i) { return data()[i]; }
    const Vertex& operator[](unsigned i) const { return data()[i]; }
    Vertex& last() { return data()[m_size - 1]; }
    void append(const Vertex& v) { appendNew() = v; }
    // A new vertex at the end or before index (its fields to be set by the caller).
    Vertex& appendNew() {
      if (m_size < kInline) return m_inline[m_size++];
      insertAt(m_size, Vertex());
      return m_heap[m_size - 1];
    }
    Vertex& insertNew(unsigned index) {
      insertAt(index, Vertex());
      return data()[index < m_size ? index : m_size - 1];
    }
    void insertAt(unsigned index, const Vertex& v);
    void removeAt(unsigned index);
    // Shortens the list to n vertices (n not above the size).
    void resize(unsigned n);
    void clear();

    VertexList() {}  // the inline room stays unset until vertices are put there

   private:
    Vertex* data() { return m_size > kInline ? m_heap.asArrayPtr() : m_inline; }
    const Vertex* data() const { return m_size > kInline ? m_heap.getPtr() : m_inline; }
    union {
      Vertex m_inline[kInline];  // the first m_size are vertices while m_size <= kInline
    };
    OdArray<Vertex> m_heap;  // all the vertices while there are more than kInline
    unsigned m_size = 0;
  };

  unsigned int segmentCount() const;
  unsigned int checkedIndex(unsigned int index) const;

  VertexList m_verts;
  double m_constWidth = 0.0;
  double m_elevation = 0.0;
  double m_thickness = 0.0;
  OdGeVector3d m_normal = OdGeVector3d(0, 0, 1);
  bool m_closed = false;
};

typedef OdSmartPtr<OdDbPolyline> OdDbPolylinePtr;
