// Extents of entities for window selection, kept while the entities do not change.
#include "EntityExtents.h"

#include "DbEntity.h"
#include "Gi/GiBaseContext.h"
#include "Gi/GiExtents.h"
#include "OdError.h"

namespace vqhost_detail {

namespace {

// Asks the entity itself; false for an entity that fails or has no valid extents. An entity
// that answers but reports no extents (a text note adds nothing to a box) is measured by what
// it draws, so that it can still be selected.
bool askEntity(const OdDbEntity* pEnt, OdDbExtents& ext) {
  ext.reset();
  OdResult res = eInvalidExtents;
  try {
    res = pEnt->getGeomExtents(ext);
  } catch (const OdError&) {
    res = eInvalidExtents;  // an entity that fails to report extents is not selectable
  }
  if (res != eOk) return false;
  if (ext.isValidExtents()) return true;
  try {
    OdGiExtentsCollector drawn;
    drawn.draw(pEnt);
    ext = drawn.extents();
  } catch (const OdError&) {
    ext.reset();
  }
  return ext.isValidExtents();
}

bool regeneratesAtEveryDraw(const OdDbEntity* pEnt) {
  OdGiTraitsState traits;
  try {
    return (pEnt->setAttributes(&traits) & OdGiDrawable::kDrawableRegenDraw) != 0;
  } catch (const OdError&) {
    return true;  // nothing known about it: keep nothing
  }
}

}  // namespace

bool ExtentsCache::extents(const OdDbObjectId& id, OdDbExtents& ext) {
  OdDbObjectPtr obj = id.openObject(OdDb::kForRead);
  if (obj.isNull()) return false;
  const bool beingWritten = obj->isWriteEnabled();
  const OdUInt64 modifications = obj->modificationCount();
  auto it = m_entries.find(id.stub());
  if (it != m_entries.end()) {
    if (!beingWritten && it->second.modifications == modifications) {
      markUsed(it->second);
      ext = it->second.ext;
      return it->second.valid;
    }
    m_entries.erase(it);  // out of date
  }
  OdDbEntityPtr ent = OdDbEntity::cast(obj.get());
  if (ent.isNull()) return false;
  const bool valid = askEntity(ent.get(), ext);
  if (beingWritten || regeneratesAtEveryDraw(ent.get())) return valid;
  // An entity whose count moved while it was asked changed itself: keep nothing of it.
  if (obj->modificationCount() != modifications) return valid;
  Entry& entry = m_entries[id.stub()];
  entry.id = id;
  entry.modifications = modifications;
  entry.valid = valid;
  entry.ext = ext;
  entry.search = m_search - 1;  // not used yet by this search
  markUsed(entry);
  return valid;
}

void ExtentsCache::markUsed(Entry& entry) {
  if (entry.search == m_search) return;
  entry.search = m_search;
  ++m_used;
}

void ExtentsCache::beginSearch() {
  ++m_search;
  if (m_search == 0) {  // wrapped: no entry may look used by the new search
    for (auto& e : m_entries) e.second.search = 0;
    m_search = 1;
  }
  m_used = 0;
}

void ExtentsCache::endSearch() {
  if (m_entries.size() <= 2 * m_used + 1024) return;
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (it->second.search != m_search)
      it = m_entries.erase(it);
    else
      ++it;
  }
}

void ExtentsCache::clear() {
  m_entries.clear();
  m_used = 0;
}

ExtentsCache& extentsCache() {
  // Never destroyed, like the host's state: the IDs kept here must not outlive the platform.
  static ExtentsCache* pCache = new ExtentsCache;
  return *pCache;
}

}  // namespace vqhost_detail
