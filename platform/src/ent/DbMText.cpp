// OdDbMText: plain text from the contents' codes, wrapping, placement, drawing and filing.
#include "DbMText.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"
#include "OdFont.h"

ODENT_DEFINE_MEMBERS(OdDbMText, OdDbEntity, "MTEXT")

namespace {

const double kLinePitch = 5.0 / 3.0;  // line distance per capital height

int hexValue(OdChar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

OdString OdDbMText::plainText(const OdString& contents) {
  const std::wstring in(contents.c_str());
  std::wstring out;
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const wchar_t c = in[i];
    if (c == '{' || c == '}') continue;
    if (c == '%' && i + 2 < n && in[i + 1] == '%') {
      const wchar_t k = static_cast<wchar_t>(std::towlower(in[i + 2]));
      if (k == 'd') {
        out += L'\x00B0';
        i += 2;
        continue;
      }
      if (k == 'p') {
        out += L'\x00B1';
        i += 2;
        continue;
      }
      if (k == 'c') {
        out += L'\x2300';
        i += 2;
        continue;
      }
      if (k == '%') {
        out += L'%';
        i += 2;
        continue;
      }
    }
    if (c != '\\' || i + 1 >= n) {
      out += c;
      continue;
    }
    const wchar_t code = in[++i];
    switch (code) {
      case 'P':
      case 'N':
        out += L'\n';
        break;
      case '~':
        out += L' ';
        break;
      case '\\':
      case '{':
      case '}':
        out += code;
        break;
      // Switches without a value.
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
        break;
      case 'U':
        // \U+XXXX: a character by its code.
        if (i + 5 < n && in[i + 1] == '+') {
          int v = 0, digits = 0;
          while (digits < 4 && i + 2 + digits < n && hexValue(in[i + 2 + digits]) >= 0)
            v = v * 16 + hexValue(in[i + 2 + static_cast<size_t>(digits++)]);
          if (digits == 4) {
            out += static_cast<wchar_t>(v);
            i += 5;
            break;
          }
        }
        out += L"\\U";
        break;
      case 'S': {
        // \Stop^bottom; or \Stop/bottom; or \Stop#bottom; shown as top/bottom.
        size_t end = in.find(L';', i + 1);
        if (end == std::wstring::npos) end = n;
        for (size_t k = i + 1; k < end; ++k) {
          const wchar_t s = in[k];
          out += (s == '^' || s == '#') ? L'/' : s;
        }
        i = end;
        break;
      }
      default:
        // Codes with a value up to ';' (\f, \F, \H, \W, \Q, \T, \A, \C, \c, \p, ...).
        if (std::iswalpha(code)) {
          const size_t end = in.find(L';', i + 1);
          i = end == std::wstring::npos ? n : end;
        } else {
          out += code;
        }
        break;
    }
  }
  return OdString(out.c_str());
}

OdDbMText::OdDbMText() = default;

OdGePoint3d OdDbMText::location() const {
  assertReadEnabled();
  return m_location;
}
void OdDbMText::setLocation(const OdGePoint3d& location) {
  assertWriteEnabled();
  m_location = location;
}
OdGeVector3d OdDbMText::normal() const {
  assertReadEnabled();
  return m_normal;
}

OdResult OdDbMText::setNormal(const OdGeVector3d& normal) {
  assertWriteEnabled();
  if (!odent::isUnitNormal(normal)) return eInvalidInput;
  const OdGeVector3d n = normal.normal();
  OdGeVector3d d = m_direction.orthoProject(n);
  if (d.isZeroLength()) {
    OdGeVector3d y;
    odgi::planeAxes(n, d, y);
  }
  m_normal = n;
  m_direction = d.normal();
  return eOk;
}

OdGeVector3d OdDbMText::direction() const {
  assertReadEnabled();
  return m_direction;
}

OdResult OdDbMText::setDirection(const OdGeVector3d& direction) {
  assertWriteEnabled();
  if (!odgi::isFinite(direction)) return eInvalidInput;
  const OdGeVector3d d = direction.orthoProject(m_normal);
  if (d.isZeroLength()) return eInvalidInput;
  m_direction = d.normal();
  return eOk;
}

double OdDbMText::rotation() const {
  assertReadEnabled();
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  return odgi::normalizeAngle(std::atan2(m_direction.dotProduct(y), m_direction.dotProduct(x)));
}

OdResult OdDbMText::setRotation(double rotation) {
  assertWriteEnabled();
  if (!std::isfinite(rotation)) return eInvalidInput;
  OdGeVector3d x, y;
  odgi::planeAxes(m_normal, x, y);
  m_direction = (x * std::cos(rotation) + y * std::sin(rotation)).normal();
  return eOk;
}

double OdDbMText::textHeight() const {
  assertReadEnabled();
  return m_height;
}

OdResult OdDbMText::setTextHeight(double height) {
  assertWriteEnabled();
  if (!(height > 0) || !std::isfinite(height)) return eInvalidInput;
  m_height = height;
  return eOk;
}

double OdDbMText::width() const {
  assertReadEnabled();
  return m_width;
}

OdResult OdDbMText::setWidth(double width) {
  assertWriteEnabled();
  if (!(width >= 0) || !std::isfinite(width)) return eInvalidInput;
  m_width = width;
  return eOk;
}

OdDbMText::AttachmentPoint OdDbMText::attachment() const {
  assertReadEnabled();
  return m_attachment;
}

OdResult OdDbMText::setAttachment(AttachmentPoint attachment) {
  assertWriteEnabled();
  if (attachment < kTopLeft || attachment > kBottomRight) return eInvalidInput;
  m_attachment = attachment;
  return eOk;
}

double OdDbMText::lineSpacingFactor() const {
  assertReadEnabled();
  return m_lineSpacing;
}

OdResult OdDbMText::setLineSpacingFactor(double factor) {
  assertWriteEnabled();
  if (!(factor >= 0.25 && factor <= 4.0)) return eInvalidInput;
  m_lineSpacing = factor;
  return eOk;
}

OdString OdDbMText::contents() const {
  assertReadEnabled();
  return m_contents;
}
void OdDbMText::setContents(const OdString& contents) {
  assertWriteEnabled();
  m_contents = contents;
}
OdString OdDbMText::text() const {
  assertReadEnabled();
  return plainText(m_contents);
}

OdArray<OdString> OdDbMText::lines() const {
  assertReadEnabled();
  OdArray<OdString> out;
  const std::wstring all(plainText(m_contents).c_str());
  size_t start = 0;
  for (;;) {
    const size_t nl = all.find(L'\n', start);
    const std::wstring para =
        all.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
    if (m_width <= 0) {
      out.append(OdString(para.c_str()));
    } else {
      // Greedy wrapping at spaces; a word longer than the width stands on a line of its own.
      std::wstring line;
      size_t i = 0;
      while (i <= para.size()) {
        size_t sp = para.find(L' ', i);
        if (sp == std::wstring::npos) sp = para.size();
        const std::wstring word = para.substr(i, sp - i);
        const std::wstring candidate = line.empty() ? word : line + L" " + word;
        if (!line.empty() &&
            OdFont::measure(OdString(candidate.c_str()), m_height).advance > m_width * (1 + 1e-9)) {
          out.append(OdString(line.c_str()));
          line = word;
        } else {
          line = candidate;
        }
        i = sp + 1;
      }
      out.append(OdString(line.c_str()));
    }
    if (nl == std::wstring::npos) break;
    start = nl + 1;
  }
  return out;
}

OdArray<OdDbMText::PlacedLine> OdDbMText::placedLines() const {
  OdArray<PlacedLine> out;
  const OdArray<OdString> texts = lines();
  const double cap = m_height * OdFont::kCapHeightRatio;
  const double pitch = cap * kLinePitch * m_lineSpacing;
  const int n = static_cast<int>(texts.length());
  const int row = (m_attachment - 1) / 3, column = (m_attachment - 1) % 3;
  // Baseline of the first line below the location: the top attachments hang the first line's
  // capitals from it, the middle ones centre the block between the first line's lower-case
  // top and the last baseline, the bottom ones stand the last line's descenders on it.
  double firstDrop = cap;
  if (row == 1) {
    const double xHeight = OdFont::measure(OD_T("x"), m_height).inkMaxY;
    firstDrop = (xHeight - (n - 1) * pitch) / 2;
  }
  if (row == 2) firstDrop = -(n - 1) * pitch - m_height * OdFont::descentRatio();
  const OdGeVector3d up = m_normal.crossProduct(m_direction);
  for (int i = 0; i < n; ++i) {
    PlacedLine pl;
    pl.text = texts[static_cast<unsigned>(i)];
    pl.advance = OdFont::measure(pl.text, m_height).advance;
    const double shift = column == 0 ? 0.0 : (column == 1 ? -pl.advance / 2 : -pl.advance);
    pl.start = m_location + m_direction * shift - up * (firstDrop + i * pitch);
    out.append(pl);
  }
  return out;
}

bool OdDbMText::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return true;
  for (const PlacedLine& pl : placedLines())
    if (!pl.text.isEmpty())
      pWd->geometry().text(pl.start, m_normal, m_direction, m_height, 1.0, 0.0, pl.text);
  return true;
}

