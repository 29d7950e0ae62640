// The binary filer over a byte buffer.
#include <cmath>
#include <cstring>

#include "DbFiler.h"
#include "DbInternal.h"
#include "RxInit.h"
#include "RxObjectImpl.h"

ODRX_NO_CONS_DEFINE_MEMBERS(OdDbDwgFiler, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdDbDwgFiler);
ODRX_CONS_DEFINE_MEMBERS(OdDbDwgMemoryFiler, OdDbDwgFiler,
                         OdRxObjectImpl<OdDbDwgMemoryFiler>::createObject(), 0, 0, 0, "", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbDwgMemoryFiler);

OdDbDwgMemoryFiler::OdDbDwgMemoryFiler() {
  setBase();
}
OdDbDwgMemoryFiler::~OdDbDwgMemoryFiler() = default;

OdDbDwgMemoryFilerPtr OdDbDwgMemoryFiler::createObject(OdDbDatabase* pDb) {
  OdDbDwgMemoryFilerPtr pFiler = OdRxObjectImpl<OdDbDwgMemoryFiler>::createObject();
  pFiler->setDatabase(pDb);
  return pFiler;
}

void OdDbDwgMemoryFiler::setDatabase(OdDbDatabase* pDb) {
  m_pDb = pDb;
}

OdDbDatabase* OdDbDwgMemoryFiler::database() const {
  return m_pDb;
}

void OdDbDwgMemoryFiler::setBytes(const OdBinaryData& data) {
  closeWindows();
  m_pView = nullptr;
  m_roomEnd = 0;
  m_data = data;  // shared with the caller's array until a write
  m_len = m_data.length();
  setBase();
  rewind();
}

void OdDbDwgMemoryFiler::setBytes(const void* data, size_t size) {
  closeWindows();
  m_pView = nullptr;
  m_roomEnd = 0;
  m_data.clear();
  m_len = 0;
  setBase();
  if (size > 0xFFFFFFF0u) {
    // More than one buffer can address: keep nothing and report it on the first read.
    rewind();
    fail(eOutOfMemory);
    return;
  }
  if (size) {
    m_data.resize(static_cast<OdUInt32>(size));
    std::memcpy(m_data.asArrayPtr(), data, size);
    m_len = static_cast<OdUInt32>(size);
  }
  setBase();
  rewind();
}

void OdDbDwgMemoryFiler::setView(const void* data, size_t size) {
  closeWindows();
  m_data.clear();
  m_roomEnd = 0;
  m_pView = nullptr;
  m_len = 0;
  setBase();
  rewind();
  if (size > 0xFFFFFFF0u) {
    fail(eOutOfMemory);
    return;
  }
  static const OdUInt8 kNothing = 0;
  m_pView = data ? static_cast<const OdUInt8*>(data) : &kNothing;
  m_len = data ? static_cast<OdUInt32>(size) : 0;
  setBase();
  openReadWindow();
}

void OdDbDwgMemoryFiler::ownBytes() {
  if (!m_pView) return;
  const OdUInt8* pView = m_pView;
  const OdUInt32 n = m_len;
  m_pView = nullptr;
  m_roomEnd = 0;
  m_data.resize(n);
  if (n) std::memcpy(m_data.asArrayPtr(), pView, n);
  setBase();
}

void OdDbDwgMemoryFiler::settleBytes() {
  if (m_data.length() != m_len) m_data.resize(m_len);
  m_roomEnd = 0;
  m_pOwn = nullptr;
  setBase();
}

void OdDbDwgMemoryFiler::rewind() {
  closeWindows();
  m_pos = 0;
  m_status = eOk;
  m_errorPos = 0;
  m_nValues = 0;
  m_fieldStart = 0;
  m_fieldKind = "";
  m_errorField = 0;
  m_errorFieldKind = "";
  m_errorWhat = "";
  openReadWindow();
}

void OdDbDwgMemoryFiler::clear() {
  closeWindows();
  m_pView = nullptr;
  m_roomEnd = 0;
  m_data.clear();  // keeps the room of a buffer the filer alone holds
  m_len = 0;
  setBase();
  m_written.clear();
  rewind();
}

