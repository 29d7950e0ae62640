// OdDbDimension and OdDbLeader.
#include "DbDimension.h"

#include <algorithm>
#include <cmath>

#include "DbBlockReference.h"
#include "DbBlockTableRecord.h"
#include "DbDxfFiler.h"
#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"

// Holds dimensions and leaders. A dimension is a picture block plus its definition, kept as raw
// DXF groups of code and text: drawing and extents use only the block, while the groups are filed
// and written back out. A leader stores its own geometry and draws a line through its vertices, an
// optional hook line and a filled arrowhead at the first vertex. The order of fields in each DWG
// writer is matched by its reader.
ODENT_DEFINE_MEMBERS(OdDbDimension, OdDbEntity, "DIMENSION")
ODENT_DEFINE_MEMBERS(OdDbLeader, OdDbEntity, "LEADER")

// ---- dimensions ---------------------------------------------------------------------------------

OdDbDimension::OdDbDimension() = default;

OdDbObjectId OdDbDimension::dimBlockId() const {
  assertReadEnabled();
  return m_blockId;
}

void OdDbDimension::setDimBlockId(const OdDbObjectId& id) {
  assertWriteEnabled();
  m_blockId = id;
}

const std::vector<OdDbDimension::Group>& OdDbDimension::definition() const {
  assertReadEnabled();
  return m_groups;
}

void OdDbDimension::setDefinition(const std::vector<Group>& groups) {
  assertWriteEnabled();
  m_groups = groups;
}

// The first group 70 decides. Only its low four bits carry the kind, the higher ones being flags:
// 164 is 128 + 32 + 4 and gives 4. Kinds above 6, unreadable text and a missing group all give 0.
int OdDbDimension::dimensionType() const {
  assertReadEnabled();
  for (const Group& g : m_groups)
    if (g.code == 70) {
      const int type = static_cast<int>(std::wcstol(g.value.c_str(), nullptr, 10)) & 15;
      return type <= 6 ? type : 0;
    }
  return 0;
}

namespace {

// The picture block drawn where it lies, through a block reference at the origin (which gives
// its entities the dimension's colour, layer and style by block).
OdDbBlockReferencePtr pictureOf(const OdDbObjectId& blockId) {
  // Without a block the result is null, which both callers test. Otherwise it is a temporary
  // reference that is not added to a database and lives only as long as the caller's pointer.
  if (blockId.isNull()) return OdDbBlockReferencePtr();
  OdDbBlockReferencePtr pRef = OdDbBlockReference::createObject();
  pRef->setBlockTableRecord(blockId);
  return pRef;
}

// Groups of the common dimension subclass; the others follow the markers of the kind.
bool isCommonDimensionGroup(int code) {
  // Groups are kept one by one, so a point needs the codes of all three coordinates here, such as
  // 10, 20 and 30. Leaving one out would send it behind the subclass markers, away from its point.
  switch (code) {
    case 10:
    case 20:
    case 30:
    case 11:
    case 21:
    case 31:
    case 12:
    case 22:
    case 32:
    case 70:
    case 1:
    case 71:
    case 72:
    case 41:
    case 42:
    case 53:
    case 51:
    case 3:
    case 210:
    case 220:
    case 230:
    case 280:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool OdDbDimension::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  OdDbBlockReferencePtr pRef = pictureOf(m_blockId);
  // Drawing through a block reference also brings its nesting guard and budget, so a picture block
  // that contains this very dimension does not recurse without end.
  if (!pRef.isNull() && pWd) pRef->worldDraw(pWd);
  return true;
}

OdResult OdDbDimension::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  OdDbBlockReferencePtr pRef = pictureOf(m_blockId);
  // The extents come from the picture alone; the points in the definition groups are not
  // consulted.
  if (pRef.isNull()) return eInvalidExtents;
  return pRef->getGeomExtents(extents);
}

OdResult OdDbDimension::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  OdResult res = OdDbEntity::dwgOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrHardPointerId(m_blockId);
  pFiler->wrInt32(static_cast<OdInt32>(m_groups.size()));
  for (const Group& g : m_groups) {
    pFiler->wrInt16(static_cast<OdInt16>(g.code));
    pFiler->wrString(g.value);
  }
  return pFiler->filerStatus();
}

