// Proxies: objects whose class is not available (not registered, or its reader answered that
// the record is newer than it knows). A proxy keeps the class as the file registered it and the
// record bytes after the common data, so that it is written back unchanged. A proxy entity
// keeps the common entity data (layer, colour) readable and draws the proxy graphics that were
// saved with it (Gi/GiProxyGraphics.h), nothing when there were none.
#pragma once

#include <vector>

#include "DbEntity.h"
#include "DbFiler.h"
#include "DbObject.h"
#include "OdString.h"

// The class as recorded in a drawing file.
struct OdDbProxyClassInfo {
  OdString className;
  OdString parentName;  // the registered parent's name, empty if unknown
  OdString dxfName;
  OdString appName;
  OdInt32 dwgVersion = 0;
  OdInt32 maintVersion = 0;
  OdInt32 proxyFlags = 0;
  OdInt32 customFlags = 0;
  bool isEntity = true;

  bool operator==(const OdDbProxyClassInfo& o) const;
  bool operator!=(const OdDbProxyClassInfo& o) const { return !(*this == o); }
};

// Proxy flag bits (as registered with the class).
enum OdDbProxyFlags {
  kProxyEraseAllowed = 1,
  kProxyTransformAllowed = 2,
  kProxyColorChangeAllowed = 4,
  kProxyLayerChangeAllowed = 8
};

// What a proxy entity and a proxy object both keep: the class as the file recorded it, the kept
// record bytes and why the object is a proxy.
class OdDbProxyRecord {
 public:
  const OdDbProxyClassInfo& classInfo() const { return m_class; }
  void setClassInfo(const OdDbProxyClassInfo& info) { m_class = info; }
  OdString originalClassName() const { return m_class.className; }
  OdString originalDxfName() const { return m_class.dxfName; }
  OdInt32 proxyFlags() const { return m_class.proxyFlags; }
  // The record after the common data, exactly as read.
  const OdBinaryData& recordData() const { return m_data; }
  void setRecordData(const OdBinaryData& data) { m_data = data; }
  // Why the object is a proxy: eNotRegistered or eMakeMeProxy.
  OdResult proxyReason() const { return m_reason; }
  void setProxyReason(OdResult reason) { m_reason = reason; }

 protected:
  ~OdDbProxyRecord() = default;
  // eCannotBeErasedByCaller for an erase that the proxy flags do not allow, else eOk.
  OdResult checkErase(bool erasing) const {
    return erasing && !(m_class.proxyFlags & kProxyEraseAllowed) ? eCannotBeErasedByCaller : eOk;
  }
  // Takes the class information and the reason (the record bytes come through filing).
  void copyProxyInfo(const OdDbProxyRecord& source) {
    m_class = source.m_class;
    m_reason = source.m_reason;
  }

  OdDbProxyClassInfo m_class;
  OdBinaryData m_data;
  OdResult m_reason = eNotRegistered;
};

class OdDbProxyEntity : public OdDbEntity, public OdDbProxyRecord {
 public:
  ODRX_DECLARE_MEMBERS(OdDbProxyEntity);
  OdDbProxyEntity();
  ~OdDbProxyEntity() override;

  // Common data through OdDbEntity, then the kept bytes (all the rest of the record). When the
  // common data itself is of a newer layout, the whole record is kept as it is. Reading needs
  // an OdDbDwgMemoryFiler (the rest of the record must be known); other filers give
  // eNotApplicable.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  // DXF: the common data, then the class's own groups when a DXF file gave them, else the
  // marker "AcDbProxyEntity".
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

  // Erasing only when the proxy flags allow it; eCannotBeErasedByCaller otherwise.
  OdResult subErase(bool erasing) override;
  // Transformation only when allowed by the flags (the proxy keeps no geometry to move, so the
  // answer is eNotApplicable either way).
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
  void subList() const override;
  // Also copies the class information.
  void copyFrom(const OdRxObject* pSource) override;
  // Whether the kept bytes include the common entity data (which could not be read).
  bool keepsWholeRecord() const { return m_wholeRecord; }

  // The graphics saved with the record, exactly as read; written back with it.
  const OdBinaryData& proxyGraphics() const { return m_graphics; }
  void setProxyGraphics(const OdBinaryData& graphics) { m_graphics = graphics; }
  // The label the graphics carry (a note's id; empty when none).
  OdString proxyLabel() const;

  // The groups of the class's own subclasses as a DXF file gave them (empty for a proxy read
  // from a drawing file): DXF output writes them again in place of the marker
  // "AcDbProxyEntity".
  struct DxfGroup {
    int code;
    OdString value;
  };
  const std::vector<DxfGroup>& dxfGroups() const { return m_dxfGroups; }
  void setDxfGroups(const std::vector<DxfGroup>& groups) { m_dxfGroups = groups; }

 protected:
  // Draws the kept graphics, in the colours they give (a stream that does not decode draws
  // nothing).
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

 private:
  bool m_wholeRecord = false;
  OdBinaryData m_graphics;
  std::vector<DxfGroup> m_dxfGroups;
};
typedef OdSmartPtr<OdDbProxyEntity> OdDbProxyEntityPtr;

// A proxy of an object that is not an entity: the whole record kept.
class OdDbProxyObject : public OdDbObject, public OdDbProxyRecord {
 public:
  ODRX_DECLARE_MEMBERS(OdDbProxyObject);
  OdDbProxyObject();
  ~OdDbProxyObject() override;

  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult subErase(bool erasing) override;
  void copyFrom(const OdRxObject* pSource) override;
};
typedef OdSmartPtr<OdDbProxyObject> OdDbProxyObjectPtr;
