// The runtime-class registry: classes by name, parents, protocol extensions.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RxInit.h"
#include "RxInternal.h"
#include "RxObject.h"
#include "RxObjectImpl.h"

namespace {

// Keeps the runtime classes and the registry that finds them by name, index or parent.
// newOdRxClass creates a class and enters it in both registry containers; deleteOdRxClass takes it
// out of both and lets it drop its extensions. A class refers to its parent by counted pointer and
// by name, which lets odrxBuildClassHierarchy relink it after the parent was registered anew. The
// registry has one mutex and each class another for its changeable state, taken in that order when
// both are needed. Before a library closes, odrxForgetLibraryAddresses clears the addresses that
// classes hold into it.
class OdRxClassImpl : public OdRxClass {
 public:
  OdRxClassImpl(const OdString& name, OdRxClass* pParent, OdPseudoConstructorType pCons, int dwgVer,
                int maintVer, int proxyFlags, const OdString& dxfName, const OdString& appName,
                void* pNameChange, int customFlags)
      : m_name(name),
        m_dxfName(dxfName),
        m_appName(appName),
        m_pParent(pParent),
        m_parentName(pParent ? pParent->name() : OdString()),
        m_pCons(pCons),
        m_dwgVer(dwgVer),
        m_maintVer(maintVer),
        m_proxyFlags(proxyFlags),
        m_customFlags(customFlags),
        m_pNameChange(pNameChange) {}

  OdString name() const override { return m_name; }
  OdString dxfName() const override { return m_dxfName; }
  OdString appName() const override { return m_appName; }
  int getClassVersion(int* pMaintVersion) const override {
    if (pMaintVersion) *pMaintVersion = m_maintVer;
    return m_dwgVer;
  }
  int proxyFlags() const override { return m_proxyFlags; }
  int customFlags() const override { return m_customFlags; }
  void* appNameChangeFunc() const override { return m_pNameChange; }

  OdRxClass* myParent() const override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pParent.get();
  }
  // Copied at construction, so it still tells which parent was meant after that parent has left
  // the registry.
  OdString parentName() const { return m_parentName; }
  void setParent(OdRxClass* pParent) {
    // Holds the old parent until m_mutex is released; if this was its last reference, it is
    // destroyed outside the lock.
    OdRxClassPtr pOld;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      pOld = m_pParent;
      m_pParent = pParent;
    }
  }

  OdRxObjectPtr create() const override {
    // Read once into a local, so a concurrent setConstructor or forgetAddressesIn cannot turn it
    // null between the test and the call.
    OdPseudoConstructorType pCons = constructor();
    if (!pCons)
      throw OdError(eNotApplicable, OdString(L"Class ") + m_name + L" has no pseudo-constructor");
    return pCons();
  }
  // The pseudo-constructor is read at every object creation: an atomic, not the lock.
  OdPseudoConstructorType constructor() const override {
    return m_pCons.load(std::memory_order_acquire);
  }
  void setConstructor(OdPseudoConstructorType pCons) override {
    m_pCons.store(pCons, std::memory_order_release);
  }

  OdRxObjectPtr addX(const OdRxClass* pProtocolClass, OdRxObject* pProtocolObject) override {
    if (!pProtocolClass) throw OdError(eInvalidInput, OdString(L"No protocol class given"));
    // A null object means removal. This must come before the lock: delX locks m_mutex itself, and
    // that mutex is not recursive.
    if (!pProtocolObject) return delX(pProtocolClass);
    OdRxObjectPtr pPrev;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& ext : m_extensions) {
      if (ext.first.get() == pProtocolClass) {
        // The replaced extension moves to the caller, which also keeps the assignment below from
        // destroying it under the lock.
        pPrev = ext.second;
        ext.second = pProtocolObject;
        return pPrev;
      }
    }
    m_extensions.emplace_back(OdRxClassPtr(pProtocolClass), OdRxObjectPtr(pProtocolObject));
    return pPrev;
  }
  // Matches the protocol class by identity and looks at this class only; parents are not searched
  // here.
  OdRxObjectPtr getX(const OdRxClass* pProtocolClass) const override {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& ext : m_extensions)
      if (ext.first.get() == pProtocolClass) return ext.second;
    return OdRxObjectPtr();
  }
  OdRxObjectPtr delX(const OdRxClass* pProtocolClass) override {
    // Declared outside the locked block so that the references to the protocol class and its
    // extension are dropped after m_mutex is released.
    std::pair<OdRxClassPtr, OdRxObjectPtr> removed;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = std::find_if(m_extensions.begin(), m_extensions.end(),
                             [&](const auto& ext) { return ext.first.get() == pProtocolClass; });
      if (it == m_extensions.end()) return OdRxObjectPtr();
      removed = std::move(*it);
      m_extensions.erase(it);
    }
    return removed.second;
  }

  void setClassPointerAddress(OdRxClass** ppClass) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ppClass = ppClass;
  }
  OdRxClass** classPointerAddress() const override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ppClass;
  }
  bool isRegistered() const override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registered;
  }

  // Called once when the class leaves the registry. Extensions are dropped here (outside the
  // lock, since their destruction may call back) so that no reference cycle through them
  // outlives the class.
  void unregister() {
    std::vector<std::pair<OdRxClassPtr, OdRxObjectPtr>> extensions;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_registered = false;
      // The variable is cleared only if it still names this class; it may already hold a newer
      // registration.
      if (m_ppClass && *m_ppClass == this) *m_ppClass = 0;
      m_ppClass = 0;
      extensions.swap(m_extensions);
    }
  }

  // Forgets the class pointer's address and the pseudo-constructor when they lie in a library
  // that is being unloaded.
  template <class InLibrary>
  void forgetAddressesIn(const InLibrary& inLibrary) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ppClass && inLibrary(m_ppClass)) m_ppClass = 0;
    // The exchange below clears the constructor only if it is still the value tested here, so one
    // set meanwhile by setConstructor is kept.
    OdPseudoConstructorType pCons = m_pCons.load(std::memory_order_acquire);
    if (pCons && inLibrary(reinterpret_cast<const void*>(pCons)))
      m_pCons.compare_exchange_strong(pCons, nullptr);
  }

 private:
  const OdString m_name;
  const OdString m_dxfName;
  const OdString m_appName;
  OdRxClassPtr m_pParent;
  const OdString m_parentName;
  std::atomic<OdPseudoConstructorType> m_pCons;
  const int m_dwgVer;
  const int m_maintVer;
  const int m_proxyFlags;
  const int m_customFlags;
  void* const m_pNameChange;
  // Address of the variable that holds this class's pointer, so that unregister can null it. It
  // may lie in a module library.
  OdRxClass** m_ppClass = 0;
  // True from construction, since newOdRxClass lists the object at once. unregister clears it and
  // nothing sets it again: registering the name anew makes a new object.
  bool m_registered = true;
  // Holds at most one entry per protocol class, because addX replaces an existing one.
  std::vector<std::pair<OdRxClassPtr, OdRxObjectPtr>> m_extensions;
  mutable std::mutex m_mutex;
};

