// Infinite plane: an origin and an orthonormal frame (x axis, y axis, normal).
#pragma once

#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"

class OdGePlane {
 public:
  static const OdGePlane kXYPlane;
  static const OdGePlane kYZPlane;
  static const OdGePlane kZXPlane;

  // The XY plane through the origin.
  constexpr OdGePlane()
      : m_origin(0, 0, 0), m_xAxis(1, 0, 0), m_yAxis(0, 1, 0), m_normal(0, 0, 1) {}
  // Plane through origin with the given normal; its x axis follows the arbitrary-axis rule
  // (normal.perpVector()), so the plane with normal Z has the world X axis.
  OdGePlane(const OdGePoint3d& origin, const OdGeVector3d& normal) { set(origin, normal); }
  // Plane spanned by two directions from origin; the x axis is uAxis, the normal u x v.
  OdGePlane(const OdGePoint3d& origin, const OdGeVector3d& uAxis, const OdGeVector3d& vAxis) {
    set(origin, uAxis, vAxis);
  }

  OdGePlane& set(const OdGePoint3d& origin, const OdGeVector3d& normal);
  OdGePlane& set(const OdGePoint3d& origin, const OdGeVector3d& uAxis, const OdGeVector3d& vAxis);

  OdGeVector3d normal() const { return m_normal; }
  OdGePoint3d pointOnPlane() const { return m_origin; }
  void getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis) const {
    origin = m_origin;
    xAxis = m_xAxis;
    yAxis = m_yAxis;
  }
  // Distance along the normal, positive on the side the normal points to.
  double signedDistanceTo(const OdGePoint3d& p) const {
    return (p - m_origin).dotProduct(m_normal);
  }
  double distanceTo(const OdGePoint3d& p) const { return std::fabs(signedDistanceTo(p)); }
  OdGePoint3d closestPointTo(const OdGePoint3d& p) const {
    return p - m_normal * signedDistanceTo(p);
  }
  bool isOn(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  OdGePlane& transformBy(const OdGeMatrix3d& m);

 private:
  // A ready orthonormal frame, for the constant planes.
  constexpr OdGePlane(const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                      const OdGeVector3d& yAxis, const OdGeVector3d& normal, int /*frameTag*/)
      : m_origin(origin), m_xAxis(xAxis), m_yAxis(yAxis), m_normal(normal) {}

  OdGePoint3d m_origin;
  OdGeVector3d m_xAxis;
  OdGeVector3d m_yAxis;
  OdGeVector3d m_normal;
};

inline constexpr OdGePlane OdGePlane::kXYPlane{};
inline constexpr OdGePlane OdGePlane::kYZPlane{OdGePoint3d(0, 0, 0), OdGeVector3d(0, 1, 0),
                                               OdGeVector3d(0, 0, 1), OdGeVector3d(1, 0, 0), 0};
inline constexpr OdGePlane OdGePlane::kZXPlane{OdGePoint3d(0, 0, 0), OdGeVector3d(0, 0, 1),
                                               OdGeVector3d(1, 0, 0), OdGeVector3d(0, 1, 0), 0};
