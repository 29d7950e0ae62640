// Wide text with value semantics.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>
#include <utility>

#include "OdaCommon.h"

// Formats like vswprintf, but with the wide-format conventions used throughout the platform:
// %s and %ls take a wide string (const OdChar*), %S and %hs a narrow one (const char*),
// %c and %lc a wide character, %hc / %C a narrow one. The output is never truncated.
class OdString;
OdString odFormatV(const OdChar* fmt, va_list args);
OdString odFormat(const OdChar* fmt, ...);

class OdString {
 public:
  static const OdString kEmpty;

  OdString() = default;
  OdString(const OdChar* s) : m_s(s ? s : L"") {}
  OdString(const OdChar* s, int len) {
    if (s && len > 0) m_s.assign(s, static_cast<size_t>(len));
  }
  OdString(OdChar ch, int count) {
    if (count > 0) m_s.assign(static_cast<size_t>(count), ch);
  }
  // Decodes UTF-8; malformed sequences become U+FFFD.
  OdString(const char* utf8);
  OdString(const std::wstring& s) : m_s(s) {}
  OdString(std::wstring&& s) noexcept : m_s(std::move(s)) {}
  OdString(const OdString&) = default;
  OdString(OdString&&) noexcept = default;
  OdString& operator=(const OdString&) = default;
  OdString& operator=(OdString&&) noexcept = default;
  OdString& operator=(const OdChar* s) {
    if (s)
      m_s.assign(s);
    else
      m_s.clear();
    return *this;
  }
  OdString& operator=(OdChar ch) {
    m_s.assign(1, ch);
    return *this;
  }

  const OdChar* c_str() const { return m_s.c_str(); }
  operator const OdChar*() const { return m_s.c_str(); }
  const std::wstring& str() const { return m_s; }

  int getLength() const { return static_cast<int>(m_s.size()); }
  bool isEmpty() const { return m_s.empty(); }
  void empty() { m_s.clear(); }

  OdChar getAt(int i) const { return checkedAt(i); }
  void setAt(int i, OdChar ch);
  // A template, so that any integer index beats the built-in subscript through the pointer
  // conversion.
  template <class I, class = typename std::enable_if<std::is_integral<I>::value>::type>
  OdChar operator[](I i) const {
    return checkedAt(static_cast<int>(i));
  }

  // Position of the first match at or after start; -1 if there is none.
  int find(OdChar ch) const { return find(ch, 0); }
  int find(OdChar ch, int start) const;
  int find(const OdChar* s, int start = 0) const;
  int reverseFind(OdChar ch) const;
  int findOneOf(const OdChar* set) const;

  OdString left(int n) const;
  OdString right(int n) const;
  OdString mid(int start) const;
  OdString mid(int start, int n) const;

  OdString& makeUpper();
  OdString& makeLower();
  OdString& trimLeft();
  OdString& trimRight();
  OdString& trimLeft(OdChar ch);
  OdString& trimRight(OdChar ch);
  // Replaces every occurrence of oldText; returns *this.
  OdString& replace(const OdChar* oldText, const OdChar* newText);
  OdString& replace(OdChar oldCh, OdChar newCh);
  OdString& insert(int index, const OdChar* s);
  OdString& deleteChars(int index, int count = 1);

  OdString& format(const OdChar* fmt, ...);
  OdString& formatV(const OdChar* fmt, va_list args);

  OdString& operator+=(const OdString& s) {
    m_s += s.m_s;
    return *this;
  }
  OdString& operator+=(const OdChar* s) {
    if (s) m_s += s;
    return *this;
  }
  OdString& operator+=(OdChar ch) {
    m_s += ch;
    return *this;
  }

  int compare(const OdChar* s) const { return m_s.compare(s ? s : L""); }
  int compare(const OdString& s) const { return m_s.compare(s.m_s); }
  // Case-insensitive comparison (simple case folding of each character).
  int iCompare(const OdChar* s) const;
  int iCompare(const OdString& s) const { return iCompare(s.c_str()); }

  std::string toUtf8() const;
  static OdString fromUtf8(const std::string& utf8);
  static OdString fromUtf8(const char* utf8, size_t len);

 private:
  OdChar checkedAt(int i) const;
  std::wstring m_s;
};

inline OdString operator+(const OdString& a, const OdString& b) {
  OdString r(a);
  r += b;
  return r;
}
inline OdString operator+(const OdString& a, const OdChar* b) {
  OdString r(a);
  r += b;
  return r;
}
inline OdString operator+(const OdChar* a, const OdString& b) {
  OdString r(a);
  r += b;
  return r;
}
inline OdString operator+(const OdString& a, OdChar b) {
  OdString r(a);
  r += b;
  return r;
}
inline OdString operator+(OdChar a, const OdString& b) {
  OdString r(a, 1);
  r += b;
  return r;
}

inline bool operator==(const OdString& a, const OdString& b) {
  return a.str() == b.str();
}
inline bool operator==(const OdString& a, const OdChar* b) {
  return a.compare(b) == 0;
}
inline bool operator==(const OdChar* a, const OdString& b) {
  return b.compare(a) == 0;
}
inline bool operator!=(const OdString& a, const OdString& b) {
  return !(a == b);
}
inline bool operator!=(const OdString& a, const OdChar* b) {
  return !(a == b);
}
inline bool operator!=(const OdChar* a, const OdString& b) {
  return !(a == b);
}
inline bool operator<(const OdString& a, const OdString& b) {
  return a.str() < b.str();
}
inline bool operator<(const OdString& a, const OdChar* b) {
  return a.compare(b) < 0;
}
inline bool operator<(const OdChar* a, const OdString& b) {
  return b.compare(a) > 0;
}
inline bool operator>(const OdString& a, const OdString& b) {
  return b < a;
}
inline bool operator>(const OdString& a, const OdChar* b) {
  return a.compare(b) > 0;
}
inline bool operator<=(const OdString& a, const OdString& b) {
  return !(b < a);
}
inline bool operator>=(const OdString& a, const OdString& b) {
  return !(a < b);
}

namespace std {
template <>
struct hash<OdString> {
  size_t operator()(const OdString& s) const noexcept { return hash<wstring>()(s.str()); }
};
}  // namespace std
