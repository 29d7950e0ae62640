// DIMENSION and LEADER records, and the DIMSTYLE table they take their sizes from.
//
// A dimension shows the "*D" block its file gives; when there is none (or it is empty), the
// import draws one from the definition points as a CAD program does for the basic kinds:
// extension lines, the dimension line or arc with closed filled arrowheads, and the measured
// text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DbArc.h"
#include "DbBlockReference.h"
#include "DbDimension.h"
#include "DbLine.h"
#include "DbSolid.h"
#include "DbText.h"
#include "DxfEntities.h"
#include "DxfImporter.h"
#include "DxfStyles.h"
#include "OdFont.h"

namespace vqdxf {

namespace {

const double kPi = 3.14159265358979323846;
const double kDeg = kPi / 180.0;

// Dimension style variables by their DIMSTYLE group code.
enum StyleCode {
  kDimScale = 40,
  kDimAsz = 41,
  kDimExo = 42,
  kDimExe = 44,
  kDimTxt = 140,
  kDimGap = 147,
  kDimLfac = 144,
  kDimTad = 77,
  kDimZin = 78,
  kDimDec = 271,
  kDimDsep = 278,
};

// The values a drawing without a dimension style of that name uses (metric).
double styleDefault(int code) {
  switch (code) {
    case kDimScale:
      return 1.0;
    case kDimAsz:
      return 2.5;
    case kDimExo:
      return 0.625;
    case kDimExe:
      return 1.25;
    case kDimTxt:
      return 2.5;
    case kDimGap:
      return 0.625;
    case kDimLfac:
      return 1.0;
    case kDimTad:
      return 1;
    case kDimZin:
      return 8;
    case kDimDec:
      return 2;
    case kDimDsep:
      return '.';
    default:
      return 0;
  }
}

// The style of a dimension or leader: its DIMSTYLE record's values, then the overrides of its
// extended data (ACAD, "DSTYLE": pairs of a 1070 code and its value).
struct Style {
  std::map<int, double> values;
  double get(int code) const {
    const auto it = values.find(code);
    return it == values.end() ? styleDefault(code) : it->second;
  }
  double scaled(int code) const {
    const double s = get(kDimScale);
    return get(code) * (s > 0 ? s : 1.0);
  }
};

Style styleOf(Importer& im, const Record& r) {
  Style st;
  OdString name = OD_T("Standard");
  for (const Group& g : r.groups)
    if (g.code == 3) name = g.value;
  name.makeUpper();
  const auto it = im.dimStyles().find(name.c_str());
  if (it != im.dimStyles().end()) st.values = it->second;
  // Overrides: 1000 "DSTYLE", 1002 "{", then (1070 code, 1040/1070 value) pairs up to "}".
  bool inStyle = false;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    if (g.code == 1000 && g.value == OD_T("DSTYLE")) inStyle = true;
    if (!inStyle) continue;
    if (g.code == 1002 && g.value == OD_T("}")) break;
    if (g.code == 1070 && i + 1 < r.groups.size()) {
      const Group& v = r.groups[i + 1];
      if (v.code == 1040 || v.code == 1070) {
        st.values[static_cast<int>(im.in().integer(g, r, -32768, 32767))] = im.in().number(v, r);
        ++i;
      }
    }
  }
  return st;
}

// The measurement as the style writes it: DIMDEC decimals, trailing zeros dropped with DIMZIN
// bit 8, and a user text's "<>" replaced by it.
OdString measurementText(const Style& st, double value, const OdString& userText,
                         const wchar_t* prefix = L"", const wchar_t* suffix = L"") {
  const int dec = std::max(0, std::min(8, static_cast<int>(st.get(kDimDec))));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", dec, value * st.get(kDimLfac));
  std::string s = buf;
  if ((static_cast<int>(st.get(kDimZin)) & 8) && s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  const int sep = static_cast<int>(st.get(kDimDsep));
  if (sep > 32 && sep < 127)
    for (char& c : s)
      if (c == '.') c = static_cast<char>(sep);
  const std::wstring measured = prefix + std::wstring(s.begin(), s.end()) + suffix;
  if (userText.isEmpty()) return OdString(measured.c_str());
  if (userText == OD_T(" ")) return OdString();  // a single space suppresses the text
  std::wstring u = userText.c_str();
  const size_t at = u.find(L"<>");
  if (at != std::wstring::npos) u.replace(at, 2, measured);
  return OdString(u.c_str());
}

// Builds the entities of a dimension's picture into a block.
class Picture {
 public:
  Picture(Importer& im, const OdDbObjectId& blockId, const Style& st)
      : m_im(im), m_block(blockId), m_st(st) {}

  void line(const OdGePoint3d& a, const OdGePoint3d& b) {
    if (a.isEqualTo(b)) return;
    OdDbLinePtr p = OdDbLine::createObject();
    p->setStartPoint(a);
    p->setEndPoint(b);
    add(p.get());
  }
  // A closed filled arrowhead with its tip at tip, pointing along dir.
  void arrow(const OdGePoint3d& tip, const OdGeVector3d& dir) {
    const double size = m_st.scaled(kDimAsz);
    if (!(size > 0) || dir.isZeroLength()) return;
    const OdGeVector3d u = dir.normal(), side(-u.y, u.x, 0);
    const OdGePoint3d back = tip - u * size;
    OdDbSolidPtr p = OdDbSolid::createObject();
    p->setPointAt(0, tip);
    p->setPointAt(1, back + side * (size / 6));
    p->setPointAt(2, back - side * (size / 6));
    p->setPointAt(3, back - side * (size / 6));
    add(p.get());
  }
  void arc(const OdGePoint3d& c, double r, double a0, double a1) {
    if (!(r > 0)) return;
    OdDbArcPtr p = OdDbArc::createObject();
    p->setCenter(c);
    p->setRadius(r);
    p->setStartAngle(a0);
    p->setEndAngle(a1);
    add(p.get());
  }
  // The text with its middle at mid, turned by angle (kept readable: never upside down).
  void text(const OdString& s, const OdGePoint3d& mid, double angle) {
    const double h = m_st.scaled(kDimTxt);
    if (s.isEmpty() || !(h > 0)) return;
    double a = std::remainder(angle, 2 * kPi);
    if (a > kPi / 2 + 1e-9) a -= kPi;
    if (a < -kPi / 2 + 1e-9) a += kPi;
    const OdGeVector3d up(-std::sin(a), std::cos(a), 0);
    OdDbTextPtr p = OdDbText::createObject();
    p->setTextString(s);
    // The style's height is the capital height; the platform's is the font size.
    p->setHeight(h / OdFont::kCapHeightRatio);
    p->setRotation(a);
    p->setHorizontalMode(OdDb::kTextCenter);
    const OdGePoint3d base = mid - up * (h / 2);
    p->setPosition(base);
    p->setAlignmentPoint(base);
    add(p.get());
  }
  const Style& style() const { return m_st; }

 private:
  void add(OdDbEntity* pEnt) {
    // By block, so that the dimension's colour, layer and weight show.
    pEnt->setColorIndex(0);
    pEnt->setLineWeight(OdDb::kLnWtByBlock);
    pEnt->setLayer(m_im.db()->getLayerZeroId());
    m_im.db()->addEntity(pEnt, m_block);
  }
  Importer& m_im;
  OdDbObjectId m_block;
  const Style& m_st;
};

struct DefPoints {
  OdGePoint3d p[7];  // groups 10..16
  bool has[7] = {};
  double angle = 0;         // 50
  double leaderLength = 0;  // 40
  int type = 0, flags = 0;
  OdString text;
};

// Rotated and aligned dimensions: groups 13 and 14 measured along the rotation (or the line
// through them), the dimension line through group 10.
void drawLinear(Picture& pic, const DefPoints& d) {
  const Style& st = pic.style();
  const OdGePoint3d &p1 = d.p[3], &p2 = d.p[4], &on = d.p[0];
  OdGeVector3d dir = d.type == 1 ? p2 - p1 : OdGeVector3d(std::cos(d.angle), std::sin(d.angle), 0);
  dir.z = 0;
  if (dir.isZeroLength()) dir = OdGeVector3d::kXAxis;
  dir.normalize();
  const OdGePoint3d q1 = on + dir * (p1 - on).dotProduct(dir);
  const OdGePoint3d q2 = on + dir * (p2 - on).dotProduct(dir);
  for (const auto& ext : {std::make_pair(p1, q1), std::make_pair(p2, q2)}) {
    OdGeVector3d e = ext.second - ext.first;
    if (e.isZeroLength()) continue;
    e.normalize();
    pic.line(ext.first + e * st.scaled(kDimExo), ext.second + e * st.scaled(kDimExe));
  }
  const OdGeVector3d span = q2 - q1;
  const double length = span.length();
  pic.line(q1, q2);
  if (length > 0) {
    const OdGeVector3d u = span / length;
    pic.arrow(q1, -u);
    pic.arrow(q2, u);
  }
  const OdGePoint3d mid = q1 + span * 0.5;
  OdGeVector3d up(-dir.y, dir.x, 0);
  double angle = std::atan2(dir.y, dir.x);
  // Text above the line (DIMTAD 1) reads upwards from it.
  if (std::remainder(angle, 2 * kPi) > kPi / 2 + 1e-9 ||
      std::remainder(angle, 2 * kPi) < -kPi / 2 + 1e-9)
    up = -up;
  const double h = st.scaled(kDimTxt);
  OdGePoint3d at = mid;
  if (static_cast<int>(st.get(kDimTad)) != 0) at = mid + up * (st.scaled(kDimGap) + h / 2);
  if ((d.flags & 128) && d.has[1]) at = d.p[1];
  pic.text(measurementText(st, length, d.text), at, angle);
}

// Radius (4) and diameter (3): from group 10 (the centre, or the far end of the diameter) to the
// point on the curve (15), the text at 11.
void drawRadial(Picture& pic, const DefPoints& d) {
  const Style& st = pic.style();
  const OdGePoint3d& onCurve = d.p[5];
  const OdGePoint3d& other = d.p[0];
  OdGeVector3d v = onCurve - other;
  if (v.isZeroLength()) return;
  const double length = v.length();
  pic.line(other, onCurve);
  pic.arrow(onCurve, v);
  if (d.type == 3) pic.arrow(other, -v);
  const wchar_t* prefix = d.type == 3 ? L"\u00d8" : L"R";
  const OdGePoint3d at = d.has[1] ? d.p[1] : other + v * 0.5;
  pic.text(measurementText(st, length, d.text, prefix), at, std::atan2(v.y, v.x));
}

// Angular by two lines (2: 13-14 and 10-15, the arc through 16) and by three points (5: the
// vertex 15, the lines to 13 and 14, the arc through 10).
void drawAngular(Picture& pic, const DefPoints& d) {
  const Style& st = pic.style();
  OdGePoint3d c, a, b, arcAt;
  if (d.type == 5) {
    c = d.p[5];
    a = d.p[3];
    b = d.p[4];
    arcAt = d.p[0];
  } else {
    // The vertex: where the lines 13-14 and 10-15 meet.
    const OdGePoint3d &s1 = d.p[3], &e1 = d.p[4], &s2 = d.p[0], &e2 = d.p[5];
    const OdGeVector3d u = e1 - s1, w = e2 - s2;
    const double den = u.x * w.y - u.y * w.x;
    if (std::fabs(den) < 1e-12) return;
    const double t = ((s2.x - s1.x) * w.y - (s2.y - s1.y) * w.x) / den;
    c = s1 + u * t;
    a = e1.distanceTo(c) > s1.distanceTo(c) ? e1 : s1;
    b = e2.distanceTo(c) > s2.distanceTo(c) ? e2 : s2;
    arcAt = d.p[6];
  }
  const double r = c.distanceTo(arcAt);
  if (!(r > 0)) return;
  const double a0 = std::atan2(a.y - c.y, a.x - c.x);
  double a1 = std::atan2(b.y - c.y, b.x - c.x);
  double sweep = std::fmod(a1 - a0 + 4 * kPi, 2 * kPi);
  // The arc is the one of the two that holds its location point.
  const double at = std::fmod(std::atan2(arcAt.y - c.y, arcAt.x - c.x) - a0 + 4 * kPi, 2 * kPi);
  double start = a0;
  if (at > sweep) {
    start = a1;
    sweep = 2 * kPi - sweep;
  }
  a1 = start + sweep;
  pic.arc(c, r, start, a1);
  const OdGePoint3d e0 = c + OdGeVector3d(std::cos(start), std::sin(start), 0) * r;
  const OdGePoint3d e1 = c + OdGeVector3d(std::cos(a1), std::sin(a1), 0) * r;
  for (const OdGePoint3d& end : {e0, e1}) {
    const OdGePoint3d& from = end.distanceTo(a) < end.distanceTo(b) ? a : b;
    OdGeVector3d e = end - from;
    if (e.isZeroLength()) continue;
    const double len = e.length();
    e /= len;
    if (from.distanceTo(c) < r)
      pic.line(from + e * st.scaled(kDimExo), end + e * st.scaled(kDimExe));
  }
  pic.arrow(e0, OdGeVector3d(std::sin(start), -std::cos(start), 0));
  pic.arrow(e1, OdGeVector3d(-std::sin(a1), std::cos(a1), 0));
  const double mid = start + sweep / 2;
  const OdGePoint3d textAt = d.has[1] && (d.flags & 128)
                                 ? d.p[1]
                                 : c + OdGeVector3d(std::cos(mid), std::sin(mid), 0) *
                                           (r + st.scaled(kDimGap) + st.scaled(kDimTxt) / 2);
  pic.text(measurementText(st, sweep / kDeg, d.text, L"", L"\u00b0"), textAt, mid - kPi / 2);
}

// Ordinate (6): the leader from the feature (13) to its end (14), the text at 11.
void drawOrdinate(Picture& pic, const DefPoints& d) {
  const Style& st = pic.style();
  const OdGePoint3d &feature = d.p[3], &end = d.p[4], &origin = d.p[0];
  OdGeVector3d v = end - feature;
  if (v.isZeroLength()) return;
  v.normalize();
  pic.line(feature + v * st.scaled(kDimExo), end);
  const bool xType = (d.flags & 64) != 0;
  const double value = xType ? feature.x - origin.x : feature.y - origin.y;
  const OdGePoint3d at = d.has[1] ? d.p[1] : end + v * (st.scaled(kDimTxt));
  pic.text(measurementText(st, std::fabs(value), d.text), at, xType ? kPi / 2 : 0);
}

// Groups of a dimension that are not its definition: handles, owners, the common entity
// groups, reactors and extended data.
bool keptInDefinition(int code) {
  switch (code) {
    case 2:
    case 5:
    case 100:
    case 102:
    case 330:
    case 360:
    case 8:
    case 6:
    case 62:
    case 420:
    case 370:
    case 48:
    case 60:
    case 67:
    case 410:
    case 39:
    case 440:
    case 347:
    case 348:
    case 390:
    case 284:
    case 430:
      return false;
    default:
      return code < 1000;
  }
}

int uniqueBlockNumber(Importer& im) {
  for (int n = 1;; ++n)
    if (im.db()->getBlockId(OdString((L"*D" + std::to_wstring(n)).c_str())).isNull()) return n;
}

}  // namespace

void readDimStyle(Importer& im, const Record& r) {
  OdString name;
  std::map<int, double> values;
  for (const Group& g : r.groups) {
    switch (g.code) {
      case 2:
        name = g.value;
        break;
      case kDimScale:
      case kDimAsz:
      case kDimExo:
      case kDimExe:
      case kDimTxt:
      case kDimGap:
      case kDimLfac:
        values[g.code] = im.in().number(g, r);
        break;
      case kDimTad:
      case kDimZin:
      case kDimDec:
      case kDimDsep:
        values[g.code] = static_cast<double>(im.in().integer(g, r, -32768, 32767));
        break;
      default:
        break;
    }
  }
  name.makeUpper();
  if (!name.isEmpty() && im.dimStyles().size() < 10000) im.dimStyles()[name.c_str()] = values;
}

OdDbEntityPtr convertDimension(Importer& im, const Record& r, const std::vector<Record>&) {
  const RecordReader& in = im.in();
  OdString blockName;
  DefPoints d;
  std::vector<OdDbDimension::Group> definition;
  bool inReactors = false;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    // Reactor and dictionary groups ("{ACAD_REACTORS" ... "}") belong to the file's objects.
    if (g.code == 102) {
      inReactors = !inReactors && g.value.getLength() > 0 && g.value.c_str()[0] == L'{';
      continue;
    }
    if (inReactors) continue;
    if (g.code == 2) blockName = g.value;
    if (keptInDefinition(g.code)) definition.push_back({g.code, g.value});
    if (g.code >= 10 && g.code <= 16) {
      size_t at = i;
      d.p[g.code - 10] = in.point(r, at);
      d.has[g.code - 10] = true;
    } else if (g.code == 70) {
      const long v = in.integer(g, r, -32768, 32767);
      d.type = static_cast<int>(v & 15);
      d.flags = static_cast<int>(v);
    } else if (g.code == 50) {
      d.angle = in.number(g, r) * kDeg;
    } else if (g.code == 40) {
      d.leaderLength = in.number(g, r);
    } else if (g.code == 1) {
      d.text = g.value;
    }
  }
  OdDbDimensionPtr pDim = OdDbDimension::createObject();
  pDim->setDefinition(definition);
  OdDbObjectId block = blockName.isEmpty() ? OdDbObjectId() : im.db()->getBlockId(blockName);
  if (!block.isNull() && !im.db()->entityIds(block).isEmpty()) {
    pDim->setDimBlockId(block);
    return OdDbEntityPtr(pDim);
  }
  // No picture in the file: one from the definition points.
  if (block.isNull()) {
    const OdString name((L"*D" + std::to_wstring(uniqueBlockNumber(im))).c_str());
    block = im.blockFor(name);
  }
  if (block.isNull()) {
    im.skip("DIMENSION (no block for its picture)");
    return OdDbEntityPtr();
  }
  const Style st = styleOf(im, r);
  Picture pic(im, block, st);
  switch (d.type) {
    case 0:
    case 1:
      drawLinear(pic, d);
      break;
    case 2:
    case 5:
      drawAngular(pic, d);
      break;
    case 3:
    case 4:
      drawRadial(pic, d);
      break;
    case 6:
      drawOrdinate(pic, d);
      break;
    default:
      break;
  }
  pDim->setDimBlockId(block);
  return OdDbEntityPtr(pDim);
}

