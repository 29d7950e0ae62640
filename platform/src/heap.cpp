// The platform heap: malloc with a count of live blocks, plus the shared empty array buffer.
#include "OdArray.h"
#include "OdHeap.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> g_liveBlocks{0};
}

OdArrayBuffer OdArrayBuffer::g_empty_array_buffer[1] = {{1, 8, 0, 0}};

void* odrxAlloc(size_t nBytes) {
  void* p = std::malloc(nBytes ? nBytes : 1);
  if (p) g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* odrxRealloc(void* pMemBlock, size_t newSize, size_t /*oldSize*/) {
  if (!pMemBlock) return odrxAlloc(newSize);
  // The block stays live whether it moves or not; a failed realloc leaves the old one intact.
  return std::realloc(pMemBlock, newSize ? newSize : 1);
}

void odrxFree(void* pMemBlock) {
  if (!pMemBlock) return;
  g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(pMemBlock);
}

long odrxLiveBlockCount() { return g_liveBlocks.load(std::memory_order_relaxed); }
