// Entity classes registered by the database, filer and file tests.
#include <stdexcept>

#include "DbDatabase.h"
#include "OdError.h"
#include "db_classes.h"

namespace {
// The new object already carries one reference. Attaching hands that one to the smart pointer;
// adding another would keep the object alive for good.
template <class T>
OdRxObjectPtr makeTestObject() {
  return OdRxObjectPtr(static_cast<OdRxObject*>(new T), kOdRxObjAttach);
}
}  // namespace

ODRX_CONS_DEFINE_MEMBERS(DbTestNote, OdDbEntity, makeTestObject<DbTestNote>(), 33, 4, 1,
                         "DBTESTNOTE", "\"DbTest\"")
ODRX_CONS_DEFINE_MEMBERS(DbTestLockedNote, DbTestNote, makeTestObject<DbTestLockedNote>(), 33, 4, 0,
                         "DBTESTLOCKEDNOTE", "\"DbTest\"")

OdUInt8 DbTestNote::s_writeVersion = 1;
// Highest version dwgInFields accepts. With s_writeVersion at 2 and this at 1, the record is
// turned down on reading.
OdUInt8 DbTestNote::s_readableVersion = 1;
OdResult DbTestNote::s_writeResult = eOk;
bool DbTestNote::s_writeThrows = false;
bool DbTestNote::s_readThrowsStd = false;
void (*DbTestNote::s_onWrite)(const DbTestNote*) = nullptr;

// The knobs are static and shared by all notes, so a value left by one test would reach the next.
// A new knob needs a line here.
void DbTestNote::resetKnobs() {
  s_writeVersion = 1;
  s_readableVersion = 1;
  s_writeResult = eOk;
  s_writeThrows = false;
  s_readThrowsStd = false;
  s_onWrite = nullptr;
}

DbTestNote::DbTestNote() = default;
DbTestNote::~DbTestNote() = default;

// The knobs act after the base fields and before the note's own data: hook first, then the throw,
// then the error result. A failing write therefore leaves a record with only the base part.
OdResult DbTestNote::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbEntity::dwgOutFields(pFiler);
  if (res != eOk) return res;
  if (s_onWrite) s_onWrite(this);
  if (s_writeThrows) throw OdError(eInvalidInput, OD_T("test class refuses to write"));
  if (s_writeResult != eOk) return s_writeResult;
  pFiler->wrUInt8(s_writeVersion);
  pFiler->wrPoint3d(m_start);
  pFiler->wrPoint3d(m_end);
  pFiler->wrString(m_text);
  pFiler->wrInt64(m_user);
  return pFiler->filerStatus();
}

OdResult DbTestNote::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  const OdResult res = OdDbEntity::dwgInFields(pFiler);
  if (res != eOk) return res;
  if (s_readThrowsStd) throw std::runtime_error("test class cannot read");
  // Checked before any member is assigned, so a refused record leaves the note's own data
  // untouched.
  if (pFiler->rdUInt8() > s_readableVersion) return eMakeMeProxy;
  m_start = pFiler->rdPoint3d();
  m_end = pFiler->rdPoint3d();
  m_text = pFiler->rdString();
  m_user = pFiler->rdInt64();
  return pFiler->filerStatus();
}

// Only the marker is written; points, text and user number do not travel through DXF.
OdResult DbTestNote::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbEntity::dxfOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrSubclassMarker(OD_T("DbTestNote"));
  return pFiler->filerStatus();
}

OdResult DbTestNote::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  const OdResult res = OdDbEntity::dxfInFields(pFiler);
  if (res != eOk) return res;
  if (!pFiler->atSubclassData(OD_T("DbTestNote"))) return eBadDxfSequence;
  return pFiler->filerStatus();
}

OdResult DbTestNote::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents.addPoint(m_start);
  extents.addPoint(m_end);
  return eOk;
}

OdResult DbTestNote::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  m_start.transformBy(xfm);
  m_end.transformBy(xfm);
  return eOk;
}

// Can be called before each test: knobs are reset every time, classes registered once. The parent
// comes before the class derived from it, and the hierarchy is built last.
void dbTestRegisterClasses() {
  DbTestNote::resetKnobs();
  if (!DbTestNote::desc()) DbTestNote::rxInit();
  if (!DbTestLockedNote::desc()) DbTestLockedNote::rxInit();
  odrxBuildClassHierarchy();
}

// Reverse order of registration, the derived class first.
void dbTestUnregisterClasses() {
  DbTestLockedNote::rxUninit();
  DbTestNote::rxUninit();
}
