// XFDF written and read with a small XML reader of our own: no document types, no entities
// beyond the predefined and numeric ones, bounded in size, element count and depth.
#include "Xfdf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>

#include "Errors.h"

namespace {

// --- writing ----------------------------------------------------------------------------------

std::string escaped(const std::string& s, bool attribute) {
  // Attribute values and element text need different escapes. An XML parser turns a raw newline or
  // tab in an attribute into a space, so there they go out as character references, while in text
  // they stay as they are. A carriage return is a reference in both places, because parsers turn a
  // raw one into a newline.
  std::string out;
  for (char c : s) {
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
        out += attribute ? "&quot;" : "\"";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      default:
        // Control characters are not XML; they are left out.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

// Four decimals, then the trailing zeros and a bare point are cut: 12.5 prints as 12.5000 and
// becomes 12.5, 100 becomes 100. A tiny negative such as -0.00001 prints as -0.0000 and shrinks to
// -0, which is written as 0. Values that are not finite are written as 0, since the reader refuses
// them.
std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4f", std::isfinite(v) ? v : 0.0);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Components are clamped to 0..1 before scaling, so each gives exactly two hex digits and the text
// fits the 8 bytes with its terminator. For example 0.5 * 255 = 127.5 rounds to 128 and is written
// as 80.
std::string hexColour(const double c[3]) {
  char buf[8];
  auto byte = [](double v) {
    return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, v)) * 255));
  };
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c[0]), byte(c[1]), byte(c[2]));
  return buf;
}

// Coordinates are taken in pairs, so a last one without a partner is dropped: 1, 2, 3.5, 4 gives
// "1,2;3.5,4", the form numberList splits again.
std::string pointList(const std::vector<double>& v) {
  std::string out;
  for (size_t i = 0; i + 1 < v.size(); i += 2)
    out += (out.empty() ? "" : ";") + num(v[i]) + "," + num(v[i + 1]);
  return out;
}

// One table serves both directions: the writer looks up the element for a subtype and the reader
// the subtype for an element. A kind added here still needs its own geometry in vqXfdfOfSheets and
// readAnnot.
const struct {
  const char* subtype;
  const char* element;
} kElements[] = {{"/Line", "line"},         {"/Square", "square"},
                 {"/Circle", "circle"},     {"/Ink", "ink"},
                 {"/Polygon", "polygon"},   {"/PolyLine", "polyline"},
                 {"/FreeText", "freetext"}, {"/FileAttachment", "fileattachment"}};

// The time is taken in UTC, which is what the closing Z of the date states; local time here would
// need an offset instead.
std::string nowAsPdfDate() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "D:%Y%m%d%H%M%SZ", &tm);
  return buf;
}

// --- reading ----------------------------------------------------------------------------------

struct Node {
  std::string name;  // as written, prefix included
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<std::unique_ptr<Node>> children;
  std::string text;
  std::map<std::string, std::string> ns;  // prefix ("" default) to namespace, declared here
  // Not owned. The parent holds this node through its children list, so the pointer is good as
  // long as the tree is.
  const Node* parent = nullptr;

  // Returns a pointer into attrs, good until attrs changes. Null tells a missing attribute from an
  // empty one, a difference that value() hides.
  const std::string* attr(const std::string& key) const {
    for (const auto& a : attrs)
      if (a.first == key) return &a.second;
    return nullptr;
  }
  std::string value(const std::string& key) const {
    const std::string* v = attr(key);
    return v ? *v : std::string();
  }
  std::string localName() const {
    const size_t c = name.find(':');
    return c == std::string::npos ? name : name.substr(c + 1);
  }
  // Looks the prefix up from this element outwards, so the nearest declaration wins. A prefix
  // nobody declares gives an empty string. It needs the parent links, so it works only while the
  // ancestors are alive.
  std::string nsUri() const {
    const size_t c = name.find(':');
    const std::string prefix = c == std::string::npos ? std::string() : name.substr(0, c);
    for (const Node* n = this; n; n = n->parent) {
      const auto it = n->ns.find(prefix);
      if (it != n->ns.end()) return it->second;
    }
    return std::string();
  }
};

// A recursive descent reader with a single cursor, m_i, that only moves forward. Each method
// expects the cursor at the start of its construct and leaves it just past the end; errors leave
// through fail(), which reports the cursor. The element count is not reset, so one reader serves
// one document.
class XmlReader {
 public:
  XmlReader(const std::string& s, size_t maxElements) : m_s(s), m_maxElements(maxElements) {}

