// Object IDs and their stubs.
#include "DbInternal.h"

// Counted references to database stubs, and the opening of the objects behind them. An ID takes a
// reference on its stub when it is constructed or copied, and gives it back on reassignment,
// setNull or destruction. The queries read the stub's fields and have an answer ready for a null
// ID. openObject checks the stub, the object and its layer in turn before it touches the open
// mode.
const OdDbObjectId OdDbObjectId::kNull;

OdDbObjectId::OdDbObjectId(OdDbStub* pStub) : m_pStub(pStub) {
  if (m_pStub) m_pStub->addRef();
}

OdDbObjectId::OdDbObjectId(const OdDbObjectId& other) : m_pStub(other.m_pStub) {
  if (m_pStub) m_pStub->addRef();
}

OdDbObjectId& OdDbObjectId::operator=(const OdDbObjectId& other) {
  if (m_pStub != other.m_pStub) {
    // The new reference is taken before the old one is given up, so the incoming stub stays held
    // throughout the switch.
    if (other.m_pStub) other.m_pStub->addRef();
    if (m_pStub) m_pStub->release();
    m_pStub = other.m_pStub;
  }
  return *this;
}

OdDbObjectId& OdDbObjectId::operator=(OdDbObjectId&& other) noexcept {
  if (this != &other) {
    if (m_pStub) m_pStub->release();
    m_pStub = other.m_pStub;
    // The reference changes hands without a new count; clearing the source keeps its destructor
    // from releasing it again.
    other.m_pStub = nullptr;
  }
  return *this;
}

OdDbObjectId::~OdDbObjectId() {
  if (m_pStub) m_pStub->release();
}

void OdDbObjectId::setNull() {
  if (m_pStub) m_pStub->release();
  m_pStub = nullptr;
}

bool OdDbObjectId::isValid() const {
  // An erased object still passes, as long as its stub has both a database and an object.
  return m_pStub && m_pStub->m_pDb && m_pStub->m_pObject;
}

OdDbHandle OdDbObjectId::handle() const {
  return m_pStub ? m_pStub->m_handle : 0;
}

OdDbDatabase* OdDbObjectId::database() const {
  return m_pStub ? m_pStub->m_pDb : nullptr;
}

bool OdDbObjectId::isErased() const {
  return m_pStub && m_pStub->m_pObject && m_pStub->m_objectErased;
}

bool OdDbObjectId::operator<(const OdDbObjectId& other) const {
  const OdDbHandle a = handle(), b = other.handle();
  if (a != b) return a < b;
  // Different stubs with equal handles, such as 0x2A in two drawings, are ordered by address, so
  // that a set or map keeps both.
  return m_pStub < other.m_pStub;
}

OdResult OdDbObjectId::openObject(OdDbObjectPtr& pObj, OdDb::OpenMode mode, bool openErasedOne,
                                  bool openOnLockedLayer) const {
  // Emptied before the checks, so that an error return never leaves the earlier object in pObj.
  pObj.release();
  if (!m_pStub) return eNullObjectId;
  OdDbObject* pObject = m_pStub->m_pDb ? m_pStub->m_pObject : nullptr;
  if (!pObject) return eKeyNotFound;
  if (pObject->isErased() && !openErasedOne) return eWasErased;
  if (mode == OdDb::kNotOpen) return eInvalidInput;
  if (mode == OdDb::kForWrite && !openOnLockedLayer) {
    // Objects that are not entities skip this test, and an entity whose layer record is not found
    // opens as if the flag were clear.
    if (const OdDbEntity* pEnt = dynamic_cast<const OdDbEntity*>(pObject)) {
      const OdDbLayerTableRecord* pLayer = OdDbDatabaseAccess::layerRecord(pEnt->m_layerId);
      if (pLayer && (pLayer->flagsInternal() & 4)) return eNotApplicable;
    }
  }
  // An open never lowers the mode: asking to read an object already open for write leaves it
  // writable.
  const OdDb::OpenMode current = pObject->m_openMode;
  if (mode == OdDb::kForWrite)
    OdDbObjectAccess::setOpenMode(pObject, OdDb::kForWrite);
  else if (current == OdDb::kNotOpen)
    OdDbObjectAccess::setOpenMode(pObject, mode);
  else if (current == OdDb::kForNotify && mode == OdDb::kForRead)
    OdDbObjectAccess::setOpenMode(pObject, OdDb::kForRead);
  pObj = pObject;  // adds the opened reference
  return eOk;
}

void OdDbObjectId::prefetchAhead(const OdDbObjectId* ids, size_t count, size_t at) {
  const size_t kRecordAhead = 16, kObjectAhead = 8;
  // prefetchObject must read the stub to find the object, so the stub is requested eight places
  // earlier. At 0 these are the stub of ids[16] and the object of ids[8].
  if (at + kRecordAhead < count) ids[at + kRecordAhead].prefetchRecord();
  if (at + kObjectAhead < count) ids[at + kObjectAhead].prefetchObject();
}

void OdDbObjectId::prefetchRecord(bool forWrite) const {
  if (!m_pStub) return;
  if (forWrite)
    __builtin_prefetch(m_pStub, 1);
  else
    __builtin_prefetch(m_pStub);
}

void OdDbObjectId::prefetchObject() const {
  if (!m_pStub) return;
  // The first three cache lines: the object's own data and the start of its class's.
  const char* p = reinterpret_cast<const char*>(m_pStub->m_pObject);
  if (!p) return;
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
  __builtin_prefetch(p + 128);
}

OdDbObjectPtr OdDbObjectId::openObject(OdDb::OpenMode mode, bool openErasedOne,
                                       bool openOnLockedLayer) const {
  OdDbObjectPtr pObj;
  // The result code is dropped here; a caller that needs the reason for a null pointer uses the
  // other overload.
  openObject(pObj, mode, openErasedOne, openOnLockedLayer);
  return pObj;
}
