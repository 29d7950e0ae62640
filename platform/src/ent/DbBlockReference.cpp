// OdDbBlockReference: placement, drawing through the transforming context, extents, filing.
#include "DbBlockReference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "../db/DbInternal.h"
#include "../gi/GiXformDraw.h"
#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Places the entities of a block into a drawing, singly or as a rectangular array. blockTransform
// turns position, scale, rotation, normal and array cell into one matrix, and drawing and extents
// both carry the block's entities through it. Both enter the block through a BlockEntry, whose
// per-thread stack ends cycles and whose budget is shared by all nested references. The attributes
// belong to the reference and lie in world coordinates, so they bypass that matrix. Scale,
// rotation, normal and array values pass the same checks in the setters and in both readers, and
// the readers fill the reference's own fields only after those checks.
ODENT_DEFINE_MEMBERS(OdDbBlockReference, OdDbEntity, "INSERT")

namespace {

// The blocks being drawn or measured right now, outermost first, and what the outermost
// reference has spent of its budget. Drawing runs on one thread; the state is per thread.
struct NestingState {
  // Entries are strictly nested, so the back is the innermost block being walked.
  std::vector<const OdDbBlockTableRecord*> stack;
  long spent = 0;
};
thread_local NestingState t_nesting;

// Enters a block for drawing or extents; false when it must not be entered (it is being drawn
// already, the nesting is too deep, or the budget is spent). Leaves it on destruction.
class BlockEntry {
 public:
  // A block is refused only while it is still on the stack: if A holds B and B holds A, the second
  // entry of A fails, but two references to B side by side both succeed because the first has left
  // by then.
  explicit BlockEntry(const OdDbBlockTableRecord* pBlock) {
    NestingState& s = t_nesting;
    // An empty stack means an outermost reference, which starts with a fresh budget. Nested
    // entries keep the running count, so the limit covers the whole tree and not each level.
    if (s.stack.empty()) s.spent = 0;
    if (!pBlock || s.stack.size() >= OdDbBlockReference::kMaxNesting ||
        s.spent >= OdDbBlockReference::kMaxDrawnEntities ||
        std::find(s.stack.begin(), s.stack.end(), pBlock) != s.stack.end())
      return;
    s.stack.push_back(pBlock);
    m_entered = true;
  }
  // Only an entry that pushed may pop, otherwise a refused one would remove the block of the
  // reference around it.
  ~BlockEntry() {
    if (m_entered) t_nesting.stack.pop_back();
  }
  // A copy would pop the same block a second time.
  BlockEntry(const BlockEntry&) = delete;
  BlockEntry& operator=(const BlockEntry&) = delete;
  bool entered() const { return m_entered; }
  // Counts one entity against the budget; false when the budget is spent.
  static bool spend() { return ++t_nesting.spent <= OdDbBlockReference::kMaxDrawnEntities; }

 private:
  bool m_entered = false;
};

// Either of the two low flag bits hides the layer. A layer without a record counts as shown.
bool layerHidden(const OdDbEntity* pEnt, const OdDbObjectId& layer0) {
  const OdDbObjectId layer = pEnt->layerId();
  if (layer == layer0) return false;  // follows the reference's layer, which is shown
  const OdDbLayerTableRecord* pLayer = OdDbDatabaseAccess::layerRecord(layer);
  return pLayer && (pLayer->flagsInternal() & 3) != 0;
}

// Gives an empty string when the id does not open as a block record, so both callers can write the
// result as it is.
OdString blockName(const OdDbObjectId& id) {
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  OdDbBlockTableRecordPtr pBlock = OdDbBlockTableRecord::cast(pObj.get());
  return pBlock.isNull() ? OdString() : pBlock->getName();
}

// The DWG version of a reference that files its attributes after its own fields.
constexpr OdUInt8 kDwgVersionAttributes = 2;

// Negative factors are allowed and mirror the block. Zero is not: it would flatten an axis, and
// subTransformBy could no longer recover a direction from it. The finite test also turns away NaN.
bool isValidScale(double s) {
  return std::isfinite(s) && s != 0.0;
}

}  // namespace

