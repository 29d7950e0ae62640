// Drawing files.
//
// The project's own drawing format (extension ".vqd"; it is not DWG) holds a whole database:
//   magic (8 bytes: 0x89 'V' 'Q' 'D' CR LF 0x1A LF), format version (major, minor: 16-bit),
//   header (handle seed, model space, paper space, current space and layer "0" handles),
//   class table (for every class: name, parent name, DXF name, application name, DWG and
//   maintenance versions, proxy flags, custom flags, entity flag),
//   object records (class index, handle, owner handle, byte count, the bytes that the object's
//   dwgOutFields wrote), layers first, then block records, then each block's entities in order,
//   and a CRC-32 of everything before it.
// Erased objects are not saved. An object whose class is not registered, or whose reader
// answers eMakeMeProxy, is loaded as a proxy (DbProxyEntity.h) and saved back byte for byte.
//
// Loading refuses damaged input with OdError(eBadFileFormat) whose description says where it
// broke (offset, section, record, class, handle), and input made by a newer format with
// OdError(eInvalidVersion); it never changes the file. Saving builds the whole file in memory,
// writes it to a temporary file beside the target and renames that over the target, so a
// failed save leaves the previous file as it was.
#pragma once

#include <string>
#include <vector>

#include "DbDatabase.h"
#include "OdString.h"
#include "OdaCommon.h"

// Current format version written by odSaveDatabase.
enum { kOdVqdFormatMajor = 1, kOdVqdFormatMinor = 0 };
extern const OdUInt8 kOdVqdMagic[8];

// Whole files.
OdResult odSaveDatabase(OdDbDatabase* pDb, const OdString& path);
OdDbDatabasePtr odLoadDatabase(const OdString& path);
// DXF text (HEADER, CLASSES, TABLES, BLOCKS, ENTITIES sections), written the same safe way.
OdResult odSaveDxf(OdDbDatabase* pDb, const OdString& path);
// Reads a DXF file: layers, blocks and the entities of registered classes; entities of other
// classes are skipped (their number is stored in *pSkipped when given). Throws OdError
// (eBadFileFormat, with the line) for text that is not DXF.
OdDbDatabasePtr odLoadDxf(const OdString& path, int* pSkipped = nullptr);

// The same in memory. odWriteDatabase fills bytes (eOk) or reports the first failure (the
// failing object's filing result, or the error it threw); bytes is then left empty.
OdResult odWriteDatabase(OdDbDatabase* pDb, std::vector<OdUInt8>& bytes,
                         OdString* pError = nullptr);
// sourceName names the input in error descriptions.
OdDbDatabasePtr odReadDatabase(const OdUInt8* data, size_t size,
                               const OdString& sourceName = OD_T("<memory>"));
OdResult odWriteDxf(OdDbDatabase* pDb, std::string& text, OdString* pError = nullptr);
OdDbDatabasePtr odReadDxf(const std::string& text, int* pSkipped = nullptr,
                          const OdString& sourceName = OD_T("<memory>"));

// The description of the last odSaveDatabase / odSaveDxf failure of this thread (empty after a
// success).
OdString odLastSaveError();
