// The spatial index of a database: per block, a packed tree of extents boxes in Hilbert order
// of their centres, plus the entries measured since the tree was built (the loose ones, looked
// at one by one), rebuilt once they grow past a quarter of the tree.
//
// Each entity has one current entry; its stub knows where (m_indexSlot). An entity measured
// again gets a new loose entry and its old one is marked superseded, so that the tree never
// changes between builds. An erased entity keeps its entry, not live, so that its place in the
// block's order is known when it comes back. Entries carry that order; query results are put
// back in it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "DbBlockReference.h"
#include "DbInternal.h"
#include "DbPolyline.h"
#include "DbSpatialIndex.h"
#include "Gi/GiExtents.h"
#include "OdError.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr size_t kFanout = 16;

enum EntryFlags : OdUInt8 {
  kLive = 1,       // the entity's current entry, entity not erased
  kFollows = 2,    // regenerates at every draw: padded by its growth per unit per pixel
  kNoExtents = 4,  // nothing measurable: meets every query
  kBlockRef = 8,   // a block reference (measured again when its block changes)
};

struct Entry {
  double x0, y0, x1, y1;
  OdDbStub* stub;
  OdUInt32 order;  // place in the block's list
  float pad;       // kFollows: growth of the extents in pixels per side
  float width;     // half the widest width of a polyline: what its strokes add to the box
  OdUInt8 flags;
};

struct Node {
  double x0, y0, x1, y1;  // widths included
  float pad;  // the largest pad of the entries under it that follow the view; -1 when none
};

OdDbIndexViewHooks g_hooks;
bool g_notify = true;

// Padding of an entity that follows the view at a zoom: its measured growth, a quarter more,
// and two pixels.
inline double padAt(float pad, double unitsPerPixel) {
  return pad < 0 ? 0.0 : (1.25 * pad + 2.0) * unitsPerPixel;
}

inline bool meets(double x0, double y0, double x1, double y1, double pad, const OdDbIndexBox& b) {
  return x0 - pad <= b.xmax && x1 + pad >= b.xmin && y0 - pad <= b.ymax && y1 + pad >= b.ymin;
}

