// The platform heap. Every block is counted, so tests can prove that temporary objects are freed.
#pragma once

#include "OdaCommon.h"

void* odrxAlloc(size_t nBytes);
void* odrxRealloc(void* pMemBlock, size_t newSize, size_t oldSize);
void odrxFree(void* pMemBlock);

// Number of blocks handed out by odrxAlloc/odrxRealloc and not yet freed.
long odrxLiveBlockCount();
