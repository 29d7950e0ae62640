// Axis-aligned extents.
#include <algorithm>
#include <cmath>

#include "DbExtents.h"

// Keeps a box as its two extreme corners, where a minimum above the maximum on one axis or more
// means empty. The default constructor and reset make such a box, and the first point added
// replaces it outright. Merging, growing and transforming leave the box alone when there is
// nothing valid to work on.
const double OdDbExtents::kBig = 1e20;

OdDbExtents::OdDbExtents() : m_min(kBig, kBig, kBig), m_max(-kBig, -kBig, -kBig) {}

OdDbExtents::OdDbExtents(const OdGePoint3d& min, const OdGePoint3d& max) : m_min(min), m_max(max) {}

OdResult OdDbExtents::set(const OdGePoint3d& min, const OdGePoint3d& max) {
  // Equal coordinates pass, so a flat or single-point box is valid.
  if (min.x > max.x || min.y > max.y || min.z > max.z) return eInvalidExtents;
  m_min = min;
  m_max = max;
  return eOk;
}

void OdDbExtents::addPoint(const OdGePoint3d& pt) {
  if (m_min.x > m_max.x || m_min.y > m_max.y || m_min.z > m_max.z) {
    m_min = m_max = pt;
    return;
  }
  m_min.x = std::min(m_min.x, pt.x);
  m_min.y = std::min(m_min.y, pt.y);
  m_min.z = std::min(m_min.z, pt.z);
  m_max.x = std::max(m_max.x, pt.x);
  m_max.y = std::max(m_max.y, pt.y);
  m_max.z = std::max(m_max.z, pt.z);
}

void OdDbExtents::addPoints(const OdGePoint3dArray& points) {
  for (const OdGePoint3d& pt : points) addPoint(pt);
}

void OdDbExtents::addExt(const OdDbExtents& ext) {
  if (!ext.isValidExtents()) return;
  addPoint(ext.m_min);
  addPoint(ext.m_max);
}

bool OdDbExtents::isValidExtents() const {
  return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z;
}

void OdDbExtents::expandBy(const OdGeVector3d& vect) {
  if (!isValidExtents()) return;
  // Absolute values make a negative component grow the box too: x = -2 widens it by 2 on both
  // sides.
  const OdGeVector3d d(std::fabs(vect.x), std::fabs(vect.y), std::fabs(vect.z));
  m_min -= d;
  m_max += d;
}

void OdDbExtents::transformBy(const OdGeMatrix3d& xfm) {
  if (!isValidExtents()) return;
  const OdGePoint3d lo = m_min, hi = m_max;
  reset();
  // The bits of i choose the corner: 5 takes hi.x, lo.y and hi.z. All eight are needed because a
  // rotation can make any of them extreme.
  for (int i = 0; i < 8; ++i) {
    OdGePoint3d corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    corner.transformBy(xfm);
    addPoint(corner);
  }
}

bool OdDbExtents::contains(const OdGePoint3d& pt) const {
  return isValidExtents() && pt.x >= m_min.x && pt.x <= m_max.x && pt.y >= m_min.y &&
         pt.y <= m_max.y && pt.z >= m_min.z && pt.z <= m_max.z;
}

void OdDbExtents::reset() {
  m_min.set(kBig, kBig, kBig);
  m_max.set(-kBig, -kBig, -kBig);
}
