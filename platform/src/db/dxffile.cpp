// Whole-database DXF text: HEADER, CLASSES, TABLES (layers, block records), BLOCKS, ENTITIES,
// OBJECTS, in the standard structure so that other DXF readers can open the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "DbFileIo.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbInternal.h"
#include "DbProxyEntity.h"
#include "OdError.h"

namespace {

OdString hexText(OdDbHandle h) {
  OdString s;
  s.format(OD_T("%llX"), static_cast<unsigned long long>(h));
  return s;
}

OdString dxfNameOf(const OdDbObject* pObj) {
  if (const OdDbProxyEntity* pProxy = dynamic_cast<const OdDbProxyEntity*>(pObj)) {
    if (!pProxy->classInfo().dxfName.isEmpty()) return pProxy->classInfo().dxfName;
    return pProxy->classInfo().className;
  }
  OdRxClass* pClass = pObj->isA();
  if (!pClass) return OD_T("ENTITY");
  return pClass->dxfName().isEmpty() ? pClass->name() : pClass->dxfName();
}

// Whether a class is one of the platform's own (not listed in CLASSES).
bool isPlatformClass(const OdDbObject* pObj) {
  if (dynamic_cast<const OdDbProxyEntity*>(pObj)) return false;
  OdRxClass* pClass = pObj->isA();
  return pClass && pClass->appName().isEmpty() && pClass->name().left(4) == OD_T("OdDb");
}

void writeObject(OdDbDxfTextWriter* w, const OdDbObjectId& id) {
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  if (pObj.isNull())
    throw OdDbSaveFailure(
        eKeyNotFound, OdString(OD_T("object ")) + hexText(id.handle()) + OD_T(" cannot be opened"));
  w->wrString(0, dxfNameOf(pObj));
  const OdString className = pObj->isA() ? pObj->isA()->name() : dxfNameOf(pObj);
  OdResult res;
  try {
    res = pObj->dxfOutFields(w);
  } catch (const OdError& e) {
    throw OdDbSaveFailure(e.code(), odObjectFailureText(id.handle(), className, e.description()));
  }
  if (res == eOk) res = w->filerStatus();
  if (res != eOk)
    throw OdDbSaveFailure(res, odObjectFailureText(id.handle(), className, odResultText(res)));
}

void writeDxf(OdDbDatabase* pDb, std::string& text) {
  OdDbDxfTextWriterPtr pW = OdDbDxfTextWriter::createObject(pDb);
  OdDbDxfTextWriter* w = pW.get();
  // Handles for the items that are not database objects (tables, block begin and end, the
  // root dictionary) come after every database handle.
  OdDbHandle extra = pDb->handseed();
  const OdDbObjectIdArray layers = pDb->layerIds();
  const OdDbObjectIdArray blocks = pDb->blockIds();

  // Classes of the entities that are not the platform's own, in order of first use.
  struct ClassRow {
    OdString dxfName, className, appName;
    OdInt32 proxyFlags;
    OdInt32 count;
    bool wasProxy;
    bool isEntity;
  };
  std::vector<ClassRow> classes;
  // Rows by DXF name and class name, so that counting an entity takes constant time.
  std::unordered_map<std::wstring, size_t> rowOf;
  for (const OdDbObjectId& blockId : blocks) {
    for (const OdDbObjectId& id : pDb->entityIds(blockId)) {
      OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
      if (pObj.isNull() || isPlatformClass(pObj)) continue;
      ClassRow row;
      if (const OdDbProxyEntity* pProxy = dynamic_cast<const OdDbProxyEntity*>(pObj.get())) {
        const OdDbProxyClassInfo& info = pProxy->classInfo();
        row = {dxfNameOf(pObj), info.className, info.appName, info.proxyFlags, 0, true, true};
      } else {
        OdRxClass* pClass = pObj->isA();
        row = {dxfNameOf(pObj),
               pClass->name(),
               pClass->appName(),
               pClass->proxyFlags(),
               0,
               false,
               true};
      }
      const std::wstring key = row.dxfName.str() + L'\n' + row.className.str();
      const auto found = rowOf.emplace(key, classes.size());
      if (found.second) {
        row.count = 1;
        classes.push_back(row);
      } else {
        ++classes[found.first->second].count;
      }
    }
  }

  w->wrString(0, OD_T("SECTION"));
  w->wrString(2, OD_T("HEADER"));
  w->wrString(9, OD_T("$ACADVER"));
  w->wrString(1, w->dxfVersion());
  w->wrString(9, OD_T("$DWGCODEPAGE"));
  w->wrString(3, OD_T("ANSI_1252"));
  w->wrString(9, OD_T("$HANDSEED"));
  // Header, tables, two per block and the dictionary use extra handles.
  w->wrHandle(5, extra + 4 + 2 * blocks.length() + 1);
  w->wrString(0, OD_T("ENDSEC"));

  w->wrString(0, OD_T("SECTION"));
  w->wrString(2, OD_T("CLASSES"));
  for (const ClassRow& c : classes) {
    w->wrString(0, OD_T("CLASS"));
    w->wrString(1, c.dxfName);
    w->wrString(2, c.className);
    w->wrString(3, c.appName);
    w->wrInt32(90, c.proxyFlags);
    w->wrInt32(91, c.count);
    w->wrInt16(280, c.wasProxy ? 1 : 0);
    w->wrInt16(281, c.isEntity ? 1 : 0);
  }
  w->wrString(0, OD_T("ENDSEC"));

  const OdDbHandle dictHandle = extra++;
  w->wrString(0, OD_T("SECTION"));
  w->wrString(2, OD_T("TABLES"));
  // A symbol table: its own handle, owned by none, then its records.
  const auto writeTable = [&](const OdChar* name, const OdDbObjectIdArray& ids) {
    w->wrString(0, OD_T("TABLE"));
    w->wrString(2, name);
    w->wrHandle(5, extra++);
    w->wrHandle(330, 0);
    w->wrSubclassMarker(OD_T("AcDbSymbolTable"));
    w->wrInt16(70, static_cast<OdInt16>(ids.length()));
    for (const OdDbObjectId& id : ids) writeObject(w, id);
    w->wrString(0, OD_T("ENDTAB"));
  };
  writeTable(OD_T("LAYER"), layers);
  writeTable(OD_T("BLOCK_RECORD"), blocks);
  w->wrString(0, OD_T("ENDSEC"));

  w->wrString(0, OD_T("SECTION"));
  w->wrString(2, OD_T("BLOCKS"));
  for (const OdDbObjectId& blockId : blocks) {
    OdDbObjectPtr pObj = blockId.openObject(OdDb::kForRead);
    OdDbBlockTableRecord* pBlock = static_cast<OdDbBlockTableRecord*>(pObj.get());
    const OdString name = pBlock->getName();
    const bool paper = blockId == pDb->getPaperSpaceId();
    w->wrString(0, OD_T("BLOCK"));
    w->wrHandle(5, extra++);
    w->wrObjectId(330, blockId);
    w->wrSubclassMarker(OD_T("AcDbEntity"));
    if (paper) w->wrInt16(67, 1);
    w->wrString(8, OD_T("0"));
    w->wrSubclassMarker(OD_T("AcDbBlockBegin"));
    w->wrString(2, name);
    w->wrInt16(70, 0);
    w->wrPoint3d(10, OdGePoint3d::kOrigin);
    w->wrString(3, name);
    w->wrString(1, OdString());
    // Model and paper space entities go to the ENTITIES section.
    if (blockId != pDb->getModelSpaceId() && !paper)
      for (const OdDbObjectId& id : pDb->entityIds(blockId)) writeObject(w, id);
    w->wrString(0, OD_T("ENDBLK"));
    w->wrHandle(5, extra++);
    w->wrObjectId(330, blockId);
    w->wrSubclassMarker(OD_T("AcDbEntity"));
    if (paper) w->wrInt16(67, 1);
    w->wrString(8, OD_T("0"));
    w->wrSubclassMarker(OD_T("AcDbBlockEnd"));
  }
  w->wrString(0, OD_T("ENDSEC"));

  w->wrString(0, OD_T("SECTION"));
  w->wrString(2, OD_T("ENTITIES"));
  for (const OdDbObjectId& id : pDb->entityIds(pDb->getModelSpaceId())) writeObject(w, id);
  for (const OdDbObjectId& id : pDb->entityIds(pDb->getPaperSpaceId())) writeObject(w, id);
  w->wrString(0, OD_T("ENDSEC"));

  w->wrString(0, OD_T("SECTION"));
  w->wrString(2, OD_T("OBJECTS"));
  w->wrString(0, OD_T("DICTIONARY"));
  w->wrHandle(5, dictHandle);
  w->wrHandle(330, 0);
  w->wrSubclassMarker(OD_T("AcDbDictionary"));
  w->wrInt16(281, 1);
  w->wrString(0, OD_T("ENDSEC"));
  w->wrString(0, OD_T("EOF"));
  if (w->filerStatus() != eOk)
    throw OdDbSaveFailure(w->filerStatus(), OD_T("a value could not be written as DXF"));
  text = w->text();
}

// ---- reading ----------------------------------------------------------------------------------

class DxfLoader {
 public:
  DxfLoader(const std::string& text, const OdString& source) : m_text(text), m_source(source) {}
  OdDbDatabasePtr load(int* pSkipped, std::vector<OdString>* pWarnings);

