// Block records: a named, ordered list of entities. Model space and paper space are blocks.
#pragma once

#include "DbDatabase.h"
#include "DbObject.h"
#include "OdString.h"

class OdDbEntity;

class OdDbBlockTableRecord : public OdDbObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbBlockTableRecord);

  OdDbBlockTableRecord();
  ~OdDbBlockTableRecord() override;

  static const OdChar* kModelSpaceName;  // "*Model_Space"
  static const OdChar* kPaperSpaceName;  // "*Paper_Space"

  OdString getName() const;
  // eInvalidInput for an empty name, eDuplicateKey for a name another block has.
  OdResult setName(const OdString& name);
  bool isModelSpace() const;
  bool isPaperSpace() const;

  // Adds the entity at the end of this block (the block must be in a database); the null ID
  // when it cannot (entity null or in a database already, block in none).
  OdDbObjectId appendOdDbEntity(OdDbEntity* pEntity);
  // The entities in order (erased ones left out unless asked for).
  OdDbObjectIdArray entityIds(bool includeErased = false) const;

  // DWG: name. DXF: marker "AcDbBlockTableRecord", 2 name.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

  // Model and paper space cannot be erased.
  OdResult subErase(bool erasing) override;

 private:
  friend class OdDbDatabase;
  friend struct OdDbDatabaseAccess;
  OdString m_name;
  std::vector<OdDbObjectId> m_entities;
};
typedef OdSmartPtr<OdDbBlockTableRecord> OdDbBlockTableRecordPtr;
