// Filers: the streams objects write themselves to and read themselves from.
//
// OdDbDwgFiler is the binary filer of drawing records; OdDbDwgMemoryFiler is its concrete form
// over a byte buffer. OdDbDxfFiler is the group-code filer of DXF; OdDbDxfTextWriter and
// OdDbDxfTextReader are its concrete text forms.
//
// Status: a filer's status starts at eOk and, once a read runs past the end or meets bad data,
// stays at the first error (eEndOfFile, eBadFileFormat, ...). Reads after that return zero
// values. No read ever allocates more than the remaining data can hold.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdArray.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "RxObject.h"
#include "SmartPtr.h"

class OdDbDatabase;

typedef OdArray<OdUInt8, OdMemoryAllocator<OdUInt8>> OdBinaryData;

// ---------------------------------------------------------------------------------------------
// Binary filer.
//
// The value readers and writers are plain inline functions over two windows that a filer may
// open on bytes it holds, as a stream buffer does: a value that fits the write window, and
// that the encoding keeps (a finite double, ...), is stored there as the memory filer encodes
// it (see OdDbDwgMemoryFiler); a value that the read window holds whole, and that is
// acceptable (a flag of 0 or 1, finite doubles), is taken from it. Either way it counts as one
// value (m_nValues). Everything else goes to the filer's protected virtual of that kind
// (doWrDouble, doRdBool, ...), which also gets every string, wide string and object ID. A
// filer that does not hold its bytes leaves both windows empty, so that every value reaches
// its virtual.
class OdDbDwgFiler : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDwgFiler);

  enum FilerType { kFileFiler = 0, kCopyFiler = 1, kUndoFiler = 2, kIdFiler = 3 };

  virtual FilerType filerType() const { return kFileFiler; }
  virtual OdResult filerStatus() const = 0;
  virtual void resetFilerStatus() = 0;
  // The database whose object IDs the filer reads and writes (may be null).
  virtual OdDbDatabase* database() const = 0;

  bool rdBool() {
    if (m_pGetEnd - m_pGet >= 1 && *m_pGet <= 1) {
      ++m_nValues;
      return *m_pGet++ == 1;
    }
    return doRdBool();
  }
  OdInt8 rdInt8() {
    OdUInt8 v;
    return getFast(v) ? static_cast<OdInt8>(v) : doRdInt8();
  }
  OdUInt8 rdUInt8() {
    OdUInt8 v;
    return getFast(v) ? v : doRdUInt8();
  }
  OdInt16 rdInt16() {
    OdUInt16 v;
    return getFast(v) ? static_cast<OdInt16>(v) : doRdInt16();
  }
  OdUInt16 rdUInt16() {
    OdUInt16 v;
    return getFast(v) ? v : doRdUInt16();
  }
  OdInt32 rdInt32() {
    OdUInt32 v;
    return getFast(v) ? static_cast<OdInt32>(v) : doRdInt32();
  }
  // The second signed 32-bit reader: same encoding as rdInt32.
  OdInt32 rdLong() {
    OdUInt32 v;
    return getFast(v) ? static_cast<OdInt32>(v) : doRdLong();
  }
  OdUInt32 rdUInt32() {
    OdUInt32 v;
    return getFast(v) ? v : doRdUInt32();
  }
  OdInt64 rdInt64() {
    OdUInt64 v;
    return getFast(v) ? static_cast<OdInt64>(v) : doRdInt64();
  }
  double rdDouble() {
    double v;
    return getDoublesFast<1>(&v) ? v : doRdDouble();
  }
  OdGePoint2d rdPoint2d() {
    double v[2];
    return getDoublesFast<2>(v) ? OdGePoint2d(v[0], v[1]) : doRdPoint2d();
  }
  OdGePoint3d rdPoint3d() {
    double v[3];
    return getDoublesFast<3>(v) ? OdGePoint3d(v[0], v[1], v[2]) : doRdPoint3d();
  }
  OdGeVector3d rdVector3d() {
    double v[3];
    return getDoublesFast<3>(v) ? OdGeVector3d(v[0], v[1], v[2]) : doRdVector3d();
  }
  OdString rdString() { return doRdString(); }
  // A new zero-terminated buffer from odrxAlloc that the caller frees with odrxFree; null when
  // the read failed.
  OdChar* rdWideString() { return doRdWideString(); }
  // Reads exactly nBytes into buffer (zero-filled on failure).
  void rdBytes(void* buffer, OdUInt32 nBytes) {
    if (m_pGet && OdUInt64(m_pGetEnd - m_pGet) >= nBytes) {
      if (nBytes) std::memcpy(buffer, m_pGet, nBytes);
      m_pGet += nBytes;
      ++m_nValues;
      return;
    }
    doRdBytes(buffer, nBytes);
  }
  OdDbObjectId rdSoftPointerId() { return doRdSoftPointerId(); }
  OdDbObjectId rdHardPointerId() { return doRdHardPointerId(); }
  OdDbObjectId rdSoftOwnershipId() { return doRdSoftOwnershipId(); }
  OdDbObjectId rdHardOwnershipId() { return doRdHardOwnershipId(); }

  void wrBool(bool value) {
    if (!putFast(static_cast<OdUInt8>(value ? 1 : 0))) doWrBool(value);
  }
  void wrInt8(OdInt8 value) {
    if (!putFast(static_cast<OdUInt8>(value))) doWrInt8(value);
  }
  void wrUInt8(OdUInt8 value) {
    if (!putFast(value)) doWrUInt8(value);
  }
  void wrInt16(OdInt16 value) {
    if (!putFast(static_cast<OdUInt16>(value))) doWrInt16(value);
  }
  void wrUInt16(OdUInt16 value) {
    if (!putFast(value)) doWrUInt16(value);
  }
  void wrInt32(OdInt32 value) {
    if (!putFast(static_cast<OdUInt32>(value))) doWrInt32(value);
  }
  void wrUInt32(OdUInt32 value) {
    if (!putFast(value)) doWrUInt32(value);
  }
  void wrInt64(OdInt64 value) {
    if (!putFast(static_cast<OdUInt64>(value))) doWrInt64(value);
  }
  void wrDouble(double value) {
    if (!putDoublesFast<1>(&value)) doWrDouble(value);
  }
  void wrPoint2d(const OdGePoint2d& value) {
    const double v[2] = {value.x, value.y};
    if (!putDoublesFast<2>(v)) doWrPoint2d(value);
  }
  void wrPoint3d(const OdGePoint3d& value) {
    const double v[3] = {value.x, value.y, value.z};
    if (!putDoublesFast<3>(v)) doWrPoint3d(value);
  }
  void wrVector3d(const OdGeVector3d& value) {
    const double v[3] = {value.x, value.y, value.z};
    if (!putDoublesFast<3>(v)) doWrVector3d(value);
  }
  void wrString(const OdString& value) { doWrString(value); }
  // A null text is written as the empty text.
  void wrWideString(const OdChar* value) { doWrWideString(value); }
  void wrBytes(const void* buffer, OdUInt32 nBytes) {
    if (m_pPut && OdUInt64(m_pPutEnd - m_pPut) >= nBytes) {
      if (nBytes) std::memcpy(m_pPut, buffer, nBytes);
      m_pPut += nBytes;
      ++m_nValues;
      return;
    }
    doWrBytes(buffer, nBytes);
  }
  void wrSoftPointerId(const OdDbObjectId& id) { doWrSoftPointerId(id); }
  void wrHardPointerId(const OdDbObjectId& id) { doWrHardPointerId(id); }
  void wrSoftOwnershipId(const OdDbObjectId& id) { doWrSoftOwnershipId(id); }
  void wrHardOwnershipId(const OdDbObjectId& id) { doWrHardOwnershipId(id); }

 protected:
  // The values that the windows did not take, one virtual per reader and writer above.
  virtual bool doRdBool() = 0;
  virtual OdInt8 doRdInt8() = 0;
  virtual OdUInt8 doRdUInt8() = 0;
  virtual OdInt16 doRdInt16() = 0;
  virtual OdUInt16 doRdUInt16() = 0;
  virtual OdInt32 doRdInt32() = 0;
  virtual OdInt32 doRdLong() = 0;
  virtual OdUInt32 doRdUInt32() = 0;
  virtual OdInt64 doRdInt64() = 0;
  virtual double doRdDouble() = 0;
  virtual OdGePoint2d doRdPoint2d() = 0;
  virtual OdGePoint3d doRdPoint3d() = 0;
  virtual OdGeVector3d doRdVector3d() = 0;
  virtual OdString doRdString() = 0;
  virtual OdChar* doRdWideString() = 0;
  virtual void doRdBytes(void* buffer, OdUInt32 nBytes) = 0;
  virtual OdDbObjectId doRdSoftPointerId() = 0;
  virtual OdDbObjectId doRdHardPointerId() = 0;
  virtual OdDbObjectId doRdSoftOwnershipId() = 0;
  virtual OdDbObjectId doRdHardOwnershipId() = 0;

  virtual void doWrBool(bool value) = 0;
  virtual void doWrInt8(OdInt8 value) = 0;
  virtual void doWrUInt8(OdUInt8 value) = 0;
  virtual void doWrInt16(OdInt16 value) = 0;
  virtual void doWrUInt16(OdUInt16 value) = 0;
  virtual void doWrInt32(OdInt32 value) = 0;
  virtual void doWrUInt32(OdUInt32 value) = 0;
  virtual void doWrInt64(OdInt64 value) = 0;
  virtual void doWrDouble(double value) = 0;
  virtual void doWrPoint2d(const OdGePoint2d& value) = 0;
  virtual void doWrPoint3d(const OdGePoint3d& value) = 0;
  virtual void doWrVector3d(const OdGeVector3d& value) = 0;
  virtual void doWrString(const OdString& value) = 0;
  virtual void doWrWideString(const OdChar* value) = 0;
  virtual void doWrBytes(const void* buffer, OdUInt32 nBytes) = 0;
  virtual void doWrSoftPointerId(const OdDbObjectId& id) = 0;
  virtual void doWrHardPointerId(const OdDbObjectId& id) = 0;
  virtual void doWrSoftOwnershipId(const OdDbObjectId& id) = 0;
  virtual void doWrHardOwnershipId(const OdDbObjectId& id) = 0;

  // Values are stored little-endian whatever the machine; on a little-endian machine that is
  // their own bytes, copied as they are.
  template <class U>
  static void storeLittle(OdUInt8* out, U value) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, &value, sizeof(U));