// Position along a Hilbert curve over a 65536 x 65536 grid.
OdUInt64 hilbert(OdUInt32 x, OdUInt32 y) {
  OdUInt64 d = 0;
  for (OdUInt32 s = 1u << 15; s > 0; s >>= 1) {
    const OdUInt32 rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += OdUInt64(s) * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = s - 1 - x;
        y = s - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

bool drawnExtents(const OdDbEntity* pEnt, const OdGiViewParams& view, OdDbExtents& ext) {
  ext.reset();
  try {
    OdDbExtents geom;
    if (pEnt->getGeomExtents(geom) == eOk && geom.isValidExtents()) ext.addExt(geom);
    OdGiExtentsCollector drawn(view);
    drawn.draw(pEnt);
    if (drawn.extents().isValidExtents()) ext.addExt(drawn.extents());
  } catch (...) {
    ext.reset();
  }
  return ext.isValidExtents();
}

bool finite(const OdDbExtents& e) {
  const OdGePoint3d &a = e.minPoint(), &b = e.maxPoint();
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
}

}  // namespace

// One block's tree.
struct OdDbBlockIndex {
  OdDbStub* block = nullptr;
  std::vector<Entry> entries;  // [0, treeCount) in the tree, the rest loose
  size_t treeCount = 0;
  std::vector<std::vector<Node>> levels;  // levels[0] over the entries, the last one the root
  size_t superseded = 0;
  OdUInt32 nextOrder = 0;
  // Block references of this block and the block each shows.
  std::unordered_map<OdDbStub*, OdDbStub*> refs;
};

class OdDbIndexImpl {
 public:
  explicit OdDbIndexImpl(OdDbDatabase* pDb) : m_pDb(pDb) {}
  ~OdDbIndexImpl() {
    for (auto& b : m_blocks)
      for (Entry& e : b.second.entries) e.stub->m_indexSlot = OdDbStub::kNoSlot;
    for (OdDbStub* s : m_dirty) s->m_indexDirty = false;
  }

  void touched(OdDbStub* pStub) {
    pStub->m_indexDirty = true;
    m_dirty.push_back(pStub);
  }

  OdDbBlockIndex* blockIndex(const OdDbObjectId& blockId, bool build);
  void refresh();
  void query(OdDbBlockIndex& bi, const OdDbIndexBox& box, double upp, bool widths,
             std::vector<OdDbIndexHit>& hits);
  OdDbIndexStats stats() const;
  void touchFollowers() {
    for (auto& b : m_blocks)
      for (size_t i = 0; i < b.second.entries.size(); ++i) {
        const Entry& e = b.second.entries[i];
        if ((e.flags & kFollows) && (e.flags & kLive) && e.stub->m_indexSlot == i &&
            !e.stub->m_indexDirty)
          touched(e.stub);
      }
  }
  void rebuild(OdDbBlockIndex& bi);

 private:
  bool measure(OdDbStub* pStub, Entry& e, OdDbStub** pRefBlock);
  // Measures an entity of a built block again (or marks it erased).
  void remeasure(OdDbBlockIndex& bi, OdDbStub* pStub);
  OdDbIndexHit hitOf(const Entry& e, double upp) const;

  OdDbDatabase* m_pDb;
  std::unordered_map<OdDbStub*, OdDbBlockIndex> m_blocks;
  std::vector<OdDbStub*> m_dirty;
  size_t m_builds = 0;
  size_t m_measured = 0;
};

// The indexes by database. Looked up only while some database has one; the last one found
// is kept, as changes come in runs on one drawing.
int g_odLiveIndexes = 0;
namespace {
std::unordered_map<const OdDbDatabase*, OdDbIndexImpl*>& indexes() {
  static auto* pMap = new std::unordered_map<const OdDbDatabase*, OdDbIndexImpl*>;
  return *pMap;
}
const OdDbDatabase* g_lastDb = nullptr;
OdDbIndexImpl* g_lastIndex = nullptr;
}  // namespace

OdDbIndexImpl* OdDbDatabaseAccess::index(const OdDbDatabase* pDb) {
  if (!g_odLiveIndexes || !pDb) return nullptr;
  if (pDb == g_lastDb) return g_lastIndex;
  auto it = indexes().find(pDb);
  if (it == indexes().end()) return nullptr;
  g_lastDb = pDb;
  g_lastIndex = it->second;
  return it->second;
}

void odIndexTouchedSlow(OdDbStub* pStub) {
  OdDbIndexImpl* pIndex = OdDbDatabaseAccess::index(pStub->m_pDb);
  if (pIndex && g_notify) pIndex->touched(pStub);
}

void OdDbDatabaseAccess::dropIndex(OdDbDatabase* pDb) {
  if (!g_odLiveIndexes) return;
  auto it = indexes().find(pDb);
  if (it == indexes().end()) return;
  delete it->second;
  indexes().erase(it);
  --g_odLiveIndexes;
  g_lastDb = nullptr;
  g_lastIndex = nullptr;
}

bool OdDbIndexImpl::measure(OdDbStub* pStub, Entry& e, OdDbStub** pRefBlock) {
  ++m_measured;
  e.stub = pStub;
  e.pad = -1;
  e.width = 0;
  e.flags = kLive;
  e.x0 = e.y0 = -kInf;
  e.x1 = e.y1 = kInf;
  *pRefBlock = nullptr;
  OdDbObjectPtr obj = OdDbObjectId(pStub).openObject(OdDb::kForRead);
  OdDbEntity* pEnt = obj.isNull() ? nullptr : dynamic_cast<OdDbEntity*>(obj.get());
  if (!pEnt) return false;
  if (const OdDbBlockReference* pRef = dynamic_cast<const OdDbBlockReference*>(pEnt)) {
    e.flags |= kBlockRef;
    try {
      *pRefBlock = pRef->blockTableRecord().stub();
    } catch (...) {
    }
  }
  bool follows = true;
  try {
    OdGiTraitsState traits;
    follows = (pEnt->setAttributes(&traits) & OdGiDrawable::kDrawableRegenDraw) != 0;
  } catch (...) {
  }
  OdDbExtents ext;
  if (!follows) {
    OdResult res = eInvalidExtents;
    try {
      res = pEnt->getGeomExtents(ext);
      if (res == eOk && !ext.isValidExtents()) {
        OdGiExtentsCollector drawn;
        drawn.draw(pEnt);
        ext = drawn.extents();
      }
      // Polyline extents leave the widths out; what is drawn has them.
      if (const OdDbPolyline* pPl = dynamic_cast<const OdDbPolyline*>(pEnt)) {
        double w = std::fabs(pPl->getConstantWidth());
        for (unsigned i = 0; i < pPl->numVerts(); ++i) {
          double s = 0, t = 0;
          pPl->getWidthsAt(i, s, t);
          w = std::max(w, std::max(std::fabs(s), std::fabs(t)));
        }
        e.width = static_cast<float>(w / 2);
        if (static_cast<double>(e.width) < w / 2) e.width = std::nextafter(e.width, kInf);
      }
    } catch (...) {
      res = eInvalidExtents;
    }
    if (res != eOk || !ext.isValidExtents() || !finite(ext)) {
      e.flags |= kNoExtents;
      return true;
    }
    e.x0 = ext.minPoint().x;
    e.y0 = ext.minPoint().y;
    e.x1 = ext.maxPoint().x;
    e.y1 = ext.maxPoint().y;
    return true;
  }
  // Follows the view: measured at the view in force and at twice its units per pixel.
  e.flags |= kFollows;
  OdGiViewParams v1;
  if (!g_hooks.getView || !g_hooks.setView || !g_hooks.getView(v1) || !(v1.unitsPerPixel > 0)) {
    e.flags |= kNoExtents;
    return true;
  }
  OdGiViewParams v2 = v1;
  v2.unitsPerPixel = 2 * v1.unitsPerPixel;
  OdDbExtents e1, e2;
  const bool ok1 = drawnExtents(pEnt, v1, e1);
  g_hooks.setView(v2);
  const bool ok2 = drawnExtents(pEnt, v2, e2);
  g_hooks.setView(v1);
  if (!ok1 || !ok2 || !finite(e1) || !finite(e2)) {
    e.flags |= kNoExtents;
    return true;
  }
  // Each side as a + b * unitsPerPixel: the anchor box is a, the pad the outward part of b.
  const double u = v1.unitsPerPixel;
  const double lo[2] = {e1.minPoint().x, e1.minPoint().y},
               lo2[2] = {e2.minPoint().x, e2.minPoint().y};
  const double hi[2] = {e1.maxPoint().x, e1.maxPoint().y},
               hi2[2] = {e2.maxPoint().x, e2.maxPoint().y};
  double a[2], c[2], pad = 0;
  for (int k = 0; k < 2; ++k) {
    const double b = (lo2[k] - lo[k]) / u, d = (hi2[k] - hi[k]) / u;
    a[k] = lo[k] - b * u;
    c[k] = hi[k] - d * u;
    pad = std::max(pad, std::max(-b, d));
    if (a[k] > c[k]) std::swap(a[k], c[k]);
  }
  e.x0 = a[0];
  e.y0 = a[1];
  e.x1 = c[0];
  e.y1 = c[1];
  e.pad = static_cast<float>(pad);
  if (static_cast<double>(e.pad) < pad) e.pad = std::nextafter(e.pad, kInf);  // never less
  return true;
}

OdDbBlockIndex* OdDbIndexImpl::blockIndex(const OdDbObjectId& blockId, bool build) {
  OdDbStub* key = blockId.stub();
  auto it = m_blocks.find(key);
  if (it != m_blocks.end()) return &it->second;
  if (!build) return nullptr;
  const OdDbBlockTableRecord* pBlock = OdDbDatabaseAccess::blockRecord(blockId);
  if (!pBlock || blockId.database() != m_pDb) return nullptr;
  OdDbBlockIndex& bi = m_blocks[key];
  bi.block = key;
  const std::vector<OdDbObjectId>& ids = OdDbDatabaseAccess::blockEntities(pBlock);
  bi.entries.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    OdDbObjectId::prefetchAhead(ids.data(), ids.size(), i);
    OdDbStub* pStub = ids[i].stub();
    Entry e;
    OdDbStub* refBlock = nullptr;
    if (pStub->m_objectErased) {
      e = Entry{0, 0, 0, 0, pStub, 0, -1, 0, 0};
    } else {
      measure(pStub, e, &refBlock);
    }
    e.order = static_cast<OdUInt32>(i);
    pStub->m_indexSlot = static_cast<OdUInt32>(bi.entries.size());
    bi.entries.push_back(e);
    if (refBlock) bi.refs[pStub] = refBlock;
    // Open for write while the tree is made: it may change without a further word.
    if (pStub->m_pObject && pStub->m_pObject->isWriteEnabled() && !pStub->m_indexDirty)
      touched(pStub);
  }
  bi.nextOrder = static_cast<OdUInt32>(ids.size());
  rebuild(bi);
  return &bi;
}

