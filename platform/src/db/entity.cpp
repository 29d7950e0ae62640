// OdDbEntity: layer, colour, the default hooks, listing and the common entity data.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DbFiler.h"
#include "DbHostAppServices.h"
#include "DbInternal.h"
#include "DbLinetypeTableRecord.h"
#include "Gi/GiExtents.h"
#include "Gi/GiSubEntityTraits.h"
#include "RxInit.h"

// Holds the properties common to entities, default answers for the hooks that derived classes
// override, a text listing, and the DWG and DXF filing. Setters that return a result code check
// their input first and store last, so a refused value leaves the entity as it was. Layer and
// linetype are kept as ids and turned into names on request, where a null linetype id stands for
// ByLayer. The filing methods run the base class part first and then handle their own fields, and
// each reader has to match its writer.
ODRX_CONS_DEFINE_MEMBERS(OdDbEntity, OdDbObject, odDbCreate<OdDbEntity>(), 0, 0, 0, "ENTITY", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbEntity);

// ---- printing ---------------------------------------------------------------------------------

namespace {
// One hook serves the whole process; null sends the text to standard output.
OdPrintHookFn g_printHook = nullptr;
}

// A hook takes the place of standard output and does not add to it. Without one, the flush makes
// each piece appear at once even when the stream is buffered.
void odPrintConsole(const OdString& text) {
  if (g_printHook) {
    g_printHook(text);
    return;
  }
  const std::string utf8 = text.toUtf8();
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void odSetPrintHook(OdPrintHookFn hook) {
  g_printHook = hook;
}

OdPrintHookFn odGetPrintHook() {
  return g_printHook;
}

// ---- construction ---------------------------------------------------------------------------

OdDbEntity::OdDbEntity() = default;

// The members are listed by hand, so a new one must be added here and in operator= as well;
// otherwise a copy gets its default here, and an assignment keeps the old value. Ids are copied as
// they stand and still name the source's layer and linetype.
OdDbEntity::OdDbEntity(const OdDbEntity& other)
    : OdDbObject(other),
      m_layerId(other.m_layerId),
      m_colorIndex(other.m_colorIndex),
      m_hasTrueColor(other.m_hasTrueColor),
      m_trueColor(other.m_trueColor),
      m_linetypeId(other.m_linetypeId),
      m_linetypeScale(other.m_linetypeScale),
      m_lineWeight(other.m_lineWeight) {}

OdDbEntity& OdDbEntity::operator=(const OdDbEntity& other) {
  OdDbObject::operator=(other);
  m_layerId = other.m_layerId;
  m_colorIndex = other.m_colorIndex;
  m_hasTrueColor = other.m_hasTrueColor;
  m_trueColor = other.m_trueColor;
  m_linetypeId = other.m_linetypeId;
  m_linetypeScale = other.m_linetypeScale;
  m_lineWeight = other.m_lineWeight;
  return *this;
}

OdDbEntity::~OdDbEntity() = default;

// ---- layer and colour -----------------------------------------------------------------------

OdResult OdDbEntity::setLayer(const OdString& layerName, bool doSubents, bool allowHiddenLayer) {
  assertWriteEnabled();
  OdDbDatabase* pDb = database();
  // An entity that is in no database yet has its layer name looked up in the working database.
  if (!pDb) pDb = oddbHostApplicationServices()->workingDatabase();
  if (!pDb) return eKeyNotFound;
  const OdDbObjectId id = pDb->getLayerId(layerName);
  if (id.isNull()) return eKeyNotFound;
  return setLayer(id, doSubents, allowHiddenLayer);
}

// The id must name a live layer record. An entity outside a database accepts a layer of any
// database, because the database comparison applies only once database() is set.
OdResult OdDbEntity::setLayer(const OdDbObjectId& layerId, bool, bool allowHiddenLayer) {
  assertWriteEnabled();
  if (layerId.isNull()) return eNullObjectId;
  const OdDbLayerTableRecord* pLayer = OdDbDatabaseAccess::layerRecord(layerId);
  if (!pLayer || pLayer->isErased()) return eKeyNotFound;
  // A layer with this flag bit is refused unless the caller explicitly allows hidden layers.
  if ((pLayer->flagsInternal() & 8) && !allowHiddenLayer) return eInvalidInput;
  // An entity in a database can only use that database's layers.
  if (database() && layerId.database() != database()) return eKeyNotFound;
  m_layerId = layerId;
  return eOk;
}

// An id that leads to no layer record reads as "0", so the listing and DXF output still have a
// layer name to write.
OdString OdDbEntity::layer() const {
  assertReadEnabled();
  const OdDbLayerTableRecord* pLayer = OdDbDatabaseAccess::layerRecord(m_layerId);
  return pLayer ? pLayer->nameInternal() : OdString(OD_T("0"));
}

OdDbObjectId OdDbEntity::layerId() const {
  assertReadEnabled();
  return m_layerId;
}

OdUInt16 OdDbEntity::colorIndex() const {
  assertReadEnabled();
  return m_colorIndex;
}

OdResult OdDbEntity::setColorIndex(OdUInt16 colorIndex, bool) {
  assertWriteEnabled();
  // 0 (BYBLOCK) and 256 (BYLAYER) are valid along with 1 to 255; 257 is the first value refused.
  if (colorIndex > 256) return eInvalidInput;
  m_colorIndex = colorIndex;
  return eOk;
}

// Only 256 is looked up: colour 3 stays 3, while 256 on a layer of colour 5 gives 5, or 7 when
// there is no layer record. By-block 0 comes back as 0, and a true colour plays no part.
OdUInt16 OdDbEntity::effectiveColorIndex() const {
  assertReadEnabled();
  if (m_colorIndex != 256) return m_colorIndex;
  const OdDbLayerTableRecord* pLayer = OdDbDatabaseAccess::layerRecord(m_layerId);
  return pLayer ? pLayer->colorInternal() : OdUInt16(7);
}

bool OdDbEntity::hasTrueColor() const {
  assertReadEnabled();
  return m_hasTrueColor;
}

OdUInt32 OdDbEntity::trueColor() const {
  assertReadEnabled();
  return m_trueColor;
}

void OdDbEntity::setTrueColor(OdUInt32 rgb) {
  assertWriteEnabled();
  // Keeps the low 24 bits, so 0xFF102030 is stored as 0x102030.
  m_trueColor = rgb & 0xFFFFFF;
  m_hasTrueColor = true;
}

void OdDbEntity::clearTrueColor() {
  assertWriteEnabled();
  m_hasTrueColor = false;
  // Zeroed together with the flag, so that trueColor() does not return a colour already cleared.
  m_trueColor = 0;
}

// Null when the owner is something other than a block record, so callers need not check the
// owner's type.
OdDbObjectId OdDbEntity::blockId() const {
  const OdDbObjectId owner = ownerId();
  return OdDbDatabaseAccess::blockRecord(owner) ? owner : OdDbObjectId::kNull;
}

void OdDbEntity::setDatabaseDefaults(OdDbDatabase* pDb) {
  assertWriteEnabled();
  if (pDb) m_layerId = pDb->getLayerZeroId();
}

// ---- default hooks ----------------------------------------------------------------------------

// An entity that does not override the hook cannot be transformed, whatever grips it offers:
// moving grip points is no transformation (a mirror or a scaling cannot be told from a
// translation point by point), so a class that follows transformations says how.
OdResult OdDbEntity::subTransformBy(const OdGeMatrix3d&) {
  return eNotApplicable;
}

// The extents of what the entity draws now (its world drawing, viewport drawing included when
// world drawing asks for it): eInvalidExtents for an entity that draws nothing.
OdResult OdDbEntity::subGetGeomExtents(OdDbExtents& extents) const {
  OdGiExtentsCollector ctx;
  ctx.setCountWidths(false);
  ctx.draw(this);
  // The caller's extents are written only on success and keep their old value when nothing is
  // drawn.
  if (!ctx.extents().isValidExtents()) return eInvalidExtents;
  extents = ctx.extents();
  return eOk;
}

OdResult OdDbEntity::subGetGripPoints(OdDbGripDataPtrArray&, double, int, const OdGeVector3d&,
                                      int) const {
  return eNotImplementedYet;
}

// Succeeds and leaves the arrays alone, so having no grips is no error here; the overload with
// grip data answers eNotImplementedYet instead.
OdResult OdDbEntity::subGetGripPoints(OdGePoint3dArray&, OdIntArray&, OdIntArray&) const {
  return eOk;
}

OdResult OdDbEntity::subMoveGripPointsAt(const OdDbVoidPtrArray&, const OdGeVector3d&, int) {
  return eNotImplementedYet;
}

OdResult OdDbEntity::subMoveGripPointsAt(const OdIntArray&, const OdGeVector3d&) {
  return eNotImplementedYet;
}

namespace {
// Null when the object behind the id is not a linetype record.
const OdDbLinetypeTableRecord* linetypeRecord(const OdDbObjectId& id) {
  return dynamic_cast<const OdDbLinetypeTableRecord*>(OdDbDatabaseAccess::object(id));
}
}  // namespace

OdDbObjectId OdDbEntity::linetypeId() const {
  assertReadEnabled();
  return m_linetypeId;
}

OdString OdDbEntity::linetype() const {
  assertReadEnabled();
  const OdDbLinetypeTableRecord* pRec = linetypeRecord(m_linetypeId);
  return pRec ? pRec->name() : OdString(OD_T("ByLayer"));
}

// ByLayer is stored as a null id, never as the id of the ByLayer record, which lets dxfOutFields
// leave out group 6 by testing for null. An id that is no linetype also becomes ByLayer, without
// an error.
void OdDbEntity::setLinetype(const OdDbObjectId& id) {
  assertWriteEnabled();
  const OdDbLinetypeTableRecord* pRec = linetypeRecord(id);
  m_linetypeId = pRec && !pRec->isByLayer() ? id : OdDbObjectId();
}

OdResult OdDbEntity::setLinetype(const OdString& name) {
  assertWriteEnabled();
  OdDbDatabase* pDb = database();
  if (!pDb && oddbHostApplicationServices()) pDb = oddbHostApplicationServices()->workingDatabase();
  const OdDbObjectId id = pDb ? pDb->getLinetypeId(name) : OdDbObjectId();
  if (id.isNull()) {
    // ByLayer is accepted in any letter case even when there is no database or no such record to
    // find.
    if (name.iCompare(OD_T("ByLayer")) != 0) return eKeyNotFound;
    m_linetypeId.setNull();
    return eOk;
  }
  setLinetype(id);
  return eOk;
}

double OdDbEntity::linetypeScale() const {
  assertReadEnabled();
  return m_linetypeScale;
}

OdResult OdDbEntity::setLinetypeScale(double scale) {
  assertWriteEnabled();
  // Written as a negated comparison because NaN fails every comparison: it is refused here along
  // with zero and negative scales, and isfinite refuses infinity.
  if (!(scale > 0) || !std::isfinite(scale)) return eInvalidInput;
  m_linetypeScale = scale;
  return eOk;
}

OdDb::LineWeight OdDbEntity::lineWeight() const {
  assertReadEnabled();
  return m_lineWeight;
}

// dxfInFields relies on this range check, since it casts the raw number of group 370 to the enum.
OdResult OdDbEntity::setLineWeight(OdDb::LineWeight weight) {
  assertWriteEnabled();
  if (weight < OdDb::kLnWtByLwDefault || weight > OdDb::kLnWt211) return eInvalidInput;
  m_lineWeight = weight;
  return eOk;
}

// The colour index is passed as stored, so 256 reaches the traits unresolved and not as the
// layer's colour. With null traits the call only returns the flag.
OdUInt32 OdDbEntity::subSetAttributes(OdGiDrawableTraits* pTraits) const {
  assertReadEnabled();
  if (pTraits) {
    pTraits->setColor(m_colorIndex);
    if (m_hasTrueColor) pTraits->setTrueColor(m_trueColor);
    pTraits->setLayer(m_layerId.stub());
    pTraits->setLineType(m_linetypeId.stub());
    pTraits->setLineTypeScale(m_linetypeScale);
    pTraits->setLineWeight(m_lineWeight);
  }
  return kDrawableIsAnEntity;
}

bool OdDbEntity::subWorldDraw(OdGiWorldDraw*) const {
  // True says that the world drawing is complete and no viewport drawing is needed.
  return true;
}

void OdDbEntity::subViewportDraw(OdGiViewportDraw*) const {}

// ---- listing ----------------------------------------------------------------------------------

namespace {
// Model and paper space are block records too, so they are tested before the general case that
// gives the block's name.
OdString spaceText(const OdDbEntity* pEnt) {
  const OdDbBlockTableRecord* pBlock = OdDbDatabaseAccess::blockRecord(pEnt->ownerId());
  if (!pBlock) return OD_T("none");
  if (pBlock->isModelSpace()) return OD_T("Model space");
  if (pBlock->isPaperSpace()) return OD_T("Paper space");
  OdString text;
  text.format(OD_T("Block \"%ls\""), pBlock->getName().c_str());
  return text;
}

OdString colorText(OdUInt16 index) {
  if (index == 256) return OD_T("BYLAYER");
  if (index == 0) return OD_T("BYBLOCK");
  OdString text;
  text.format(OD_T("%u"), unsigned(index));
  return text;
}
}  // namespace

// Prints four lines in separate calls, so a print hook gets each of them on its own.
void OdDbEntity::subList() const {
  assertReadEnabled();
  OdRxClass* pClass = isA();
  const OdString className = pClass ? pClass->name() : OdString(OD_T("OdDbEntity"));
  OdString line;
  line.format(OD_T("%ls  Layer: \"%ls\"\n"), className.c_str(), layer().c_str());
  odPrintConsole(line);
  line.format(OD_T("    Space: %ls\n"), spaceText(this).c_str());
  odPrintConsole(line);
  // Only an object that lives in a database has a handle to show.
  if (isDBRO()) {
    line.format(OD_T("    Handle = %llX\n"), static_cast<unsigned long long>(handle()));
  } else {
    line = OD_T("    Handle = none\n");
  }
  odPrintConsole(line);
  line.format(OD_T("    Color: %ls\n"), colorText(m_colorIndex).c_str());
  odPrintConsole(line);
}

// ---- filing -----------------------------------------------------------------------------------

namespace {
// Raise this when the fields in dwgOutFields change: a reader that knows a lower number then
// answers eMakeMeProxy and does not misread the new data.
const OdUInt8 kEntityDataVersion = 1;
}

// The order of version, layer and colour is the format itself; dwgInFields reads them back in the
// same order without any tags to guide it.
OdResult OdDbEntity::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbObject::dwgOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrUInt8(kEntityDataVersion);
  pFiler->wrHardPointerId(m_layerId);
  pFiler->wrUInt16(m_colorIndex);
  return pFiler->filerStatus();
}

