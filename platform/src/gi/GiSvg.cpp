// The SVG draw context.
#include "Gi/GiSvg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "Gi/GiPolyline.h"
#include "GiMath.h"
#include "OdFont.h"

namespace {

// Powers of ten that doubles hold exactly.
const double kExactPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The ten significant digits of a > 0 as an integer in [1e9, 1e10) and the decimal exponent of
// the first, when one multiplication or division by an exact power of ten decides them: the
// scaled value's rounding error is below 2e-6 for values under 2^34, so unless it lies within
// 1e-5 of a tie, rounding it to an integer rounds the exact value. False otherwise.
bool tenDigits(double a, OdUInt64& digits, int& exponent) {
  // The exponent from the binary one (log10 2 = 0.30103), then put right by the scaled value.
  OdUInt64 bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int binary = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  int e = static_cast<int>(std::floor(binary * 0.30102999566398120));
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int k = 9 - e;
    if (k > 22 || k < -22) return false;
    const double y = k >= 0 ? a * kExactPowers[k] : a / kExactPowers[-k];
    if (y < 1e9) {
      --e;
      continue;
    }
    if (y >= 1e10) {
      ++e;
      continue;
    }
    const OdUInt64 whole = static_cast<OdUInt64>(y);
    const double frac = y - static_cast<double>(whole);
    if (std::fabs(frac - 0.5) < 1e-5) return false;
    digits = whole + (frac > 0.5 ? 1 : 0);
    if (digits == 10000000000ull) {  // rounded up to the next power of ten
      digits = 1000000000ull;
      ++e;
    }
    exponent = e;
    return true;
  }
  return false;
}

}  // namespace

char* odGiFormatG10(char* out, double v) {
  OdUInt64 digits = 0;
  int e = 0;
  if (v == 0.0 || !tenDigits(std::fabs(v), digits, e))
    return std::to_chars(out, out + 32, v, std::chars_format::general, 10).ptr;
  if (v < 0) *out++ = '-';
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char d[10];
  for (int i = 8; i >= 0; i -= 2, digits /= 100) std::memcpy(d + i, kPairs + 2 * (digits % 100), 2);
  int n = 10;  // significant digits without the trailing zeros, which %g drops
  while (n > 1 && d[n - 1] == '0') --n;
  if (e >= -4 && e < 10) {
    if (e >= 0) {
      for (int i = 0; i <= e; ++i) *out++ = i < n ? d[i] : '0';
      if (n > e + 1) {
        *out++ = '.';
        for (int i = e + 1; i < n; ++i) *out++ = d[i];
      }
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int i = -1; i > e; --i) *out++ = '0';
      for (int i = 0; i < n; ++i) *out++ = d[i];
    }
    return out;
  }
  *out++ = d[0];
  if (n > 1) {
    *out++ = '.';
    for (int i = 1; i < n; ++i) *out++ = d[i];
  }
  *out++ = 'e';
  *out++ = e < 0 ? '-' : '+';
  const int x = e < 0 ? -e : e;
  if (x >= 100) *out++ = static_cast<char>('0' + x / 100);
  *out++ = static_cast<char>('0' + x / 10 % 10);
  *out++ = static_cast<char>('0' + x % 10);
  return out;
}