OdDbEntityPtr convertLeader(Importer& im, const Record& r, const std::vector<Record>&) {
  const RecordReader& in = im.in();
  OdDbLeaderPtr p = OdDbLeader::createObject();
  OdGePoint3dArray vertices;
  OdString style = OD_T("Standard");
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 3:
        style = g.value;
        break;
      case 10:
        if (vertices.size() >= static_cast<size_t>(im.limits().maxPolylineVertices))
          in.bad("a LEADER with more than " + std::to_string(im.limits().maxPolylineVertices) +
                     " vertices",
                 g.line);
        vertices.append(in.point(r, i));
        break;
      case 71:
        p->setHasArrowHead(in.integer(g, r, -32768, 32767) != 0);
        break;
      case 72:
        p->setSplined(in.integer(g, r, -32768, 32767) == 1);
        break;
      case 73:
        p->setAnnotationType(static_cast<int>(in.integer(g, r, -32768, 32767)));
        break;
      case 74:
        p->hookLineDirection = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      case 75:
        p->hookLine = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      case 40:
        p->textHeight = in.number(g, r);
        break;
      case 41:
        p->textWidth = in.number(g, r);
        break;
      case 210:
        p->normal = in.point(r, i) - OdGePoint3d::kOrigin;
        break;
      case 211:
        p->horizontal = in.point(r, i) - OdGePoint3d::kOrigin;
        break;
      case 340:
        im.noteAnnotation(p.get(), g.value);
        break;
      default:
        break;
    }
  }
  if (vertices.size() < 2) {
    im.skip("LEADER (fewer than two vertices)");
    return OdDbEntityPtr();
  }
  if (p->normal.isZeroLength()) p->normal = OdGeVector3d::kZAxis;
  if (p->horizontal.isZeroLength()) p->horizontal = OdGeVector3d::kXAxis;
  p->setVertices(vertices);
  p->setDimensionStyle(style);
  const Style st = styleOf(im, r);
  p->setArrowSize(st.scaled(kDimAsz));
  return OdDbEntityPtr(p);
}

}  // namespace vqdxf