#else
    for (size_t i = 0; i < sizeof(U); ++i) out[i] = OdUInt8((value >> (8 * i)) & 0xFF);
#endif
  }
  template <class U>
  static U loadLittle(const OdUInt8* in) {
    U value = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&value, in, sizeof(U));
#else
    for (size_t i = 0; i < sizeof(U); ++i) value = U(value | (U(in[i]) << (8 * i)));
#endif
    return value;
  }
  static OdUInt64 bitsOf(double value) {
    OdUInt64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }
  static double doubleOf(OdUInt64 bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Neither a NaN nor an infinity (whose exponent bits are all set); a test of the bits, so
  // that no floating-point mode can change it.
  static bool finiteBits(OdUInt64 bits) {
    constexpr OdUInt64 kExponent = 0x7FF0000000000000ull;
    return (bits & kExponent) != kExponent;
  }

  // The read window: the bytes from m_pGet up to m_pGetEnd may be read without a check. Both
  // null (or equal) when the filer has none open.
  const OdUInt8* m_pGet = nullptr;
  const OdUInt8* m_pGetEnd = nullptr;
  // The write window: the bytes from m_pPut up to m_pPutEnd may be written without a check.
  OdUInt8* m_pPut = nullptr;
  OdUInt8* m_pPutEnd = nullptr;
  // Values handled in the windows, one each; a filer that numbers its values (to name one in
  // an error) counts the ones its virtuals handle into it too.
  OdUInt32 m_nValues = 0;

 private:
  template <class U>
  bool putFast(U value) {
    if (m_pPutEnd - m_pPut < static_cast<std::ptrdiff_t>(sizeof(U))) return false;
    storeLittle<U>(m_pPut, value);
    m_pPut += sizeof(U);
    ++m_nValues;
    return true;
  }
  template <class U>
  bool getFast(U& value) {
    if (m_pGetEnd - m_pGet < static_cast<std::ptrdiff_t>(sizeof(U))) return false;
    value = loadLittle<U>(m_pGet);
    m_pGet += sizeof(U);
    ++m_nValues;
    return true;
  }
  // N doubles of one value, put or taken in one piece when they all fit and are all finite.
  template <unsigned N>
  bool putDoublesFast(const double* in) {
    if (m_pPutEnd - m_pPut < static_cast<std::ptrdiff_t>(8 * N)) return false;
    OdUInt64 bits[N];
    bool finite = true;
    for (unsigned i = 0; i < N; ++i) {
      bits[i] = bitsOf(in[i]);
      finite &= finiteBits(bits[i]);
    }
    if (!finite) return false;
    for (unsigned i = 0; i < N; ++i) storeLittle<OdUInt64>(m_pPut + 8 * i, bits[i]);
    m_pPut += 8 * N;
    ++m_nValues;
    return true;
  }
  template <unsigned N>
  bool getDoublesFast(double* out) {
    if (m_pGetEnd - m_pGet < static_cast<std::ptrdiff_t>(8 * N)) return false;
    bool finite = true;
    for (unsigned i = 0; i < N; ++i) {
      const OdUInt64 bits = loadLittle<OdUInt64>(m_pGet + 8 * i);
      finite &= finiteBits(bits);
      out[i] = doubleOf(bits);
    }
    if (!finite) return false;
    m_pGet += 8 * N;
    ++m_nValues;
    return true;
  }
};
typedef OdSmartPtr<OdDbDwgFiler> OdDbDwgFilerPtr;