OdResult OdDbMText::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents = OdDbExtents();
  const OdGeVector3d up = m_normal.crossProduct(m_direction);
  for (const PlacedLine& pl : placedLines()) {
    const OdTextMetrics m = OdFont::measure(pl.text, m_height);
    if (!m.hasInk) continue;
    for (int k = 0; k < 4; ++k) {
      const double x = (k & 1) ? m.inkMaxX : m.inkMinX;
      const double y = (k & 2) ? m.inkMaxY : m.inkMinY;
      extents.addPoint(pl.start + m_direction * x + up * y);
    }
  }
  if (!extents.isValidExtents()) extents.addPoint(m_location);
  return eOk;
}

OdResult OdDbMText::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  const OdGeVector3d up = m_normal.crossProduct(m_direction);
  const OdGeVector3d tx = xfm * m_direction, ty = xfm * up;
  const double sx = tx.length(), sy = ty.length();
  if (!(sx > 0) || !(sy > 0) || std::fabs(sx - sy) > 1e-9 * sx ||
      std::fabs(tx.dotProduct(ty)) > 1e-9 * sx * sy)
    return eNotApplicable;
  m_location = xfm * m_location;
  m_normal = tx.crossProduct(ty).normal();
  m_direction = tx.normal();
  m_height *= sy;
  m_width *= sx;
  return eOk;
}

