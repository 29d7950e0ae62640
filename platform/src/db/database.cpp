// OdDbDatabase: handles, stubs, the block and layer tables and adding objects.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "DbFiler.h"
#include "DbHostAppServices.h"
#include "DbInternal.h"
#include "OdHeap.h"
#include "RxInit.h"
#include "RxObjectImpl.h"

// Keeps a drawing's objects reachable by handle. Each handle has one counted stub, IDs point at
// stubs, and a stub points at its object once there is one, so a reference can exist before the
// object it names. Objects enter through addTableRecord, addOdDbObject or addEntityToBlock, which
// get the stub from stubFor, join it to the object in adopt and record the ID in a table, in
// m_others or in a block's entity list. A loader calls makeEmpty first, adds objects under the
// handles it read, and sets the special IDs once their records exist.
ODRX_CONS_DEFINE_MEMBERS(OdDbDatabase, OdRxObject, OdRxObjectImpl<OdDbDatabase>::createObject(), 0,
                         0, 0, "", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbDatabase);

namespace {
// Live databases by serial number, for entity names.
std::unordered_map<OdInt32, OdDbDatabase*>& liveDatabases() {
  // Built on first use, so a database constructed during the static initialisation of another
  // source file finds the map ready.
  static std::unordered_map<OdInt32, OdDbDatabase*> s_map;
  return s_map;
}
OdInt32 g_nextSerial = 1;
}  // namespace

OdDbDatabase::OdDbDatabase() {
  m_serial = g_nextSerial++;
  if (g_nextSerial <= 0) g_nextSerial = 1;
  liveDatabases()[m_serial] = this;
  // Out of memory half way, what was made goes again (no destructor runs for this object).
  try {
    OdSmartPtr<OdDbLayerTableRecord> pLayer0(new OdDbLayerTableRecord, kOdRxObjAttach);
    pLayer0->setName(OD_T("0"));
    m_layerZeroId = addTableRecord(pLayer0.get(), m_layers, 0);

    OdSmartPtr<OdDbBlockTableRecord> pModel(new OdDbBlockTableRecord, kOdRxObjAttach);
    pModel->setName(OdDbBlockTableRecord::kModelSpaceName);
    m_modelSpaceId = addTableRecord(pModel.get(), m_blocks, 0);

    OdSmartPtr<OdDbBlockTableRecord> pPaper(new OdDbBlockTableRecord, kOdRxObjAttach);
    pPaper->setName(OdDbBlockTableRecord::kPaperSpaceName);
    m_paperSpaceId = addTableRecord(pPaper.get(), m_blocks, 0);
  } catch (...) {
    liveDatabases().erase(m_serial);
    OdDbDatabaseAccess::makeEmpty(this);
    throw;
  }

  m_currentSpaceId = m_modelSpaceId;
}

// The pointers others could reach this database by, the working database and the serial number
// map, go first; makeEmpty then clears the stubs, so IDs that outlive the database lead to
// nothing.
OdDbDatabase::~OdDbDatabase() {
  OdDbHostAppServices* pServices = oddbHostApplicationServices();
  if (pServices && pServices->workingDatabase() == this) pServices->setWorkingDatabase(nullptr);
  liveDatabases().erase(m_serial);
  OdDbDatabaseAccess::makeEmpty(this);
}

OdDbDatabase* OdDbDatabase::findBySerialNumber(OdInt32 serial) {
  auto it = liveDatabases().find(serial);
  return it == liveDatabases().end() ? nullptr : it->second;
}

size_t OdDbDatabase::numObjects() const {
  size_t n = 0;
  // A stub made for a reference alone has no object and adds nothing.
  m_stubs.forEach([&n](const OdDbStub* pStub) { n += pStub->m_pObject ? 1 : 0; });
  return n;
}

