// Entity classes that the database, filer and file tests register for themselves.
#pragma once

#include "DbEntity.h"
#include "DbFiler.h"
#include "Ge/GePoint3d.h"
#include "OdString.h"
#include "RxObject.h"

// A line with a text and a 64-bit number, filed as one block with a version byte:
//   uint8 version, point start, point end, string text, int64 user.
// DXF: the common data, then marker "DbTestNote".
class DbTestNote : public OdDbEntity {
 public:
  ODRX_DECLARE_MEMBERS(DbTestNote);
  DbTestNote();
  ~DbTestNote() override;

  OdGePoint3d m_start;
  OdGePoint3d m_end;
  OdString m_text;
  OdInt64 m_user = 0;

  // Knobs for the tests; resetKnobs() restores them.
  static OdUInt8 s_writeVersion;                // version byte written (1)
  static OdUInt8 s_readableVersion;             // the reader answers eMakeMeProxy above this (1)
  static OdResult s_writeResult;                // dwgOutFields answers this when not eOk
  static bool s_writeThrows;                    // dwgOutFields throws OdError(eInvalidInput)
  static bool s_readThrowsStd;                  // dwgInFields throws std::runtime_error
  static void (*s_onWrite)(const DbTestNote*);  // called as dwgOutFields starts (null)
  static void resetKnobs();

  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;
  OdResult subTransformBy(const OdGeMatrix3d& xfm) override;
};
typedef OdSmartPtr<DbTestNote> DbTestNotePtr;

// The same record, registered with proxy flags 0 (proxies of it cannot be erased).
class DbTestLockedNote : public DbTestNote {
 public:
  ODRX_DECLARE_MEMBERS(DbTestLockedNote);
};
typedef OdSmartPtr<DbTestLockedNote> DbTestLockedNotePtr;

// Registers both classes (once) and resets the knobs.
void dbTestRegisterClasses();
// Deletes both runtime classes (to load drawings without them).
void dbTestUnregisterClasses();
