// Whole-database save and load in the project's own drawing format (".vqd"); the layout is
// described in DbFiles.h and walked, in that order, by the walkers below.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>

#include "DbCrc32.h"
#include "DbFileIo.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbInternal.h"
#include "DbProxyEntity.h"
#include "Gi/GiProxyGraphics.h"
#include "OdError.h"

const OdUInt8 kOdVqdMagic[8] = {0x89, 'V', 'Q', 'D', 0x0D, 0x0A, 0x1A, 0x0A};

namespace {

enum ObjectKind : OdUInt8 { kLayerRecord = 0, kBlockRecord = 1, kEntity = 2, kOtherObject = 3 };
// Set in an entity record's kind when its proxy graphics follow its bytes (format 1.1).
const OdUInt8 kHasGraphics = 0x80;

OdString hex(OdDbHandle h) {
  OdString s;
  s.format(OD_T("%llX"), static_cast<unsigned long long>(h));
  return s;
}

// ---- the layout -------------------------------------------------------------------------------

// A walker calls io.value(field) for every value of a part of the file, in file order; writing,
// reading and measuring are three kinds of io, so the three cannot drift apart.
class LayoutWriter {
 public:
  explicit LayoutWriter(OdDbDwgMemoryFiler& f) : m_f(f) {}
  void value(OdUInt8& v) { m_f.wrUInt8(v); }
  void value(OdUInt16& v) { m_f.wrUInt16(v); }
  void value(OdUInt32& v) { m_f.wrUInt32(v); }
  void value(OdInt32& v) { m_f.wrInt32(v); }
  void value(OdUInt64& v) { m_f.wrInt64(static_cast<OdInt64>(v)); }
  void value(OdString& v) { m_f.wrString(v); }

 private:
  OdDbDwgMemoryFiler& m_f;
};

class LayoutReader {
 public:
  explicit LayoutReader(OdDbDwgMemoryFiler& f) : m_f(f) {}
  void value(OdUInt8& v) { v = m_f.rdUInt8(); }
  void value(OdUInt16& v) { v = m_f.rdUInt16(); }
  void value(OdUInt32& v) { v = m_f.rdUInt32(); }
  void value(OdInt32& v) { v = m_f.rdInt32(); }
  void value(OdUInt64& v) { v = static_cast<OdUInt64>(m_f.rdInt64()); }
  void value(OdString& v) { v = m_f.rdString(); }

 private:
  OdDbDwgMemoryFiler& m_f;
};

// The smallest number of bytes a part can take (strings empty).
class LayoutSize {
 public:
  template <class T>
  void value(T&) {
    m_size += sizeof(T);
  }
  void value(OdString&) { m_size += 4; }
  OdUInt32 m_size = 0;
};

struct HeaderFields {
  OdUInt64 handseed = 0, modelSpace = 0, paperSpace = 0, currentSpace = 0, layerZero = 0;
};

template <class Io>
void walkHeaderFields(Io& io, HeaderFields& h) {
  io.value(h.handseed);
  io.value(h.modelSpace);
  io.value(h.paperSpace);
  io.value(h.currentSpace);
  io.value(h.layerZero);
}

struct ClassEntry {
  OdDbProxyClassInfo info;
  OdUInt8 flags = 0;  // 1 = entity class
};

template <class Io>
void walkClassEntry(Io& io, ClassEntry& c) {
  io.value(c.info.className);
  io.value(c.info.parentName);
  io.value(c.info.dxfName);
  io.value(c.info.appName);
  io.value(c.info.dwgVersion);
  io.value(c.info.maintVersion);
  io.value(c.info.proxyFlags);
  io.value(c.info.customFlags);
  io.value(c.flags);
}

struct RecordHeader {
  OdUInt32 classIndex = 0;
  OdUInt64 handle = 0;
  OdUInt64 owner = 0;
  OdUInt8 kind = 0;
  OdUInt32 size = 0;  // of the bytes that follow
};

template <class Io>
void walkRecordHeader(Io& io, RecordHeader& r) {
  io.value(r.classIndex);
  io.value(r.handle);
  io.value(r.owner);
  io.value(r.kind);
  io.value(r.size);
}

// What follows the bytes of an entity record with graphics.
struct GraphicsHeader {
  OdUInt32 size = 0;  // of the graphics that follow
};

template <class Io>
void walkGraphicsHeader(Io& io, GraphicsHeader& g) {
  io.value(g.size);
}

template <class Part>
OdUInt32 minimumSize(void (*walk)(LayoutSize&, Part&)) {
  LayoutSize size;
  Part part;
  walk(size, part);
  return size.m_size;
}

const OdUInt32 kHeaderFieldsSize = minimumSize<HeaderFields>(walkHeaderFields<LayoutSize>);
const OdUInt32 kMinClassEntrySize = minimumSize<ClassEntry>(walkClassEntry<LayoutSize>);
const OdUInt32 kMinObjectRecordSize = minimumSize<RecordHeader>(walkRecordHeader<LayoutSize>);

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

// Hashes and compares class entries, given by their numbers, by their content.
struct ClassNumbers {
  const std::vector<ClassEntry>* pEntries;
  size_t operator()(OdUInt32 i) const { return hash((*pEntries)[i].info); }
  bool operator()(OdUInt32 a, OdUInt32 b) const {
    return (*pEntries)[a].info == (*pEntries)[b].info;
  }
  static size_t hash(const OdDbProxyClassInfo& c) {
    const std::hash<std::wstring> h;
    size_t v = h(c.className.str());
    for (const OdString* s : {&c.parentName, &c.dxfName, &c.appName}) v = v * 31 + h(s->str());
    for (OdInt32 i : {c.dwgVersion, c.maintVersion, c.proxyFlags, c.customFlags})
      v = v * 31 + static_cast<size_t>(static_cast<OdUInt32>(i));
    return v * 2 + (c.isEntity ? 1 : 0);
  }
};

struct PendingRecord {
  OdDbObjectId id;
  ObjectKind kind;
  OdUInt32 classIndex;
};

// Appends to the sink and keeps the checksum of everything appended.
class ChecksummedSink {
 public:
  explicit ChecksummedSink(OdDbContentSink& sink) : m_sink(sink), m_start(sink.size()) {}
  void append(const void* data, size_t size) {
    m_reg = odCrc32Update(m_reg, static_cast<const OdUInt8*>(data), size);
    m_sink.append(data, size);
  }
  void append(const OdBinaryData& bytes) { append(bytes.getPtr(), bytes.length()); }
  // Replaces bytes at offset (from the start of this content) and mends the checksum.
  void overwrite(size_t offset, const OdUInt8* before, const OdUInt8* after, size_t size) {
    std::vector<OdUInt8> delta(size);
    for (size_t i = 0; i < size; ++i) delta[i] = before[i] ^ after[i];
    const OdUInt32 crc =
        odCrc32Changed(m_reg ^ 0xFFFFFFFFu, m_sink.size() - m_start, offset, delta.data(), size);
    m_reg = crc ^ 0xFFFFFFFFu;
    m_sink.overwrite(m_start + offset, after, size);
  }
  OdUInt32 checksum() const { return m_reg ^ 0xFFFFFFFFu; }