class OdDbDwgMemoryFiler;
typedef OdSmartPtr<OdDbDwgMemoryFiler> OdDbDwgMemoryFilerPtr;

// A binary filer over a byte buffer.
//
// Encoding, all little-endian: bool and 8-bit values 1 byte; 16-bit 2; 32-bit 4; 64-bit 8;
// double 8 (IEEE 754 bits); points and vectors their doubles in x, y(, z) order; strings a
// 32-bit count of UTF-16 code units and then the units (characters beyond the BMP as
// surrogate pairs, invalid code points as U+FFFD); object IDs the 64-bit handle (0 for null).
// Values that the encoding could not give back as they were are refused both ways, so that
// whatever is written reads back equal: a NaN or an infinity (eInvalidInput when written,
// eBadFileFormat when read) and a string holding U+0000 (which a zero-terminated text would
// cut short).
// IDs are resolved in the filer's database; without a database (or when the database does not
// know the handle) an ID that this filer wrote earlier is given back as it was.
class OdDbDwgMemoryFiler : public OdDbDwgFiler {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDwgMemoryFiler);

  OdDbDwgMemoryFiler();
  ~OdDbDwgMemoryFiler() override;

  // The one way to make a filer; pDb names the database for object IDs.
  static OdDbDwgMemoryFilerPtr createObject(OdDbDatabase* pDb);

  void setDatabase(OdDbDatabase* pDb);
  void setFilerType(FilerType type) { m_type = type; }
  // When set, a handle the database does not know yet is given a stub (the drawing loader
  // reads references before the objects they name); otherwise such an ID reads as null.
  void setCreateMissingIds(bool create) { m_createMissingIds = create; }

  // The bytes written so far (or set for reading with setBytes).
  const OdBinaryData& bytes() const {
    // The windows point into the buffer, which is being handed out: they close first (so
    // that a copy of the array is never written), and open again at the next value.
    const_cast<OdDbDwgMemoryFiler*>(this)->settle();
    return m_data;
  }
  // Replaces the buffer, rewinds and clears the status.
  void setBytes(const OdBinaryData& data);
  void setBytes(const void* data, size_t size);
  // Reads data in place, without a copy; the data must outlive the reading. A write after
  // this first copies the viewed bytes into the filer's own buffer.
  void setView(const void* data, size_t size);
  // Back to the start for reading; the status is cleared.
  void rewind();
  // Drops all bytes, rewinds and clears the status.
  void clear();
  OdUInt32 position() const {
    if (m_pPut) return static_cast<OdUInt32>(m_pPut - m_pOwn);
    if (m_pGet) return static_cast<OdUInt32>(m_pGet - m_pBase);
    return m_pos;
  }
  // Moves the read position (clamped to the end).
  void seek(OdUInt32 pos);
  OdUInt32 length() const { return m_pPut ? static_cast<OdUInt32>(m_pPut - m_pOwn) : m_len; }
  OdUInt32 bytesLeft() const { return length() - position(); }
  // Where the first error happened (the start of the value that could not be read or
  // written).
  OdUInt32 errorPosition() const { return m_errorPos; }
  // The first error in words, naming the field by its number among the values read or
  // written since the last rewind and its kind, e.g. "field 4 (a double at byte 40) is not a
  // finite number"; empty while the status is eOk.
  OdString errorText() const;

  FilerType filerType() const override { return m_type; }
  OdResult filerStatus() const override { return m_status; }
  void resetFilerStatus() override { m_status = eOk; }
  OdDbDatabase* database() const override;

 protected:
  // The values the windows did not take: the window's end reached, a value to refuse, or the
  // first value after a change of direction, a rewind or a hand-out of the bytes. Each works
  // on m_len and m_pos with the windows closed, and opens them again after the value. Final:
  // a value the windows take never reaches a virtual, so no subclass may expect to see them.
  bool doRdBool() final;
  OdInt8 doRdInt8() final;
  OdUInt8 doRdUInt8() final;
  OdInt16 doRdInt16() final;
  OdUInt16 doRdUInt16() final;
  OdInt32 doRdInt32() final;
  OdInt32 doRdLong() final;
  OdUInt32 doRdUInt32() final;
  OdInt64 doRdInt64() final;
  double doRdDouble() final;
  OdGePoint2d doRdPoint2d() final;
  OdGePoint3d doRdPoint3d() final;
  OdGeVector3d doRdVector3d() final;
  OdString doRdString() final;
  OdChar* doRdWideString() final;
  void doRdBytes(void* buffer, OdUInt32 nBytes) final;
  OdDbObjectId doRdSoftPointerId() final;
  OdDbObjectId doRdHardPointerId() final;
  OdDbObjectId doRdSoftOwnershipId() final;
  OdDbObjectId doRdHardOwnershipId() final;

  void doWrBool(bool value) final;
  void doWrInt8(OdInt8 value) final;
  void doWrUInt8(OdUInt8 value) final;
  void doWrInt16(OdInt16 value) final;
  void doWrUInt16(OdUInt16 value) final;
  void doWrInt32(OdInt32 value) final;
  void doWrUInt32(OdUInt32 value) final;
  void doWrInt64(OdInt64 value) final;
  void doWrDouble(double value) final;
  void doWrPoint2d(const OdGePoint2d& value) final;
  void doWrPoint3d(const OdGePoint3d& value) final;
  void doWrVector3d(const OdGeVector3d& value) final;
  void doWrString(const OdString& value) final;
  void doWrWideString(const OdChar* value) final;
  void doWrBytes(const void* buffer, OdUInt32 nBytes) final;
  void doWrSoftPointerId(const OdDbObjectId& id) final;
  void doWrHardPointerId(const OdDbObjectId& id) final;
  void doWrSoftOwnershipId(const OdDbObjectId& id) final;
  void doWrHardOwnershipId(const OdDbObjectId& id) final;

 private:
  // Folds what the windows did into m_len and m_pos, and closes them. Every slow path and
  // every change of the buffer or the position starts with it.
  void closeWindows() {
    if (m_pPut) {
      m_len = static_cast<OdUInt32>(m_pPut - m_pOwn);
      m_pos = m_len;
      m_pPut = m_pPutEnd = nullptr;
    }
    if (m_pGet) {
      m_pos = static_cast<OdUInt32>(m_pGet - m_pBase);
      m_pGet = m_pGetEnd = nullptr;
    }
  }
  // After a value read: the rest of the data becomes the read window while the status is
  // eOk (a failed filer reads nothing more until its status is reset).
  void openReadWindow() {
    if (m_status == eOk && m_pBase) {
      m_pGet = m_pBase + m_pos;
      m_pGetEnd = m_pBase + m_len;
    }
  }
  // After a value written: the room after the data becomes the write window, when there is
  // room and the position is at the end (a refused write leaves a read position elsewhere).
  void openWriteWindow() {
    if (m_roomEnd && m_pos == m_len) {
      m_pPut = m_pOwn + m_len;
      m_pPutEnd = m_pOwn + m_roomEnd;
    }
  }
  // Every value read or written counts as one field, so that an error can name it (the first
  // error keeps its own field, see fail); the windows count theirs in m_nValues.
  void startField(const char* kind) {
    ++m_nValues;
    m_fieldStart = m_pos;
    m_fieldKind = kind;
  }
  const OdUInt8* data() const { return m_pBase; }
  OdUInt32 dataLength() const { return m_len; }
  // Copies viewed bytes into the own buffer before a write changes it.
  void ownBytes();
  bool take(void* out, OdUInt32 n);
  void put(const void* in, OdUInt32 n);
  void putSlow(const void* in, OdUInt32 n);
  // The next n bytes at the end of the own buffer, for the caller to fill; null (and the
  // status set) when the buffer cannot hold them.
  OdUInt8* extend(OdUInt32 n) {
    if (OdUInt64(m_len) + n > m_roomEnd && !makeRoom(n)) return nullptr;
    OdUInt8* p = m_pOwn + m_len;
    m_len += n;
    m_pos = m_len;
    return p;
  }
  // Makes room for n more bytes and opens the whole room to extend (see m_roomEnd).
  bool makeRoom(OdUInt32 n);
  // Closes the windows, gives m_data its true length and closes the room, before the buffer
  // is handed out.
  void settle() {
    closeWindows();
    if (m_roomEnd || m_data.length() != m_len) settleBytes();
  }
  void settleBytes();
  // The start of the data read (the view, or the own buffer).
  void setBase() { m_pBase = m_pView ? m_pView : m_data.getPtr(); }
  void fail(OdResult code, const char* what = nullptr);
  // One double of a point's or vector's field, checked to be finite.
  double rawDouble();
  void rawDouble(double value);
  // N doubles of one field, taken or put in one piece when they are all there and finite.
  template <unsigned N>
  void takeDoubles(double* out);
  template <unsigned N>
  void putDoubles(const double* in);
  // Decodes a string's units into a sink: begin(count), then add(ch) per character, or
  // plain(units, count) at once for a text without U+0000 and surrogates.
  template <class Sink>
  bool decodeUtf16(Sink&& sink);
  OdDbObjectId readId();
  void writeId(const OdDbObjectId& id);
  // Decodes a string into out; false (status set) when the data is short or bad.
  bool readUtf16(std::wstring& out);
  OdChar* readWideString();
  void writeUtf16(const OdChar* value, size_t length);

  // While writing, m_data's length covers its whole room and only its first m_len bytes are
  // data; the bytes after them up to m_roomEnd may be written without a check, into m_pOwn,
  // which the filer alone holds (the write window is that room). Handing the bytes out
  // (bytes(), which a copy may then share) first settles the length and closes the room
  // (m_roomEnd 0), so a shared buffer is never written.
  //
  // While a window is open, the length and position it implies are the filer's: m_len and
  // m_pos are brought up to date by closeWindows.
  OdBinaryData m_data;
  OdUInt8* m_pOwn = nullptr;
  OdUInt32 m_roomEnd = 0;
  const OdUInt8* m_pBase = nullptr;  // the data read: the view or m_data's buffer
  OdUInt32 m_len = 0;                // its length
  OdUInt32 m_pos = 0;
  OdResult m_status = eOk;
  OdUInt32 m_errorPos = 0;
  const OdUInt8* m_pView = nullptr;  // bytes read in place (setView), or null
  OdUInt32 m_fieldStart = 0;         // where the value being read or written starts
  const char* m_fieldKind = "";      // e.g. "a double"
  OdUInt32 m_errorField = 0;         // the field of the first error
  const char* m_errorFieldKind = "";
  const char* m_errorWhat = "";  // what was wrong with it
  FilerType m_type = kFileFiler;
  bool m_createMissingIds = false;
  OdDbDatabase* m_pDb = nullptr;        // must outlive the filer's use of IDs
  std::vector<OdDbObjectId> m_written;  // IDs written, for resolving without a database
};