  std::unique_ptr<Node> document() {
    skipProlog();
    if (!at("<")) fail("no root element");
    std::unique_ptr<Node> root = element(0, nullptr);
    skipMisc();
    if (m_i != m_s.size()) fail("text after the root element");
    return root;
  }

 private:
  // A reference, not a copy: the text must outlive the reader. The nodes copy what they need, so
  // the tree does not depend on it.
  const std::string& m_s;
  size_t m_i = 0;
  size_t m_elements = 0;
  const size_t m_maxElements;

  [[noreturn]] void fail(const std::string& why) const {
    throw VqCommandError(why + " (at byte " + std::to_string(m_i) + ")");
  }
  // At the very end of the text this compares with an empty rest and is false, so callers may test
  // without checking the length first. The cursor must not go beyond the size, where compare would
  // throw.
  bool at(const char* lit) const { return m_s.compare(m_i, std::strlen(lit), lit) == 0; }
  void skipSpace() {
    while (m_i < m_s.size() &&
           (m_s[m_i] == ' ' || m_s[m_i] == '\n' || m_s[m_i] == '\r' || m_s[m_i] == '\t'))
      ++m_i;
  }
  void skipPast(const char* end, const char* what) {
    const size_t e = m_s.find(end, m_i);
    if (e == std::string::npos) fail(std::string("unterminated ") + what);
    m_i = e + std::strlen(end);
  }
  // Comments and white space; a document type or any other declaration is refused.
  void skipMisc() {
    for (;;) {
      skipSpace();
      // The comment test has to come before the one for "<!", which a comment also matches and
      // which refuses the document.
      if (at("<!--")) {
        skipPast("-->", "comment");
      } else if (at("<!")) {
        fail("a document type or declaration (refused)");
      } else if (at("<?")) {
        skipPast("?>", "processing instruction");
      } else {
        return;
      }
    }
  }
  void skipProlog() {
    if (at("\xEF\xBB\xBF")) m_i += 3;
    skipMisc();
  }
  // Bytes from 0x80 up are accepted without decoding, which lets UTF-8 names through. The colon
  // belongs to the token, so prefixes stay in the name and Node splits them off later.
  std::string nameToken() {
    const size_t b = m_i;
    while (m_i < m_s.size()) {
      const unsigned char c = static_cast<unsigned char>(m_s[m_i]);
      if (std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':' || c >= 0x80)
        ++m_i;
      else
        break;
    }
    if (m_i == b || m_i - b > 256) fail("a bad name");
    return m_s.substr(b, m_i - b);
  }
  void appendUtf8(std::string& out, unsigned long cp) {
    // Zero, values above the Unicode range and the surrogates have no valid UTF-8 form. The
    // branches below rely on this check to need no more than four bytes.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      fail("a bad character reference");
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // Six bits go into each continuation byte. The euro sign, 0x20AC, gives E2 (0xE0 | 2), 82
      // (0x80 | 2) and AC (0x80 | 0x2C).
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // One reference after '&': the five predefined entities and character references only.
  void reference(std::string& out) {
    // The cursor is on the '&'. At most 11 characters may stand before the semicolon, so a stray
    // ampersand is not paired with a semicolon far away in the text.
    const size_t semi = m_s.find(';', m_i);
    if (semi == std::string::npos || semi - m_i > 12) fail("a bad entity reference");
    const std::string r = m_s.substr(m_i + 1, semi - m_i - 1);
    // The cursor moves past the reference before its result is appended, so the result is not read
    // as markup again: "&amp;lt;" gives the text "&lt;" and not "<".
    m_i = semi + 1;
    if (r == "amp")
      out += '&';
    else if (r == "lt")
      out += '<';
    else if (r == "gt")
      out += '>';
    else if (r == "quot")
      out += '"';
    else if (r == "apos")
      out += '\'';
    else if (r.size() > 1 && r[0] == '#') {
      const bool hex = r[1] == 'x';
      const std::string digits = r.substr(hex ? 2 : 1);
      if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF"
                                                         : "0123456789") != std::string::npos)
        fail("a bad character reference");
      appendUtf8(out, std::stoul(digits, nullptr, hex ? 16 : 10));
    } else {
      fail("an unknown entity &" + r + "; (refused)");
    }
  }
  std::unique_ptr<Node> element(size_t depth, const Node* parent) {
    // The root has depth 0, so 32 levels are accepted and the 33rd fails. As every level is a
    // recursive call, this limit also bounds the stack.
    if (depth >= kMaxXfdfDepth)
      fail("elements nested deeper than " + std::to_string(kMaxXfdfDepth));
    if (++m_elements > m_maxElements)
      fail("more than " + std::to_string(m_maxElements) + " elements");
    std::unique_ptr<Node> n(new Node);
    ++m_i;  // '<'
    n->name = nameToken();
    n->parent = parent;
    for (;;) {
      skipSpace();
      if (m_i >= m_s.size()) fail("unterminated element");
      if (at("/>") || at(">")) break;
      const std::string key = nameToken();
      skipSpace();
      if (!at("=")) fail("an attribute without a value");
      ++m_i;
      skipSpace();
      if (m_i >= m_s.size() || (m_s[m_i] != '"' && m_s[m_i] != '\'')) fail("an unquoted attribute");
      const char q = m_s[m_i++];
      std::string v;
      while (m_i < m_s.size() && m_s[m_i] != q) {
        if (m_s[m_i] == '<') fail("'<' in an attribute");
        if (m_s[m_i] == '&')
          reference(v);
        else
          v += m_s[m_i++];
      }
      if (m_i >= m_s.size()) fail("unterminated attribute");
      ++m_i;
      // The check scans all earlier attributes; the limit of 64 below keeps that scan short.
      if (n->attr(key)) fail("attribute " + key + " given twice");
      if (n->attrs.size() >= 64) fail("more than 64 attributes on one element");
      // Declarations are only stored here and looked up after parsing. An element's own prefix
      // therefore resolves even though its name was read before the xmlns attribute that declares
      // it.
      if (key == "xmlns") n->ns[""] = v;
      if (key.compare(0, 6, "xmlns:") == 0) n->ns[key.substr(6)] = v;
      n->attrs.emplace_back(key, v);
    }
    if (at("/>")) {
      m_i += 2;
      return n;
    }
    ++m_i;  // '>'
    for (;;) {
      if (m_i >= m_s.size()) fail("element " + n->name + " is not closed");
      if (at("</")) {
        m_i += 2;
        // The whole name is compared, prefix included, so an end tag must repeat the prefix of its
        // start tag even if another one means the same namespace.
        if (nameToken() != n->name) fail("element " + n->name + " closed by another name");
        skipSpace();
        if (!at(">")) fail("a bad end tag");
        ++m_i;
        return n;
      }
      if (at("<!--")) {
        skipPast("-->", "comment");
      } else if (at("<![CDATA[")) {
        const size_t b = m_i + 9;
        skipPast("]]>", "CDATA section");
        // The content starts after the 9 characters of the opening mark and ends before the 3 that
        // skipPast has just stepped over. It is added as it stands, with no references expanded.
        n->text.append(m_s, b, m_i - 3 - b);
      } else if (at("<!")) {
        fail("a declaration inside an element (refused)");
      } else if (at("<?")) {
        skipPast("?>", "processing instruction");
      } else if (at("<")) {
        // The child keeps n's raw address. That stays valid when n is later moved into its
        // parent's list, because only the unique_ptr moves and not the node.
        n->children.push_back(element(depth + 1, n.get()));
      } else if (m_s[m_i] == '&') {
        reference(n->text);
      } else {
        n->text += m_s[m_i++];
      }
    }
  }
};