void OdDbIndexImpl::rebuild(OdDbBlockIndex& bi) {
  ++m_builds;
  // Only each entity's current entry stays.
  std::vector<Entry>& all = bi.entries;
  size_t n = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].stub->m_indexSlot == i) all[n++] = all[i];
  all.resize(n);
  // Hilbert order of the centres over the bounds of the finite ones.
  double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
  for (const Entry& e : all) {
    if (!(e.flags & kLive) || (e.flags & kNoExtents)) continue;
    const double cx = (e.x0 + e.x1) / 2, cy = (e.y0 + e.y1) / 2;
    x0 = std::min(x0, cx);
    y0 = std::min(y0, cy);
    x1 = std::max(x1, cx);
    y1 = std::max(y1, cy);
  }
  const double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0.0, sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0.0;
  std::vector<std::pair<OdUInt64, OdUInt32>> keys(n);
  for (size_t i = 0; i < n; ++i) {
    const Entry& e = all[i];
    OdUInt64 k = 0;
    if ((e.flags & kLive) && !(e.flags & kNoExtents)) {
      const double cx = ((e.x0 + e.x1) / 2 - x0) * sx, cy = ((e.y0 + e.y1) / 2 - y0) * sy;
      k = hilbert(static_cast<OdUInt32>(std::clamp(cx, 0.0, 65535.0)),
                  static_cast<OdUInt32>(std::clamp(cy, 0.0, 65535.0)));
    }
    keys[i] = {k, static_cast<OdUInt32>(i)};
  }
  std::sort(keys.begin(), keys.end());
  std::vector<Entry> sorted(n);
  for (size_t i = 0; i < n; ++i) {
    sorted[i] = all[keys[i].second];
    sorted[i].stub->m_indexSlot = static_cast<OdUInt32>(i);
  }
  all.swap(sorted);
  bi.treeCount = n;
  bi.superseded = 0;
  // The levels: boxes of the live entries under each node.
  bi.levels.clear();
  std::vector<Node> level((n + kFanout - 1) / kFanout);
  for (size_t j = 0; j < level.size(); ++j) {
    Node nd{kInf, kInf, -kInf, -kInf, -1};
    for (size_t i = j * kFanout; i < std::min(n, (j + 1) * kFanout); ++i) {
      const Entry& e = all[i];
      if (!(e.flags & kLive)) continue;
      nd.x0 = std::min(nd.x0, e.x0 - e.width);
      nd.y0 = std::min(nd.y0, e.y0 - e.width);
      nd.x1 = std::max(nd.x1, e.x1 + e.width);
      nd.y1 = std::max(nd.y1, e.y1 + e.width);
      if (e.flags & kFollows) nd.pad = std::max(nd.pad, e.pad);
    }
    level[j] = nd;
  }
  bi.levels.push_back(std::move(level));
  while (bi.levels.back().size() > 1) {
    const std::vector<Node>& below = bi.levels.back();
    std::vector<Node> up((below.size() + kFanout - 1) / kFanout);
    for (size_t j = 0; j < up.size(); ++j) {
      Node nd{kInf, kInf, -kInf, -kInf, -1};
      for (size_t i = j * kFanout; i < std::min(below.size(), (j + 1) * kFanout); ++i) {
        const Node& c = below[i];
        nd.x0 = std::min(nd.x0, c.x0);
        nd.y0 = std::min(nd.y0, c.y0);
        nd.x1 = std::max(nd.x1, c.x1);
        nd.y1 = std::max(nd.y1, c.y1);
        nd.pad = std::max(nd.pad, c.pad);
      }
      up[j] = nd;
    }
    bi.levels.push_back(std::move(up));
  }
}

