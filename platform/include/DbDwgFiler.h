// The binary filer that objects write their drawing records to and read them from;
// OdDbDwgMemoryFiler (DbDwgMemoryFiler.h) is its concrete form over a byte buffer.
//
// Status: a filer's status starts at eOk and, once a read runs past the end or meets bad data,
// stays at the first error (eEndOfFile, eBadFileFormat, ...). Reads after that return zero
// values. No read ever allocates more than the remaining data can hold.
#pragma once

#include <cstddef>
#include <cstring>

#include "DbObjectId.h"
#include "Ge/GePoint2d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "RxObject.h"
#include "SmartPtr.h"

class OdDbDatabase;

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