// The result counts only when this returns true; v may have been overwritten on failure. strtod's
// exponents are accepted, but white space is the only thing allowed after the number. The limit of
// 1e9 keeps later conversions to integers in range.
bool number(const std::string& s, double& v) {
  if (s.empty() || s.size() > 40) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
  return end && *end == '\0' && std::isfinite(v) && std::fabs(v) < 1e9;
}

// "x,y;x,y" or numbers separated by commas, semicolons or white space; at most max pairs.
bool numberList(const std::string& s, std::vector<double>& out, size_t max) {
  out.clear();
  std::string tok;
  auto flush = [&]() {
    // An empty token is no error, so a run of separators counts as one: "1, 2" and "1,2" read the
    // same.
    if (tok.empty()) return true;
    double v;
    // The limit is checked before each number is added. With max 1, "1,2,3" fails at the 3 and is
    // not cut to its first pair.
    if (!number(tok, v) || out.size() >= 2 * max) return false;
    out.push_back(v);
    tok.clear();
    return true;
  };
  for (char c : s) {
    if (c == ',' || c == ';' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!flush()) return false;
    } else {
      tok += c;
    }
  }
  // The last number has no separator after it and is still waiting in tok.
  if (!flush()) return false;
  if (out.size() % 2) out.pop_back();
  return true;
}