OdResult OdDbEntity::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult res = OdDbObject::dwgInFields(pFiler);
  if (res != eOk) return res;
  const OdUInt8 version = pFiler->rdUInt8();
  // Checked before the version is compared, since a failed read leaves no meaningful number to
  // judge.
  if ((res = pFiler->filerStatus()) != eOk) return res;
  if (version > kEntityDataVersion) return eMakeMeProxy;
  const OdDbObjectId layerId = pFiler->rdHardPointerId();
  const OdUInt16 color = pFiler->rdUInt16();
  // Layer and colour wait in locals until the status and range checks have passed, so a truncated
  // record or a colour of 257 changes neither member.
  if ((res = pFiler->filerStatus()) != eOk) return res;
  if (color > 256) return eBadFileFormat;
  m_layerId = layerId;
  m_colorIndex = color;
  return eOk;
}

OdResult OdDbEntity::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbObject::dxfOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrSubclassMarker(OD_T("AcDbEntity"));
  const OdDbBlockTableRecord* pBlock = OdDbDatabaseAccess::blockRecord(ownerId());
  if (pBlock && pBlock->isPaperSpace()) pFiler->wrInt16(67, 1);
  pFiler->wrString(8, layer());
  // Values equal to the default are left out here and below; the reader leaves a member alone when
  // its group does not come. By-block 0 is not the default and is written.
  if (m_colorIndex != 256) pFiler->wrInt16(62, static_cast<OdInt16>(m_colorIndex));
  if (!m_linetypeId.isNull()) pFiler->wrString(6, linetype());
  if (m_hasTrueColor) pFiler->wrInt32(420, static_cast<OdInt32>(m_trueColor));
  if (m_lineWeight != OdDb::kLnWtByLayer) pFiler->wrInt16(370, static_cast<OdInt16>(m_lineWeight));
  if (m_linetypeScale != 1.0) pFiler->wrDouble(48, m_linetypeScale);
  // Proxy graphics that the whole-file writer gives for this entity, for readers without its
  // class.
  OdDbDxfTextWriter* pText = dynamic_cast<OdDbDxfTextWriter*>(pFiler);
  // The count goes out as 92 under the AcDbEntity marker, which is where
  // OdDxfObjectRecordReader::add looks for proxy graphics.
  if (pText && pText->entityGraphics() && !pText->entityGraphics()->isEmpty())
    pText->wrBinaryChunks(92, *pText->entityGraphics());
  return pFiler->filerStatus();
}

