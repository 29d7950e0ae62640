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
// edit_reload   whatever drawing loads is drawn at its fitted view and at extreme zooms,
//               edited and saved at such a view; the saved drawing loads and lists the same
// dxf_import    the viewer's DXF import; what it imports then as edit_reload
// json_import   a notes file imported into a drawing by vqnote import (CliTargets.cpp)
// cli           a vqnote command line run on a folder of drawings (CliTargets.cpp)
// serve         the bytes of one connection to vqnote serve (ServeTarget.cpp)
#include "FuzzTargets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbExtents.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiRecorder.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "RxObject.h"
#include "VqDxfImport.h"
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

std::string drawAndList(OdDbDatabase* pDb);

// Whatever a loaded entity holds, drawing, measuring and listing it must not fail badly.
void useEntities(OdDbDatabase* pDb) {
  vqHostReset();
  vqHostSetCurrentDatabase(pDb);
  drawAndList(pDb);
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

// The fitted view of the current space's extents in an 800 x 600 window, as the viewer fits a
// drawing (a drawing without extents gets one unit a pixel about the origin).
VqHostView fittedView(OdDbDatabase* pDb) {
  VqHostView view;
  OdDbExtents all;
  for (const OdDbObjectId& id : pDb->entityIds(pDb->currentSpaceId())) {
    OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject(OdDb::kForRead).get());
    OdDbExtents ext;
    if (!pEnt.isNull() && pEnt->getGeomExtents(ext) == eOk && ext.isValidExtents()) all.addExt(ext);
  }
  if (!all.isValidExtents()) return view;
  const OdGePoint3d lo = all.minPoint(), hi = all.maxPoint();
  view.centre = OdGePoint3d(lo.x / 2 + hi.x / 2, lo.y / 2 + hi.y / 2, 0);
  const double upp = std::max((hi.x - lo.x) / 720.0, (hi.y - lo.y) / 540.0);
  if (std::isfinite(upp) && upp > 1e-12) view.unitsPerPixel = upp;
  return view;
}

// Every entity drawn, measured and listed in the host's current view; the listing comes back.
std::string drawAndList(OdDbDatabase* pDb) {
  vqHostClearCapturedOutput();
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
  return vqHostCapturedOutput().toUtf8();
}

// A user's edit of every entity: moved a little and given another colour.
void editAll(OdDbDatabase* pDb) {
  for (const OdDbObjectId& space : {pDb->getModelSpaceId(), pDb->getPaperSpaceId()}) {
    for (const OdDbObjectId& id : pDb->entityIds(space)) {
      OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
      if (pEnt.isNull()) continue;
      try {
        pEnt->transformBy(OdGeMatrix3d::translation(OdGeVector3d(3.25, -1.5, 0)));
        pEnt->setColorIndex(3);
      } catch (const OdError&) {
        // An entity may refuse the edit (a proxy); the others still take it.
      }
    }
  }
}

// What a viewer does with a drawing that opened: drawn at its fitted view and at extreme
// zooms, edited, and saved while the view is one of them; the saved drawing opens again and
// lists the same at that view.
void viewEditReload(const char* target, OdDbDatabase* pDb) {
  vqHostReset();
  vqHostSetCaptureOutput(true);
  vqHostSetPrintToStdout(false);
  vqHostSetCurrentDatabase(pDb);
  const VqHostView fitted = fittedView(pDb);
  const double zooms[] = {1.0, 1e-9, 1e9, 1e-300, 1e300};
  std::vector<VqHostView> views;
  for (double z : zooms) {
    VqHostView v = fitted;
    v.unitsPerPixel = fitted.unitsPerPixel * z;
    if (z == 1e-300 || z == 1e300) v.unitsPerPixel = z;
    if (!vqHostSetView(v)) continue;
    views.push_back(v);
    drawAndList(pDb);
  }
  editAll(pDb);
  for (const VqHostView& v : {views.front(), views.back()}) {
    vqHostSetCurrentDatabase(pDb);
    vqHostSetView(v);
    const std::string before = drawAndList(pDb);
    OdDbDatabasePtr pAgain = mustLoad(target, mustSave(target, pDb));
    vqHostSetCurrentDatabase(pAgain);
    vqHostSetView(v);
    if (drawAndList(pAgain) != before)
      broken(target, "the saved drawing lists otherwise than the drawing saved");
  }
  vqHostReset();
}

int editReload(const std::uint8_t* data, std::size_t size) {
  OdDbDatabasePtr pDb = tryLoad(data, size);
  if (pDb.isNull()) return 0;
  viewEditReload("edit_reload", pDb);
  return 0;
}

// The viewer's DXF import (not only the platform's reader): what it imports is a drawing like
// any other.
int dxfImport(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  OdDbDatabasePtr pDb;
  try {
    pDb = vqImportDxf(text, OD_T("fuzz input"));
  } catch (const OdError&) {
    return 0;
  }
  viewEditReload("dxf_import", pDb);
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
      {"edit_reload", editReload, true},
      {"dxf_import", dxfImport, true},
#ifdef VQ_FUZZ_CLI
      {"json_import", jsonImport, true},
      {"cli", commandLine, true},
#endif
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
