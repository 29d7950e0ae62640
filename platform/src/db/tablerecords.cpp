// Block and layer table records.
#include "DbFiler.h"
#include "DbInternal.h"
#include "DbLinetypeTableRecord.h"
#include "RxInit.h"

// Keeps the names of blocks and the names, colours, flags, linetypes and line weights of layers,
// and carries records to and from DWG and DXF filers. The name setters work on a record without a
// database, but once it has one they also ask it for name clashes and for the records whose name
// is fixed: model space, paper space and layer zero. The subErase methods protect those same
// three. Each filing method runs the OdDbObject part first and stops if that fails. DWG fields
// carry no codes, so reader and writer must agree on their order, while DXF values are found by
// group code.
ODRX_CONS_DEFINE_MEMBERS(OdDbBlockTableRecord, OdDbObject, odDbCreate<OdDbBlockTableRecord>(), 0, 0,
                         0, "BLOCK_RECORD", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbBlockTableRecord);
ODRX_CONS_DEFINE_MEMBERS(OdDbLayerTableRecord, OdDbObject, odDbCreate<OdDbLayerTableRecord>(), 0, 0,
                         0, "LAYER", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbLayerTableRecord);

// ---- blocks -----------------------------------------------------------------------------------

const OdChar* OdDbBlockTableRecord::kModelSpaceName = OD_T("*Model_Space");
const OdChar* OdDbBlockTableRecord::kPaperSpaceName = OD_T("*Paper_Space");

OdDbBlockTableRecord::OdDbBlockTableRecord() = default;
OdDbBlockTableRecord::~OdDbBlockTableRecord() = default;

OdString OdDbBlockTableRecord::getName() const {
  assertReadEnabled();
  return m_name;
}

// Names are only refused for being empty, not for their characters, so names starting with an
// asterisk pass here although the layer check would refuse them.
OdResult OdDbBlockTableRecord::setName(const OdString& name) {
  assertWriteEnabled();
  if (name.isEmpty()) return eInvalidInput;
  if (OdDbDatabase* pDb = database()) {
    // Once the record is one of the two spaces its name is fixed, and even setting the same name
    // again fails.
    if (isModelSpace() || isPaperSpace()) return eInvalidInput;
    const OdDbObjectId other = pDb->getBlockId(name);
    // The lookup finds this record itself when the name does not change, so only a different id
    // counts as a clash.
    if (!other.isNull() && other != objectId()) return eDuplicateKey;
  }
  m_name = name;
  return eOk;
}

// Decided by comparing ids, not by the name, so a record outside a database is neither model space
// nor paper space.
bool OdDbBlockTableRecord::isModelSpace() const {
  OdDbDatabase* pDb = database();
  return pDb && pDb->getModelSpaceId() == objectId();
}

bool OdDbBlockTableRecord::isPaperSpace() const {
  OdDbDatabase* pDb = database();
  return pDb && pDb->getPaperSpaceId() == objectId();
}

// The database does the adding and gets this record's id along with the entity. A record without a
// database returns the null id.
OdDbObjectId OdDbBlockTableRecord::appendOdDbEntity(OdDbEntity* pEntity) {
  OdDbDatabase* pDb = database();
  if (!pDb) return OdDbObjectId::kNull;
  return pDb->addEntity(pEntity, objectId());
}

OdDbObjectIdArray OdDbBlockTableRecord::entityIds(bool includeErased) const {
  OdDbObjectIdArray ids;
  // The list keeps the ids of erased entities, so they are filtered on every call, and one that is
  // unerased shows up again at its old place.
  for (const auto& id : m_entities)
    if (includeErased || !id.isErased()) ids.append(id);
  return ids;
}

OdResult OdDbBlockTableRecord::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbObject::dwgOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrString(m_name);
  return pFiler->filerStatus();
}

OdResult OdDbBlockTableRecord::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult res = OdDbObject::dwgInFields(pFiler);
  if (res != eOk) return res;
  const OdString name = pFiler->rdString();
  // The filer's status comes before the test for an empty name, so a failed read reports its own
  // error and not eBadFileFormat. The name is stored only after both tests.
  if ((res = pFiler->filerStatus()) != eOk) return res;
  if (name.isEmpty()) return eBadFileFormat;
  m_name = name;
  return eOk;
}

OdResult OdDbBlockTableRecord::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbObject::dxfOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrSubclassMarker(OD_T("AcDbSymbolTableRecord"));
  pFiler->wrSubclassMarker(OD_T("AcDbBlockTableRecord"));
  pFiler->wrString(2, m_name);
  return pFiler->filerStatus();
}

OdResult OdDbBlockTableRecord::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult res = OdDbObject::dxfInFields(pFiler);
  if (res != eOk) return res;
  // The result is dropped on purpose of reading on: this marker may be absent, while the block
  // marker after it is required.
  pFiler->atSubclassData(OD_T("AcDbSymbolTableRecord"));
  if (!pFiler->atSubclassData(OD_T("AcDbBlockTableRecord"))) return eBadDxfSequence;
  while (!pFiler->atEndOfObject()) {
    const int code = pFiler->nextItem();
    // Groups with other codes are passed over by the next call to nextItem.
    if (code == 2) m_name = pFiler->rdString();
  }
  return m_name.isEmpty() ? eBadDxfSequence : pFiler->filerStatus();
}

