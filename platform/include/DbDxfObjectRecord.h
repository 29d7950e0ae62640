// The DWG-form record of an entity of a module's class, carried through DXF beside the entity.
//
// A module's class writes to DXF only what its own DXF filing writes (its subclass markers);
// the rest of what it holds would be lost in a DXF file. So the DXF writer follows such an
// entity's own groups (and those of a proxy of one) with one more subclass, which holds the
// entity's record as the drawing file keeps it and the class's versions:
//
//   100 VQObjectRecord
//    70 layout of this subclass (1)
//     3 the class's parent class (when known)
//    90 the class's DWG version       91 its maintenance version     94 its custom flags
//    93 the record's byte count, then 310 chunks of it in hexadecimal
//
// The entity's proxy graphics travel in its common data as group 92 and 310 chunks, as DXF
// proxies carry them. A reader makes the entity from the record (exactly as it was, with its
// class loaded), or a proxy that keeps the record and the graphics and writes both again.
#pragma once

#include <vector>

#include "DbDatabase.h"
#include "DbDxfFiler.h"
#include "DbEntity.h"
#include "DbProxyEntity.h"
#include "OdBinaryData.h"
#include "OdString.h"

extern const OdChar kOdDxfObjectRecordMarker[];

// The class as the record block and the CLASSES section give it (for a proxy, the class it
// stands for).
OdDbProxyClassInfo odDxfClassInfoOf(const OdDbObject* pObj);

// Writes the record subclass.
void odDxfWriteObjectRecord(OdDbDxfFiler* pFiler, const OdDbProxyClassInfo& info,
                            const OdBinaryData& record);

// Collects, group by group, the proxy graphics and the record block of one entity's DXF
// groups. Feed every group of the entity in order; the values of other groups are not looked
// at (wants() tells which values it needs, so that a reader need not decode the others).
class OdDxfObjectRecordReader {
 public:
  bool wants(int code) const {
    return code == 100 || m_part == kRecord || m_part == kClass ||
           (m_part == kEntity && (code == 92 || code == 310));
  }
  void add(int code, const OdString& value, int line);
  // After the entity's last group (the line of its end).
  void finish(int line);

  // Whether the entity carried a record block (complete or not).
  bool hasRecord() const { return m_sawRecord; }
  // Empty when the record and the graphics are whole; else what is wrong with them, with the
  // line.
  const OdString& fault() const { return m_fault; }
  // Class versions from the record block over the names of the CLASSES section.
  void completeClassInfo(OdDbProxyClassInfo& info) const;
  const OdBinaryData& record() const { return m_record; }
  const OdBinaryData& graphics() const { return m_graphics; }
  // The groups of the entity's own subclasses (after its common data, before the record),
  // which a proxy writes again as they were.
  const std::vector<OdDbProxyEntity::DxfGroup>& classGroups() const { return m_classGroups; }

 private:
  enum Part { kOther, kEntity, kClass, kRecord };
  enum Chunks { kNone, kGraphics, kRecordBytes };
  void fail(const OdString& what, int line);
  void appendHex(OdBinaryData& out, const OdString& value, int line);
  void checkLength(Chunks which, int line);

  Part m_part = kOther;
  Chunks m_chunks = kNone;
  bool m_sawRecord = false;
  long long m_graphicsSize = -1, m_recordSize = -1;
  OdBinaryData m_graphics, m_record;
  OdDbProxyClassInfo m_info;
  OdString m_fault;
  bool m_afterEntity = false;
  std::vector<OdDbProxyEntity::DxfGroup> m_classGroups;
};

// The entity a record stands for, in pDb (not added to it): of its class when that class is
// registered and reads the record whole, else a proxy that keeps the record and the graphics.
// A proxy also keeps the class's own DXF groups. Null, with why, when the record cannot be read
// (damaged, or a class that is no entity).
OdDbEntityPtr odDxfEntityFromRecord(OdDbDatabase* pDb, const OdDbProxyClassInfo& info,
                                    const OdDxfObjectRecordReader& kept, OdString& why);
