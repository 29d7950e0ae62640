// The small plan under the demo's markup: a two-room flat drawn with plain polylines on layer
// "0" (walls, a window, a door and some furniture), in centimetres.
#pragma once

#include "DbDatabase.h"
#include "VqMarkup.h"

// Adds the plan to the model space of the database and tells where its features are.
VqDemoPlan addDemoPlan(OdDbDatabase* pDb);