void OdDbIndexImpl::remeasure(OdDbBlockIndex& bi, OdDbStub* pStub) {
  Entry e{};
  OdUInt32 order;
  const OdUInt32 slot = pStub->m_indexSlot;
  if (slot != OdDbStub::kNoSlot && slot < bi.entries.size() && bi.entries[slot].stub == pStub) {
    order = bi.entries[slot].order;
    if (pStub->m_objectErased) {
      bi.entries[slot].flags &= static_cast<OdUInt8>(~kLive);
      bi.refs.erase(pStub);
      return;
    }
    bi.entries[slot].flags &= static_cast<OdUInt8>(~kLive);
    ++bi.superseded;
  } else {
    order = bi.nextOrder++;
    if (pStub->m_objectErased) {
      e = Entry{0, 0, 0, 0, pStub, order, -1, 0, 0};
      pStub->m_indexSlot = static_cast<OdUInt32>(bi.entries.size());
      bi.entries.push_back(e);
      return;
    }
  }
  OdDbStub* refBlock = nullptr;
  measure(pStub, e, &refBlock);
  e.order = order;
  pStub->m_indexSlot = static_cast<OdUInt32>(bi.entries.size());
  bi.entries.push_back(e);
  if (refBlock)
    bi.refs[pStub] = refBlock;
  else
    bi.refs.erase(pStub);
}

