// OdDbObject: reference counting with open state, erasing, copying and the base filing.
#include <utility>

#include "DbFiler.h"
#include "DbInternal.h"
#include "RxInit.h"

// Keeps a database object's reference count, open mode and modification counter together, and
// supplies the base versions of erasing, copying and filing. An object without a stub counts as
// open for write, while one with a stub has to be given a mode first and loses it when its count
// falls to one. Copying runs through filing: clone creates an object of the same class, and
// copyFrom writes the source into a memory filer and reads it back, so whatever a derived class
// files is copied as well.
ODRX_NO_CONS_DEFINE_MEMBERS(OdDbObject, OdGiDrawable)
ODRX_REGISTER_PLATFORM_CLASS(OdDbObject);

OdDbObject::OdDbObject() = default;

OdDbObject::OdDbObject(const OdDbObject& other) : OdGiDrawable(other) {}

OdDbObject& OdDbObject::operator=(const OdDbObject&) {
  ++m_nModifications;  // the derived class's assignment replaces the contents
  return *this;
}

OdDbObject::~OdDbObject() = default;

void OdDbObject::addRef() {
  ++m_nRefCounter;
}

void OdDbObject::release() {
  if (--m_nRefCounter == 0) {
    delete this;
    return;
  }
  // Only the database's reference is left: the last opened reference has gone. Closing after
  // write access counts as a change, so that a count seen while the object was open for write
  // never matches what the writer left behind.
  if (m_nRefCounter == 1 && m_pStub) {
    // Opening for write has already raised the counter once in setOpenMode. Starting from 5, a
    // writer works at 6 and leaves 7 behind, so a value noted while it was open cannot pass for
    // the final state.
    if (m_openMode == OdDb::kForWrite) ++m_nModifications;
    m_openMode = OdDb::kNotOpen;
  }
}

void OdDbObject::setOpenMode(OdDb::OpenMode mode) {
  if (mode == OdDb::kForWrite) {
    ++m_nModifications;
    odIndexTouched(m_pStub);
  }
  m_openMode = mode;
}

long OdDbObject::numRefs() const {
  return m_nRefCounter;
}

OdDbObjectId OdDbObject::objectId() const {
  return OdDbObjectId(m_pStub);
}

void OdDbObject::setOwnerId(const OdDbObjectId& ownerId) {
  m_ownerId = ownerId;
}

OdDbDatabase* OdDbObject::database() const {
  return m_pStub ? m_pStub->m_pDb : nullptr;
}

OdDbHandle OdDbObject::handle() const {
  return m_pStub ? m_pStub->m_handle : 0;
}

bool OdDbObject::isDBRO() const {
  return m_pStub != nullptr;
}

OdDb::OpenMode OdDbObject::openMode() const {
  return m_pStub ? m_openMode : OdDb::kForWrite;
}

bool OdDbObject::isNotifyEnabled() const {
  return m_pStub && m_openMode == OdDb::kForNotify;
}

void OdDbObject::throwNotOpen(bool forWrite) {
  throw OdError(forWrite ? eNotOpenForWrite : eNotOpenForRead);
}

void OdDbObject::assertNotifyEnabled() const {
  if (!isReadEnabled()) throw OdError(eNotOpenForRead);
}

OdResult OdDbObject::upgradeOpen() {
  if (!m_pStub || m_openMode == OdDb::kForWrite) return eOk;
  if (m_openMode == OdDb::kNotOpen) return eNotOpenForRead;
  setOpenMode(OdDb::kForWrite);
  return eOk;
}

OdResult OdDbObject::downgradeOpen() {
  if (!m_pStub) return eOk;
  if (m_openMode != OdDb::kForWrite) return eNotOpenForWrite;
  // setOpenMode raises the counter only for kForWrite, so the switch to reading has to count the
  // change here.
  ++m_nModifications;  // the end of write access, as when closing
  setOpenMode(OdDb::kForRead);
  return eOk;
}

OdResult OdDbObject::erase(bool erasing) {
  assertWriteEnabled();
  if (m_bErased == erasing) return eOk;
  const OdResult res = subErase(erasing);
  if (res != eOk) return res;
  OdDbObjectAccess::setErased(this, erasing);
  return eOk;
}

OdResult OdDbObject::subErase(bool) {
  return eOk;
}

void OdDbObject::copyFrom(const OdRxObject* pSource) {
  const OdDbObject* pSrc = dynamic_cast<const OdDbObject*>(pSource);
  // The classes must match exactly, not just be related, because the target reads back the very
  // fields the source wrote. A null source fails here too, since the cast yields null.
  if (!pSrc || pSrc->isA() != isA()) throw OdError(eNotThatKindOfClass);
  if (pSrc == this) return;
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pSrc->database());
  pFiler->setFilerType(OdDbDwgFiler::kCopyFiler);
  OdResult res = pSrc->dwgOutFields(pFiler);
  if (res != eOk) throw OdError(res);
  // Writing left the position at the end of the data, so reading has to start over from the
  // beginning.
  pFiler->rewind();
  res = dwgInFields(pFiler);
  if (res != eOk) throw OdError(res);
}

OdRxObjectPtr OdDbObject::clone() const {
  OdRxClass* pClass = isA();
  if (!pClass) throw OdError(eNotRegistered);
  OdRxObjectPtr pCopy = pClass->create();
  if (pCopy.isNull()) throw OdError(eNotApplicable);
  pCopy->copyFrom(this);
  return pCopy;
}

OdResult OdDbObject::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  return pFiler ? pFiler->filerStatus() : eInvalidInput;
}

OdResult OdDbObject::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  return pFiler ? pFiler->filerStatus() : eInvalidInput;
}

OdResult OdDbObject::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  if (!pFiler) return eInvalidInput;
  // Handle, reactor and owner groups come first; the reader of the object already used them.
  for (;;) {
    // With groups 5, 330, 100 the first two are skipped and 100 is pushed back, so the derived
    // class's reader meets it first. A negative code ends the loop with nothing to push back.
    const int code = pFiler->nextItem();
    if (code == 5 || code == 330 || code == 102 || code == 360) continue;
    if (code >= 0) pFiler->pushBackItem();
    break;
  }
  return pFiler->filerStatus();
}

OdResult OdDbObject::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  if (!pFiler) return eInvalidInput;
  if (m_pStub) pFiler->wrHandle(5, m_pStub->m_handle);
  if (!m_ownerId.isNull()) pFiler->wrObjectId(330, m_ownerId);
  return pFiler->filerStatus();
}

bool OdDbObject::isPersistent() const {
  return m_pStub != nullptr;
}

OdDbStub* OdDbObject::id() const {
  return m_pStub;
}

OdUInt32 OdDbObject::subSetAttributes(OdGiDrawableTraits*) const {
  return kDrawableNone;
}

bool OdDbObject::subWorldDraw(OdGiWorldDraw*) const {
  return true;
}

void OdDbObject::subViewportDraw(OdGiViewportDraw*) const {}

namespace {
thread_local OdString t_readRefusal;
}  // namespace

void odSetReadRefusal(const OdString& why) {
  t_readRefusal = why;
}

OdString odTakeReadRefusal() {
  OdString why;
  std::swap(why, t_readRefusal);
  return why;
}
