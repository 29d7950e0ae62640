// The host's state as a whole: start-up, reset, the documents and the platform hooks.
#include "HostState.h"

#include "DbEntity.h"
#include "DbFiles.h"
#include "DbHostAppServices.h"
#include "DbSpatialIndex.h"
#include "DbTransactionManager.h"
#include "EntityExtents.h"

const OdChar* const kVqNoteLayerName =
    L"Marlowbrindle4.2-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-note-layer-VQNoteLayer";

namespace vqhost_detail {

HostState& state() {
  // Never destroyed: platform objects held here must not outlive the platform library's own
  // static data at process exit, so the state is left to the operating system.
  static HostState* s = [] {
    auto* st = new HostState;
    installDefaultSysVars(*st);
    return st;
  }();
  return *s;
}

namespace {

void printHook(const OdString& text) {
  vqHostPrint(text);
}

void graphicsUpdateHook() {
  HostState& s = state();
  ++s.graphicsUpdates;
  if (s.graphicsCallback) s.graphicsCallback();
}

void makeCurrent(const OdDbDatabasePtr& pDb) {
  HostState& s = state();
  s.currentDocument = pDb;
  if (OdDbHostAppServices* services = oddbHostApplicationServices())
    services->setWorkingDatabase(pDb.get());
}

}  // namespace

// The spatial index measures entities that follow the view in the host's view.
bool indexGetView(OdGiViewParams& params) {
  const VqHostView& v = state().view;
  params.centerX = v.centre.x;
  params.centerY = v.centre.y;
  params.unitsPerPixel = v.unitsPerPixel;
  params.widthPx = v.widthPx;
  params.heightPx = v.heightPx;
  params.viewDirection = v.direction;
  return true;
}

void indexSetView(const OdGiViewParams& params) {
  VqHostView v = state().view;
  v.centre.x = params.centerX;
  v.centre.y = params.centerY;
  v.unitsPerPixel = params.unitsPerPixel;
  v.widthPx = params.widthPx;
  v.heightPx = params.heightPx;
  vqHostSetView(v);
}

void installPlatformHooks() {
  odSetPrintHook(&printHook);
  odSetGraphicsUpdateHook(&graphicsUpdateHook);
  OdDbIndexViewHooks hooks;
  hooks.getView = &indexGetView;
  hooks.setView = &indexSetView;
  OdDbSpatialIndex::setViewHooks(hooks);
}

}  // namespace vqhost_detail

using namespace vqhost_detail;

namespace {
// The host is alive as soon as its library is loaded.
struct HostStartUp {
  HostStartUp() {
    state();
    installPlatformHooks();
  }
} g_hostStartUp;
}  // namespace

int InitYxUiDLL() {
  HostState& s = state();
  installPlatformHooks();
  s.uiInitialised = true;
  ++s.uiInitCount;
  return RTNORM;
}

int vqHostUiInitCount() {
  return state().uiInitCount;
}

void vqHostReset() {
  HostState& s = state();
  s.view = VqHostView();
  installDefaultSysVars(s);
  s.ucs.clear();
  s.sets.clear();
  s.nextSetSerial = 1;
  s.pickFirst.clear();
  ++s.pickFirstGeneration;
  s.setFirstCalls.clear();
  s.filters.clear();
  s.handlers.clear();
  s.capture = true;
  s.toStdout = false;
  s.captured.clear();
  s.graphicsUpdates = 0;
  s.graphicsCallback = nullptr;
  extentsCache().clear();
  makeCurrent(OdDbDatabasePtr());
  installPlatformHooks();
  OdDbSpatialIndex::viewDependenciesChanged();  // the view and the user systems are new
}

OdDbObjectId vqHostEnsureNoteLayer(OdDbDatabase* pDb) {
  if (!pDb) return OdDbObjectId();
  OdDbObjectId id = pDb->getLayerId(kVqNoteLayerName);
  if (id.isNull()) id = pDb->addLayer(kVqNoteLayerName);
  return id;
}

OdDbDatabasePtr vqHostNewDatabase() {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  vqHostEnsureNoteLayer(pDb.get());
  makeCurrent(pDb);
  return pDb;
}

OdDbDatabasePtr vqHostOpenDatabase(const OdString& path) {
  OdDbDatabasePtr pDb = odLoadDatabase(path);  // throws OdError when it cannot be read
  vqHostEnsureNoteLayer(pDb.get());
  makeCurrent(pDb);
  return pDb;
}

void vqHostSetCurrentDatabase(OdDbDatabase* pDb) {
  vqHostEnsureNoteLayer(pDb);
  makeCurrent(OdDbDatabasePtr(pDb));
}

void vqHostCloseDatabase() {
  makeCurrent(OdDbDatabasePtr());
}

int vqHostGraphicsUpdateCount() {
  return state().graphicsUpdates;
}

void vqHostSetGraphicsUpdateCallback(std::function<void()> callback) {
  state().graphicsCallback = std::move(callback);
}
