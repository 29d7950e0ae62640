// The dynamic linker: opens module libraries, checks their API version, creates their module
// objects and delivers init and uninit; unloading does the reverse and closes the library.
#include "RxDynamicLinker.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RxInit.h"
#include "RxInternal.h"
#include "RxObjectImpl.h"

ODRX_NO_CONS_DEFINE_MEMBERS(OdRxModule, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdRxModule);
ODRX_NO_CONS_DEFINE_MEMBERS(OdRxDynamicLinker, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdRxDynamicLinker);

namespace {

typedef void (*GetApiVersionFn)(int& major, int& minor, int& majorBuild, int& minorBuild);
typedef OdRxModule* (*CreateModuleObjectFn)(void** pHandle);

std::string canonicalPath(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

// The part of a path after the last '/'.
OdString fileName(const OdString& path) {
  int slash = path.reverseFind(L'/');
  return slash < 0 ? path : path.mid(slash + 1);
}

// A symbol of the library itself; dlsym on a handle also searches the library's dependencies,
// which must not supply a module's entry points.
void* ownSymbol(void* hLib, const char* name) {
  void* pSym = dlsym(hLib, name);
  if (!pSym) return 0;
  struct link_map* pMap = 0;
  if (dlinfo(hLib, RTLD_DI_LINKMAP, &pMap) != 0) return 0;
  return odrxLinkMapOf(pSym) == pMap ? pSym : 0;
}

struct ModuleRecord {
  OdString path;          // as given to loadModule
  std::string canonical;  // resolved file path
  void* hLib = 0;
  OdRxModule* pModule = 0;  // the linker holds one reference
  long baseRefs = 0;        // references when loading finished: the linker's and the module's
  bool locked = true;
  bool mdiAware = false;
};

class OdRxDynamicLinkerImpl : public OdRxDynamicLinker {
 public:
  OdRxModulePtr loadModule(const OdString& path) override;
  bool unloadModule(const OdString& pathOrName) override;
  int unloadAll() override;
  OdRxModulePtr getModule(const OdString& pathOrName) const override;
  int numModules() const override;
  OdRxModulePtr moduleAt(int index) const override;
  OdString modulePath(const OdRxModule* pModule) const override;
  bool unlockApplication(OdRxModule* pModule) override;
  bool lockApplication(OdRxModule* pModule) override;
  bool isApplicationLocked(const OdRxModule* pModule) const override;
  bool registerAppMDIAware(OdRxModule* pModule) override;
  bool isAppMDIAware(const OdRxModule* pModule) const override;

 private:
  ModuleRecord* find(const OdString& pathOrName) const;
  ModuleRecord* find(const OdRxModule* pModule) const;
  void removeRecord(const ModuleRecord* pRec);
  bool isReferencedFromOutside(const ModuleRecord& rec) const {
    return rec.pModule->numRefs() > rec.baseRefs;
  }
  // uninitApp, deleteModule, close; the record is gone afterwards.
  void unload(ModuleRecord* pRec);

  // Held while modules are called: they call back into the linker on the same thread.
  mutable std::recursive_mutex m_mutex;
  std::vector<std::unique_ptr<ModuleRecord>> m_modules;  // load order
};

OdRxModulePtr OdRxDynamicLinkerImpl::loadModule(const OdString& path) {
  odrxEnsurePlatformInit();
  if (path.isEmpty()) throw OdError(eLoadFailed, OdString(L"No module path given"));
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  const std::string u8Path = path.toUtf8();

  dlerror();
  void* hLib = dlopen(u8Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!hLib) {
    const char* err = dlerror();
    throw OdError(eLoadFailed, OdString(L"Cannot load module ") + path + L": " +
                                   OdString(err ? err : "unknown loader error"));
  }
  // The loader hands out the same handle for a library that is already open.
  for (auto& rec : m_modules) {
    if (rec->hLib == hLib) {
      dlclose(hLib);
      return OdRxModulePtr(rec->pModule);
    }
  }

  if (auto getVersion = reinterpret_cast<GetApiVersionFn>(ownSymbol(hLib, "odrxGetAPIVersion"))) {
    int major = 0, minor = 0, majorBuild = 0, minorBuild = 0;
    getVersion(major, minor, majorBuild, minorBuild);
    if (major != kOdrxApiVersionMajor || minor != kOdrxApiVersionMinor) {
      dlclose(hLib);
      throw OdError(eInvalidVersion,
                    odFormat(L"Module %ls was built for platform API %d.%d; this platform is %d.%d",
                             path.c_str(), major, minor, int(kOdrxApiVersionMajor),
                             int(kOdrxApiVersionMinor)));
    }
  }

  auto createModule =
      reinterpret_cast<CreateModuleObjectFn>(ownSymbol(hLib, "odrxCreateModuleObject"));
  if (!createModule) {
    dlclose(hLib);
    throw OdError(eLoadFailed,
                  OdString(L"Not a module: ") + path + L" has no odrxCreateModuleObject");
  }
  // The module may take the handle from the variable and clear it; the linker keeps its own.
  void* hVar = hLib;
  OdRxModule* pModule = 0;
  try {
    pModule = createModule(&hVar);
  } catch (...) {
    dlclose(hLib);
    throw;
  }
  if (!pModule) {
    dlclose(hLib);
    throw OdError(eLoadFailed, OdString(L"Module ") + path + L" created no module object");
  }

  // Recorded before initApp, which may unlock itself or register as MDI-aware.
  auto rec = std::make_unique<ModuleRecord>();
  rec->path = path;
  rec->canonical = canonicalPath(u8Path);
  rec->hLib = hLib;
  rec->pModule = pModule;
  pModule->addRef();
  ModuleRecord* pRec = rec.get();
  m_modules.push_back(std::move(rec));
  try {
    pModule->initApp();
  } catch (...) {
    // What initApp left behind (registered callbacks, classes) may point into the library,
    // so it stays open; loading it again retries with the same module object.
    removeRecord(pRec);
    pModule->release();
    throw;
  }
  pRec->baseRefs = pModule->numRefs();
  return OdRxModulePtr(pModule);
}

bool OdRxDynamicLinkerImpl::unloadModule(const OdString& pathOrName) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ModuleRecord* pRec = find(pathOrName);
  if (!pRec || pRec->locked || isReferencedFromOutside(*pRec)) return false;
  unload(pRec);
  return true;
}

int OdRxDynamicLinkerImpl::unloadAll() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  for (size_t i = m_modules.size(); i-- > 0;) {
    if (i >= m_modules.size()) continue;  // an uninitApp unloaded others
    ModuleRecord* pRec = m_modules[i].get();
    if (!isReferencedFromOutside(*pRec)) unload(pRec);
  }
  return static_cast<int>(m_modules.size());
}