OdDbBlockReference::OdDbBlockReference() = default;

OdDbObjectId OdDbBlockReference::blockTableRecord() const {
  assertReadEnabled();
  return m_blockId;
}
// The id is stored unchecked. If no block record is found for it later, drawing shows nothing and
// the extents are invalid.
void OdDbBlockReference::setBlockTableRecord(const OdDbObjectId& blockId) {
  assertWriteEnabled();
  m_blockId = blockId;
}
OdGePoint3d OdDbBlockReference::position() const {
  assertReadEnabled();
  return m_position;
}
void OdDbBlockReference::setPosition(const OdGePoint3d& position) {
  assertWriteEnabled();
  m_position = position;
}

void OdDbBlockReference::getScaleFactors(double& sx, double& sy, double& sz) const {
  assertReadEnabled();
  sx = m_scale[0];
  sy = m_scale[1];
  sz = m_scale[2];
}

OdResult OdDbBlockReference::setScaleFactors(double sx, double sy, double sz) {
  assertWriteEnabled();
  // All three factors are tested before the first is stored, so a refused call leaves the old
  // scale whole.
  if (!isValidScale(sx) || !isValidScale(sy) || !isValidScale(sz)) return eInvalidInput;
  m_scale[0] = sx;
  m_scale[1] = sy;
  m_scale[2] = sz;
  return eOk;
}

double OdDbBlockReference::rotation() const {
  assertReadEnabled();
  return m_rotation;
}

OdResult OdDbBlockReference::setRotation(double rotation) {
  assertWriteEnabled();
  if (!std::isfinite(rotation)) return eInvalidInput;
  m_rotation = odgi::normalizeAngle(rotation);
  return eOk;
}

OdGeVector3d OdDbBlockReference::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbBlockReference::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  // Normalised once more, so that any deviation the check tolerates does not get into the
  // matrices.
  m_normal = normal.normal();
  return eOk;
}

// Spacings may be zero or negative, which stacks the copies or runs them the other way; only the
// counts have a lower limit.
OdResult OdDbBlockReference::setArray(int columns, int rows, double columnSpacing,
                                      double rowSpacing) {
  assertWriteEnabled();
  // The product is formed in 64 bits because two valid ints can overflow: 65536 by 65536 is
  // 4294967296, too large for a 32-bit int, and could otherwise slip under the limit.
  if (columns < 1 || rows < 1 || static_cast<long long>(columns) * rows > kMaxArrayItems ||
      !std::isfinite(columnSpacing) || !std::isfinite(rowSpacing))
    return eInvalidInput;
  m_columns = columns;
  m_rows = rows;
  m_columnSpacing = columnSpacing;
  m_rowSpacing = rowSpacing;
  return eOk;
}

int OdDbBlockReference::columns() const {
  assertReadEnabled();
  return m_columns;
}
int OdDbBlockReference::rows() const {
  assertReadEnabled();
  return m_rows;
}
double OdDbBlockReference::columnSpacing() const {
  assertReadEnabled();
  return m_columnSpacing;
}
double OdDbBlockReference::rowSpacing() const {
  assertReadEnabled();
  return m_rowSpacing;
}

unsigned OdDbBlockReference::numAttributes() const {
  assertReadEnabled();
  return static_cast<unsigned>(m_attributes.size());
}

// The object stays owned by the reference, and an index past the end gives null. subTransformBy
// replaces the attributes with clones, so fetch the pointer again after a transform.
const OdDbAttribute* OdDbBlockReference::attributeAt(unsigned index) const {
  assertReadEnabled();
  return index < m_attributes.size() ? m_attributes[index].get() : nullptr;
}

// Takes only attributes that are not in a database yet, since they are filed inside the reference.
// The count limit is the one dwgInFields applies, so a full list can still be read back.
OdResult OdDbBlockReference::appendAttribute(const OdDbAttributePtr& pAttribute) {
  assertWriteEnabled();
  if (pAttribute.isNull() || pAttribute->isPersistent() || m_attributes.size() >= kMaxAttributes)
    return eInvalidInput;
  m_attributes.push_back(pAttribute);
  return eOk;
}

