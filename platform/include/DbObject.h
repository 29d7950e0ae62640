// OdDbObject: the base of everything a drawing database holds.
//
// Reference counting and open state. An object starts with one reference (the creator's). A
// database that takes the object in holds one reference of its own. While an object lives in a
// database it can be read only while it is open: OdDbObjectId::openObject opens it (for read or
// for write) and hands out a reference; when the references drop back to the database's own,
// the object is closed again. An object that is in no database is always readable and
// writable. When an object is added to a database, the references its holders already have
// count as opened for write, so a caller that keeps its smart pointer can go on setting the
// object up; once that pointer goes the object is closed.
//
// Every class derived from OdDbObject keeps the reference count that OdDbObject implements:
// make instances with new (the platform heap operators) or placement new on odrxAlloc memory
// and adopt the first reference (kOdRxObjAttach); do not wrap them in OdRxObjectImpl.
#pragma once

#include "DbObjectId.h"
#include "Gi/GiDrawable.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "RxObject.h"
#include "SmartPtr.h"

class OdDbDatabase;
class OdDbDwgFiler;
class OdDbDxfFiler;
class OdDbStub;

class OdDbObject : public OdGiDrawable {
 public:
  ODRX_DECLARE_MEMBERS(OdDbObject);

  ~OdDbObject() override;

  void addRef() override;
  // Drops a reference; closes the object when only the database's reference is left, and
  // destroys it when none is left.
  void release() override;
  long numRefs() const override;

  // Identity and ownership. All of these work in any open state.
  OdDbObjectId objectId() const;
  const OdDbObjectId& ownerId() const { return m_ownerId; }
  void setOwnerId(const OdDbObjectId& ownerId);
  OdDbDatabase* database() const;
  OdDbHandle handle() const;
  // Whether the object lives in a database.
  bool isDBRO() const;

  // Open state.
  OdDb::OpenMode openMode() const;
  // The open-state tests run at every access of every entity (the temporary ones that notes
  // draw with above all), so they are inline; only throwing is out of line.
  bool isReadEnabled() const { return !m_pStub || m_openMode != OdDb::kNotOpen; }
  bool isWriteEnabled() const { return !m_pStub || m_openMode == OdDb::kForWrite; }
  bool isNotifyEnabled() const;
  // Throws OdError(eNotOpenForRead) for a database-resident object that is not open.
  void assertReadEnabled() const {
    if (!isReadEnabled()) throwNotOpen(false);
  }
  // Throws OdError(eNotOpenForWrite) for a database-resident object not open for write.
  void assertWriteEnabled(bool /*autoUndo*/ = true, bool /*recordModified*/ = true) {
    if (!isWriteEnabled()) throwNotOpen(true);
    ++m_nModifications;
  }
  // Throws OdError(eNotOpenForRead) for a database-resident object that is not open.
  void assertNotifyEnabled() const;
  // Open for read -> open for write (eOk), eNotOpenForRead when not open. No-op (eOk) for an
  // object in no database or one already open for write.
  OdResult upgradeOpen();
  // Open for write -> open for read; eOk, or eNotOpenForWrite when not open for write.
  OdResult downgradeOpen();

  // A count that goes up whenever the object may have changed: each time it is opened for
  // write (openObject, upgradeOpen, or added to a database while its creator still holds it),
  // at every assertWriteEnabled that lets a change through, and when it is closed after being
  // open for write. Whoever keeps something derived from the object (the host keeps the
  // extents of entities for window selection) compares the count with the one it saw: while
  // the count stands still, nothing about the object has changed. A new object starts at 0.
  OdUInt64 modificationCount() const { return m_nModifications; }

  // Erasing: the object must be open for write. erase(false) brings an erased object back.
  // The class's subErase may refuse (for example proxies without the erase-allowed flag).
  bool isErased() const { return m_bErased; }
  OdResult erase(bool erasing = true);

  // Copies the contents of another object of the same class through a memory filer (its
  // dwgOutFields into this object's dwgInFields); identity, owner and open state stay. Throws
  // OdError(eNotThatKindOfClass) for an object of another class, or the filing error.
  void copyFrom(const OdRxObject* pSource) override;
  // A copy in no database (an object of the same class, copyFrom this one).
  OdRxObjectPtr clone() const override;

  // Filing. The base writes nothing of its own and returns the filer's status.
  virtual OdResult dwgInFields(OdDbDwgFiler* pFiler);
  virtual OdResult dwgOutFields(OdDbDwgFiler* pFiler) const;
  // DXF: the base writes the handle (group 5) and the owner (group 330); it reads them back
  // when they come next.
  virtual OdResult dxfInFields(OdDbDxfFiler* pFiler);
  virtual OdResult dxfOutFields(OdDbDxfFiler* pFiler) const;

  // Drawable.
  bool isPersistent() const override;
  OdDbStub* id() const override;

  // Called by erase() before the state changes; eOk allows the change.
  virtual OdResult subErase(bool erasing);

 protected:
  OdDbObject();
  // A copy starts as a new object: one reference, in no database, not erased.
  OdDbObject(const OdDbObject& other);
  // Keeps this object's identity, references and open state.
  OdDbObject& operator=(const OdDbObject& other);

  OdUInt32 subSetAttributes(OdGiDrawableTraits* pTraits) const override;
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  void subViewportDraw(OdGiViewportDraw* pVd) const override;

 private:
  // Throws OdError(eNotOpenForWrite) or OdError(eNotOpenForRead).
  [[noreturn]] static void throwNotOpen(bool forWrite);

  friend class OdDbDatabase;
  friend class OdDbObjectId;
  friend struct OdDbObjectAccess;
  friend struct OdDbDatabaseAccess;

  // Every change of the open state goes through here, so that each opening for write counts.
  void setOpenMode(OdDb::OpenMode mode);

  long m_nRefCounter = 1;
  OdDbStub* m_pStub = nullptr;  // set while the object is database resident
  OdDbObjectId m_ownerId;
  OdDb::OpenMode m_openMode = OdDb::kNotOpen;
  bool m_bErased = false;
  OdUInt64 m_nModifications = 0;
};

typedef OdSmartPtr<OdDbObject> OdDbObjectPtr;
