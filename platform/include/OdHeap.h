// The platform heap. Every block is counted, so tests can prove that temporary objects are freed.
#pragma once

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

// Number of blocks handed out by odrxAlloc/odrxRealloc and not yet freed.
long odrxLiveBlockCount();

// Test switch: the nth allocation from now (1: the next one) fails as when the heap has no
// room: odrxAlloc answers null, odrxRealloc answers null and keeps the old block. Only that one
// allocation fails; the switch is off again afterwards. 0 (the default) turns it off. Off, it
// costs the heap one relaxed load per allocation.
void odrxFailNthAllocation(long n);
// Whether the failure set up by the last odrxFailNthAllocation has happened.
bool odrxAllocationFailed();