// The array covers a handle when that keeps it at most about twice as long as the table
// holds stubs; it grows by doubling, and the hash table's entries that it then covers move
// into it, so that a handle below the array's end is always found in the array.
void OdDbDatabase::HandleTable::insert(OdDbHandle handle, OdDbStub* pStub) {
  // Counted first, so the limit below includes the new stub. The handle must not be in the table
  // yet, or it would be counted twice; stubFor looks it up before it inserts.
  ++m_size;
  if (handle < m_dense.size()) {
    m_dense[handle] = pStub;
    return;
  }
  // With 10 stubs the limit is 2 * 10 + 1024 = 1044: handle 900 may extend the array, while handle
  // 5000 goes to the hash table, so one huge handle cannot make the array huge.
  const OdDbHandle limit = 2 * static_cast<OdDbHandle>(m_size) + 1024;
  if (handle >= limit) {
    m_sparse.emplace(handle, pStub);
    return;
  }
  // The size is never below handle + 1, because handle is below limit here. In an empty table
  // handle 5 gives min(1026, max(6, 0)) = 6 slots; handle 6 next gives min(1028, max(7, 12)) = 12.
  const size_t size = static_cast<size_t>(
      std::min<OdDbHandle>(limit, std::max<OdDbHandle>(handle + 1, 2 * m_dense.size())));
  m_dense.resize(size, nullptr);
  m_dense[handle] = pStub;
  for (auto it = m_sparse.begin(); it != m_sparse.end();) {
    if (it->first < size) {
      m_dense[it->first] = it->second;
      it = m_sparse.erase(it);
    } else {
      ++it;
    }
  }
}

OdDbStub* OdDbDatabase::stubFor(OdDbHandle handle, bool create) {
  if (OdDbStub* pStub = m_stubs.find(handle)) return pStub;
  if (!create || handle == 0) return nullptr;
  OdDbStub* pStub = OdDbStub::make(this, handle);
  pStub->addRef();  // the database's reference
  m_stubs.insert(handle, pStub);
  if (handle >= m_handseed) m_handseed = handle + 1;
  return pStub;
}

OdDbObjectId OdDbDatabase::getOdDbObjectId(OdDbHandle handle, bool createIfNotFound) {
  return OdDbObjectId(stubFor(handle, createIfNotFound));
}

// Makes no stub: an unknown handle gives a null ID.
OdDbObjectId OdDbDatabase::getOdDbObjectId(OdDbHandle handle) const {
  return OdDbObjectId(m_stubs.find(handle));
}

void OdDbDatabase::adopt(OdDbObject* pObject, OdDbStub* pStub) {
  pObject->addRef();  // the database's reference
  pStub->m_pObject = pObject;
  pStub->m_objectErased = pObject->m_bErased;
  pObject->m_pStub = pStub;
  // References the caller already holds count as opened for write.
  pObject->setOpenMode(pObject->m_nRefCounter > 1 ? OdDb::kForWrite : OdDb::kNotOpen);
}

OdDbObjectId OdDbDatabase::addOdDbObject(OdDbObject* pObject, const OdDbObjectId& ownerId,
                                         OdDbHandle handle) {
  // An object that already has a stub belongs to a database and is refused.
  if (!pObject || pObject->m_pStub) return OdDbObjectId::kNull;
  if (handle == 0) {
    while (m_stubs.find(m_handseed)) ++m_handseed;
    // The loop above passes handles that already have a stub, even one without an object: with
    // seed 5 and stubs at 5 and 6, the handle is 7.
    handle = m_handseed;
  }
  OdDbStub* pStub = stubFor(handle, true);
  // A stub without an object was made by an earlier reference and is filled now. One with an
  // object means the handle is taken, and the new object is left unchanged.
  if (!pStub || pStub->m_pObject) return OdDbObjectId::kNull;
  pObject->m_ownerId = ownerId;
  adopt(pObject, pStub);
  // Objects owned by a block are not listed here; addEntity puts them in the block's own list. The
  // owner must therefore be in the database before what it owns, or the object counts as one of
  // the others.
  if (!OdDbDatabaseAccess::blockRecord(ownerId)) m_others.push_back(OdDbObjectId(pStub));
  return OdDbObjectId(pStub);
}

// The table must suit the record's class, since getLayerId casts the entries of m_layers without
// checking them. The owner ID is not set here.
OdDbObjectId OdDbDatabase::addTableRecord(OdDbObject* pRecord, std::vector<OdDbObjectId>& table,
                                          OdDbHandle handle) {
  if (!pRecord || pRecord->m_pStub) return OdDbObjectId::kNull;
  if (handle == 0) {
    while (m_stubs.find(m_handseed)) ++m_handseed;
    handle = m_handseed;
  }
  OdDbStub* pStub = stubFor(handle, true);
  if (!pStub || pStub->m_pObject) return OdDbObjectId::kNull;
  adopt(pRecord, pStub);
  const OdDbObjectId id(pStub);
  table.push_back(id);
  return id;
}

// ---- blocks -----------------------------------------------------------------------------------

