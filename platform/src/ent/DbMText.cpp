// OdDbMText: plain text from the contents' codes, wrapping, placement, drawing and filing.
#include "DbMText.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "EntCommon.h"
#include "Gi/GiWorldDraw.h"
#include "MTextLayout.h"
#include "OdFont.h"

// Keeps a block of formatted text as one coded string and works out its layout afresh whenever it
// is needed. placedRuns is the centre: it parses the contents, wraps them at the width, places the
// baselines and returns positioned runs, which drawing, extents and lines() then share, so the
// three agree. plainText is a separate, flat reading of the codes without layout. The normal and
// the direction must stay perpendicular unit vectors, because their cross product serves as the up
// vector, and the setters, transform and readers restore that. m_height is a font size; DXF stores
// capital height instead, so the DXF methods convert.
ODENT_DEFINE_MEMBERS(OdDbMText, OdDbEntity, "MTEXT")

namespace {

const double kLinePitch = 5.0 / 3.0;  // line distance per capital height

// Returns -1 for a character that is no hexadecimal digit, which is how plainText notices that a
// character code is too short.
int hexValue(OdChar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Walks the contents once with i as the read position. A branch that recognises a longer code
// leaves i on its last character, and the loop's own increment steps past it. For example,
// {\H2;A}\P45%%d gives A, a newline, then 45 with a degree sign: the braces and the height switch
// vanish.
OdString OdDbMText::plainText(const OdString& contents) {
  const std::wstring in(contents.c_str());
  std::wstring out;
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const wchar_t c = in[i];
    if (c == '{' || c == '}') continue;
    // The bound ensures there is a letter after the two percent signs. An unknown letter, as in
    // %%u, matches no case below, so the characters are copied as they are.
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
    // A backslash at the very end has no code after it and is kept as an ordinary character.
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
      // An escaped brace must be handled here, since a bare one is dropped as grouping at the top
      // of the loop.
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
          // Exactly four digits are needed. For \U+2300 the value grows as 2, 35, 560, 8960, and i
          // then moves five places, over the plus sign and the digits.
          int v = 0, digits = 0;
          while (digits < 4 && i + 2 + digits < n && hexValue(in[i + 2 + digits]) >= 0)
            v = v * 16 + hexValue(in[i + 2 + static_cast<size_t>(digits++)]);
          if (digits == 4) {
            out += static_cast<wchar_t>(v);
            i += 5;
            break;
          }
        }
        // Not a full character code: the two characters are put back and whatever follows is read
        // as normal text.
        out += L"\\U";
        break;
      case 'S': {
        // \Stop^bottom; or \Stop/bottom; or \Stop#bottom; shown as top/bottom.
        size_t end = in.find(L';', i + 1);
        // Without a closing semicolon the stack takes the rest of the contents, and the loop ends.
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
          // As with stacks, a missing semicolon makes the value run to the end, so the remaining
          // text is dropped.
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

// Turning the plane also has to turn the text direction, so the old direction is projected into
// the new plane to keep the two perpendicular. If the new normal runs along the old direction, the
// projection has no length and the plane's own x axis is used instead.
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

// Keeps just the part of the vector lying in the text plane. A zero vector, or one parallel to the
// normal, has no such part and is rejected with the old direction kept.
OdResult OdDbMText::setDirection(const OdGeVector3d& direction) {
  assertWriteEnabled();
  if (!odgi::isFinite(direction)) return eInvalidInput;
  const OdGeVector3d d = direction.orthoProject(m_normal);
  if (d.isZeroLength()) return eInvalidInput;
  m_direction = d.normal();
  return eOk;
}

// The angle of the direction against the x and y axes that planeAxes derives from the normal.
// setRotation uses the same axes, so the two are inverses up to normalisation of the angle.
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

// The height must be positive and finite. Writing the test as a negated comparison makes NaN fail
// as well.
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

// Width 0 is valid and turns wrapping off in placedRuns.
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

// placedRuns derives row and column from this number by division, so a value outside the range
// would give a position that does not exist.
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

// Runs the complete layout and keeps just the text of its lines, so the breaks are the same as in
// the drawing.
OdArray<OdString> OdDbMText::lines() const {
  assertReadEnabled();
  OdArray<OdString> out;
  placedRuns(&out);
  return out;
}

namespace {

// One unbreakable piece of a line: a word, a run of spaces, or a stacked pair.
struct Token {
  std::wstring text;
  // Points into the paragraphs held by placedRuns, so a token must not outlive them.
  const odent::MTextPiece* piece;
  double em;       // font size
  double advance;  // width along the line
  bool space;
};

const double kStackScale = 0.7;  // stacked text's size against the line's
const double kItalic = 15.0 * odgi::kPi / 180.0;

// A style's own height is a capital height and is converted to a font size; otherwise the
// inherited size is scaled by the factor, so size 10 with factor 0.5 gives 5.
double emOf(const odent::MTextStyle& st, double em) {
  return st.height > 0 ? st.height / OdFont::kCapHeightRatio : em * st.heightFactor;
}

}  // namespace

// Lays the text out in four steps: pieces become tokens, tokens fill lines, lines get baselines
// relative to the attachment point, and each line's tokens become runs with world positions.
// Passing pLines also collects each line's plain text, with a stack written as top/bottom. The
// result is not cached, so each call parses and measures again.
OdArray<OdDbMText::PlacedRun> OdDbMText::placedRuns(OdArray<OdString>* pLines) const {
  // Paragraphs into tokens, tokens into lines (wrapped at the width).
  const std::vector<odent::MTextParagraph> paragraphs = odent::parseMText(m_contents.str());
  struct Line {
    std::vector<Token> tokens;
    double width = 0.0, cap = 0.0;
  };
  std::vector<Line> lines;
  const double baseCap = m_height * OdFont::kCapHeightRatio;
  for (const odent::MTextParagraph& para : paragraphs) {
    std::vector<Token> tokens;
    for (const odent::MTextPiece& piece : para) {
      const double em = emOf(piece.style, m_height);
      if (piece.stacked) {
        // Both halves of a stack are set smaller, and the pair takes the wider one's advance: 3
        // and 5 give 5. The token's own text stays empty, as the halves are read from the piece
        // later.
        const double s = em * kStackScale;
        const double w = std::max(
            OdFont::measure(OdString(piece.top.c_str()), s, piece.style.widthFactor).advance,
            OdFont::measure(OdString(piece.bottom.c_str()), s, piece.style.widthFactor).advance);
        tokens.push_back(Token{std::wstring(), &piece, em, w, false});
        continue;
      }
      size_t i = 0;
      while (i < piece.text.size()) {
        const bool space = piece.text[i] == L' ';
        // Splits the piece where spaces and other characters alternate: three tokens for two words
        // with two spaces between them.
        size_t j = i;
        while (j < piece.text.size() && (piece.text[j] == L' ') == space) ++j;
        Token t{piece.text.substr(i, j - i), &piece, em, 0.0, space};
        t.advance = OdFont::measure(OdString(t.text.c_str()), em, piece.style.widthFactor).advance;
        tokens.push_back(t);
        i = j;
      }
    }
    // Every paragraph opens a line even when it has no tokens, so blank paragraphs keep their
    // place.
    lines.emplace_back();
    for (const Token& t : tokens) {
      Line* line = &lines.back();
      // Spaces themselves never cause a break, and the first token of a line is accepted however
      // wide it is, so an overlong word stays whole. The small factor stops rounding from breaking
      // a line that fits exactly. With width 10, a word of 6, a space of 1 and a word of 4 make
      // 11, so the second word moves down.
      if (m_width > 0 && !t.space && !line->tokens.empty() &&
          line->width + t.advance > m_width * (1 + 1e-9)) {
        // Greedy wrapping at spaces: the spaces at the break are dropped.
        while (!line->tokens.empty() && line->tokens.back().space) {
          line->width -= line->tokens.back().advance;
          line->tokens.pop_back();
        }
        // If the line held nothing but spaces, they are gone now and the token uses this line
        // rather than leaving an empty one above.
        if (!line->tokens.empty()) {
          lines.emplace_back();
          // Adding a line may move the vector's storage, so the pointer has to be taken again.
          line = &lines.back();
        }
      }
      line->tokens.push_back(t);
      line->width += t.advance;
    }
  }
  for (Line& line : lines) {
    line.cap = 0.0;
    for (const Token& t : line.tokens)
      line.cap = std::max(line.cap, t.em * OdFont::kCapHeightRatio);
    // A line without tokens has no height of its own and takes that of the entity's text height.
    if (line.cap == 0.0) line.cap = baseCap;
  }

  // Baselines: 5/3 of the lower line's capital height apart, and half of what the line above
  // is taller, times the spacing factor (as ezdxf's drawing add-on spaces them).
  const int n = static_cast<int>(lines.size());
  std::vector<double> below(static_cast<size_t>(n), 0.0);  // baseline below the first one
  for (int i = 1; i < n; ++i) {
    const double upper = lines[static_cast<size_t>(i - 1)].cap,
                 lower = lines[static_cast<size_t>(i)].cap;
    // Capital heights of 2 above 1 with factor 1 give 1 * 5/3 + (2 - 1) / 2, about 2.17. A taller
    // lower line adds nothing through the second term.
    below[static_cast<size_t>(i)] =
        below[static_cast<size_t>(i - 1)] +
        (lower * kLinePitch + std::max(0.0, upper - lower) / 2) * m_lineSpacing;
  }
  const double span = n ? below.back() : 0.0;
  // Attachments count row by row, three to a row: 6 gives row 1 and column 2, the middle right.
  const int row = (m_attachment - 1) / 3, column = (m_attachment - 1) % 3;
  // Baseline of the first line below the location: the top attachments hang the first line's
  // capitals from it, the middle ones centre the block between the first line's lower-case
  // top and the last baseline, the bottom ones stand the last line's descenders on it.
  const double firstCap = n ? lines.front().cap : baseCap;
  double firstDrop = firstCap;
  if (row == 1) {
    const double xHeight = OdFont::measure(OD_T("x"), firstCap / OdFont::kCapHeightRatio).inkMaxY;
    // With an x height of 1 and a span of 5 this is -2: the first baseline lies 2 above the
    // location, so the block reaches 3 above it and 3 below.
    firstDrop = (xHeight - span) / 2;
  }
  if (row == 2)
    firstDrop =
        -span - (n ? lines.back().cap : baseCap) / OdFont::kCapHeightRatio * OdFont::descentRatio();

  const OdGeVector3d up = m_normal.crossProduct(m_direction);
  OdArray<PlacedRun> out;
  for (int i = 0; i < n; ++i) {
    const Line& line = lines[static_cast<size_t>(i)];
    // Trailing spaces are left out of the width, otherwise centred and right-aligned lines would
    // sit too far to the left.
    double width = line.width;
    for (size_t k = line.tokens.size(); k > 0 && line.tokens[k - 1].space; --k)
      width -= line.tokens[k - 1].advance;
    // The location is the left end, the middle or the right end of the line, depending on the
    // column.
    const double shift = column == 0 ? 0.0 : (column == 1 ? -width / 2 : -width);
    const OdGePoint3d start =
        m_location + m_direction * shift - up * (firstDrop + below[static_cast<size_t>(i)]);
    std::wstring plain;
    double x = 0.0;
    for (size_t k = 0; k < line.tokens.size(); ++k) {
      const Token& t = line.tokens[k];
      const odent::MTextStyle& st = t.piece->style;
      PlacedRun run;
      run.widthFactor = st.widthFactor;
      run.oblique = st.oblique + (st.italic ? kItalic : 0.0);
      run.color = st.color;
      run.hasTrueColor = st.hasTrueColor;
      run.trueColor = st.trueColor;
      run.bold = st.bold;
      if (t.piece->stacked) {
        const odent::MTextPiece& pc = *t.piece;
        const double cap = t.em * OdFont::kCapHeightRatio;
        // A caret stack with nothing below is a plain superscript, so it gets no lower run; its
        // upper half is raised all the same.
        const bool hasBottom = pc.stackKind != L'^' || !pc.bottom.empty();
        run.height = t.em * kStackScale;
        run.text = OdString(pc.top.c_str());
        run.start = start + m_direction * x + up * (hasBottom ? cap * 0.6 : 0.0);
        out.append(run);
        if (hasBottom) {
          run.text = OdString(pc.bottom.c_str());
          run.start = start + m_direction * x - up * (cap * 0.35);
          out.append(run);
        }
        if (pc.stackKind != L'^') {
          // Copying the run passes on the colour; the text is emptied and the end point set,
          // because consumers draw a bar as a line and not as text. Caret stacks have none.
          PlacedRun bar = run;
          bar.bar = true;
          bar.text = OdString();
          bar.start = start + m_direction * x + up * (cap * 0.45);
          bar.barEnd = bar.start + m_direction * t.advance;
          out.append(bar);
        }
        plain += pc.top + (pc.bottom.empty() ? L"" : L"/" + pc.bottom);
        x += t.advance;
        continue;
      }
      // Consecutive tokens of one look make one run.
      std::wstring text = t.text;
      // Joins following tokens while look and size match and no stack intervenes. last ends on the
      // final token taken, and the outer loop resumes after it.
      size_t last = k;
      while (last + 1 < line.tokens.size() && !line.tokens[last + 1].piece->stacked &&
             line.tokens[last + 1].piece->style.sameLook(st) && line.tokens[last + 1].em == t.em)
        text += line.tokens[++last].text;
      // Trailing spaces of the line draw nothing.
      if (last + 1 == line.tokens.size()) text.erase(text.find_last_not_of(L' ') + 1);
      run.text = OdString(text.c_str());
      run.height = t.em;
      run.start = start + m_direction * x;
      if (!text.empty()) out.append(run);
      plain += text;
      // Advances by the full token widths, including spaces trimmed from the text, so later runs
      // start where the measured layout puts them.
      for (size_t q = k; q <= last; ++q) x += line.tokens[q].advance;
      k = last;
    }
    if (pLines) pLines->append(OdString(plain.c_str()));
  }
  return out;
}

// Draws the runs of placedRuns in order, switching colour for those that carry their own. The
// colour found on entry is remembered and put back at the end.
bool OdDbMText::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return true;
  OdGiSubEntityTraits& traits = pWd->subEntityTraits();
  const OdUInt16 color = traits.color();
  const bool hadTrue = traits.hasTrueColor();
  const OdUInt32 trueColor = traits.trueColor();
  // True while the traits hold a run's colour instead of the one found on entry, which avoids
  // needless resets.
  bool changed = false;
  for (const PlacedRun& run : placedRuns()) {
    if (run.hasTrueColor) {
      traits.setTrueColor(run.trueColor);
      changed = true;
    } else if (run.color >= 0) {
      traits.setColor(static_cast<OdUInt16>(run.color));
      changed = true;
    } else if (changed) {
      // This run has no colour of its own, so it must not inherit the previous run's.
      if (hadTrue)
        traits.setTrueColor(trueColor);
      else
        traits.setColor(color);
      changed = false;
    }
    if (run.bar) {
      const OdGePoint3d pts[2] = {run.start, run.barEnd};
      pWd->geometry().polyline(2, pts);
      continue;
    }
    pWd->geometry().text(run.start, m_normal, m_direction, run.height, run.widthFactor, run.oblique,
                         run.text);
    // Bold: the text again, a little to the side.
    if (run.bold)
      pWd->geometry().text(run.start + m_direction * (run.height * 0.03), m_normal, m_direction,
                           run.height, run.widthFactor, run.oblique, run.text);
  }
  if (changed) {
    if (hadTrue)
      traits.setTrueColor(trueColor);
    else
      traits.setColor(color);
  }
  return true;
}

// Collects the corners of each run's inked box, using the same runs as the drawing, and the end
// points of the stack bars.
OdResult OdDbMText::subGetGeomExtents(OdDbExtents& extents) const {
  assertReadEnabled();
  extents = OdDbExtents();
  const OdGeVector3d up = m_normal.crossProduct(m_direction);
  for (const PlacedRun& run : placedRuns()) {
    if (run.bar) {
      extents.addPoint(run.start);
      extents.addPoint(run.barEnd);
      continue;
    }
    const OdTextMetrics m = OdFont::measure(run.text, run.height, run.widthFactor);
    if (!m.hasInk) continue;
    // Matches the sideways shift of the second copy that subWorldDraw draws for bold.
    const double extra = run.bold ? run.height * 0.03 : 0.0;
    // The two low bits of k choose the corner. Slanting moves a corner sideways by its height
    // times the tangent: at 15 degrees, a corner 10 above the baseline moves about 2.68.
    for (int k = 0; k < 4; ++k) {
      const double y = (k & 2) ? m.inkMaxY : m.inkMinY;
      const double x = ((k & 1) ? m.inkMaxX + extra : m.inkMinX) + y * std::tan(run.oblique);
      extents.addPoint(run.start + m_direction * x + up * y);
    }
  }
  // Empty or blank text has no ink, so the location stands in and the extents are still valid.
  if (!extents.isValidExtents()) extents.addPoint(m_location);
  return eOk;
}

// Accepts transforms that scale the text plane evenly and keep its axes at right angles, since a
// single height cannot describe stretched or skewed text. Others return eNotApplicable before a
// member has changed.
OdResult OdDbMText::subTransformBy(const OdGeMatrix3d& xfm) {
  assertWriteEnabled();
  const OdGeVector3d up = m_normal.crossProduct(m_direction);
  const OdGeVector3d tx = xfm * m_direction, ty = xfm * up;
  const double sx = tx.length(), sy = ty.length();
  if (!(sx > 0) || !(sy > 0) || std::fabs(sx - sy) > 1e-9 * sx ||
      std::fabs(tx.dotProduct(ty)) > 1e-9 * sx * sy)
    return eNotApplicable;
  m_location = xfm * m_location;
  // Taking the normal from the transformed axes keeps the up vector consistent under mirroring: a
  // flip within the plane reverses the normal. A scale of 2 doubles both height and width.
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

// Writes the fields in the order dwgInFields expects. The height goes out as the font size,
// without the conversion used for DXF.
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

// Reads a complete record into locals first and rejects it as a whole if a value breaks the limits
// the setters enforce, so the members never hold half a record.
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
  // Projected again because the stored direction need not be exactly perpendicular to the normal;
  // the check above has ruled out a zero result.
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
  // The group holds the capital height, so the font size is multiplied by the ratio here and
  // divided by it on reading.
  pFiler->wrDouble(40, m_height * OdFont::kCapHeightRatio);
  pFiler->wrDouble(41, m_width);
  pFiler->wrInt16(71, static_cast<OdInt16>(m_attachment));
  pFiler->wrInt16(72, 1);
  // Long contents go in chunks of 250 characters: 3 for all but the last, 1 for the last.
  const int len = m_contents.getLength();
  // Contents of 600 characters give chunks of 250, 250 and 100. With exactly 500 the loop stops
  // after one chunk and the final group carries 250; empty contents still write that group.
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

// More lenient than the DWG reader: a wrong attachment, a negative width or a spacing out of range
// is replaced by a usable value, while a bad point, normal or height still rejects the record.
OdResult OdDbMText::dxfInFields(OdDbDxfFiler* pFiler) {
  assertWriteEnabled();
  OdResult r = OdDbEntity::dxfInFields(pFiler);
  if (r != eOk) return r;
  if (!pFiler->atSubclassData(OD_T("AcDbMText"))) return eBadDxfSequence;
  OdGePoint3d loc;
  OdGeVector3d n = OdGeVector3d::kZAxis, d;
  bool haveDir = false;
  // Without a height group the present height is kept, whereas a missing width becomes 0 and a
  // missing spacing 1.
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
        // The group is in degrees and the trigonometric functions below need radians.
        rot = pFiler->rdDouble() * odgi::kPi / 180.0;
        haveRot = true;
        break;
      case 71:
        att = pFiler->rdInt16();
        break;
      case 3:
        // Chunks are appended in file order and kept apart from the final piece, which is joined
        // on after the loop.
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
  // An explicit direction takes precedence over the rotation, whichever came first. With neither,
  // or with a direction along the normal and no rotation, the text follows the plane's x axis.
  if (dir.isZeroLength()) dir = haveRot ? px * std::cos(rot) + py * std::sin(rot) : px;
  m_direction = dir.normal();
  m_height = h / OdFont::kCapHeightRatio;
  m_width = std::max(0.0, w);
  m_attachment =
      att >= kTopLeft && att <= kBottomRight ? static_cast<AttachmentPoint>(att) : kTopLeft;
  // A spacing of 10 becomes 4 and one of 0 becomes 0.25, the same limits that setLineSpacingFactor
  // enforces.
  m_lineSpacing = std::min(4.0, std::max(0.25, ls));
  m_contents = head + last;
  return eOk;
}
