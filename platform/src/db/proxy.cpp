// Proxies of objects whose class is not available.
#include <cstring>

#include "DbFiler.h"
#include "DbFiles.h"
#include "DbInternal.h"
#include "DbProxyEntity.h"
#include "Gi/GiProxyGraphics.h"
#include "Gi/GiWorldDraw.h"
#include "OdError.h"
#include "RxInit.h"

// Carries records through a load and a save without the class that understands them, and supplies
// the graphics stored beside custom entities. Reading lets the base class take its fields and
// keeps the remaining bytes in m_data; writing runs the base class and appends those bytes, so the
// two must stay mirrored. An entity whose common data cannot be read is kept whole instead. For
// saving, odEntityProxyGraphics returns a proxy's stored graphics, the loaded ones while the
// record's digest still matches, or a fresh drawing.
ODRX_CONS_DEFINE_MEMBERS(OdDbProxyEntity, OdDbEntity, odDbCreate<OdDbProxyEntity>(), 0, 0, 0,
                         "ACAD_PROXY_ENTITY", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbProxyEntity);
ODRX_CONS_DEFINE_MEMBERS(OdDbProxyObject, OdDbObject, odDbCreate<OdDbProxyObject>(), 0, 0, 0,
                         "ACAD_PROXY_OBJECT", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbProxyObject);

bool OdDbProxyClassInfo::operator==(const OdDbProxyClassInfo& o) const {
  return className == o.className && parentName == o.parentName && dxfName == o.dxfName &&
         appName == o.appName && dwgVersion == o.dwgVersion && maintVersion == o.maintVersion &&
         proxyFlags == o.proxyFlags && customFlags == o.customFlags && isEntity == o.isEntity;
}

namespace {
// Reads everything from the filer's position to the end of its record.
OdResult readRest(OdDbDwgFiler* pFiler, OdBinaryData& out) {
  // The end of the record is learned from the memory filer, so any other kind gets eNotApplicable.
  OdDbDwgMemoryFiler* pMem = dynamic_cast<OdDbDwgMemoryFiler*>(pFiler);
  if (!pMem) return eNotApplicable;
  OdBinaryData data;
  const OdUInt32 n = pMem->bytesLeft();
  if (n) {
    data.resize(n);
    pMem->rdBytes(data.asArrayPtr(), n);
  }
  const OdResult res = pMem->filerStatus();
  // A failed read leaves the caller's data as it was, while an exhausted record replaces it with
  // an empty array.
  if (res == eOk) out = data;
  return res;
}

void writeKept(OdDbDwgFiler* pFiler, const OdBinaryData& data) {
  if (data.length()) pFiler->wrBytes(data.getPtr(), data.length());
}
}  // namespace

// ---- proxy entity -----------------------------------------------------------------------------

OdDbProxyEntity::OdDbProxyEntity() = default;
OdDbProxyEntity::~OdDbProxyEntity() = default;

OdResult OdDbProxyEntity::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdDbDwgMemoryFiler* pMem = dynamic_cast<OdDbDwgMemoryFiler*>(pFiler);
  if (!pMem) return eNotApplicable;
  // Noted before the base class moves the filer, so that the fields can be read again from their
  // beginning.
  const OdUInt32 start = pMem->position();
  OdResult res = OdDbEntity::dwgInFields(pFiler);
  if (res == eMakeMeProxy) {
    // The common data is newer than this platform: keep the record whole.
    pMem->seek(start);
    // From here on m_data includes the common data, and dwgOutFields must not let the base class
    // write it a second time.
    m_wholeRecord = true;
    return readRest(pFiler, m_data);
  }
  if (res != eOk) return res;
  // Reset because the same object may have been kept whole by an earlier read; a stale true would
  // drop the common data on output.
  m_wholeRecord = false;
  return readRest(pFiler, m_data);
}

OdResult OdDbProxyEntity::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  // If 40 of 100 bytes are common data, m_data holds 60 and the base class has to write the common
  // part. Kept whole, m_data holds all 100 and goes out alone.
  if (!m_wholeRecord) {
    const OdResult res = OdDbEntity::dwgOutFields(pFiler);
    if (res != eOk) return res;
  }
  writeKept(pFiler, m_data);
  return pFiler->filerStatus();
}