OdResult OdDbDatabase::setCurrentSpace(const OdDbObjectId& blockId) {
  // The current space takes the entities added without a block ID, so it has to be a live block of
  // this database.
  if (blockId.database() != this || !OdDbDatabaseAccess::blockRecord(blockId) || blockId.isErased())
    return eInvalidInput;
  m_currentSpaceId = blockId;
  return eOk;
}

OdDbObjectId OdDbDatabase::getBlockId(const OdString& name) const {
  for (const auto& id : m_blocks) {
    const OdDbBlockTableRecord* pBlock = OdDbDatabaseAccess::blockRecord(id);
    // Erased blocks are passed over, so the name of an erased block can be used again.
    if (pBlock && !pBlock->isErased() && pBlock->m_name.iCompare(name) == 0) return id;
  }
  return OdDbObjectId::kNull;
}

OdDbObjectId OdDbDatabase::addBlock(const OdString& name, OdResult* pResult) {
  return addBlock(name, pResult, 0);
}

OdDbObjectId OdDbDatabase::addBlock(const OdString& name, OdResult* pResult, OdDbHandle handle) {
  OdResult res = eOk;
  OdDbObjectId id;
  if (name.isEmpty()) {
    res = eInvalidInput;
  } else if (!getBlockId(name).isNull()) {
    res = eDuplicateKey;
  } else {
    OdSmartPtr<OdDbBlockTableRecord> pBlock(new OdDbBlockTableRecord, kOdRxObjAttach);
    pBlock->m_name = name;
    const OdDbStub* pTaken = handle ? m_stubs.find(handle) : nullptr;
    if (pTaken && pTaken->m_pObject) handle = 0;
    id = addTableRecord(pBlock.get(), m_blocks, handle);
  }
  if (pResult) *pResult = res;
  return id;
}

OdDbObjectIdArray OdDbDatabase::blockIds() const {
  OdDbObjectIdArray ids;
  for (const auto& id : m_blocks)
    if (!id.isErased()) ids.append(id);
  return ids;
}

// ---- layers -----------------------------------------------------------------------------------

OdDbObjectId OdDbDatabase::getLayerId(const OdString& name) const {
  for (const auto& id : m_layers) {
    // The layer table holds layer records only (see addLayer and the loader's addLayer).
    const OdDbLayerTableRecord* pLayer =
        static_cast<const OdDbLayerTableRecord*>(OdDbDatabaseAccess::object(id));
    // Names that differ in length differ whatever their case (case folds one character to
    // one character), so only names of the same length are compared.
    if (!pLayer || pLayer->isErased() || pLayer->nameInternal().getLength() != name.getLength())
      continue;
    // The same characters are the common case (a name given as it was made) and cost a plain
    // comparison; otherwise the comparison that ignores case decides.
    if (pLayer->nameInternal().str() == name.str() || pLayer->nameInternal().iCompare(name) == 0)
      return id;
  }
  return OdDbObjectId::kNull;
}

OdDbObjectId OdDbDatabase::addLayer(const OdString& name, OdUInt16 colorIndex) {
  return addLayer(name, colorIndex, 0);
}

OdDbObjectId OdDbDatabase::addLayer(const OdString& name, OdUInt16 colorIndex, OdDbHandle handle) {
  if (!OdDbLayerTableRecord::isValidName(name)) return OdDbObjectId::kNull;
  const OdDbObjectId existing = getLayerId(name);
  if (!existing.isNull()) return existing;
  OdSmartPtr<OdDbLayerTableRecord> pLayer(new OdDbLayerTableRecord, kOdRxObjAttach);
  pLayer->setName(name);
  if (pLayer->setColorIndex(colorIndex) != eOk) pLayer->setColorIndex(7);
  const OdDbStub* pTaken = handle ? m_stubs.find(handle) : nullptr;
  if (pTaken && pTaken->m_pObject) handle = 0;
  return addTableRecord(pLayer.get(), m_layers, handle);
}

OdDbObjectIdArray OdDbDatabase::layerIds() const {
  OdDbObjectIdArray ids;
  for (const auto& id : m_layers)
    if (!id.isErased()) ids.append(id);
  return ids;
}

// ---- entities ---------------------------------------------------------------------------------

OdDbObjectId OdDbDatabase::addEntity(OdDbEntity* pEntity, const OdDbObjectId& blockId) {
  return addEntity(pEntity, blockId, 0);
}