 private:
  OdDbContentSink& m_sink;
  size_t m_start;
  OdUInt32 m_reg = 0xFFFFFFFFu;
};

// Whether an entity is saved with proxy graphics as far as its class tells: a proxy with
// graphics, or any entity of a class that is not the platform's own (it may still draw
// nothing, which only the save itself finds out).
bool mayHaveGraphics(const OdDbObject* pObj) {
  if (const OdDbProxyEntity* pProxy = dynamic_cast<const OdDbProxyEntity*>(pObj))
    return !pProxy->proxyGraphics().isEmpty();
  return !odIsPlatformClass(pObj);
}

// Writes the file in one pass over the objects, each record made, written and dropped in turn,
// so that the file is never held whole. Only the class table, which precedes the records, needs
// a pass of its own; the format's minor version, which says whether any entity has graphics,
// is written as the classes foretell and mended at the end in the rare case that they were
// wrong (an entity that drew nothing).
class DrawingWriter {
 public:
  DrawingWriter(OdDbDatabase* pDb, OdDbContentSink& out)
      : m_pDb(pDb),
        m_out(out),
        m_sink(out),
        m_pPart(OdDbDwgMemoryFiler::createObject(pDb)),
        m_pRecord(OdDbDwgMemoryFiler::createObject(pDb)),
        m_io(*m_pPart) {}

  void write() {
    collectRecords();
    collectClasses();
    writeHead();
    bool anyGraphics = false;
    for (const PendingRecord& rec : m_records)
      if (writeRecord(rec)) anyGraphics = true;
    mendMinorVersion(anyGraphics ? kOdVqdFormatMinor : 0);
    const OdUInt32 crc = m_sink.checksum();
    OdUInt8 tail[4];
    for (int i = 0; i < 4; ++i) tail[i] = OdUInt8((crc >> (8 * i)) & 0xFF);
    m_out.append(tail, sizeof tail);
  }