namespace {

// A number or a point as the document writes it, formatted on the stack: a document holds
// hundreds of them per note, and a point as a string would be a heap block each.
struct Formatted {
  char text[72];
  unsigned size = 0;
  operator std::string_view() const { return std::string_view(text, size); }
};

std::string operator+(std::string s, const Formatted& f) {
  s.append(f.text, f.size);
  return s;
}
std::string operator+(const char* a, const Formatted& f) {
  return std::string(a) + f;
}
std::string& operator+=(std::string& s, const Formatted& f) {
  return s.append(f.text, f.size);
}
std::ostream& operator<<(std::ostream& out, const Formatted& f) {
  return out.write(f.text, f.size);
}

// Numbers as "%.10g" writes them, with values too small to matter (and ones that are not
// finite) written as 0.
char* putNum(char* out, double v) {
  if (!std::isfinite(v) || std::fabs(v) < 1e-12) {
    *out++ = '0';
    return out;
  }
  return odGiFormatG10(out, v);
}

Formatted num(double v) {
  Formatted f;
  f.size = static_cast<unsigned>(putNum(f.text, v) - f.text);
  return f;
}

Formatted pt(const OdGePoint3d& p) {
  Formatted f;
  char* out = putNum(f.text, p.x);
  *out++ = ',';
  f.size = static_cast<unsigned>(putNum(out, p.y) - f.text);
  return f;
}

// Holds for normals pointing up and down alike. The tolerance grows with the length, so n need not
// be a unit vector. A zero vector gives false, which is why circle tests for that case itself.
bool isPlanZ(const OdGeVector3d& n) {
  const double len = n.length();
  return len > 0 && std::fabs(n.x) <= 1e-12 * len && std::fabs(n.y) <= 1e-12 * len;
}

// Encodes one code point in one to four bytes, for example 0x20AC as E2 82 AC. It does not check
// the range, so the caller has to keep out surrogates and values above 0x10FFFF, as xmlEscape
// does.
void appendUtf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One segment of a polyline in world coordinates: a line, or an arc with its centre.
struct Seg {
  // The end points are set for lines and arcs alike. The centre, start and sweep are filled for
  // planar arcs, and samples takes their place for tilted ones.
  OdGePoint3d p0, p1;
  bool arc = false;
  OdGePoint3d center;
  double radius = 0, start = 0, sweep = 0;  // world xy angles, sweep counter-clockwise if > 0
  bool planar = true;                       // the arc lies in a plane parallel to world xy
  std::vector<OdGePoint3d> samples;         // arc points when not planar (p0 .. p1)
  // Widths at p0 and p1 in drawing units, clamped to zero or more by pline. Equal widths allow a
  // stroke; different ones need a filled outline.
  double w0 = 0, w1 = 0;
};

}  // namespace

OdGiSvgWriter::OdGiSvgWriter(const OdGiViewParams& view) : OdGiBaseContext(view) {}
OdGiSvgWriter::~OdGiSvgWriter() = default;

OdUInt32 OdGiSvgWriter::colorIndexToRgb(OdUInt16 index, OdUInt32 background) {
  const int r = (background >> 16) & 0xFF, g = (background >> 8) & 0xFF, b = background & 0xFF;
  // Integer brightness from 0 to 255 with weights that add up to 1000. A background of 0x808080
  // gives exactly 128 and counts as light, 0x7F7F7F as dark.
  const bool light = (r * 299 + g * 587 + b * 114) / 1000 >= 128;
  static const OdUInt32 kBase[10] = {0,        0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                     0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
  static const OdUInt32 kGreys[6] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
  // These indices have no colour of their own: they take black or white, whichever stands out from
  // the background. This also keeps out-of-range indices away from the tables below.
  if (index == 0 || index == 7 || index >= 256) return light ? 0x000000 : 0xFFFFFF;
  if (index < 10) return kBase[index];
  if (index >= 250) return kGreys[index - 250];
  // 10..249: 24 hues in steps of 15 degrees; within each ten, five brightness levels, each
  // in full and in half saturation.
  const int hueStep = index / 10 - 1;
  // The last digit picks the brightness by pairs, and an odd digit halves the saturation. Index 34
  // has hue step 2 (30 degrees), value 0.6 and full saturation, which gives 0.6, 0.3, 0 and so
  // 0x994C00.
  const int k = index % 10;
  static const double kValue[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
  const double v = kValue[k / 2];
  const double s = (k % 2) ? 0.5 : 1.0;
  // Hue in sextants of the colour circle: the last step, 23, gives 5.75, so the sector stays
  // within 0 to 5 and f is the position inside it.
  const double h = hueStep * 15.0 / 60.0;
  const int sector = static_cast<int>(std::floor(h)) % 6;
  const double f = h - std::floor(h);
  // p is the lowest channel, q the one falling across the sector and t the one rising. The switch
  // deals them out to red, green and blue.
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double rr, gg, bb;
  switch (sector) {
    case 0:
      rr = v;
      gg = t;
      bb = p;
      break;
    case 1:
      rr = q;
      gg = v;
      bb = p;
      break;
    case 2:
      rr = p;
      gg = v;
      bb = t;
      break;
    case 3:
      rr = p;
      gg = q;
      bb = v;
      break;
    case 4:
      rr = t;
      gg = p;
      bb = v;
      break;
    default:
      rr = v;
      gg = p;
      bb = q;
      break;
  }
  // Channels are truncated, as in the standard palette (half of 255 is 0x7f).
  auto c = [](double x) {
    // The 1e-9 keeps a product that should be whole, such as 0.6 * 255, from being cut to the
    // number below by rounding error.
    return static_cast<OdUInt32>(std::min(1.0, std::max(0.0, x)) * 255.0 + 1e-9);
  };
  return (c(rr) << 16) | (c(gg) << 8) | c(bb);
}

std::string OdGiSvgWriter::rgbToHex(OdUInt32 rgb) {
  // "#%06x", spelled out: it is written for every primitive.
  static const char kDigits[] = "0123456789abcdef";
  std::string s = "#000000";
  // Fills the digits from the right, the lowest four bits going to position 6. Bits above the
  // lower 24 are ignored.
  for (int i = 0; i < 6; ++i) s[static_cast<size_t>(6 - i)] = kDigits[(rgb >> (4 * i)) & 0xF];
  return s;
}

// Both kinds of quote are escaped as well, so the result fits in attribute values and in element
// text.
std::string OdGiSvgWriter::xmlEscape(const OdString& text) {
  std::string out;
  for (int i = 0; i < text.getLength(); ++i) {
    const unsigned long c = static_cast<unsigned long>(text.getAt(i));
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Characters XML 1.0 does not allow are dropped.
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
            (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF))
          appendUtf8(out, c);
        break;
    }
  }
  return out;
}