OdDbObjectId OdDbDatabase::addEntity(OdDbEntity* pEntity, const OdDbObjectId& blockId,
                                     OdDbHandle handle) {
  if (!pEntity || pEntity->m_pStub) return OdDbObjectId::kNull;
  const OdDbObjectId target = blockId.isNull() ? m_currentSpaceId : blockId;
  OdDbBlockTableRecord* pBlock = OdDbDatabaseAccess::blockRecord(target);
  if (!pBlock || target.database() != this) return OdDbObjectId::kNull;
  // The entity takes the layer of the same name here, or layer "0".
  if (pEntity->m_layerId.database() != this) {
    OdDbObjectId layerId;
    if (const OdDbLayerTableRecord* pOld = OdDbDatabaseAccess::layerRecord(pEntity->m_layerId))
      layerId = getLayerId(pOld->nameInternal());
    pEntity->m_layerId = layerId.isNull() ? m_layerZeroId : layerId;
  }
  const OdDbStub* pTaken = handle ? m_stubs.find(handle) : nullptr;
  if (pTaken && pTaken->m_pObject) handle = 0;
  return OdDbDatabaseAccess::addEntity(this, pEntity, target, handle);
}

OdDbObjectIdArray OdDbDatabase::entityIds(const OdDbObjectId& blockId, bool includeErased) const {
  OdDbObjectIdArray ids;
  const OdDbBlockTableRecord* pBlock = OdDbDatabaseAccess::blockRecord(blockId);
  // Something that is no block, or a block of another database, gives an empty array.
  if (!pBlock || blockId.database() != this) return ids;
  for (const auto& id : pBlock->m_entities)
    if (includeErased || !id.isErased()) ids.append(id);
  return ids;
}

// ---- privileged access ------------------------------------------------------------------------

void OdDbDatabaseAccess::makeEmpty(OdDbDatabase* pDb) {
  dropIndex(pDb);
  // A walk over a big drawing misses the cache at every stub and object it touches; the next
  // ones are known (the lists and the handle table), so each walk asks for them ahead.
  constexpr size_t kAhead = 8;
  // The blocks' entity lists go first. Block records are table records or, from a damaged
  // file, objects of their own; entities are owned by nothing else.
  for (const std::vector<OdDbObjectId>* list : {&pDb->m_blocks, &pDb->m_others})
    for (const OdDbObjectId& id : *list)
      if (OdDbBlockTableRecord* pBlock = blockRecord(id)) {
        std::vector<OdDbObjectId>& entities = pBlock->m_entities;
        const size_t n = entities.size();
        for (size_t i = 0; i < n; ++i) {
          if (i + kAhead < n) entities[i + kAhead].prefetchRecord(true);
          entities[i].setNull();
        }
        entities.clear();
      }
  pDb->m_blocks.clear();
  pDb->m_layers.clear();
  pDb->m_others.clear();
  pDb->m_modelSpaceId.setNull();
  pDb->m_paperSpaceId.setNull();
  pDb->m_currentSpaceId.setNull();
  pDb->m_layerZeroId.setNull();
  // Every stub lets go of its object and its database first, so that no destructor finds a
  // half-dismantled database through an ID. Then the objects and the stubs go in handle
  // order, the order they were made or read in, which is also about the order of their
  // memory: a big drawing is released in one sweep instead of in jumps all over the heap.
  // Each object is detached from its stub just before its reference goes, so that one that
  // outlives the database (held elsewhere) is left in no database.
  OdDbDatabase::HandleTable stubs;
  stubs.swap(pDb->m_stubs);
  std::vector<OdDbStub*> all;
  all.reserve(stubs.size());
  stubs.forEach([&all](OdDbStub* pStub) { all.push_back(pStub); });
  const size_t nStubs = all.size();
  std::vector<OdDbObject*> objects;
  objects.reserve(nStubs);
  for (size_t i = 0; i < nStubs; ++i) {
    if (i + kAhead < nStubs) __builtin_prefetch(all[i + kAhead], 1);
    OdDbStub* pStub = all[i];
    if (OdDbObject* pObj = pStub->m_pObject) objects.push_back(pObj);
    pStub->m_pObject = nullptr;
    pStub->m_pDb = nullptr;
    pStub->m_loadedGraphics = nullptr;
    pStub->m_loadedGraphicsSize = 0;
  }
  const size_t nObjects = objects.size();
  for (size_t i = 0; i < nObjects; ++i) {
    // The first 512 bytes: the whole of most objects, whose destructors read members all over.
    if (i + kAhead < nObjects) {
      const char* p = reinterpret_cast<const char*>(objects[i + kAhead]);
      for (int line = 0; line < 8; ++line) __builtin_prefetch(p + 64 * line, 1);
    }
    OdDbObject* pObj = objects[i];
    pObj->m_pStub = nullptr;
    pObj->m_openMode = OdDb::kNotOpen;
    pObj->release();
  }
  for (size_t i = 0; i < nStubs; ++i) {
    if (i + kAhead < nStubs) __builtin_prefetch(all[i + kAhead], 1);
    all[i]->release();
  }
  OdDbStub::dropBlock(pDb->m_pStubBlock);
  for (void* pBlock : pDb->m_graphicsBlocks) odrxFree(pBlock);
  pDb->m_graphicsBlocks.clear();
  pDb->m_graphicsAt = nullptr;
  pDb->m_graphicsLeft = 0;
  pDb->m_handseed = 1;
}

