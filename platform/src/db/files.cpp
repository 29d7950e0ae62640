// Whole-database save and load in the project's own drawing format (".vqd").
//
// File layout (all values in the memory filer's little-endian encoding):
//   magic            8 bytes  89 56 51 44 0D 0A 1A 0A
//   format version   uint16 major, uint16 minor
//   header           uint32 byte count, then: uint64 handle seed, model space, paper space,
//                    current space and layer "0" handles (a later minor version may append
//                    fields; a reader skips what it does not know)
//   class table      uint32 count; per class: strings name, parent name, DXF name, application
//                    name; int32 DWG version, maintenance version, proxy flags, custom flags;
//                    uint8 flags (1 = entity class)
//   objects          uint32 count; per object: uint32 class index, uint64 handle, uint64 owner
//                    handle, uint8 kind (0 layer, 1 block record, 2 entity, 3 other object),
//                    uint32 byte count, the bytes of dwgOutFields
//   checksum         uint32 CRC-32 of everything before it
// Layers come first, then block records, then each block's entities in block order, then other
// objects, so that every owner precedes what it owns.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "DbFiler.h"
#include "DbFiles.h"
#include "DbInternal.h"
#include "DbProxyEntity.h"
#include "OdError.h"

const OdUInt8 kOdVqdMagic[8] = {0x89, 'V', 'Q', 'D', 0x0D, 0x0A, 0x1A, 0x0A};