 private:
  OdDbObjectPtr open(const PendingRecord& rec) const {
    OdDbObjectPtr pObj = rec.id.openObject(OdDb::kForRead);
    if (pObj.isNull())
      throw OdDbSaveFailure(eKeyNotFound, OdString(OD_T("object ")) + hex(rec.id.handle()) +
                                              OD_T(" cannot be opened"));
    return pObj;
  }
  // Every object in file order: layers, block records, the entities of each block, the rest.
  void collectRecords() {
    for (const OdDbObjectId& id : m_pDb->layerIds()) m_records.push_back({id, kLayerRecord, 0});
    const OdDbObjectIdArray blocks = m_pDb->blockIds();
    for (const OdDbObjectId& id : blocks) m_records.push_back({id, kBlockRecord, 0});
    for (const OdDbObjectId& blockId : blocks)
      for (const OdDbObjectId& id : m_pDb->entityIds(blockId))
        m_records.push_back({id, kEntity, 0});
    for (const OdDbObjectId& id : OdDbDatabaseAccess::otherObjects(m_pDb))
      if (!id.isErased()) m_records.push_back({id, kOtherObject, 0});
  }
  // Class entries in file order, and their numbers by content, so that finding an object's
  // entry takes constant time (the set holds numbers only, not a second copy of the entries).
  // Also foretells whether any entity has graphics.
  void collectClasses() {
    const ClassNumbers numbers{&m_classes};
    std::unordered_set<OdUInt32, ClassNumbers, ClassNumbers> classIndex(64, numbers, numbers);
    for (PendingRecord& rec : m_records) {
      OdDbObjectPtr pObj = open(rec);
      const OdDbProxyClassInfo info = classInfoOf(pObj);
      if (info.className.isEmpty())
        throw OdDbSaveFailure(eNotRegistered, OdString(OD_T("object ")) + hex(rec.id.handle()) +
                                                  OD_T(" has no class"));
      m_classes.push_back({info, OdUInt8(info.isEntity ? 1 : 0)});
      const auto found = classIndex.insert(static_cast<OdUInt32>(m_classes.size() - 1));
      if (!found.second) m_classes.pop_back();
      rec.classIndex = *found.first;
      if (rec.kind == kEntity && !m_graphicsForetold) m_graphicsForetold = mayHaveGraphics(pObj);
    }
  }
  // Each part is laid out in the part filer and appended; the record bytes go straight to the
  // sink.
  void appendPart() {
    OdDbDwgMemoryFiler& f = *m_pPart;
    if (f.filerStatus() != eOk)
      throw OdDbSaveFailure(f.filerStatus(),
                            OdString(OD_T("the drawing cannot be written: ")) + f.errorText());
    m_sink.append(f.bytes());
    f.clear();
  }
  // Magic, format version, header, class table and the record count.
  void writeHead() {
    OdDbDwgMemoryFiler& f = *m_pPart;
    f.wrBytes(kOdVqdMagic, sizeof kOdVqdMagic);
    f.wrUInt16(kOdVqdFormatMajor);
    // A drawing without graphics keeps the 1.0 layout, which older readers know.
    m_minorForetold = m_graphicsForetold ? kOdVqdFormatMinor : 0;
    f.wrUInt16(m_minorForetold);
    OdUInt32 headerSize = kHeaderFieldsSize;
    m_io.value(headerSize);
    HeaderFields header;
    header.handseed = m_pDb->handseed();
    header.modelSpace = m_pDb->getModelSpaceId().handle();
    header.paperSpace = m_pDb->getPaperSpaceId().handle();
    header.currentSpace = m_pDb->currentSpaceId().handle();
    header.layerZero = m_pDb->getLayerZeroId().handle();
    walkHeaderFields(m_io, header);
    OdUInt32 nClasses = static_cast<OdUInt32>(m_classes.size());
    m_io.value(nClasses);
    for (ClassEntry& c : m_classes) walkClassEntry(m_io, c);
    OdUInt32 nRecords = static_cast<OdUInt32>(m_records.size());
    m_io.value(nRecords);
    appendPart();
  }
  // Writes one object's record (and its graphics); true when it has graphics.
  bool writeRecord(const PendingRecord& rec) {
    OdDbObjectPtr pObj = open(rec);
    const OdString& className = m_classes[rec.classIndex].info.className;
    m_pRecord->clear();
    OdResult res;
    try {
      res = pObj->dwgOutFields(m_pRecord);
    } catch (const OdError& e) {
      throw OdDbSaveFailure(e.code(),
                            odObjectFailureText(rec.id.handle(), className, e.description()));
    }
    if (res == eOk) res = m_pRecord->filerStatus();
    if (res != eOk) {
      const OdString why =
          m_pRecord->filerStatus() != eOk ? m_pRecord->errorText() : OdString(odResultText(res));
      throw OdDbSaveFailure(res, odObjectFailureText(rec.id.handle(), className, why));
    }
    const OdBinaryData& bytes = m_pRecord->bytes();
    const OdBinaryData graphics =
        rec.kind == kEntity
            ? odEntityProxyGraphics(static_cast<const OdDbEntity*>(pObj.get()), bytes)
            : OdBinaryData();

    RecordHeader h;
    h.classIndex = rec.classIndex;
    h.handle = rec.id.handle();
    h.owner = pObj->ownerId().handle();
    h.kind = OdUInt8(rec.kind | (graphics.isEmpty() ? 0 : kHasGraphics));
    h.size = bytes.length();
    walkRecordHeader(m_io, h);
    appendPart();
    m_sink.append(bytes);
    if (graphics.isEmpty()) return false;
    GraphicsHeader g;
    g.size = graphics.length();
    walkGraphicsHeader(m_io, g);
    appendPart();
    m_sink.append(graphics);
    return true;
  }
  // Writes the minor version that the records called for over the one foretold, where they
  // differ.
  void mendMinorVersion(OdUInt16 minor) {
    if (minor == m_minorForetold) return;
    const size_t minorAt = sizeof kOdVqdMagic + 2;
    // Little-endian, as the filer writes it.
    const OdUInt8 before[2] = {OdUInt8(m_minorForetold & 0xFF), OdUInt8(m_minorForetold >> 8)};
    const OdUInt8 after[2] = {OdUInt8(minor & 0xFF), OdUInt8(minor >> 8)};
    m_sink.overwrite(minorAt, before, after, 2);
  }

