// The fuzz targets over drawing files, DXF text and note records.
//
// vqd           a drawing file, read without the note module (notes become proxies)
// vqd_module    the same with the module, so every note class's reader runs; every entity
//               that loads is then drawn, measured and listed in the stand-in host
// dxf           DXF text; whatever loads must also save as a drawing file that loads again,
//               and its entities are drawn, measured and listed
// note_records  one note record: the first byte picks a registered note class (all classes
//               derived from VQNoteBase, so classes added later are covered without new
//               code), the rest is the record; a record that reads must write, and what it
//               writes must read and write again to the same bytes
// save_reload   whatever drawing loads saves into one that loads again, and the second save
//               is byte for byte the first
// serve         the bytes of one connection to vqnote serve (ServeTarget.cpp)
#include "FuzzTargets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbExtents.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "RxObject.h"
#include "VqHost.h"

namespace vqfuzz {

namespace {

typedef std::vector<OdUInt8> Bytes;

// Loading may refuse the input (OdError); nothing else may come out of it.
OdDbDatabasePtr tryLoad(const std::uint8_t* data, std::size_t size) {
  try {
    return odReadDatabase(data, size, OD_T("fuzz input"));
  } catch (const OdError&) {
    return OdDbDatabasePtr();
  }
}

// Saves a loaded drawing; a drawing that loaded must save.
Bytes mustSave(const char* target, OdDbDatabase* pDb) {
  Bytes bytes;
  OdString error;
  if (odWriteDatabase(pDb, bytes, &error) != eOk)
    broken(target, "a loaded drawing does not save: " + error.toUtf8());
  return bytes;
}

OdDbDatabasePtr mustLoad(const char* target, const Bytes& bytes) {
  try {
    return odReadDatabase(bytes.data(), bytes.size(), OD_T("saved drawing"));
  } catch (const OdError& e) {
    broken(target, "a saved drawing does not load: " + e.description().toUtf8());
  }
}

int drawingFile(const std::uint8_t* data, std::size_t size) {
  OdDbDatabasePtr pDb = tryLoad(data, size);
  if (!pDb.isNull()) mustSave("vqd", pDb);
  return 0;
}

// Whatever a loaded entity holds, drawing, measuring and listing it must not fail badly.
void useEntities(OdDbDatabase* pDb) {
  vqHostReset();
  vqHostSetCurrentDatabase(pDb);
  for (const OdDbObjectId& space : {pDb->getModelSpaceId(), pDb->getPaperSpaceId()}) {
    for (const OdDbObjectId& id : pDb->entityIds(space)) {
      OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
      if (pEnt.isNull()) continue;
      OdGiRecorder recorder;
      pEnt->worldDraw(recorder.worldDraw());
      OdDbExtents extents;
      pEnt->getGeomExtents(extents);
      pEnt->list();
    }
  }
  vqHostReset();
}

int drawingFileUsed(const std::uint8_t* data, std::size_t size) {
  OdDbDatabasePtr pDb = tryLoad(data, size);
  if (pDb.isNull()) return 0;
  mustSave("vqd_module", pDb);
  useEntities(pDb);
  return 0;
}

int dxfText(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  OdDbDatabasePtr pDb;
  try {
    pDb = odReadDxf(text, nullptr, OD_T("fuzz input"));
  } catch (const OdError&) {
    return 0;
  }
  mustLoad("dxf", mustSave("dxf", pDb));
  std::string out;
  odWriteDxf(pDb, out);
  useEntities(pDb);
  return 0;
}

int saveReload(const std::uint8_t* data, std::size_t size) {
  OdDbDatabasePtr pDb = tryLoad(data, size);
  if (pDb.isNull()) return 0;
  const Bytes first = mustSave("save_reload", pDb);
  const Bytes second = mustSave("save_reload", mustLoad("save_reload", first));
  if (first != second) broken("save_reload", "the second save differs from the first");
  return 0;
}

OdDbObjectPtr makeObject(OdRxClass* pClass) {
  OdDbObjectPtr pObj = OdDbObject::cast(pClass->create().get());
  if (pObj.isNull())
    broken("note_records", "class " + pClass->name().toUtf8() + " makes no object");
  return pObj;
}

Bytes mustWrite(OdRxClass* pClass, const OdDbObject* pObj) {
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  const OdResult res = pObj->dwgOutFields(pFiler);
  if (res != eOk || pFiler->filerStatus() != eOk)
    broken("note_records", pClass->name().toUtf8() + ": a record that read does not write: " +
                               pFiler->errorText().toUtf8());
  const OdBinaryData& b = pFiler->bytes();
  return Bytes(b.getPtr(), b.getPtr() + b.length());
}

int noteRecord(const std::uint8_t* data, std::size_t size) {
  static const std::vector<OdRxClass*> classes = noteClasses();
  if (classes.empty()) broken("note_records", "no note class is registered");
  if (size < 1) return 0;
  OdRxClass* pClass = classes[data[0] % classes.size()];
  OdDbObjectPtr pObj = makeObject(pClass);
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
  pFiler->setView(data + 1, size - 1);
  OdResult res;
  try {
    res = pObj->dwgInFields(pFiler);
  } catch (const OdError&) {
    return 0;
  }
  if (res != eOk || pFiler->filerStatus() != eOk) return 0;
  const Bytes first = mustWrite(pClass, pObj);
  OdDbObjectPtr pAgain = makeObject(pClass);
  pFiler->setView(first.data(), first.size());
  if (pAgain->dwgInFields(pFiler) != eOk || pFiler->filerStatus() != eOk || pFiler->bytesLeft())
    broken("note_records", pClass->name().toUtf8() + ": a written record does not read back: " +
                               pFiler->errorText().toUtf8());
  if (mustWrite(pClass, pAgain) != first)
    broken("note_records", pClass->name().toUtf8() + ": a record read back writes other bytes");
  return 0;
}

}  // namespace

// The registered note classes that can make objects, by name (a stable order for the
// selector byte whatever the registration order).
std::vector<OdRxClass*> noteClasses() {
  std::vector<OdRxClass*> classes;
  OdRxClass* pBase = odrxFindClass(OD_T("VQNoteBase"));
  if (!pBase) return classes;
  for (int i = 0; i < odrxNumClasses(); ++i) {
    OdRxClass* pClass = odrxClassAt(i);
    if (pClass && pClass->isDerivedFrom(pBase) && pClass->constructor()) classes.push_back(pClass);
  }
  std::sort(classes.begin(), classes.end(),
            [](OdRxClass* a, OdRxClass* b) { return a->name().str() < b->name().str(); });
  return classes;
}

const std::vector<TargetInfo>& targets() {
  static const std::vector<TargetInfo> list = {
      {"vqd", drawingFile, false},
      {"vqd_module", drawingFileUsed, true},
      {"dxf", dxfText, true},
      {"note_records", noteRecord, true},
      {"save_reload", saveReload, true},
#ifdef VQ_FUZZ_SERVE
      {"serve", serveRequests, true},
#endif
  };
  return list;
}

const TargetInfo* findTarget(const std::string& name) {
  for (const TargetInfo& t : targets())
    if (name == t.name) return &t;
  return nullptr;
}

void loadNoteModule() {
  static bool loaded = false;
  if (loaded) return;
  odrxInitialize();
  OdRxModulePtr pModule;
  try {
    pModule = odrxDynamicLinker()->loadModule(OdString::fromUtf8(VQ_FUZZ_MODULE_PATH));
  } catch (const OdError& e) {
    broken("setup", "the note module does not load: " + e.description().toUtf8());
  }
  if (pModule.isNull()) broken("setup", "the note module does not load");
  loaded = true;
}

namespace {
BrokenHandler s_onBroken = nullptr;
}  // namespace

void setBrokenHandler(BrokenHandler handler) {
  s_onBroken = handler;
}

void broken(const char* target, const std::string& what) {
  const std::string text = std::string("fuzz target ") + target + ": " + what;
  if (s_onBroken) s_onBroken(text);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::abort();
}

}  // namespace vqfuzz