OdResult OdDbDimension::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult res = OdDbEntity::dwgInFields(pFiler);
  if (res != eOk) return res;
  if ((res = odent::readVersion(pFiler)) != eOk) return res;
  m_blockId = pFiler->rdHardPointerId();
  const OdInt32 n = pFiler->rdInt32();
  m_groups.clear();
  // Each group takes at least three bytes: a count beyond what is left is damage.
  for (OdInt32 i = 0; i < n && pFiler->filerStatus() == eOk; ++i) {
    Group g;
    g.code = pFiler->rdInt16();
    g.value = pFiler->rdString();
    // A group cut off by the end of the data is dropped, not stored half read.
    if (pFiler->filerStatus() == eOk) m_groups.push_back(g);
  }
  return pFiler->filerStatus();
}

// The groups go out in two passes around the markers of the kind, each pass keeping their stored
// order. Code 10 is common and comes before the markers; code 13 is not and comes after them.
OdResult OdDbDimension::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbEntity::dxfOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrSubclassMarker(OD_T("AcDbDimension"));
  OdString blockName;
  OdDbObjectPtr pObj = m_blockId.openObject(OdDb::kForRead);
  if (const OdDbBlockTableRecord* pBlock = OdDbBlockTableRecord::cast(pObj.get()).get())
    blockName = pBlock->getName();
  pFiler->wrString(2, blockName);
  for (const Group& g : m_groups)
    if (isCommonDimensionGroup(g.code)) pFiler->wrString(g.code, g.value);
  // dimensionType returns only 0 to 6, so the default branch stands for 6 alone. Kind 0 writes two
  // markers because a rotated dimension builds on the aligned one.
  switch (dimensionType()) {
    case 0:
      pFiler->wrSubclassMarker(OD_T("AcDbAlignedDimension"));
      pFiler->wrSubclassMarker(OD_T("AcDbRotatedDimension"));
      break;
    case 1:
      pFiler->wrSubclassMarker(OD_T("AcDbAlignedDimension"));
      break;
    case 2:
      pFiler->wrSubclassMarker(OD_T("AcDb2LineAngularDimension"));
      break;
    case 3:
      pFiler->wrSubclassMarker(OD_T("AcDbDiametricDimension"));
      break;
    case 4:
      pFiler->wrSubclassMarker(OD_T("AcDbRadialDimension"));
      break;
    case 5:
      pFiler->wrSubclassMarker(OD_T("AcDb3PointAngularDimension"));
      break;
    default:
      pFiler->wrSubclassMarker(OD_T("AcDbOrdinateDimension"));
      break;
  }
  for (const Group& g : m_groups)
    if (!isCommonDimensionGroup(g.code)) pFiler->wrString(g.code, g.value);
  return pFiler->filerStatus();
}

// ---- leaders ------------------------------------------------------------------------------------

OdDbLeader::OdDbLeader() = default;

const OdGePoint3dArray& OdDbLeader::vertices() const {
  assertReadEnabled();
  return m_vertices;
}
void OdDbLeader::setVertices(const OdGePoint3dArray& vertices) {
  assertWriteEnabled();
  m_vertices = vertices;
}
bool OdDbLeader::hasArrowHead() const {
  assertReadEnabled();
  return m_hasArrow;
}
void OdDbLeader::setHasArrowHead(bool has) {
  assertWriteEnabled();
  m_hasArrow = has;
}
double OdDbLeader::arrowSize() const {
  assertReadEnabled();
  return m_arrowSize;
}
// A negative or non-finite size is ignored without notice and the old one stays. Zero is accepted
// and means that no arrowhead is drawn.
void OdDbLeader::setArrowSize(double size) {
  assertWriteEnabled();
  if (size >= 0 && std::isfinite(size)) m_arrowSize = size;
}
bool OdDbLeader::isSplined() const {
  assertReadEnabled();
  return m_splined;
}
void OdDbLeader::setSplined(bool splined) {
  assertWriteEnabled();
  m_splined = splined;
}
OdString OdDbLeader::dimensionStyle() const {
  assertReadEnabled();
  return m_style;
}
void OdDbLeader::setDimensionStyle(const OdString& name) {
  assertWriteEnabled();
  m_style = name;
}
OdDbObjectId OdDbLeader::annotation() const {
  assertReadEnabled();
  return m_annotation;
}
void OdDbLeader::setAnnotation(const OdDbObjectId& id) {
  assertWriteEnabled();
  m_annotation = id;
}
int OdDbLeader::annotationType() const {
  assertReadEnabled();
  return m_annotationType;
}
void OdDbLeader::setAnnotationType(int type) {
  assertWriteEnabled();
  m_annotationType = type;
}

