// Helpers of the note filing tests: records of one object, drawing-file bytes and their
// closing CRC.
#pragma once

#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbFiler.h"

namespace filing {

typedef std::vector<OdUInt8> Bytes;

std::string hex(const Bytes& b);

// The object's DWG record; with commonOnly, just the platform entity's common data.
Bytes recordOf(const OdDbEntity* pEnt, OdDbDatabase* pDb, bool commonOnly = false);
// Reads a record into the object; the result of its dwgInFields.
OdResult readRecord(OdDbObject* pObj, OdDbDatabase* pDb, const Bytes& bytes);

// Puts the CRC-32 the drawing file ends with right after a patch.
void fixCrc(Bytes& file);
// Offset of the only occurrence of a byte sequence (a test failure when there are several),
// or std::string::npos.
size_t findOnce(const Bytes& hay, const Bytes& needle);

// The entities of a block, in order.
std::vector<OdDbObjectId> entitiesOf(OdDbDatabase* pDb, const OdDbObjectId& block);

}  // namespace filing