  OdDbDatabase* m_pDb;
  OdDbContentSink& m_out;
  ChecksummedSink m_sink;
  OdDbDwgMemoryFilerPtr m_pPart;    // the parts between record bytes
  OdDbDwgMemoryFilerPtr m_pRecord;  // the record of one object
  LayoutWriter m_io;
  std::vector<PendingRecord> m_records;
  std::vector<ClassEntry> m_classes;
  bool m_graphicsForetold = false;
  OdUInt16 m_minorForetold = 0;
};

void writeDatabase(OdDbDatabase* pDb, OdDbContentSink& out) {
  DrawingWriter(pDb, out).write();
}

// ---- reading ----------------------------------------------------------------------------------

// How much of a drawing file a load reads at a time.
// Small enough to come from the C heap (not mapped anew for every load) and to stay in the
// cache between being read, checksummed and parsed.
size_t g_readPart = size_t(64) << 10;

// Reads a drawing from memory, or from a file in parts as it goes: the file is never held
// whole, and each part is checksummed as it is read. Offsets in errors are those of the file.
class Loader {
 public:
  Loader(const OdUInt8* data, size_t size, const OdString& source)
      : m_data(data), m_size(size), m_source(source) {}
  // fd is a regular file of size bytes, at least sizeof kOdVqdMagic + 8; it stays open.
  Loader(int fd, size_t size, const OdString& source) : m_size(size), m_fd(fd), m_source(source) {}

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
    if (m_f->filerStatus() == eEndOfFile && m_fd >= 0 && m_base == 0 && m_windowSize < m_body)
      throw ReadMore();
    if (m_f->filerStatus() != eOk) {
      if (m_f->filerStatus() == eEndOfFile)
        damaged(OdString(OD_T("the file ends inside ")) + field, m_base + m_f->errorPosition());
      damaged(OdString(OD_T("bad value in ")) + field + OD_T(": ") + m_f->errorText(),
              m_base + m_f->errorPosition());
    }
  }
  // The read position and what is left of the body, as offsets in the file.
  size_t pos() const { return m_base + m_f->position(); }
  size_t left() const { return m_body - pos(); }
  void seekTo(size_t at) { m_f->seek(static_cast<OdUInt32>(at - m_base)); }
  // Where the byte at offset at of the file is in memory (it must be in the part read).
  const OdUInt8* inMemory(size_t offset) const { return m_data + (offset - m_base); }
  // Makes the body from keep to end (or to the end of the body) readable, keeping what is read
  // from keep on, and goes on reading at resume; from memory, all of it always is.
  void have(size_t keep, size_t end, size_t resume);
  // Reads size bytes of the file from offset at; throws when it cannot.
  void readAt(void* out, size_t size, size_t at) const {
    if (!odReadAt(m_fd, out, size, at))
      throw OdError(eFileError, m_source + OD_T(": read error: ") +
                                    OdString(errno ? std::strerror(errno)
                                                   : "the file became shorter while it was read"));
  }
  // Thrown when the header and class table run past the first part read: they are read again
  // from the start in one part twice as long. They are always read in one part from the
  // start of the file, as from memory, so that the fields an error names count from there.
  struct ReadMore {};
  OdDbDatabasePtr loadBody();
  // The steps of loadBody, in file order. readVersion gives the minor version.
  OdUInt16 readVersion();
  HeaderFields readHeader();
  void readClassTable();
  void readObjects(OdUInt16 minor);
  // Where a record is, for the texts of its errors.
  struct RecordPlace {
    OdUInt32 index;
    size_t at;
    OdDbHandle handle;
    const OdString& className;
  };
  void readRecord(OdUInt32 index, OdUInt16 minor);
  // Reads the graphics that follow the bytes of the record at dataAt.
  void readGraphics(const RecordPlace& place, size_t dataAt);
  // Adds an object read to the drawing as what its kind says it is.
  void addObject(const RecordPlace& place, ObjectKind kind, OdDbHandle owner,
                 const OdDbObjectPtr& pObj, const OdUInt8* bytes, OdUInt32 size);
  // Nothing after the last object, and the checksum matches.
  void checkEnd() const;
  void setSpecialObjects(const HeaderFields& header, size_t headerAt);
  // Whether the filer has read cleanly so far.
  bool ok() const { return m_f->filerStatus() == eOk; }
  // Texts that name an object record in errors. They are built only when a load fails.
  static OdString recordField(OdUInt32 index) {
    OdString field;
    field.format(OD_T("object record %u"), unsigned(index));
    return field;
  }
  static OdString recordWhere(OdUInt32 index, const OdString& className, OdDbHandle handle) {
    OdString where;
    where.format(OD_T("object record %u (class %ls, handle %ls)"), unsigned(index),
                 className.c_str(), hex(handle).c_str());
    return where;
  }
  OdDbObjectPtr readObject(OdUInt32 index, const ClassEntry& entry, OdRxClass* pClass,
                           ObjectKind kind, OdDbHandle handle, const OdUInt8* bytes, OdUInt32 size,
                           size_t offset);
  OdDbObjectPtr readProxy(OdUInt32 index, const OdDbProxyClassInfo& info, ObjectKind kind,
                          OdDbHandle handle, OdResult reason, const OdUInt8* bytes, OdUInt32 size,
                          size_t offset);
  // The filer over the record being read: one for all records, each viewed in place.
  OdDbDwgMemoryFiler& recordFiler(const OdUInt8* bytes, OdUInt32 size);

  // The graphics part of the record being read (empty when it has none).
  const OdUInt8* m_graphics = nullptr;
  OdUInt32 m_graphicsSize = 0;

