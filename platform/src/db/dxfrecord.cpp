// The DWG-form record of a module's entity carried through DXF (DbDxfObjectRecord.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "DbDwgMemoryFiler.h"
#include "DbDxfObjectRecord.h"
#include "DbDxfTextWriter.h"
#include "DbInternal.h"
#include "OdError.h"
#include "RxObject.h"

// Carries an object's DWG-form bytes through DXF as hexadecimal 310 chunks and turns them back
// into an entity. The writer puts a subclass marker, the class facts and a byte count ahead of the
// chunks. The reader takes one group at a time through add(), which sorts it by the subclass
// marker it falls under; finish() must follow the last group, or a short final run of chunks goes
// unnoticed. odDxfEntityFromRecord then builds an object of the registered class from the
// collected bytes, or a proxy that keeps them.
const OdChar kOdDxfObjectRecordMarker[] = OD_T("VQObjectRecord");

namespace {
// Goes out as group 70. The reader reports a fault for a larger number, so data written with a
// raised layout is refused by a reader still at 1.
const OdInt16 kRecordLayout = 1;

// Takes both letter cases, though the writer here puts out capitals; -1 marks anything else and
// lets appendHex report it.
int hexDigit(OdChar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

// A proxy answers with the class info it stores, not with what isA() would say of the proxy
// itself. A null object or one without a class gives a default info.
OdDbProxyClassInfo odDxfClassInfoOf(const OdDbObject* pObj) {
  if (const OdDbProxyRecord* pProxy = dynamic_cast<const OdDbProxyRecord*>(pObj))
    return pProxy->classInfo();
  OdDbProxyClassInfo info;
  OdRxClass* pClass = pObj ? pObj->isA() : nullptr;
  if (!pClass) return info;
  info.className = pClass->name();
  if (OdRxClass* pParent = pClass->myParent()) info.parentName = pParent->name();
  info.dxfName = pClass->dxfName();
  info.appName = pClass->appName();
  int maint = 0;
  info.dwgVersion = pClass->getClassVersion(&maint);
  info.maintVersion = maint;
  info.proxyFlags = pClass->proxyFlags();
  info.customFlags = pClass->customFlags();
  info.isEntity = dynamic_cast<const OdDbEntity*>(pObj) != nullptr;
  return info;
}

// The 93 count has to stand directly before its 310 groups, because the reader closes a run of
// chunks at any other code.
void odDxfWriteObjectRecord(OdDbDxfFiler* pFiler, const OdDbProxyClassInfo& info,
                            const OdBinaryData& record) {
  pFiler->wrSubclassMarker(kOdDxfObjectRecordMarker);
  pFiler->wrInt16(70, kRecordLayout);
  if (!info.parentName.isEmpty()) pFiler->wrString(3, info.parentName);
  pFiler->wrInt32(90, info.dwgVersion);
  pFiler->wrInt32(91, info.maintVersion);
  pFiler->wrInt32(94, info.customFlags);
  if (OdDbDxfTextWriter* pText = dynamic_cast<OdDbDxfTextWriter*>(pFiler)) {
    pText->wrBinaryChunks(93, record);
    return;
  }
  static const char kHex[] = "0123456789ABCDEF";
  pFiler->wrInt32(93, static_cast<OdInt32>(record.length()));
  // Each group holds up to 127 bytes, which make 254 digits: a record of 300 bytes gives groups of
  // 127, 127 and 46 bytes. An empty record gives a count of 0 and no 310 group.
  for (unsigned at = 0; at < record.length(); at += 127) {
    std::string hex;
    for (unsigned i = at; i < record.length() && i < at + 127; ++i) {
      // High half first, as appendHex expects: byte 0x3F becomes "3F" and is read back as 3 * 16 +
      // 15.
      hex += kHex[record[i] >> 4];
      hex += kHex[record[i] & 15];
    }
    pFiler->wrString(310, OdString(hex.c_str()));
  }
}

// ---- reading ----------------------------------------------------------------------------------

void OdDxfObjectRecordReader::fail(const OdString& what, int line) {
  // The first fault stays, since later ones may only follow from it.
  if (!m_fault.isEmpty()) return;
  m_fault.format(OD_T("%ls (line %d)"), what.c_str(), line);
}

// The address of out tells which declared size applies, so callers must pass m_graphics or
// m_record itself and never a copy.
void OdDxfObjectRecordReader::appendHex(OdBinaryData& out, const OdString& value, int line) {
  const OdChar* p = value.c_str();
  const size_t n = std::wcslen(p);
  if (n % 2) return fail(OD_T("a 310 chunk with an odd number of hexadecimal digits"), line);
  const long long declared = &out == &m_graphics ? m_graphicsSize : m_recordSize;
  // Tested before the resize, so the buffer cannot outgrow its count: with 5 bytes declared and 3
  // held, a chunk of 6 digits would make 6 bytes and is refused.
  if (static_cast<long long>(out.length() + n / 2) > declared)
    return fail(OD_T("more 310 bytes than the byte count before them declares"), line);
  const unsigned start = out.length();
  out.resize(start + static_cast<unsigned>(n / 2));
  OdUInt8* bytes = out.asArrayPtr() + start;
  for (size_t i = 0; i < n; i += 2) {
    const int hi = hexDigit(p[i]), lo = hexDigit(p[i + 1]);
    if (hi < 0 || lo < 0) return fail(OD_T("a 310 chunk that is not hexadecimal"), line);
    bytes[i / 2] = static_cast<OdUInt8>(hi * 16 + lo);
  }
}

// appendHex already refuses bytes beyond the count, so a difference found here means that some are
// absent.
void OdDxfObjectRecordReader::checkLength(Chunks which, int line) {
  if (which == kGraphics && static_cast<long long>(m_graphics.length()) != m_graphicsSize)
    fail(OD_T("proxy graphics shorter than their byte count (92)"), line);
  if (which == kRecordBytes && static_cast<long long>(m_record.length()) != m_recordSize)
    fail(OD_T("an object record shorter than its byte count (93)"), line);
}

void OdDxfObjectRecordReader::finish(int line) {
  if (m_chunks != kNone) checkLength(m_chunks, line);
  m_chunks = kNone;
}

// A code other than 310 ends the open run first, and its length is checked before the new group is
// looked at.
void OdDxfObjectRecordReader::add(int code, const OdString& value, int line) {
  if (code != 310 && m_chunks != kNone) {
    checkLength(m_chunks, line);
    m_chunks = kNone;
  }
  if (code == 100) {
    if (value == OD_T("AcDbEntity")) {
      m_part = kEntity;
      m_afterEntity = true;
      return;
    }
    if (value == kOdDxfObjectRecordMarker) {
      if (m_sawRecord) fail(OD_T("a second object record"), line);
      m_part = kRecord;
      m_sawRecord = true;
      return;
    }
    // A marker between AcDbEntity and the record opens the class's own data. Control then runs on,
    // so the marker itself is kept among the class groups too.
    m_part = m_afterEntity && !m_sawRecord ? kClass : kOther;
  }
  if (m_part == kClass) {
    m_classGroups.push_back({code, value});
    return;
  }
  if (m_part == kOther) return;
  // A count is a whole number from 0 to what a record can hold.
  auto count = [&](long long& out) {
    char* end = nullptr;
    const std::string t = value.toUtf8();
    // strtoll stops at its limits on overflow, so the range test catches huge numbers as well; the
    // end test refuses text such as "12x".
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || v < 0 || v > 0x7FFFFFFF) {
      fail(OD_T("a byte count that is not a number from 0 to 2147483647"), line);
      return false;
    }
    out = v;
    return true;
  };
  auto integer = [&](OdInt32& out) {
    char* end = nullptr;
    const std::string t = value.toUtf8();
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
      return fail(OD_T("a class version that is not a 32-bit number"), line);
    out = static_cast<OdInt32>(v);
  };
  if (m_part == kEntity) {
    // A negative size means that no count has come yet. A later 92 is ignored here, while a second
    // 93 in the record is a fault.
    if (code == 92 && m_graphicsSize < 0) {
      if (count(m_graphicsSize)) m_chunks = m_graphicsSize ? kGraphics : kNone;
    } else if (code == 310 && m_chunks == kGraphics) {
      appendHex(m_graphics, value, line);
    }
    return;
  }
  switch (code) {
    case 70: {
      const std::string t = value.toUtf8();
      if (std::strtol(t.c_str(), nullptr, 10) > kRecordLayout)
        fail(OD_T("an object record of a newer layout than this reader knows"), line);
      break;
    }
    case 3:
      m_info.parentName = value;
      break;
    case 90:
      integer(m_info.dwgVersion);
      break;
    case 91:
      integer(m_info.maintVersion);
      break;
    case 94:
      integer(m_info.customFlags);
      break;
    case 93:
      if (m_recordSize >= 0)
        return fail(OD_T("a second byte count (93) in an object record"), line);
      // A count of 0 opens no run, so a 310 after it is reported as having no count.
      if (count(m_recordSize)) m_chunks = m_recordSize ? kRecordBytes : kNone;
      break;
    case 310:
      if (m_chunks != kRecordBytes) return fail(OD_T("a 310 chunk without its byte count"), line);
      appendHex(m_record, value, line);
      break;
    default:
      break;
  }
}

// The parent name only fills a gap, but versions and flags from the record replace what the caller
// had. Without a record nothing changes.
void OdDxfObjectRecordReader::completeClassInfo(OdDbProxyClassInfo& info) const {
  if (!m_sawRecord) return;
  if (info.parentName.isEmpty()) info.parentName = m_info.parentName;
  info.dwgVersion = m_info.dwgVersion;
  info.maintVersion = m_info.maintVersion;
  info.customFlags = m_info.customFlags;
}

OdDbEntityPtr odDxfEntityFromRecord(OdDbDatabase* pDb, const OdDbProxyClassInfo& info,
                                    const OdDxfObjectRecordReader& kept, OdString& why) {
  // Each null return below sets why first.
  const OdBinaryData& record = kept.record();
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pDb);
  OdRxClass* pClass = info.className.isEmpty() ? nullptr : odrxFindClass(info.className);
  if (pClass && pClass->constructor()) {
    OdRxObjectPtr pNew;
    try {
      pNew = pClass->create();
    } catch (const OdError& e) {
      why = OdString(OD_T("its class makes no object: ")) + e.description();
      return OdDbEntityPtr();
    }
    OdDbEntityPtr pEnt = OdDbEntity::cast(pNew.get());
    if (pEnt.isNull()) {
      why = OD_T("its class makes no entity");
      return OdDbEntityPtr();
    }
    pFiler->setBytes(record);
    OdResult res;
    try {
      res = pEnt->dwgInFields(pFiler.get());
    } catch (const OdError& e) {
      why = OdString(OD_T("its record cannot be read: ")) + e.description();
      return OdDbEntityPtr();
    }
    if (res == eOk) res = pFiler->filerStatus();
    if (res == eOk && pFiler->bytesLeft() == 0) return pEnt;
    // eMakeMeProxy goes on to the proxy below; OdDbEntity::dwgInFields returns it for a version
    // byte of 2 while it knows 1. Other failures, and bytes left unread, end here.
    if (res != eMakeMeProxy) {
      why = res != eOk ? OdString(OD_T("its record cannot be read: ")) + odResultText(res)
                       : OdString(OD_T("its record has bytes after its fields"));
      return OdDbEntityPtr();
    }
  }
  // No class, or a record newer than the class: a proxy that keeps it.
  OdDbProxyEntityPtr pProxy = OdDbProxyEntity::createObject();
  OdDbProxyClassInfo ci = info;
  ci.isEntity = true;
  pProxy->setClassInfo(ci);
  pProxy->setProxyReason(pClass && pClass->constructor() ? eMakeMeProxy : eNotRegistered);
  pProxy->setProxyGraphics(kept.graphics());
  pProxy->setDxfGroups(kept.classGroups());
  // Given again because a refused attempt above has already read from this filer.
  pFiler->setBytes(record);
  const OdResult res = pProxy->dwgInFields(pFiler.get());
  if (res != eOk) {
    why = OdString(OD_T("its record cannot be read: ")) + odResultText(res);
    return OdDbEntityPtr();
  }
  return OdDbEntityPtr(pProxy);
}
