// Texts of the platform result codes.
#include "OdaCommon.h"

// Maps a code to a fixed wide string literal. The pointer stays valid for the whole run, and the
// caller must neither free nor change the text. Nothing is allocated, so the text for eOutOfMemory
// can be had even when memory has run out. The result is never null, whatever value is passed.
const OdChar* odResultText(OdResult res) {
  switch (res) {
    case eOk:
      return L"No error";
    case eNotImplementedYet:
      return L"Not implemented yet";
    case eInvalidInput:
      return L"Invalid input";
    case eNotApplicable:
      return L"Not applicable";
    case eOutOfMemory:
      return L"Out of memory";
    case eKeyNotFound:
      return L"Key not found";
    case eDuplicateKey:
      return L"Duplicate key";
    case eNullObjectId:
      return L"Null object Id";
    case eWasErased:
      return L"Object was erased";
    case eInvalidExtents:
      return L"Invalid extents";
    case eNotThatKindOfClass:
      return L"Not that kind of class";
    case eNotOpenForRead:
      return L"Not opened for read";
    case eNotOpenForWrite:
      return L"Not opened for write";
    case eWasOpenForWrite:
      return L"Was opened for write";
    case eBadDxfSequence:
      return L"Bad DXF sequence";
    case eEndOfFile:
      return L"End of file";
    case eFileError:
      return L"File error";
    case eBadFileFormat:
      return L"Bad file format";
    case eInvalidVersion:
      return L"Invalid version";
    case eNotAnEntity:
      return L"Not an entity";
    case eCannotBeErasedByCaller:
      return L"Cannot be erased by caller";
    case eLoadFailed:
      return L"Load failed";
    case eFileAccessErr:
      return L"File access error";
    case eFileSharingViolation:
      return L"File sharing violation";
    case eMakeMeProxy:
      return L"Make me proxy";
    case eNotRegistered:
      return L"Not registered";
  }
  // Reached by any value without a case above, including numbers cast to OdResult. Standing after
  // the switch instead of in a default label, it lets compilers that check enum switches warn
  // about a missing case.
  return L"Unknown error";
}
