// DXF records: the text split into group items by the platform's DXF reader (which knows each
// item's line), walked record by record. A record is a group 0 with the groups up to the next
// group 0.
#pragma once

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
  size_t mark = 0;  // reader position of the record's group 0
  std::vector<Group> groups;
};

std::string narrow(const OdString& s);

// Reads the records of one file and the values of their groups. Every refusal is an OdError
// (eBadFileFormat) whose text names the source and the line at fault.
class RecordReader {
 public:
  explicit RecordReader(const OdString& source) : m_source(source) {}

  // Splits the text (which must live as long as the reader) into items.
  void open(const std::string& text);
  // The platform's reader under the records, for the objects that read themselves.
  OdDbDxfTextReader* items() const { return m_r.get(); }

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

 private:
  OdString m_source;
  OdDbDxfTextReaderPtr m_r;
  Record m_pending;
  bool m_hasPending = false;
  int m_lastLine = 0;
};

// Plane (object) coordinates of the arbitrary-axis convention -> world coordinates.
OdGePoint3d ocsToWorld(const OdGeVector3d& n, const OdGePoint3d& p);

}  // namespace vqdxf
