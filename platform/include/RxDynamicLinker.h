// The dynamic linker: loads and unloads module libraries at run time.
//
// loadModule(path):
//   1. opens the library (dlopen, RTLD_NOW | RTLD_LOCAL); failure throws OdError(eLoadFailed)
//      with the loader's message;
//   2. if the library exports odrxGetAPIVersion, its major.minor must be 3.5; otherwise the
//      library is closed and OdError(eInvalidVersion) is thrown;
//   3. odrxCreateModuleObject is called with the address of a variable holding the handle; a
//      library without it, or one that creates no module object, is closed and
//      OdError(eLoadFailed) is thrown;
//   4. initApp() is called; the module is recorded as loaded and locked.
// Loading a library that is already loaded (by any path naming the same file) returns the
// loaded module without initialising it again.
//
// unloadModule(pathOrName) accepts the path given to loadModule, the file name with or without
// extension, or the module's moduleName(). It does nothing and answers false for an unknown
// module, a module that is still locked (see unlockApplication) and a module that someone
// other than the linker still holds a reference to. Otherwise: uninitApp(), deleteModule(),
// then the library is closed. Release every smart pointer to a module before unloading it.
//
// The linker stays usable after every failure.
#pragma once

#include "RxModule.h"
#include "RxObject.h"

class OdRxDynamicLinker : public OdRxObject {
 public:
  virtual OdRxModulePtr loadModule(const OdString& path) = 0;
  virtual bool unloadModule(const OdString& pathOrName) = 0;
  // Unloads every module in the reverse order of loading, locked or not (used at shutdown);
  // modules still referenced from outside stay loaded. Returns the number that stay.
  virtual int unloadAll() = 0;

  // The loaded module of that path or name (see unloadModule), or null.
  virtual OdRxModulePtr getModule(const OdString& pathOrName) const = 0;
  virtual int numModules() const = 0;
  // The i-th loaded module in load order; null out of range.
  virtual OdRxModulePtr moduleAt(int index) const = 0;
  // The path the module was loaded from; empty for a module the linker does not know.
  virtual OdString modulePath(const OdRxModule* pModule) const = 0;

  // A module is locked when loaded; an unlocked module may be unloaded by unloadModule.
  virtual bool unlockApplication(OdRxModule* pModule) = 0;
  virtual bool lockApplication(OdRxModule* pModule) = 0;
  virtual bool isApplicationLocked(const OdRxModule* pModule) const = 0;
  // Records that the module works with several open documents.
  virtual bool registerAppMDIAware(OdRxModule* pModule) = 0;
  virtual bool isAppMDIAware(const OdRxModule* pModule) const = 0;

  ODRX_DECLARE_MEMBERS(OdRxDynamicLinker);
};

// The process-wide dynamic linker.
OdRxDynamicLinker* odrxDynamicLinker();