// Only erasing is refused. Unerasing, with erasing false, passes for every block.
OdResult OdDbBlockTableRecord::subErase(bool erasing) {
  if (erasing && (isModelSpace() || isPaperSpace())) return eCannotBeErasedByCaller;
  return eOk;
}

// ---- layers -----------------------------------------------------------------------------------

namespace {
// Bits of m_flags, which DWG stores as they are, so changing a value changes the meaning of stored
// records. DXF uses other bits and needs a mapping. kAllFlags is the sum 1 + 2 + 4 + 8 and must
// grow with any new flag, or dwgInFields will refuse it.
enum LayerFlags : OdUInt8 { kOff = 1, kFrozen = 2, kLocked = 4, kHidden = 8, kAllFlags = 15 };
}

OdDbLayerTableRecord::OdDbLayerTableRecord() = default;
OdDbLayerTableRecord::~OdDbLayerTableRecord() = default;

// The one rule for layer names, shared by setName and both readers: 1 to 255 characters, no
// control characters below 0x20 and none of the characters listed in the switch.
bool OdDbLayerTableRecord::isValidName(const OdString& name) {
  if (name.isEmpty() || name.getLength() > 255) return false;
  for (int i = 0; i < name.getLength(); ++i) {
    const OdChar c = name.getAt(i);
    if (c < 0x20) return false;
    switch (c) {
      case L'<':
      case L'>':
      case L'/':
      case L'\\':
      case L'"':
      case L':':
      case L';':
      case L'?':
      case L'*':
      case L'|':
      case L',':
      case L'=':
      case L'`':
        return false;
      default:
        break;
    }
  }
  return true;
}

OdString OdDbLayerTableRecord::getName() const {
  assertReadEnabled();
  return m_name;
}

OdResult OdDbLayerTableRecord::setName(const OdString& name) {
  assertWriteEnabled();
  if (!isValidName(name)) return eInvalidInput;
  if (OdDbDatabase* pDb = database()) {
    // Tested after the name itself but before the clash lookup, so layer zero cannot be renamed,
    // not even to its present name.
    if (pDb->getLayerZeroId() == objectId()) return eInvalidInput;
    const OdDbObjectId other = pDb->getLayerId(name);
    if (!other.isNull() && other != objectId()) return eDuplicateKey;
  }
  m_name = name;
  return eOk;
}

OdUInt16 OdDbLayerTableRecord::colorIndex() const {
  assertReadEnabled();
  return m_colorIndex;
}

OdResult OdDbLayerTableRecord::setColorIndex(OdUInt16 colorIndex) {
  assertWriteEnabled();
  // Zero must stay out because DXF marks a layer as off by negating its colour, and zero has no
  // negative.
  if (colorIndex < 1 || colorIndex > 255) return eInvalidInput;
  m_colorIndex = colorIndex;
  return eOk;
}

// Defines the getter and setter for one bit and leaves the other bits alone. With m_flags at 5
// (off and locked), setIsOff(false) gives 5 & ~1 = 4, still locked. The casts bring the int
// results of the bit operators back to the width of the field.
#define LAYER_FLAG(getter, setter, bit)                                 \
  bool OdDbLayerTableRecord::getter() const {                           \
    assertReadEnabled();                                                \
    return (m_flags & (bit)) != 0;                                      \
  }                                                                     \
  void OdDbLayerTableRecord::setter(bool v) {                           \
    assertWriteEnabled();                                               \
    m_flags = v ? OdUInt8(m_flags | (bit)) : OdUInt8(m_flags & ~(bit)); \
  }
LAYER_FLAG(isOff, setIsOff, kOff)
LAYER_FLAG(isFrozen, setIsFrozen, kFrozen)
LAYER_FLAG(isLocked, setIsLocked, kLocked)
LAYER_FLAG(isHidden, setIsHidden, kHidden)
#undef LAYER_FLAG

OdResult OdDbLayerTableRecord::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbObject::dwgOutFields(pFiler);
  if (res != eOk) return res;
  // dwgInFields reads these three values in the same order and with the same widths, so a change
  // here needs the same change there.
  pFiler->wrString(m_name);
  pFiler->wrUInt16(m_colorIndex);
  pFiler->wrUInt8(m_flags);
  return pFiler->filerStatus();
}

