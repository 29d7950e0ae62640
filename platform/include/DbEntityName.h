// Entity names: the two 32-bit integers by which the host's selection sets name entities.
// [0] is the database's serial number, [1] the entity's handle.
#pragma once

#include "OdaCommon.h"

class OdDbObjectId;

typedef OdInt32 ads_name[2];

// eOk and the ID; eInvalidInput for a name of no existing database, eKeyNotFound for a handle
// that database does not know.
OdResult oddbGetObjectId(OdDbObjectId& id, const ads_name name);
// eOk and the name; eNullObjectId for the null ID, eInvalidInput when the ID's database is gone
// or its handle does not fit in 31 bits.
OdResult oddbGetAdsName(ads_name name, const OdDbObjectId& id);