// The characters are checked first, so stoi cannot throw below, and c stays untouched on failure.
// "#FF8000" gives 1, 128/255 (about 0.502) and 0.
bool colourOf(const std::string& s, double c[3]) {
  if (s.size() != 7 || s[0] != '#' ||
      s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    return false;
  for (int i = 0; i < 3; ++i) c[i] = std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
  return true;
}

std::string bounded(std::string s) {
  if (s.size() > 65536) s.resize(65536);
  return s;
}

// Looks at direct children in the parent's own namespace and returns the first match; later ones
// of the same name are ignored.
const Node* child(const Node& n, const char* local) {
  for (const auto& c : n.children)
    if (c->localName() == local && c->nsUri() == n.nsUri()) return c.get();
  return nullptr;
}

// Lenient about most fields: a missing or malformed rectangle, colour, width or line leaves the
// default in place. Only a bad point list of a polygon, polyline or ink throws, and that ends the
// whole import.
VqReviewAnnot readAnnot(const Node& e, const std::string& subtype) {
  VqReviewAnnot a;
  a.subtype = subtype;
  a.name = bounded(e.value("name"));
  a.title = bounded(e.value("title"));
  a.subject = bounded(e.value("subject"));
  a.date = bounded(e.value("date"));
  if (const Node* c = child(e, "contents")) {
    a.contents = bounded(c->text);
  }
  std::vector<double> v;
  if (numberList(e.value("rect"), v, 2) && v.size() == 4) {
    // The corners may come in any order: "30,40,10,20" is stored as 10, 20, 30, 40.
    a.rect[0] = std::min(v[0], v[2]);
    a.rect[1] = std::min(v[1], v[3]);
    a.rect[2] = std::max(v[0], v[2]);
    a.rect[3] = std::max(v[1], v[3]);
  }
  a.hasColour = colourOf(e.value("color"), a.colour);
  a.hasFill = colourOf(e.value("interior-color"), a.fill);
  double w;
  if (number(e.value("width"), w) && w >= 0) a.width = w;
  if (subtype == "/Line") {
    std::vector<double> s0, e0;
    if (numberList(e.value("start"), s0, 1) && numberList(e.value("end"), e0, 1) &&
        s0.size() == 2 && e0.size() == 2)
      a.line = {s0[0], s0[1], e0[0], e0[1]};
    const std::string tail = e.value("tail");
    a.arrowEnd = tail == "ClosedArrow" || tail == "OpenArrow" || tail == "RClosedArrow" ||
                 tail == "ROpenArrow";
  }
  if (subtype == "/FreeText") numberList(e.value("callout"), a.callout, 3);
  if (subtype == "/Polygon" || subtype == "/PolyLine") {
    const Node* vs = child(e, "vertices");
    // The points are taken from a child element, as the export writes them, or else from an
    // attribute of the same name.
    const std::string text = vs ? vs->text : e.value("vertices");
    if (!numberList(text, a.points, kMaxAnnotationPoints))
      throw VqCommandError("the vertices of " + a.name + " are not numbers, or more than " +
                           std::to_string(kMaxAnnotationPoints));
  }
  if (subtype == "/Ink") {
    const Node* list = child(e, "inklist");
    const Node* g = list ? child(*list, "gesture") : nullptr;
    if (g && !numberList(g->text, a.points, kMaxAnnotationPoints))
      throw VqCommandError("the gesture of " + a.name + " is not numbers, or more than " +
                           std::to_string(kMaxAnnotationPoints) + " points");
  }
  if (subtype == "/FileAttachment") a.file = bounded(e.value("file"));
  return a;
}

}  // namespace

