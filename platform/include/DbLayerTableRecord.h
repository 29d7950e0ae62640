// Layer records: name, colour and the visibility flags of a layer.
#pragma once

#include "DbObject.h"
#include "DbObjectId.h"
#include "Gi/GiSubEntityTraits.h"
#include "OdString.h"

class OdDbLayerTableRecord : public OdDbObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbLayerTableRecord);

  OdDbLayerTableRecord();
  ~OdDbLayerTableRecord() override;

  OdString getName() const;
  // eInvalidInput for an empty name or one with characters not allowed in layer names;
  // eDuplicateKey for a name another layer of the database has.
  OdResult setName(const OdString& name);
  // Colour index 1..255 (7 by default); eInvalidInput otherwise.
  OdUInt16 colorIndex() const;
  OdResult setColorIndex(OdUInt16 colorIndex);
  bool isOff() const;
  void setIsOff(bool off);
  bool isFrozen() const;
  void setIsFrozen(bool frozen);
  bool isLocked() const;
  void setIsLocked(bool locked);
  // Hidden layers are not offered to users; setLayer refuses them unless asked.
  bool isHidden() const;
  void setIsHidden(bool hidden);

  // Line type (a record of DbLinetypeTableRecord.h; the null ID for continuous) and line
  // weight (kLnWtByLwDefault by default; by layer and by block are not layer weights and are
  // refused with eInvalidInput).
  OdDbObjectId linetypeId() const;
  void setLinetype(const OdDbObjectId& id);
  OdDb::LineWeight lineWeight() const;
  OdResult setLineWeight(OdDb::LineWeight weight);

  static bool isValidName(const OdString& name);

  // DWG: name, colour index (16-bit), flags (8-bit: 1 off, 2 frozen, 4 locked, 8 hidden).
  // DXF: marker "AcDbLayerTableRecord", 2 name, 70 flags (1 frozen, 4 locked), 62 colour
  // (negative when off), 6 line type, 370 line weight unless the default.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

  // Layer "0" cannot be erased.
  OdResult subErase(bool erasing) override;

  // Unchecked access for the platform itself (drawing, listing), in any open state.
  const OdString& nameInternal() const { return m_name; }
  OdUInt16 colorInternal() const { return m_colorIndex; }
  OdUInt8 flagsInternal() const { return m_flags; }
  const OdDbObjectId& linetypeInternal() const { return m_linetypeId; }
  OdDb::LineWeight lineWeightInternal() const { return m_lineWeight; }

 private:
  OdString m_name;
  OdUInt16 m_colorIndex = 7;
  OdUInt8 m_flags = 0;
  OdDbObjectId m_linetypeId;
  OdDb::LineWeight m_lineWeight = OdDb::kLnWtByLwDefault;
};
typedef OdSmartPtr<OdDbLayerTableRecord> OdDbLayerTableRecordPtr;