// ---------------------------------------------------------------------------------------------
// DXF filer: a sequence of (group code, value) items.
//
// Value kinds follow the standard group-code ranges (strings 0-9, 100-102, 300-309, 410-419,
// 999, 1000-1009; handles 5, 105, 320-369, 390-399, 480-481, 1005; doubles 10-59, 110-149,
// 210-239, 460-469, 1010-1059; 16-bit integers 60-79, 170-179, 270-289, 370-389, 400-409,
// 1060-1070; 32-bit integers 90-99, 420-429, 440-459, 1071; 64-bit 160-169; booleans 290-299).
class OdDbDxfFiler : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDxfFiler);

  virtual OdDbDatabase* database() const = 0;
  virtual OdResult filerStatus() const = 0;
  virtual void resetFilerStatus() = 0;
  // DXF version the filer writes or reads, as the header's version text ("AC1021").
  virtual OdString dxfVersion() const { return OD_T("AC1021"); }

  // Writing. A point written at code c also writes c + 10 and c + 20 for y and z.
  virtual void wrString(int groupCode, const OdString& value) = 0;
  virtual void wrSubclassMarker(const OdString& className) { wrString(100, className); }
  virtual void wrName(int groupCode, const OdString& value) { wrString(groupCode, value); }
  virtual void wrBool(int groupCode, bool value) = 0;
  virtual void wrInt8(int groupCode, OdInt8 value) = 0;
  virtual void wrInt16(int groupCode, OdInt16 value) = 0;
  virtual void wrUInt16(int groupCode, OdUInt16 value) = 0;
  virtual void wrInt32(int groupCode, OdInt32 value) = 0;
  virtual void wrUInt32(int groupCode, OdUInt32 value) = 0;
  virtual void wrInt64(int groupCode, OdInt64 value) = 0;
  // precision < 0: the shortest text that reads back as the same double.
  virtual void wrDouble(int groupCode, double value, int precision = -1) = 0;
  virtual void wrPoint2d(int groupCode, const OdGePoint2d& value, int precision = -1) = 0;
  virtual void wrPoint3d(int groupCode, const OdGePoint3d& value, int precision = -1) = 0;
  virtual void wrVector3d(int groupCode, const OdGeVector3d& value, int precision = -1) = 0;
  virtual void wrHandle(int groupCode, OdDbHandle handle) = 0;
  virtual void wrObjectId(int groupCode, const OdDbObjectId& id) = 0;
  virtual void wrSoftPointerId(int groupCode, const OdDbObjectId& id) { wrObjectId(groupCode, id); }
  virtual void wrHardPointerId(int groupCode, const OdDbObjectId& id) { wrObjectId(groupCode, id); }

  // Reading. nextItem() moves to the next item and returns its group code (-1 at the end of
  // the data or of the current object, see atEndOfObject); the rd... calls convert the value
  // of the current item. pushBackItem() makes the current item the next one again.
  virtual int nextItem() = 0;
  virtual void pushBackItem() = 0;
  virtual bool atEOF() = 0;
  // True when the next item starts another object (group 0) or the data has ended.
  virtual bool atEndOfObject() = 0;
  // Skips the current level's remaining data items (anything but group 100 or 0); if the next
  // item is the subclass marker className (group 100), consumes it and returns true, otherwise
  // leaves it and returns false.
  virtual bool atSubclassData(const OdString& className) = 0;
  virtual OdString rdString() = 0;
  virtual bool rdBool() = 0;
  virtual OdInt8 rdInt8() = 0;
  virtual OdInt16 rdInt16() = 0;
  virtual OdUInt16 rdUInt16() = 0;
  virtual OdInt32 rdInt32() = 0;
  virtual OdUInt32 rdUInt32() = 0;
  virtual OdInt64 rdInt64() = 0;
  virtual double rdDouble() = 0;
  // A point starting at the current item (code c): consumes c + 10 and c + 20 when they follow.
  virtual OdGePoint3d rdPoint3d() = 0;
  virtual OdGePoint2d rdPoint2d() = 0;
  virtual OdGeVector3d rdVector3d() = 0;
  virtual OdDbHandle rdHandle() = 0;
  virtual OdDbObjectId rdObjectId() = 0;
};
typedef OdSmartPtr<OdDbDxfFiler> OdDbDxfFilerPtr;

