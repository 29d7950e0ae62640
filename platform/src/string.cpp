// OdString: UTF-8 conversion, searching, case mapping and formatting.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "OdString.h"

// Built before the ordinary static objects of this library, which may copy it.
__attribute__((init_priority(101))) const OdString OdString::kEmpty;

namespace {

// Stands in for anything that cannot be converted, in both directions: malformed UTF-8 on the way
// in, lone surrogates and values above 0x10FFFF on the way out.
const OdChar kReplacement = 0xFFFD;

// Where wchar_t has 32 bits the code point is one element. Where it is narrower, a value from
// 0x10000 up becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
// 0xD83D and whose lower ten bits 0x200 give 0xDE00.
void appendCodePoint(std::wstring& out, char32_t cp) {
  if (sizeof(wchar_t) >= 4 || cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Appends to out and does not clear it. Malformed input does not stop the decoding: it leaves a
// replacement character and goes on with the next unread byte. Zero bytes within len are decoded
// like other characters.
void decodeUtf8(const unsigned char* s, size_t len, std::wstring& out) {
  // The byte count is an upper bound for the elements added, since even a four-byte sequence
  // yields at most two.
  out.reserve(out.size() + len);
  size_t i = 0;
  while (i < len) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out += static_cast<wchar_t>(c);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    // Smallest code point that needs a sequence of this length. It exposes overlong forms: the
    // bytes C0 80 decode to 0, which is below 0x80, and are refused.
    char32_t minimum;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
      minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
      minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
      minimum = 0x10000;
    } else {
      out += kReplacement;  // stray continuation byte or invalid lead byte
      ++i;
      continue;
    }
    size_t j = i + 1;
    int got = 0;
    // Stops at the first byte that is not a continuation, so that this byte is read again as the
    // start of the next character: E2 41 gives one replacement and then 'A'. For the complete
    // sequence E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC.
    while (got < extra && j < len && (s[j] & 0xC0) == 0x80) {
      cp = (cp << 6) | (s[j] & 0x3F);
      ++j;
      ++got;
    }
    // The lead bytes F5 to F7 pass the mask test above and are caught here by the upper limit.
    // Surrogate values are refused as well, since they are not characters in UTF-8.
    if (got < extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Truncated, overlong or out-of-range sequence: one replacement for the bytes read.
      out += kReplacement;
      i = j;
      continue;
    }
    appendCodePoint(out, cp);
    i = j;
  }
}

// Expects a code point up to 0x10FFFF that is not a surrogate; toUtf8() makes sure of that before
// the call. 0x20AC takes the three-byte branch and gives E2 82 AC.
void encodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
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

// Simple case mapping for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic; independent
// of the process locale so that results are the same everywhere.
OdChar toUpperChar(OdChar c) {
  const unsigned u = static_cast<unsigned>(c);
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? OdChar(u - 32) : c;
  // 0xF7 is the division sign, not a letter. 0xDF, the sharp s, lies below this range and stays as
  // it is, because its capital form is two letters and the mapping is one to one.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return OdChar(u - 32);
  // The capitals of these two lie outside Latin-1, so no fixed distance reaches them.
  if (u == 0xFF) return OdChar(0x178);
  if (u == 0xB5) return OdChar(0x39C);
  if (u >= 0x100 && u <= 0x17F) {
    // These exceptions must come before the pair rule below, which would turn the dotless i
    // (0x131) into the dotted capital 0x130, and 0x149 into the unrelated letter 0x148.
    if (u == 0x131) return OdChar('I');
    if (u == 0x17F) return OdChar('S');
    if (u == 0x138 || u == 0x149) return c;
    // Capital and small letters alternate in this block. Usually the capital is even (0x100,
    // 0x101), but in these two stretches it is odd (0x139, 0x13A), so the parity test is reversed.
    const bool oddUpper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    if (oddUpper) return (u % 2 == 0) ? OdChar(u - 1) : c;
    return (u % 2 == 1) ? OdChar(u - 1) : c;
  }
  // The final sigma 0x3C2 is left out because 32 less is 0x3A2, which is no letter; it shares the
  // capital 0x3A3 with the ordinary sigma.
  if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return OdChar(u - 32);
  if (u == 0x3C2) return OdChar(0x3A3);
  if (u >= 0x430 && u <= 0x44F) return OdChar(u - 32);
  // The second row of small Cyrillic letters has its capitals ahead of the main alphabet, 80
  // positions down: 0x451 becomes 0x401.
  if (u >= 0x450 && u <= 0x45F) return OdChar(u - 80);
  return c;
}

// Counterpart of toUpperChar(), but not an exact inverse: a final sigma that was raised to 0x3A3
// comes back as the ordinary 0x3C3, and a dotless i raised to 'I' comes back as 'i'.
OdChar toLowerChar(OdChar c) {
  const unsigned u = static_cast<unsigned>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? OdChar(u + 32) : c;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return OdChar(u + 32);
  // Has to be handled before the block below, where the pair rule would take the even 0x178 for
  // the capital of 0x179.
  if (u == 0x178) return OdChar(0xFF);
  if (u >= 0x100 && u <= 0x17F) {
    if (u == 0x130) return OdChar('i');
    if (u == 0x131 || u == 0x138 || u == 0x149 || u == 0x17F) return c;
    const bool oddUpper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    if (oddUpper) return (u % 2 == 1) ? OdChar(u + 1) : c;
    return (u % 2 == 0) ? OdChar(u + 1) : c;
  }
  if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return OdChar(u + 32);
  if (u >= 0x410 && u <= 0x42F) return OdChar(u + 32);
  if (u >= 0x400 && u <= 0x40F) return OdChar(u + 80);
  return c;
}

// Plain ASCII white space; a no-break space (0xA0) is not trimmed.
bool isSpace(OdChar c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// ---- formatting ---------------------------------------------------------------------

enum LengthMod { kNone, kHH, kH, kL, kLL, kJ, kZ, kT, kLongDouble, kWide };

// One printf conversion as parsed from the format: flags, width, precision, length modifier.
struct Conversion {
  // Kept apart from the other flags because pad() needs it for text, while formatNumber() puts it
  // back into the format.
  bool left = false;
  std::string flags;  // flags other than '-', passed on to snprintf
  // -1 means that none was given. For the precision this differs from 0, which is a real request,
  // as in "%.0f".
  int width = -1;
  int precision = -1;
  LengthMod length = kNone;
};

// Pads text conversions with blanks and does not cut a body that is wider than the field. The
// width counts wchar_t elements. The flags are not consulted, so '0' has no effect on text.
void pad(std::wstring& out, const std::wstring& body, const Conversion& spec) {
  const int n = static_cast<int>(body.size());
  if (spec.width > n && !spec.left) out.append(static_cast<size_t>(spec.width - n), L' ');
  out += body;
  if (spec.width > n && spec.left) out.append(static_cast<size_t>(spec.width - n), L' ');
}

// Formats one numeric conversion with the C library (ASCII output) and widens it.
template <class V>
void formatNumber(std::wstring& out, const Conversion& spec, const char* lengthText, char conv,
                  V value) {
  // The conversion is rebuilt from its parsed parts, so that '*' values are already filled in and
  // the length modifier fits V: "%05d" becomes "%05lld" for a long long. lengthText and conv must
  // match V, because snprintf cannot check its arguments.
  std::string f = "%";
  if (spec.left) f += '-';
  f += spec.flags;
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) {
    f += '.';
    f += std::to_string(spec.precision);
  }
  f += lengthText;
  f += conv;
  char small[128];
  int n = std::snprintf(small, sizeof small, f.c_str(), value);
  if (n < 0) return;
  // snprintf reports the length without the terminating zero, so n must be strictly smaller than
  // the buffer for the text to be complete.
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, small + n);
    return;
  }
  // Reached by long results such as 1e200 with "%f", which needs 208 characters. The first call
  // has given the exact length, so the second one fits.
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::snprintf(big.data(), big.size(), f.c_str(), value);
  out.append(big.data(), big.data() + n);
}

}  // namespace