OdResult OdDbMText::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                     OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  gripPoints.append(m_location);
  return eOk;
}

OdResult OdDbMText::dwgOutFields(OdDbDwgFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dwgOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrUInt8(odent::kDwgVersion);
  pFiler->wrPoint3d(m_location);
  pFiler->wrVector3d(m_normal);
  pFiler->wrVector3d(m_direction);
  pFiler->wrDouble(m_height);
  pFiler->wrDouble(m_width);
  pFiler->wrUInt8(static_cast<OdUInt8>(m_attachment));
  pFiler->wrDouble(m_lineSpacing);
  pFiler->wrString(m_contents);
  return pFiler->filerStatus();
}

OdResult OdDbMText::dwgInFields(OdDbDwgFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dwgInFields(pFiler);
  if (r != eOk) return r;
  if ((r = odent::readVersion(pFiler)) != eOk) return r;
  const OdGePoint3d loc = pFiler->rdPoint3d();
  const OdGeVector3d n = pFiler->rdVector3d();
  const OdGeVector3d d = pFiler->rdVector3d();
  const double h = pFiler->rdDouble();
  const double w = pFiler->rdDouble();
  const OdUInt8 att = pFiler->rdUInt8();
  const double ls = pFiler->rdDouble();
  const OdString contents = pFiler->rdString();
  if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  if (!odgi::isFinite(loc) || !odent::isUnitNormal(n) || !odgi::isFinite(d) ||
      d.orthoProject(n.normal()).isZeroLength() || !(h > 0) || !std::isfinite(h) || !(w >= 0) ||
      !std::isfinite(w) || att < kTopLeft || att > kBottomRight || !(ls >= 0.25 && ls <= 4.0))
    return eBadFileFormat;
  m_location = loc;
  m_normal = n.normal();
  m_direction = d.orthoProject(m_normal).normal();
  m_height = h;
  m_width = w;
  m_attachment = static_cast<AttachmentPoint>(att);
  m_lineSpacing = ls;
  m_contents = contents;
  return eOk;
}

