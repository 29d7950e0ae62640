// DXF text into the DXF filer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "DbDxfFiler.h"
#include "OdBinaryData.h"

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
