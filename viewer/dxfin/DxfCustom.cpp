// Entities of the classes that the file's CLASSES section names (the notes) and proxies of
// them. One that carries its object record (DbDxfObjectRecord.h) comes back from it exactly:
// as its class when that is registered, else as a proxy that keeps the record and the proxy
// graphics and writes both again. One without a record (a file written before records were
// carried) is read through its class's own DXF reader, or kept as a proxy without data.
#include "DxfCustom.h"

#include <cerrno>
#include <cstdlib>

#include "DbDxfObjectRecord.h"
#include "DbProxyEntity.h"
#include "DxfEntities.h"
#include "DxfImporter.h"
#include "OdError.h"
#include "RxObject.h"

namespace vqdxf {

namespace {

OdDbProxyClassInfo classInfoOf(const ClassInfo& info, const std::string& dxfName) {
  OdDbProxyClassInfo ci;
  ci.className = info.className;
  ci.dxfName = OdString::fromUtf8(dxfName);
  ci.appName = info.appName;
  ci.proxyFlags = info.proxyFlags;
  ci.isEntity = true;
  return ci;
}

// Through the class's own DXF reader, which reads the record again limited to it.
OdDbEntityPtr readByClass(Importer& im, const Record& r, OdDbEntity* pEnt) {
  OdDbDxfTextReaderPtr rd = im.in().readerFor(r, im.db());
  OdResult res;
  try {
    res = pEnt->dxfInFields(rd);
  } catch (const OdError&) {
    res = eBadDxfSequence;
  }
  if (res == eOk) res = rd->filerStatus();
  if (res == eOk) return OdDbEntityPtr(pEnt);
  im.skip(r.type + " (its data cannot be read)");
  return OdDbEntityPtr();
}

OdDbHandle hexHandle(const OdString& value) {
  const std::string t = narrow(value);
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(t.c_str(), &end, 16);
  // Handles past 2^62 are left to the database to give out.
  if (t.empty() || t[0] == '-' || t[0] == '+' || *end != '\0' || errno != 0 || v >= (1ull << 62))
    return 0;
  return static_cast<OdDbHandle>(v);
}

}  // namespace

OdDbHandle handleOf(const Record& r) {
  for (const Group& g : r.groups)
    if (g.code == 5) return hexHandle(g.value);
  return 0;
}

void reserveFileHandles(OdDbDatabase* pDb, const Record& header) {
  for (size_t i = 0; i + 1 < header.groups.size(); ++i)
    if (header.groups[i].code == 9 && header.groups[i].value == OD_T("$HANDSEED") &&
        header.groups[i + 1].code == 5)
      pDb->reserveHandlesBelow(hexHandle(header.groups[i + 1].value));
}

OdDbEntityPtr convertCustom(Importer& im, const Record& r, const std::vector<Record>&) {
  const ClassInfo& info = *im.classFor(r.type);
  OdDxfObjectRecordReader kept;
  for (const Group& g : r.groups)
    if (kept.wants(g.code)) kept.add(g.code, g.value, g.line);
  kept.finish(r.groups.empty() ? r.line : r.groups.back().line);
  if (kept.hasRecord()) {
    if (!kept.fault().isEmpty()) {
      im.warnOnce("line " + std::to_string(r.line) + ": " + r.type +
                  " skipped: its object record is damaged: " + narrow(kept.fault()));
      im.skip(r.type + " (its object record is damaged)");
      return OdDbEntityPtr();
    }
    OdDbProxyClassInfo ci = classInfoOf(info, r.type);
    kept.completeClassInfo(ci);
    OdString why;
    OdDbEntityPtr pEnt = odDxfEntityFromRecord(im.db(), ci, kept, why);
    if (pEnt.isNull()) {
      im.warnOnce("line " + std::to_string(r.line) + ": " + r.type + " skipped: " + narrow(why));
      im.skip(r.type + " (its object record cannot be read)");
    }
    return pEnt;
  }

  OdRxClass* pClass = odrxFindClass(info.className);
  if (pClass && pClass->isDerivedFrom(OdDbEntity::desc())) {
    OdRxObjectPtr pNew;
    try {
      pNew = pClass->create();
    } catch (const OdError&) {
    }
    OdDbEntityPtr pEnt = OdDbEntity::cast(pNew.get());
    if (!pEnt.isNull()) return readByClass(im, r, pEnt.get());
  }
  if (!info.isEntity) {
    im.skip(r.type);
    return OdDbEntityPtr();
  }
  OdDbProxyEntityPtr pProxy = OdDbProxyEntity::createObject();
  pProxy->setClassInfo(classInfoOf(info, r.type));
  pProxy->setProxyReason(eNotRegistered);
  // Without a record the proxy still draws the graphics saved with it.
  if (kept.fault().isEmpty()) pProxy->setProxyGraphics(kept.graphics());
  return OdDbEntityPtr(pProxy);
}

}  // namespace vqdxf
