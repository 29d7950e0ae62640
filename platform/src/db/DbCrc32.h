// The CRC-32 register that drawing files are checked with (crc32.cpp), for the code that
// checksums a file as it is written or read in parts; odCrc32 (DbFiles.h) is its public form.
#pragma once

#include <cstddef>

#include "OdaCommon.h"

// The CRC-32 register after data, from reg (0xFFFFFFFF at the start; the checksum is the
// register's complement at the end).
OdUInt32 odCrc32Update(OdUInt32 reg, const OdUInt8* data, size_t size);

// The checksum of a message of total bytes after the bytes at offset changed by delta (old
// xor new), from its checksum crc before the change.
OdUInt32 odCrc32Changed(OdUInt32 crc, size_t total, size_t offset, const OdUInt8* delta,
                        size_t size);