// Maps block coordinates to those of the space holding the reference. The axes of the normal's
// plane are turned by the rotation to give x and y; the scale goes into the matrix columns only.
// Row and column offsets use the unscaled axes, so spacing does not grow with the scale. With
// position (10,0,0), no rotation, plane axes X and Y, column spacing 5 and scale 2, column 1
// starts at (15,0,0) and the block point (1,0,0) lands on (17,0,0).
OdGeMatrix3d OdDbBlockReference::blockTransform(int column, int row) const {
  assertReadEnabled();
  OdGeVector3d px, py;
  odgi::planeAxes(m_normal, px, py);
  const double c = std::cos(m_rotation), s = std::sin(m_rotation);
  const OdGeVector3d x = px * c + py * s, y = py * c - px * s;
  const OdGePoint3d origin = m_position + x * (column * m_columnSpacing) + y * (row * m_rowSpacing);
  OdGeMatrix3d m;
  m.setCoordSystem(origin, x * m_scale[0], y * m_scale[1], m_normal * m_scale[2]);
  return m;
}

bool OdDbBlockReference::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return true;
  const OdDbBlockTableRecord* pBlock = OdDbDatabaseAccess::blockRecord(m_blockId);
  // The entry has to live until the method returns: references inside the block run this same
  // method on the same thread and must find this block on the stack.
  BlockEntry entry(pBlock);
  // A refused block counts as drawn, with neither its entities nor the attributes shown. Returning
  // true keeps the outer drawing going.
  if (!entry.entered()) return true;
  OdDbDatabase* pDb = m_blockId.database();

  // What "by block" means for the block's entities: this reference's colour and layer as
  // they are in force now (an outer reference has resolved its own already).
  OdGiSubEntityTraits& traits = pWd->subEntityTraits();
  OdGiByBlock byBlock;
  byBlock.color = traits.color();
  byBlock.hasTrueColor = traits.hasTrueColor();
  byBlock.trueColor = traits.trueColor();
  byBlock.layer = traits.layer();
  byBlock.layer0 = pDb ? pDb->getLayerZeroId().stub() : nullptr;
  // Line type and line weight by block: the reference's own, or its layer's.
  {
    const OdDbLayerTableRecord* pLayer =
        OdDbDatabaseAccess::layerRecord(OdDbObjectId(byBlock.layer));
    byBlock.lineTypeByBlock = pDb ? pDb->getLinetypeId(OD_T("ByBlock")).stub() : nullptr;
    byBlock.lineType = traits.lineType();
    // No line type, or by block itself, cannot serve as the answer to by block, so the layer's
    // line type takes over.
    if (!byBlock.lineType || byBlock.lineType == byBlock.lineTypeByBlock)
      byBlock.lineType = pLayer ? pLayer->linetypeInternal().stub() : nullptr;
    // A continuous layer: the record of that name, so that by block does not become by layer.
    if (!byBlock.lineType && pDb) byBlock.lineType = pDb->getLinetypeId(OD_T("Continuous")).stub();
    byBlock.lineWeight = traits.lineWeight();
    if (byBlock.lineWeight == OdDb::kLnWtByLayer || byBlock.lineWeight == OdDb::kLnWtByBlock)
      byBlock.lineWeight = pLayer ? pLayer->lineWeightInternal() : OdDb::kLnWtByLwDefault;
  }
  // The colour handed to the block's entities has to be a real one, so by layer and by block are
  // resolved here through the reference's layer, with index 7 when that layer has no record.
  if (byBlock.color == kOdGiColorByLayer || byBlock.color == kOdGiColorByBlock) {
    const OdDbLayerTableRecord* pLayer =
        OdDbDatabaseAccess::layerRecord(OdDbObjectId(byBlock.layer));
    byBlock.color = pLayer ? pLayer->colorInternal() : 7;
  }
  // The traits are put back after every entity, as a viewer does between drawables.
  const OdUInt16 color0 = traits.color();
  const bool hasTrue0 = traits.hasTrueColor();
  const OdUInt32 true0 = traits.trueColor();
  OdDbStub* layer0 = traits.layer();
  const OdGiFillType fill0 = traits.fillType();
  const OdDb::LineWeight weight0 = traits.lineWeight();
  OdDbStub* lineType0 = traits.lineType();
  const double lineTypeScale0 = traits.lineTypeScale();

  // The list is fetched once and reused for each cell of the array.
  const OdDbObjectIdArray ids = pDb ? pDb->entityIds(m_blockId) : OdDbObjectIdArray();
  for (int row = 0; row < m_rows; ++row) {
    for (int col = 0; col < m_columns; ++col) {
      // Each cell has its own matrix and so needs its own transforming context; the by-block
      // values are the same for all cells.
      OdGiXformDraw inner(pWd, blockTransform(col, row), byBlock);
      for (const OdDbObjectId& id : ids) {
        // Entities are counted per cell and before the skips below, so hidden ones and attribute
        // definitions cost budget too: a 10 by 10 array of a 20-entity block spends 2000, plus
        // whatever nested blocks use. When the budget runs out the whole drawing ends, attributes
        // included.
        if (!BlockEntry::spend()) return true;
        OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
        // The raw pointer is good only while pObj holds the object open, that is, to the end of
        // this pass.
        OdDbEntity* pEnt = pObj.isNull() ? nullptr : OdDbEntity::cast(pObj.get()).get();
        if (!pEnt || layerHidden(pEnt, OdDbObjectId(byBlock.layer0))) continue;
        // The reference's attributes stand for the block's definitions.
        if (pEnt->isKindOf(OdDbAttributeDefinition::desc())) continue;
        // The entity's traits have to be set before its geometry is drawn, because the geometry
        // takes the traits in force at that moment.
        pEnt->setAttributes(&inner.drawableTraits());
        pEnt->worldDraw(&inner);
        traits.setColor(color0);
        if (hasTrue0) traits.setTrueColor(true0);
        traits.setLayer(layer0);
        traits.setFillType(fill0);
        traits.setLineWeight(weight0);
        traits.setLineType(lineType0);
        traits.setLineTypeScale(lineTypeScale0);
      }
    }
  }
  // The attributes stand in world coordinates; by block, they take the reference's traits.
  if (!m_attributes.empty()) {
    // Drawn once with the identity matrix, outside the loops, so an array does not repeat the
    // attributes.
    OdGiXformDraw inner(pWd, OdGeMatrix3d(), byBlock);
    for (const OdDbAttributePtr& pAttr : m_attributes) {
      if (pAttr->isInvisible() || layerHidden(pAttr.get(), OdDbObjectId(byBlock.layer0))) continue;
      pAttr->setAttributes(&inner.drawableTraits());
      pAttr->worldDraw(&inner);
      traits.setColor(color0);
      if (hasTrue0) traits.setTrueColor(true0);
      traits.setLayer(layer0);
      traits.setFillType(fill0);
      traits.setLineWeight(weight0);
      traits.setLineType(lineType0);
      traits.setLineTypeScale(lineTypeScale0);
    }
  }
  return true;
}

