// Planes and their frames.
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"

// perpVector does not return a unit vector, so it is normalised before the cross product completes
// a right-handed frame.
OdGePlane& OdGePlane::set(const OdGePoint3d& origin, const OdGeVector3d& normal) {
  m_origin = origin;
  m_normal = normal.normal();
  m_xAxis = m_normal.perpVector().normal();
  m_yAxis = m_normal.crossProduct(m_xAxis).normal();
  return *this;
}

OdGePlane& OdGePlane::set(const OdGePoint3d& origin, const OdGeVector3d& uAxis,
                          const OdGeVector3d& vAxis) {
  m_origin = origin;
  m_xAxis = uAxis.normal();
  m_normal = uAxis.crossProduct(vAxis).normal();
  m_yAxis = m_normal.crossProduct(m_xAxis).normal();
  return *this;
}

// Rebuilds the normal from the two moved axes, since a normal moved like a direction would tilt
// off the plane under unequal scaling.
OdGePlane& OdGePlane::transformBy(const OdGeMatrix3d& m) {
  OdGeVector3d u = m_xAxis, v = m_yAxis;
  m_origin.transformBy(m);
  u.transformBy(m);
  v.transformBy(m);
  return set(m_origin, u, v);
}
