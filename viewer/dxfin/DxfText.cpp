// The conversion of TEXT, ATTRIB and MTEXT records.
#include <algorithm>
#include <cmath>
#include <cwctype>

#include "DbMText.h"
#include "DbText.h"
#include "DxfEntities.h"
#include "DxfImporter.h"
#include "OdFont.h"

namespace vqdxf {

namespace {

const double kPi = 3.14159265358979323846;
const double kDeg = kPi / 180.0;

// Replaces the \U+XXXX escapes and the %%d, %%p, %%c, %%% codes of single-line text.
OdString decodeTextCodes(const OdString& in) {
  std::wstring s(in.c_str()), out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
      const wchar_t k = static_cast<wchar_t>(std::towlower(s[i + 2]));
      const wchar_t* rep = k == 'd'                 ? L"\x00B0"
                           : k == 'p'               ? L"\x00B1"
                           : k == 'c'               ? L"\x2300"
                           : k == '%'               ? L"%"
                           : (k == 'u' || k == 'o') ? L""
                                                    : nullptr;
      if (rep) {
        out += rep;
        i += 2;
        continue;
      }
    }
    if (s[i] == '\\' && i + 6 < s.size() && s[i + 1] == 'U' && s[i + 2] == '+') {
      const std::wstring hex = s.substr(i + 3, 4);
      wchar_t* end = nullptr;
      const long v = std::wcstol(hex.c_str(), &end, 16);
      if (end && *end == 0 && hex.size() == 4) {
        out += static_cast<wchar_t>(v);
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return OdString(out.c_str());
}

// The groups of a TEXT or ATTRIB record.
struct TextGroups {
  OdGePoint3d p10, p11;
  bool have11 = false;
  double h = 1, rot = 0, wf = 1, obl = 0;
  int hj = 0, vj = 0, flags = 0;
  OdString text;
};

TextGroups readTextGroups(const RecordReader& in, const Record& r, bool attribute) {
  TextGroups s;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 10:
        s.p10 = in.point(r, i);
        break;
      case 11:
        s.p11 = in.point(r, i);
        s.have11 = true;
        break;
      case 40:
        s.h = in.number(g, r);
        break;
      case 50:
        s.rot = in.number(g, r) * kDeg;
        break;
      case 41:
        s.wf = in.number(g, r);
        break;
      case 51:
        s.obl = in.number(g, r) * kDeg;
        break;
      case 1:
        s.text = g.value;
        break;
      case 72:
        s.hj = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      // Vertical alignment: 73 in TEXT, 74 in ATTRIB (73 is the field length there).
      case 73:
        if (!attribute) s.vj = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      case 74:
        if (attribute) s.vj = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      case 70:
        if (attribute) s.flags = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      default:
        break;
    }
  }
  return s;
}

// Where a text stands: its font size, anchor, alignment and turn, from the groups.
struct TextPlacement {
  double em = 1, rot = 0, wf = 1, drop = 0;
  OdGePoint3d anchor;
  OdDb::TextHorzMode mode = OdDb::kTextLeft;
};

TextPlacement placementOf(const TextGroups& s, const OdString& text) {
  TextPlacement p;
  int vj = s.vj;
  p.rot = s.rot;
  p.wf = s.wf;
  // Heights in DXF are capital heights; the platform's are font sizes.
  p.em = s.h / OdFont::kCapHeightRatio;
  p.anchor = s.p10;
  if ((s.hj == 3 || s.hj == 5) && s.have11 && !s.p10.isEqualTo(s.p11)) {
    // Aligned (3) and fit (5): the baseline runs from the first point to the second.
    const OdGeVector3d run = s.p11 - s.p10;
    p.rot = std::atan2(run.y, run.x);
    const double adv = OdFont::measure(text, p.em, 1.0).advance;
    if (adv > 0) {
      if (s.hj == 5)
        p.wf = run.length() / adv;
      else
        p.em *= run.length() / (adv * p.wf);
    }
    vj = 0;
  } else if (s.hj == 1 || s.hj == 2 || s.hj == 4) {
    p.mode = s.hj == 2 ? OdDb::kTextRight : OdDb::kTextCenter;
    p.anchor = s.have11 ? s.p11 : s.p10;
    if (s.hj == 4) vj = 2;  // middle: centred both ways
  } else if (vj != 0 && s.have11) {
    p.anchor = s.p11;
  }
  // The vertical alignment moves the baseline below the anchor.
  const double cap = p.em * OdFont::kCapHeightRatio;
  if (vj == 1) p.drop = -p.em * OdFont::descentRatio();
  if (vj == 2) p.drop = cap / 2;
  if (vj == 3) p.drop = cap;
  return p;
}

// Single-line text. The platform's reader of texts reads its own files, which give font sizes
// and no vertical alignment; a foreign file gives capital heights, aligned and fit texts and
// vertical alignments, which are turned into the platform's text here.
void fillText(Importer& im, const Record& r, bool attribute, OdDbText* t) {
  const RecordReader& in = im.in();
  TextGroups s = readTextGroups(in, r, attribute);
  if (!(s.h > 0)) s.h = 1;
  if (!(s.wf > 0)) s.wf = 1;
  if (std::fabs(s.obl) > 85 * kDeg) s.obl = 0;
  const OdString text = decodeTextCodes(s.text);
  const OdGeVector3d n = in.normalOf(r);
  const TextPlacement p = placementOf(s, text);
  OdGeVector3d px, py;
  {
    const OdGePoint3d o = ocsToWorld(n, OdGePoint3d::kOrigin);
    px = ocsToWorld(n, OdGePoint3d(1, 0, 0)) - o;
    py = ocsToWorld(n, OdGePoint3d(0, 1, 0)) - o;
  }
  const OdGeVector3d up = px * -std::sin(p.rot) + py * std::cos(p.rot);
  t->setNormal(n);
  t->setTextString(text);
  t->setHeight(p.em);
  t->setRotation(p.rot);
  t->setWidthFactor(p.wf);
  t->setOblique(s.obl);
  const OdGePoint3d world = ocsToWorld(n, p.anchor) - up * p.drop;
  if (p.mode == OdDb::kTextLeft) {
    t->setPosition(world);
  } else {
    t->setHorizontalMode(p.mode);
    t->setAlignmentPoint(world);
  }
}

}  // namespace