 private:
  [[noreturn]] void bad(const OdString& what, int line) const {
    OdString text;
    text.format(OD_T("%ls: not a readable DXF file: %ls (line %d)"), m_source.c_str(), what.c_str(),
                line);
    throw OdError(eBadFileFormat, text);
  }
  // Consumes items up to and including the next group 0 and gives its value; false at the end.
  bool nextObjectStart(OdString& type);
  void expectObjectStart(OdString& type, const OdChar* where) {
    if (!nextObjectStart(type))
      bad(OdString(OD_T("the file ends inside ")) + where, m_r->currentLine());
  }
  void readClasses();
  void readTables();
  void readBlocks();
  void readEntities();
  // Reads the object whose group 0 is the next item; afterwards the reader stands before the
  // following group 0. When it is of no usable class or cannot read itself, it is skipped
  // with a warning.
  void readEntity(const OdDbObjectId& blockId);
  // Consumes the object whose group 0 is the next item, unread, with a warning saying why.
  void skipObject(const OdChar* why);
  void skipped(const OdString& type, int line, const OdString& why);
  bool readTableRecord(const OdString& type);
  OdRxClass* classForDxfName(const OdString& dxfName) const;
  // Layer "0", model space and paper space, made when the text has not given them.
  void ensureDefaults();

