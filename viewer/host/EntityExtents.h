// Extents of entities for window selection. Internal to vqhost.
#pragma once

#include "DbExtents.h"
#include "DbObjectId.h"

namespace vqhost_detail {

// The world extents of an entity, asked of the entity each time (entities change without
// telling the host, so nothing is remembered). False when it cannot be opened, is not an
// entity or has no valid extents.
bool entityExtents(const OdDbObjectId& id, OdDbExtents& ext);

}  // namespace vqhost_detail