void readTextInto(Importer& im, const Record& r, bool attribute, OdDbText* t) {
  fillText(im, r, attribute, t);
}

OdDbEntityPtr convertText(Importer& im, const Record& r, const std::vector<Record>&) {
  OdDbTextPtr t = OdDbText::createObject();
  fillText(im, r, false, t.get());
  return OdDbEntityPtr(t);
}

// Multi-line text. The platform's reader of multi-line texts reads its own files, which give
// font sizes; a foreign file gives capital heights and a rotation in degrees, and its text may
// come in parts (groups 3 before the last, 1).
OdDbEntityPtr convertMText(Importer& im, const Record& r, const std::vector<Record>&) {
  const RecordReader& in = im.in();
  OdGePoint3d loc, dir;
  bool haveDir = false, haveRot = false;
  double h = 1, w = 0, ls = 1, rot = 0;
  int att = 1;
  OdString head, last;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 10:
        loc = in.point(r, i);
        break;
      case 11:
        dir = in.point(r, i);
        haveDir = true;
        break;
      case 40:
        h = in.number(g, r);
        break;
      case 41:
        w = in.number(g, r);
        break;
      case 44:
        ls = in.number(g, r);
        break;
      // The rotation of MTEXT is in degrees too, as the programs that write it use it.
      case 50:
        rot = in.number(g, r) * kDeg;
        haveRot = true;
        break;
      case 71:
        att = static_cast<int>(in.integer(g, r, -32768, 32767));
        break;
      case 3:
        head += g.value;
        break;
      case 1:
        last = g.value;
        break;
      default:
        break;
    }
  }
  const OdGeVector3d n = in.normalOf(r);
  OdDbMTextPtr t = OdDbMText::createObject();
  t->setNormal(n);
  t->setLocation(loc);
  if (!(h > 0)) h = 1;
  t->setTextHeight(h / OdFont::kCapHeightRatio);
  t->setWidth(w > 0 ? w : 0.0);
  t->setAttachment(att >= 1 && att <= 9 ? static_cast<OdDbMText::AttachmentPoint>(att)
                                        : OdDbMText::kTopLeft);
  t->setLineSpacingFactor(std::min(4.0, std::max(0.25, ls)));
  if (haveDir && t->setDirection(dir - OdGePoint3d::kOrigin) == eOk) {
  } else if (haveRot) {
    t->setRotation(rot);
  }
  t->setContents(head + last);
  return OdDbEntityPtr(t);
}

}  // namespace vqdxf