// Walks the format once and takes the arguments in the order of the conversions, so each argument
// must be read with the type that was passed, or the later ones come out wrong. Numbers go through
// formatNumber(), characters and strings through pad(). A null format gives an empty string.
OdString odFormatV(const OdChar* fmt, va_list argsIn) {
  std::wstring out;
  if (!fmt) return OdString();
  va_list args;
  // Works on a copy, so the caller's list is not advanced by the reads below.
  va_copy(args, argsIn);
  const OdChar* p = fmt;
  while (*p) {
    if (*p != L'%') {
      const OdChar* run = p;
      while (*p && *p != L'%') ++p;
      out.append(run, static_cast<size_t>(p - run));
      continue;
    }
    // Remembered so that an unfinished or unknown conversion can be copied to the output as it was
    // written.
    const OdChar* start = p++;
    if (*p == L'%') {
      out += L'%';
      ++p;
      continue;
    }
    Conversion spec;
    for (;; ++p) {
      if (*p == L'-')
        spec.left = true;
      else if (*p == L'+' || *p == L' ' || *p == L'#' || *p == L'0')
        spec.flags += char(*p);
      else
        break;
    }
    if (*p == L'*') {
      int w = va_arg(args, int);
      // As in printf, a negative width from the argument list means left alignment: -5 gives width
      // 5 with the '-' flag.
      if (w < 0) {
        spec.left = true;
        w = -w;
      }
      spec.width = w;
      ++p;
    } else if (*p >= L'0' && *p <= L'9') {
      spec.width = 0;
      while (*p >= L'0' && *p <= L'9') spec.width = spec.width * 10 + int(*p++ - L'0');
    }
    if (*p == L'.') {
      ++p;
      if (*p == L'*') {
        const int prec = va_arg(args, int);
        // A negative precision passed through '*' counts as no precision at all.
        spec.precision = prec < 0 ? -1 : prec;
        ++p;
      } else {
        // A point without digits means precision 0.
        spec.precision = 0;
        while (*p >= L'0' && *p <= L'9') spec.precision = spec.precision * 10 + int(*p++ - L'0');
      }
    }
    switch (*p) {
      case L'h':
        ++p;
        if (*p == L'h') {
          spec.length = kHH;
          ++p;
        } else {
          spec.length = kH;
        }
        break;
      case L'l':
        ++p;
        if (*p == L'l') {
          spec.length = kLL;
          ++p;
        } else {
          spec.length = kL;
        }
        break;
      case L'q':
        spec.length = kLL;
        ++p;
        break;
      case L'j':
        spec.length = kJ;
        ++p;
        break;
      case L'z':
        spec.length = kZ;
        ++p;
        break;
      case L't':
        spec.length = kT;
        ++p;
        break;
      case L'L':
        spec.length = kLongDouble;
        ++p;
        break;
      case L'w':
        spec.length = kWide;
        ++p;
        break;
      case L'I':
        if (p[1] == L'6' && p[2] == L'4') {
          spec.length = kLL;
          p += 3;
        } else if (p[1] == L'3' && p[2] == L'2') {
          spec.length = kNone;
          p += 3;
        } else {
          spec.length = kZ;
          ++p;
        }
        break;
      default:
        break;
    }
    const OdChar conv = *p;
    if (!conv) {
      out.append(start, static_cast<size_t>(p - start));  // unfinished conversion at the end
      break;
    }
    ++p;
    switch (conv) {
      case L'd':
      case L'i': {
        // char and short arrive promoted to int, so they are read as int and then cut down: 300
        // with "%hhd" prints 44. Once widened to long long, all sizes share one call of
        // formatNumber().
        long long v;
        switch (spec.length) {
          case kHH:
            v = static_cast<signed char>(va_arg(args, int));
            break;
          case kH:
            v = static_cast<short>(va_arg(args, int));
            break;
          case kL:
            v = va_arg(args, long);
            break;
          case kLL:
            v = va_arg(args, long long);
            break;
          case kJ:
            v = va_arg(args, intmax_t);
            break;
          case kZ:
          case kT:
            v = va_arg(args, ptrdiff_t);
            break;
          default:
            v = va_arg(args, int);
            break;
        }
        formatNumber(out, spec, "ll", 'd', v);
        break;
      }
      case L'u':
      case L'o':
      case L'x':
      case L'X': {
        // The unsigned types matter here: -1 passed as an int to "%x" is read as unsigned and
        // prints eight digits f, which a sign-extended long long would turn into sixteen.
        unsigned long long v;
        switch (spec.length) {
          case kHH:
            v = static_cast<unsigned char>(va_arg(args, unsigned));
            break;
          case kH:
            v = static_cast<unsigned short>(va_arg(args, unsigned));
            break;
          case kL:
            v = va_arg(args, unsigned long);
            break;
          case kLL:
            v = va_arg(args, unsigned long long);
            break;
          case kJ:
            v = va_arg(args, uintmax_t);
            break;
          case kZ:
          case kT:
            v = va_arg(args, size_t);
            break;
          default:
            v = va_arg(args, unsigned);
            break;
        }
        formatNumber(out, spec, "ll", char(conv), v);
        break;
      }
      case L'f':
      case L'F':
      case L'e':
      case L'E':
      case L'g':
      case L'G':
      case L'a':
      case L'A':
        if (spec.length == kLongDouble)
          formatNumber(out, spec, "L", char(conv), va_arg(args, long double));
        else
          formatNumber(out, spec, "", char(conv), va_arg(args, double));
        break;
      case L'p':
        formatNumber(out, spec, "", 'p', va_arg(args, void*));
        break;
      case L'c':
      case L'C': {
        // The default is wide for 'c' and narrow for 'C', the reverse of standard C. 'h' makes 'c'
        // narrow, while 'l' or 'w' makes 'C' wide. A narrow character is taken as a code of its
        // own and not as UTF-8: byte 0xE9 becomes U+00E9.
        const bool narrow =
            (conv == L'c') ? spec.length == kH : spec.length != kL && spec.length != kWide;
        std::wstring body;
        if (narrow)
          body += static_cast<wchar_t>(static_cast<unsigned char>(va_arg(args, int)));
        else
          body += static_cast<wchar_t>(va_arg(args, wint_t));
        pad(out, body, spec);
        break;
      }
      case L's':
      case L'S': {
        // Same rule as for characters: "%s" expects wchar_t text, and "%hs" or "%S" expects UTF-8.
        // Passing the other kind makes the argument be read with the wrong element size.
        const bool narrow =
            (conv == L's') ? spec.length == kH : spec.length != kL && spec.length != kWide;
        std::wstring body;
        if (narrow) {
          const char* s = va_arg(args, const char*);
          if (s)
            decodeUtf8(reinterpret_cast<const unsigned char*>(s), std::strlen(s), body);
          else
            body = L"(null)";
        } else {
          const wchar_t* s = va_arg(args, const wchar_t*);
          if (s) {
            // With a precision, reading stops after that many characters, so the text needs no
            // terminating zero within them.
            if (spec.precision >= 0) {
              size_t n = 0;
              while (n < size_t(spec.precision) && s[n]) ++n;
              body.assign(s, n);
            } else {
              body.assign(s);
            }
          } else {
            body = L"(null)";
          }
        }
        // The precision counts decoded characters, not UTF-8 bytes, so a multi-byte character is
        // not split. The text for a null pointer is cut as well: "%.3s" gives "(nu".
        if (spec.precision >= 0 && body.size() > size_t(spec.precision))
          body.resize(size_t(spec.precision));
        pad(out, body, spec);
        break;
      }
      // The argument is still taken from the list, so that the following conversions get their
      // own.
      case L'n':
        // Writing through an argument pointer is never wanted from a format text; skip it.
        (void)va_arg(args, void*);
        break;
      // The type of a value for an unknown letter cannot be known, so none is taken from the list;
      // a '*' before it has already used up its argument.
      default:
        out.append(start, static_cast<size_t>(p - start));  // unknown conversion: keep as text
        break;
    }
  }
  va_end(args);
  return OdString(out);
}

