// The binary filer over a byte buffer.
#pragma once

#include <cstddef>
#include <vector>

#include "DbDwgFiler.h"
#include "OdBinaryData.h"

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
