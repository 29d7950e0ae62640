// The platform heap. Every block is counted, so tests can prove that temporary objects are freed.
#pragma once

#include <new>

#include "OdaCommon.h"

void* odrxAlloc(size_t nBytes);
void* odrxRealloc(void* pMemBlock, size_t newSize, size_t oldSize);
void odrxFree(void* pMemBlock);

// Blocks of single platform objects, freed with the size they were allocated with. Each thread
// keeps a few freed blocks of the sizes it uses most for its next objects of the same size
// (temporary entities are made and destroyed at every draw); kept blocks do not count as live,
// and a kept block handed out again is an allocation like any other for the test switch below.
void* odrxAllocObject(size_t nBytes);
void odrxFreeObject(void* pMemBlock, size_t nBytes);

// Blocks of big arrays (a list with an entry per entity of a big drawing): heap blocks that
// the system may back with large pages, so that filling a fresh block of many megabytes takes
// a page fault per 2 MB instead of one per 4 KB. Counted and failed by the test switch as
// odrxAlloc blocks are; freed with odrxFree.
void* odrxAllocLarge(size_t nBytes);

// An allocator of standard containers over odrxAllocLarge, for lists that may grow to an entry
// per entity of a big drawing.
template <class T>
struct OdLargeAllocator {
  using value_type = T;
  OdLargeAllocator() = default;
  template <class U>
  OdLargeAllocator(const OdLargeAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* p = odrxAllocLarge(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { odrxFree(p); }
  template <class U>
  bool operator==(const OdLargeAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const OdLargeAllocator<U>&) const {
    return false;
  }
};

// Number of blocks handed out by odrxAlloc/odrxRealloc and not yet freed.
long odrxLiveBlockCount();

// Test switch: the nth allocation from now (1: the next one) fails as when the heap has no
// room: odrxAlloc answers null, odrxRealloc answers null and keeps the old block. Only that one
// allocation fails; the switch is off again afterwards. 0 (the default) turns it off. Off, it
// costs the heap one relaxed load per allocation.
void odrxFailNthAllocation(long n);
// Whether the failure set up by the last odrxFailNthAllocation has happened.
bool odrxAllocationFailed();
