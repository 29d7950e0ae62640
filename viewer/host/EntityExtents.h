// Extents of entities for window selection. Internal to vqhost.
#pragma once

#include <cstddef>
#include <unordered_map>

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

  std::unordered_map<const OdDbStub*, Entry> m_entries;
  unsigned m_search = 0;
  size_t m_used = 0;
};

// The host's one cache (emptied when the host is reset).
ExtentsCache& extentsCache();

}  // namespace vqhost_detail