void OdDbDwgMemoryFiler::seek(OdUInt32 pos) {
  closeWindows();
  m_pos = pos > dataLength() ? dataLength() : pos;
  openReadWindow();
}

void OdDbDwgMemoryFiler::fail(OdResult code, const char* what) {
  // The read window is open only while the status is eOk (see openReadWindow).
  closeWindows();
  if (m_status == eOk) {
    m_status = code;
    m_errorPos = what ? m_fieldStart : m_pos;
    m_errorField = m_nValues;
    m_errorFieldKind = m_fieldKind;
    m_errorWhat = what ? what : (code == eEndOfFile ? "runs past the end of the data" : "");
  }
}

OdString OdDbDwgMemoryFiler::errorText() const {
  if (m_status == eOk) return OdString();
  OdString text;
  const OdString what = *m_errorWhat ? OdString(m_errorWhat) : OdString(odResultText(m_status));
  if (m_errorField == 0) {
    text.format(OD_T("%ls (at byte %u)"), what.c_str(), unsigned(m_errorPos));
  } else {
    text.format(OD_T("field %u (%ls at byte %u) %ls"), unsigned(m_errorField),
                OdString(m_errorFieldKind).c_str(), unsigned(m_errorPos), what.c_str());
  }
  return text;
}

// Every value that the windows do not take goes through these two; both are inline in this
// file, so that a value of known size becomes a plain copy.
inline bool OdDbDwgMemoryFiler::take(void* out, OdUInt32 n) {
  if (m_status != eOk || n > dataLength() - m_pos) {
    fail(eEndOfFile);
    std::memset(out, 0, n);
    m_pos = dataLength();
    return false;
  }
  if (n) std::memcpy(out, data() + m_pos, n);
  m_pos += n;
  return true;
}

// Room for n more bytes at the end of a buffer that the filer alone holds: viewed bytes are
// copied in, a buffer shared with an array handed out is copied, and a full buffer doubles,
// so that writing a large record stays linear. The whole room is then opened to extend().
bool OdDbDwgMemoryFiler::makeRoom(OdUInt32 n) {
  if (m_pView) ownBytes();
  if (m_len > 0xFFFFFFF0u - n) {
    fail(eOutOfMemory);
    return false;
  }
  settleBytes();
  const OdUInt32 needed = m_len + n;
  const OdUInt32 room = m_data.physicalLength();
  if (needed > room) {
    const OdUInt32 doubled = room > 0x7FFFFFF0u ? needed : 2 * room;
    m_data.reserve(doubled > needed ? doubled : needed);
  } else if (m_data.isShared()) {
    m_data.reserve(room);
  }
  m_data.appendUninitialized(m_data.physicalLength() - m_len);
  m_pOwn = m_data.asArrayPtr();
  m_roomEnd = m_data.physicalLength();
  setBase();
  return true;
}

// The slow way of put: the room made first (out of line, so that the common case stays a
// few instructions without a stack frame).
__attribute__((noinline)) void OdDbDwgMemoryFiler::putSlow(const void* in, OdUInt32 n) {
  if (OdUInt8* p = extend(n)) std::memcpy(p, in, n);
}

inline void OdDbDwgMemoryFiler::put(const void* in, OdUInt32 n) {
  if (!n) return;
  if (OdUInt64(m_len) + n > m_roomEnd) {
    putSlow(in, n);
    return;
  }
  // The length kept in a local: the bytes stored could otherwise alias it.
  const OdUInt32 at = m_len;
  std::memcpy(m_pOwn + at, in, n);
  m_len = at + n;
  m_pos = at + n;
}