bool OdDbLeader::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  // One vertex makes no line, and the arrowhead below reads the first two.
  if (!pWd || m_vertices.size() < 2) return true;
  OdGePoint3dArray path = m_vertices;
  // The hook line from the last vertex to the text along the leader's horizontal direction.
  if (m_annotationType == 0 && hookLine && textWidth > 0 && !horizontal.isZeroLength()) {
    // Direction 1 turns the hook round. With horizontal (1,0,0), text width 3 and the last vertex
    // at (5,5,0), it ends at (8,5,0), or at (2,5,0) for direction 1.
    const OdGeVector3d h = horizontal.normal() * (hookLineDirection == 1 ? -1.0 : 1.0);
    path.append(path.last() + h * textWidth);
  }
  pWd->geometry().polyline(static_cast<OdInt32>(path.size()), path.getPtr());
  // Points from the second vertex to the first, the way the arrow faces. It is taken from the
  // stored vertices, so the hook line cannot affect it.
  const OdGeVector3d along = m_vertices[0] - m_vertices[1];
  // The line is already drawn, so only the arrowhead is left out here. The negated comparison also
  // catches a NaN size.
  if (!m_hasArrow || !(m_arrowSize > 0) || along.isZeroLength()) return true;
  const OdGeVector3d u = along.normal();
  OdGeVector3d side = normal.crossProduct(u);
  if (side.isZeroLength()) side = OdGeVector3d(-u.y, u.x, 0);
  side.normalize();
  const OdGePoint3d tip = m_vertices[0];
  const OdGePoint3d back = tip - u * m_arrowSize;
  // Half the width is a sixth of the length: size 6 puts the base 6 behind the tip with its
  // corners 1 to either side, so the head is a third as wide as it is long.
  const OdGePoint3d head[3] = {tip, back + side * (m_arrowSize / 6),
                               back - side * (m_arrowSize / 6)};
  OdGiSubEntityTraits& traits = pWd->subEntityTraits();
  // The fill type is set for the head alone and put back, or whatever is drawn next would be
  // filled too.
  const OdGiFillType fill = traits.fillType();
  traits.setFillType(kOdGiFillAlways);
  pWd->geometry().polygon(3, head);
  traits.setFillType(fill);
  return true;
}

OdResult OdDbLeader::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents = OdDbExtents();
  for (const OdGePoint3d& p : m_vertices) extents.addPoint(p);
  // Without vertices the box was never extended and counts as invalid.
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

OdResult OdDbLeader::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  for (OdGePoint3d& p : m_vertices) p.transformBy(xfm);
  // Copies are transformed first, so that a direction the matrix collapses to zero can be dropped
  // and the old one kept.
  OdGeVector3d h = horizontal, n = normal;
  h.transformBy(xfm);
  n.transformBy(xfm);
  // The length of the transformed direction serves as the scale factor, which assumes that
  // horizontal had unit length. Doubling gives length 2, so an arrow of size 3 becomes 6. Storing
  // h divided by the scale restores unit length for the next transform.
  const double scale = h.length();
  if (scale > 0) {
    horizontal = h / scale;
    m_arrowSize *= scale;
    textWidth *= scale;
    textHeight *= scale;
  }
  if (!n.isZeroLength()) normal = n.normal();
  return eOk;
}

