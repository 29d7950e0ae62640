// The module object, the exports that the dynamic linker looks up by name, and the library's
// load-time start-up.
#include "Arx2DrxModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <new>

#include "OdHeap.h"
#include "yxHost.h"

namespace {

// The single module object; null until odrxCreateModuleObject and after deleteModule.
VQNoteModule* g_pModuleObject = 0;

// Load-time start-up of the library: the host's user-interface library is initialised once.
__attribute__((constructor)) void vqnoteProcessAttach() {
  InitYxUiDLL();
}

}  // namespace

Arx2DrxModule::Arx2DrxModule() : m_pEntryPoint(0), m_nLockCount(0) {}

Arx2DrxModule::~Arx2DrxModule() {
  m_pEntryPoint = 0;
}

void Arx2DrxModule::addRef() {
  ++m_nLockCount;
}

void Arx2DrxModule::release() {
  --m_nLockCount;
}

long Arx2DrxModule::numRefs() const {
  return m_nLockCount;
}

bool Arx2DrxModule::isReferenceCounted() const {
  return false;
}

void Arx2DrxModule::initApp() {
  EntryDispatch(kInitAppMsg, static_cast<OdRxModule*>(this));
}

void Arx2DrxModule::uninitApp() {
  EntryDispatch(kUnloadAppMsg, static_cast<OdRxModule*>(this));
}

int Arx2DrxModule::EntryDispatch(int msg, void* pPacket) {
  if (!m_pEntryPoint) {
    void* hModule = sysData();
    if (hModule) {
      void* pSym = ::dlsym(hModule, "yxrxEntryPoint");
      if (!pSym) pSym = ::dlsym(hModule, "acrxEntryPoint");
      m_pEntryPoint = reinterpret_cast<EntryPointFn>(pSym);
    }
  }
  if (m_pEntryPoint) return m_pEntryPoint(msg, pPacket);
  return kNoEntryPoint;
}

template <>
void OdRxWin32Module<Arx2DrxModule>::deleteModule() {
  g_pModuleObject = 0;
  // The object came from the platform heap; the class's operator delete returns it there.
  delete this;
}

template <>
OdString OdRxWin32Module<Arx2DrxModule>::moduleName() const {
  Dl_info info;
  if (!::dladdr(reinterpret_cast<void*>(&yxrxEntryPoint), &info) || !info.dli_fname) {
    return OdString();
  }
  char fullPath[PATH_MAX];
  if (::realpath(info.dli_fname, fullPath)) return OdString(static_cast<const char*>(fullPath));
  return OdString(info.dli_fname);
}

OdRxModule* odrxCreateModuleObject(void** pHandle) {
  if (g_pModuleObject) return g_pModuleObject;
  void* hModule = pHandle ? *pHandle : 0;
  void* pMem = ::odrxAlloc(sizeof(VQNoteModule));
  if (pHandle) *pHandle = 0;
  if (!pMem) return 0;
  g_pModuleObject = ::new (pMem) VQNoteModule(hModule);
  return g_pModuleObject;
}

void odrxGetAPIVersion(int& nMajorVersion, int& nMinorVersion, int& nMajorBuildVersion,
                       int& nMinorBuildVersion) {
  nMajorVersion = 3;
  nMinorVersion = 5;
  nMajorBuildVersion = 0;
  nMinorBuildVersion = 0;
}