// Looks at the start of the bytes and builds no tree, so true is no promise that vqReadXfdf will
// accept them.
bool vqLooksLikeXfdf(const std::string& bytes) {
  size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (;;) {
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    if (bytes.compare(i, 2, "<?") == 0 || bytes.compare(i, 4, "<!--") == 0) {
      const size_t e = bytes.find(bytes.compare(i, 2, "<?") == 0 ? "?>" : "-->", i);
      if (e == std::string::npos || e > 4096) return false;
      i = e + 2;
      continue;
    }
    // A document type ahead of the root is enough to call it XML (and refuse it later).
    if (bytes.compare(i, 2, "<!") == 0) return bytes.find("xfdf", i) < i + 4096;
    return bytes.compare(i, 5, "<xfdf") == 0;
  }
}

std::string vqXfdfOfSheets(const std::vector<VqReviewSheet>& sheets) {
  // Taken once, so that all annotations without a date of their own get the same one.
  const std::string date = nowAsPdfDate();
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xmlns:vq=\"" << kXfdfViewNamespace
    << "\" xml:space=\"preserve\">\n<annots>\n";
  for (size_t p = 0; p < sheets.size(); ++p)
    for (const VqReviewAnnot& a : sheets[p].annots) {
      const char* element = nullptr;
      for (const auto& e : kElements)
        if (a.subtype == e.subtype) element = e.element;
      // A subtype without an entry in kElements is left out of the document without a message.
      if (!element) continue;
      x << "<" << element << " name=\"" << escaped(a.name, true) << "\" page=\"" << p
        << "\" rect=\"" << num(a.rect[0]) << "," << num(a.rect[1]) << "," << num(a.rect[2]) << ","
        << num(a.rect[3]) << "\"";
      if (a.hasColour) x << " color=\"" << hexColour(a.colour) << "\"";
      if (a.hasFill) x << " interior-color=\"" << hexColour(a.fill) << "\"";
      x << " width=\"" << num(a.width) << "\" title=\"" << escaped(a.title, true) << "\" subject=\""
        << escaped(a.subject.empty() ? a.subtype.substr(1) : a.subject, true) << "\" date=\""
        << escaped(a.date.empty() ? date : a.date, true) << "\" flags=\"print\"";
      if (a.subtype == "/Line" && a.line.size() == 4) {
        x << " start=\"" << num(a.line[0]) << "," << num(a.line[1]) << "\" end=\"" << num(a.line[2])
          << "," << num(a.line[3]) << "\"";
        if (a.arrowEnd) x << " head=\"None\" tail=\"ClosedArrow\"";
      }
      if (a.subtype == "/FreeText" && a.callout.size() >= 4) {
        x << " callout=\"";
        for (size_t k = 0; k < a.callout.size(); ++k) x << (k ? "," : "") << num(a.callout[k]);
        x << "\"";
      }
      if (a.subtype == "/FileAttachment" && !a.file.empty())
        x << " file=\"" << escaped(a.file, true) << "\"";
      x << ">\n";
      if (!a.contents.empty()) x << "<contents>" << escaped(a.contents, false) << "</contents>\n";
      if (a.subtype == "/Ink")
        x << "<inklist><gesture>" << pointList(a.points) << "</gesture></inklist>\n";
      if (a.subtype == "/Polygon" || a.subtype == "/PolyLine")
        x << "<vertices>" << pointList(a.points) << "</vertices>\n";
      x << "</" << element << ">\n";
    }
  x << "</annots>\n";
  // The views the pages were drawn in and the notes on each, for import.
  for (size_t p = 0; p < sheets.size(); ++p) {
    const VqReviewSheet& s = sheets[p];
    char upp[40];
    // Fifteen digits instead of num()'s four decimals: in a large zoom, 0.00001 units per pixel
    // would become 0 there, and vqReadXfdf refuses a view whose scale is not positive.
    std::snprintf(upp, sizeof upp, "%.15g", s.view.unitsPerPixel);
    char cx[40], cy[40];
    std::snprintf(cx, sizeof cx, "%.15g", s.view.centerX);
    std::snprintf(cy, sizeof cy, "%.15g", s.view.centerY);
    x << "<vq:view page=\"" << p << "\" center=\"" << cx << "," << cy << "\" units-per-pixel=\""
      << upp << "\" size=\"" << s.view.widthPx << "," << s.view.heightPx << "\" height=\""
      << num(s.heightPt) << "\">\n";
    for (const std::string& id : s.ids) x << "<vq:note id=\"" << escaped(id, true) << "\"/>\n";
    x << "</vq:view>\n";
  }
  x << "</xfdf>\n";
  return x.str();
}

