// Extents of entities for window selection.
#include "EntityExtents.h"

#include "DbEntity.h"
#include "OdError.h"

namespace vqhost_detail {

bool entityExtents(const OdDbObjectId& id, OdDbExtents& ext) {
  OdDbObjectPtr obj = id.openObject(OdDb::kForRead);
  if (obj.isNull()) return false;
  OdDbEntityPtr ent = OdDbEntity::cast(obj.get());
  if (ent.isNull()) return false;
  ext.reset();
  OdResult res = eInvalidExtents;
  try {
    res = ent->getGeomExtents(ext);
  } catch (const OdError&) {
    res = eInvalidExtents;  // an entity that fails to report extents is not selectable
  }
  return res == eOk && ext.isValidExtents();
}

}  // namespace vqhost_detail