OdResult OdDbProxyEntity::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbEntity::dxfOutFields(pFiler);
  if (res != eOk) return res;
  // Kept groups can bring their own markers as code 100, so the default marker is written only
  // when there are none.
  if (m_dxfGroups.empty()) pFiler->wrSubclassMarker(OD_T("AcDbProxyEntity"));
  for (const DxfGroup& g : m_dxfGroups)
    if (g.code == 100)
      pFiler->wrSubclassMarker(g.value);
    else
      pFiler->wrString(g.code, g.value);
  return pFiler->filerStatus();
}

OdResult OdDbProxyEntity::subErase(bool erasing) {
  return checkErase(erasing);
}

OdResult OdDbProxyEntity::subTransformBy(const OdGeMatrix3d&) {
  // The kept bytes cannot be transformed without knowing their layout, so the request is refused
  // and nothing changes.
  return eNotApplicable;
}

bool OdDbProxyEntity::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd || m_graphics.isEmpty()) return true;
  odGiDrawProxyGraphics(m_graphics.getPtr(), m_graphics.length(), pWd->geometry(),
                        pWd->subEntityTraits());
  return true;
}

OdString OdDbProxyEntity::proxyLabel() const {
  return odGiProxyGraphicsLabel(m_graphics.getPtr(), m_graphics.length());
}

void OdDbProxyEntity::subList() const {
  OdDbEntity::subList();
  OdString line;
  // The casts to unsigned make the lengths match %u, which a variable argument list does not
  // check.
  line.format(OD_T("    Proxy of class \"%ls\" (%ls), %u bytes kept\n"), m_class.className.c_str(),
              m_class.appName.isEmpty() ? OD_T("no application") : m_class.appName.c_str(),
              unsigned(m_data.length()));
  odPrintConsole(line);
  if (!m_graphics.isEmpty()) {
    line.format(OD_T("    Drawn from %u bytes of saved graphics\n"), unsigned(m_graphics.length()));
    odPrintConsole(line);
  }
  const OdString label = proxyLabel();
  if (!label.isEmpty()) {
    line.format(OD_T("    Label: \"%ls\"\n"), label.c_str());
    odPrintConsole(line);
  }
}

void OdDbProxyEntity::copyFrom(const OdRxObject* pSource) {
  // Checked before the base class copies anything, so a null or mismatched source throws while
  // this object is still unchanged.
  const OdDbProxyEntity* pSrc = dynamic_cast<const OdDbProxyEntity*>(pSource);
  if (!pSrc) throw OdError(eNotThatKindOfClass);
  OdDbEntity::copyFrom(pSource);
  copyProxyInfo(*pSrc);
  m_graphics = pSrc->m_graphics;
  m_dxfGroups = pSrc->m_dxfGroups;
}

// ---- proxy graphics of any entity -------------------------------------------------------------

namespace {
// A static inside the function is constructed on first use, so a label function can be set even
// during static initialization of another source file.
std::function<OdString(const OdDbEntity*)>& labelFunction() {
  static std::function<OdString(const OdDbEntity*)> f;
  return f;
}
}  // namespace

// An empty function turns labels off, since odEntityProxyGraphics tests it before the call.
void odSetProxyLabelFunction(std::function<OdString(const OdDbEntity*)> label) {
  labelFunction() = std::move(label);
}

// Proxy records are ruled out first, whatever their class is called. A null object has no class
// here and gives false.
bool odIsPlatformClass(const OdDbObject* pObj) {
  if (dynamic_cast<const OdDbProxyRecord*>(pObj)) return false;
  OdRxClass* pClass = pObj ? pObj->isA() : nullptr;
  return pClass && pClass->appName().isEmpty() && pClass->name().left(4) == OD_T("OdDb");
}

OdUInt64 odRecordDigest(const OdUInt8* data, size_t size) {
  // Eight bytes a step (every loaded entity with graphics is digested), the rest one by one
  // as FNV-1a does; the digest is only ever compared within one process.
  OdUInt64 h = 14695981039346656037ull ^ size;
  // A record of 20 bytes takes two steps of eight and then four single bytes. The size is already
  // mixed into h.
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    OdUInt64 word;
    // data + i need not be aligned for a 64-bit read, which memcpy allows for. The word follows
    // the machine's byte order, so the digest does too.
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    // Multiplication carries changes only towards the higher bits; the shift brings them back down
    // to the lower ones.
    h ^= h >> 32;
  }
  for (; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h ^ (h >> 29);
}