OdResult OdDbMText::dxfOutFields(OdDbDxfFiler* pFiler) const {
  assertReadEnabled();
  const OdResult r = OdDbEntity::dxfOutFields(pFiler);
  if (r != eOk) return r;
  pFiler->wrSubclassMarker(OD_T("AcDbMText"));
  pFiler->wrPoint3d(10, m_location);
  pFiler->wrDouble(40, m_height * OdFont::kCapHeightRatio);
  pFiler->wrDouble(41, m_width);
  pFiler->wrInt16(71, static_cast<OdInt16>(m_attachment));
  pFiler->wrInt16(72, 1);
  // Long contents go in chunks of 250 characters: 3 for all but the last, 1 for the last.
  const int len = m_contents.getLength();
  int at = 0;
  while (len - at > 250) {
    pFiler->wrString(3, m_contents.mid(at, 250));
    at += 250;
  }
  pFiler->wrString(1, m_contents.mid(at));
  pFiler->wrVector3d(11, m_direction);
  if (m_lineSpacing != 1.0) pFiler->wrDouble(44, m_lineSpacing);
  if (!m_normal.isEqualTo(OdGeVector3d::kZAxis)) pFiler->wrVector3d(210, m_normal);
  return pFiler->filerStatus();
}

OdResult OdDbMText::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbMText"))) return eBadDxfSequence;
  OdGePoint3d loc;
  OdGeVector3d n = OdGeVector3d::kZAxis, d;
  bool haveDir = false;
  double h = m_height * OdFont::kCapHeightRatio, w = 0, ls = 1, rot = 0;
  bool haveRot = false;
  int att = kTopLeft;
  OdString head, last;
  for (int code = pFiler->nextItem(); code != -1; code = pFiler->nextItem()) {
    switch (code) {
      case 10:
        loc = pFiler->rdPoint3d();
        break;
      case 11:
        d = pFiler->rdVector3d();
        haveDir = true;
        break;
      case 40:
        h = pFiler->rdDouble();
        break;
      case 41:
        w = pFiler->rdDouble();
        break;
      case 44:
        ls = pFiler->rdDouble();
        break;
      case 50:
        rot = pFiler->rdDouble() * odgi::kPi / 180.0;
        haveRot = true;
        break;
      case 71:
        att = pFiler->rdInt16();
        break;
      case 3:
        head += pFiler->rdString();
        break;
      case 1:
        last = pFiler->rdString();
        break;
      case 210:
        n = pFiler->rdVector3d();
        break;
      default:
        break;
    }
    if (pFiler->filerStatus() != eOk) return pFiler->filerStatus();
  }
  if (!odgi::isFinite(loc) || !odent::isUnitNormal(n) || !(h > 0) || !std::isfinite(h) ||
      !std::isfinite(w) || !std::isfinite(rot) || !odgi::isFinite(d))
    return eBadFileFormat;
  m_location = loc;
  m_normal = n.normal();
  OdGeVector3d px, py;
  odgi::planeAxes(m_normal, px, py);
  OdGeVector3d dir = haveDir ? d.orthoProject(m_normal) : OdGeVector3d();
  if (dir.isZeroLength()) dir = haveRot ? px * std::cos(rot) + py * std::sin(rot) : px;
  m_direction = dir.normal();
  m_height = h / OdFont::kCapHeightRatio;
  m_width = std::max(0.0, w);
  m_attachment =
      att >= kTopLeft && att <= kBottomRight ? static_cast<AttachmentPoint>(att) : kTopLeft;
  m_lineSpacing = std::min(4.0, std::max(0.25, ls));
  m_contents = head + last;
  return eOk;
}
