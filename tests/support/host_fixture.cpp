// The shared test host.
#include "host_fixture.h"

OdDbDatabasePtr resetHostForTest() {
  vqHostReset();
  return vqHostNewDatabase();
}