namespace {
// Relative luminance of an sRGB colour (0 black .. 1 white).
double luminance(OdUInt32 rgb) {
  // Undoes the sRGB gamma, because the weights below apply to linear light. They add up to 1, so
  // white comes out as 1.
  auto lin = [](OdUInt32 c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin((rgb >> 16) & 0xFF) + 0.7152 * lin((rgb >> 8) & 0xFF) +
         0.0722 * lin(rgb & 0xFF);
}
double contrast(OdUInt32 a, OdUInt32 b) {
  // The ratio does not depend on the order of the arguments. It runs from 1 for equal luminances
  // to 21 for black on white (1.05 / 0.05).
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

OdUInt32 OdGiSvgWriter::visibleColor(OdUInt32 rgb, OdUInt32 background) {
  // Clears the top byte, so the result is a plain 0xRRGGBB value even when the colour is returned
  // unchanged.
  rgb &= 0xFFFFFF;
  if (contrast(rgb, background) >= kMinContrast) return rgb;
  // Mix towards black on a light background (white on a dark one) in small steps until the
  // colour stands out; the hue is kept as far as it can be.
  const bool light = luminance(background) >= 0.18;
  const double target = light ? 0.0 : 255.0;
  OdUInt32 out = rgb;
  // Every mix starts from the original colour, not from the last result, so the steps are even.
  // Step 5 towards black turns 0xFFFF00 into 0xBFBF00. Step 20 is pure black or white, which ends
  // the search even if the contrast is still too low.
  for (int step = 1; step <= 20 && contrast(out, background) < kMinContrast; ++step) {
    const double t = step / 20.0;
    OdUInt32 mixed = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      const double c = ((rgb >> shift) & 0xFF) * (1 - t) + target * t;
      mixed |= static_cast<OdUInt32>(std::lround(c)) << shift;
    }
    out = mixed;
  }
  return out;
}

// A true colour wins over the index. Set area for filled shapes: they keep their exact colour,
// while lines and text may be shifted to stand out when m_keepVisible is on.
std::string OdGiSvgWriter::currentColor(bool area) const {
  OdUInt32 rgb;
  if (traits().hasTrueColor()) {
    rgb = traits().trueColor();
  } else {
    OdUInt16 idx = traits().color();
    if (idx == kOdGiColorByLayer) {
      // Without a resolver, or when the layer yields an index that names no fixed colour, 7 is
      // used, which becomes black or white to suit the background.
      idx = m_resolver ? m_resolver(traits().layer()) : 7;
      if (idx == 0 || idx >= 256) idx = 7;
    }
    rgb = colorIndexToRgb(idx, m_background);
  }
  return rgbToHex(m_keepVisible && !area ? visibleColor(rgb, m_background) : rgb);
}

// Stroke attributes: a width in drawing units, or a hairline (one pixel, or the line weight's
// pixels) when width is 0.
std::string OdGiSvgWriter::strokeAttrs(double width) const {
  std::string s = "fill=\"none\" stroke=\"" + currentColor() + "\"";
  if (width > 0) {
    s += " stroke-width=\"" + num(width) + "\" stroke-linecap=\"butt\" stroke-linejoin=\"miter\"";
  } else {
    double px = 1.0;
    const int lw = static_cast<int>(lineStyle().lineWeight);
    if (lw > 0) px = std::max(1.0, lw / 100.0 * 96.0 / 25.4);
    // Pixels of this view in drawing units: the document is rendered at one view, so this is
    // what a non-scaling stroke would be, without relying on renderers that honour it.
    s += " stroke-width=\"" + num(px * view().unitsPerPixel) +
         "\" class=\"hairline\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
  }
  return s;
}

// Must be called before any part of an element is written, since it may send the body off and
// clear it. Without a sink the body simply grows in memory.
void OdGiSvgWriter::indent() {
  // Every element starts here, so a chunk ends between elements.
  if (m_sink && m_body.text.size() >= kStreamChunk) flushBody();
  // The two extra levels stand for the svg element and the world group, which documentHead opens
  // outside the count of m_openGroups.
  for (int i = 0; i < m_openGroups + 2; ++i) m_body << "  ";
}

void OdGiSvgWriter::beginGroup(const OdString& id, const OdString& cssClass) {
  beginGroup(id, cssClass, {});
}

void OdGiSvgWriter::beginGroup(const OdString& id, const OdString& cssClass,
                               const std::vector<std::pair<std::string, OdString>>& attributes) {
  indent();
  m_body << "<g";
  if (!id.isEmpty()) m_body << " id=\"" << xmlEscape(id) << "\"";
  if (!cssClass.isEmpty()) m_body << " class=\"" << xmlEscape(cssClass) << "\"";
  // Attribute names go out as given and their values are escaped, so a caller has to pass valid
  // XML names and must not repeat id or class.
  for (const auto& a : attributes) m_body << " " << a.first << "=\"" << xmlEscape(a.second) << "\"";
  m_body << ">\n";
  // Raised after the tag is written, and lowered in endGroup before its tag is, so both tags of a
  // group stand at the same indentation.
  ++m_openGroups;
}

// The title belongs to whatever group is open at the time, so call this right after beginGroup,
// before anything is drawn into the group.
void OdGiSvgWriter::groupTitle(const OdString& text) {
  indent();
  m_body << "<title>" << xmlEscape(text) << "</title>\n";
}

void OdGiSvgWriter::endGroup() {
  // A surplus call is ignored; it would otherwise close the world group and leave the later
  // elements outside the transform.
  if (m_openGroups == 0) return;
  --m_openGroups;
  indent();
  m_body << "</g>\n";
}

// The document is the head, the body as drawn, and the tail that closes what is open; it is
// put together with one copy of the body, and written to a file with none.
std::string OdGiSvgWriter::documentHead() const {
  const OdGiViewParams& v = view();
  // Pixels per drawing unit, the inverse of what the view stores; unitsPerPixel must not be zero.
  const double s = 1.0 / v.unitsPerPixel;
  std::ostringstream doc;
  doc << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << v.widthPx
      << "\" height=\"" << v.heightPx << "\" viewBox=\"0 0 " << v.widthPx << " " << v.heightPx
      << "\">\n";
  if (!m_title.isEmpty()) doc << "  <title>" << xmlEscape(m_title) << "</title>\n";
  doc << "  <rect x=\"0\" y=\"0\" width=\"" << v.widthPx << "\" height=\"" << v.heightPx
      << "\" fill=\"" << rgbToHex(m_background) << "\"/>\n";
  // Puts the view centre in the middle of the image and turns y upwards. With 800 by 600 pixels,
  // 0.5 units per pixel and centre (100, 50), the matrix is 2 0 0 -2 200 400, and the centre lands
  // on (400, 300).
  doc << "  <g id=\"world\" transform=\"matrix(" << num(s) << " 0 0 " << num(-s) << " "
      << num(v.widthPx * 0.5 - v.centerX * s) << " " << num(v.heightPx * 0.5 + v.centerY * s)
      << ")\">\n";
  return doc.str();
}

// Closes the open groups from the innermost outwards without touching m_openGroups, so a document
// can be taken in the middle of drawing and drawing can go on.
std::string OdGiSvgWriter::documentTail() const {
  std::string tail;
  for (int i = m_openGroups; i > 0; --i) {
    for (int k = 0; k < i + 1; ++k) tail += "  ";
    tail += "</g>\n";
  }
  tail += "  </g>\n</svg>\n";
  return tail;
}

// Whatever was drawn before this call is still in the body and goes out with the first chunk.
void OdGiSvgWriter::streamTo(Sink sink) {
  m_sink = std::move(sink);
}

void OdGiSvgWriter::flushBody() {
  // The head is sent once, ahead of the first chunk. The title, background and view are read at
  // that moment, so they have to be set before enough is drawn to fill a chunk.
  if (!m_headStreamed) {
    const std::string head = documentHead();
    m_sink(head.data(), head.size());
    m_headStreamed = true;
  }
  m_sink(m_body.text.data(), m_body.text.size());
  m_body.text.clear();  // keeps its room for the next chunk
}

void OdGiSvgWriter::finish() {
  if (!m_sink) return;
  // Runs even when the body is empty, so that a drawing without any elements still gets its head.
  flushBody();
  const std::string tail = documentTail();
  m_sink(tail.data(), tail.size());
  // Letting go of the sink ends the streaming and turns a second call into a no-op.
  m_sink = Sink();
}

std::string OdGiSvgWriter::document() const {
  // While streaming, the earlier chunks have left the body, so no whole document can be built and
  // an empty string is returned.
  if (m_sink) return std::string();
  const std::string head = documentHead(), tail = documentTail();
  std::string doc;
  doc.reserve(head.size() + m_body.text.size() + tail.size());
  doc += head;
  doc += m_body.text;
  doc += tail;
  return doc;
}

bool OdGiSvgWriter::writeFile(const std::string& path) const {
  // Binary mode keeps the line ends as they were composed; an existing file is replaced.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  for (const std::string& part : {documentHead(), m_body.text, documentTail()})
    f.write(part.data(), static_cast<std::streamsize>(part.size()));
  return static_cast<bool>(f);
}

void OdGiSvgWriter::circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) {
  // Written as a negation so that a NaN radius is refused together with zero and negative ones.
  if (!(radius > 0) || !std::isfinite(radius)) return;
  const bool filled = traits().fillType() == kOdGiFillAlways;
  const std::string paint =
      filled ? "fill=\"" + currentColor(true) + "\" stroke=\"none\"" : strokeAttrs(0.0);
  indent();
  // From above, a circle facing up or down looks the same, so the sign of the normal does not
  // matter. A zero normal is taken as world z.
  if (isPlanZ(normal) || normal.isZeroLength()) {
    m_body << "<circle cx=\"" << num(center.x) << "\" cy=\"" << num(center.y) << "\" r=\""
           << num(radius) << "\" " << paint << "/>\n";
    return;
  }
  // Tilted: its outline seen from above.
  OdGeVector3d x, y;
  odgi::planeAxes(normal.normal(), x, y);
  m_body << "<path d=\"";
  // Steps of about 2.8 degrees keep the chords within 0.0003 of the radius from the curve. The
  // path is closed with Z, so the first point is not repeated.
  const int n = 128;
  for (int i = 0; i < n; ++i) {
    const double t = odgi::kTwoPi * i / n;
    m_body << (i ? " L" : "M")
           << pt(center + x * (radius * std::cos(t)) + y * (radius * std::sin(t)));
  }
  m_body << " Z\" " << paint << "/>\n";
}

void OdGiSvgWriter::circularArc(const OdGePoint3d& center, double radius,
                                const OdGeVector3d& normal, const OdGeVector3d& startVector,
                                double sweepAngle, OdGiArcType arcType) {
  if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(sweepAngle) || sweepAngle == 0)
    return;
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  // Just the part of the start vector that lies in the arc's plane counts. If it is parallel to
  // the normal nothing remains, and an axis of the plane stands in for it.
  OdGeVector3d sx = startVector.orthoProject(n);
  if (sx.isZeroLength()) {
    OdGeVector3d ax, ay;
    odgi::planeAxes(n, ax, ay);
    sx = ax;
  }
  sx.normalize();
  // Completes a right-handed frame, so a positive angle runs counter-clockwise about n.
  const OdGeVector3d sy = n.crossProduct(sx);
  if (std::fabs(sweepAngle) >= odgi::kTwoPi && arcType == kOdGiArcSimple) {
    circle(center, radius, n);
    return;
  }
  // More than one turn would retrace the same curve, so the sweep is held within a full turn in
  // either direction.
  const double sweep = std::max(-odgi::kTwoPi, std::min(odgi::kTwoPi, sweepAngle));
  const bool filled = traits().fillType() == kOdGiFillAlways && arcType != kOdGiArcSimple;
  auto at = [&](double t) {
    return center + sx * (radius * std::cos(t)) + sy * (radius * std::sin(t));
  };
  std::string d;
  // A sector starts at the centre, so the first line and the closing Z draw its two radii. The
  // other closed form gets its chord from the Z alone.
  if (arcType == kOdGiArcSector)
    d = "M" + pt(center) + " L" + pt(at(0));
  else
    d = "M" + pt(at(0));
  if (isPlanZ(n)) {
    // Counter-clockwise in world xy when the normal points up and the sweep is positive.
    const bool ccw = (sweep > 0) == (n.z > 0);
    // Full turns are drawn as two halves, since one arc command cannot close on itself.
    const int parts = std::fabs(sweep) > odgi::kPi ? 2 : 1;
    // No part spans more than half a turn, so the large-arc flag can stay 0: a sweep of 270
    // degrees becomes two arcs of 135. The sweep flag 1 means growing angles, which is
    // counter-clockwise here because the world group turns y upwards.
    for (int k = 1; k <= parts; ++k) {
      d += " A" + num(radius) + "," + num(radius) + " 0 0," + (ccw ? "1 " : "0 ") +
           pt(at(sweep * k / parts));
    }
  } else {
    // A tilted arc looks elliptical from above, so it is written as chords between projected
    // points.
    const int m = odgi::arcChordCount(sweep);
    for (int i = 1; i <= m; ++i) d += " L" + pt(at(sweep * i / m));
  }
  if (arcType != kOdGiArcSimple) d += " Z";
  indent();
  m_body << "<path d=\"" << d << "\" "
         << (filled ? "fill=\"" + currentColor(true) + "\" stroke=\"none\"" : strokeAttrs(0.0))
         << "/>\n";
}