// Values are stored little-endian whatever the machine; on a little-endian machine that is
// their own bytes, copied as they are.
namespace {
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

template <class U>
void toLittle(U value, OdUInt8* out) {
  if (kLittleEndian) {
    std::memcpy(out, &value, sizeof(U));
    return;
  }
  for (size_t i = 0; i < sizeof(U); ++i) out[i] = OdUInt8((value >> (8 * i)) & 0xFF);
}
template <class U>
U fromLittle(const OdUInt8* in) {
  U value = 0;
  if (kLittleEndian) {
    std::memcpy(&value, in, sizeof(U));
    return value;
  }
  for (size_t i = 0; i < sizeof(U); ++i) value = U(value | (U(in[i]) << (8 * i)));
  return value;
}
}  // namespace

// The values the windows did not take. Each closes the windows, handles its value on m_len and
// m_pos as a filer without windows would, and opens the window of its direction again: a read
// the read window (while the status is eOk), a write the write window.
#define FILER_UINT(Type, Unsigned, rd, wr, kind)           \
  Type OdDbDwgMemoryFiler::rd() {                          \
    closeWindows();                                        \
    startField(kind);                                      \
    OdUInt8 buf[sizeof(Type)];                             \
    take(buf, sizeof(Type));                               \
    openReadWindow();                                      \
    return static_cast<Type>(fromLittle<Unsigned>(buf));   \
  }                                                        \
  void OdDbDwgMemoryFiler::wr(Type value) {                \
    closeWindows();                                        \
    startField(kind);                                      \
    OdUInt8 buf[sizeof(Type)];                             \
    toLittle<Unsigned>(static_cast<Unsigned>(value), buf); \
    put(buf, sizeof(Type));                                \
    openWriteWindow();                                     \
  }

FILER_UINT(OdInt8, OdUInt8, doRdInt8, doWrInt8, "an 8-bit integer")
FILER_UINT(OdUInt8, OdUInt8, doRdUInt8, doWrUInt8, "an 8-bit integer")
FILER_UINT(OdInt16, OdUInt16, doRdInt16, doWrInt16, "a 16-bit integer")
FILER_UINT(OdUInt16, OdUInt16, doRdUInt16, doWrUInt16, "a 16-bit integer")
FILER_UINT(OdInt32, OdUInt32, doRdInt32, doWrInt32, "a 32-bit integer")
FILER_UINT(OdUInt32, OdUInt32, doRdUInt32, doWrUInt32, "a 32-bit integer")
FILER_UINT(OdInt64, OdUInt64, doRdInt64, doWrInt64, "a 64-bit integer")
#undef FILER_UINT

OdInt32 OdDbDwgMemoryFiler::doRdLong() {
  return doRdInt32();
}

bool OdDbDwgMemoryFiler::doRdBool() {
  closeWindows();
  startField("a flag");
  OdUInt8 v = 0;
  take(&v, 1);
  if (v > 1) fail(eBadFileFormat, "is neither 0 nor 1");
  openReadWindow();
  return v == 1;
}

void OdDbDwgMemoryFiler::doWrBool(bool value) {
  closeWindows();
  startField("a flag");
  const OdUInt8 v = value ? 1 : 0;
  put(&v, 1);
  openWriteWindow();
}

// Doubles inside points and vectors belong to the point's field; each coordinate must be a
// finite number.
inline double OdDbDwgMemoryFiler::rawDouble() {
  OdUInt8 buf[8];
  take(buf, 8);
  const double value = doubleOf(fromLittle<OdUInt64>(buf));
  if (!std::isfinite(value)) {
    fail(eBadFileFormat, "is not a finite number");
    return 0.0;
  }
  return value;
}

inline void OdDbDwgMemoryFiler::rawDouble(double value) {
  if (!std::isfinite(value)) {
    // Such a value would be refused when read back: the record could never load again.
    fail(eInvalidInput, "is not a finite number");
    return;
  }
  OdUInt8 buf[8];
  toLittle<OdUInt64>(bitsOf(value), buf);
  put(buf, 8);
}