// Gathers one box in block coordinates, carries its corners through the array's matrices and then
// joins the attributes' own box. The result encloses the block but need not be tight: a circle of
// diameter 1 in a block turned by 45 degrees gives a box about 1.414 wide. Layer visibility plays
// no part, so entities on hidden layers count here although they are not drawn.
OdResult OdDbBlockReference::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents = OdDbExtents();
  const OdDbBlockTableRecord* pBlock = OdDbDatabaseAccess::blockRecord(m_blockId);
  BlockEntry entry(pBlock);
  OdDbDatabase* pDb = m_blockId.database();
  if (!entry.entered() || !pDb) return eInvalidExtents;
  OdDbExtents inBlock;
  for (const OdDbObjectId& id : pDb->entityIds(m_blockId)) {
    if (!BlockEntry::spend()) break;
    OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
    OdDbEntity* pEnt = pObj.isNull() ? nullptr : OdDbEntity::cast(pObj.get()).get();
    // Skipped as in drawing: the reference's attributes are measured in place of the definitions.
    if (pEnt && pEnt->isKindOf(OdDbAttributeDefinition::desc())) continue;
    OdDbExtents e;
    // An entity that has no extents is passed over and does not spoil the rest.
    if (pEnt && pEnt->getGeomExtents(e) == eOk && e.isValidExtents()) inBlock.addExt(e);
  }
  OdDbExtents attrs;
  for (const OdDbAttributePtr& pAttr : m_attributes) {
    OdDbExtents e;
    if (!pAttr->isInvisible() && pAttr->getGeomExtents(e) == eOk && e.isValidExtents())
      attrs.addExt(e);
  }
  // With nothing measurable in the block, the attributes alone decide; without them there are no
  // extents at all.
  if (!inBlock.isValidExtents()) {
    if (!attrs.isValidExtents()) return eInvalidExtents;
    extents = attrs;
    return eOk;
  }
  // The array's corner copies bound all the others.
  const int cols[2] = {0, m_columns - 1}, rows[2] = {0, m_rows - 1};
  const OdGePoint3d lo = inBlock.minPoint(), hi = inBlock.maxPoint();
  for (int c : cols)
    for (int r : rows) {
      const OdGeMatrix3d m = blockTransform(c, r);
      // The three low bits of i choose low or high for x, y and z, which covers the eight corners:
      // i = 5 takes high x, low y and high z.
      for (int i = 0; i < 8; ++i)
        extents.addPoint(
            m * OdGePoint3d(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    }
  if (attrs.isValidExtents()) extents.addExt(attrs);
  return eOk;
}

// Transforms the block's matrix and reads scale, rotation and normal back out of the resulting
// axes. This works only while the axes stay perpendicular, as the fields cannot express a shear.
// All tests and the attribute copies come before the first assignment, so a refused matrix leaves
// the reference unchanged.
OdResult OdDbBlockReference::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  const OdGeMatrix3d f = xfm * blockTransform();
  const OdGeVector3d a = f * OdGeVector3d::kXAxis, b = f * OdGeVector3d::kYAxis,
                     c = f * OdGeVector3d::kZAxis;
  const double la = a.length(), lb = b.length(), lc = c.length();
  // Written as negated comparisons so that a NaN length is refused as well as a collapsed axis.
  if (!(la > 0) || !(lb > 0) || !(lc > 0)) return eNotApplicable;
  const double tol = 1e-9;
  // Dividing a dot product by both lengths gives the cosine, so the tolerance does not depend on
  // size. Stretching X by 2 on a reference turned by 45 degrees gives axes whose cosine is -0.6,
  // and is refused.
  if (std::fabs(a.dotProduct(b)) > tol * la * lb || std::fabs(a.dotProduct(c)) > tol * la * lc ||
      std::fabs(b.dotProduct(c)) > tol * lb * lc)
    return eNotApplicable;
  const OdGeVector3d n = a.crossProduct(b).normal();
  OdGeVector3d px, py;
  odgi::planeAxes(n, px, py);
  double k = 1;
  odgi::isConformalInPlane(xfm, m_normal, k);
  // Attributes that cannot follow (a shear across their baseline) keep the reference still.
  std::vector<OdDbAttributePtr> moved;
  // Works on clones: if the third attribute fails, the first two originals have not moved.
  for (const OdDbAttributePtr& pAttr : m_attributes) {
    OdDbAttributePtr pCopy = OdDbAttribute::cast(pAttr->clone());
    if (pCopy.isNull() || pCopy->transformBy(xfm) != eOk) return eNotApplicable;
    moved.push_back(pCopy);
  }
  m_attributes.swap(moved);
  m_position = xfm * m_position;
  m_normal = n;
  // The rotation is the angle of the new x axis, measured in the plane axes that blockTransform
  // will derive from the new normal. Taken from any other axes it would not rebuild the same
  // matrix.
  m_rotation = odgi::normalizeAngle(std::atan2(a.dotProduct(py), a.dotProduct(px)));
  m_scale[0] = la;
  m_scale[1] = lb;
  // x and y scales come out positive, and a mirror shows up in the sign of z. Mirroring X on a
  // plain reference gives a = (-1,0,0) and b = (0,1,0), hence n = (0,0,-1); c is still (0,0,1), so
  // the z scale becomes -1.
  m_scale[2] = c.dotProduct(n) < 0 ? -lc : lc;
  m_columnSpacing *= k;
  m_rowSpacing *= k;
  return eOk;
}

