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

typedef OdArray<OdUInt8, OdMemoryAllocator<OdUInt8> > OdBinaryData;

// ---------------------------------------------------------------------------------------------
// Binary filer.
class OdDbDwgFiler : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDwgFiler);

  enum FilerType { kFileFiler = 0, kCopyFiler = 1, kUndoFiler = 2, kIdFiler = 3 };

  virtual FilerType filerType() const { return kFileFiler; }
  virtual OdResult filerStatus() const = 0;
  virtual void resetFilerStatus() = 0;
  // The database whose object IDs the filer reads and writes (may be null).
  virtual OdDbDatabase* database() const = 0;

  virtual bool rdBool() = 0;
  virtual OdInt8 rdInt8() = 0;
  virtual OdUInt8 rdUInt8() = 0;
  virtual OdInt16 rdInt16() = 0;
  virtual OdUInt16 rdUInt16() = 0;
  virtual OdInt32 rdInt32() = 0;
  // The second signed 32-bit reader: same encoding as rdInt32.
  virtual OdInt32 rdLong() = 0;
  virtual OdUInt32 rdUInt32() = 0;
  virtual OdInt64 rdInt64() = 0;
  virtual double rdDouble() = 0;
  virtual OdGePoint2d rdPoint2d() = 0;
  virtual OdGePoint3d rdPoint3d() = 0;
  virtual OdGeVector3d rdVector3d() = 0;
  virtual OdString rdString() = 0;
  // A new zero-terminated buffer from odrxAlloc that the caller frees with odrxFree; null when
  // the read failed.
  virtual OdChar* rdWideString() = 0;
  // Reads exactly nBytes into buffer (zero-filled on failure).
  virtual void rdBytes(void* buffer, OdUInt32 nBytes) = 0;
  virtual OdDbObjectId rdSoftPointerId() = 0;
  virtual OdDbObjectId rdHardPointerId() = 0;
  virtual OdDbObjectId rdSoftOwnershipId() = 0;
  virtual OdDbObjectId rdHardOwnershipId() = 0;

  virtual void wrBool(bool value) = 0;
  virtual void wrInt8(OdInt8 value) = 0;
  virtual void wrUInt8(OdUInt8 value) = 0;
  virtual void wrInt16(OdInt16 value) = 0;
  virtual void wrUInt16(OdUInt16 value) = 0;
  virtual void wrInt32(OdInt32 value) = 0;
  virtual void wrUInt32(OdUInt32 value) = 0;
  virtual void wrInt64(OdInt64 value) = 0;
  virtual void wrDouble(double value) = 0;
  virtual void wrPoint2d(const OdGePoint2d& value) = 0;
  virtual void wrPoint3d(const OdGePoint3d& value) = 0;
  virtual void wrVector3d(const OdGeVector3d& value) = 0;
  virtual void wrString(const OdString& value) = 0;
  // A null text is written as the empty text.
  virtual void wrWideString(const OdChar* value) = 0;
  virtual void wrBytes(const void* buffer, OdUInt32 nBytes) = 0;
  virtual void wrSoftPointerId(const OdDbObjectId& id) = 0;
  virtual void wrHardPointerId(const OdDbObjectId& id) = 0;
  virtual void wrSoftOwnershipId(const OdDbObjectId& id) = 0;
  virtual void wrHardOwnershipId(const OdDbObjectId& id) = 0;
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
    settle();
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
  OdUInt32 position() const { return m_pos; }
  // Moves the read position (clamped to the end).
  void seek(OdUInt32 pos);
  OdUInt32 length() const { return dataLength(); }
  OdUInt32 bytesLeft() const { return dataLength() - m_pos; }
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

  bool rdBool() override;
  OdInt8 rdInt8() override;
  OdUInt8 rdUInt8() override;
  OdInt16 rdInt16() override;
  OdUInt16 rdUInt16() override;
  OdInt32 rdInt32() override;
  OdInt32 rdLong() override;
  OdUInt32 rdUInt32() override;
  OdInt64 rdInt64() override;
  double rdDouble() override;
  OdGePoint2d rdPoint2d() override;
  OdGePoint3d rdPoint3d() override;
  OdGeVector3d rdVector3d() override;
  OdString rdString() override;
  OdChar* rdWideString() override;
  void rdBytes(void* buffer, OdUInt32 nBytes) override;
  OdDbObjectId rdSoftPointerId() override;
  OdDbObjectId rdHardPointerId() override;
  OdDbObjectId rdSoftOwnershipId() override;
  OdDbObjectId rdHardOwnershipId() override;

  void wrBool(bool value) override;
  void wrInt8(OdInt8 value) override;
  void wrUInt8(OdUInt8 value) override;
  void wrInt16(OdInt16 value) override;
  void wrUInt16(OdUInt16 value) override;
  void wrInt32(OdInt32 value) override;
  void wrUInt32(OdUInt32 value) override;
  void wrInt64(OdInt64 value) override;
  void wrDouble(double value) override;
  void wrPoint2d(const OdGePoint2d& value) override;
  void wrPoint3d(const OdGePoint3d& value) override;
  void wrVector3d(const OdGeVector3d& value) override;
  void wrString(const OdString& value) override;
  void wrWideString(const OdChar* value) override;
  void wrBytes(const void* buffer, OdUInt32 nBytes) override;
  void wrSoftPointerId(const OdDbObjectId& id) override;
  void wrHardPointerId(const OdDbObjectId& id) override;
  void wrSoftOwnershipId(const OdDbObjectId& id) override;
  void wrHardOwnershipId(const OdDbObjectId& id) override;

 private:
  // Every value read or written counts as one field, so that an error can name it (the first
  // error keeps its own field, see fail). Inline: it runs once per value.
  void startField(const char* kind) {
    ++m_field;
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
  // Gives m_data its true length and closes the room, before the buffer is handed out.
  void settle() const {
    if (m_roomEnd || m_data.length() != m_len) settleBytes();
  }
  void settleBytes() const;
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
  void writeUtf16(const OdChar* value, size_t length);

  // While writing, m_data's length covers its whole room and only its first m_len bytes are
  // data; the bytes after them up to m_roomEnd may be written without a check, into m_pOwn,
  // which the filer alone holds. Handing the bytes out (bytes(), which a copy may then share)
  // first settles the length and closes the room (m_roomEnd 0), so a shared buffer is never
  // written.
  mutable OdBinaryData m_data;
  mutable OdUInt8* m_pOwn = nullptr;
  mutable OdUInt32 m_roomEnd = 0;
  const OdUInt8* m_pBase = nullptr;  // the data read: the view or m_data's buffer
  OdUInt32 m_len = 0;                // its length
  OdUInt32 m_pos = 0;
  OdResult m_status = eOk;
  OdUInt32 m_errorPos = 0;
  const OdUInt8* m_pView = nullptr;  // bytes read in place (setView), or null
  OdUInt32 m_field = 0;              // number of the value being read or written
  OdUInt32 m_fieldStart = 0;         // where it starts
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
  std::vector<Item> m_items;
  size_t m_next = 0;     // index of the next item
  size_t m_current = 0;  // index + 1 of the current item (0: none)
  bool m_objectLimit = false;
  OdResult m_status = eOk;
  int m_errorLine = 0;
  OdDbDatabase* m_pDb = nullptr;
};