OdString odFormat(const OdChar* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OdString r = odFormatV(fmt, args);
  va_end(args);
  return r;
}

// ---- OdString -----------------------------------------------------------------------

OdString::OdString(const char* utf8) {
  if (utf8) decodeUtf8(reinterpret_cast<const unsigned char*>(utf8), std::strlen(utf8), m_s);
}

// Passes the size along, so zero bytes inside the text are kept, unlike in the constructor from
// const char*, which stops at the first one.
OdString OdString::fromUtf8(const std::string& utf8) {
  return fromUtf8(utf8.data(), utf8.size());
}

OdString OdString::fromUtf8(const char* utf8, size_t len) {
  OdString r;
  if (utf8) decodeUtf8(reinterpret_cast<const unsigned char*>(utf8), len, r.m_s);
  return r;
}

// Surrogate pairs are joined even where wchar_t has 32 bits, so text holding UTF-16 units still
// gives proper four-byte sequences.
std::string OdString::toUtf8() const {
  std::string out;
  out.reserve(m_s.size());
  const size_t n = m_s.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = static_cast<char32_t>(static_cast<std::make_unsigned<wchar_t>::type>(m_s[i]));
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
      const char32_t lo = static_cast<char32_t>(m_s[i + 1]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips the
        // low half just used.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    // What is still a surrogate here had no partner.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    encodeUtf8(cp, out);
  }
  return out;
}

