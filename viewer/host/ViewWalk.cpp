// The walk of a frame: what of a space a view draws, from the database's spatial index.
#include <cmath>
#include <unordered_set>

#include "DbEntity.h"
#include "DbSpatialIndex.h"
#include "OdError.h"
#include "VqHost.h"

namespace {

// Whether the view looks along the world Z axis, so that its picture is a box of the XY plane.
bool isPlan(const OdGiViewParams& view) {
  const OdGeVector3d& d = view.viewDirection;
  const double len = d.length();
  // The tolerance scales with the length, so the direction need not be normalised. Views from
  // above and from below both pass; a zero direction does not.
  return len > 0 && std::fabs(d.x) <= 1e-12 * len && std::fabs(d.y) <= 1e-12 * len;
}

// What makes two dots interchangeable: the same pixel and the same layer and colour. Two colours
// in one pixel therefore keep a dot each.
struct DotKey {
  long long px, py;
  OdDbStub* layer;
  OdUInt16 color;
  bool hasTrue;
  OdUInt32 rgb;
  bool operator==(const DotKey& o) const {
    return px == o.px && py == o.py && layer == o.layer && color == o.color &&
           hasTrue == o.hasTrue && rgb == o.rgb;
  }
};
struct DotKeyHash {
  size_t operator()(const DotKey& k) const {
    size_t h = std::hash<long long>()(k.px) * 1000003u ^ std::hash<long long>()(k.py);
    h = h * 31 + std::hash<const void*>()(k.layer);
    // The true colour is mixed in only when present; the walk sets rgb to 0 otherwise, so equal
    // keys hash alike.
    return h * 31 + k.color + (k.hasTrue ? k.rgb : 0);
  }
};

}  // namespace

// Returns the entities to draw, in the order the index reports them. Small ones may be marked as
// dots, and those repeating a dot already listed are left out, so the result can be shorter than
// the hits.
std::vector<VqViewItem> vqHostEntitiesInView(OdDbDatabase* pDb, const OdDbObjectId& spaceId,
                                             const OdGiViewParams& view,
                                             const VqViewWalkOptions& options) {
  std::vector<VqViewItem> items;
  if (!pDb || spaceId.isNull()) return items;
  const double upp = view.unitsPerPixel;
  // Without culling, a plan view or a usable zoom there is no box to query, so the whole space is
  // returned undotted. Writing !(upp > 0) also catches NaN.
  if (!options.cull || !isPlan(view) || !(upp > 0) || !std::isfinite(upp)) {
    for (const OdDbObjectId& id : pDb->entityIds(spaceId)) items.push_back({id, false, {}});
    return items;
  }
  // The view's box in the world plane, with the margin.
  const double m = options.marginPx;
  OdDbIndexBox box;
  const OdGePoint3d a = view.pixelToWorld(-m, -m);
  const OdGePoint3d b = view.pixelToWorld(view.widthPx + m, view.heightPx + m);
  // The two pixel corners need not map to the low and high world corners, so the coordinates are
  // sorted here.
  box.xmin = std::min(a.x, b.x);
  box.xmax = std::max(a.x, b.x);
  box.ymin = std::min(a.y, b.y);
  box.ymax = std::max(a.y, b.y);
  std::vector<OdDbIndexHit> hits;
  OdDbSpatialIndex::query(pDb, spaceId, box, upp, hits);
  items.reserve(hits.size());
  // A quarter of a pixel in drawing units. At 0.5 units per pixel it is 0.125: an entity of 0.1 by
  // 0.05 can become a dot, one of 0.2 by 0.05 cannot.
  const double tiny = upp / 4;
  std::unordered_set<DotKey, DotKeyHash> dots;
  for (const OdDbIndexHit& h : hits) {
    VqViewItem item{h.id, false, {}};
    if (options.levelOfDetail && h.hasExtents && !h.followsView) {
      const OdGePoint3d lo = h.extents.minPoint(), hi = h.extents.maxPoint();
      const double ew = hi.x - lo.x, eh = hi.y - lo.y;
      // A point (no size at all) keeps its own look: it is cheap, and never larger.
      if (ew <= tiny && eh <= tiny && (ew > 0 || eh > 0)) {
        const OdGePoint3d c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
        const OdGePoint2d px = view.worldToPixel(c);
        // Floor rather than a plain cast, because the margin lets in negative pixels: -0.3 belongs
        // to pixel -1, but a cast would merge it with pixel 0.
        DotKey key{static_cast<long long>(std::floor(px.x)),
                   static_cast<long long>(std::floor(px.y)),
                   nullptr,
                   7,
                   false,
                   0};
        // The smart pointer keeps the object open while pEnt is used. If no entity comes back, the
        // item is listed as an ordinary one.
        OdDbObjectPtr obj = h.id.openObject(OdDb::kForRead);
        const OdDbEntity* pEnt = obj.isNull() ? nullptr : dynamic_cast<OdDbEntity*>(obj.get());
        if (pEnt) {
          OdGiTraitsState traits;
          // An OdError here does not drop the entity; the traits as they stand then decide its
          // key.
          try {
            pEnt->setAttributes(&traits);
          } catch (const OdError&) {
          }
          key.layer = traits.layer();
          key.color = traits.color();
          key.hasTrue = traits.hasTrueColor();
          key.rgb = key.hasTrue ? traits.trueColor() : 0;
          if (!dots.insert(key).second) continue;  // one dot of this look in this pixel
          item.dot = true;
          // Moved to the pixel's middle, so 12.3 becomes 12.5, while the height stays that of the
          // entity's centre.
          item.dotAt = view.pixelToWorld(std::floor(px.x) + 0.5, std::floor(px.y) + 0.5);
          item.dotAt.z = c.z;
        }
      }
    }
    items.push_back(item);
  }
  return items;
}

// Draws a filled square one pixel wide in the XY plane around the point, then puts the caller's
// traits back. At 0.5 units per pixel, h is 0.25 and the side 0.5. A null entity is drawn with the
// reset traits.
void vqHostDrawDot(OdGiBaseContext& ctx, const OdDbEntity* pEnt, const OdGePoint3d& at) {
  const OdGiTraitsData saved = ctx.traits().data();
  ctx.traits().reset();
  try {
    if (pEnt) pEnt->setAttributes(&ctx.traits());
  } catch (const OdError&) {
  }
  // Set after setAttributes, so that the entity's own fill setting cannot replace it.
  ctx.traits().setFillType(kOdGiFillAlways);
  const double h = ctx.view().unitsPerPixel / 2;
  const OdGePoint3d square[4] = {at + OdGeVector3d(-h, -h, 0), at + OdGeVector3d(h, -h, 0),
                                 at + OdGeVector3d(h, h, 0), at + OdGeVector3d(-h, h, 0)};
  ctx.polygon(4, square);
  ctx.traits().setData(saved);
}