void OdDbIndexImpl::refresh() {
  if (m_dirty.empty()) return;
  std::vector<OdDbStub*> dirty;
  dirty.swap(m_dirty);
  std::unordered_set<OdDbStub*> edited;  // blocks whose contents changed
  std::vector<OdDbStub*> stillOpen;
  for (OdDbStub* pStub : dirty) {
    pStub->m_indexDirty = false;
    OdDbObject* pObj = pStub->m_pDb ? pStub->m_pObject : nullptr;
    OdDbEntity* pEnt = dynamic_cast<OdDbEntity*>(pObj);
    if (!pEnt) continue;
    OdDbStub* owner = pEnt->ownerId().stub();
    edited.insert(owner);
    auto it = m_blocks.find(owner);
    if (it != m_blocks.end()) remeasure(it->second, pStub);
    if (pObj->isWriteEnabled()) stillOpen.push_back(pStub);  // may change again unannounced
  }
  // References show the blocks they name: a change in a block definition measures every
  // block reference again (blocks nest, and the chain may pass through blocks without a
  // tree; edits of definitions are rare).
  bool definitionEdited = false;
  for (OdDbStub* b : edited)
    if (b != m_pDb->getModelSpaceId().stub() && b != m_pDb->getPaperSpaceId().stub())
      definitionEdited = true;
  if (definitionEdited)
    for (auto& entry : m_blocks) {
      OdDbBlockIndex& bi = entry.second;
      std::vector<OdDbStub*> refs;
      refs.reserve(bi.refs.size());
      for (const auto& r : bi.refs) refs.push_back(r.first);
      for (OdDbStub* s : refs) remeasure(bi, s);
    }
  for (OdDbStub* pStub : stillOpen) touched(pStub);
  for (auto& entry : m_blocks) {
    OdDbBlockIndex& bi = entry.second;
    const size_t loose = bi.entries.size() - bi.treeCount;
    if (loose > 256 + bi.treeCount / 4) rebuild(bi);
  }
}

OdDbIndexHit OdDbIndexImpl::hitOf(const Entry& e, double upp) const {
  OdDbIndexHit h;
  h.id = OdDbObjectId(e.stub);
  h.followsView = (e.flags & kFollows) != 0;
  h.hasExtents = !(e.flags & kNoExtents);
  if (h.hasExtents) {
    const double p = (e.flags & kFollows) ? padAt(e.pad, upp) : 0.0;
    h.extents.set(OdGePoint3d(e.x0 - p, e.y0 - p, 0), OdGePoint3d(e.x1 + p, e.y1 + p, 0));
  }
  return h;
}

void OdDbIndexImpl::query(OdDbBlockIndex& bi, const OdDbIndexBox& box, double upp, bool widths,
                          std::vector<OdDbIndexHit>& hits) {
  std::vector<OdUInt32> found;
  auto test = [&](size_t i) {
    const Entry& e = bi.entries[i];
    if (!(e.flags & kLive)) return;
    if ((e.flags & kNoExtents) ||
        meets(e.x0, e.y0, e.x1, e.y1,
              (e.flags & kFollows) ? padAt(e.pad, upp) : (widths ? e.width : 0.0), box))
      found.push_back(static_cast<OdUInt32>(i));
  };
  if (bi.treeCount > 0) {
    // Depth first from the root: (level, node).
    std::vector<std::pair<size_t, size_t>> stack;
    const size_t top = bi.levels.size() - 1;
    for (size_t j = 0; j < bi.levels[top].size(); ++j) stack.emplace_back(top, j);
    while (!stack.empty()) {
      const auto [lv, j] = stack.back();
      stack.pop_back();
      const Node& nd = bi.levels[lv][j];
      if (!meets(nd.x0, nd.y0, nd.x1, nd.y1, padAt(nd.pad, upp), box)) continue;
      if (lv == 0) {
        for (size_t i = j * kFanout; i < std::min(bi.treeCount, (j + 1) * kFanout); ++i) test(i);
      } else {
        const size_t below = bi.levels[lv - 1].size();
        for (size_t c = j * kFanout; c < std::min(below, (j + 1) * kFanout); ++c)
          stack.emplace_back(lv - 1, c);
      }
    }
  }
  for (size_t i = bi.treeCount; i < bi.entries.size(); ++i) test(i);
  std::sort(found.begin(), found.end(),
            [&bi](OdUInt32 a, OdUInt32 b) { return bi.entries[a].order < bi.entries[b].order; });
  hits.reserve(hits.size() + found.size());
  for (OdUInt32 i : found) hits.push_back(hitOf(bi.entries[i], upp));
}