typedef OdRxObjectImpl<OdRxClassImpl> OdRxClassObject;

// Both containers are changed together under the mutex. The vector owns the references; the map's
// bare pointers are valid only while the vector holds the same class.
struct Registry {
  std::recursive_mutex mutex;
  std::vector<OdSmartPtr<OdRxClassImpl>> classes;  // registration order
  std::unordered_map<std::wstring, OdRxClassImpl*> byName;
};

// Never destroyed: classes may be looked up and deleted while other libraries' static objects
// are destroyed at exit.
Registry& registry() {
  static Registry* pRegistry = new Registry;
  return *pRegistry;
}

}  // namespace

OdRxClass* newOdRxClass(const OdString& className, OdRxClass* pBaseClass,
                        OdPseudoConstructorType pseudoConstr, int dwgVer, int nMaintVer,
                        int nProxyFlags, const OdString& dxfName, const OdString& appName,
                        void* fNameChangeFunc, int nCustomFlags) {
  // Start-up locks its own mutex and then the registry's, so it has to run before reg.mutex is
  // taken here. The opposite order could deadlock with a thread that is starting the platform.
  odrxEnsurePlatformInit();
  if (className.isEmpty()) throw OdError(eInvalidInput, OdString(L"A class needs a name"));
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  if (reg.byName.count(className.str()))
    throw OdError(eDuplicateKey, OdString(L"Class ") + className + L" is already registered");
  // Attaching adopts the reference the new object starts with instead of adding another.
  OdSmartPtr<OdRxClassImpl> pClass(
      new OdRxClassObject(className, pBaseClass, pseudoConstr, dwgVer, nMaintVer, nProxyFlags,
                          dxfName, appName, fNameChangeFunc, nCustomFlags),
      kOdRxObjAttach);
  reg.classes.push_back(pClass);
  reg.byName[className.str()] = pClass.get();
  // The caller gets a borrowed pointer; the reference stays with the registry until
  // deleteOdRxClass.
  return pClass.get();
}

void deleteOdRxClass(OdRxClass* pClass) {
  if (!pClass) return;
  OdSmartPtr<OdRxClassImpl> pRemoved;
  {
    Registry& reg = registry();
    std::lock_guard<std::recursive_mutex> lock(reg.mutex);
    auto it = std::find_if(reg.classes.begin(), reg.classes.end(),
                           [&](const auto& p) { return p.get() == pClass; });
    // Only addresses have been compared so far, so a class that is not listed is ignored without
    // being touched.
    if (it == reg.classes.end()) return;
    pRemoved = std::move(*it);
    reg.classes.erase(it);
    reg.byName.erase(pRemoved->name().str());
    // reg.mutex is still held here. It is recursive, so an extension destroyed by this call may
    // use the registry on the same thread.
    pRemoved->unregister();
  }
  // The registry's reference goes here, outside the lock.
}

void deleteOdRxClassDefault(OdRxClass* pClass) {
  deleteOdRxClass(pClass);
}

