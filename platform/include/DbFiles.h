// Drawing files.
//
// The project's own drawing format (extension ".vqd"; it is not DWG) holds a whole database.
// Layout, all values in the memory filer's little-endian encoding (DbFiler.h):
//   magic            8 bytes  89 56 51 44 0D 0A 1A 0A
//   format version   uint16 major, uint16 minor
//   header           uint32 byte count, then: uint64 handle seed, model space, paper space,
//                    current space and layer "0" handles (a later minor version may append
//                    fields; a reader skips what it does not know)
//   class table      uint32 count; per class: strings name, parent name, DXF name, application
//                    name; int32 DWG version, maintenance version, proxy flags, custom flags;
//                    uint8 flags (1 = entity class)
//   objects          uint32 count; per object: uint32 class index, uint64 handle, uint64 owner
//                    handle, uint8 kind (0 layer, 1 block record, 2 entity, 3 other object;
//                    an entity's kind has 0x80 added when graphics follow, format 1.1),
//                    uint32 byte count, the bytes that the object's dwgOutFields wrote;
//                    then, with 0x80: uint32 byte count (1 or more), the entity's proxy
//                    graphics (Gi/GiProxyGraphics.h)
//   checksum         uint32 CRC-32 of everything before it
// Layers come first, then block records, then each block's entities in block order, then other
// objects, so that every owner precedes what it owns. The class entry and the record header
// are each read and written by one walker in files.cpp, in the order above.
// Erased objects are not saved. An object whose class is not registered, or whose reader
// answers eMakeMeProxy, is loaded as a proxy (DbProxyEntity.h) and saved back byte for byte,
// its graphics too. Every entity of a class that is not the platform's own is saved with the
// graphics it draws at that moment (in the host's current view), so that a reader without its
// class can still show it; a file without any graphics is written as format 1.0.
//
// Loading checks the file's size before reading it, holds it in memory once, and refuses
// damaged input with OdError(eBadFileFormat) whose description says where it broke (offset,
// section, record, class, handle, field), and input made by a newer format with
// OdError(eInvalidVersion); it never changes the file. Saving writes the file as it is made,
// through a buffer (never the whole file in memory), into a temporary file that then replaces
// the old one, so that the file is always the old or the new one: the temporary file is
// created exclusively beside the file (a symbolic link is followed), with the old file's
// permissions and owner, renamed over it. A read-only file, or one with several hard links,
// is refused, not replaced; a file locked by another process (OdDbFileLock) is waited for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbDxfFiler.h"
#include "OdString.h"
#include "OdaCommon.h"

// Current format version written by odSaveDatabase (1.0 when no entity has graphics).
enum { kOdVqdFormatMajor = 1, kOdVqdFormatMinor = 1 };
extern const OdUInt8 kOdVqdMagic[8];
// Files larger than this are refused before they are read (drawing files and DXF).
extern const size_t kOdMaxFileSize;

// How the DXF writer gives entities of classes that are not the platform's own. By default
// each is written as its own type with its proxy graphics (group 92 byte count, 310 chunks),
// which readers that know proxy graphics draw. Exploded, each becomes the standard entities its
// graphics hold (LWPOLYLINE with widths and bulges, HATCH solid fills, TEXT, CIRCLE, ARC) on
// the entity's layer, every one with extended data of the application "VQPROXY" (registered
// in the APPID table): 1000 class name, 1000 label, 1005 handle of the entity.
// "R12", "R2000", ... "R2018" (any case); false for another name.
bool odDxfVersionFromName(const OdString& name, OdDb::DxfVersion& version);
OdString odDxfVersionName(OdDb::DxfVersion version);

struct OdDxfWriteOptions {
  // R12 has no custom entities: notes are then written exploded. Before R2007 text is in the
  // header's code page with \U+XXXX for other characters; from R2007 on it is UTF-8.
  OdDb::DxfVersion version = OdDb::kDxfCurrent;
  // Entities of modules' classes draw their proxy graphics anew for the host's current view
  // (instead of keeping those they were read with); proxies keep theirs.
  bool drawGraphics = false;
  bool explode = false;
  // The label the extended data gives (a note's id); empty when not set.
  std::function<OdString(const OdDbEntity*)> entityLabel;
};
extern const OdChar kOdDxfProxyAppName[];

// The label saved with the proxy graphics of an entity of a module's class (a note's id), so
// that a reader without the class can still name it (OdDbProxyEntity::proxyLabel). Set by the
// application that knows its entities; none by default. Not thread-safe: set it at start-up.
void odSetProxyLabelFunction(std::function<OdString(const OdDbEntity*)> label);