namespace {

enum ObjectKind : OdUInt8 { kLayerRecord = 0, kBlockRecord = 1, kEntity = 2, kOtherObject = 3 };
const OdUInt32 kHeaderFieldsSize = 5 * 8;
const OdUInt32 kMinClassEntrySize = 4 * 4 + 4 * 4 + 1;  // four empty strings, four ints, flags
const OdUInt32 kMinObjectRecordSize = 4 + 8 + 8 + 1 + 4;
const size_t kMaxFileSize = 0x7FFFFFF0u;

thread_local OdString t_lastSaveError;

OdUInt32 crc32(const OdUInt8* data, size_t size) {
  static OdUInt32 table[256];
  static bool ready = false;
  if (!ready) {
    for (OdUInt32 i = 0; i < 256; ++i) {
      OdUInt32 c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  OdUInt32 crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

OdString hex(OdDbHandle h) {
  OdString s;
  s.format(OD_T("%llX"), static_cast<unsigned long long>(h));
  return s;
}

OdString toPathText(const OdString& path) {
  return path;
}

std::string nativePath(const OdString& path) {
  return path.toUtf8();
}

// ---- writing ----------------------------------------------------------------------------------

OdDbProxyClassInfo classInfoOf(const OdDbObject* pObj) {
  if (const OdDbProxyRecord* pProxy = dynamic_cast<const OdDbProxyRecord*>(pObj))
    return pProxy->classInfo();
  OdDbProxyClassInfo info;
  OdRxClass* pClass = pObj->isA();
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

struct PendingRecord {
  OdDbObjectId id;
  ObjectKind kind;
};

class SaveFailure {
 public:
  SaveFailure(OdResult code, const OdString& text) : m_code(code), m_text(text) {}
  OdResult m_code;
  OdString m_text;
};

void writeDatabase(OdDbDatabase* pDb, std::vector<OdUInt8>& out) {
  std::vector<PendingRecord> records;
  for (const OdDbObjectId& id : pDb->layerIds()) records.push_back({id, kLayerRecord});
  const OdDbObjectIdArray blocks = pDb->blockIds();
  for (const OdDbObjectId& id : blocks) records.push_back({id, kBlockRecord});
  for (const OdDbObjectId& blockId : blocks)
    for (const OdDbObjectId& id : pDb->entityIds(blockId)) records.push_back({id, kEntity});
  for (const OdDbObjectId& id : OdDbDatabaseAccess::otherObjects(pDb))
    if (!id.isErased()) records.push_back({id, kOtherObject});

  std::vector<OdDbProxyClassInfo> classes;
  OdDbDwgMemoryFilerPtr pBody = OdDbDwgMemoryFiler::createObject(pDb);
  OdDbDwgMemoryFilerPtr pRecord = OdDbDwgMemoryFiler::createObject(pDb);
  std::vector<OdUInt32> classIndex;
  std::vector<OdBinaryData> recordBytes;
  for (const PendingRecord& rec : records) {
    OdDbObjectPtr pObj = rec.id.openObject(OdDb::kForRead);
    if (pObj.isNull())
      throw SaveFailure(eKeyNotFound, OdString(OD_T("object ")) + hex(rec.id.handle()) +
                                          OD_T(" cannot be opened"));
    const OdDbProxyClassInfo info = classInfoOf(pObj);
    if (info.className.isEmpty())
      throw SaveFailure(eNotRegistered,
                        OdString(OD_T("object ")) + hex(rec.id.handle()) + OD_T(" has no class"));
    OdUInt32 index = 0;
    while (index < classes.size() && classes[index] != info) ++index;
    if (index == classes.size()) classes.push_back(info);
    classIndex.push_back(index);

    pRecord->clear();
    OdResult res;
    try {
      res = pObj->dwgOutFields(pRecord);
    } catch (const OdError& e) {
      throw SaveFailure(e.code(), OdString(OD_T("object ")) + hex(rec.id.handle()) +
                                      OD_T(" (class ") + info.className +
                                      OD_T(") failed to write: ") + e.description());
    }
    if (res == eOk) res = pRecord->filerStatus();
    if (res != eOk)
      throw SaveFailure(res, OdString(OD_T("object ")) + hex(rec.id.handle()) + OD_T(" (class ") +
                                 info.className + OD_T(") failed to write: ") + odResultText(res));
    recordBytes.push_back(pRecord->bytes());
  }

  OdDbDwgMemoryFiler& f = *pBody;
  f.wrBytes(kOdVqdMagic, sizeof kOdVqdMagic);
  f.wrUInt16(kOdVqdFormatMajor);
  f.wrUInt16(kOdVqdFormatMinor);
  f.wrUInt32(kHeaderFieldsSize);
  f.wrInt64(static_cast<OdInt64>(pDb->handseed()));
  f.wrInt64(static_cast<OdInt64>(pDb->getModelSpaceId().handle()));
  f.wrInt64(static_cast<OdInt64>(pDb->getPaperSpaceId().handle()));
  f.wrInt64(static_cast<OdInt64>(pDb->currentSpaceId().handle()));
  f.wrInt64(static_cast<OdInt64>(pDb->getLayerZeroId().handle()));
  f.wrUInt32(static_cast<OdUInt32>(classes.size()));
  for (const OdDbProxyClassInfo& c : classes) {
    f.wrString(c.className);
    f.wrString(c.parentName);
    f.wrString(c.dxfName);
    f.wrString(c.appName);
    f.wrInt32(c.dwgVersion);
    f.wrInt32(c.maintVersion);
    f.wrInt32(c.proxyFlags);
    f.wrInt32(c.customFlags);
    f.wrUInt8(c.isEntity ? 1 : 0);
  }
  f.wrUInt32(static_cast<OdUInt32>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    OdDbObjectPtr pObj = records[i].id.openObject(OdDb::kForRead);
    f.wrUInt32(classIndex[i]);
    f.wrInt64(static_cast<OdInt64>(records[i].id.handle()));
    f.wrInt64(static_cast<OdInt64>(pObj->ownerId().handle()));
    f.wrUInt8(records[i].kind);
    f.wrUInt32(recordBytes[i].length());
    f.wrBytes(recordBytes[i].getPtr(), recordBytes[i].length());
  }
  if (f.filerStatus() != eOk)
    throw SaveFailure(f.filerStatus(), OD_T("the drawing is too large to write"));
  const OdBinaryData& body = f.bytes();
  out.assign(body.getPtr(), body.getPtr() + body.length());
  const OdUInt32 crc = crc32(out.data(), out.size());
  for (int i = 0; i < 4; ++i) out.push_back(OdUInt8((crc >> (8 * i)) & 0xFF));
}

// Writes bytes to a temporary file beside path and renames it over path.
OdResult writeFileSafely(const OdString& path, const void* data, size_t size, OdString& error) {
  static unsigned s_counter = 0;
  const std::string target = nativePath(path);
  if (target.empty()) {
    error = OD_T("no file name given");
    return eInvalidInput;
  }
  const std::string temp = target + ".tmp-" + std::to_string(static_cast<long>(getpid())) + "-" +
                           std::to_string(++s_counter);
  FILE* pFile = std::fopen(temp.c_str(), "wb");
  // The new file keeps the permissions of the one it replaces (a private drawing stays private).
  struct stat old;
  if (pFile && ::stat(target.c_str(), &old) == 0) fchmod(fileno(pFile), old.st_mode & 07777);
  if (!pFile) {
    error = OdString(OD_T("cannot create ")) + OdString(temp.c_str()) + OD_T(": ") +
            OdString(std::strerror(errno));
    return eFileError;
  }
  bool ok = size == 0 || std::fwrite(data, 1, size, pFile) == size;
  ok = std::fflush(pFile) == 0 && ok;
  ok = fsync(fileno(pFile)) == 0 && ok;
  const int savedErrno = errno;
  ok = std::fclose(pFile) == 0 && ok;
  if (!ok) {
    std::remove(temp.c_str());
    error = OdString(OD_T("cannot write ")) + OdString(temp.c_str()) + OD_T(": ") +
            OdString(std::strerror(savedErrno));
    return eFileError;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    const int e = errno;
    std::remove(temp.c_str());
    error = OdString(OD_T("cannot replace ")) + path + OD_T(": ") + OdString(std::strerror(e));
    return eFileError;
  }
  return eOk;
}

// ---- reading ----------------------------------------------------------------------------------

class Loader {
 public:
  Loader(const OdUInt8* data, size_t size, const OdString& source)
      : m_data(data), m_size(size), m_source(source) {}

  OdDbDatabasePtr load();

 private:
  [[noreturn]] void damaged(const OdString& what, size_t offset) const {
    OdString text;
    text.format(OD_T("%ls: damaged drawing file: %ls (at byte %llu)"), m_source.c_str(),
                what.c_str(), static_cast<unsigned long long>(offset));
    throw OdError(eBadFileFormat, text);
  }
  // Checks that the filer read cleanly; names the field otherwise.
  void check(const OdString& field) const {
    if (m_f->filerStatus() != eOk) {
      if (m_f->filerStatus() == eEndOfFile)
        damaged(OdString(OD_T("the file ends inside ")) + field, m_f->errorPosition());
      damaged(OdString(OD_T("bad value in ")) + field, m_f->errorPosition());
    }
  }
  OdDbObjectPtr readObject(OdUInt32 index, const OdDbProxyClassInfo& info, ObjectKind kind,
                           OdDbHandle handle, const OdUInt8* bytes, OdUInt32 size, size_t offset);
  OdDbObjectPtr readProxy(const OdDbProxyClassInfo& info, ObjectKind kind, OdResult reason,
                          const OdUInt8* bytes, OdUInt32 size, const OdString& where,
                          size_t offset);

  const OdUInt8* m_data;
  size_t m_size;
  OdString m_source;
  OdDbDwgMemoryFilerPtr m_f;
  OdDbDatabasePtr m_pDb;
};

OdDbDatabasePtr Loader::load() {
  if (m_size < sizeof kOdVqdMagic || std::memcmp(m_data, kOdVqdMagic, sizeof kOdVqdMagic) != 0) {
    OdString text = m_source + OD_T(": not a drawing file of this program (wrong magic)");
    throw OdError(eBadFileFormat, text);
  }
  if (m_size > kMaxFileSize)
    damaged(OD_T("the file is larger than any drawing this program writes"), 0);
  if (m_size < sizeof kOdVqdMagic + 4 + 4)
    damaged(OD_T("the file ends inside the format version"), m_size);

  m_f = OdDbDwgMemoryFiler::createObject(nullptr);
  // The checksum is not part of the body.
  m_f->setBytes(m_data, m_size - 4);
  m_f->seek(sizeof kOdVqdMagic);
  const OdUInt16 major = m_f->rdUInt16();
  const OdUInt16 minor = m_f->rdUInt16();
  check(OD_T("the format version"));
  if (major > kOdVqdFormatMajor) {
    OdString text;
    text.format(OD_T("%ls: made by a newer version of the program (drawing format %u.%u; this "
                     "program reads %u.x)"),
                m_source.c_str(), unsigned(major), unsigned(minor), unsigned(kOdVqdFormatMajor));
    throw OdError(eInvalidVersion, text);
  }
  if (major == 0) damaged(OD_T("format version 0"), sizeof kOdVqdMagic);

  m_pDb = OdDbDatabase::createObject();
  OdDbDatabase* pDb = m_pDb.get();
  OdDbDatabaseAccess::makeEmpty(pDb);
  m_f->setDatabase(pDb);
  m_f->setCreateMissingIds(true);

  // Header.
  const size_t headerAt = m_f->position();
  const OdUInt32 headerSize = m_f->rdUInt32();
  check(OD_T("the header"));
  if (headerSize < kHeaderFieldsSize || headerSize > m_f->bytesLeft())
    damaged(OD_T("bad header size"), headerAt);
  const OdUInt32 headerEnd = m_f->position() + headerSize;
  const OdDbHandle handseed = static_cast<OdDbHandle>(m_f->rdInt64());
  OdDbHandle special[4];
  for (OdDbHandle& h : special) h = static_cast<OdDbHandle>(m_f->rdInt64());
  check(OD_T("the header"));
  m_f->seek(headerEnd);

  // Class table.
  const size_t classesAt = m_f->position();
  const OdUInt32 nClasses = m_f->rdUInt32();
  check(OD_T("the class count"));
  if (nClasses > m_f->bytesLeft() / kMinClassEntrySize) {
    OdString what;
    what.format(OD_T("class count %u is more than the rest of the file can hold"),
                unsigned(nClasses));
    damaged(what, classesAt);
  }
  std::vector<OdDbProxyClassInfo> classes(nClasses);
  for (OdUInt32 i = 0; i < nClasses; ++i) {
    OdDbProxyClassInfo& c = classes[i];
    OdString field;
    field.format(OD_T("class table entry %u"), unsigned(i));
    const size_t at = m_f->position();
    c.className = m_f->rdString();
    c.parentName = m_f->rdString();
    c.dxfName = m_f->rdString();
    c.appName = m_f->rdString();
    c.dwgVersion = m_f->rdInt32();
    c.maintVersion = m_f->rdInt32();
    c.proxyFlags = m_f->rdInt32();
    c.customFlags = m_f->rdInt32();
    const OdUInt8 flags = m_f->rdUInt8();
    check(field);
    if (c.className.isEmpty()) damaged(field + OD_T(" has no class name"), at);
    if (flags > 1) damaged(field + OD_T(" has unknown flags"), at);
    c.isEntity = (flags & 1) != 0;
  }

  // Objects.
  const size_t objectsAt = m_f->position();
  const OdUInt32 nObjects = m_f->rdUInt32();
  check(OD_T("the object count"));
  if (nObjects > m_f->bytesLeft() / kMinObjectRecordSize) {
    OdString what;
    what.format(OD_T("object count %u is more than the rest of the file can hold"),
                unsigned(nObjects));
    damaged(what, objectsAt);
  }
  for (OdUInt32 i = 0; i < nObjects; ++i) {
    const size_t at = m_f->position();
    OdString field;
    field.format(OD_T("object record %u"), unsigned(i));
    const OdUInt32 classIdx = m_f->rdUInt32();
    const OdDbHandle handle = static_cast<OdDbHandle>(m_f->rdInt64());
    const OdDbHandle owner = static_cast<OdDbHandle>(m_f->rdInt64());
    const OdUInt8 kind = m_f->rdUInt8();
    const OdUInt32 size = m_f->rdUInt32();
    check(field);
    if (classIdx >= nClasses) damaged(field + OD_T(": class index out of range"), at);
    if (handle == 0) damaged(field + OD_T(": null handle"), at);
    if (kind > kOtherObject) damaged(field + OD_T(": unknown object kind"), at);
    if (size > m_f->bytesLeft()) {
      OdString what;
      what.format(OD_T("%ls (class %ls, handle %ls): %u bytes announced, %u left in the file"),
                  field.c_str(), classes[classIdx].className.c_str(), hex(handle).c_str(),
                  unsigned(size), unsigned(m_f->bytesLeft()));
      damaged(what, at);
    }
    const OdDbObjectId existing = static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(handle);
    if (existing.isValid())
      damaged(field + OD_T(": handle ") + hex(handle) + OD_T(" is used twice"), at);
    const size_t dataAt = m_f->position();
    const OdUInt8* bytes = m_data + dataAt;
    m_f->seek(static_cast<OdUInt32>(dataAt + size));

    OdDbObjectPtr pObj =
        readObject(i, classes[classIdx], ObjectKind(kind), handle, bytes, size, dataAt);
    const OdString where = field + OD_T(" (class ") + classes[classIdx].className +
                           OD_T(", handle ") + hex(handle) + OD_T(")");
    OdDbObjectId id;
    switch (kind) {
      case kLayerRecord: {
        OdDbLayerTableRecord* pLayer = dynamic_cast<OdDbLayerTableRecord*>(pObj.get());
        if (!pLayer) damaged(where + OD_T(" is not a layer"), at);
        if (owner != 0) damaged(where + OD_T(": a layer has no owner"), at);
        if (pDb->hasLayer(pLayer->nameInternal()))
          damaged(where + OD_T(": layer name \"") + pLayer->nameInternal() + OD_T("\" used twice"),
                  at);
        id = OdDbDatabaseAccess::addLayer(pDb, pLayer, handle);
        break;
      }
      case kBlockRecord: {
        OdDbBlockTableRecord* pBlock = dynamic_cast<OdDbBlockTableRecord*>(pObj.get());
        if (!pBlock) damaged(where + OD_T(" is not a block record"), at);
        if (owner != 0) damaged(where + OD_T(": a block record has no owner"), at);
        if (!pDb->getBlockId(pBlock->getName()).isNull())
          damaged(where + OD_T(": block name \"") + pBlock->getName() + OD_T("\" used twice"), at);
        id = OdDbDatabaseAccess::addBlock(pDb, pBlock, handle);
        break;
      }
      case kEntity: {
        OdDbEntity* pEnt = dynamic_cast<OdDbEntity*>(pObj.get());
        if (!pEnt) damaged(where + OD_T(" is not an entity"), at);
        const OdDbObjectId ownerId = static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(owner);
        if (!OdDbDatabaseAccess::blockRecord(ownerId))
          damaged(where + OD_T(": owner ") + hex(owner) + OD_T(" is not a block record before it"),
                  at);
        id = OdDbDatabaseAccess::addEntity(pDb, pEnt, ownerId, handle);
        break;
      }
      default: {
        const OdDbObjectId ownerId =
            owner ? pDb->getOdDbObjectId(owner, true) : OdDbObjectId::kNull;
        id = OdDbDatabaseAccess::addObject(pDb, pObj, ownerId, handle);
        break;
      }
    }
    if (id.isNull()) damaged(where + OD_T(" cannot be added to the drawing"), at);
  }

  const size_t endAt = m_f->position();
  if (m_f->bytesLeft() != 0) damaged(OD_T("unexpected data after the last object"), endAt);
  const OdUInt32 storedCrc = OdUInt32(m_data[m_size - 4]) | (OdUInt32(m_data[m_size - 3]) << 8) |
                             (OdUInt32(m_data[m_size - 2]) << 16) |
                             (OdUInt32(m_data[m_size - 1]) << 24);
  if (storedCrc != crc32(m_data, m_size - 4)) damaged(OD_T("checksum mismatch"), m_size - 4);

  OdDbObjectId ids[4];
  for (int i = 0; i < 4; ++i)
    ids[i] = static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(special[i]);
  if (!OdDbDatabaseAccess::setSpecialIds(pDb, ids[0], ids[1], ids[2], ids[3]))
    damaged(
        OD_T("the header names no valid model space, paper space, current space or layer \"0\""),
        headerAt);
  if (handseed > pDb->handseed()) OdDbDatabaseAccess::setHandseed(pDb, handseed);
  m_f->setDatabase(nullptr);
  return m_pDb;
}

OdDbObjectPtr Loader::readObject(OdUInt32 index, const OdDbProxyClassInfo& info, ObjectKind kind,
                                 OdDbHandle handle, const OdUInt8* bytes, OdUInt32 size,
                                 size_t offset) {
  OdString where;
  where.format(OD_T("object record %u (class %ls, handle %ls)"), unsigned(index),
               info.className.c_str(), hex(handle).c_str());
  OdRxClass* pClass = odrxFindClass(info.className);
  OdDbObjectPtr pObj;
  if (pClass && pClass->constructor()) {
    OdRxObjectPtr pNew;
    try {
      pNew = pClass->create();
    } catch (const OdError& e) {
      damaged(where + OD_T(": the class cannot make an object: ") + e.description(), offset);
    }
    pObj = OdDbObject::cast(pNew.get());
    if (pObj.isNull()) damaged(where + OD_T(": the class is not a drawing object class"), offset);
  }
  if (pObj.isNull()) {
    if (kind == kLayerRecord || kind == kBlockRecord)
      damaged(where + OD_T(": table record of an unknown class"), offset);
    return readProxy(info, kind, eNotRegistered, bytes, size, where, offset);
  }
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(m_pDb.get());
  pFiler->setCreateMissingIds(true);
  pFiler->setBytes(bytes, size);
  OdResult res;
  try {
    res = pObj->dwgInFields(pFiler);
  } catch (const OdError& e) {
    damaged(where + OD_T(": ") + e.description(), offset);
  } catch (const std::bad_alloc&) {
    damaged(where + OD_T(": out of memory while reading"), offset);
  } catch (const std::exception& e) {
    damaged(where + OD_T(": ") + OdString(e.what()), offset);
  }
  if (res == eMakeMeProxy) {
    if (kind == kLayerRecord || kind == kBlockRecord)
      damaged(where + OD_T(": table record of a newer layout"), offset);
    return readProxy(info, kind, eMakeMeProxy, bytes, size, where, offset);
  }
  if (res == eOk) res = pFiler->filerStatus();
  if (res != eOk) {
    OdString what;
    if (pFiler->filerStatus() == eEndOfFile) {
      what.format(OD_T("%ls: the record ends inside a field (record byte %u of %u)"), where.c_str(),
                  unsigned(pFiler->errorPosition()), unsigned(size));
    } else {
      what.format(
          OD_T("%ls: %ls (record byte %u of %u)"), where.c_str(), odResultText(res),
          unsigned(pFiler->filerStatus() != eOk ? pFiler->errorPosition() : pFiler->position()),
          unsigned(size));
    }
    damaged(what, offset + pFiler->position());
  }
  if (pFiler->bytesLeft() != 0) {
    OdString what;
    what.format(OD_T("%ls: %u bytes after the end of the record's fields"), where.c_str(),
                unsigned(pFiler->bytesLeft()));
    damaged(what, offset + pFiler->position());
  }
  return pObj;
}

OdDbObjectPtr Loader::readProxy(const OdDbProxyClassInfo& info, ObjectKind kind, OdResult reason,
                                const OdUInt8* bytes, OdUInt32 size, const OdString& where,
                                size_t offset) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(m_pDb.get());
  pFiler->setCreateMissingIds(true);
  pFiler->setBytes(bytes, size);
  OdDbObjectPtr pObj;
  OdDbProxyRecord* pProxy;
  if (kind == kEntity) {
    OdDbProxyEntityPtr pEntity = OdDbProxyEntity::createObject();
    pProxy = pEntity.get();
    pObj = pEntity;
  } else {
    OdDbProxyObjectPtr pObject = OdDbProxyObject::createObject();
    pProxy = pObject.get();
    pObj = pObject;
  }
  pProxy->setClassInfo(info);
  pProxy->setProxyReason(reason);
  const OdResult res = pObj->dwgInFields(pFiler);
  if (res != eOk) {
    OdString what;
    what.format(OD_T("%ls: common entity data unreadable: %ls (record byte %u of %u)"),
                where.c_str(), odResultText(res), unsigned(pFiler->errorPosition()),
                unsigned(size));
    damaged(what, offset + pFiler->errorPosition());
  }
  return pObj;
}

bool readWholeFile(const OdString& path, std::vector<OdUInt8>& out, OdString& error) {
  const std::string native = nativePath(path);
  FILE* pFile = std::fopen(native.c_str(), "rb");
  if (!pFile) {
    error = toPathText(path) + OD_T(": cannot open: ") + OdString(std::strerror(errno));
    return false;
  }
  out.clear();
  OdUInt8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pFile)) > 0) {
    if (out.size() + n > kMaxFileSize) {
      std::fclose(pFile);
      error = toPathText(path) + OD_T(": the file is too large to be a drawing");
      return false;
    }
    out.insert(out.end(), buf, buf + n);
  }
  const bool failed = std::ferror(pFile) != 0;
  std::fclose(pFile);
  if (failed) {
    error = toPathText(path) + OD_T(": read error");
    return false;
  }
  return true;
}

}  // namespace

