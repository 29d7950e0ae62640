// Extents of entities for window selection. Internal to vqhost.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "DbExtents.h"
#include "DbObjectId.h"

namespace vqhost_detail {

// The world extents of entities, kept between selections. An entity's extents are kept with
// its modification count and asked of the entity again once that count has moved. Nothing is
// kept for an entity that is open for write (a change may be under way) or for one that
// regenerates at every draw (kDrawableRegenDraw: its geometry may follow the view, as that of
// the notes does); those are asked every time. Kept extents are thus taken to depend on the
// entity alone, as those of every platform entity do.
class ExtentsCache {
 public:
  // The world extents of an entity. False when it cannot be opened (erased entities do not
  // open), is not an entity, fails to report extents or has none that are valid. An entity that
  // answers without reporting any is measured by what it draws.
  bool extents(const OdDbObjectId& id, OdDbExtents& ext);

  // A search walks a space in its order, mostly the same entities as the search before: the
  // entity met at each position and where it was are kept (only ever prefetched, never read
  // through), so that a search can have the entities ahead on their way while it measures one.
  void prefetch(size_t position, const OdDbObjectId& id) const {
    __builtin_prefetch(id.stub());
    if (position < m_walk.size() && m_walk[position].stub == id.stub())
      __builtin_prefetch(m_walk[position].where);
  }
  // The extents as above, the entity noted as met at that position of the search.
  bool extents(size_t position, const OdDbObjectId& id, OdDbExtents& ext);
  // Ends a walk of `length` positions: what lay beyond is forgotten.
  void endWalk(size_t length) {
    if (m_walk.size() > length) m_walk.resize(length);
    if (m_walk.capacity() > 2 * length + 1024) m_walk.shrink_to_fit();
  }

  // Brackets one selection. At its end, entries that the selection did not use (entities
  // erased since, or of other drawings) are dropped once they outnumber the used ones.
  void beginSearch();
  void endSearch();

  void clear();
  size_t size() const { return m_entries.size(); }

 private:
  struct Entry {
    OdDbObjectId id;  // holds the stub, so that its address names this entity while kept
    OdUInt64 modifications = 0;
    bool valid = false;
    OdDbExtents ext;
    unsigned search = 0;  // the last selection that used the entry
  };
  void markUsed(Entry& entry);
  bool measure(const OdDbObjectId& id, OdDbExtents& ext, const void*& where);

  struct Seen {
    const OdDbStub* stub;
    const void* where;
  };
  std::vector<Seen> m_walk;  // by position in the last search

  std::unordered_map<const OdDbStub*, Entry> m_entries;
  unsigned m_search = 0;
  size_t m_used = 0;
};

// The host's one cache (emptied when the host is reset).
ExtentsCache& extentsCache();

}  // namespace vqhost_detail
