// Window selection by separating axes. The window is a rectangle in the user XY plane; an
// entity's world extents box projects onto that plane as a convex polygon whose edges are
// the projections of the world axes. The two shapes are apart exactly when one of the
// window's axes or one of the polygon's edge normals separates them.
#include "CrossingSelector.h"

#include <algorithm>
#include <cmath>

#include "DbSpatialIndex.h"
#include "EntityExtents.h"
#include "VqHost.h"

namespace vqhost_detail {

namespace {

bool finite(const OdGePoint3d& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

WindowQuery::WindowQuery(const OdGePoint3d& c1, const OdGePoint3d& c2,
                         const OdGeMatrix3d& ucsToWorld, Kind kind)
    : m_kind(kind) {
  if (!finite(c1) || !finite(c2)) {
    m_valid = false;
    return;
  }
  OdGeVector3d ux, uy, uz;
  ucsToWorld.getCoordSystem(m_origin, ux, uy, uz);
  ux.normalize();
  uy.normalize();
  const double x0 = std::min(c1.x, c2.x), x1 = std::max(c1.x, c2.x);
  const double y0 = std::min(c1.y, c2.y), y1 = std::max(c1.y, c2.y);
  m_axes.push_back({ux, x0, x1});
  m_axes.push_back({uy, y0, y1});
  m_planZ = std::fabs(std::fabs(uz.normal().z) - 1.0) < 1e-12;
  const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) m_corners[i] = m_origin + ux * xs[i] + uy * ys[i];
  if (m_kind == kInside) return;  // containment needs only the window's own axes

  // Edge normals of the projected box: each world axis projected into the user plane and
  // turned a quarter turn. Axes parallel to one already present add nothing.
  const OdGeVector3d worldAxes[3] = {OdGeVector3d::kXAxis, OdGeVector3d::kYAxis,
                                     OdGeVector3d::kZAxis};
  for (const OdGeVector3d& e : worldAxes) {
    const double dx = e.dotProduct(ux), dy = e.dotProduct(uy);
    const double len = std::hypot(dx, dy);
    if (len < 1e-12) continue;
    const double nx = -dy / len, ny = dx / len;
    bool duplicate = false;
    for (const Axis& a : m_axes) {
      const double ax = a.world.dotProduct(ux), ay = a.world.dotProduct(uy);
      if (std::fabs(ax * ny - ay * nx) < 1e-12) duplicate = true;
    }
    if (duplicate) continue;
    // The window's interval on (nx, ny): its centre projected, plus the half sizes.
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    const double centre = nx * cx + ny * cy;
    const double half = std::fabs(nx) * hx + std::fabs(ny) * hy;
    m_axes.push_back({ux * nx + uy * ny, centre - half, centre + half});
  }
}

bool WindowQuery::accepts(const OdDbExtents& ext) const {
  if (!m_valid || !ext.isValidExtents()) return false;
  const OdGePoint3d& mn = ext.minPoint();
  const OdGePoint3d& mx = ext.maxPoint();
  const OdGeVector3d centre((mn.x + mx.x) / 2 - m_origin.x, (mn.y + mx.y) / 2 - m_origin.y,
                            (mn.z + mx.z) / 2 - m_origin.z);
  const double hx = (mx.x - mn.x) / 2, hy = (mx.y - mn.y) / 2, hz = (mx.z - mn.z) / 2;
  for (const Axis& a : m_axes) {
    const double c = a.world.dotProduct(centre);
    const double h =
        std::fabs(a.world.x) * hx + std::fabs(a.world.y) * hy + std::fabs(a.world.z) * hz;
    if (m_kind == kInside) {
      if (c - h < a.lo || c + h > a.hi) return false;
    } else if (c + h < a.lo || c - h > a.hi) {
      return false;
    }
  }
  return true;
}

bool WindowQuery::worldFootprint(double& xmin, double& ymin, double& xmax, double& ymax) const {
  if (!m_valid || !m_planZ) return false;
  xmin = xmax = m_corners[0].x;
  ymin = ymax = m_corners[0].y;
  for (const OdGePoint3d& c : m_corners) {
    xmin = std::min(xmin, c.x);
    xmax = std::max(xmax, c.x);
    ymin = std::min(ymin, c.y);
    ymax = std::max(ymax, c.y);
  }
  // Rounding of the corners' transformation: a box that touches the window still counts.
  const double slack = 1e-9 * std::max({1.0, std::fabs(xmin), std::fabs(xmax), std::fabs(ymin),
                                        std::fabs(ymax), xmax - xmin, ymax - ymin});
  xmin -= slack;
  ymin -= slack;
  xmax += slack;
  ymax += slack;
  return true;
}

std::vector<OdDbObjectId> entitiesOfSpace(OdDbDatabase* pDb, const OdDbObjectId& spaceId) {
  std::vector<OdDbObjectId> result;
  if (!pDb || spaceId.isNull()) return result;
  const OdArray<OdDbObjectId> ids = pDb->entityIds(spaceId);
  result.reserve(ids.size());
  for (const OdDbObjectId& id : ids) {
    if (!id.isErased()) result.push_back(id);
  }
  return result;
}

std::vector<OdDbObjectId> selectInWindow(OdDbDatabase* pDb, const OdDbObjectId& spaceId,
                                         const WindowQuery& query) {
  std::vector<OdDbObjectId> result;
  if (!pDb || spaceId.isNull() || !query.isValid()) return result;
  ExtentsCache& cache = extentsCache();
  cache.beginSearch();
  OdDbExtents ext;
  OdDbIndexBox box;
  if (query.worldFootprint(box.xmin, box.ymin, box.xmax, box.ymax)) {
    // The candidates from the spatial index, with the extents it keeps for those that do not
    // follow the view (their own extents, measured again after every change); the others are
    // padded for the view the notes measure pixels in, and asked now.
    std::vector<OdDbIndexHit> hits;
    OdDbSpatialIndex::query(pDb, spaceId, box, vqHostGetView().unitsPerPixel, hits, false);
    for (const OdDbIndexHit& h : hits) {
      if (h.hasExtents && !h.followsView) {
        if (query.accepts(h.extents)) result.push_back(h.id);
      } else if (cache.extents(h.id, ext) && query.accepts(ext)) {
        result.push_back(h.id);
      }
    }
    cache.endSearch();
    return result;
  }
  const OdArray<OdDbObjectId> ids = pDb->entityIds(spaceId);
  for (unsigned i = 0; i < ids.size(); ++i) {
    OdDbObjectId::prefetchAhead(ids.getPtr(), ids.size(), i);
    // Erased entities do not open, so they have no extents here.
    if (cache.extents(ids[i], ext) && query.accepts(ext)) result.push_back(ids[i]);
  }
  cache.endSearch();
  return result;
}

}  // namespace vqhost_detail
