// Internals of the database: the stubs behind object IDs and privileged access for the
// platform's own loaders and writers.
#pragma once

#include "DbBlockTableRecord.h"
#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbFiler.h"
#include "DbLayerTableRecord.h"
#include "DbObject.h"
#include "DbObjectId.h"

struct OdDbStubBlock;

// One per handle of a database. Counted: the database holds one reference and every ID one
// more, so an ID that outlives its database still points at valid memory (with the database
// and object cleared). A database makes its stubs in blocks of many (OdDbStubBlock), one
// after the other, so that a walk over them reads memory in order and a drawing of many
// objects does not cost a heap block per stub.
class OdDbStub {
 public:
  OdDbStub(OdDbDatabase* pDb, OdDbHandle handle, OdDbStubBlock* pBlock)
      : m_pDb(pDb), m_handle(handle), m_pBlock(pBlock) {}
  void addRef() { ++m_nRefs; }
  void release() {
    if (--m_nRefs == 0) destroy();
  }
  // Makes a stub in the database's current block (a new block when it is full).
  static OdDbStub* make(OdDbDatabase* pDb, OdDbHandle handle);
  // The database lets go of the block it makes stubs in (when it is emptied).
  static void dropBlock(OdDbStubBlock*& pBlock);

  long m_nRefs = 0;
  OdDbDatabase* m_pDb;
  OdDbHandle m_handle;
  OdDbObject* m_pObject = nullptr;  // carries the database's reference to the object
  // The proxy graphics an entity was loaded with, and a digest of the record it was loaded
  // from: while it files the same record they are saved again as they were, so that a drawing
  // written back is the same bytes whatever view it is saved in.
  // The graphics lie in the database's store of loaded graphics and go with it.
  const OdUInt8* m_loadedGraphics = nullptr;
  OdUInt32 m_loadedGraphicsSize = 0;
  // The object's erased flag, kept here as well (the object sets both): a walk over the IDs of
  // a big drawing that skips erased ones then reads the stubs, which lie one after the other,
  // instead of every object.
  bool m_objectErased = false;
  // The spatial index: whether the object waits to be measured again, and where its entry
  // lies in the index of its block (kNoSlot: none).
  bool m_indexDirty = false;
  static constexpr OdUInt32 kNoSlot = 0xFFFFFFFFu;
  OdUInt32 m_indexSlot = kNoSlot;
  OdUInt64 m_loadedDigest = 0;

 private:
  ~OdDbStub() = default;
  // Gone: its block goes when its last stub has gone and the database no longer fills it.
  void destroy();
  OdDbStubBlock* m_pBlock;
};

// Tells the database's spatial index (when it has one) that the object of a stub may have
// changed: it is measured again at the next query.
void odIndexTouchedSlow(OdDbStub* pStub);
extern int g_odLiveIndexes;  // databases with an index: none, and changes cost nothing more
inline void odIndexTouched(OdDbStub* pStub) {
  if (g_odLiveIndexes && pStub && !pStub->m_indexDirty && pStub->m_pDb) odIndexTouchedSlow(pStub);
}

struct OdDbObjectAccess {
  static OdDbStub* stub(const OdDbObject* pObj) { return pObj->m_pStub; }
  static void setErased(OdDbObject* pObj, bool erased) {
    pObj->m_bErased = erased;
    if (pObj->m_pStub) pObj->m_pStub->m_objectErased = erased;
    odIndexTouched(pObj->m_pStub);
  }
  static void setOpenMode(OdDbObject* pObj, OdDb::OpenMode mode) { pObj->setOpenMode(mode); }
};