void OdRxDynamicLinkerImpl::unload(ModuleRecord* pRec) {
  OdRxModule* pModule = pRec->pModule;
  void* hLib = pRec->hLib;
  // An exception from uninitApp leaves the module loaded.
  pModule->uninitApp();
  removeRecord(pRec);
  // The linker's reference ends with the object.
  pModule->deleteModule();
  struct link_map* pMap = 0;
  if (dlinfo(hLib, RTLD_DI_LINKMAP, &pMap) == 0) odrxForgetLibraryAddresses(pMap);
  dlclose(hLib);
}

ModuleRecord* OdRxDynamicLinkerImpl::find(const OdString& pathOrName) const {
  if (pathOrName.isEmpty()) return 0;
  for (auto& rec : m_modules)
    if (rec->path == pathOrName) return rec.get();
  const std::string canonical = canonicalPath(pathOrName.toUtf8());
  for (auto& rec : m_modules)
    if (rec->canonical == canonical) return rec.get();
  for (auto& rec : m_modules) {
    OdString file = fileName(rec->path);
    int dot = file.reverseFind(L'.');
    OdString stem = dot > 0 ? file.left(dot) : file;
    if (file == pathOrName || stem == pathOrName) return rec.get();
    if (stem.left(3) == L"lib" && stem.mid(3) == pathOrName) return rec.get();
  }
  for (auto& rec : m_modules)
    if (rec->pModule->moduleName() == pathOrName) return rec.get();
  return 0;
}

ModuleRecord* OdRxDynamicLinkerImpl::find(const OdRxModule* pModule) const {
  for (auto& rec : m_modules)
    if (rec->pModule == pModule) return rec.get();
  return 0;
}

void OdRxDynamicLinkerImpl::removeRecord(const ModuleRecord* pRec) {
  for (auto it = m_modules.begin(); it != m_modules.end(); ++it) {
    if (it->get() == pRec) {
      m_modules.erase(it);
      return;
    }
  }
}

OdRxModulePtr OdRxDynamicLinkerImpl::getModule(const OdString& pathOrName) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ModuleRecord* pRec = find(pathOrName);
  return pRec ? OdRxModulePtr(pRec->pModule) : OdRxModulePtr();
}

int OdRxDynamicLinkerImpl::numModules() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return static_cast<int>(m_modules.size());
}

OdRxModulePtr OdRxDynamicLinkerImpl::moduleAt(int index) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (index < 0 || index >= static_cast<int>(m_modules.size())) return OdRxModulePtr();
  return OdRxModulePtr(m_modules[static_cast<size_t>(index)]->pModule);
}

OdString OdRxDynamicLinkerImpl::modulePath(const OdRxModule* pModule) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ModuleRecord* pRec = find(pModule);
  return pRec ? pRec->path : OdString();
}

bool OdRxDynamicLinkerImpl::unlockApplication(OdRxModule* pModule) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ModuleRecord* pRec = find(pModule);
  if (!pRec) return false;
  pRec->locked = false;
  return true;
}

bool OdRxDynamicLinkerImpl::lockApplication(OdRxModule* pModule) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ModuleRecord* pRec = find(pModule);
  if (!pRec) return false;
  pRec->locked = true;
  return true;
}

bool OdRxDynamicLinkerImpl::isApplicationLocked(const OdRxModule* pModule) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ModuleRecord* pRec = find(pModule);
  return pRec && pRec->locked;
}

bool OdRxDynamicLinkerImpl::registerAppMDIAware(OdRxModule* pModule) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ModuleRecord* pRec = find(pModule);
  if (!pRec) return false;
  pRec->mdiAware = true;
  return true;
}

bool OdRxDynamicLinkerImpl::isAppMDIAware(const OdRxModule* pModule) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  ModuleRecord* pRec = find(pModule);
  return pRec && pRec->mdiAware;
}

}  // namespace

OdRxDynamicLinker* odrxDynamicLinker() {
  // Never destroyed: modules may still be unloaded while static objects are destroyed.
  static OdRxDynamicLinker* pLinker = new OdStaticRxObject<OdRxDynamicLinkerImpl>;
  return pLinker;
}

OdString odrxModulePathFromHandle(void* hModule) {
  if (!hModule) return OdString();
  struct link_map* pMap = 0;
  if (dlinfo(hModule, RTLD_DI_LINKMAP, &pMap) != 0 || !pMap || !pMap->l_name || !*pMap->l_name)
    return OdString();
  return OdString(canonicalPath(pMap->l_name).c_str());
}
