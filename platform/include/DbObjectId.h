// Object IDs: the lasting name of an object in a database.
//
// An ID refers to a stub that the database keeps for each handle. The stub outlives the database
// as long as IDs refer to it, so an ID kept after its database was destroyed is harmless: it
// opens nothing and reports no database.
#pragma once

#include "OdaCommon.h"
#include "SmartPtr.h"

class OdDbDatabase;
class OdDbObject;
class OdDbStub;
typedef OdSmartPtr<OdDbObject> OdDbObjectPtr;

// Database handles are 64-bit numbers, unique within one database; 0 is no handle.
typedef OdUInt64 OdDbHandle;

namespace OdDb {
enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };
}

class OdDbObjectId {
 public:
  static const OdDbObjectId kNull;

  OdDbObjectId() = default;
  explicit OdDbObjectId(OdDbStub* pStub);
  OdDbObjectId(const OdDbObjectId& other);
  OdDbObjectId(OdDbObjectId&& other) noexcept : m_pStub(other.m_pStub) { other.m_pStub = nullptr; }
  OdDbObjectId& operator=(const OdDbObjectId& other);
  OdDbObjectId& operator=(OdDbObjectId&& other) noexcept;
  ~OdDbObjectId();

  bool isNull() const { return m_pStub == nullptr; }
  void setNull();
  // True when the ID's database still exists and an object was ever stored under the handle.
  bool isValid() const;
  // The handle (0 for the null ID).
  OdDbHandle handle() const;
  OdDbHandle getHandle() const { return handle(); }
  // The database the ID belongs to (null for the null ID, or after the database is gone).
  OdDbDatabase* database() const;
  bool isErased() const;

  // Opens the object. Returns null, and never throws, when there is no such object, when it is
  // erased (unless openErasedOne), when its database is gone, or when an entity on a locked
  // layer is asked for write (unless openOnLockedLayer). kForWrite makes the object writable
  // for as long as any opened reference lives; kForRead and kForNotify make it readable (an
  // object already open for write stays writable). The object is closed again when the last
  // reference other than the database's own goes away.
  OdDbObjectPtr openObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErasedOne = false,
                           bool openOnLockedLayer = false) const;
  // Same, but reports why it failed: eNullObjectId, eKeyNotFound (no object under the handle or
  // its database is gone), eWasErased, eNotApplicable (write access to an entity on a locked
  // layer).
  OdResult openObject(OdDbObjectPtr& pObj, OdDb::OpenMode mode = OdDb::kForRead,
                      bool openErasedOne = false, bool openOnLockedLayer = false) const;

  bool operator==(const OdDbObjectId& other) const { return m_pStub == other.m_pStub; }
  bool operator!=(const OdDbObjectId& other) const { return m_pStub != other.m_pStub; }
  // Orders by handle, then by stub, so that sorting is stable across runs within a database.
  bool operator<(const OdDbObjectId& other) const;
  bool operator!() const { return isNull(); }

  // For a walk that opens ids[0], ids[1], ... in turn (drawing a space, say): asks for the
  // memory that the walk will soon need, so that it arrives while earlier objects are worked
  // on; at step `at`, the ID record of ids[at + 16] and the start of the object of ids[at + 8]
  // (its record asked for eight steps earlier). It changes nothing but speed: a drawing of
  // many objects is spread over far more memory than the caches hold.
  static void prefetchAhead(const OdDbObjectId* ids, size_t count, size_t at);
  // The two steps of that, for walks over IDs that lie in records of the caller's own:
  // prefetchRecord asks for the ID's record (forWrite when the walk will take or drop the ID,
  // which writes its count); prefetchObject, some steps later, for the start of its object.
  void prefetchRecord(bool forWrite = false) const;
  void prefetchObject() const;

  // The stub (for the graphics interface, which names layers and objects by stub).
  OdDbStub* stub() const { return m_pStub; }
  operator OdDbStub*() const { return m_pStub; }

 private:
  OdDbStub* m_pStub = nullptr;
};