  const OdUInt8* m_data = nullptr;  // the body from m_base on, m_windowSize bytes of it
  size_t m_size;                    // of the whole file
  size_t m_body = 0;                // bytes before the checksum
  size_t m_base = 0;
  size_t m_windowSize = 0;
  // Reading from a file: the part read, and the checksum register over the body up to m_crcEnd.
  int m_fd = -1;
  std::vector<OdUInt8> m_buffer;
  OdUInt32 m_crcReg = 0xFFFFFFFFu;
  size_t m_crcEnd = 0;
  OdUInt8 m_storedCrc[4] = {0, 0, 0, 0};
  std::vector<ClassEntry> m_entries;  // the class table
  std::vector<OdRxClass*> m_classes;  // the registered class of each class entry, or null
  OdString m_source;
  OdDbDwgMemoryFilerPtr m_f;
  OdDbDwgMemoryFilerPtr m_record;
  // The owner of the last entity read, by handle and ID.
  OdDbHandle m_ownerHandle = 0;
  OdDbObjectId m_ownerId;
  OdDbBlockTableRecord* m_pOwnerBlock = nullptr;  // the block record of m_ownerId
  bool m_readProxy = false;                       // whether the last record became a proxy
  OdDbDatabasePtr m_pDb;
};

void Loader::have(size_t keep, size_t end, size_t resume) {
  end = std::min(end, m_body);
  if (m_fd < 0 || (keep >= m_base && end <= m_base + m_windowSize)) return;
  const size_t readEnd = m_base + m_windowSize;
  const size_t size = std::min(std::max(end - keep, g_readPart), m_body - keep);
  // What is already read from keep on moves to the front; the rest comes from the file.
  const size_t kept = readEnd > keep ? readEnd - keep : 0;
  if (m_buffer.size() < size) m_buffer.resize(size);
  if (kept) std::memmove(m_buffer.data(), m_buffer.data() + (keep - m_base), kept);
  readAt(m_buffer.data() + kept, size - kept, keep + kept);
  // Parts are read in file order, each from where the last one ended (keep + kept is
  // m_crcEnd), so every byte of the body goes into the checksum once, in order.
  m_crcReg = odCrc32Update(m_crcReg, m_buffer.data() + kept, size - kept);
  m_crcEnd = keep + size;
  m_data = m_buffer.data();
  m_base = keep;
  m_windowSize = size;
  m_f->setView(m_data, size);
  seekTo(resume);
}

OdDbDatabasePtr Loader::load() {
  m_f = OdDbDwgMemoryFiler::createObject(nullptr);
  m_body = m_size >= 4 ? m_size - 4 : 0;
  if (m_fd >= 0) {
    readAt(m_storedCrc, 4, m_body);
    have(0, g_readPart, 0);
  }
  if (m_size < sizeof kOdVqdMagic || std::memcmp(m_data, kOdVqdMagic, sizeof kOdVqdMagic) != 0) {
    OdString text = m_source + OD_T(": not a drawing file of this program (wrong magic)");
    throw OdError(eBadFileFormat, text);
  }
  if (m_size > kOdMaxFileSize)
    damaged(OD_T("the file is larger than any drawing this program writes"), 0);
  if (m_size < sizeof kOdVqdMagic + 4 + 4)
    damaged(OD_T("the file ends inside the format version"), m_size);

  // The checksum is not part of the body. Read in place: the file is held once.
  if (m_fd < 0) {
    m_windowSize = m_body;
    m_f->setView(m_data, m_body);
  }
  for (;;) {
    try {
      return loadBody();
    } catch (const ReadMore&) {
      have(0, 2 * m_windowSize, 0);
    }
  }
}

OdDbDatabasePtr Loader::loadBody() {
  const OdUInt16 minor = readVersion();
  m_pDb = OdDbDatabase::createObject();
  OdDbDatabaseAccess::makeEmpty(m_pDb.get());
  m_f->setDatabase(m_pDb.get());
  m_f->setCreateMissingIds(true);
  const size_t headerAt = pos();
  const HeaderFields header = readHeader();
  readClassTable();
  readObjects(minor);
  checkEnd();
  setSpecialObjects(header, headerAt);
  m_f->setDatabase(nullptr);
  return m_pDb;
}

OdUInt16 Loader::readVersion() {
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
  return minor;
}

HeaderFields Loader::readHeader() {
  const size_t headerAt = pos();
  const OdUInt32 headerSize = m_f->rdUInt32();
  check(OD_T("the header"));
  if (headerSize < kHeaderFieldsSize || headerSize > left())
    damaged(OD_T("bad header size"), headerAt);
  const size_t headerEnd = pos() + headerSize;
  LayoutReader io(*m_f);
  HeaderFields header;
  walkHeaderFields(io, header);
  check(OD_T("the header"));
  seekTo(headerEnd);
  return header;
}

void Loader::readClassTable() {
  const size_t classesAt = pos();
  const OdUInt32 nClasses = m_f->rdUInt32();
  check(OD_T("the class count"));
  if (nClasses > left() / kMinClassEntrySize) {
    OdString what;
    what.format(OD_T("class count %u is more than the rest of the file can hold"),
                unsigned(nClasses));
    damaged(what, classesAt);
  }
  m_entries.assign(nClasses, ClassEntry());
  m_classes.assign(nClasses, nullptr);
  LayoutReader io(*m_f);
  for (OdUInt32 i = 0; i < nClasses; ++i) {
    ClassEntry& c = m_entries[i];
    OdString field;
    field.format(OD_T("class table entry %u"), unsigned(i));
    const size_t at = pos();
    walkClassEntry(io, c);
    check(field);
    if (c.info.className.isEmpty()) damaged(field + OD_T(" has no class name"), at);
    if (c.flags > 1) damaged(field + OD_T(" has unknown flags"), at);
    c.info.isEntity = (c.flags & 1) != 0;
    // Looked up once per class, not once per object.
    m_classes[i] = odrxFindClass(c.info.className);
  }
}