// Doubles, points and vectors: their IEEE 754 bits, one coordinate after the other. The
// common case (all there, all finite) is taken and put in one piece; anything else goes
// coordinate by coordinate, so that errors name the same byte either way.
template <unsigned N>
inline void OdDbDwgMemoryFiler::takeDoubles(double* out) {
  if (m_status == eOk && N * 8 <= dataLength() - m_pos) {
    const OdUInt8* p = data() + m_pos;
    bool finite = true;
    for (unsigned i = 0; i < N; ++i) {
      out[i] = doubleOf(fromLittle<OdUInt64>(p + 8 * i));
      finite = finite && std::isfinite(out[i]);
    }
    if (finite) {
      m_pos += N * 8;
      openReadWindow();
      return;
    }
  }
  for (unsigned i = 0; i < N; ++i) out[i] = rawDouble();
  openReadWindow();
}

template <unsigned N>
inline void OdDbDwgMemoryFiler::putDoubles(const double* in) {
  bool finite = true;
  for (unsigned i = 0; i < N; ++i) finite = finite && std::isfinite(in[i]);
  if (!finite) {
    for (unsigned i = 0; i < N; ++i) rawDouble(in[i]);
  } else {
    OdUInt8 buf[N * sizeof(double)];
    for (unsigned i = 0; i < N; ++i) toLittle<OdUInt64>(bitsOf(in[i]), buf + 8 * i);
    put(buf, sizeof buf);
  }
  openWriteWindow();
}

double OdDbDwgMemoryFiler::doRdDouble() {
  closeWindows();
  startField("a double");
  double v;
  takeDoubles<1>(&v);
  return v;
}

void OdDbDwgMemoryFiler::doWrDouble(double value) {
  closeWindows();
  startField("a double");
  putDoubles<1>(&value);
}

OdGePoint2d OdDbDwgMemoryFiler::doRdPoint2d() {
  closeWindows();
  startField("a 2D point");
  double v[2];
  takeDoubles<2>(v);
  return OdGePoint2d(v[0], v[1]);
}

OdGePoint3d OdDbDwgMemoryFiler::doRdPoint3d() {
  closeWindows();
  startField("a 3D point");
  double v[3];
  takeDoubles<3>(v);
  return OdGePoint3d(v[0], v[1], v[2]);
}

OdGeVector3d OdDbDwgMemoryFiler::doRdVector3d() {
  closeWindows();
  startField("a 3D vector");
  double v[3];
  takeDoubles<3>(v);
  return OdGeVector3d(v[0], v[1], v[2]);
}

void OdDbDwgMemoryFiler::doWrPoint2d(const OdGePoint2d& value) {
  closeWindows();
  startField("a 2D point");
  const double v[2] = {value.x, value.y};
  putDoubles<2>(v);
}

void OdDbDwgMemoryFiler::doWrPoint3d(const OdGePoint3d& value) {
  closeWindows();
  startField("a 3D point");
  const double v[3] = {value.x, value.y, value.z};
  putDoubles<3>(v);
}

void OdDbDwgMemoryFiler::doWrVector3d(const OdGeVector3d& value) {
  closeWindows();
  startField("a 3D vector");
  const double v[3] = {value.x, value.y, value.z};
  putDoubles<3>(v);
}

// ---- strings: a count of UTF-16 units, then the units -----------------------------------------

