// Line type records and the resolution of line types and line weights for drawing.
#include <cmath>

#include "DbDxfFiler.h"
#include "DbInternal.h"
#include "DbLinetypeTableRecord.h"
#include "Gi/GiBaseContext.h"
#include "RxInit.h"

ODRX_CONS_DEFINE_MEMBERS(OdDbLinetypeTableRecord, OdDbObject, odDbCreate<OdDbLinetypeTableRecord>(),
                         0, 0, 0, "LTYPE", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbLinetypeTableRecord);

OdDbLinetypeTableRecord::OdDbLinetypeTableRecord() = default;
OdDbLinetypeTableRecord::~OdDbLinetypeTableRecord() = default;

double OdDbLinetypeTableRecord::patternLength() const {
  double sum = 0;
  for (const Dash& d : m_dashes) sum += std::fabs(d.length);
  return sum;
}

bool OdDbLinetypeTableRecord::isByBlock() const {
  return m_name.iCompare(OD_T("ByBlock")) == 0;
}

bool OdDbLinetypeTableRecord::isByLayer() const {
  return m_name.iCompare(OD_T("ByLayer")) == 0;
}

OdResult OdDbLinetypeTableRecord::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbObject::dxfOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrSubclassMarker(OD_T("AcDbSymbolTableRecord"));
  pFiler->wrSubclassMarker(OD_T("AcDbLinetypeTableRecord"));
  pFiler->wrString(2, m_name);
  pFiler->wrInt16(70, 0);
  pFiler->wrString(3, m_comments);
  pFiler->wrInt16(72, 65);
  pFiler->wrInt16(73, static_cast<OdInt16>(m_dashes.size()));
  pFiler->wrDouble(40, patternLength());
  for (const Dash& d : m_dashes) {
    pFiler->wrDouble(49, d.length);
    // The shape or text of a complex element; its text style is not kept (the drawing has
    // one style), so it is written without one.
    pFiler->wrInt16(74, static_cast<OdInt16>(d.complexFlags & ~OdInt16(6)));
    if ((d.complexFlags & 6) == 0) continue;
    pFiler->wrDouble(46, d.scale);
    pFiler->wrDouble(50, d.rotation);
    pFiler->wrDouble(44, d.offsetX);
    pFiler->wrDouble(45, d.offsetY);
  }
  return pFiler->filerStatus();
}

namespace {

const OdDbLinetypeTableRecord* linetypeOf(OdDbStub* pStub) {
  return dynamic_cast<const OdDbLinetypeTableRecord*>(
      OdDbDatabaseAccess::object(OdDbObjectId(pStub)));
}

}  // namespace

OdGiLineStyleResolver odDbLineStyleResolver(OdDbDatabase* pDb) {
  const double ltscale = pDb ? pDb->ltscale() : 1.0;
  return [ltscale](const OdGiTraitsData& t, OdGiLineStyle& style) {
    style.dashes.clear();
    const OdDbLayerTableRecord* pLayer = OdDbDatabaseAccess::layerRecord(OdDbObjectId(t.layer));
    style.lineWeight = t.lineWeight;
    if (style.lineWeight == OdDb::kLnWtByLayer)
      style.lineWeight = pLayer ? pLayer->lineWeightInternal() : OdDb::kLnWtByLwDefault;
    // By block where no block gives one: the default.
    if (style.lineWeight < 0) style.lineWeight = OdDb::kLnWtByLwDefault;
    const OdDbLinetypeTableRecord* pType = linetypeOf(t.lineType);
    if (!pType || pType->isByLayer())
      pType = pLayer ? linetypeOf(pLayer->linetypeInternal().stub()) : nullptr;
    if (!pType || pType->isByBlock() || pType->dashes().size() < 2) return;
    const double scale = t.lineTypeScale * ltscale;
    if (!(scale > 0) || !std::isfinite(scale)) return;
    for (const OdDbLinetypeTableRecord::Dash& d : pType->dashes())
      style.dashes.push_back(d.length * scale);
  };
}