// Every text that names a record is made only on the way to an error: a drawing that loads
// cleanly builds none.
void Loader::readObjects(OdUInt16 minor) {
  const size_t objectsAt = pos();
  have(objectsAt, objectsAt + 4, objectsAt);
  const OdUInt32 nObjects = m_f->rdUInt32();
  check(OD_T("the object count"));
  if (nObjects > left() / kMinObjectRecordSize) {
    OdString what;
    what.format(OD_T("object count %u is more than the rest of the file can hold"),
                unsigned(nObjects));
    damaged(what, objectsAt);
  }
  m_record = OdDbDwgMemoryFiler::createObject(m_pDb.get());
  m_record->setCreateMissingIds(true);
  OdDbDatabaseAccess::reserveHandles(m_pDb.get(), nObjects);
  for (OdUInt32 i = 0; i < nObjects; ++i) readRecord(i, minor);
  m_ownerId.setNull();
  m_pOwnerBlock = nullptr;
}

void Loader::readRecord(OdUInt32 i, OdUInt16 minor) {
  const size_t at = pos();
  have(at, at + kMinObjectRecordSize, at);
  LayoutReader io(*m_f);
  RecordHeader h;
  walkRecordHeader(io, h);
  if (!ok()) check(recordField(i));
  const OdUInt8 kind = h.kind & OdUInt8(~kHasGraphics);
  const bool hasGraphics = (h.kind & kHasGraphics) != 0;
  if (h.classIndex >= m_entries.size())
    damaged(recordField(i) + OD_T(": class index out of range"), at);
  if (h.handle == 0) damaged(recordField(i) + OD_T(": null handle"), at);
  if (kind > kOtherObject) damaged(recordField(i) + OD_T(": unknown object kind"), at);
  const RecordPlace place{i, at, h.handle, m_entries[h.classIndex].info.className};
  if (hasGraphics && (minor < 1 || kind != kEntity))
    damaged(recordField(i) + OD_T(" (class ") + place.className +
                OD_T("): graphics on a record that cannot have them"),
            at);
  if (h.size > left()) {
    OdString what;
    what.format(OD_T("%ls (class %ls, handle %ls): %u bytes announced, %u left in the file"),
                recordField(i).c_str(), place.className.c_str(), hex(h.handle).c_str(),
                unsigned(h.size), unsigned(left()));
    damaged(what, at);
  }
  if (OdDbDatabaseAccess::isHandleInUse(m_pDb.get(), h.handle))
    damaged(recordField(i) + OD_T(": handle ") + hex(h.handle) + OD_T(" is used twice"), at);
  const size_t dataAt = pos();
  // The record and what follows it up to the graphics size are read together.
  have(dataAt, dataAt + h.size + (hasGraphics ? 4 : 0), dataAt);
  seekTo(dataAt + h.size);
  m_graphics = nullptr;
  m_graphicsSize = 0;
  if (hasGraphics) readGraphics(place, dataAt);
  const OdUInt8* bytes = inMemory(dataAt);

  OdDbObjectPtr pObj = readObject(i, m_entries[h.classIndex], m_classes[h.classIndex],
                                  ObjectKind(kind), h.handle, bytes, h.size, dataAt);
  addObject(place, ObjectKind(kind), h.owner, pObj, bytes, h.size);
}

void Loader::readGraphics(const RecordPlace& place, size_t dataAt) {
  const size_t graphicsAt = pos();
  LayoutReader io(*m_f);
  GraphicsHeader g;
  walkGraphicsHeader(io, g);
  if (!ok()) check(recordField(place.index) + OD_T(" graphics"));
  auto what = [&] {
    OdString text;
    text.format(OD_T("%ls (class %ls, handle %ls) graphics: "), recordField(place.index).c_str(),
                place.className.c_str(), hex(place.handle).c_str());
    return text;
  };
  if (g.size == 0 || g.size > left()) {
    OdString more;
    more.format(OD_T("%u bytes announced, %u left in the file"), unsigned(g.size),
                unsigned(left()));
    damaged(what() + more, graphicsAt);
  }
  have(dataAt, pos() + g.size, pos());
  m_graphics = inMemory(pos());
  m_graphicsSize = g.size;
  OdString why;
  if (odGiCheckProxyGraphics(m_graphics, m_graphicsSize, &why) != eOk)
    damaged(what() + why, graphicsAt);
  seekTo(pos() + g.size);
}

