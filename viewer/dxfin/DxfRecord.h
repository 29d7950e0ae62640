// DXF records, read from a stream of bytes as they come: a record is a group 0 with the groups
// up to the next group 0. Only the record being read is held, never the file, so a file of any
// size is read in the memory of its largest record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "DbDxfTextReader.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdString.h"

namespace vqdxf {

struct Group {
  int code;
  int line;
  OdString value;
};

struct Record {
  std::string type;
  int line = 0;
  std::vector<Group> groups;
};

std::string narrow(const OdString& s);

// Where the bytes of a file come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into buf; 0 at the end. Throws OdError(eFileError) when reading fails.
  virtual size_t read(char* buf, size_t n) = 0;
};

// Bytes in memory that the caller keeps while they are read.
std::unique_ptr<ByteSource> memorySource(const char* bytes, size_t size);
// An open file descriptor, closed when the source goes; name is used in read errors.
std::unique_ptr<ByteSource> fileSource(int fd, const std::string& name);
// A stream (standard input, for one), read as it comes.
std::unique_ptr<ByteSource> streamSource(std::istream& in, const std::string& name);

// Bytes already taken from a source, then the rest of it.
std::unique_ptr<ByteSource> prependedSource(std::string head, std::unique_ptr<ByteSource> rest);

// The bounds of what one file may hold; a file past one is refused.
struct RecordBounds {
  size_t maxBytes = SIZE_MAX;  // of the whole file
  size_t maxItems = SIZE_MAX;  // group code / value pairs of the whole file
  size_t maxLineBytes = 0;     // of one line
  size_t maxRecordGroups = 0;  // groups of one record
};

// Reads the records of one file and the values of their groups. Every refusal is an OdError
// (eBadFileFormat) whose text names the source and the line at fault.
//
// Text: LF or CR LF line ends, a UTF-8 byte-order mark passed over, carets (^J, "^ ") decoded.
// Values that are not UTF-8 are read in the code page that $DWGCODEPAGE names (ANSI_1251, or
// ANSI_1252 for any other): files before 2007 are written in one.
class RecordReader {
 public:
  explicit RecordReader(const OdString& source) : m_source(source) {}

  // Starts reading the source; refuses it when it holds no DXF data.
  void open(std::unique_ptr<ByteSource> source, const RecordBounds& bounds);

  // The next record (comments passed over); false at the end of the text.
  bool read(Record& rec);
  // Makes rec the next record read again.
  void pushBack(const Record& rec) {
    m_pending = rec;
    m_hasPending = true;
  }
  // Reads up to the section's ENDSEC.
  void skipSection(const std::string& name);
  // Line of the last group read.
  int lastLine() const { return m_lastLine; }

  [[noreturn]] void bad(const std::string& what, int line) const;

  // The value of a group as a finite number, or as a whole number in [lo, hi].
  double number(const Group& g, const Record& r) const;
  long integer(const Group& g, const Record& r, long lo, long hi) const;
  // A point whose x is the group at i (code c): y and z are c + 10 and c + 20 when they follow;
  // i moves to the last group read.
  OdGePoint3d point(const Record& r, size_t& i) const;
  // The extrusion direction of an entity (210), the z axis when not given.
  OdGeVector3d normalOf(const Record& r) const;

  // The platform's DXF reader over one record alone, standing at its group 0 as for an
  // object's own reader (beginObject done), for the objects that read themselves.
  OdDbDxfTextReaderPtr readerFor(const Record& r, OdDbDatabase* pDb) const;

 private:
  // One line without its end: its bytes (valid until the next line is read).
  bool nextLine(const char*& bytes, size_t& length);
  // Reads more of the source behind what is left; false at its end.
  bool fill();
  // Whether nothing follows what has been taken.
  bool atEnd();
  // The next group code and value; false at the end of the text.
  bool nextItem(int& code, int& line, OdString& value);
  OdString decode(const char* bytes, size_t length);

  OdString m_source;
  std::unique_ptr<ByteSource> m_src;
  RecordBounds m_bounds;
  std::vector<char> m_buf;  // the bytes read and not yet taken, from m_pos to m_end
  size_t m_pos = 0, m_end = 0;
  bool m_eof = false;
  size_t m_bytesRead = 0;
  size_t m_items = 0;
  int m_line = 0;  // lines taken so far
  bool m_haveItem = false;
  int m_itemCode = 0, m_itemLine = 0;
  OdString m_itemValue;
  bool m_codePageNext = false;  // the last value was "$DWGCODEPAGE"
  bool m_cyrillic = false;
  enum class Text { kUnknown, kUtf8, kCodePage } m_text = Text::kUnknown;
  Record m_pending;
  bool m_hasPending = false;
  int m_lastLine = 0;
};

// Plane (object) coordinates of the arbitrary-axis convention -> world coordinates.
OdGePoint3d ocsToWorld(const OdGeVector3d& n, const OdGePoint3d& p);

}  // namespace vqdxf
