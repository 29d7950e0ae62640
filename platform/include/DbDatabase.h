// OdDbDatabase: a drawing. It holds its objects by handle, the block records (model space,
// paper space and any others) with their entities in order, the layer table and the current
// space.
//
// A new database has layer "0" and the blocks "*Model_Space" (the current space) and
// "*Paper_Space". Objects join it through addEntity / appendOdDbEntity, addLayer and addBlock;
// erased objects stay in it (openObject with openErasedOne finds them) but are neither listed
// nor saved.
#pragma once

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DbObjectId.h"
#include "OdArray.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "RxObject.h"
#include "SmartPtr.h"

class OdDbObject;
class OdDbEntity;
class OdDbStub;
struct OdDbStubBlock;
class OdDbBlockTableRecord;
class OdDbLayerTableRecord;

typedef OdArray<OdDbObjectId> OdDbObjectIdArray;

class OdDbDatabase;
typedef OdSmartPtr<OdDbDatabase> OdDbDatabasePtr;

// Made with OdDbDatabase::createObject().
class OdDbDatabase : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDatabase);

  ~OdDbDatabase() override;

  // A number unique among the databases of this process (entity names carry it).
  OdInt32 serialNumber() const { return m_serial; }
  // The database with that serial number, or null.
  static OdDbDatabase* findBySerialNumber(OdInt32 serial);

  // Blocks.
  OdDbObjectId getModelSpaceId() const { return m_modelSpaceId; }
  OdDbObjectId getPaperSpaceId() const { return m_paperSpaceId; }
  const OdDbObjectId& currentSpaceId() const { return m_currentSpaceId; }
  // eInvalidInput unless the ID is a block record of this database.
  OdResult setCurrentSpace(const OdDbObjectId& blockId);
  // Adds a block record with that name; eDuplicateKey (and the null ID) if the name exists.
  OdDbObjectId addBlock(const OdString& name, OdResult* pResult = nullptr);
  // The same under the given handle when it is free (a reader that keeps a file's handles),
  // else under a new one.
  OdDbObjectId addBlock(const OdString& name, OdResult* pResult, OdDbHandle handle);
  OdDbObjectId getBlockId(const OdString& name) const;
  // Block records in table order.
  OdDbObjectIdArray blockIds() const;

  // Layers (names compare case-insensitively).
  // Adds a layer; when the name exists, its ID is returned and nothing is added. An empty
  // name or one with characters not allowed in layer names (<>/\":;?*|,=`) gives the null ID.
  OdDbObjectId addLayer(const OdString& name, OdUInt16 colorIndex = 7);
  // The same under the given handle when it is free (a reader that keeps a file's handles),
  // else under a new one.
  OdDbObjectId addLayer(const OdString& name, OdUInt16 colorIndex, OdDbHandle handle);
  OdDbObjectId getLayerId(const OdString& name) const;
  bool hasLayer(const OdString& name) const { return !getLayerId(name).isNull(); }
  OdDbObjectId getLayerZeroId() const { return m_layerZeroId; }
  // Layers in table order (erased ones left out).
  OdDbObjectIdArray layerIds() const;

  // Entities. addEntity appends the entity to the block record (the current space for the
  // null ID), sets its owner and gives it a handle; the null ID when the entity is null or
  // already in a database, or when blockId is not a block record of this database. The
  // database adds a reference of its own: while the caller's references live, the entity stays
  // open for write; it is closed when they are gone. An entity whose layer is not of this
  // database takes the layer of the same name here, or layer "0".
  OdDbObjectId addEntity(OdDbEntity* pEntity, const OdDbObjectId& blockId = OdDbObjectId::kNull);
  // The same under the given handle when it is free (a reader that keeps a file's handles),
  // else under a new one.
  OdDbObjectId addEntity(OdDbEntity* pEntity, const OdDbObjectId& blockId, OdDbHandle handle);
  // The entities of a block in order, erased ones left out (and all of them with
  // includeErased).
  OdDbObjectIdArray entityIds(const OdDbObjectId& blockId, bool includeErased = false) const;

  // Handles.
  // The ID of the handle; with createIfNotFound a stub is made for a handle not yet in use
  // (so that references can be read before the object they name).
  OdDbObjectId getOdDbObjectId(OdDbHandle handle, bool createIfNotFound = false);
  OdDbObjectId getOdDbObjectId(OdDbHandle handle) const;
  // The next handle that will be given out.
  OdDbHandle handseed() const { return m_handseed; }
  // New handles start at seed at the earliest: a reader that keeps a file's handles leaves
  // those below the file's handle seed to the file's objects. Never lowers the seed.
  void reserveHandlesBelow(OdDbHandle seed) { m_handseed = std::max(m_handseed, seed); }

  // Low-level: adds an object that has no owner in a block (a table record, or an object the
  // caller manages) under a new handle, or under the given one when it is free. The database
  // takes its own reference. The null ID if the object is null or in a database already, or
  // the handle is taken.
  OdDbObjectId addOdDbObject(OdDbObject* pObject, const OdDbObjectId& ownerId = OdDbObjectId::kNull,
                             OdDbHandle handle = 0);

  // Number of objects (erased ones included).
  size_t numObjects() const;

 protected:
  OdDbDatabase();

 private:
  friend class OdDbObjectId;
  friend class OdDbStub;
  friend class OdDbObject;
  friend class OdDbBlockTableRecord;
  friend struct OdDbDatabaseAccess;

  OdDbStub* stubFor(OdDbHandle handle, bool create);
  void adopt(OdDbObject* pObject, OdDbStub* pStub);
  OdDbObjectId addTableRecord(OdDbObject* pRecord, std::vector<OdDbObjectId>& table,
                              OdDbHandle handle);

  // Every handle's stub, looked up several times per object when a drawing loads. Handles
  // are mostly dense (given out one after the other, and read back as they were saved), so
  // they index an array directly; the few far beyond the others (from a file that numbers
  // its objects sparsely) go to a hash table. Walking the table visits the array in handle
  // order, which is the order the objects were made or read in.
  class HandleTable {
   public:
    OdDbStub* find(OdDbHandle handle) const {
      if (handle < m_dense.size()) return m_dense[handle];
      if (m_sparse.empty()) return nullptr;
      auto it = m_sparse.find(handle);
      return it == m_sparse.end() ? nullptr : it->second;
    }
    // Adds a stub under a handle that has none.
    void insert(OdDbHandle handle, OdDbStub* pStub);
    size_t size() const { return m_size; }
    // Room for n more stubs: the array's room for as far as their handles may reach, so that
    // a load of many objects does not move it at every doubling (untouched room costs no
    // memory until it is written).
    void reserve(size_t n) { m_dense.reserve(2 * (m_size + n) + 1024); }
    // Calls fn(pStub) for every stub: those of the array in handle order, then the others.
    template <class Fn>
    void forEach(Fn fn) const {
      for (OdDbStub* pStub : m_dense)
        if (pStub) fn(pStub);
      for (const auto& entry : m_sparse) fn(entry.second);
    }
    void swap(HandleTable& other) {
      m_dense.swap(other.m_dense);
      m_sparse.swap(other.m_sparse);
      std::swap(m_size, other.m_size);
    }

   private:
    std::vector<OdDbStub*> m_dense;                      // by handle; null where there is none
    std::unordered_map<OdDbHandle, OdDbStub*> m_sparse;  // handles at or past m_dense.size()
    size_t m_size = 0;
  };

  OdInt32 m_serial = 0;
  OdDbHandle m_handseed = 1;
  OdDbStubBlock* m_pStubBlock = nullptr;  // where the next stubs are made
  // The store of the proxy graphics that loaded entities keep: blocks filled one after the
  // other, so that a loaded drawing holds them in few blocks, in file order.
  std::vector<void*> m_graphicsBlocks;
  OdUInt8* m_graphicsAt = nullptr;
  size_t m_graphicsLeft = 0;
  HandleTable m_stubs;
  std::vector<OdDbObjectId> m_blocks;
  std::vector<OdDbObjectId> m_layers;
  std::vector<OdDbObjectId> m_others;  // objects added with addOdDbObject
  OdDbObjectId m_modelSpaceId;
  OdDbObjectId m_paperSpaceId;
  OdDbObjectId m_currentSpaceId;
  OdDbObjectId m_layerZeroId;
};
