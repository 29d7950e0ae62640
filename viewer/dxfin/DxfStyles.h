// Line types and line weights of a DXF file: the LTYPE table, the header's line type scales,
// and the groups 6, 48 and 370 of layers and entities.
#pragma once

#include "DbEntity.h"
#include "DbLayerTableRecord.h"
#include "DxfRecord.h"

namespace vqdxf {

class Importer;

// $LTSCALE and $CELTSCALE of the HEADER section's record.
void readHeaderStyles(Importer& im, const Record& header);
// An LTYPE record: a line type with its pattern.
void readLinetype(Importer& im, const Record& r);
// The line type and line weight of a LAYER record.
void readLayerStyle(Importer& im, const Record& r, OdDbLayerTableRecord* pLayer);
// Group 6, 48 or 370 of an entity.
void readEntityStyle(Importer& im, const Record& r, const Group& g, OdDbEntity* pEnt);
// The line type of that name: by layer (the null ID) for "ByLayer" and an empty name, and
// for a name the LTYPE table does not list (with a warning).
OdDbObjectId linetypeFor(Importer& im, const OdString& name);

}  // namespace vqdxf
