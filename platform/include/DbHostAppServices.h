// Host application services: what the platform asks the host application, here only which
// database is the current one.
#pragma once

#include "OdaCommon.h"

class OdDbDatabase;

class OdDbHostAppServices {
 public:
  virtual ~OdDbHostAppServices();

  // The current database (null when there is none). The services do not hold a reference: a
  // database that is destroyed while current stops being current.
  virtual OdDbDatabase* workingDatabase() const;
  virtual void setWorkingDatabase(OdDbDatabase* pDb);

 private:
  OdDbDatabase* m_pWorkingDb = nullptr;
};

// The services in use: the platform's own unless the host installed others.
OdDbHostAppServices* oddbHostApplicationServices();
// Installs the host's services (null goes back to the platform's own). The caller keeps them
// alive while they are installed.
void oddbSetHostApplicationServices(OdDbHostAppServices* pServices);