void Loader::addObject(const RecordPlace& place, ObjectKind kind, OdDbHandle owner,
                       const OdDbObjectPtr& pObj, const OdUInt8* bytes, OdUInt32 size) {
  OdDbDatabase* pDb = m_pDb.get();
  const size_t at = place.at;
  const OdDbHandle handle = place.handle;
  auto where = [&] { return recordWhere(place.index, place.className, handle); };
  OdDbObjectId id;
  switch (kind) {
    case kLayerRecord: {
      OdDbLayerTableRecord* pLayer = dynamic_cast<OdDbLayerTableRecord*>(pObj.get());
      if (!pLayer) damaged(where() + OD_T(" is not a layer"), at);
      if (owner != 0) damaged(where() + OD_T(": a layer has no owner"), at);
      if (pDb->hasLayer(pLayer->nameInternal()))
        damaged(where() + OD_T(": layer name \"") + pLayer->nameInternal() + OD_T("\" used twice"),
                at);
      id = OdDbDatabaseAccess::addLayer(pDb, pLayer, handle);
      break;
    }
    case kBlockRecord: {
      OdDbBlockTableRecord* pBlock = dynamic_cast<OdDbBlockTableRecord*>(pObj.get());
      if (!pBlock) damaged(where() + OD_T(" is not a block record"), at);
      if (owner != 0) damaged(where() + OD_T(": a block record has no owner"), at);
      if (!pDb->getBlockId(pBlock->getName()).isNull())
        damaged(where() + OD_T(": block name \"") + pBlock->getName() + OD_T("\" used twice"), at);
      id = OdDbDatabaseAccess::addBlock(pDb, pBlock, handle);
      break;
    }
    case kEntity: {
      OdDbEntity* pEnt = dynamic_cast<OdDbEntity*>(pObj.get());
      if (!pEnt) damaged(where() + OD_T(" is not an entity"), at);
      // The owner is usually the block of the entity before: asked for once per run of
      // entities of one block, not once per entity.
      if (owner != m_ownerHandle || !m_pOwnerBlock) {
        m_ownerHandle = owner;
        m_ownerId = static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(owner);
        m_pOwnerBlock = OdDbDatabaseAccess::blockRecord(m_ownerId);
      }
      if (!m_pOwnerBlock)
        damaged(where() + OD_T(": owner ") + hex(owner) + OD_T(" is not a block record before it"),
                at);
      id = OdDbDatabaseAccess::addEntityToBlock(pDb, pEnt, m_pOwnerBlock, m_ownerId, handle);
      // An entity of a loaded class keeps its graphics for saving it unchanged.
      if (m_graphicsSize && !id.isNull() && !m_readProxy) {
        OdDbDatabaseAccess::keepLoadedGraphics(pDb, OdDbObjectAccess::stub(pEnt), m_graphics,
                                               m_graphicsSize, odRecordDigest(bytes, size));
      }
      break;
    }
    default: {
      const OdDbObjectId ownerId = owner ? pDb->getOdDbObjectId(owner, true) : OdDbObjectId::kNull;
      id = OdDbDatabaseAccess::addObject(pDb, pObj, ownerId, handle);
      break;
    }
  }
  if (id.isNull()) damaged(where() + OD_T(" cannot be added to the drawing"), at);
}

void Loader::checkEnd() const {
  const size_t endAt = pos();
  if (left() != 0) damaged(OD_T("unexpected data after the last object"), endAt);
  const OdUInt8* tail = m_fd >= 0 ? m_storedCrc : m_data + m_body;
  const OdUInt32 storedCrc = OdUInt32(tail[0]) | (OdUInt32(tail[1]) << 8) |
                             (OdUInt32(tail[2]) << 16) | (OdUInt32(tail[3]) << 24);
  // Read from a file, the body was checksummed part by part as it came in.
  const OdUInt32 crc = m_fd >= 0 ? m_crcReg ^ 0xFFFFFFFFu : odCrc32(m_data, m_body);
  if (storedCrc != crc) damaged(OD_T("checksum mismatch"), m_body);
}

void Loader::setSpecialObjects(const HeaderFields& header, size_t headerAt) {
  OdDbDatabase* pDb = m_pDb.get();
  const OdDbHandle special[4] = {header.modelSpace, header.paperSpace, header.currentSpace,
                                 header.layerZero};
  OdDbObjectId ids[4];
  for (int i = 0; i < 4; ++i)
    ids[i] = static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(special[i]);
  if (!OdDbDatabaseAccess::setSpecialIds(pDb, ids[0], ids[1], ids[2], ids[3]))
    damaged(
        OD_T("the header names no valid model space, paper space, current space or layer \"0\""),
        headerAt);
  if (header.handseed > pDb->handseed()) OdDbDatabaseAccess::setHandseed(pDb, header.handseed);
}

OdDbDwgMemoryFiler& Loader::recordFiler(const OdUInt8* bytes, OdUInt32 size) {
  m_record->setView(bytes, size);
  return *m_record;
}

