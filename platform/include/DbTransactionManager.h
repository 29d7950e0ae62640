// The transaction manager, here only for its graphics flush: after changing objects outside
// the host's own edits, a caller asks it to have the views brought up to date.
#pragma once

#include "OdaCommon.h"
#include "RxObject.h"
#include "SmartPtr.h"

class OdDbTransactionManager : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbTransactionManager);

  // Calls the host's graphics-update hook (nothing when none is installed).
  void flushGraphics();
  // Number of flushGraphics calls so far (for tests and diagnostics).
  long flushCount() const { return m_nFlushes; }

  void addRef() override {}
  void release() override {}
  bool isReferenceCounted() const override { return false; }

 private:
  long m_nFlushes = 0;
};
typedef OdSmartPtr<OdDbTransactionManager> OdDbTransactionManagerPtr;

// The process's transaction manager (never null).
OdDbTransactionManagerPtr odTransactionManagerPtr();

// The host's redraw function; null removes it.
typedef void (*OdGraphicsUpdateHookFn)();
void odSetGraphicsUpdateHook(OdGraphicsUpdateHookFn hook);