  const std::string& m_text;
  OdString m_source;
  OdDbDxfTextReaderPtr m_r;
  OdDbDatabasePtr m_pDb;
  std::map<OdString, OdString> m_classNames;  // DXF name -> class name, from CLASSES
  // Registered classes by DXF name (built once, when the first entity needs it).
  mutable std::unordered_map<std::wstring, OdRxClass*> m_byDxfName;
  mutable bool m_byDxfNameReady = false;
  int m_skipped = 0;
  std::vector<OdString> m_warnings;
};

bool DxfLoader::nextObjectStart(OdString& type) {
  OdDbDxfTextReader* r = m_r.get();
  for (;;) {
    const int c = r->nextItem();
    if (c < 0) return false;
    if (c == 0) {
      type = r->rdString();
      if (type == OD_T("EOF")) return false;
      return true;
    }
  }
}

OdDbDatabasePtr DxfLoader::load(int* pSkipped, std::vector<OdString>* pWarnings) {
  m_r = OdDbDxfTextReader::createObject(nullptr);
  if (m_r->setText(m_text) != eOk) bad(m_r->errorWhat(), m_r->errorLine());
  OdDbDxfTextReader* r = m_r.get();
  if (r->itemCount() == 0) bad(OD_T("no DXF data"), 1);
  m_pDb = OdDbDatabase::createObject();
  OdDbDatabase* pDb = m_pDb.get();
  OdDbDatabaseAccess::makeEmpty(pDb);
  // New handles come after every handle of the text, so the text's handles stay free.
  OdDbDatabaseAccess::setHandseed(pDb, r->maxHandle() + 1);
  r->setDatabase(pDb);

  for (;;) {
    const int code = r->nextItem();
    if (code < 0) break;
    if (code == 999) continue;
    const OdString value = r->rdString();
    if (code == 0 && value == OD_T("EOF")) break;
    if (code != 0 || value != OD_T("SECTION")) bad(OD_T("expected a SECTION"), r->currentLine());
    if (r->nextItem() != 2) bad(OD_T("a SECTION without a name"), r->currentLine());
    const OdString name = r->rdString();
    if (name == OD_T("CLASSES")) {
      readClasses();
    } else if (name == OD_T("TABLES")) {
      readTables();
    } else if (name == OD_T("BLOCKS")) {
      readBlocks();
    } else if (name == OD_T("ENTITIES")) {
      readEntities();
    } else {
      // HEADER, OBJECTS and anything else are not needed.
      OdString type;
      do {
        expectObjectStart(type, name.c_str());
      } while (type != OD_T("ENDSEC"));
    }
  }
  ensureDefaults();
  if (pSkipped) *pSkipped = m_skipped;
  if (pWarnings) *pWarnings = m_warnings;
  r->setDatabase(nullptr);
  return m_pDb;
}

void DxfLoader::ensureDefaults() {
  OdDbDatabase* pDb = m_pDb.get();
  OdDbObjectId layer0 = pDb->getLayerId(OD_T("0"));
  if (layer0.isNull()) {
    OdDbLayerTableRecordPtr pLayer = OdDbLayerTableRecord::createObject();
    pLayer->setName(OD_T("0"));
    layer0 = OdDbDatabaseAccess::addLayer(pDb, pLayer, 0);
  }
  OdDbObjectId ids[2];
  const OdChar* names[2] = {OdDbBlockTableRecord::kModelSpaceName,
                            OdDbBlockTableRecord::kPaperSpaceName};
  for (int i = 0; i < 2; ++i) {
    ids[i] = pDb->getBlockId(names[i]);
    if (ids[i].isNull()) {
      OdDbBlockTableRecordPtr pBlock = OdDbBlockTableRecord::createObject();
      pBlock->setName(names[i]);
      ids[i] = OdDbDatabaseAccess::addBlock(pDb, pBlock, 0);
    }
  }
  OdDbDatabaseAccess::setSpecialIds(pDb, ids[0], ids[1], ids[0], layer0);
}

void DxfLoader::readClasses() {
  OdDbDxfTextReader* r = m_r.get();
  OdString type;
  expectObjectStart(type, OD_T("CLASSES"));
  while (type != OD_T("ENDSEC")) {
    if (type == OD_T("CLASS")) {
      OdString dxfName, className;
      while (!r->atEndOfObject()) {
        const int c = r->nextItem();
        if (c == 1) dxfName = r->rdString();
        if (c == 2) className = r->rdString();
      }
      if (!dxfName.isEmpty() && !className.isEmpty()) m_classNames[dxfName] = className;
    }
    expectObjectStart(type, OD_T("CLASSES"));
  }
}

bool DxfLoader::readTableRecord(const OdString& type) {
  OdDbDxfTextReader* r = m_r.get();
  OdDbDatabase* pDb = m_pDb.get();
  const size_t start = r->mark();
  r->resetFilerStatus();
  r->beginObject();
  OdDbHandle handle = 0;
  if (r->nextItem() == 5) handle = r->rdHandle();
  r->rewindTo(start);
  r->beginObject();
  OdDbObjectPtr pRec;
  if (type == OD_T("LAYER"))
    pRec = OdDbLayerTableRecord::createObject();
  else
    pRec = OdDbBlockTableRecord::createObject();
  const OdResult res = pRec->dxfInFields(r);
  r->endObject();
  if (res != eOk) return false;
  if (static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(handle).isValid()) handle = 0;
  if (OdDbLayerTableRecord* pLayer = dynamic_cast<OdDbLayerTableRecord*>(pRec.get())) {
    if (pDb->getLayerId(pLayer->nameInternal()).isNull())
      OdDbDatabaseAccess::addLayer(pDb, pLayer, handle);
  } else {
    OdDbBlockTableRecord* pBlock = static_cast<OdDbBlockTableRecord*>(pRec.get());
    if (pDb->getBlockId(pBlock->getName()).isNull())
      OdDbDatabaseAccess::addBlock(pDb, pBlock, handle);
  }
  return true;
}

void DxfLoader::readTables() {
  OdDbDxfTextReader* r = m_r.get();
  OdString type;
  expectObjectStart(type, OD_T("TABLES"));
  while (type != OD_T("ENDSEC")) {
    if (type == OD_T("LAYER") || type == OD_T("BLOCK_RECORD")) {
      r->pushBackItem();
      const int line = r->currentLine();
      if (!readTableRecord(type))
        bad(OdString(OD_T("a ")) + type + OD_T(" entry that cannot be read"), line);
    }
    expectObjectStart(type, OD_T("TABLES"));
  }
}

void DxfLoader::readBlocks() {
  OdDbDxfTextReader* r = m_r.get();
  OdDbDatabase* pDb = m_pDb.get();
  OdString type;
  expectObjectStart(type, OD_T("BLOCKS"));
  while (type != OD_T("ENDSEC")) {
    if (type != OD_T("BLOCK")) {
      expectObjectStart(type, OD_T("BLOCKS"));
      continue;
    }
    ensureDefaults();
    OdString name;
    while (!r->atEndOfObject())
      if (r->nextItem() == 2) name = r->rdString();
    OdDbObjectId blockId = pDb->getBlockId(name);
    if (blockId.isNull() && !name.isEmpty()) {
      OdDbBlockTableRecordPtr pBlock = OdDbBlockTableRecord::createObject();
      if (pBlock->setName(name) == eOk) blockId = OdDbDatabaseAccess::addBlock(pDb, pBlock, 0);
    }
    for (;;) {
      const size_t at = r->mark();
      expectObjectStart(type, OD_T("a BLOCK"));
      if (type == OD_T("ENDBLK")) break;
      if (type == OD_T("ENDSEC")) bad(OD_T("a BLOCK without ENDBLK"), r->currentLine());
      r->rewindTo(at);
      // An entity that has no block to go to is still consumed, or the loop would meet it
      // again for ever.
      if (blockId.isNull()) {
        skipObject(OD_T("it is in a BLOCK without a usable name"));
      } else {
        readEntity(blockId);
      }
    }
    expectObjectStart(type, OD_T("BLOCKS"));
  }
}

void DxfLoader::readEntities() {
  OdDbDxfTextReader* r = m_r.get();
  ensureDefaults();
  OdString type;
  expectObjectStart(type, OD_T("ENTITIES"));
  while (type != OD_T("ENDSEC")) {
    r->pushBackItem();
    readEntity(OdDbObjectId::kNull);
    expectObjectStart(type, OD_T("ENTITIES"));
  }
}

OdRxClass* DxfLoader::classForDxfName(const OdString& dxfName) const {
  auto it = m_classNames.find(dxfName);
  if (it != m_classNames.end())
    if (OdRxClass* pClass = odrxFindClass(it->second)) return pClass;
  if (!m_byDxfNameReady) {
    // The first registered class with a constructor wins, as a walk of the registry would.
    for (int i = 0; i < odrxNumClasses(); ++i) {
      OdRxClass* pClass = odrxClassAt(i);
      if (pClass && pClass->constructor() && !pClass->dxfName().isEmpty())
        m_byDxfName.emplace(pClass->dxfName().str(), pClass);
    }
    m_byDxfNameReady = true;
  }
  const auto found = m_byDxfName.find(dxfName.str());
  return found == m_byDxfName.end() ? nullptr : found->second;
}

void DxfLoader::skipped(const OdString& type, int line, const OdString& why) {
  ++m_skipped;
  OdString text;
  text.format(OD_T("line %d: %ls skipped: %ls"), line, type.c_str(), why.c_str());
  m_warnings.push_back(text);
}

void DxfLoader::skipObject(const OdChar* why) {
  OdDbDxfTextReader* r = m_r.get();
  r->beginObject();
  const OdString type = r->rdString();
  const int line = r->currentLine();
  while (!r->atEndOfObject()) r->nextItem();
  r->resetFilerStatus();
  r->endObject();
  skipped(type, line, why);
}

void DxfLoader::readEntity(const OdDbObjectId& blockIdIn) {
  OdDbDxfTextReader* r = m_r.get();
  OdDbDatabase* pDb = m_pDb.get();
  const size_t start = r->mark();
  r->resetFilerStatus();
  r->beginObject();
  const OdString type = r->rdString();
  const int line = r->currentLine();
  OdDbHandle handle = 0;
  bool paper = false;
  while (!r->atEndOfObject()) {
    const int c = r->nextItem();
    if (c == 5 && handle == 0) handle = r->rdHandle();
    if (c == 67) paper = r->rdInt16() == 1;
  }
  r->resetFilerStatus();
  r->endObject();
  const size_t after = r->mark();

  OdRxClass* pClass = classForDxfName(type);
  if (!pClass) return skipped(type, line, OD_T("no registered class reads it"));
  OdRxObjectPtr pNew;
  try {
    pNew = pClass->create();
  } catch (const OdError& e) {
    return skipped(type, line, OdString(OD_T("its class makes no object: ")) + e.description());
  }
  OdDbEntityPtr pEnt = OdDbEntity::cast(pNew.get());
  if (pEnt.isNull() || dynamic_cast<OdDbProxyEntity*>(pEnt.get()))
    return skipped(type, line, OD_T("its class makes no entity"));

  r->rewindTo(start);
  r->beginObject();
  OdResult res;
  try {
    res = pEnt->dxfInFields(r);
  } catch (const OdError&) {
    res = eBadDxfSequence;
  }
  if (res == eOk) res = r->filerStatus();
  // The line of the group whose value was refused, when the filer saw it (a NaN, a bad number).
  const int badLine = r->filerStatus() != eOk ? r->errorLine() : 0;
  r->resetFilerStatus();
  r->rewindTo(after);
  if (res != eOk) {
    OdString why = OdString(OD_T("it cannot be read: ")) + odResultText(res);
    if (badLine > 0) {
      OdString at;
      at.format(OD_T(" (at line %d)"), badLine);
      why += at;
    }
    return skipped(type, line, why);
  }

  if (pEnt->layerId().isNull()) pEnt->setDatabaseDefaults(pDb);
  if (static_cast<const OdDbDatabase*>(pDb)->getOdDbObjectId(handle).isValid()) handle = 0;
  const OdDbObjectId blockId =
      !blockIdIn.isNull() ? blockIdIn : (paper ? pDb->getPaperSpaceId() : pDb->getModelSpaceId());
  if (OdDbDatabaseAccess::addEntity(pDb, pEnt, blockId, handle).isNull())
    skipped(type, line, OD_T("it cannot be added to the drawing"));
}

}  // namespace

