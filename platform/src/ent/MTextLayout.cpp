// Parsing of multi-line text's inline codes.
#include "MTextLayout.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>

namespace odent {

namespace {

// Turns a string with inline codes into paragraphs made of pieces, each with one style. A single
// pass moves m_i through the text: plain characters go to put(), which extends the last piece or
// opens a new one when the style differs, and a backslash goes to code(), which mostly alters the
// style in force. Braces save and restore that style. Each handler leaves m_i on the last
// character it used, because the loop in run() then steps past it. Malformed values are skipped
// without stopping the parse.
const double kPi = 3.14159265358979323846;

int hexValue(wchar_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  // Starts with one paragraph because put() and stacks write to m_out.back(). Empty contents
  // therefore give one empty paragraph.
  explicit Parser(const std::wstring& s) : m_s(s) { m_out.emplace_back(); }

  std::vector<MTextParagraph> run() {
    const size_t n = m_s.size();
    for (m_i = 0; m_i < n; ++m_i) {
      const wchar_t c = m_s[m_i];
      if (c == '{') {
        m_saved.push_back(m_style);
      } else if (c == '}') {
        // A closing brace without an opening one is dropped and leaves the style alone.
        if (!m_saved.empty()) {
          m_style = m_saved.back();
          m_saved.pop_back();
        }
      } else if (c == '%' && m_i + 2 < n && m_s[m_i + 1] == '%' && special(m_s[m_i + 2])) {
        // special() has already added the character, so only the skip remains: with the loop's own
        // step, three characters such as %%d are consumed. After an unknown letter the condition
        // is false and the percent sign is ordinary text.
        m_i += 2;
      } else if (c == '\\' && m_i + 1 < n) {
        code();
      } else {
        put(c);
      }
    }
    return m_out;
  }

 private:
  bool special(wchar_t k) {
    k = static_cast<wchar_t>(std::towlower(k));
    const wchar_t ch = k == 'd'   ? L'\x00B0'
                       : k == 'p' ? L'\x00B1'
                       : k == 'c' ? L'\x2300'
                       : k == '%' ? L'%'
                                  : 0;
    if (ch) put(ch);
    return ch != 0;
  }
  void put(wchar_t c) {
    MTextParagraph& p = m_out.back();
    // A stacked piece takes no further text, so text after a stack begins a new piece even in the
    // same style.
    if (p.empty() || p.back().stacked || !p.back().style.sameLook(m_style)) {
      p.emplace_back();
      p.back().style = m_style;
    }
    p.back().text += c;
  }
  // The value of a code up to its ';' (or the end); m_i moves onto the ';'.
  std::wstring value() {
    // For \H2.5;A the value is 2.5 and parsing goes on at A. Without a ';' the value takes the
    // rest of the string, which ends the parse.
    const size_t end = m_s.find(L';', m_i + 1);
    const size_t stop = end == std::wstring::npos ? m_s.size() : end;
    std::wstring v = m_s.substr(m_i + 1, stop - m_i - 1);
    m_i = stop;
    return v;
  }
  static double number(const std::wstring& v, bool& ok) {
    wchar_t* end = nullptr;
    const double d = std::wcstod(v.c_str(), &end);
    // At least one character must have been read as a number. Trailing characters are tolerated,
    // so 2abc counts as 2, while infinity and NaN are refused.
    ok = end != v.c_str() && std::isfinite(d);
    return d;
  }
  void code() {
    // The step from the backslash to its letter stays inside the string because run() calls this
    // only when a character follows.
    const wchar_t k = m_s[++m_i];
    bool ok = false;
    switch (k) {
      case 'P':
      case 'N':
        // The style in force carries over into the new paragraph.
        m_out.emplace_back();
        break;
      case '~':
        put(L'\x00A0');
        break;
      case '\\':
      case '{':
      case '}':
        put(k);
        break;
      // These codes have no value and leave no mark in the style. They must be listed here, as the
      // default case would swallow the text up to the next ';'.
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
        break;
      case 'U':
        // Needs '+' and four hex digits, so \U+00B0 gives 0xB0, the degree sign. With fewer
        // digits, \U is put out as text and the rest follows as ordinary characters.
        if (m_i + 5 < m_s.size() && m_s[m_i + 1] == '+') {
          int v = 0, digits = 0;
          while (digits < 4 && hexValue(m_s[m_i + 2 + static_cast<size_t>(digits)]) >= 0)
            v = v * 16 + hexValue(m_s[m_i + 2 + static_cast<size_t>(digits++)]);
          if (digits == 4) {
            put(static_cast<wchar_t>(v));
            m_i += 5;
            break;
          }
        }
        put(L'\\');
        put(L'U');
        break;
      case 'H': {
        std::wstring v = value();
        const bool rel = !v.empty() && (v.back() == 'x' || v.back() == 'X');
        if (rel) v.pop_back();
        const double h = number(v, ok);
        if (ok && h > 0) {
          if (rel) {
            // Relative to the height in force.
            if (m_style.height == 0) {
              // With no absolute height the factors multiply: \H2x; and then \H1.5x; turn a factor
              // of 1 into 3. With an absolute height of 5, \H2x; makes it 10.
              m_style.heightFactor *= h;
              m_style.relativeHeight = true;
            } else {
              m_style.height *= h;
            }
          } else {
            m_style.height = h;
            m_style.relativeHeight = false;
            m_style.heightFactor = 1;
          }
        }
        break;
      }
      case 'C': {
        const double c = number(value(), ok);
        if (ok) {
          m_style.color = c >= 1 && c <= 255 ? static_cast<int>(c) : -1;
          // The later colour code wins, so an indexed colour switches off an earlier true colour.
          m_style.hasTrueColor = false;
        }
        break;
      }
      case 'c': {
        const double c = number(value(), ok);
        if (ok && c >= 0) {
          // Written blue, green, red from the high byte down.
          const OdUInt32 v = static_cast<OdUInt32>(c) & 0xFFFFFF;
          // Swaps the outer bytes and keeps the middle one: 255 becomes 0xFF0000.
          m_style.trueColor = ((v & 0xFF) << 16) | (v & 0xFF00) | (v >> 16);
          m_style.hasTrueColor = true;
        }
        break;
      }
      case 'f':
      case 'F': {
        const std::wstring v = value();
        const size_t bar = v.find(L'|');
        // The name ends at the first bar, or takes the whole value if there is none. Bold and
        // italic are set anew each time, so a font code without |b1 turns bold off.
        m_style.font = v.substr(0, bar);
        m_style.bold = v.find(L"|b1") != std::wstring::npos;
        m_style.italic = v.find(L"|i1") != std::wstring::npos;
        break;
      }
      case 'Q': {
        const double a = number(value(), ok);
        // Degrees in the text, radians in the style. An angle of 85 or more either way is ignored
        // and the former slant stays.
        if (ok && std::fabs(a) < 85) m_style.oblique = a * kPi / 180.0;
        break;
      }
      case 'W': {
        std::wstring v = value();
        // A trailing x is only removed: the factor replaces the present one and does not multiply
        // it.
        if (!v.empty() && (v.back() == 'x' || v.back() == 'X')) v.pop_back();
        const double w = number(v, ok);
        if (ok && w > 0.01 && w < 100) m_style.widthFactor = w;
        break;
      }
      case 'S': {
        const std::wstring v = value();
        // The first separator splits the stack, so 1/2 gives top 1, kind '/' and bottom 2, and
        // later separators stay in the bottom. Without a separator the whole value is the top.
        size_t split = v.find_first_of(L"^/#");
        MTextPiece piece;
        piece.style = m_style;
        piece.stacked = true;
        if (split == std::wstring::npos) {
          piece.top = v;
        } else {
          piece.stackKind = v[split];
          piece.top = v.substr(0, split);
          piece.bottom = v.substr(split + 1);
          // "^ " is a caret in the text, not a stack.
          if (piece.stackKind == '^' && !piece.bottom.empty() && piece.bottom[0] == ' ')
            piece.bottom.erase(0, 1);
        }
        m_out.back().push_back(piece);
        break;
      }
      // value() is called here only to move m_i past the code's argument, so \T1.2;ab leaves just
      // ab.
      default:
        // Other codes with a value up to ';' (\T, \A, \p, ...); other characters stand as they
        // are.
        if (std::iswalpha(k))
          value();
        else
          put(k);
        break;
    }
  }

  // Held by reference, so the string must outlive the parser; parseMText() uses the parser within
  // a single expression.
  const std::wstring& m_s;
  size_t m_i = 0;
  MTextStyle m_style;
  std::vector<MTextStyle> m_saved;
  std::vector<MTextParagraph> m_out;
};

}  // namespace

std::vector<MTextParagraph> parseMText(const std::wstring& contents) {
  return Parser(contents).run();
}

}  // namespace odent
