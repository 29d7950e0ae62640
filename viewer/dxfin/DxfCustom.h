// What the import keeps of the file's own handles, so that a drawing written as DXF and read
// back has the same handles (its notes' records name their layers by handle).
#pragma once

#include "DbDatabase.h"
#include "DxfRecord.h"

namespace vqdxf {

// The handle a record gives (group 5); 0 when it gives none or one that is not a handle.
OdDbHandle handleOf(const Record& r);
// Leaves the handles below the header's $HANDSEED to the file's objects.
void reserveFileHandles(OdDbDatabase* pDb, const Record& header);

}  // namespace vqdxf