// Goes over the root's children twice. The views must be known first, because an annotation is
// kept only if its page has one, and the export writes them after the annotations. skipped is
// added to and not reset, so the caller sets its start value.
std::vector<VqReviewSheet> vqReadXfdf(const std::string& bytes, const std::string& name,
                                      int& skipped) {
  if (bytes.size() > kMaxReviewBytes)
    throw VqCommandError(name + " is larger than " + std::to_string(kMaxReviewBytes >> 20) +
                         " MB; not read");
  std::unique_ptr<Node> root;
  try {
    root = XmlReader(bytes, 4 * kMaxReviewAnnotations).document();
  } catch (const VqCommandError& e) {
    throw VqCommandError(name + " is not XFDF that can be read: " + e.what());
  }
  const std::string xfdfNs = "http://ns.adobe.com/xfdf/";
  if (root->localName() != "xfdf" || root->nsUri() != xfdfNs)
    throw VqCommandError(name + " is not XFDF (its root is no xfdf element)");
  // Ordered by page number, which gives the order of the result. The numbers themselves are not
  // returned: views for pages 0 and 2 become sheets 0 and 1.
  std::map<long, VqReviewSheet> byPage;
  for (const auto& c : root->children) {
    if (c->localName() != "view" || c->nsUri() != kXfdfViewNamespace) continue;
    double page, upp, height;
    std::vector<double> centre, size;
    if (!number(c->value("page"), page) || page < 0 || page != std::floor(page) ||
        !numberList(c->value("center"), centre, 1) || centre.size() != 2 ||
        !numberList(c->value("size"), size, 1) || size.size() != 2 ||
        !number(c->value("units-per-pixel"), upp) || !(upp > 0) ||
        !number(c->value("height"), height) || !(height > 0) ||
        !(size[0] >= 1 && size[1] >= 1 && size[0] <= 1e6 && size[1] <= 1e6))
      throw VqCommandError(name + ": a page view that cannot be read");
    // A second view of the same page replaces the numbers of the first but adds its note ids to
    // those already there.
    VqReviewSheet& s = byPage[static_cast<long>(page)];
    s.view.centerX = centre[0];
    s.view.centerY = centre[1];
    s.view.unitsPerPixel = upp;
    // The fraction is cut off, 800.7 to 800. The range check above keeps the value at 1 or more
    // and within an int.
    s.view.widthPx = static_cast<int>(size[0]);
    s.view.heightPx = static_cast<int>(size[1]);
    s.heightPt = height;
    for (const auto& n : c->children)
      if (n->localName() == "note" && n->nsUri() == kXfdfViewNamespace)
        s.ids.push_back(bounded(n->value("id")));
  }
  if (byPage.empty()) throw VqCommandError(name + " has no page view that vqnote wrote");
  size_t total = 0;
  for (const auto& c : root->children) {
    if (c->localName() != "annots" || c->nsUri() != xfdfNs) continue;
    for (const auto& e : c->children) {
      // Every child of an annots element counts, including those skipped below, and the total runs
      // on over several annots elements.
      if (++total > kMaxReviewAnnotations)
        throw VqCommandError(name + " has more than " + std::to_string(kMaxReviewAnnotations) +
                             " annotations; not read");
      std::string subtype;
      for (const auto& k : kElements)
        if (e->localName() == k.element && e->nsUri() == xfdfNs) subtype = k.subtype;
      double page = 0;
      // number() may have written to page before failing, so it is set to -1 here, a key no view
      // can have.
      if (!e->attr("page") || !number(e->value("page"), page)) page = -1;
      const auto it = byPage.find(static_cast<long>(page));
      // The cast turns page 1.5 into 1 and may find a sheet; the floor test is what sends such an
      // annotation to the skipped ones.
      if (it == byPage.end() || page != std::floor(page)) {
        ++skipped;
        continue;
      }
      // An unknown element is still passed on, with its common fields and a subtype made from its
      // own name: highlight becomes "/highlight".
      if (subtype.empty()) subtype = "/" + e->localName();  // made into no note
      try {
        it->second.annots.push_back(readAnnot(*e, subtype));
      } catch (const VqCommandError& err) {
        throw VqCommandError(name + ": " + err.what());
      }
    }
  }
  std::vector<VqReviewSheet> sheets;
  for (auto& p : byPage) sheets.push_back(std::move(p.second));
  return sheets;
}
