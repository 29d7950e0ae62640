// A block of bytes: what filers read and write as binary chunks, and proxy graphics.
#pragma once

#include "OdArray.h"
#include "OdaCommon.h"

typedef OdArray<OdUInt8, OdMemoryAllocator<OdUInt8>> OdBinaryData;