OdChar OdString::checkedAt(int i) const {
  // The terminating zero at index getLength() may be read, as through c_str().
  if (i < 0 || i > getLength()) throw std::out_of_range("OdString: index out of range");
  return m_s.c_str()[i];
}

// Unlike checkedAt(), refuses the index getLength(): the terminating zero may be read but not
// overwritten.
void OdString::setAt(int i, OdChar ch) {
  if (i < 0 || i >= getLength()) throw std::out_of_range("OdString::setAt: index out of range");
  m_s[static_cast<size_t>(i)] = ch;
}

int OdString::find(OdChar ch, int start) const {
  if (start < 0) start = 0;
  if (start >= getLength()) return -1;
  const size_t pos = m_s.find(ch, static_cast<size_t>(start));
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

// A start equal to the length is allowed, because an empty s is found there; the search for a
// single character has nothing to find at that place and returns -1.
int OdString::find(const OdChar* s, int start) const {
  if (!s) return -1;
  if (start < 0) start = 0;
  if (start > getLength()) return -1;
  const size_t pos = m_s.find(s, static_cast<size_t>(start));
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int OdString::reverseFind(OdChar ch) const {
  const size_t pos = m_s.rfind(ch);
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int OdString::findOneOf(const OdChar* set) const {
  if (!set || !*set) return -1;
  const size_t pos = m_s.find_first_of(set);
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

OdString OdString::left(int n) const {
  if (n <= 0) return OdString();
  if (n >= getLength()) return *this;
  return OdString(m_s.substr(0, static_cast<size_t>(n)));
}

OdString OdString::right(int n) const {
  if (n <= 0) return OdString();
  if (n >= getLength()) return *this;
  return OdString(m_s.substr(m_s.size() - static_cast<size_t>(n)));
}

OdString OdString::mid(int start) const {
  if (start < 0) start = 0;
  if (start >= getLength()) return OdString();
  return OdString(m_s.substr(static_cast<size_t>(start)));
}

// A negative start uses up part of n, as if the missing characters stood before the text: mid(-2,
// 5) gives the first three. An n that reaches past the end is shortened by substr(), but a start
// beyond the end would make it throw, hence the check.
OdString OdString::mid(int start, int n) const {
  if (start < 0) {
    n += start;
    start = 0;
  }
  if (n <= 0 || start >= getLength()) return OdString();
  return OdString(m_s.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

// Maps element by element, so the length does not change.
OdString& OdString::makeUpper() {
  for (auto& c : m_s) c = toUpperChar(c);
  return *this;
}

OdString& OdString::makeLower() {
  for (auto& c : m_s) c = toLowerChar(c);
  return *this;
}

OdString& OdString::trimLeft() {
  size_t i = 0;
  while (i < m_s.size() && isSpace(m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}

OdString& OdString::trimRight() {
  size_t n = m_s.size();
  while (n > 0 && isSpace(m_s[n - 1])) --n;
  m_s.resize(n);
  return *this;
}

OdString& OdString::trimLeft(OdChar ch) {
  size_t i = 0;
  while (i < m_s.size() && m_s[i] == ch) ++i;
  m_s.erase(0, i);
  return *this;
}

OdString& OdString::trimRight(OdChar ch) {
  size_t n = m_s.size();
  while (n > 0 && m_s[n - 1] == ch) --n;
  m_s.resize(n);
  return *this;
}

// Searches the original text from left to right and collects the result separately, so inserted
// text is not searched again: replacing "a" by "aa" in "aba" gives "aabaa" and ends. An empty
// oldText is refused, since it would match everywhere without moving on. A null newText deletes
// the matches.
OdString& OdString::replace(const OdChar* oldText, const OdChar* newText) {
  if (!oldText || !*oldText) return *this;
  // Copies, so both arguments may point into this string.
  const std::wstring from(oldText);
  const std::wstring to(newText ? newText : L"");
  size_t pos = m_s.find(from);
  if (pos == std::wstring::npos) return *this;
  std::wstring out;
  out.reserve(m_s.size());
  size_t last = 0;
  while (pos != std::wstring::npos) {
    out.append(m_s, last, pos - last);
    out += to;
    last = pos + from.size();
    pos = m_s.find(from, last);
  }
  out.append(m_s, last, std::wstring::npos);
  m_s.swap(out);
  return *this;
}

OdString& OdString::replace(OdChar oldCh, OdChar newCh) {
  for (auto& c : m_s)
    if (c == oldCh) c = newCh;
  return *this;
}

// An index outside the text is moved to the nearest end, whereas deleteChars() ignores such a
// call.
OdString& OdString::insert(int index, const OdChar* s) {
  if (!s) return *this;
  if (index < 0) index = 0;
  if (index > getLength()) index = getLength();
  m_s.insert(static_cast<size_t>(index), s);
  return *this;
}

// A count that reaches past the end deletes up to the end.
OdString& OdString::deleteChars(int index, int count) {
  if (index < 0 || count <= 0 || index >= getLength()) return *this;
  m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return *this;
}

// Compares the lower-case forms character by character; null counts as empty. The terminating zero
// takes part, so a string that is the beginning of the other sorts first, and the loop ends at the
// latest at the shorter one's zero.
int OdString::iCompare(const OdChar* s) const {
  if (!s) s = L"";
  const OdChar* a = m_s.c_str();
  for (;; ++a, ++s) {
    const OdChar ca = toLowerChar(*a);
    const OdChar cb = toLowerChar(*s);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

// The result is complete before it is assigned, so the arguments may point into this string's own
// text.
OdString& OdString::format(const OdChar* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  *this = odFormatV(fmt, args);
  va_end(args);
  return *this;
}

OdString& OdString::formatV(const OdChar* fmt, va_list args) {
  *this = odFormatV(fmt, args);
  return *this;
}