OdDbIndexStats OdDbIndexImpl::stats() const {
  OdDbIndexStats s;
  s.blocks = m_blocks.size();
  s.builds = m_builds;
  s.measured = m_measured;
  for (const auto& entry : m_blocks) {
    const OdDbBlockIndex& bi = entry.second;
    s.loose += bi.entries.size() - bi.treeCount;
    for (const Entry& e : bi.entries) s.entries += (e.flags & kLive) ? 1 : 0;
  }
  return s;
}

// ---- the public face ----------------------------------------------------------------------

namespace {
OdDbIndexImpl* indexOf(OdDbDatabase* pDb) {
  if (OdDbIndexImpl* p = OdDbDatabaseAccess::index(pDb)) return p;
  OdDbIndexImpl* p = new OdDbIndexImpl(pDb);
  indexes()[pDb] = p;
  ++g_odLiveIndexes;
  return p;
}
}  // namespace

void OdDbSpatialIndex::query(OdDbDatabase* pDb, const OdDbObjectId& blockId,
                             const OdDbIndexBox& box, double unitsPerPixel,
                             std::vector<OdDbIndexHit>& hits, bool withWidths) {
  if (!pDb || blockId.isNull()) return;
  OdDbIndexImpl* pIndex = indexOf(pDb);
  pIndex->refresh();
  OdDbBlockIndex* pBlock = pIndex->blockIndex(blockId, true);
  if (pBlock) pIndex->query(*pBlock, box, unitsPerPixel, withWidths, hits);
}

std::vector<OdDbObjectId> OdDbSpatialIndex::query(OdDbDatabase* pDb, const OdDbObjectId& blockId,
                                                  const OdDbIndexBox& box, double unitsPerPixel,
                                                  bool withWidths) {
  std::vector<OdDbIndexHit> hits;
  query(pDb, blockId, box, unitsPerPixel, hits, withWidths);
  std::vector<OdDbObjectId> ids;
  ids.reserve(hits.size());
  for (const OdDbIndexHit& h : hits) ids.push_back(h.id);
  return ids;
}

OdDbExtents OdDbSpatialIndex::blockExtents(OdDbDatabase* pDb, const OdDbObjectId& blockId,
                                           double unitsPerPixel) {
  OdDbExtents all;
  OdDbIndexBox everything{-kInf, -kInf, kInf, kInf};
  std::vector<OdDbIndexHit> hits;
  query(pDb, blockId, everything, unitsPerPixel, hits);
  for (const OdDbIndexHit& h : hits)
    if (h.hasExtents) all.addExt(h.extents);
  return all;
}

void OdDbSpatialIndex::build(OdDbDatabase* pDb, const OdDbObjectId& blockId) {
  if (!pDb || blockId.isNull()) return;
  OdDbIndexImpl* pIndex = indexOf(pDb);
  pIndex->refresh();
  pIndex->blockIndex(blockId, true);
}

void OdDbSpatialIndex::setViewHooks(const OdDbIndexViewHooks& hooks) {
  g_hooks = hooks;
}

void OdDbSpatialIndex::viewDependenciesChanged(OdDbDatabase* pDb) {
  if (!g_odLiveIndexes) return;
  if (pDb) {
    if (OdDbIndexImpl* p = OdDbDatabaseAccess::index(pDb)) p->touchFollowers();
    return;
  }
  for (auto& entry : indexes()) entry.second->touchFollowers();
}

OdDbIndexViewHooks OdDbSpatialIndex::viewHooks() {
  return g_hooks;
}

OdDbIndexStats OdDbSpatialIndex::stats(const OdDbDatabase* pDb) {
  const OdDbIndexImpl* p = OdDbDatabaseAccess::index(pDb);
  return p ? p->stats() : OdDbIndexStats();
}

void OdDbSpatialIndex::setNotificationsEnabledForTests(bool enabled) {
  g_notify = enabled;
}
