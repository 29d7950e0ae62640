// The platform heap. Every block is counted, so tests can prove that temporary objects are freed.
#pragma once

#include "OdaCommon.h"

void* odrxAlloc(size_t nBytes);
void* odrxRealloc(void* pMemBlock, size_t newSize, size_t oldSize);
void odrxFree(void* pMemBlock);

// Blocks of single platform objects, freed with the size they were allocated with. Each thread
// keeps a few freed blocks of the sizes it uses most for its next objects of the same size
// (temporary entities are made and destroyed at every draw); kept blocks do not count as live.
void* odrxAllocObject(size_t nBytes);
void odrxFreeObject(void* pMemBlock, size_t nBytes);

// Number of blocks handed out by odrxAlloc/odrxRealloc and not yet freed.
long odrxLiveBlockCount();