// Relinks classes whose parent object was deleted and registered again. If B was derived from A
// and A is replaced, B still points to the old A; that one is no longer registered, so the new A
// is found by name and becomes B's parent.
void odrxBuildClassHierarchy() {
  odrxEnsurePlatformInit();
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  for (auto& pClass : reg.classes) {
    OdRxClass* pParent = pClass->myParent();
    // Root classes and classes with a live parent need no change.
    if (!pParent || pParent->isRegistered()) continue;
    auto it = reg.byName.find(pClass->parentName().str());
    // With no class of that name registered, the old link stays and a later call can try again.
    if (it == reg.byName.end()) continue;
    OdRxClassImpl* pCandidate = it->second;
    // Never link a class below itself.
    if (pCandidate->isDerivedFrom(pClass.get())) continue;
    pClass->setParent(pCandidate);
  }
}

OdRxClass* odrxFindClass(const OdString& className) {
  odrxEnsurePlatformInit();
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  auto it = reg.byName.find(className.str());
  return it == reg.byName.end() ? 0 : it->second;
}

int odrxNumClasses() {
  odrxEnsurePlatformInit();
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  return static_cast<int>(reg.classes.size());
}

// Indices follow registration order, and deleting a class shifts those after it down by one. An
// index out of range gives null.
OdRxClass* odrxClassAt(int index) {
  odrxEnsurePlatformInit();
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  if (index < 0 || index >= static_cast<int>(reg.classes.size())) return 0;
  return reg.classes[static_cast<size_t>(index)].get();
}

// Counts direct children only; a null parent counts the root classes. Children of a replaced
// parent count for the new one only after odrxBuildClassHierarchy.
int odrxNumChildClasses(const OdRxClass* pParent) {
  odrxEnsurePlatformInit();
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  int n = 0;
  for (auto& p : reg.classes)
    if (p->myParent() == pParent) ++n;
  return n;
}

OdRxClass* odrxChildClassAt(const OdRxClass* pParent, int index) {
  odrxEnsurePlatformInit();
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  // The index goes down only on a matching child. With index 1 the first child lowers it to 0 and
  // the second is returned.
  for (auto& p : reg.classes)
    if (p->myParent() == pParent && index-- == 0) return p.get();
  return 0;
}

const void* odrxLinkMapOf(const void* pAddress) {
  Dl_info info;
  struct link_map* pMap = 0;
  // With RTLD_DL_LINKMAP, dladdr1 stores the containing object's link map in pMap; a return of
  // zero means no loaded object holds the address.
  if (!pAddress || !dladdr1(pAddress, &info, reinterpret_cast<void**>(&pMap), RTLD_DL_LINKMAP))
    return 0;
  return pMap;
}

namespace {

// The address ranges a loaded library occupies (its loadable segments), found once for the
// whole library instead of asking the dynamic linker about every address.
struct LibraryRanges {
  const struct link_map* pMap = nullptr;
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges;  // [begin, end)

  bool contains(const void* p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    for (const auto& r : ranges)
      if (a >= r.first && a < r.second) return true;
    return false;
  }
};

// Called by dl_iterate_phdr for each loaded object; returning 0 goes on to the next.
int collectRanges(struct dl_phdr_info* pInfo, size_t, void* pData) {
  LibraryRanges& lib = *static_cast<LibraryRanges*>(pData);
  const char* name = pInfo->dlpi_name ? pInfo->dlpi_name : "";
  const char* mapName = lib.pMap->l_name ? lib.pMap->l_name : "";
  // Load address and name must both match, since either alone may be shared by several objects.
  if (pInfo->dlpi_addr != lib.pMap->l_addr || std::strcmp(name, mapName) != 0) return 0;
  for (int i = 0; i < pInfo->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = pInfo->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t begin = pInfo->dlpi_addr + ph.p_vaddr;
    // The memory size is used, not the file size, so zero-initialised variables such as class
    // pointers are covered. A segment at offset 0x1000 with size 0x500 gives base+0x1000 up to,
    // but not including, base+0x1500.
    lib.ranges.emplace_back(begin, begin + ph.p_memsz);
  }
  return 1;  // found: stop
}

}  // namespace

// Must run before dlclose, while the link map is valid and the library is still listed by the
// loader.
void odrxForgetLibraryAddresses(const void* pLinkMap) {
  if (!pLinkMap) return;
  LibraryRanges lib;
  lib.pMap = static_cast<const struct link_map*>(pLinkMap);
  dl_iterate_phdr(&collectRanges, &lib);
  Registry& reg = registry();
  std::lock_guard<std::recursive_mutex> lock(reg.mutex);
  if (!lib.ranges.empty()) {
    for (auto& p : reg.classes)
      p->forgetAddressesIn([&lib](const void* a) { return lib.contains(a); });
    return;
  }
  // The library's segments were not found: ask about each address.
  for (auto& p : reg.classes)
    p->forgetAddressesIn([pLinkMap](const void* a) { return odrxLinkMapOf(a) == pLinkMap; });
}