// An empty result means no graphics to save. drawNow only bypasses the loaded graphics: proxies
// and platform classes return before it is looked at.
OdBinaryData odEntityProxyGraphics(const OdDbEntity* pEnt, const OdBinaryData& record,
                                   bool drawNow) {
  if (!pEnt) return OdBinaryData();
  if (const OdDbProxyEntity* pProxy = dynamic_cast<const OdDbProxyEntity*>(pEnt))
    return pProxy->proxyGraphics();
  // The platform's own entities are drawn by every reader of the file.
  if (odIsPlatformClass(pEnt)) return OdBinaryData();
  const OdDbStub* pStub = OdDbObjectAccess::stub(pEnt);
  // The size is tested before the digest, so that a record without loaded graphics is not hashed
  // for nothing. A changed record no longer matches and is drawn anew.
  if (!drawNow && pStub && pStub->m_loadedGraphicsSize &&
      pStub->m_loadedDigest == odRecordDigest(record.getPtr(), record.length())) {
    OdBinaryData kept;
    kept.resize(pStub->m_loadedGraphicsSize);
    // Copied, so that the result does not depend on how long the stub keeps its bytes.
    std::memcpy(kept.asArrayPtr(), pStub->m_loadedGraphics, pStub->m_loadedGraphicsSize);
    return kept;
  }
  // A copy draws, so that saving leaves the entity as it was (drawing may refresh what it
  // keeps from the view); the entity itself draws when its class makes no copies.
  OdRxObjectPtr pCopy;
  try {
    pCopy = pEnt->isA()->create();
    if (!pCopy.isNull()) pCopy->copyFrom(pEnt);
  } catch (const OdError&) {
    // A copy that failed midway is dropped, so that a half-filled entity is never drawn.
    pCopy = nullptr;
  }
  const OdDbEntity* pDrawn =
      pCopy.isNull() ? nullptr : dynamic_cast<const OdDbEntity*>(pCopy.get());
  OdGiProxyGraphicsWriter writer;
  try {
    // The label function gets the entity itself, not the copy. It runs inside the try, so an
    // OdError from it also ends in no graphics.
    const OdString label = labelFunction() ? labelFunction()(pEnt) : OdString();
    if (!label.isEmpty()) writer.label(label);
    writer.draw(pDrawn ? pDrawn : pEnt);
  } catch (const OdError&) {
    // An entity that cannot draw now is saved without graphics rather than not at all.
    return OdBinaryData();
  }
  // So is one that draws what no reader takes (a size that overflowed, a negative width): the
  // graphics the file keeps must read back.
  OdBinaryData bytes = writer.bytes();
  if (odGiCheckProxyGraphics(bytes.getPtr(), bytes.size()) != eOk) return OdBinaryData();
  return bytes;
}

// ---- proxy object -----------------------------------------------------------------------------

OdDbProxyObject::OdDbProxyObject() = default;
OdDbProxyObject::~OdDbProxyObject() = default;

OdResult OdDbProxyObject::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  // Unlike the entity, this has no fallback to a whole record: eMakeMeProxy goes back to the
  // caller like any other failure, with m_data unchanged.
  const OdResult res = OdDbObject::dwgInFields(pFiler);
  if (res != eOk) return res;
  return readRest(pFiler, m_data);
}

OdResult OdDbProxyObject::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbObject::dwgOutFields(pFiler);
  if (res != eOk) return res;
  writeKept(pFiler, m_data);
  return pFiler->filerStatus();
}

OdResult OdDbProxyObject::subErase(bool erasing) {
  return checkErase(erasing);
}

void OdDbProxyObject::copyFrom(const OdRxObject* pSource) {
  const OdDbProxyObject* pSrc = dynamic_cast<const OdDbProxyObject*>(pSource);
  if (!pSrc) throw OdError(eNotThatKindOfClass);
  OdDbObject::copyFrom(pSource);
  copyProxyInfo(*pSrc);
}
