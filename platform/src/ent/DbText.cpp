// OdDbText: single-line text with extents from the platform font's metrics.
#include "DbText.h"

#include <algorithm>
#include <cmath>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"
#include "OdFont.h"

// Keeps a line of text as an anchor, an angle, sizes and a normal, and derives its geometry on
// demand. The horizontal mode chooses the anchor: left text starts at m_position, while centred
// and right text is placed from m_alignment by the measured advance. Drawing, bounds and DXF
// output therefore ask position() instead of reading m_position. Angles are held in radians and
// measured in the plane axes that follow from m_normal. DWG filing stores the fields directly,
// while DXF filing converts points to plane coordinates, angles to degrees and the height to a cap
// height.
ODENT_DEFINE_MEMBERS(OdDbText, OdDbEntity, "TEXT")

namespace {
// The tangent of the slant shifts the corners in getBoundingPoints() and grows without limit
// towards 90 degrees. At 85 degrees it is about 11.4.
const double kMaxOblique = 85.0 * odgi::kPi / 180.0;
}

OdDbText::OdDbText() = default;

// The baseline's unit direction. The angle is taken from the plane's x axis, so 0 gives x and a
// quarter turn gives y; changing the normal can turn the baseline even though m_rotation stays the
// same.
OdGeVector3d OdDbText::direction() const {
  assertReadEnabled();
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  return x * std::cos(m_rotation) + y * std::sin(m_rotation);
}

OdGePoint3d OdDbText::position() const {
  assertReadEnabled();
  if (m_horzMode == OdDb::kTextLeft) return m_position;
  const double adv = OdFont::measure(m_text, m_height, m_widthFactor).advance;
  // The share of the advance by which the start lies before the alignment point. For an advance of
  // 10, centred text starts 5 back along the baseline and right-aligned text 10 back. A change of
  // text, height or width factor thus moves the start and not the anchor.
  const double k = m_horzMode == OdDb::kTextCenter ? 0.5 : 1.0;
  return m_alignment - direction() * (adv * k);
}

void OdDbText::setPosition(const OdGePoint3d& position) {
  assertWriteEnabled();
  // Has a visible effect only in left mode, because position() works from m_alignment in the other
  // modes.
  m_position = position;
}

OdGePoint3d OdDbText::alignmentPoint() const {
  assertReadEnabled();
  return m_alignment;
}

void OdDbText::setAlignmentPoint(const OdGePoint3d& alignPoint) {
  assertWriteEnabled();
  m_alignment = alignPoint;
}

OdDb::TextHorzMode OdDbText::horizontalMode() const {
  assertReadEnabled();
  return m_horzMode;
}

// Ignores modes other than left, centre and right, keeping the present one. Neither point is
// adjusted, so a change of mode can move the text to the other anchor.
void OdDbText::setHorizontalMode(OdDb::TextHorzMode mode) {
  assertWriteEnabled();
  if (mode == OdDb::kTextLeft || mode == OdDb::kTextCenter || mode == OdDb::kTextRight)
    m_horzMode = mode;
}

OdString OdDbText::textString() const {
  assertReadEnabled();
  return m_text;
}

void OdDbText::setTextString(const OdString& text) {
  assertWriteEnabled();
  m_text = text;
}

double OdDbText::height() const {
  assertReadEnabled();
  return m_height;
}

OdResult OdDbText::setHeight(double height) {
  assertWriteEnabled();
  // The negated comparison rejects NaN together with zero and negative heights. Heights also have
  // to stay above zero because DXF reading and DWG reading refuse anything else.
  if (!(height > 0) || !std::isfinite(height)) return eInvalidInput;
  m_height = height;
  return eOk;
}

double OdDbText::rotation() const {
  assertReadEnabled();
  return m_rotation;
}

OdResult OdDbText::setRotation(double rotation) {
  assertWriteEnabled();
  // Any finite angle is kept as given, without being brought into a single turn.
  if (!std::isfinite(rotation)) return eInvalidInput;
  m_rotation = rotation;
  return eOk;
}