OdResult odWriteDxf(OdDbDatabase* pDb, std::string& text, OdString* pError) {
  text.clear();
  if (!pDb) {
    if (pError) *pError = OD_T("no database");
    return eInvalidInput;
  }
  return odMakeContent(
      text, [pDb](std::string& out) { writeDxf(pDb, out); }, pError);
}

OdResult odSaveDxf(OdDbDatabase* pDb, const OdString& path) {
  return odSaveToFile<std::string>(
      path, [pDb](std::string& text, OdString* pError) { return odWriteDxf(pDb, text, pError); });
}

OdDbDatabasePtr odReadDxf(const std::string& text, int* pSkipped, const OdString& sourceName,
                          std::vector<OdString>* pWarnings) {
  DxfLoader loader(text, sourceName);
  try {
    return loader.load(pSkipped, pWarnings);
  } catch (const OdError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw OdError(eOutOfMemory, sourceName + OD_T(": out of memory while loading"));
  } catch (const std::exception& e) {
    throw OdError(eBadFileFormat,
                  sourceName + OD_T(": not a readable DXF file: ") + OdString(e.what()));
  }
}

OdDbDatabasePtr odLoadDxf(const OdString& path, int* pSkipped, std::vector<OdString>* pWarnings) {
  std::string text;
  OdString error;
  if (!odReadWholeFile(path, kOdMaxFileSize, OD_T("a DXF drawing"), text, error))
    throw OdError(eFileError, error);
  return odReadDxf(text, pSkipped, path, pWarnings);
}
