// OdDbTrace.
#include "DbTrace.h"

#include "EntCommon.h"

// Registers OdDbTrace as a child of OdDbSolid, with DXF name TRACE.
ODENT_DEFINE_MEMBERS(OdDbTrace, OdDbSolid, "TRACE")

OdDbTrace::OdDbTrace() = default;
