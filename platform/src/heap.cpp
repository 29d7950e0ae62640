// The platform heap: malloc with a count of live blocks, the test switch that fails one chosen
// allocation, and the shared empty array buffer.
#include <atomic>
#include <cstdlib>

#include "OdArray.h"
#include "OdHeap.h"

namespace {
std::atomic<long> g_liveBlocks{0};
// Allocations left until the one that fails (that one included); 0 when the switch is off.
std::atomic<long> g_failCountdown{0};
std::atomic<bool> g_failed{false};

// True when this allocation is the one the test switch fails.
inline bool failThisAllocation() {
  if (g_failCountdown.load(std::memory_order_relaxed) == 0) return false;
  if (g_failCountdown.fetch_sub(1, std::memory_order_relaxed) != 1) return false;
  g_failed.store(true, std::memory_order_relaxed);
  return true;
}
}  // namespace

OdArrayBuffer OdArrayBuffer::g_empty_array_buffer[1] = {{1, 8, 0, 0}};

void* odrxAlloc(size_t nBytes) {
  if (failThisAllocation()) return nullptr;
  void* p = std::malloc(nBytes ? nBytes : 1);
  if (p) g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* odrxRealloc(void* pMemBlock, size_t newSize, size_t /*oldSize*/) {
  if (!pMemBlock) return odrxAlloc(newSize);
  if (failThisAllocation()) return nullptr;
  // The block stays live whether it moves or not; a failed realloc leaves the old one intact.
  return std::realloc(pMemBlock, newSize ? newSize : 1);
}

void odrxFree(void* pMemBlock) {
  if (!pMemBlock) return;
  g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(pMemBlock);
}

long odrxLiveBlockCount() {
  return g_liveBlocks.load(std::memory_order_relaxed);
}

void odrxFailNthAllocation(long n) {
  g_failed.store(false, std::memory_order_relaxed);
  g_failCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

bool odrxAllocationFailed() {
  return g_failed.load(std::memory_order_relaxed);
}