void OdGiSvgWriter::polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList, const OdGeVector3d*,
                             OdGsMarker) {
  if (nbPoints <= 0 || !pVertexList) return;
  indent();
  if (nbPoints == 1) {  // a point: a dot of one pixel
    // The line has no length; the round caps that strokeAttrs gives to hairlines are what make it
    // visible.
    m_body << "<path d=\"M" << pt(pVertexList[0]) << " l0,0\" " << strokeAttrs(0.0) << "/>\n";
    return;
  }
  m_body << "<polyline points=\"";
  for (OdInt32 i = 0; i < nbPoints; ++i) m_body << (i ? " " : "") << pt(pVertexList[i]);
  m_body << "\" " << strokeAttrs(0.0) << "/>\n";
}

void OdGiSvgWriter::polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  polyPolygon(1, &nbPoints, pVertexList);
}

void OdGiSvgWriter::polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                                const OdGePoint3d* pVertexList) {
  if (numLoops <= 0 || !pLoopSizes || !pVertexList) return;
  std::string d;
  size_t k = 0;
  for (OdInt32 i = 0; i < numLoops; ++i) {
    // A negative loop size counts as zero, and k moves on by the same clamped number. With sizes 4
    // and 3 the second loop starts at vertex 4. The vertex list must hold the sum of the sizes.
    const OdInt32 n = std::max<OdInt32>(0, pLoopSizes[i]);
    for (OdInt32 j = 0; j < n; ++j)
      d += (j ? " L" : (d.empty() ? "M" : " M")) + pt(pVertexList[k + j]);
    if (n > 0) d += " Z";
    k += static_cast<size_t>(n);
  }
  if (d.empty()) return;
  const bool filled = traits().fillType() == kOdGiFillAlways;
  indent();
  // All loops share one path, so under the even-odd rule a loop inside another one cuts a hole
  // when filled.
  m_body << "<path d=\"" << d << "\" fill-rule=\"evenodd\" "
         << (filled ? "fill=\"" + currentColor(true) + "\" stroke=\"none\"" : strokeAttrs(0.0))
         << "/>\n";
}

