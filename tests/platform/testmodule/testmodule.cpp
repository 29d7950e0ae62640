// A small module library for the dynamic-linker tests. It writes every call it receives, one
// per line, to the file named by VQ_RXTEST_LOG, so that the order survives the library being
// closed. Variants are built from this one file:
//   TM_API_MINOR=n      answer API version 3.n (default 5)
//   TM_NO_VERSION       export no odrxGetAPIVersion
//   TM_NO_CREATE        export no odrxCreateModuleObject (not a module)
//   TM_LOCKED           do not unlock itself at initApp
//   TM_INIT_THROWS      throw OdError(eInvalidInput) from initApp
//   TM_KEEPS_CLASS      leave its runtime class registered at uninitApp
#include <cstdio>
#include <cstdlib>

#include "RxDynamicLinker.h"
#include "RxModule.h"
#include "RxObjectImpl.h"

#ifndef TM_API_MINOR
#define TM_API_MINOR 5
#endif

namespace {

void logCall(const char* text) {
  const char* path = std::getenv("VQ_RXTEST_LOG");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
  }
}

// The class the module registers while it is loaded.
class RxTestModuleObject : public OdRxObject {
 public:
  static OdRxClass* g_pDesc;
  OdRxClass* isA() const override { return g_pDesc; }
  OdRxObject* queryX(const OdRxClass* pClass) const override {
    OdRxObject* pRes = odrxQueryXOwnLevel(this, g_pDesc, pClass);
    return pRes ? pRes : OdRxObject::queryX(pClass);
  }
  static OdRxObjectPtr pseudoConstructor() {
    return OdRxObjectPtr(OdRxObjectImpl<RxTestModuleObject>::createObject());
  }
};
OdRxClass* RxTestModuleObject::g_pDesc = 0;

class RxTestModule : public OdRxExtendModule {
 public:
  // Modules keep a plain lock count and are destroyed only by deleteModule.
  void addRef() override { ++m_nLockCount; }
  void release() override { --m_nLockCount; }
  long numRefs() const override { return m_nLockCount; }
  bool isReferenceCounted() const override { return false; }

  void initApp() override {
    logCall("initApp");
#ifndef TM_LOCKED
    odrxDynamicLinker()->unlockApplication(this);
#endif
    odrxDynamicLinker()->registerAppMDIAware(this);
    RxTestModuleObject::g_pDesc = newOdRxClass(
        OdString(L"RxTestModuleObject"), OdRxObject::desc(), &RxTestModuleObject::pseudoConstructor,
        33, 4, 1, OdString(L"RXTESTMODULEOBJECT"), OdString(L"RxTestModule"));
    RxTestModuleObject::g_pDesc->setClassPointerAddress(&RxTestModuleObject::g_pDesc);
#ifdef TM_INIT_THROWS
    deleteOdRxClass(RxTestModuleObject::g_pDesc);
    throw OdError(eInvalidInput, OdString(L"test module refuses to start"));
#endif
  }

  void uninitApp() override {
    logCall("uninitApp");
#ifndef TM_KEEPS_CLASS
    deleteOdRxClass(RxTestModuleObject::g_pDesc);
#endif
  }

 private:
  int m_nLockCount = 0;
};

RxTestModule* g_pModule = 0;

}  // namespace

template <>
void OdRxWin32Module<RxTestModule>::deleteModule() {
  logCall("deleteModule");
  g_pModule = 0;
  delete this;
}

#ifndef TM_NO_CREATE
extern "C" OdRxModule* odrxCreateModuleObject(void** pHandle) {
  logCall("odrxCreateModuleObject");
  if (!g_pModule) {
    g_pModule = new OdRxWin32Module<RxTestModule>(*pHandle);
    *pHandle = 0;
  }
  return g_pModule;
}
#else
// Something to export, so that the library is a valid one that merely is not a module.
extern "C" int rxTestNotAModule() {
  return 1;
}
#endif

#ifndef TM_NO_VERSION
extern "C" void odrxGetAPIVersion(int& major, int& minor, int& majorBuild, int& minorBuild) {
  logCall("odrxGetAPIVersion");
  major = 3;
  minor = TM_API_MINOR;
  majorBuild = 0;
  minorBuild = 0;
}
#endif