OdResult OdDbLayerTableRecord::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult res = OdDbObject::dwgInFields(pFiler);
  if (res != eOk) return res;
  const OdString name = pFiler->rdString();
  const OdUInt16 color = pFiler->rdUInt16();
  const OdUInt8 flags = pFiler->rdUInt8();
  if ((res = pFiler->filerStatus()) != eOk) return res;
  // All three values are tested before one is stored, so a refused record leaves the members as
  // they were. Unknown flag bits are refused too: 19 & ~15 leaves 16, which is not zero.
  if (!isValidName(name) || color < 1 || color > 255 || (flags & ~kAllFlags)) return eBadFileFormat;
  m_name = name;
  m_colorIndex = color;
  m_flags = flags;
  return eOk;
}

OdResult OdDbLayerTableRecord::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbObject::dxfOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrSubclassMarker(OD_T("AcDbSymbolTableRecord"));
  pFiler->wrSubclassMarker(OD_T("AcDbLayerTableRecord"));
  pFiler->wrString(2, m_name);
  // Group 70 has frozen at 1 and locked at 4, while kFrozen is 2, so the bits are mapped one by
  // one: m_flags 6 is written as 5. The off state travels in the sign of the colour instead.
  pFiler->wrInt16(70, OdInt16(((m_flags & kFrozen) ? 1 : 0) | ((m_flags & kLocked) ? 4 : 0)));
  // Colour 7 is written as 7 when the layer is on and as -7 when it is off.
  pFiler->wrInt16(62, (m_flags & kOff) ? OdInt16(-OdInt16(m_colorIndex)) : OdInt16(m_colorIndex));
  const OdDbLinetypeTableRecord* pType =
      dynamic_cast<const OdDbLinetypeTableRecord*>(OdDbDatabaseAccess::object(m_linetypeId));
  // The linetype goes out by name. An id that does not lead to a linetype record is written as
  // Continuous.
  pFiler->wrString(6, pType ? pType->name() : OdString(OD_T("Continuous")));
  // The default weight is expressed by leaving group 370 out.
  if (m_lineWeight != OdDb::kLnWtByLwDefault)
    pFiler->wrInt16(370, static_cast<OdInt16>(m_lineWeight));
  return pFiler->filerStatus();
}

OdResult OdDbLayerTableRecord::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult res = OdDbObject::dxfInFields(pFiler);
  if (res != eOk) return res;
  pFiler->atSubclassData(OD_T("AcDbSymbolTableRecord"));
  if (!pFiler->atSubclassData(OD_T("AcDbLayerTableRecord"))) return eBadDxfSequence;
  OdString name;
  while (!pFiler->atEndOfObject()) {
    const int code = pFiler->nextItem();
    if (code == 2) {
      name = pFiler->rdString();
    } else if (code == 70) {
      const OdInt16 f = pFiler->rdInt16();
      // Off and hidden are kept because group 70 does not carry them, and group 62 may already
      // have set off. With m_flags at 1 and f at 5 the result is 1 | 2 | 4 = 7.
      m_flags =
          OdUInt8((m_flags & (kOff | kHidden)) | ((f & 1) ? kFrozen : 0) | ((f & 4) ? kLocked : 0));
    } else if (code == 62) {
      OdInt16 c = pFiler->rdInt16();
      if (c < 0) {
        m_flags |= kOff;
        c = OdInt16(-c);
      }
      // A colour outside 1 to 255 is passed over and the present one stays.
      if (c >= 1 && c <= 255) m_colorIndex = OdUInt16(c);
    } else if (code == 370) {
      // The setter does the range check, and a weight it refuses leaves the present one in place.
      setLineWeight(static_cast<OdDb::LineWeight>(pFiler->rdInt16()));
    } else if (code == 6) {
      const OdString type = pFiler->rdString();
      if (OdDbDatabase* pDb = pFiler->database()) m_linetypeId = pDb->getLinetypeId(type);
    }
  }
  // The local name starts empty, so a record without group 2 fails here as well, and m_name
  // changes only for a valid name.
  if (!isValidName(name)) return eBadDxfSequence;
  m_name = name;
  return pFiler->filerStatus();
}

OdResult OdDbLayerTableRecord::subErase(bool erasing) {
  OdDbDatabase* pDb = database();
  if (erasing && pDb && pDb->getLayerZeroId() == objectId()) return eCannotBeErasedByCaller;
  return eOk;
}

OdDbObjectId OdDbLayerTableRecord::linetypeId() const {
  assertReadEnabled();
  return m_linetypeId;
}

// The id is stored without a check that it names a linetype; dxfOutFields finds that out when it
// looks the record up.
void OdDbLayerTableRecord::setLinetype(const OdDbObjectId& id) {
  assertWriteEnabled();
  m_linetypeId = id;
}

OdDb::LineWeight OdDbLayerTableRecord::lineWeight() const {
  assertReadEnabled();
  return m_lineWeight;
}

OdResult OdDbLayerTableRecord::setLineWeight(OdDb::LineWeight weight) {
  assertWriteEnabled();
  // The default value is let through on its own, next to the range from 0 to kLnWt211.
  if (weight != OdDb::kLnWtByLwDefault && (weight < 0 || weight > OdDb::kLnWt211))
    return eInvalidInput;
  m_lineWeight = weight;
  return eOk;
}