struct OdDbDatabaseAccess {
  // Drops every object and table so that a loader can fill the database from scratch.
  static void makeEmpty(OdDbDatabase* pDb);
  static void setHandseed(OdDbDatabase* pDb, OdDbHandle seed) { pDb->m_handseed = seed; }
  // Sets the special IDs after loading; false when one is not of the right kind.
  static bool setSpecialIds(OdDbDatabase* pDb, const OdDbObjectId& modelSpace,
                            const OdDbObjectId& paperSpace, const OdDbObjectId& currentSpace,
                            const OdDbObjectId& layerZero);
  // Adds a table record under a given handle (0 = new handle).
  static OdDbObjectId addLayer(OdDbDatabase* pDb, OdDbLayerTableRecord* pRec, OdDbHandle handle);
  static OdDbObjectId addBlock(OdDbDatabase* pDb, OdDbBlockTableRecord* pRec, OdDbHandle handle);
  // Adds an entity to a block under a given handle, keeping its layer ID as it is.
  static OdDbObjectId addEntity(OdDbDatabase* pDb, OdDbEntity* pEnt, const OdDbObjectId& blockId,
                                OdDbHandle handle);
  // The same for an entity whose block record the caller has already found (a loader adding
  // a run of entities of one block); the handle must be given.
  static OdDbObjectId addEntityToBlock(OdDbDatabase* pDb, OdDbEntity* pEnt,
                                       OdDbBlockTableRecord* pBlock, const OdDbObjectId& blockId,
                                       OdDbHandle handle);
  // Keeps a loaded entity's proxy graphics with its stub, in the database's store: big blocks
  // that the graphics of many entities share, freed with the database's objects.
  static void keepLoadedGraphics(OdDbDatabase* pDb, OdDbStub* pStub, const OdUInt8* data,
                                 OdUInt32 size, OdUInt64 digest);
  // Room in the handle table for n more objects (a loader that knows their number).
  static void reserveHandles(OdDbDatabase* pDb, size_t n);
  // Adds any other object under a handle with an owner.
  static OdDbObjectId addObject(OdDbDatabase* pDb, OdDbObject* pObj, const OdDbObjectId& ownerId,
                                OdDbHandle handle);
  // Whether an object of the database has the handle (a stub made for a reference alone
  // does not count).
  static bool isHandleInUse(const OdDbDatabase* pDb, OdDbHandle handle);
  // Objects that are neither table records nor entities of a block, in handle order.
  static OdDbObjectIdArray otherObjects(const OdDbDatabase* pDb);
  // The layer record behind an ID (null when it is none), in any open state.
  static OdDbLayerTableRecord* layerRecord(const OdDbObjectId& id);
  static OdDbBlockTableRecord* blockRecord(const OdDbObjectId& id);
  // The entities of a block in order, erased ones included.
  static const std::vector<OdDbObjectId>& blockEntities(const OdDbBlockTableRecord* pBlock) {
    return pBlock->m_entities;
  }
  // The database's spatial index (null until a query made it); dropped with its objects.
  static class OdDbIndexImpl* index(const OdDbDatabase* pDb);
  static void dropIndex(OdDbDatabase* pDb);
  // The object behind an ID without opening it (null when none).
  static OdDbObject* object(const OdDbObjectId& id);
};

// Whether an object is of one of the platform's own classes (always available to a reader).
bool odIsPlatformClass(const OdDbObject* pObj);
// The proxy graphics kept with an entity in drawing files and DXF: a proxy's own, what an
// entity of a module's class draws now (the view in force), nothing for the platform's classes.
// record is what the entity's dwgOutFields wrote now. The graphics an entity was read with are
// given again while its record is unchanged, unless drawNow.
OdBinaryData odEntityProxyGraphics(const OdDbEntity* pEnt, const OdBinaryData& record,
                                   bool drawNow = false);
// A 64-bit digest of record bytes, compared only within one process.
OdUInt64 odRecordDigest(const OdUInt8* data, size_t size);

// Why the last dwgInFields of this thread refused its record with a result (not a filer
// error): a reader of the platform's own classes says which field was at fault, and the drawing
// loader puts it in its message. Taken (and cleared) by odTakeReadRefusal; empty when none.
void odSetReadRefusal(const OdString& why);
OdString odTakeReadRefusal();

// Creates a platform object with one reference, adopted by the returned pointer.
template <class T>
OdRxObjectPtr odDbCreate() {
  return OdRxObjectPtr(static_cast<OdRxObject*>(new T), kOdRxObjAttach);
}