OdResult OdDbBlockReference::subGetGripPoints(OdGePoint3dArray& gripPoints,
                                              OdIntArray& /*osnapModes*/,
                                              OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  gripPoints.append(m_position);
  return eOk;
}

void OdDbBlockReference::subList() const {
  OdDbEntity::subList();
  OdString line;
  line.format(OD_T("    Block: \"%ls\"\n"), blockName(m_blockId).c_str());
  odPrintConsole(line);
}

// The order of the writes is the file layout and has to match dwgInFields field by field.
OdResult OdDbBlockReference::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dwgOutFields(pFiler);
  if (r != eOk) return r;
  // Without attributes the record keeps the common version and ends after the row spacing; the
  // higher version announces that a count and the attributes follow.
  pFiler->wrUInt8(m_attributes.empty() ? odent::kDwgVersion : kDwgVersionAttributes);
  pFiler->wrHardPointerId(m_blockId);
  pFiler->wrPoint3d(m_position);
  for (double s : m_scale) pFiler->wrDouble(s);
  pFiler->wrDouble(m_rotation);
  pFiler->wrVector3d(m_normal);
  pFiler->wrInt32(m_columns);
  pFiler->wrInt32(m_rows);
  pFiler->wrDouble(m_columnSpacing);
  pFiler->wrDouble(m_rowSpacing);
  if (!m_attributes.empty()) {
    pFiler->wrInt32(static_cast<OdInt32>(m_attributes.size()));
    for (const OdDbAttributePtr& pAttr : m_attributes) {
      const OdResult ra = pAttr->dwgOutFields(pFiler);
      if (ra != eOk) return ra;
    }
  }
  return pFiler->filerStatus();
}