void OdGiSvgWriter::pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) {
  const unsigned n = pl.numVerts();
  if (n == 0) return;
  const OdGeVector3d normal =
      pl.normal().isZeroLength() ? OdGeVector3d::kZAxis : pl.normal().normal();
  const double elev = pl.elevation();
  auto world = [&](const OdGePoint2d& p) { return odgi::planeToWorld(normal, elev, p.x, p.y); };
  if (n == 1) {
    OdGePoint2d p;
    pl.getPointAt(0, p);
    const OdGePoint3d w = world(p);
    polyline(1, &w);
    return;
  }
  // A closed polyline has one more segment, from the last vertex back to the first.
  const unsigned total = pl.isClosed() ? n : n - 1;
  if (fromIndex >= total) return;
  unsigned count = total - fromIndex;
  // A numSegs of 0 means all the rest. For a closed polyline of 5 vertices and fromIndex 3, that
  // is two segments, 3 to 4 and 4 to 0.
  if (numSegs != 0 && numSegs < count) count = numSegs;

  const bool planZ = isPlanZ(normal);
  std::vector<Seg> segs;
  for (unsigned i = fromIndex; i < fromIndex + count; ++i) {
    OdGePoint2d a, b;
    pl.getPointAt(i, a);
    pl.getPointAt((i + 1) % n, b);
    Seg s;
    s.p0 = world(a);
    s.p1 = world(b);
    pl.getWidthsAt(i, s.w0, s.w1);
    s.w0 = std::max(0.0, s.w0);
    s.w1 = std::max(0.0, s.w1);
    OdGePoint2d c;
    double r, a0, sw;
    // When there is no arc to compute, the segment keeps its default and is drawn as a straight
    // line.
    if (odgi::bulgeArc(a, b, pl.getBulgeAt(i), c, r, a0, sw)) {
      s.arc = true;
      s.radius = r;
      if (planZ) {
        s.center = world(c);
        // Seen from above, a plane facing down is mirrored, so the sweep changes sign. The start
        // angle is measured again from the world points, as a0 belongs to the plane's own axes.
        const double sign = normal.z > 0 ? 1.0 : -1.0;
        s.start = std::atan2(s.p0.y - s.center.y, s.p0.x - s.center.x);
        s.sweep = sw * sign;
      } else {
        s.planar = false;
        const int m = odgi::arcChordCount(sw);
        for (int k = 0; k <= m; ++k) {
          const double t = a0 + sw * k / m;
          s.samples.push_back(world(OdGePoint2d(c.x + r * std::cos(t), c.y + r * std::sin(t))));
        }
      }
    }
    segs.push_back(s);
  }

  // Gives the path commands that follow p0, so the caller must already have moved the pen there.
  auto segPath = [&](const Seg& s) {
    std::string d;
    if (!s.arc) return " L" + pt(s.p1);
    if (!s.planar) {
      for (size_t k = 1; k < s.samples.size(); ++k) d += " L" + pt(s.samples[k]);
      return d;
    }
    // The sweep of a bulge arc stays below a full turn, so one arc command is enough, with this
    // flag choosing the longer way round.
    const bool large = std::fabs(s.sweep) > odgi::kPi;
    return " A" + num(s.radius) + "," + num(s.radius) + " 0 " + (large ? "1," : "0,") +
           (s.sweep > 0 ? "1 " : "0 ") + pt(s.p1);
  };

  const double w = segs[0].w0;
  bool uniform = true;
  for (const Seg& s : segs)
    if (std::fabs(s.w0 - w) > 1e-12 || std::fabs(s.w1 - w) > 1e-12) uniform = false;

  const std::string color = currentColor();
  // One width throughout allows a single path, which joins the segments at the corners. A stroke
  // cannot change its width along a path, so otherwise each segment becomes its own element.
  if (uniform) {
    std::string d = "M" + pt(segs[0].p0);
    for (const Seg& s : segs) d += segPath(s);
    // Closes the path only when the whole closed polyline is drawn; a part of it has to stay open.
    if (pl.isClosed() && fromIndex == 0 && count == total) d += " Z";
    indent();
    m_body << "<path d=\"" << d << "\" " << strokeAttrs(w) << "/>\n";
    return;
  }
  for (const Seg& s : segs) {
    if (std::fabs(s.w0 - s.w1) <= 1e-12) {
      indent();
      m_body << "<path d=\"M" << pt(s.p0) << segPath(s) << "\" " << strokeAttrs(s.w0) << "/>\n";
      continue;
    }
    // Tapered: the outline of the band, filled.
    std::vector<OdGePoint3d> centre, side1, side2;
    if (!s.arc) {
      centre = {s.p0, s.p1};
    } else if (s.planar) {
      const int m = odgi::arcChordCount(s.sweep);
      for (int k = 0; k <= m; ++k) {
        const double t = s.start + s.sweep * k / m;
        centre.push_back(OdGePoint3d(s.center.x + s.radius * std::cos(t),
                                     s.center.y + s.radius * std::sin(t), s.p0.z));
      }
    } else {
      centre = s.samples;
    }
    double total = 0;
    std::vector<double> at(1, 0.0);
    // Entry k is the distance along the centre line up to point k, so the width can change evenly
    // with length.
    for (size_t k = 1; k < centre.size(); ++k)
      at.push_back(total += centre[k].distanceTo(centre[k - 1]));
    for (size_t k = 0; k < centre.size(); ++k) {
      const OdGePoint3d& p = centre[k];
      // The direction at a point runs from the point before it to the one after it; at the two
      // ends the point itself takes the place of the missing neighbour.
      const OdGePoint3d& q0 = centre[k == 0 ? 0 : k - 1];
      const OdGePoint3d& q1 = centre[k + 1 < centre.size() ? k + 1 : k];
      OdGeVector3d dir(q1.x - q0.x, q1.y - q0.y, 0.0);
      dir.normalize();
      const OdGeVector3d left(-dir.y, dir.x, 0.0);
      const double f = total > 0 ? at[k] / total : 0.0;
      // Tapering from 2 to 0, the half width is 1 at the start, 0.5 halfway and 0 at the end.
      const double half = 0.5 * (s.w0 + (s.w1 - s.w0) * f);
      side1.push_back(p + left * half);
      side2.push_back(p - left * half);
    }
    std::string d = "M" + pt(side1[0]);
    for (size_t k = 1; k < side1.size(); ++k) d += " L" + pt(side1[k]);
    // Goes along one side and back along the other. The test comes before the decrement, so the
    // unsigned index reaches 0 without wrapping into the loop.
    for (size_t k = side2.size(); k-- > 0;) d += " L" + pt(side2[k]);
    d += " Z";
    indent();
    m_body << "<path d=\"" << d << "\" fill=\"" << color << "\" stroke=\"none\"/>\n";
  }
}