OdResult OdDbLeader::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  OdResult res = OdDbEntity::dwgOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrString(m_style);
  // Bit 1 is the arrowhead and bit 2 the spline, the same bits dwgInFields takes apart.
  pFiler->wrUInt8(static_cast<OdUInt8>((m_hasArrow ? 1 : 0) | (m_splined ? 2 : 0)));
  pFiler->wrDouble(m_arrowSize);
  pFiler->wrInt32(static_cast<OdInt32>(m_vertices.size()));
  for (const OdGePoint3d& p : m_vertices) pFiler->wrPoint3d(p);
  pFiler->wrSoftPointerId(m_annotation);
  pFiler->wrInt16(static_cast<OdInt16>(m_annotationType));
  pFiler->wrDouble(textHeight);
  pFiler->wrDouble(textWidth);
  pFiler->wrInt16(static_cast<OdInt16>(hookLine));
  pFiler->wrInt16(static_cast<OdInt16>(hookLineDirection));
  pFiler->wrVector3d(normal);
  pFiler->wrVector3d(horizontal);
  return pFiler->filerStatus();
}

OdResult OdDbLeader::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult res = OdDbEntity::dwgInFields(pFiler);
  if (res != eOk) return res;
  if ((res = odent::readVersion(pFiler)) != eOk) return res;
  m_style = pFiler->rdString();
  const OdUInt8 flags = pFiler->rdUInt8();
  m_hasArrow = (flags & 1) != 0;
  m_splined = (flags & 2) != 0;
  m_arrowSize = pFiler->rdDouble();
  const OdInt32 n = pFiler->rdInt32();
  m_vertices.clear();
  // Stops at the first failed read whatever the count says, and keeps only vertices that were read
  // whole.
  for (OdInt32 i = 0; i < n && pFiler->filerStatus() == eOk; ++i) {
    const OdGePoint3d p = pFiler->rdPoint3d();
    if (pFiler->filerStatus() == eOk) m_vertices.append(p);
  }
  m_annotation = pFiler->rdSoftPointerId();
  m_annotationType = pFiler->rdInt16();
  textHeight = pFiler->rdDouble();
  textWidth = pFiler->rdDouble();
  hookLine = pFiler->rdInt16();
  hookLineDirection = pFiler->rdInt16();
  normal = pFiler->rdVector3d();
  horizontal = pFiler->rdVector3d();
  return pFiler->filerStatus();
}

OdResult OdDbLeader::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult res = OdDbEntity::dxfOutFields(pFiler);
  if (res != eOk) return res;
  pFiler->wrSubclassMarker(OD_T("AcDbLeader"));
  pFiler->wrString(3, m_style);
  pFiler->wrInt16(71, m_hasArrow ? 1 : 0);
  pFiler->wrInt16(72, m_splined ? 1 : 0);
  // Without the annotation it points from, the leader has none.
  const bool annotated = !m_annotation.isNull() && !m_annotation.isErased();
  pFiler->wrInt16(73, static_cast<OdInt16>(annotated ? m_annotationType : 3));
  pFiler->wrInt16(74, static_cast<OdInt16>(hookLineDirection));
  pFiler->wrInt16(75, static_cast<OdInt16>(hookLine));
  pFiler->wrDouble(40, textHeight);
  pFiler->wrDouble(41, textWidth);
  // The count has to come before the vertices, each of which is its own group 10.
  pFiler->wrInt16(76, static_cast<OdInt16>(m_vertices.size()));
  for (const OdGePoint3d& p : m_vertices) pFiler->wrPoint3d(10, p);
  if (annotated) pFiler->wrObjectId(340, m_annotation);
  pFiler->wrVector3d(210, normal);
  pFiler->wrVector3d(211, horizontal);
  // The arrowhead's size as an override of the style (which the drawing need not have).
  pFiler->wrString(1001, OD_T("ACAD"));
  pFiler->wrString(1000, OD_T("DSTYLE"));
  pFiler->wrString(1002, OD_T("{"));
  // Inside the braces each 1070 names a style variable by its group code and the 1040 after it
  // gives the value, so the pairs must stay together. 41 is the arrow size; 40 is the overall
  // scale, held at 1 so that the size applies as written.
  pFiler->wrInt16(1070, 41);
  pFiler->wrDouble(1040, m_arrowSize);
  pFiler->wrInt16(1070, 40);
  pFiler->wrDouble(1040, 1.0);
  pFiler->wrString(1002, OD_T("}"));
  return pFiler->filerStatus();
}