// Groups may come in any order, and the loop ends at the next marker, the next object or the end
// of the data.
OdResult OdDbEntity::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult res = OdDbObject::dxfInFields(pFiler);
  if (res != eOk) return res;
  if (!pFiler->atSubclassData(OD_T("AcDbEntity"))) return eBadDxfSequence;
  OdDbDatabase* pDb = pFiler->database();
  for (;;) {
    const int code = pFiler->nextItem();
    if (code < 0) break;
    if (code == 100 || code == 0) {
      // Put back so that whoever reads next finds the marker of its own part.
      pFiler->pushBackItem();
      break;
    }
    if (code == 8) {
      const OdString name = pFiler->rdString();
      if (pDb) {
        OdDbObjectId id = pDb->getLayerId(name);
        // A layer name the database does not know yet is added, so the entity keeps its layer. If
        // that fails too, the earlier layer stays.
        if (id.isNull()) id = pDb->addLayer(name);
        if (!id.isNull()) m_layerId = id;
      }
    } else if (code == 62) {
      const OdInt16 color = pFiler->rdInt16();
      // A negative colour marks a layer that is off; entities use 0..256.
      if (color >= 0 && color <= 256) m_colorIndex = static_cast<OdUInt16>(color);
    } else if (code == 420) {
      m_trueColor = static_cast<OdUInt32>(pFiler->rdInt32()) & 0xFFFFFF;
      m_hasTrueColor = true;
    } else if (code == 6) {
      const OdString name = pFiler->rdString();
      if (pDb) m_linetypeId = pDb->getLinetypeId(name);
      // A record for ByLayer is turned into the null id here as well, to keep the single form that
      // setLinetype uses.
      if (!m_linetypeId.isNull() && linetypeRecord(m_linetypeId)->isByLayer())
        m_linetypeId.setNull();
    } else if (code == 370) {
      // The result is not looked at: a weight out of range, like a scale of 0 in group 48, leaves
      // the earlier value and the read goes on.
      setLineWeight(static_cast<OdDb::LineWeight>(pFiler->rdInt16()));
    } else if (code == 48) {
      setLinetypeScale(pFiler->rdDouble());
    }
    // Everything else (space flag, ...) is not kept.
  }
  return pFiler->filerStatus();
}
