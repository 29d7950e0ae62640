// The platform heap: malloc with a count of live blocks, the test switch that fails one chosen
// allocation, and the shared empty array buffer.
//
// Every platform object and array buffer comes from here, temporary entities at every draw
// among them, so the count must not cost a locked instruction per block: each thread counts
// its own allocations and frees in a counter that only it writes, and the count of live
// blocks is the sum over all threads.
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "OdArray.h"
#include "OdHeap.h"

namespace {

// One thread's count: written by that thread only (a plain load and store, no locked
// instruction), read by odrxLiveBlockCount on any thread.
struct ThreadCount {
  std::atomic<long> balance{0};
};

// The counters of every thread that ever used the heap. Counters are never freed, so the sum
// stays exact after a thread has ended (and during the process's exit); it costs one small
// block per thread.
struct CountRegistry {
  std::mutex mutex;
  std::vector<ThreadCount*> counts;
};
CountRegistry& registry() {
  static CountRegistry* pRegistry = new CountRegistry;
  return *pRegistry;
}

// The platform library is loaded with the program, so its thread-local pointer can use the
// fast static model instead of a lookup call at every access.
__attribute__((tls_model("initial-exec"))) thread_local ThreadCount* t_pCount = nullptr;

// The first use of the heap on a thread registers the thread's counter.
__attribute__((noinline)) ThreadCount& registerCount() {
  ThreadCount* p = new ThreadCount;
  CountRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.counts.push_back(p);
  t_pCount = p;
  return *p;
}

inline ThreadCount& myCount() {
  return t_pCount ? *t_pCount : registerCount();
}

inline void addToCount(long n) {
  std::atomic<long>& b = myCount().balance;
  b.store(b.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

// Allocations left until the one that fails (that one included); 0 when the switch is off.
// Off, the switch costs one relaxed load per allocation, no locked instruction.
std::atomic<long> g_failCountdown{0};
std::atomic<bool> g_failed{false};

// True when this allocation is the one the test switch fails.
inline bool failThisAllocation() {
  if (g_failCountdown.load(std::memory_order_relaxed) == 0) return false;
  if (g_failCountdown.fetch_sub(1, std::memory_order_relaxed) != 1) return false;
  g_failed.store(true, std::memory_order_relaxed);
  return true;
}

// Freed object blocks kept for reuse by this thread: up to kDepth blocks of each of kSizes
// sizes (the first sizes freed claim the slots). Plain data, so that it is usable until the
// thread's very end; the closer hands the blocks back when the thread ends and closes it.
struct BlockCache {
  static constexpr int kSizes = 8;
  static constexpr int kDepth = 4;
  static constexpr size_t kLargest = 1024;
  size_t sizes[kSizes];  // 0: a free slot
  int counts[kSizes];
  void* blocks[kSizes][kDepth];
  bool armed;   // the closer is registered
  bool closed;  // the thread is ending: nothing is kept any more
};
__attribute__((tls_model("initial-exec"))) thread_local BlockCache t_blocks;

struct BlockCacheCloser {
  ~BlockCacheCloser() {
    BlockCache& c = t_blocks;
    c.closed = true;
    for (int i = 0; i < BlockCache::kSizes; ++i)
      for (int k = 0; k < c.counts[i]; ++k) std::free(c.blocks[i][k]);  // already uncounted
  }
};
thread_local BlockCacheCloser t_blockCloser;

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer must see every block come and go to find uses after free.
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif

}  // namespace

void* odrxAllocObject(size_t nBytes) {
  BlockCache& c = t_blocks;
  if (kKeepBlocks && !c.closed) {
    // A kept block stands for an allocation: the test switch fails it as it would fail a
    // fresh one (odrxAlloc below asks the switch itself).
    for (int i = 0; i < BlockCache::kSizes; ++i) {
      if (c.sizes[i] == nBytes && c.counts[i] > 0) {
        if (failThisAllocation()) return nullptr;
        addToCount(1);
        return c.blocks[i][--c.counts[i]];
      }
    }
  }
  return odrxAlloc(nBytes);
}

void odrxFreeObject(void* pMemBlock, size_t nBytes) {
  if (!pMemBlock) return;
  BlockCache& c = t_blocks;
  if (kKeepBlocks && !c.closed && nBytes > 0 && nBytes <= BlockCache::kLargest) {
    if (!c.armed) {
      (void)&t_blockCloser;  // registers its destructor for this thread
      c.armed = true;
    }
    int slot = -1;
    for (int i = 0; i < BlockCache::kSizes && slot < 0; ++i)
      if (c.sizes[i] == nBytes) slot = i;
    for (int i = 0; i < BlockCache::kSizes && slot < 0; ++i)
      if (c.sizes[i] == 0) slot = i;
    if (slot >= 0 && c.counts[slot] < BlockCache::kDepth) {
      c.sizes[slot] = nBytes;
      c.blocks[slot][c.counts[slot]++] = pMemBlock;
      addToCount(-1);
      return;
    }
  }
  odrxFree(pMemBlock);
}

OdArrayBuffer OdArrayBuffer::g_empty_array_buffer[1] = {{1, 8, 0, 0}};

void* odrxAlloc(size_t nBytes) {
  if (failThisAllocation()) return nullptr;
  void* p = std::malloc(nBytes ? nBytes : 1);
  if (p) addToCount(1);
  return p;
}

void* odrxAllocLarge(size_t nBytes) {
  void* p = odrxAlloc(nBytes);
#if defined(MADV_HUGEPAGE)
  // Only the whole 2 MB spans inside the block are advised: the pages around them may be
  // shared with other blocks. Where the system has no large pages the advice is ignored.
  constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
  if (p && nBytes >= 2 * kLargePage) {
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + nBytes) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#endif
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
  addToCount(-1);
  std::free(pMemBlock);
}

long odrxLiveBlockCount() {
  CountRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  long total = 0;
  for (const ThreadCount* p : r.counts) total += p->balance.load(std::memory_order_relaxed);
  return total;
}

void odrxFailNthAllocation(long n) {
  g_failed.store(false, std::memory_order_relaxed);
  g_failCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

bool odrxAllocationFailed() {
  return g_failed.load(std::memory_order_relaxed);
}