// Whole files.
OdResult odSaveDatabase(OdDbDatabase* pDb, const OdString& path);
OdDbDatabasePtr odLoadDatabase(const OdString& path);
// DXF text (HEADER with the extents, CLASSES, TABLES with VPORT, LTYPE, LAYER, STYLE, APPID and
// BLOCK_RECORD, BLOCKS, ENTITIES, OBJECTS), written the same safe way.
OdResult odSaveDxf(OdDbDatabase* pDb, const OdString& path);
OdResult odSaveDxf(OdDbDatabase* pDb, const OdString& path, const OdDxfWriteOptions& options);
// Any other content (a picture, a backup) saved the same safe way as a drawing: the old file
// stays until the new one is complete, links stay links, leftovers of killed saves go.
// odLastSaveError() says why a save failed.
OdResult odSaveFile(const OdString& path, const void* data, size_t size);
// The same with the content made while it is written: write(append) hands the content over
// in order, piece by piece, and the pieces go to the new file through a buffer, so that a large
// content is never held whole. An OdError or out of memory thrown by write fails the save (its
// text in odLastSaveError); any other exception passes on. Either way the old file stays.
typedef std::function<void(const void* data, size_t size)> OdSaveAppend;
OdResult odSaveFile(const OdString& path, const std::function<void(const OdSaveAppend&)>& write);
// A backup: content saved to path as odSaveFile saves it, except that whatever path names (a
// link, a file of another user, a file with other hard links) is replaced, never followed or
// written into: a backup's name is one the user never chose, and another user may have planted
// a link there. The new file gets the permissions of permissionsOf (the file backed up).
OdResult odSaveBackupFile(const OdString& path, const void* data, size_t size,
                          const OdString& permissionsOf);
// Whether a save to path would be refused before anything is written: eOk, or the result the
// save would give (a read-only file, one of several hard links, not a regular file) with *pWhy
// saying why. Lets a caller refuse before it writes anything else (a backup).
OdResult odCheckSaveTarget(const OdString& path, OdString* pWhy = nullptr);
// Reads a DXF file: layers, blocks and the entities of registered classes. Entities of other
// classes, those that cannot read themselves and those that cannot be placed (in a BLOCK
// without a usable name) are consumed and skipped: their number goes to *pSkipped and one
// warning each ("line 12: CIRCLE skipped: why") to *pWarnings, when given. Throws OdError
// (eBadFileFormat, with the line) for text that is not DXF, and OdError(eFileError) for a file
// that cannot be read or is larger than kOdMaxFileSize.
OdDbDatabasePtr odLoadDxf(const OdString& path, int* pSkipped = nullptr,
                          std::vector<OdString>* pWarnings = nullptr);

// The same in memory. odWriteDatabase fills bytes (eOk) or reports the first failure (the
// failing object's filing result, or the error it threw); bytes is then left empty.
OdResult odWriteDatabase(OdDbDatabase* pDb, std::vector<OdUInt8>& bytes,
                         OdString* pError = nullptr);
// sourceName names the input in error descriptions. The data is read in place, not copied.
OdDbDatabasePtr odReadDatabase(const OdUInt8* data, size_t size,
                               const OdString& sourceName = OD_T("<memory>"));
OdResult odWriteDxf(OdDbDatabase* pDb, std::string& text, OdString* pError = nullptr);
OdResult odWriteDxf(OdDbDatabase* pDb, std::string& text, OdString* pError,
                    const OdDxfWriteOptions& options);
OdDbDatabasePtr odReadDxf(const std::string& text, int* pSkipped = nullptr,
                          const OdString& sourceName = OD_T("<memory>"),
                          std::vector<OdString>* pWarnings = nullptr);

// The description of the last odSaveDatabase / odSaveDxf failure of this thread (empty after a
// success).
OdString odLastSaveError();

// The CRC-32 that a drawing file ends with (the polynomial of zip and PNG) of size bytes,
// continuing from the CRC of the bytes before them (0 for none), as zlib's crc32 does.
OdUInt32 odCrc32(const OdUInt8* data, size_t size, OdUInt32 crcBefore = 0);

// Whether saves (drawings, DXF, odSaveFile) flush the new file to disk before it replaces the
// old one, and its folder after (fsync). Off by default: the replacement is atomic either way,
// and the system writes the data out in its own time; an application turns it on where a
// power cut must not lose a save that has been reported. Not thread-safe: set it at start-up.
void odSetSaveSync(bool sync);
bool odSaveSync();

// An advisory lock on a drawing file over a read-modify-write (open, edit, save back), so that
// two editors of one file cannot both save and lose one edit. While it is held, locks and
// saves of the same file by other processes wait for it or fail. A save by this process to the
// locked file keeps the lock on the new file that it puts in place. Released by unlock() or
// the destructor (and by the system when the process ends).
class OdDbFileLock {
 public:
  enum { kDefaultWaitMs = 5000 };

  OdDbFileLock() = default;
  ~OdDbFileLock();
  OdDbFileLock(const OdDbFileLock&) = delete;
  OdDbFileLock& operator=(const OdDbFileLock&) = delete;

  // Locks the file that path names (a symbolic link is followed). A lock that another process
  // holds is waited for up to waitMs milliseconds; then eFileSharingViolation and *pError is
  // "<path>: the drawing is being changed by another process". eFileError when the file
  // cannot be opened.
  OdResult lock(const OdString& path, int waitMs = kDefaultWaitMs, OdString* pError = nullptr);
  void unlock();
  bool isLocked() const { return m_fd >= 0; }

 private:
  friend struct OdDbFileLockAccess;
  int m_fd = -1;
};
