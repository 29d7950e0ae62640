// Helpers of the note filing tests.
#include "note_filing_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "DbFiles.h"

namespace filing {

std::string hex(const Bytes& b) {
  std::ostringstream out;
  for (size_t i = 0; i < b.size(); ++i) {
    // Two digits and the terminating zero fit, since a byte is at most ff. The bytes 10 and 255
    // come out as "0a ff".
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", b[i]);
    out << (i ? " " : "") << buf;
  }
  return out.str();
}

Bytes recordOf(const OdDbEntity* pEnt, OdDbDatabase* pDb, bool commonOnly) {
  // The qualified call below switches virtual dispatch off and stops at the platform entity's
  // fields, while the call through the base pointer reaches the override of the object's real
  // class.
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  const OdResult res = commonOnly
                           ? pEnt->OdDbEntity::dwgOutFields(pFiler.get())
                           : static_cast<const OdDbObject*>(pEnt)->dwgOutFields(pFiler.get());
  EXPECT_EQ(res, eOk);
  const OdBinaryData& data = pFiler->bytes();
  return Bytes(data.begin(), data.end());
}

OdResult readRecord(OdDbObject* pObj, OdDbDatabase* pDb, const Bytes& bytes) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  pFiler->setBytes(bytes.data(), bytes.size());
  return pObj->dwgInFields(pFiler.get());
}

void fixCrc(Bytes& file) {
  // The last four bytes are left out of the sum because they hold it, so the file must have at
  // least four. They are written low byte first: 0x11223344 becomes 44 33 22 11.
  const OdUInt32 crc = odCrc32(file.data(), file.size() - 4);
  for (int i = 0; i < 4; ++i) file[file.size() - 4 + i] = static_cast<OdUInt8>(crc >> (8 * i));
}

size_t findOnce(const Bytes& hay, const Bytes& needle) {
  size_t found = std::string::npos;
  // Adding on the left avoids an unsigned subtraction that would wrap for a needle longer than the
  // hay. With several matches the last offset is returned.
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (std::equal(needle.begin(), needle.end(), hay.begin() + i)) {
      EXPECT_EQ(found, std::string::npos) << "the sequence is not unique";
      found = i;
    }
  }
  return found;
}

std::vector<OdDbObjectId> entitiesOf(OdDbDatabase* pDb, const OdDbObjectId& block) {
  std::vector<OdDbObjectId> out;
  OdDbObjectIdArray ids = pDb->entityIds(block);
  for (unsigned i = 0; i < ids.size(); ++i) out.push_back(ids[i]);
  return out;
}

}  // namespace filing
