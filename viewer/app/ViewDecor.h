// What every picture of a view shares, whatever draws it (SVG, cairo, the browser's frames):
// which layers are shown, and the icon of the user coordinate system.
#pragma once

#include "DbLayerTableRecord.h"

class OdDbDatabase;
class OdDbEntity;
class OdGiBaseContext;
class OdDbStub;

// The layer record behind a layer id; null when there is none.
OdDbLayerTableRecordPtr vqOpenLayer(OdDbStub* pLayer);

// Entities on layers that are off or frozen are not shown, as in any viewer.
bool vqLayerShown(const OdDbEntity* pEnt);

// The icon of the user coordinate system in the lower left corner: its X and Y axes as seen in
// the plan, labelled, with a "W" when it is the world system. Fixed size on screen.
void vqDrawUcsIcon(OdGiBaseContext& ctx, OdDbDatabase* pDb);