double OdDbText::widthFactor() const {
  assertReadEnabled();
  return m_widthFactor;
}

OdResult OdDbText::setWidthFactor(double widthFactor) {
  assertWriteEnabled();
  if (!(widthFactor > 0) || !std::isfinite(widthFactor)) return eInvalidInput;
  m_widthFactor = widthFactor;
  return eOk;
}

double OdDbText::oblique() const {
  assertReadEnabled();
  return m_oblique;
}

OdResult OdDbText::setOblique(double oblique) {
  assertWriteEnabled();
  if (!std::isfinite(oblique) || std::fabs(oblique) > kMaxOblique) return eInvalidInput;
  m_oblique = oblique;
  return eOk;
}

double OdDbText::thickness() const {
  assertReadEnabled();
  return m_thickness;
}
void OdDbText::setThickness(double thickness) {
  assertWriteEnabled();
  m_thickness = thickness;
}

OdGeVector3d OdDbText::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbText::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  // m_rotation is not recomputed for the new plane, so the same angle is then measured from other
  // axes.
  m_normal = normal.normal();
  return eOk;
}

OdDbObjectId OdDbText::textStyle() const {
  assertReadEnabled();
  return m_style;
}
void OdDbText::setTextStyle(const OdDbObjectId& textStyleId) {
  assertWriteEnabled();
  m_style = textStyleId;
}

// Fills the array with four corners in order round the box, starting at the lower left as seen in
// the text's own frame. The corners lie in the text plane and follow its rotation and slant.
void OdDbText::getBoundingPoints(OdGePoint3dArray& points) const {
  assertReadEnabled();
  const OdTextMetrics m = OdFont::measure(m_text, m_height, m_widthFactor);
  double x0 = 0.0, x1 = m.advance, y0 = -m.descent, y1 = m.ascent;
  // Glyphs can reach outside their advance or the font's ascent and descent, so the box is widened
  // by the ink. Text without ink, such as blanks, keeps the metric box.
  if (m.hasInk) {
    x0 = std::min(x0, m.inkMinX);
    x1 = std::max(x1, m.inkMaxX);
    y0 = std::min(y0, m.inkMinY);
    y1 = std::max(y1, m.inkMaxY);
  }
  const OdGeVector3d d = direction();
  const OdGeVector3d up = m_normal.crossProduct(d);
  // A corner at height y moves along the baseline by y times the tangent. With a slant of 45
  // degrees, a corner 2 above the baseline moves 2 forward and one 1 below it moves 1 back.
  const double shear = std::tan(m_oblique);
  const OdGePoint3d p = position();
  auto corner = [&](double x, double y) { return p + d * (x + y * shear) + up * y; };
  points.clear();
  points.append(corner(x0, y0));
  points.append(corner(x1, y0));
  points.append(corner(x1, y1));
  points.append(corner(x0, y1));
}

bool OdDbText::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd || m_text.isEmpty()) return true;
  pWd->geometry().text(position(), m_normal, direction(), m_height, m_widthFactor, m_oblique,
                       m_text);
  return true;
}

OdResult OdDbText::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  OdGePoint3dArray pts;
  getBoundingPoints(pts);
  // Collects into a local box, so what the caller's extents held before does not enter the result.
  OdDbExtents ext;
  for (unsigned i = 0; i < pts.size(); ++i) ext.addPoint(pts[i]);
  extents = ext;
  return eOk;
}

