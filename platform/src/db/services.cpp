// Host application services, entity names and the transaction manager's graphics flush.
#include <limits>

#include "DbEntityName.h"
#include "DbHostAppServices.h"
#include "DbInternal.h"
#include "DbTransactionManager.h"
#include "RxInit.h"

// ---- host application services ----------------------------------------------------------------

OdDbHostAppServices::~OdDbHostAppServices() = default;

OdDbDatabase* OdDbHostAppServices::workingDatabase() const {
  return m_pWorkingDb;
}

void OdDbHostAppServices::setWorkingDatabase(OdDbDatabase* pDb) {
  m_pWorkingDb = pDb;
}

namespace {
OdDbHostAppServices g_platformServices;
// Null means that no services were set, and the platform's own object answers instead.
OdDbHostAppServices* g_pServices = nullptr;
}  // namespace

OdDbHostAppServices* oddbHostApplicationServices() {
  return g_pServices ? g_pServices : &g_platformServices;
}

// Only the pointer is kept, so the object must outlive its use here; passing null brings the
// platform's own services back.
void oddbSetHostApplicationServices(OdDbHostAppServices* pServices) {
  g_pServices = pServices;
}

// ---- entity names -----------------------------------------------------------------------------

OdResult oddbGetObjectId(OdDbObjectId& id, const ads_name name) {
  id.setNull();
  if (!name) return eInvalidInput;
  OdDbDatabase* pDb = OdDbDatabase::findBySerialNumber(name[0]);
  if (!pDb) return eInvalidInput;
  // oddbGetAdsName leaves zeros behind when it fails; a name zeroed that way never resolves,
  // whatever the serial number lookup finds.
  if (name[1] <= 0) return eKeyNotFound;
  const OdDbObjectId found =
      static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(OdDbHandle(name[1]));
  // A handle whose stub has no object counts as not found, while an erased object is still
  // returned.
  if (found.isNull() || !found.isValid()) return eKeyNotFound;
  id = found;
  return eOk;
}

OdResult oddbGetAdsName(ads_name name, const OdDbObjectId& id) {
  if (!name) return eInvalidInput;
  name[0] = name[1] = 0;
  if (id.isNull()) return eNullObjectId;
  OdDbDatabase* pDb = id.database();
  if (!pDb) return eInvalidInput;
  // The handle must fit a signed 32-bit number: 0x7FFFFFFF is the last that does, and 0x80000000
  // would turn negative and be refused by oddbGetObjectId.
  if (id.handle() > OdDbHandle(std::numeric_limits<OdInt32>::max())) return eInvalidInput;
  name[0] = pDb->serialNumber();
  name[1] = static_cast<OdInt32>(id.handle());
  return eOk;
}

// ---- transaction manager ----------------------------------------------------------------------

ODRX_NO_CONS_DEFINE_MEMBERS(OdDbTransactionManager, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdDbTransactionManager);

namespace {
OdGraphicsUpdateHookFn g_graphicsHook = nullptr;
OdDbTransactionManager& transactionManager() {
  static OdDbTransactionManager s_manager;
  return s_manager;
}
}  // namespace

void OdDbTransactionManager::flushGraphics() {
  // Counted before the hook runs, and also when no hook is set.
  ++m_nFlushes;
  if (g_graphicsHook) g_graphicsHook();
}

OdDbTransactionManagerPtr odTransactionManagerPtr() {
  return OdDbTransactionManagerPtr(&transactionManager());
}

void odSetGraphicsUpdateHook(OdGraphicsUpdateHookFn hook) {
  g_graphicsHook = hook;
}
