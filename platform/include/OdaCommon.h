// Basic types, result codes and small macros shared by every platform header.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int8_t OdInt8;
typedef std::uint8_t OdUInt8;
typedef std::int16_t OdInt16;
typedef std::uint16_t OdUInt16;
typedef std::int32_t OdInt32;
typedef std::uint32_t OdUInt32;
typedef std::int64_t OdInt64;
typedef std::uint64_t OdUInt64;
typedef wchar_t OdChar;
typedef std::uintptr_t OdIntPtr;

#define OD_T(x) L##x

// Platform result codes. 0 is success; the values the notes depend on are fixed.
enum OdResult {
  eOk = 0,
  eNotImplementedYet = 1,
  eInvalidInput = 3,
  eNotApplicable = 5,
  eOutOfMemory = 8,
  eKeyNotFound = 11,
  eDuplicateKey = 12,
  eNullObjectId = 14,
  eWasErased = 16,
  eInvalidExtents = 20,  // a note could not build its temporary geometry for extents
  eNotThatKindOfClass = 22,
  eNotOpenForRead = 23,
  eNotOpenForWrite = 24,
  eWasOpenForWrite = 25,
  eBadDxfSequence = 0x34,  // a DXF record without an expected subclass marker
  eEndOfFile = 60,
  eFileError = 61,
  eBadFileFormat = 62,   // a damaged or foreign drawing file
  eInvalidVersion = 63,  // a module or file built for another version
  eNotAnEntity = 64,
  eCannotBeErasedByCaller = 65,  // a proxy whose flags forbid erasing
  eLoadFailed = 66,              // a module library that cannot be loaded
  eFileAccessErr = 67,           // a file that may not be written (read-only, hard-linked)
  eFileSharingViolation = 68,    // a file that another process has locked
  eMakeMeProxy = 0x12d,          // keep the object as a proxy
  eNotRegistered = 0x176         // a runtime class that is not registered
};

// Text of a result code, for messages.
const OdChar* odResultText(OdResult res);