void OdGiSvgWriter::text(const OdGePoint3d& position, const OdGeVector3d& normal,
                         const OdGeVector3d& direction, double height, double width, double oblique,
                         const OdString& msg) {
  if (msg.isEmpty() || !(height > 0) || !std::isfinite(height)) return;
  const OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  OdGeVector3d dir = direction.orthoProject(n);
  if (dir.isZeroLength()) {
    OdGeVector3d ay;
    odgi::planeAxes(n, dir, ay);
  }
  dir.normalize();
  const OdGeVector3d up = n.crossProduct(dir);
  const double wf = (width > 0 && std::isfinite(width)) ? width : 1.0;
  const double t = std::isfinite(oblique) ? std::tan(oblique) : 0.0;
  // The glyphs' own outlines, in em units (x along the baseline, y up), mapped to world by
  // the height, width factor and slant: the same geometry the text's extents are measured
  // from, whatever fonts the program showing the document has.
  std::string d;
  double pen = 0.0;
  // Points are appended to the path in place.
  auto at = [&](const char* op, double x, double y) {
    d += op;
    d += num(pen + x);
    d += ',';
    d += num(y);
  };
  for (int i = 0; i < msg.getLength(); ++i) {
    const OdChar ch = msg.getAt(i);
    for (const OdGlyphStep& st : OdFont::glyphOutline(ch)) {
      switch (st.kind) {
        case OdGlyphStep::kMove:
          at(d.empty() ? "M" : " M", st.x, st.y);
          break;
        case OdGlyphStep::kLine:
          at(" L", st.x, st.y);
          break;
        case OdGlyphStep::kQuad:
          at(" Q", st.c1x, st.c1y);
          at(" ", st.x, st.y);
          break;
        case OdGlyphStep::kCubic:
          at(" C", st.c1x, st.c1y);
          at(" ", st.c2x, st.c2y);
          at(" ", st.x, st.y);
          break;
        case OdGlyphStep::kClose:
          d += " Z";
          break;
      }
    }
    pen += OdFont::charAdvance(ch);
  }
  if (d.empty()) return;  // only spaces: nothing to see
  const double a = height * wf * dir.x, b = height * wf * dir.y;
  const double c = height * (t * dir.x + up.x), e = height * (t * dir.y + up.y);
  indent();
  m_body << "<path class=\"text\" aria-label=\"" << xmlEscape(msg) << "\" transform=\"matrix("
         << num(a) << " " << num(b) << " " << num(c) << " " << num(e) << " " << num(position.x)
         << " " << num(position.y) << ")\" d=\"" << d << "\" fill=\"" << currentColor()
         << "\" stroke=\"none\"/>\n";
}
