// Trace: a wide line segment stored as its four corners; everything works as for the solid,
// and only its name in DXF differs.
#pragma once

#include "DbSolid.h"

class OdDbTrace : public OdDbSolid {
 public:
  ODRX_DECLARE_MEMBERS(OdDbTrace);

 protected:
  OdDbTrace();
};
typedef OdSmartPtr<OdDbTrace> OdDbTracePtr;
