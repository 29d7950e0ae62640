// Window selection: which entities of a space lie inside or cross a window given in user
// coordinates. Internal to vqhost.
#pragma once

#include <vector>

#include "DbDatabase.h"
#include "DbExtents.h"
#include "DbObjectId.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint3d.h"

namespace vqhost_detail {

// A window in the XY plane of a user coordinate system, tested against world extents. The
// extents box is projected onto that plane along the system's Z axis; heights are ignored.
class WindowQuery {
 public:
  enum Kind { kCrossing, kInside };
  WindowQuery(const OdGePoint3d& cornerUcs1, const OdGePoint3d& cornerUcs2,
              const OdGeMatrix3d& ucsToWorld, Kind kind);

  // False for corners that are not finite numbers.
  bool isValid() const { return m_valid; }
  // Crossing: the projected box and the window share at least a point (touching counts).
  // Inside: the projected box lies wholly within the window.
  bool accepts(const OdDbExtents& worldExtents) const;
  // The box in the world XY plane that every accepted extents box meets, when there is one:
  // false when the user Z axis is not the world Z axis (the projection then takes in boxes at
  // any XY position, by their height).
  bool worldFootprint(double& xmin, double& ymin, double& xmax, double& ymax) const;

 private:
  struct Axis {
    OdGeVector3d world;  // the axis as a world vector: projections are world.dot(p - origin)
    double lo, hi;       // the window's interval on it
  };
  bool m_valid = true;
  OdGePoint3d m_corners[4];  // the window's corners in world terms
  bool m_planZ = false;      // the user Z axis is the world Z axis (either way)
  Kind m_kind;
  OdGePoint3d m_origin;
  std::vector<Axis> m_axes;  // the first two are the UCS X and Y axes
};

// The entities of a space, in the space's order (erased ones excluded).
std::vector<OdDbObjectId> entitiesOfSpace(OdDbDatabase* pDb, const OdDbObjectId& spaceId);
// The entities of a space whose extents the query accepts, in the space's order. Entities
// without valid extents are never selected by a window. The candidates come from the
// database's spatial index when the window has a footprint in the world plane.
std::vector<OdDbObjectId> selectInWindow(OdDbDatabase* pDb, const OdDbObjectId& spaceId,
                                         const WindowQuery& query);

}  // namespace vqhost_detail