OdResult OdDbBlockReference::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dwgInFields(pFiler);
  if (r != eOk) return r;
  const OdUInt8 version = pFiler->rdUInt8();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  // A newer version may have a layout this reader does not know, so the object asks to be kept as
  // a proxy.
  if (version > kDwgVersionAttributes) return eMakeMeProxy;
  const OdDbObjectId block = pFiler->rdHardPointerId();
  const OdGePoint3d pos = pFiler->rdPoint3d();
  double s[3];
  for (double& v : s) v = pFiler->rdDouble();
  const double rot = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  const OdInt32 cols = pFiler->rdInt32();
  const OdInt32 rows = pFiler->rdInt32();
  const double cs = pFiler->rdDouble();
  const double rs = pFiler->rdDouble();
  // Checked ahead of the values, so that a failed read is reported as the filer's own error and
  // not as bad data.
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!odgi::isFinite(pos) || !isValidScale(s[0]) || !isValidScale(s[1]) || !isValidScale(s[2]) ||
      !std::isfinite(rot) || !odent::isUnitNormal(n) || cols < 1 || rows < 1 ||
      static_cast<long long>(cols) * rows > kMaxArrayItems || !std::isfinite(cs) ||
      !std::isfinite(rs))
    return eBadFileFormat;
  std::vector<OdDbAttributePtr> attributes;
  if (version == kDwgVersionAttributes) {
    const OdInt32 count = pFiler->rdInt32();
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
    // Zero is damage too, because the writer uses this version only when there is at least one
    // attribute.
    if (count < 1 || count > kMaxAttributes) return eBadFileFormat;
    for (OdInt32 i = 0; i < count; ++i) {
      OdDbAttributePtr pAttr = OdDbAttribute::createObject();
      const OdResult ra = pAttr->dwgInFields(pFiler);
      // An attribute here is part of the reference and not an object of its own. Passed on as it
      // is, its proxy request would be taken for one by the whole reference.
      if (ra != eOk) return ra == eMakeMeProxy ? eBadFileFormat : ra;
      attributes.push_back(pAttr);
    }
  }
  // For a record without attributes the local list is empty, so the swap also clears what the
  // object held before.
  m_attributes.swap(attributes);
  m_blockId = block;
  m_position = pos;
  for (int i = 0; i < 3; ++i) m_scale[i] = s[i];
  m_rotation = rot;
  m_normal = n.normal();
  m_columns = cols;
  m_rows = rows;
  m_columnSpacing = cs;
  m_rowSpacing = rs;
  return eOk;
}