// ---- stubs ------------------------------------------------------------------------------------

struct OdDbStubBlock {
  static constexpr size_t kStubs = 1000;
  // Stubs made here that have not gone yet, and one more while the database makes stubs here.
  size_t m_nLive = 1;
  size_t m_nUsed = 0;
  alignas(OdDbStub) unsigned char m_room[kStubs * sizeof(OdDbStub)];
};

OdDbStub* OdDbStub::make(OdDbDatabase* pDb, OdDbHandle handle) {
  OdDbStubBlock*& pBlock = pDb->m_pStubBlock;
  if (pBlock && pBlock->m_nUsed == OdDbStubBlock::kStubs) dropBlock(pBlock);
  if (!pBlock) {
    void* pMem = odrxAlloc(sizeof(OdDbStubBlock));
    if (!pMem) throw std::bad_alloc();
    pBlock = new (pMem) OdDbStubBlock;
  }
  OdDbStub* pStub =
      new (pBlock->m_room + pBlock->m_nUsed * sizeof(OdDbStub)) OdDbStub(pDb, handle, pBlock);
  ++pBlock->m_nUsed;
  ++pBlock->m_nLive;
  return pStub;
}

void OdDbStub::dropBlock(OdDbStubBlock*& pBlock) {
  if (pBlock && --pBlock->m_nLive == 0) odrxFree(pBlock);
  pBlock = nullptr;
}

void OdDbStub::destroy() {
  OdDbStubBlock* pBlock = m_pBlock;
  this->~OdDbStub();
  dropBlock(pBlock);
}

void OdDbDatabaseAccess::keepLoadedGraphics(OdDbDatabase* pDb, OdDbStub* pStub, const OdUInt8* data,
                                            OdUInt32 size, OdUInt64 digest) {
  // Below the size that the C heap maps on its own: blocks freed with one drawing serve the next
  // one without new pages.
  constexpr size_t kBlock = size_t(64) << 10;
  if (size == 0) return;
  OdUInt8* pTo;
  if (size > kBlock / 4) {
    // A big one has a block of its own, so that the shared block goes on filling.
    pTo = static_cast<OdUInt8*>(odrxAlloc(size));
    if (!pTo) throw std::bad_alloc();
    pDb->m_graphicsBlocks.push_back(pTo);
  } else {
    if (pDb->m_graphicsLeft < size) {
      OdUInt8* pBlock = static_cast<OdUInt8*>(odrxAlloc(kBlock));
      if (!pBlock) throw std::bad_alloc();
      try {
        pDb->m_graphicsBlocks.push_back(pBlock);
      } catch (...) {
        odrxFree(pBlock);
        throw;
      }
      pDb->m_graphicsAt = pBlock;
      pDb->m_graphicsLeft = kBlock;
    }
    pTo = pDb->m_graphicsAt;
    pDb->m_graphicsAt += size;
    pDb->m_graphicsLeft -= size;
  }
  std::memcpy(pTo, data, size);
  pStub->m_loadedGraphics = pTo;
  pStub->m_loadedGraphicsSize = size;
  pStub->m_loadedDigest = digest;
}