// The value kind of a group code.
enum OdDxfValueKind {
  kDxfString,
  kDxfHandle,
  kDxfDouble,
  kDxfInt16,
  kDxfInt32,
  kDxfInt64,
  kDxfBool,
  kDxfInt8
};
OdDxfValueKind odDxfValueKind(int groupCode);

class OdDbDxfTextWriter;
typedef OdSmartPtr<OdDbDxfTextWriter> OdDbDxfTextWriterPtr;

// Writes DXF text: each item is the group code right-aligned in three columns on one line and
// the value on the next, lines ending in CR LF, text in UTF-8. Control characters in values are
// written in caret form (^J for a line feed, "^ " for a caret).
class OdDbDxfTextWriter : public OdDbDxfFiler {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDxfTextWriter);
  OdDbDxfTextWriter();
  ~OdDbDxfTextWriter() override;
  static OdDbDxfTextWriterPtr createObject(OdDbDatabase* pDb);

  void setDatabase(OdDbDatabase* pDb) { m_pDb = pDb; }
  // The text written so far (UTF-8).
  const std::string& text() const { return m_text; }
  void clear() { m_text.clear(); }

  OdDbDatabase* database() const override { return m_pDb; }
  OdResult filerStatus() const override { return m_status; }
  void resetFilerStatus() override { m_status = eOk; }

  void wrString(int groupCode, const OdString& value) override;
  void wrBool(int groupCode, bool value) override;
  void wrInt8(int groupCode, OdInt8 value) override;
  void wrInt16(int groupCode, OdInt16 value) override;
  void wrUInt16(int groupCode, OdUInt16 value) override;
  void wrInt32(int groupCode, OdInt32 value) override;
  void wrUInt32(int groupCode, OdUInt32 value) override;
  void wrInt64(int groupCode, OdInt64 value) override;
  void wrDouble(int groupCode, double value, int precision = -1) override;
  void wrPoint2d(int groupCode, const OdGePoint2d& value, int precision = -1) override;
  void wrPoint3d(int groupCode, const OdGePoint3d& value, int precision = -1) override;
  void wrVector3d(int groupCode, const OdGeVector3d& value, int precision = -1) override;
  void wrHandle(int groupCode, OdDbHandle handle) override;
  void wrObjectId(int groupCode, const OdDbObjectId& id) override;

  // A writer reads nothing: each read sets the status to eNotApplicable.
  int nextItem() override;
  void pushBackItem() override;
  bool atEOF() override { return true; }
  bool atEndOfObject() override { return true; }
  bool atSubclassData(const OdString& className) override;
  OdString rdString() override;
  bool rdBool() override;
  OdInt8 rdInt8() override;
  OdInt16 rdInt16() override;
  OdUInt16 rdUInt16() override;
  OdInt32 rdInt32() override;
  OdUInt32 rdUInt32() override;
  OdInt64 rdInt64() override;
  double rdDouble() override;
  OdGePoint3d rdPoint3d() override;
  OdGePoint2d rdPoint2d() override;
  OdGeVector3d rdVector3d() override;
  OdDbHandle rdHandle() override;
  OdDbObjectId rdObjectId() override;

  // The proxy graphics of the entity being written (null for none): the entity's common data
  // gives them as group 92 (byte count) and 310 (hexadecimal chunks of 127 bytes).
  void setEntityGraphics(const OdBinaryData* pGraphics) { m_pGraphics = pGraphics; }
  const OdBinaryData* entityGraphics() const { return m_pGraphics; }
  // Writes bytes as 310 chunks, after their count under lengthCode.
  void wrBinaryChunks(int lengthCode, const OdBinaryData& data);

 private:
  void put(int groupCode, const std::string& value);
  void putDouble(int groupCode, double value, int precision);
  // x, y and z under groupCode, groupCode + 10 and groupCode + 20.
  void putXyz(int groupCode, double x, double y, double z, int precision);
  void notApplicable() {
    if (m_status == eOk) m_status = eNotApplicable;
  }

  std::string m_text;
  OdResult m_status = eOk;
  OdDbDatabase* m_pDb = nullptr;
  const OdBinaryData* m_pGraphics = nullptr;
};