// Transforms the baseline and up directions and rebuilds the normal, angle and sizes from their
// images. Every refusal comes before the first assignment, so eNotApplicable leaves the text
// unchanged.
OdResult OdDbText::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  // Both directions must be taken first, since direction() depends on m_normal and m_rotation,
  // which are replaced below.
  const OdGeVector3d d = direction();
  const OdGeVector3d up = m_normal.crossProduct(d);
  const OdGeVector3d d2 = xfm * d, up2 = xfm * up;
  const double ld = d2.length(), lu = up2.length();
  // A matrix that collapses the baseline or the height leaves no text to describe, and the
  // divisions by these lengths would fail.
  if (ld <= 1e-300 || lu <= 1e-300) return eNotApplicable;
  // A shear across the baseline would slant the glyphs in a way the text cannot hold.
  if (std::fabs(d2.dotProduct(up2)) > 1e-9 * ld * lu) return eNotApplicable;
  // Taking the normal from the two images keeps the three directions right-handed under a mirror.
  // Mirroring x turns the baseline (1, 0, 0) into (-1, 0, 0) while up stays (0, 1, 0), so the
  // normal becomes (0, 0, -1).
  OdGeVector3d n2;
  if (!odent::unitNormalOf(d2.crossProduct(up2), n2)) return eNotApplicable;
  OdGeVector3d x, y;
  odgi::planeAxes(n2, x, y);
  m_position = xfm * m_position;
  m_alignment = xfm * m_alignment;
  m_normal = n2;
  // The angle is measured against the axes of the new normal, the same ones that direction() will
  // use with it.
  m_rotation = odgi::normalizeAngle(std::atan2(d2.dotProduct(y), d2.dotProduct(x)));
  m_height *= lu;
  // The height takes the scale across the baseline, and the width factor makes up the difference
  // along it. A scale of 3 along and 2 across doubles the height and multiplies the width factor
  // by 1.5, and 2 * 1.5 = 3.
  m_widthFactor *= ld / lu;
  m_thickness *= lu;
  return eOk;
}

// ---- filing ------------------------------------------------------------------------------

OdResult OdDbText::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  // The stored point is written here, not position(), so that both anchors and the mode come back
  // as they were set. The order of the fields must match dwgInFields().
  pFiler->wrPoint3d(m_position);
  pFiler->wrPoint3d(m_alignment);
  pFiler->wrUInt8(static_cast<OdUInt8>(m_horzMode));
  pFiler->wrString(m_text);
  pFiler->wrDouble(m_height);
  pFiler->wrDouble(m_rotation);
  pFiler->wrDouble(m_widthFactor);
  pFiler->wrDouble(m_oblique);
  pFiler->wrDouble(m_thickness);
  pFiler->wrVector3d(m_normal);
  pFiler->wrHardPointerId(m_style);
  return pFiler->filerStatus();
}

OdResult OdDbText::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  // Values go into locals first, and the text's own fields change only after the status and range
  // checks have passed.
  const OdGePoint3d pos = pFiler->rdPoint3d();
  const OdGePoint3d al = pFiler->rdPoint3d();
  const OdUInt8 mode = pFiler->rdUInt8();
  const OdString text = pFiler->rdString();
  const double h = pFiler->rdDouble();
  const double rot = pFiler->rdDouble();
  const double wf = pFiler->rdDouble();
  const double ob = pFiler->rdDouble();
  const double th = pFiler->rdDouble();
  const OdGeVector3d n = pFiler->rdVector3d();
  const OdDbObjectId style = pFiler->rdHardPointerId();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  // The mode is unsigned, so an upper bound alone keeps the later cast within the enumeration.
  if (mode > OdDb::kTextRight || !(h > 0) || !std::isfinite(h) || !std::isfinite(rot) ||
      !(wf > 0) || !std::isfinite(wf) || !std::isfinite(ob) || !odent::isUnitNormal(n))
    return eBadFileFormat;
  m_position = pos;
  m_alignment = al;
  m_horzMode = static_cast<OdDb::TextHorzMode>(mode);
  m_text = text;
  m_height = h;
  m_rotation = rot;
  m_widthFactor = wf;
  m_oblique = ob;
  m_thickness = th;
  m_normal = n.normal();
  m_style = style;
  return eOk;
}

OdResult OdDbText::dxfOutFields(OdDbDxfFiler* pFiler) const {
  const OdResult r = dxfOutTextFields(pFiler);
  if (r != eOk) return r;
  // A second, bare marker follows the text's fields. dxfInFields() stops at it and leaves it for
  // the next reader.
  pFiler->wrSubclassMarker(OD_T("AcDbText"));
  return pFiler->filerStatus();
}

