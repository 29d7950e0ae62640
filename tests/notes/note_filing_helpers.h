// Helpers of the note filing tests: golden hex files, records of one object, drawing-file bytes
// and their closing CRC.
#pragma once

#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbFiler.h"

namespace filing {

typedef std::vector<OdUInt8> Bytes;

// A file beside the note tests, in their data folder.
std::string dataPath(const char* name);
// A hex dump with '#' comments, as the golden files hold them.
Bytes readHexFile(const std::string& path);
std::string hex(const Bytes& b);

// The object's DWG record; with commonOnly, just the platform entity's common data.
Bytes recordOf(const OdDbEntity* pEnt, OdDbDatabase* pDb, bool commonOnly = false);
// Reads a record into the object; the result of its dwgInFields.
OdResult readRecord(OdDbObject* pObj, OdDbDatabase* pDb, const Bytes& bytes);

// The standard CRC-32 the drawing file ends with, and putting it right after a patch.
OdUInt32 crc32Of(const OdUInt8* data, size_t size);
void fixCrc(Bytes& file);
// Offset of the only occurrence of a byte sequence (a test failure when there are several),
// or std::string::npos.
size_t findOnce(const Bytes& hay, const Bytes& needle);
Bytes doubleBytes(double v);

// The entities of a block, in order.
std::vector<OdDbObjectId> entitiesOf(OdDbDatabase* pDb, const OdDbObjectId& block);

}  // namespace filing