OdDbObjectPtr Loader::readObject(OdUInt32 index, const ClassEntry& entry, OdRxClass* pClass,
                                 ObjectKind kind, OdDbHandle handle, const OdUInt8* bytes,
                                 OdUInt32 size, size_t offset) {
  const OdDbProxyClassInfo& info = entry.info;
  auto where = [&] { return recordWhere(index, info.className, handle); };
  m_readProxy = false;
  OdDbObjectPtr pObj;
  if (pClass && pClass->constructor()) {
    OdRxObjectPtr pNew;
    try {
      pNew = pClass->create();
    } catch (const OdError& e) {
      damaged(where() + OD_T(": the class cannot make an object: ") + e.description(), offset);
    }
    pObj = OdDbObject::cast(pNew.get());
    if (pObj.isNull()) damaged(where() + OD_T(": the class is not a drawing object class"), offset);
  }
  if (pObj.isNull()) {
    if (kind == kLayerRecord || kind == kBlockRecord)
      damaged(where() + OD_T(": table record of an unknown class"), offset);
    return readProxy(index, info, kind, handle, eNotRegistered, bytes, size, offset);
  }
  OdDbDwgMemoryFiler& filer = recordFiler(bytes, size);
  OdResult res;
  try {
    res = pObj->dwgInFields(&filer);
  } catch (const OdError& e) {
    damaged(where() + OD_T(": ") + e.description(), offset);
  } catch (const std::bad_alloc&) {
    damaged(where() + OD_T(": out of memory while reading"), offset);
  } catch (const std::exception& e) {
    damaged(where() + OD_T(": ") + OdString(e.what()), offset);
  }
  if (res == eMakeMeProxy) {
    if (kind == kLayerRecord || kind == kBlockRecord)
      damaged(where() + OD_T(": table record of a newer layout"), offset);
    return readProxy(index, info, kind, handle, eMakeMeProxy, bytes, size, offset);
  }
  if (res == eOk) res = filer.filerStatus();
  if (res != eOk) {
    OdString what;
    if (filer.filerStatus() == eEndOfFile) {
      what.format(OD_T("%ls: the record ends inside a field (record byte %u of %u)"),
                  where().c_str(), unsigned(filer.errorPosition()), unsigned(size));
    } else if (filer.filerStatus() != eOk) {
      // The filer names the field that was refused (a NaN, a string holding U+0000, ...).
      what.format(OD_T("%ls: %ls (record byte %u of %u)"), where().c_str(),
                  filer.errorText().c_str(), unsigned(filer.errorPosition()), unsigned(size));
    } else {
      what.format(OD_T("%ls: %ls (record byte %u of %u)"), where().c_str(), odResultText(res),
                  unsigned(filer.position()), unsigned(size));
    }
    damaged(what, offset + filer.position());
  }
  if (filer.bytesLeft() != 0) {
    OdString what;
    what.format(OD_T("%ls: %u bytes after the end of the record's fields"), where().c_str(),
                unsigned(filer.bytesLeft()));
    damaged(what, offset + filer.position());
  }
  return pObj;
}

OdDbObjectPtr Loader::readProxy(OdUInt32 index, const OdDbProxyClassInfo& info, ObjectKind kind,
                                OdDbHandle handle, OdResult reason, const OdUInt8* bytes,
                                OdUInt32 size, size_t offset) {
  m_readProxy = true;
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
  if (kind == kEntity && m_graphicsSize) {
    OdBinaryData graphics;
    graphics.resize(m_graphicsSize);
    std::memcpy(graphics.asArrayPtr(), m_graphics, m_graphicsSize);
    static_cast<OdDbProxyEntity*>(pObj.get())->setProxyGraphics(graphics);
  }
  OdDbDwgMemoryFiler& filer = recordFiler(bytes, size);
  const OdResult res = pObj->dwgInFields(&filer);
  if (res != eOk) {
    OdString what;
    what.format(OD_T("%ls: common entity data unreadable: %ls (record byte %u of %u)"),
                recordWhere(index, info.className, handle).c_str(), odResultText(res),
                unsigned(filer.errorPosition()), unsigned(size));
    damaged(what, offset + filer.errorPosition());
  }
  return pObj;
}

}  // namespace

// ---- public interface -------------------------------------------------------------------------

OdResult odWriteDatabase(OdDbDatabase* pDb, std::vector<OdUInt8>& bytes, OdString* pError) {
  bytes.clear();
  if (!pDb) {
    if (pError) *pError = OD_T("no database");
    return eInvalidInput;
  }
  return odMakeContent(
      bytes, [pDb](OdDbContentSink& out) { writeDatabase(pDb, out); }, pError);
}

namespace {
OdDbDatabasePtr runLoader(Loader& loader, const OdString& sourceName) {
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
}  // namespace

size_t odSetDrawingReadPart(size_t bytes) {
  const size_t old = g_readPart;
  g_readPart = std::max<size_t>(bytes, 64);
  return old;
}

OdDbDatabasePtr odReadDatabase(const OdUInt8* data, size_t size, const OdString& sourceName) {
  if (!data && size) throw OdError(eInvalidInput);
  static const OdUInt8 kEmpty = 0;
  Loader loader(data ? data : &kEmpty, size, sourceName);
  return runLoader(loader, sourceName);
}

OdResult odSaveDatabase(OdDbDatabase* pDb, const OdString& path) {
  if (!pDb) {
    const OdResult res = eInvalidInput;
    odSetLastSaveError(path + OD_T(": not saved: no database"));
    return res;
  }
  return odSaveToFile(path, [pDb](OdDbContentSink& out) { writeDatabase(pDb, out); });
}

OdDbDatabasePtr odLoadDatabase(const OdString& path) {
  // A file that does not start as a drawing is refused before the rest is read.
  std::string head;
  if (odReadFileStart(path, sizeof kOdVqdMagic, head) &&
      (head.size() < sizeof kOdVqdMagic ||
       std::memcmp(head.data(), kOdVqdMagic, sizeof kOdVqdMagic)))
    return odReadDatabase(reinterpret_cast<const OdUInt8*>(head.data()), head.size(), path);
  OdString error;
  size_t size = 0;
  const int fd = odOpenForReading(path, kOdMaxFileSize, OD_T("a drawing"), size, error);
  if (fd == -1) throw OdError(eFileError, error);
  if (fd >= 0) {
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    // A regular file is read in parts as the load goes (one too short for a format version
    // is refused from memory, in the same words).
    if (size >= sizeof kOdVqdMagic + 8) {
      Loader loader(fd, size, path);
      return runLoader(loader, path);
    }
  }
  std::string bytes;
  if (!odReadWholeFile(path, kOdMaxFileSize, OD_T("a drawing"), bytes, error))
    throw OdError(eFileError, error);
  return odReadDatabase(reinterpret_cast<const OdUInt8*>(bytes.data()), bytes.size(), path);
}
