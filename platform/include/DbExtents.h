// Axis-aligned 3D extents. A new box is empty: its minimum is (+1e20, +1e20, +1e20) and its
// maximum (-1e20, -1e20, -1e20), so that the first point added becomes both corners.
#pragma once

#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdaCommon.h"

class OdDbExtents {
 public:
  OdDbExtents();
  OdDbExtents(const OdGePoint3d& min, const OdGePoint3d& max);

  const OdGePoint3d& minPoint() const { return m_min; }
  const OdGePoint3d& maxPoint() const { return m_max; }
  // Sets both corners as given (no reordering); eInvalidExtents if min exceeds max anywhere,
  // in which case nothing changes.
  OdResult set(const OdGePoint3d& min, const OdGePoint3d& max);
  // A box with min > max in any coordinate takes the point as both corners; otherwise each
  // coordinate is widened to take the point in.
  void addPoint(const OdGePoint3d& pt);
  void addPoints(const OdGePoint3dArray& points);
  // Widens to take in another box; an empty box adds nothing.
  void addExt(const OdDbExtents& ext);
  // True when min <= max in every coordinate (so not for the empty box).
  bool isValidExtents() const;
  // Widens every side by the vector's (absolute) components.
  void expandBy(const OdGeVector3d& vect);
  // Replaces the box with the box around its eight transformed corners.
  void transformBy(const OdGeMatrix3d& xfm);
  bool contains(const OdGePoint3d& pt) const;
  // Back to the empty box.
  void reset();

  static const double kBig;  // 1e20

 private:
  OdGePoint3d m_min;
  OdGePoint3d m_max;
};