// ---- leaders' annotations
// -------------------------------------------------------------------------

namespace vqdxf {

namespace {
bool parseHandle(const OdString& text, OdUInt64& h) {
  const std::string s = narrow(text);
  if (s.empty() || s.size() > 16) return false;
  char* end = nullptr;
  h = std::strtoull(s.c_str(), &end, 16);
  return end && *end == '\0' && h != 0;
}
}  // namespace

void Importer::noteAnnotation(OdDbLeader* pLeader, const OdString& handle) {
  OdUInt64 h = 0;
  if (pLeader && parseHandle(handle, h)) m_pendingLeaders.emplace_back(OdDbLeaderPtr(pLeader), h);
}

void Importer::noteTarget(const Record& r, OdDbEntity* pEnt) {
  // Leaders point from texts, tolerances and block references.
  if (r.type != "MTEXT" && r.type != "INSERT" && r.type != "TOLERANCE") return;
  for (const Group& g : r.groups)
    if (g.code == 5) {
      OdUInt64 h = 0;
      if (parseHandle(g.value, h)) m_annotationTargets[h] = pEnt->objectId();
      return;
    }
}

void Importer::resolveAnnotations() {
  for (auto& pending : m_pendingLeaders) {
    const auto it = m_annotationTargets.find(pending.second);
    if (it != m_annotationTargets.end() && !pending.first->objectId().isNull())
      pending.first->setAnnotation(it->second);
  }
  m_pendingLeaders.clear();
  m_annotationTargets.clear();
}

}  // namespace vqdxf
