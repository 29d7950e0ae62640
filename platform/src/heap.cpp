// The platform heap: malloc with a count of live blocks, plus the shared empty array buffer.
//
// Every platform object and array buffer comes from here, temporary entities at every draw
// among them, so the count must not cost a locked instruction per block: each thread counts
// its own allocations and frees in a counter that only it writes, and the count of live
// blocks is the sum over all threads.
#include <atomic>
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

ThreadCount& myCount() {
  if (!t_pCount) {
    ThreadCount* p = new ThreadCount;
    CountRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.counts.push_back(p);
    t_pCount = p;
  }
  return *t_pCount;
}

void addToCount(long n) {
  std::atomic<long>& b = myCount().balance;
  b.store(b.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

}  // namespace

OdArrayBuffer OdArrayBuffer::g_empty_array_buffer[1] = {{1, 8, 0, 0}};

void* odrxAlloc(size_t nBytes) {
  void* p = std::malloc(nBytes ? nBytes : 1);
  if (p) addToCount(1);
  return p;
}

void* odrxRealloc(void* pMemBlock, size_t newSize, size_t /*oldSize*/) {
  if (!pMemBlock) return odrxAlloc(newSize);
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
