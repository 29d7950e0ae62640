// Modules: the object through which a run-time loaded library talks to the platform.
//
// A module library exports, with C linkage,
//   OdRxModule* odrxCreateModuleObject(void** pHandle);
//   void odrxGetAPIVersion(int& major, int& minor, int& majorBuild, int& minorBuild);  (optional)
// The dynamic linker (RxDynamicLinker.h) opens the library, puts its handle into a variable
// and passes that variable's address to odrxCreateModuleObject, which may take the handle and
// clear the variable (the linker keeps its own copy). It then calls initApp(); unloading calls
// uninitApp(), then deleteModule(), then closes the library.
#pragma once

#include "RxObject.h"

// The platform API version a module must be built for.
enum { kOdrxApiVersionMajor = 3, kOdrxApiVersionMinor = 5 };

class OdRxModule : public OdRxObject {
 public:
  // The operating-system handle of the module's library (the dlopen handle).
  virtual void* sysData() = 0;
  // Destroys the module object; called by the linker after uninitApp().
  virtual void deleteModule() = 0;
  // Called once after the module object is created.
  virtual void initApp() = 0;
  // Called once before the module is deleted.
  virtual void uninitApp() = 0;
  // The module's name (for a library module, usually the full path of its file).
  virtual OdString moduleName() const = 0;

  ODRX_DECLARE_MEMBERS(OdRxModule);
};

typedef OdSmartPtr<OdRxModule> OdRxModulePtr;

// Base of extension modules: adds a plain count of load references.
class OdRxExtendModule : public OdRxModule {
 public:
  virtual bool isExtensionModule() { return true; }
  virtual void addLoadRef() { ++m_nLoadRefs; }
  virtual void releaseLoadRef() { --m_nLoadRefs; }
  virtual int numLoadRefs() { return m_nLoadRefs; }

 private:
  int m_nLoadRefs = 0;
};

// The full path of the library behind a dlopen handle; empty when it cannot be found.
OdString odrxModulePathFromHandle(void* hModule);

// The module object template for library modules, constructed with the library's handle.
// It answers sysData() with the handle, deletes itself in deleteModule() and names itself by
// its library's path. A module that must do more in one of these (for example clear its own
// pointer to the module object in deleteModule) specialises that member for its class:
//   template <> void OdRxWin32Module<MyModule>::deleteModule() { ...; delete this; }
// before anything instantiates the template for MyModule.
template <class TModule>
class OdRxWin32Module : public TModule {
 public:
  explicit OdRxWin32Module(void* hModule) : m_hModule(hModule) {}

  void* sysData() override { return m_hModule; }
  void deleteModule() override { delete this; }
  OdString moduleName() const override { return odrxModulePathFromHandle(m_hModule); }

 protected:
  void* m_hModule;
};