OdResult OdDbBlockReference::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbBlockReference"));
  // Group 66 announces that attributes follow the insert; their data is not written by this
  // method.
  if (!m_attributes.empty()) pFiler->wrInt16(66, 1);
  pFiler->wrString(2, blockName(m_blockId));
  // Written in the coordinates of the normal's plane, which dxfInFields turns back with
  // planeToWorld.
  pFiler->wrPoint3d(10, odgi::worldToPlane(m_normal, m_position));
  // Groups 41 to 43 are left out at 1, the value the reader starts from. The rotation, array and
  // normal groups below are handled likewise with their own defaults.
  for (int i = 0; i < 3; ++i)
    if (m_scale[i] != 1.0) pFiler->wrDouble(41 + i, m_scale[i]);
  if (m_rotation != 0.0) pFiler->wrDouble(50, m_rotation * 180.0 / odgi::kPi);
  // The four array groups go out together as soon as either count exceeds 1. Spacing has no effect
  // on a single cell.
  if (m_columns > 1 || m_rows > 1) {
    pFiler->wrInt16(70, static_cast<OdInt16>(m_columns));
    pFiler->wrInt16(71, static_cast<OdInt16>(m_rows));
    pFiler->wrDouble(44, m_columnSpacing);
    pFiler->wrDouble(45, m_rowSpacing);
  }
  if (!m_normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbBlockReference::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbBlockReference"))) return eBadDxfSequence;
  OdString name;
  OdGePoint3d pos;
  // These starting values must agree with what dxfOutFields leaves out, as a missing group means
  // its default.
  double s[3] = {1, 1, 1}, rot = 0, cs = 0, rs = 0;
  int cols = 1, rows = 1;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 2:
        name = pFiler->rdString();
        break;
      case 10:
        pos = pFiler->rdPoint3d();
        break;
      case 41:
      case 42:
      case 43:
        // Codes 41, 42 and 43 become indexes 0, 1 and 2.
        s[code - 41] = pFiler->rdDouble();
        break;
      case 50:
        // The file holds degrees and the field radians: 90 becomes half of pi.
        rot = pFiler->rdDouble() * odgi::kPi / 180.0;
        break;
      case 70:
        cols = pFiler->rdInt16();
        break;
      case 71:
        rows = pFiler->rdInt16();
        break;
      case 44:
        cs = pFiler->rdDouble();
        break;
      case 45:
        rs = pFiler->rdDouble();
        break;
      case 210:
        n = pFiler->rdVector3d();
        break;
      default:
        break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odgi::isFinite(pos) || !isValidScale(s[0]) || !isValidScale(s[1]) || !isValidScale(s[2]) ||
      !std::isfinite(rot) || !odent::isUnitNormal(n) || cols < 1 || rows < 1 ||
      static_cast<long long>(cols) * rows > kMaxArrayItems || !std::isfinite(cs) ||
      !std::isfinite(rs))
    return eBadFileFormat;
  OdDbDatabase* pDb = pFiler->database();
  OdDbObjectId block;
  if (pDb && !name.isEmpty()) {
    block = pDb->getBlockId(name);
    // A reference may be read ahead of the block it names; adding the block under that name gives
    // it an id to point to now.
    if (block.isNull()) block = pDb->addBlock(name);
  }
  m_blockId = block;
  m_normal = n.normal();
  // Needs the new normal, so m_normal is set first. The helper takes the height above the plane,
  // the z of the filed point, before x and y.
  m_position = odgi::planeToWorld(m_normal, pos.z, pos.x, pos.y);
  for (int i = 0; i < 3; ++i) m_scale[i] = s[i];
  m_rotation = odgi::normalizeAngle(rot);
  m_columns = cols;
  m_rows = rows;
  m_columnSpacing = cs;
  m_rowSpacing = rs;
  return eOk;
}
