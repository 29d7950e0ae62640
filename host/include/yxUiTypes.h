// Small user-interface types of the host: window messages and handles, points, the drawing
// view and a wide string. They stand in for the Windows and MFC types of the same names.
#pragma once

#include <cstdint>
#include <string>

#include "OdString.h"
#include "OdaCommon.h"

// Everything the host library exports is visible even from modules built with hidden
// visibility.
#ifndef YXHOST_API
#define YXHOST_API __attribute__((visibility("default")))
#endif

typedef void* HWND;
typedef std::int32_t LONG;
typedef std::uint32_t UINT;
typedef std::uint32_t DWORD;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef int BOOL;

struct POINT {
  LONG x;
  LONG y;
};

// A window message as the host's message loop sees it.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

#define WM_SETCURSOR 0x0020
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define VK_ESCAPE 27

// Packs a pixel into a mouse message's lParam (x in the low word, y in the high word, both
// signed 16-bit) and unpacks it again.
inline LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(
      (static_cast<std::uint16_t>(lo)) |
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16)));
}
inline int GET_X_LPARAM(LPARAM lp) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(lp)));
}
inline int GET_Y_LPARAM(LPARAM lp) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(lp) >> 16));
}

// A pixel position, x to the right and y downwards.
class CPoint : public POINT {
 public:
  CPoint() {
    x = 0;
    y = 0;
  }
  CPoint(int initX, int initY) {
    x = initX;
    y = initY;
  }
  CPoint(POINT pt) {
    x = pt.x;
    y = pt.y;
  }
  bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
  bool operator!=(const CPoint& other) const { return !(*this == other); }
};

// The host's drawing view. Its window handle identifies the drawing window in messages.
class YXHOST_API CView {
 public:
  CView() = default;
  explicit CView(HWND hwnd) : m_hWnd(hwnd) {}
  virtual ~CView() = default;
  HWND GetSafeHwnd() const { return m_hWnd; }

  HWND m_hWnd = nullptr;
};

// Wide text with value semantics.
class CString {
 public:
  CString() = default;
  CString(const OdChar* s) : m_s(s ? s : L"") {}
  CString(const OdChar* s, int len) {
    if (s && len > 0) m_s.assign(s, static_cast<size_t>(len));
  }
  CString(const std::wstring& s) : m_s(s) {}
  CString(const OdString& s) : m_s(s.str()) {}

  const OdChar* GetString() const { return m_s.c_str(); }
  operator const OdChar*() const { return m_s.c_str(); }
  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }

  // Case mapping as the platform's strings do it (not bound to the C locale).
  CString& MakeUpper() {
    m_s = OdString(m_s).makeUpper().str();
    return *this;
  }
  CString& MakeLower() {
    m_s = OdString(m_s).makeLower().str();
    return *this;
  }

  CString& operator=(const OdChar* s) {
    if (s)
      m_s.assign(s);
    else
      m_s.clear();
    return *this;
  }
  CString& operator+=(const CString& s) {
    m_s += s.m_s;
    return *this;
  }
  CString& operator+=(const OdChar* s) {
    if (s) m_s += s;
    return *this;
  }
  CString& operator+=(OdChar ch) {
    m_s += ch;
    return *this;
  }

  int Compare(const OdChar* s) const { return m_s.compare(s ? s : L""); }
  bool operator==(const CString& other) const { return m_s == other.m_s; }
  bool operator==(const OdChar* s) const { return Compare(s) == 0; }
  bool operator!=(const CString& other) const { return !(*this == other); }
  bool operator!=(const OdChar* s) const { return !(*this == s); }

 private:
  std::wstring m_s;
};

inline bool operator==(const OdChar* a, const CString& b) {
  return b == a;
}
inline bool operator!=(const OdChar* a, const CString& b) {
  return b != a;
}