// ---- public interface -------------------------------------------------------------------------

OdResult odWriteDatabase(OdDbDatabase* pDb, std::vector<OdUInt8>& bytes, OdString* pError) {
  bytes.clear();
  if (!pDb) {
    if (pError) *pError = OD_T("no database");
    return eInvalidInput;
  }
  try {
    writeDatabase(pDb, bytes);
  } catch (const SaveFailure& f) {
    bytes.clear();
    if (pError) *pError = f.m_text;
    return f.m_code;
  } catch (const OdError& e) {
    bytes.clear();
    if (pError) *pError = e.description();
    return e.code();
  } catch (const std::bad_alloc&) {
    bytes.clear();
    if (pError) *pError = OD_T("out of memory");
    return eOutOfMemory;
  }
  return eOk;
}

OdDbDatabasePtr odReadDatabase(const OdUInt8* data, size_t size, const OdString& sourceName) {
  if (!data && size) throw OdError(eInvalidInput);
  static const OdUInt8 kEmpty = 0;
  Loader loader(data ? data : &kEmpty, size, sourceName);
  // Whatever goes wrong inside an object's reader reaches the caller as an OdError.
  try {
    return loader.load();
  } catch (const OdError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw OdError(eOutOfMemory, sourceName + OD_T(": out of memory while loading"));
  } catch (const std::exception& e) {
    throw OdError(eBadFileFormat,
                  sourceName + OD_T(": damaged drawing file: ") + OdString(e.what()));
  }
}

OdResult odSaveDatabase(OdDbDatabase* pDb, const OdString& path) {
  return odSaveToFile<std::vector<OdUInt8>>(
      path, [pDb](std::vector<OdUInt8>& bytes, OdString* pError) {
        return odWriteDatabase(pDb, bytes, pError);
      });
}

OdDbDatabasePtr odLoadDatabase(const OdString& path) {
  std::vector<OdUInt8> bytes;
  OdString error;
  if (!readWholeFile(path, bytes, error)) throw OdError(eFileError, error);
  return odReadDatabase(bytes.data(), bytes.size(), path);
}

OdString odLastSaveError() {
  return t_lastSaveError;
}

OdResult odWriteFileSafely(const OdString& path, const void* data, size_t size, OdString& error) {
  return writeFileSafely(path, data, size, error);
}

void odSetLastSaveError(const OdString& text) {
  t_lastSaveError = text;
}