namespace {
// The character of a code point as written: invalid code points become U+FFFD.
OdUInt32 writtenCodePoint(OdChar ch) {
  const OdUInt32 c = static_cast<OdUInt32>(ch);
  return (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? 0xFFFD : c;
}
}  // namespace

namespace {
// Decodes the units of a short text into out as it checks that none is U+0000 or a surrogate;
// false when one is (out is then of no use). A plain loop, for the reason writeShortPlain
// gives.
__attribute__((optimize("no-tree-vectorize"))) bool decodeShortPlain(const OdUInt8* p,
                                                                     OdUInt32 count, OdChar* out) {
  OdUInt32 special = 0;
  for (OdUInt32 i = 0; i < count; ++i) {
    const OdUInt32 unit = fromLittle<OdUInt16>(p + 2 * i);
    special |= static_cast<OdUInt32>(unit == 0) | static_cast<OdUInt32>((unit & 0xF800) == 0xD800);
    out[i] = static_cast<OdChar>(unit);
  }
  return special == 0;
}
}  // namespace

// Decodes a string's units straight from the data into a sink: begin(count) once the count is
// known to fit the data (at most one character per unit), then add(ch) per character.
template <class Sink>
inline bool OdDbDwgMemoryFiler::decodeUtf16(Sink&& sink) {
  startField("a string");
  OdUInt8 countBytes[4];
  take(countBytes, 4);
  const OdUInt32 count = fromLittle<OdUInt32>(countBytes);
  if (m_status != eOk) return false;
  // A damaged count must not make us allocate: the units have to be there.
  if (count > (dataLength() - m_pos) / 2) {
    fail(eEndOfFile);
    m_pos = dataLength();
    return false;
  }
  sink.begin(count);
  const OdUInt8* p = data() + m_pos;
  // A short text (most are) is decoded as it is checked, in one pass; a longer one is checked
  // by a pass without branches first. Either way the common text (no U+0000, no surrogate)
  // is handed over whole.
  OdUInt32 special = 0;
  if (count <= 64) {
    if (sink.shortPlain(p, count)) {
      m_pos += count * 2;
      return true;
    }
    special = 1;
  } else {
    for (OdUInt32 i = 0; i < count; ++i) {
      const OdUInt32 unit = OdUInt32(p[2 * i]) | (OdUInt32(p[2 * i + 1]) << 8);
      special |=
          static_cast<OdUInt32>(unit == 0) | static_cast<OdUInt32>((unit & 0xF800) == 0xD800);
    }
  }
  if (!special) {
    sink.plain(p, count);
    m_pos += count * 2;
    return true;
  }
  for (OdUInt32 i = 0; i < count; ++i) {
    const OdUInt32 unit = OdUInt32(p[2 * i]) | (OdUInt32(p[2 * i + 1]) << 8);
    if (unit == 0) {
      // A zero-terminated reader of this text would cut it short, and the writer refuses it.
      fail(eBadFileFormat, "holds the character U+0000");
      m_pos += count * 2;
      return false;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
      const OdUInt32 next = OdUInt32(p[2 * i + 2]) | (OdUInt32(p[2 * i + 3]) << 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        sink.add(static_cast<OdChar>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
        ++i;
        continue;
      }
    }
    sink.add((unit >= 0xD800 && unit <= 0xDFFF) ? OdChar(0xFFFD) : static_cast<OdChar>(unit));
  }
  m_pos += count * 2;
  return true;
}

bool OdDbDwgMemoryFiler::readUtf16(std::wstring& out) {
  struct Sink {
    std::wstring& text;
    void begin(OdUInt32 count) { text.reserve(count); }
    void add(OdChar ch) { text += ch; }
    void plain(const OdUInt8* p, OdUInt32 count) {
      text.resize(count);
      for (OdUInt32 i = 0; i < count; ++i)
        text[i] = static_cast<OdChar>(OdUInt32(p[2 * i]) | (OdUInt32(p[2 * i + 1]) << 8));
    }
    bool shortPlain(const OdUInt8* p, OdUInt32 count) {
      text.resize(count);
      if (decodeShortPlain(p, count, &text[0])) return true;
      text.clear();
      return false;
    }
  };
  out.clear();
  if (decodeUtf16(Sink{out})) return true;
  out.clear();  // nothing of a text that could not be read
  return false;
}

OdString OdDbDwgMemoryFiler::doRdString() {
  closeWindows();
  std::wstring text;
  readUtf16(text);
  openReadWindow();
  return OdString(std::move(text));
}

OdChar* OdDbDwgMemoryFiler::doRdWideString() {
  closeWindows();
  OdChar* p = readWideString();
  openReadWindow();
  return p;
}

OdChar* OdDbDwgMemoryFiler::readWideString() {
  // Decoded straight into the buffer handed out: room for one character per unit and the
  // terminator, which the count of units (checked against the data) bounds.
  struct Sink {
    OdChar* pBuf = nullptr;
    size_t n = 0;
    void begin(OdUInt32 count) {
      pBuf = static_cast<OdChar*>(odrxAlloc((size_t(count) + 1) * sizeof(OdChar)));
    }
    void add(OdChar ch) {
      if (pBuf) pBuf[n++] = ch;
    }
    void plain(const OdUInt8* p, OdUInt32 count) {
      if (!pBuf) return;
      for (OdUInt32 i = 0; i < count; ++i)
        pBuf[i] = static_cast<OdChar>(OdUInt32(p[2 * i]) | (OdUInt32(p[2 * i + 1]) << 8));
      n = count;
    }
    bool shortPlain(const OdUInt8* p, OdUInt32 count) {
      if (!pBuf) return false;  // no buffer: the long way checks the text as it did
      if (!decodeShortPlain(p, count, pBuf)) return false;
      n = count;
      return true;
    }
  } sink;
  if (!decodeUtf16(sink)) {
    odrxFree(sink.pBuf);
    return nullptr;
  }
  if (!sink.pBuf) {
    fail(eOutOfMemory);
    return nullptr;
  }
  sink.pBuf[sink.n] = 0;
  return sink.pBuf;
}

namespace {
// Writes the units of a short text as it checks that each character is one unit of its own
// value and not U+0000; false when one is not (the units written are then of no use). A
// plain loop: vectorising it costs more than it gains on a few characters.
__attribute__((optimize("no-tree-vectorize"))) bool writeShortPlain(const OdChar* value,
                                                                    size_t length, OdUInt8* out) {
  OdUInt32 outside = 0;
  for (size_t i = 0; i < length; ++i) {
    const OdUInt32 c = static_cast<OdUInt32>(value[i]);
    outside |= static_cast<OdUInt32>(c - 1u >= 0xD7FFu);
    toLittle<OdUInt16>(static_cast<OdUInt16>(c), out + 2 * i);
  }
  return outside == 0;
}
}  // namespace

inline void OdDbDwgMemoryFiler::writeUtf16(const OdChar* value, size_t length) {
  startField("a string");
  // A short text (most are: ids, names) is written as it is checked, in one pass; when it
  // turns out not to be plain, what was written is given back and the text goes the long way.
  if (length <= 64) {
    const OdUInt32 pos = m_pos;
    const OdUInt32 n = 4 + 2 * static_cast<OdUInt32>(length);
    OdUInt8* out = extend(n);
    if (!out) {
      fail(eOutOfMemory);
      return;
    }
    if (writeShortPlain(value, length, out + 4)) {
      toLittle<OdUInt32>(static_cast<OdUInt32>(length), out);
      return;
    }
    m_len -= n;
    m_pos = pos;
  }
  // Two passes over the text, no copy of it: what the text holds first, then the units
  // straight into the buffer. The common text (every character one unit of its own value,
  // none U+0000) is found by a pass without branches, which the compiler can vectorise.
  bool basic = true;
  {
    OdUInt32 outside = 0;
    for (size_t i = 0; i < length; ++i)
      outside |= static_cast<OdUInt32>(static_cast<OdUInt32>(value[i]) - 1u >= 0xD7FFu);
    basic = outside == 0;
  }
  size_t units = length;
  if (!basic) {
    units = 0;
    for (size_t i = 0; i < length; ++i) {
      if (value[i] == 0) {
        // Written whole it would read back shorter through a zero-terminated buffer.
        fail(eInvalidInput, "holds the character U+0000");
        return;
      }
      units += writtenCodePoint(value[i]) >= 0x10000 ? 2 : 1;
    }
  }
  if (units > 0x7FFFFFF0u) {
    fail(eOutOfMemory);
    return;
  }
  const OdUInt32 bytes = static_cast<OdUInt32>(units * 2);
  // The count and the units in one piece of the buffer.
  OdUInt8* out = bytes <= 0xFFFFFFF0u - 4 ? extend(4 + bytes) : nullptr;
  if (!out) {
    fail(eOutOfMemory);
    return;
  }
  toLittle<OdUInt32>(static_cast<OdUInt32>(units), out);
  out += 4;
  if (basic) {
    for (size_t i = 0; i < units; ++i) {
      const OdUInt32 c = static_cast<OdUInt32>(value[i]);
      out[2 * i] = OdUInt8(c & 0xFF);
      out[2 * i + 1] = OdUInt8(c >> 8);
    }
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    OdUInt32 c = writtenCodePoint(value[i]);
    if (c >= 0x10000) {
      c -= 0x10000;
      const OdUInt32 high = 0xD800 + (c >> 10), low = 0xDC00 + (c & 0x3FF);
      *out++ = OdUInt8(high & 0xFF);
      *out++ = OdUInt8(high >> 8);
      *out++ = OdUInt8(low & 0xFF);
      *out++ = OdUInt8(low >> 8);
    } else {
      *out++ = OdUInt8(c & 0xFF);
      *out++ = OdUInt8(c >> 8);
    }
  }
}

void OdDbDwgMemoryFiler::doWrWideString(const OdChar* value) {
  closeWindows();
  writeUtf16(value, value ? std::char_traits<OdChar>::length(value) : 0);
  openWriteWindow();
}

void OdDbDwgMemoryFiler::doWrString(const OdString& value) {
  closeWindows();
  // The whole text, so that a U+0000 inside it is seen and refused rather than cut at.
  writeUtf16(value.c_str(), value.str().size());
  openWriteWindow();
}

void OdDbDwgMemoryFiler::doRdBytes(void* buffer, OdUInt32 nBytes) {
  closeWindows();
  startField("bytes");
  take(buffer, nBytes);
  openReadWindow();
}

void OdDbDwgMemoryFiler::doWrBytes(const void* buffer, OdUInt32 nBytes) {
  closeWindows();
  startField("bytes");
  put(buffer, nBytes);
  openWriteWindow();
}

// ---- object IDs: the 64-bit handle ------------------------------------------------------------

inline OdDbObjectId OdDbDwgMemoryFiler::readId() {
  startField("an object ID");
  OdUInt8 buf[8];
  take(buf, 8);
  const OdDbHandle handle = static_cast<OdDbHandle>(fromLittle<OdUInt64>(buf));
  if (m_status != eOk || handle == 0) return OdDbObjectId::kNull;
  if (m_pDb) {
    const OdDbObjectId id = m_createMissingIds
                                ? m_pDb->getOdDbObjectId(handle, true)
                                : static_cast<const OdDbDatabase*>(m_pDb)->getOdDbObjectId(handle);
    if (!id.isNull()) return id;
  }
  for (const OdDbObjectId& id : m_written)
    if (id.handle() == handle) return id;
  return OdDbObjectId::kNull;
}

inline void OdDbDwgMemoryFiler::writeId(const OdDbObjectId& id) {
  startField("an object ID");
  // The stub read directly: this runs for every ID of every record.
  const OdDbStub* pStub = id.stub();
  const OdDbHandle handle = pStub ? pStub->m_handle : 0;
  OdUInt8 buf[8];
  toLittle<OdUInt64>(handle, buf);
  put(buf, 8);
  if (handle == 0 || pStub->m_pDb == m_pDb) return;
  for (const OdDbObjectId& known : m_written)
    if (known == id) return;
  m_written.push_back(id);
}

#define FILER_ID(rd, wr)                                \
  OdDbObjectId OdDbDwgMemoryFiler::rd() {               \
    closeWindows();                                     \
    const OdDbObjectId id = readId();                   \
    openReadWindow();                                   \
    return id;                                          \
  }                                                     \
  void OdDbDwgMemoryFiler::wr(const OdDbObjectId& id) { \
    closeWindows();                                     \
    writeId(id);                                        \
    openWriteWindow();                                  \
  }
FILER_ID(doRdSoftPointerId, doWrSoftPointerId)
FILER_ID(doRdHardPointerId, doWrHardPointerId)
FILER_ID(doRdSoftOwnershipId, doWrSoftOwnershipId)
FILER_ID(doRdHardOwnershipId, doWrHardOwnershipId)
#undef FILER_ID