OdResult OdDbText::dxfOutTextFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbText"));
  // Groups equal to their usual value are left out. For rotation, width factor and slant the
  // reader starts from the same values, 0, 1 and 0.
  if (m_thickness != 0.0) pFiler->wrDouble(39, m_thickness);
  // Group 10 gets the computed start, so it also holds the real beginning of centred and
  // right-aligned text. The point is given in the axes of the text's plane.
  pFiler->wrPoint3d(10, odgi::worldToPlane(m_normal, position()));
  // The file holds the height of capitals, while m_height is the font height. The reader divides
  // by the same ratio, so the two lines must change together.
  pFiler->wrDouble(40, m_height * OdFont::kCapHeightRatio);
  pFiler->wrString(1, m_text);
  if (m_rotation != 0.0) pFiler->wrDouble(50, m_rotation * 180.0 / odgi::kPi);
  if (m_widthFactor != 1.0) pFiler->wrDouble(41, m_widthFactor);
  if (m_oblique != 0.0) pFiler->wrDouble(51, m_oblique * 180.0 / odgi::kPi);
  if (m_horzMode != OdDb::kTextLeft) {
    pFiler->wrInt16(72, static_cast<OdInt16>(m_horzMode));
    pFiler->wrPoint3d(11, odgi::worldToPlane(m_normal, m_alignment));
  }
  if (!m_normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbText::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbText"))) return eBadDxfSequence;
  OdGePoint3d pos, al;
  OdGeVector3d n = OdGeVector3d::kZAxis;
  double h = 1.0, rot = 0.0, wf = 1.0, ob = 0.0;
  int mode = 0;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    // Another subclass (an attribute's) is read by its own class.
    if (code == 100) {
      // Returning the marker to the filer lets the following class find the start of its own data.
      pFiler->pushBackItem();
      break;
    }
    switch (code) {
      case 39:
        m_thickness = pFiler->rdDouble();
        break;
      case 10:
        pos = pFiler->rdPoint3d();
        break;
      case 11:
        al = pFiler->rdPoint3d();
        break;
      case 40:
        h = pFiler->rdDouble() / OdFont::kCapHeightRatio;
        break;
      case 1:
        m_text = pFiler->rdString();
        break;
      case 50:
        rot = pFiler->rdDouble() * odgi::kPi / 180.0;
        break;
      case 41:
        wf = pFiler->rdDouble();
        break;
      case 51:
        ob = pFiler->rdDouble() * odgi::kPi / 180.0;
        break;
      case 72:
        mode = pFiler->rdInt16();
        break;
      case 210:
        n = pFiler->rdVector3d();
        break;
      default:
        break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odent::isUnitNormal(n) || !(h > 0) || !std::isfinite(h) || !(wf > 0) || !std::isfinite(wf))
    return eBadFileFormat;
  m_normal = n.normal();
  // Converted after the loop because the points are in the axes of the normal, and group 210 may
  // come after groups 10 and 11. The point's z is its height along the normal.
  m_position = odgi::planeToWorld(m_normal, pos.z, pos.x, pos.y);
  m_alignment = odgi::planeToWorld(m_normal, al.z, al.x, al.y);
  // Modes other than 1 and 2 become left, which makes the group 10 point the anchor.
  m_horzMode = (mode == 1 || mode == 2) ? static_cast<OdDb::TextHorzMode>(mode) : OdDb::kTextLeft;
  m_height = h;
  // An angle that cannot be used is replaced by 0, whereas a bad height, width factor or normal
  // makes the whole read fail.
  m_rotation = std::isfinite(rot) ? rot : 0.0;
  m_widthFactor = wf;
  m_oblique = std::isfinite(ob) && std::fabs(ob) <= kMaxOblique ? ob : 0.0;
  return pFiler->filerStatus();
}