class OdDbDxfTextReader;
typedef OdSmartPtr<OdDbDxfTextReader> OdDbDxfTextReaderPtr;

// Reads DXF text (LF or CR LF line ends, UTF-8, caret forms decoded).
//
// The reader can be limited to one object: after beginObject() nextItem() answers -1 at the
// next group 0, so that an object's dxfInFields cannot read into the next object.
class OdDbDxfTextReader : public OdDbDxfFiler {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDxfTextReader);
  OdDbDxfTextReader();
  ~OdDbDxfTextReader() override;
  static OdDbDxfTextReaderPtr createObject(OdDbDatabase* pDb);

  void setDatabase(OdDbDatabase* pDb) { m_pDb = pDb; }
  // Splits the text into items. eBadFileFormat when a group code is not a number or the last
  // value is missing; errorLine() then names the line (1-based). The reader keeps the text (a
  // copy, or the string moved in) and decodes a value when it is read.
  OdResult setText(const std::string& text);
  OdResult setText(std::string&& text);
  // The same over text that the caller keeps, unchanged, for as long as the reader reads it
  // (no copy is made).
  OdResult setTextView(const char* text, size_t size);
  // The same over the size bytes of an open file, which the reader then owns (and closes): it
  // is read in parts, and read again where a value is asked for, so that the text is never
  // held whole. eFileError when it cannot be read; a value that cannot be read again later (the
  // file was changed) throws OdError(eFileError).
  OdResult setTextFile(int fd, size_t size);
  int errorLine() const { return m_errorLine; }
  // Line (1-based) of the current item's group code; 0 before the first item.
  int currentLine() const;
  int currentGroupCode() const;
  // Raw text of the current item's value.
  OdString currentValue() const;
  // Limits reading to the object that starts at the next item (which is its group 0): that
  // item is consumed, and nextItem() answers -1 at the following group 0. endObject() lifts the
  // limit and moves to the next group 0.
  void beginObject();
  void endObject();
  size_t itemCount() const { return m_items.size(); }
  // Position of the next item, and a return to such a position (the object limit is lifted).
  // Why setText refused the text.
  const OdChar* errorWhat() const { return m_errorWhat; }
  size_t mark() const { return m_next; }
  void rewindTo(size_t mark);
  // Largest value of the handle groups (5, 105) anywhere in the text.
  OdDbHandle maxHandle() const;

  OdDbDatabase* database() const override { return m_pDb; }
  OdResult filerStatus() const override { return m_status; }
  void resetFilerStatus() override { m_status = eOk; }

  // A reader writes nothing: each write sets the status to eNotApplicable.
  void wrString(int groupCode, const OdString& value) override;
  void wrBool(int groupCode, bool value) override;
  void wrInt8(int groupCode, OdInt8 value) override;
  void wrInt16(int groupCode, OdInt16 value) override;
  void wrUInt16(int groupCode, OdUInt16 value) override;
  void wrInt32(int groupCode, OdInt32 value) override;
  void wrUInt32(int groupCode, OdUInt32 value) override;
  void wrInt64(int groupCode, OdInt64 value) override;
  void wrDouble(int groupCode, double value, int precision = -1) override;
  void wrPoint2d(int groupCode, const OdGePoint2d& value, int precision = -1) override;
  void wrPoint3d(int groupCode, const OdGePoint3d& value, int precision = -1) override;
  void wrVector3d(int groupCode, const OdGeVector3d& value, int precision = -1) override;
  void wrHandle(int groupCode, OdDbHandle handle) override;
  void wrObjectId(int groupCode, const OdDbObjectId& id) override;

  int nextItem() override;
  void pushBackItem() override;
  bool atEOF() override;
  bool atEndOfObject() override;
  bool atSubclassData(const OdString& className) override;
  OdString rdString() override;
  bool rdBool() override;
  OdInt8 rdInt8() override;
  OdInt16 rdInt16() override;
  OdUInt16 rdUInt16() override;
  OdInt32 rdInt32() override;
  OdUInt32 rdUInt32() override;
  OdInt64 rdInt64() override;
  double rdDouble() override;
  OdGePoint3d rdPoint3d() override;
  OdGePoint2d rdPoint2d() override;
  OdGeVector3d rdVector3d() override;
  OdDbHandle rdHandle() override;
  OdDbObjectId rdObjectId() override;

 private:
  // Where an item's raw value lies in the text (the line after its group code).
  struct Item {
    OdUInt32 at;
    OdUInt32 length;
    OdInt16 code;
  };
  // The items in blocks of a fixed size: the list of a file grows as the file is read, without
  // the copies of an array that doubles and the room it holds twice over at its peak.
  class ItemList {
   public:
    size_t size() const { return m_size; }
    const Item& operator[](size_t i) const { return m_blocks[i >> kShift][i & kMask]; }
    void push_back(const Item& item) {
      if ((m_size >> kShift) == m_blocks.size()) m_blocks.emplace_back(new Item[kBlock]);
      m_blocks[m_size >> kShift][m_size & kMask] = item;
      ++m_size;
    }
    // Gives back every block.
    void clear() {
      m_blocks = std::vector<std::unique_ptr<Item[]>>();
      m_size = 0;
    }

   private:
    static constexpr unsigned kShift = 13;  // blocks of 8192 items (96 KB)
    static constexpr size_t kBlock = size_t(1) << kShift, kMask = kBlock - 1;
    std::vector<std::unique_ptr<Item[]>> m_blocks;
    size_t m_size = 0;
  };
  template <class Lines>
  OdResult split(Lines& lines);
  void releaseText();
  // The raw value of an item (valid until the next call).
  const char* rawAt(const Item& item) const;
  static bool holdsZero(const char* raw, size_t size);
  OdString valueOf(const Item& item) const;
  // The value as a number's text: decoded, without surrounding white space.
  std::string numberTextOf(const Item& item) const;
  bool valueIs(const Item& item, const OdString& value) const;
  bool haveCurrent() const;
  bool limitReached(size_t index) const;
  // The current item's value without surrounding white space; false (and eBadDxfSequence)
  // when there is no current item.
  bool currentNumberText(std::string& text);
  long long rdInteger(long long lo, long long hi);
  void fail(OdResult code);
  void notApplicable() { fail(eNotApplicable); }

  const OdChar* m_errorWhat = OD_T("");
  std::string m_own;             // the text, unless the caller keeps it
  const char* m_text = nullptr;  // the text in memory, or null for a file
  int m_fd = -1;                 // the file, or -1
  size_t m_size = 0;
  mutable std::string m_window;  // the file's bytes from m_windowAt on
  mutable size_t m_windowAt = 0;
  ItemList m_items;
  size_t m_next = 0;     // index of the next item
  size_t m_current = 0;  // index + 1 of the current item (0: none)
  bool m_objectLimit = false;
  OdResult m_status = eOk;
  int m_errorLine = 0;
  OdDbDatabase* m_pDb = nullptr;
};