// Checks all four IDs before it stores one, so a refusal leaves the previous IDs in place. The
// current space may be any block, but model and paper space must differ.
bool OdDbDatabaseAccess::setSpecialIds(OdDbDatabase* pDb, const OdDbObjectId& modelSpace,
                                       const OdDbObjectId& paperSpace,
                                       const OdDbObjectId& currentSpace,
                                       const OdDbObjectId& layerZero) {
  OdDbBlockTableRecord* pModel = blockRecord(modelSpace);
  OdDbBlockTableRecord* pPaper = blockRecord(paperSpace);
  if (!pModel || !pPaper || modelSpace == paperSpace || !blockRecord(currentSpace) ||
      !layerRecord(layerZero))
    return false;
  // blockRecord and layerRecord prove only the kind of object; an ID of another database would
  // pass them.
  if (modelSpace.database() != pDb || paperSpace.database() != pDb ||
      currentSpace.database() != pDb || layerZero.database() != pDb)
    return false;
  pDb->m_modelSpaceId = modelSpace;
  pDb->m_paperSpaceId = paperSpace;
  pDb->m_currentSpaceId = currentSpace;
  pDb->m_layerZeroId = layerZero;
  return true;
}

OdDbObjectId OdDbDatabaseAccess::addLayer(OdDbDatabase* pDb, OdDbLayerTableRecord* pRec,
                                          OdDbHandle handle) {
  return pDb->addTableRecord(pRec, pDb->m_layers, handle);
}

OdDbObjectId OdDbDatabaseAccess::addBlock(OdDbDatabase* pDb, OdDbBlockTableRecord* pRec,
                                          OdDbHandle handle) {
  return pDb->addTableRecord(pRec, pDb->m_blocks, handle);
}

OdDbObjectId OdDbDatabaseAccess::addEntity(OdDbDatabase* pDb, OdDbEntity* pEnt,
                                           const OdDbObjectId& blockId, OdDbHandle handle) {
  OdDbBlockTableRecord* pBlock = blockRecord(blockId);
  if (!pEnt || !pBlock || blockId.database() != pDb) return OdDbObjectId::kNull;
  const OdDbObjectId id = pDb->addOdDbObject(pEnt, blockId, handle);
  if (!id.isNull()) {
    pBlock->m_entities.push_back(id);
    odIndexTouched(id.stub());
  }
  return id;
}

OdDbObjectId OdDbDatabaseAccess::addEntityToBlock(OdDbDatabase* pDb, OdDbEntity* pEnt,
                                                  OdDbBlockTableRecord* pBlock,
                                                  const OdDbObjectId& blockId, OdDbHandle handle) {
  if (!pEnt || !pBlock || pEnt->m_pStub || blockId.database() != pDb || object(blockId) != pBlock ||
      handle == 0)
    return OdDbObjectId::kNull;
  OdDbStub* pStub = pDb->stubFor(handle, true);
  if (!pStub || pStub->m_pObject) return OdDbObjectId::kNull;
  pEnt->m_ownerId = blockId;
  pDb->adopt(pEnt, pStub);
  pBlock->m_entities.emplace_back(pStub);
  odIndexTouched(pStub);
  return OdDbObjectId(pStub);
}

void OdDbDatabaseAccess::reserveHandles(OdDbDatabase* pDb, size_t n) {
  pDb->m_stubs.reserve(n);
}

OdDbObjectId OdDbDatabaseAccess::addObject(OdDbDatabase* pDb, OdDbObject* pObj,
                                           const OdDbObjectId& ownerId, OdDbHandle handle) {
  return pDb->addOdDbObject(pObj, ownerId, handle);
}

bool OdDbDatabaseAccess::isHandleInUse(const OdDbDatabase* pDb, OdDbHandle handle) {
  const OdDbStub* pStub = pDb->m_stubs.find(handle);
  return pStub && pStub->m_pDb && pStub->m_pObject;
}

OdDbObjectIdArray OdDbDatabaseAccess::otherObjects(const OdDbDatabase* pDb) {
  OdDbObjectIdArray ids;
  for (const auto& id : pDb->m_others) ids.append(id);
  return ids;
}

// Null for a null ID, for a stub whose database is gone and for a handle that was only referred
// to. Erasure is not checked, so callers that want live objects test isErased themselves.
OdDbObject* OdDbDatabaseAccess::object(const OdDbObjectId& id) {
  OdDbStub* pStub = id.stub();
  return pStub && pStub->m_pDb ? pStub->m_pObject : nullptr;
}

OdDbLayerTableRecord* OdDbDatabaseAccess::layerRecord(const OdDbObjectId& id) {
  return dynamic_cast<OdDbLayerTableRecord*>(object(id));
}

// The cast gives null both for no object and for one of another class, so callers need only one
// test.
OdDbBlockTableRecord* OdDbDatabaseAccess::blockRecord(const OdDbObjectId& id) {
  return dynamic_cast<OdDbBlockTableRecord*>(object(id));
}
