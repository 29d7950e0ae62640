// Platform start-up: the list of classes to register, run on first use.
#include "RxInit.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "Ed/EdCommandStack.h"
#include "RxDynamicLinker.h"

namespace {

// Linked while static objects are constructed, so both are constant-initialised.
OdRxPlatformClassEntry* g_pFirstEntry = nullptr;
OdRxPlatformClassEntry* g_pLastEntry = nullptr;

std::atomic<bool> g_bStarted{false};  // the start-up list has run completely
bool g_bStarting = false;             // the start-up list is running or has run

std::recursive_mutex& initMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

void appendEntry(OdRxPlatformClassEntry* pEntry) {
  pEntry->m_pNext = nullptr;
  if (g_pLastEntry)
    g_pLastEntry->m_pNext = pEntry;
  else
    g_pFirstEntry = pEntry;
  g_pLastEntry = pEntry;
}

}  // namespace

OdRxPlatformClassEntry::OdRxPlatformClassEntry(void (*pInit)(), void (*pUninit)())
    : m_pInit(pInit), m_pUninit(pUninit), m_pNext(nullptr) {
  std::lock_guard<std::recursive_mutex> lock(initMutex());
  appendEntry(this);
  if (g_bStarting && m_pInit) m_pInit();
}

OdRxPlatformClassEntry::~OdRxPlatformClassEntry() {
  std::lock_guard<std::recursive_mutex> lock(initMutex());
  OdRxPlatformClassEntry* pPrev = nullptr;
  for (OdRxPlatformClassEntry* p = g_pFirstEntry; p; pPrev = p, p = p->m_pNext) {
    if (p != this) continue;
    (pPrev ? pPrev->m_pNext : g_pFirstEntry) = m_pNext;
    if (g_pLastEntry == this) g_pLastEntry = pPrev;
    break;
  }
}

void odrxRegisterPlatformInit(void (*pInit)(), void (*pUninit)()) {
  // Entries live as long as the process, like the static ones.
  new OdRxPlatformClassEntry(pInit, pUninit);
}

void odrxEnsurePlatformInit() {
  if (!g_bStarted.load(std::memory_order_acquire)) odrxInitialize();
}

void odrxInitialize() {
  std::lock_guard<std::recursive_mutex> lock(initMutex());
  // A nested call (an rxInit registering its class) finds the start-up under way.
  if (g_bStarting) return;
  g_bStarting = true;
  for (OdRxPlatformClassEntry* p = g_pFirstEntry; p; p = p->m_pNext)
    if (p->m_pInit) p->m_pInit();
  odrxBuildClassHierarchy();
  // The process-wide services exist from the start, not from their first use.
  odrxDynamicLinker();
  odedRegCmds();
  g_bStarted.store(true, std::memory_order_release);
}

bool odrxIsInitialized() {
  return g_bStarted.load(std::memory_order_acquire);
}

void odrxUninitialize() {
  std::lock_guard<std::recursive_mutex> lock(initMutex());
  if (!g_bStarting) return;
  odrxDynamicLinker()->unloadAll();
  std::vector<OdRxPlatformClassEntry*> entries;
  for (OdRxPlatformClassEntry* p = g_pFirstEntry; p; p = p->m_pNext) entries.push_back(p);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if ((*it)->m_pUninit) (*it)->m_pUninit();
  g_bStarted.store(false, std::memory_order_release);
  g_bStarting = false;
}
