// DXF import: sections, tables, blocks and the conversion of each entity type.
//
// The text is split into group items by the platform's DXF reader (which knows each item's
// line), then walked record by record: a record is a group 0 with the groups up to the next
// group 0. Each entity record becomes one platform entity; POLYLINE takes its VERTEX records
// along, INSERT its ATTRIB records. Block definitions are moved so that their base point is
// the block's origin, which is where the platform's block references place them.
#include "VqDxfImport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "DbArc.h"
#include "DbBlockReference.h"
#include "DbBlockTableRecord.h"
#include "DbCircle.h"
#include "DbEllipse.h"
#include "DbEntity.h"
#include "DbFiler.h"
#include "DbHatch.h"
#include "DbLayerTableRecord.h"
#include "DbLine.h"
#include "DbMText.h"
#include "DbPoint.h"
#include "DbPolyline.h"
#include "DbProxyEntity.h"
#include "DbSolid.h"
#include "DbSpline.h"
#include "DbText.h"
#include "DbTrace.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiSvg.h"
#include "OdError.h"
#include "OdFont.h"
#include "RxObject.h"

namespace {

// Shared by the circle, ellipse, text and hatch code. Multiplying by kDeg turns the file's degrees
// into radians, so 90 becomes about 1.5708.
const double kPi = 3.14159265358979323846;
const double kDeg = kPi / 180.0;

// ---- text encoding ------------------------------------------------------------------------

// Characters 0x80..0xFF of the two Windows code pages DXF files before 2007 are written in.
const unsigned short kCp1252[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};
// Like the table above, this is indexed by the byte minus 0x80, so it needs exactly 128 entries.
// An entry of 0xFFFD marks a byte the code page leaves undefined.
const unsigned short kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Decides whether toUtf8 leaves the bytes as they are. It checks lead bytes and the count and form
// of the continuation bytes, but not overlong forms or surrogates. Pure ASCII passes, so such a
// file needs no code page.
bool isValidUtf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the number of bytes that follow: 0xC3 >> 5 is 6, so one;
    // 0xE2 >> 4 is 14, so two; 0xF0 >> 3 is 30, so three. A byte such as 0x80, which cannot lead,
    // gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Refuses a sequence cut off by the end of the text. With n = 5 and i = 4 a two-byte lead
    // gives 5 >= 5 and fails. A single byte adds 1 to the right side, so the last ASCII character
    // still passes.
    if (extra < 0 || i + static_cast<size_t>(extra) >= n + (extra == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) >> 6) != 2) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// Writes one to three bytes, which is enough for code points up to 0xFFFF; the callers' table
// entries are 16-bit and stay within that. For example 0x416 becomes 0xD0 0x96: 0x416 >> 6 is
// 0x10, and the low six bits are 0x16.
void putUtf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Text of files before 2007 is in the code page the header names; later files are UTF-8.
std::string toUtf8(const std::string& bytes) {
  // Validity is tested before the header is looked at, so a file whose bytes already form UTF-8 is
  // not converted a second time, whatever code page it names.
  if (isValidUtf8(bytes)) return bytes;
  // The search runs over the raw bytes because the header must be understood before the text can
  // be split into items. From 12 characters on, the length of the variable's name, blanks, line
  // ends and the digit 3 of the group code are passed over to reach the value.
  const size_t at = bytes.find("$DWGCODEPAGE");
  const bool cyrillic =
      at != std::string::npos &&
      bytes.compare(bytes.find_first_not_of(" \r\n3", at + 12), 9, "ANSI_1251") == 0;
  const unsigned short* table = cyrillic ? kCp1251 : kCp1252;
  std::string out;
  // High bytes grow to two or three bytes each, so an eighth is added up front to save
  // reallocations. It is an estimate, and the string still grows when it does not suffice.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char c : bytes) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      putUtf8(out, table[c - 0x80]);
  }
  return out;
}

// Replaces the \U+XXXX escapes and the %%d, %%p, %%c, %%% codes of single-line text.
OdString decodeTextCodes(const OdString& in) {
  // Works on wide characters in one pass from left to right, and what a code yields is not scanned
  // again. makeText is the caller; the contents of MTEXT go to the platform without this step.
  std::wstring s(in.c_str()), out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
      const wchar_t k = static_cast<wchar_t>(std::towlower(s[i + 2]));
      // The codes %%u and %%o switch underline and overline. They map to an empty string, so they
      // vanish from the text. A null rep means an unknown code, which is copied as it stands.
      const wchar_t* rep = k == 'd'                 ? L"\x00B0"
                           : k == 'p'               ? L"\x00B1"
                           : k == 'c'               ? L"\x2300"
                           : k == '%'               ? L"%"
                           : (k == 'u' || k == 'o') ? L""
                                                    : nullptr;
      if (rep) {
        out += rep;
        // Together with the loop's own ++i this passes the three characters of the code: "45%%d"
        // keeps "45" and then gains the degree sign.
        i += 2;
        continue;
      }
    }
    if (s[i] == '\\' && i + 6 < s.size() && s[i + 1] == 'U' && s[i + 2] == '+') {
      const std::wstring hex = s.substr(i + 3, 4);
      wchar_t* end = nullptr;
      const long v = std::wcstol(hex.c_str(), &end, 16);
      // The escape counts only if wcstol consumed the whole of the four characters. Otherwise the
      // backslash is copied like an ordinary character, and the rest follows in later turns.
      if (end && *end == 0 && hex.size() == 4) {
        out += static_cast<wchar_t>(v);
        // Six here and one from the loop make the seven characters of an escape such as \U+00B0.
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return OdString(out.c_str());
}

std::string narrow(const OdString& s) {
  return s.toUtf8();
}

// ---- records --------------------------------------------------------------------------------

struct Group {
  int code;
  int line;
  OdString value;
};

// The unit that the section readers and the make methods work on. Its groups hold neither the
// opening group 0 nor comments (999). Values stay text until number or integer converts them, so
// an entity type that is not converted is not checked for bad numbers.
struct Record {
  std::string type;
  int line = 0;
  // makeCustom rewinds the reader to this place to have the record read a second time by the
  // object itself.
  size_t mark = 0;  // reader position of the record's group 0
  std::vector<Group> groups;
};

// Holds the state of a single import. run pulls records from the reader, and each section method
// takes records up to its ENDSEC. Problems take two ways: bad ends the whole import with an
// exception, while skip counts one entity that is left out and lets the reading go on.
class Importer {
 public:
  Importer(const OdString& source, VqDxfImportReport& report, const VqDxfLimits& limits)
      : m_source(source), m_report(report), m_limits(limits) {}
  OdDbDatabasePtr run(const std::string& bytes);

 private:
  // The message starts with the source name, and a line of 0 means the problem has no place in the
  // file, so the position is left out. As it does not return, callers need no value after it.
  [[noreturn]] void bad(const std::string& what, int line) const {
    const std::string text = narrow(m_source) + ": not a readable DXF file: " + what +
                             (line > 0 ? " (line " + std::to_string(line) + ")" : "");
    throw OdError(eBadFileFormat, OdString::fromUtf8(text));
  }

  // Reading records.
  bool readRecord(Record& rec);
  // There is room for one record. That is enough because readEntity hands back at most one, and
  // the next readRecord returns it before it touches the reader.
  void pushBack(Record& rec) {
    m_pending = rec;
    m_hasPending = true;
  }
  void skipSection(const std::string& name);

  // Values.
  double number(const Group& g, const Record& r) const;
  long integer(const Group& g, const Record& r, long lo, long hi) const;
  OdGePoint3d point(const Record& r, size_t& i) const;
  OdGeVector3d normalOf(const Record& r) const;

  // Sections.
  void readHeader();
  void readClasses();
  void readTables();
  void readLayer(const Record& r);
  void readBlocks();
  void readEntities();
  // Converts one entity record (and the records that belong to it) into the block.
  void readEntity(Record& rec, const OdDbObjectId& blockId, const OdGeVector3d& shift);

  // Entities.
  OdDbObjectId layerFor(const OdString& name);
  OdDbObjectId blockFor(const OdString& name);
  bool common(const Record& r, OdDbEntity* pEnt, bool& paperSpace);
  OdDbEntityPtr makeLine(const Record& r);
  OdDbEntityPtr makePoint(const Record& r);
  OdDbEntityPtr makeCircle(const Record& r, bool arc);
  OdDbEntityPtr makeEllipse(const Record& r);
  OdDbEntityPtr makeLwPolyline(const Record& r);
  OdDbEntityPtr makePolyline(const Record& r, const std::vector<Record>& vertices);
  OdDbEntityPtr makeSolid(const Record& r, bool trace);
  OdDbEntityPtr makeText(const Record& r, bool attribute);
  OdDbEntityPtr makeMText(const Record& r);
  OdDbEntityPtr makeSpline(const Record& r);
  OdDbEntityPtr makeHatch(const Record& r);
  OdDbEntityPtr makeInsert(const Record& r);
  OdDbEntityPtr makeCustom(const Record& r);

  // Counts under the text given, so that text is both the key and what skippedLine shows. Keep the
  // wording stable: two spellings of one reason would give two entries.
  void skip(const std::string& what) { ++m_report.skipped[what]; }
  // Equal texts are reported once. A text that contains a line number or a name therefore appears
  // once for each such line or name.
  void warnOnce(const std::string& text) {
    if (m_warned.insert(text).second) m_report.warnings.push_back(text);
  }

  // Names the file or other origin in error messages; nothing is opened through it.
  OdString m_source;
  VqDxfImportReport& m_report;
  VqDxfLimits m_limits;
  // Reads in place from the text that run holds as a local, so the reader must not be used after
  // run has returned.
  OdDbDxfTextReaderPtr m_r;
  OdDbDatabasePtr m_pDb;
  Record m_pending;
  bool m_hasPending = false;
  // The line of the last item read. Where the file ends too early there is no record to point at,
  // so the messages for that case use this.
  int m_lastLine = 0;
  // What one CLASS record tells about a custom type. makeCustom looks up the registered class by
  // className and copies the rest into the proxy's class data. isEntity starts as true for records
  // that have no group 281.
  struct ClassInfo {
    OdString className, appName;
    OdInt32 proxyFlags = 0;
    bool isEntity = true;
  };
  std::map<std::string, ClassInfo> m_classes;     // by DXF name
  // Maps the name as the file spells it, in capitals, to the layer actually made, whose name may
  // differ after usableLayerName. The first entry for a key stays: a LAYER record read after an
  // entity has already used that name finds the key taken and changes nothing.
  std::map<std::wstring, OdDbObjectId> m_layers;  // by upper-case DXF name
  std::set<std::string> m_warned;
  // The blocks whose definition has been read. Asking the database would not do, since an INSERT
  // can make an empty block through blockFor before the definition comes.
  std::set<std::wstring> m_definedBlocks;
};

// Returns false only when the reader runs out of items. An item other than group 0 at the start of
// a record ends the import, because the records could no longer be told apart.
bool Importer::readRecord(Record& rec) {
  if (m_hasPending) {
    rec = m_pending;
    m_hasPending = false;
    return true;
  }
  OdDbDxfTextReader* r = m_r.get();
  int code;
  // Comments (999) stand anywhere and are passed over.
  do {
    // Taken again for each comment passed, so the mark ends up directly before the group 0 itself
    // and not before the comments that precede it.
    rec.mark = r->mark();
    code = r->nextItem();
  } while (code == 999);
  if (code < 0) return false;
  rec.line = r->currentLine();
  m_lastLine = rec.line;
  if (code != 0)
    bad("group " + std::to_string(code) + " where a new object (group 0) belongs", rec.line);
  rec.type = narrow(r->currentValue());
  // A value of nothing but blanks gives npos here, and erase(0, npos) then empties the string. In
  // the next line npos + 1 wraps to 0, which is harmless on an empty string.
  rec.type.erase(0, rec.type.find_first_not_of(" \t"));
  rec.type.erase(rec.type.find_last_not_of(" \t") + 1);
  rec.groups.clear();
  while (!r->atEndOfObject()) {
    // The comment has been consumed by nextItem at this point, so going on with the loop is enough
    // to drop it.
    if (r->nextItem() == 999) continue;
    rec.groups.push_back(Group{r->currentGroupCode(), r->currentLine(), r->currentValue()});
    m_lastLine = r->currentLine();
  }
  return true;
}

// The records are still split and read, so a missing ENDSEC or a stray group is noticed in
// sections that are not imported too.
void Importer::skipSection(const std::string& name) {
  Record rec;
  while (readRecord(rec))
    if (rec.type == "ENDSEC") return;
  bad("the file ends inside the " + name + " section", m_lastLine);
}

// Converts strictly: apart from blanks around it, the whole value must be one finite number.
// Anything else stops the import through bad, which spares the make methods any test for NaN or
// infinity.
double Importer::number(const Group& g, const Record& r) const {
  std::string t = narrow(g.value);
  t.erase(0, t.find_first_not_of(" \t"));
  t.erase(t.find_last_not_of(" \t") + 1);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // The test for an empty text is needed because strtod then leaves end at the terminator, which
  // would look like success. ERANGE catches values like 1e999, and isfinite catches the words
  // "inf" and "nan" that strtod accepts.
  if (t.empty() || !end || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    bad("group " + std::to_string(g.code) + " of " + r.type + " is not a number (\"" + t + "\")",
        g.line);
  return v;
}

// The limits lo and hi are inclusive, and a value outside them ends the import instead of being
// clamped. Callers rely on this when they narrow the result to int or OdInt32 afterwards.
long Importer::integer(const Group& g, const Record& r, long lo, long hi) const {
  std::string t = narrow(g.value);
  t.erase(0, t.find_first_not_of(" \t"));
  t.erase(t.find_last_not_of(" \t") + 1);
  char* end = nullptr;
  errno = 0;
  // Reads as long long because long has 32 bits on some platforms. The range test then runs on the
  // full value before it is narrowed.
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (t.empty() || !end || *end != '\0' || errno == ERANGE)
    bad("group " + std::to_string(g.code) + " of " + r.type + " is not a whole number (\"" + t +
            "\")",
        g.line);
  if (v < lo || v > hi)
    bad("group " + std::to_string(g.code) + " of " + r.type + " is out of range (" + t + ")",
        g.line);
  return static_cast<long>(v);
}

// A point whose x is the group at i (code c): y and z are c + 10 and c + 20 when they follow.
OdGePoint3d Importer::point(const Record& r, size_t& i) const {
  // Leaves i on the last group it used, so the caller's ++i goes on behind the point. With groups
  // 10, 20, 30 at 4, 5, 6 it returns with i = 6. Without the y group directly behind x, both y and
  // z stay 0.
  const int c = r.groups[i].code;
  OdGePoint3d p(number(r.groups[i], r), 0, 0);
  if (i + 1 < r.groups.size() && r.groups[i + 1].code == c + 10) {
    p.y = number(r.groups[++i], r);
    if (i + 1 < r.groups.size() && r.groups[i + 1].code == c + 20) p.z = number(r.groups[++i], r);
  }
  return p;
}

// ---- the file ---------------------------------------------------------------------------------

OdDbDatabasePtr Importer::run(const std::string& bytes) {
  // The cheap limits come first: size, then binary format, then number of lines. They run before
  // the text is converted and the reader is built, both of which take memory in proportion to the
  // file.
  if (bytes.size() > m_limits.maxBytes)
    bad("the file has " + std::to_string(bytes.size()) + " bytes, more than the " +
            std::to_string(m_limits.maxBytes) + " this viewer reads",
        0);
  if (bytes.compare(0, 18, "AutoCAD Binary DXF") == 0)
    bad("it is binary DXF, which this viewer does not read (save it as ASCII DXF)", 1);
  const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  // An item is two lines, the group code and its value, so 1000 line ends stand for 500 items.
  // This is a quick estimate made before any item exists.
  if (lines / 2 > m_limits.maxItems)
    bad("it has more than " + std::to_string(m_limits.maxItems) + " items", 0);
  const std::string text = toUtf8(bytes);

  m_r = OdDbDxfTextReader::createObject(nullptr);
  // text lives until the import ends: the reader works on it in place.
  if (m_r->setTextView(text.data(), text.size()) != eOk)
    bad("a group code is not a number or its value is missing", m_r->errorLine());
  if (m_r->itemCount() == 0) bad("it holds no DXF data", 1);
  m_pDb = OdDbDatabase::createObject();
  // The reader is tied to the database for the time of the import, for objects that read
  // themselves from it in makeCustom, and is untied again before run returns.
  m_r->setDatabase(m_pDb.get());
  // Layer 0 exists in a new database, so it is entered in advance. readLayer then finds the key
  // taken and leaves that layer's own colour and flags unchanged.
  m_layers[L"0"] = m_pDb->getLayerZeroId();

  Record rec;
  bool sawEof = false;
  while (readRecord(rec)) {
    if (rec.type == "EOF") {
      sawEof = true;
      break;
    }
    // A second ENDSEC after a section (some writers close the header twice) is passed over.
    if (rec.type == "ENDSEC") continue;
    if (rec.type != "SECTION") bad("expected a SECTION, found \"" + rec.type + "\"", rec.line);
    std::string name;
    for (const Group& g : rec.groups)
      if (g.code == 2) name = narrow(g.value);
    if (name.empty()) bad("a SECTION without a name", rec.line);
    if (name == "HEADER")
      readHeader();
    else if (name == "CLASSES")
      readClasses();
    else if (name == "TABLES")
      readTables();
    else if (name == "BLOCKS")
      readBlocks();
    else if (name == "ENTITIES")
      readEntities();
    else
      skipSection(name);
  }
  // A missing EOF marker is an error even if all sections were complete, so a truncated file gives
  // no partial drawing.
  if (!sawEof) bad("the file ends before its EOF marker (is it cut short?)", m_lastLine);
  m_r->setDatabase(nullptr);
  return m_pDb;
}

void Importer::readHeader() {
  // Nothing of the header changes what is imported; its variables are checked as items only.
  skipSection("HEADER");
}

// Fills m_classes, which readEntity asks about types it has no maker for. A custom entity is
// therefore recognised only if this section comes before the one that holds the entity.
void Importer::readClasses() {
  Record rec;
  while (readRecord(rec)) {
    if (rec.type == "ENDSEC") return;
    if (rec.type != "CLASS") continue;
    std::string dxfName;
    ClassInfo info;
    for (const Group& g : rec.groups) {
      if (g.code == 1) dxfName = narrow(g.value);
      if (g.code == 2) info.className = g.value;
      if (g.code == 3) info.appName = g.value;
      if (g.code == 90)
        info.proxyFlags = static_cast<OdInt32>(integer(g, rec, INT32_MIN, INT32_MAX));
      if (g.code == 281) info.isEntity = integer(g, rec, -32768, 32767) != 0;
    }
    // A class without a DXF name could not be found, and one without a class name could not be
    // created, so both are left out. A repeated DXF name replaces the earlier entry.
    if (!dxfName.empty() && !info.className.isEmpty()) m_classes[dxfName] = info;
  }
  bad("the file ends inside the CLASSES section", m_lastLine);
}

void Importer::readTables() {
  Record rec;
  while (readRecord(rec)) {
    if (rec.type == "ENDSEC") return;
    // Other tables and the TABLE and ENDTAB records around the entries are read and dropped. Every
    // LAYER record in the section is taken, without tracking which table is open.
    if (rec.type == "LAYER") readLayer(rec);
  }
  bad("the file ends inside the TABLES section", m_lastLine);
}

OdString upper(const OdString& s) {
  OdString u = s;
  u.makeUpper();
  return u;
}

// Characters the platform does not take in layer names become '_'.
OdString usableLayerName(const OdString& name) {
  std::wstring s(name.c_str());
  for (wchar_t& c : s)
    if (std::wcschr(L"<>/\\\":;?*|,=`", c) || c < 0x20) c = L'_';
  return OdString(s.c_str());
}

// Layer names are compared without regard to case, and the first record of a name is the one that
// counts. A record without a name is dropped silently.
void Importer::readLayer(const Record& r) {
  OdString name;
  long color = 7, flags = 0;
  for (const Group& g : r.groups) {
    if (g.code == 2) name = g.value;
    if (g.code == 62) color = integer(g, r, -32768, 32767);
    if (g.code == 70) flags = integer(g, r, -32768, 32767);
  }
  name.trimRight();
  if (name.isEmpty()) return;
  const std::wstring key(upper(name).c_str());
  if (m_layers.count(key)) return;
  OdString usable = usableLayerName(name);
  if (usable != name)
    warnOnce("layer \"" + narrow(name) + "\" is named \"" + narrow(usable) +
             "\" (the platform takes no <>/\\\":;?*|,=` in layer names)");
  // The sign of group 62 is the on/off switch and its size is the colour: -3 means colour 3 with
  // the layer off. Anything outside 1 to 255 becomes 7.
  const long index = std::labs(color);
  const OdDbObjectId id = m_pDb->addLayer(usable, index >= 1 && index <= 255 ? OdUInt16(index) : 7);
  // Nothing is stored in m_layers here, so layerFor will try the name once more when an entity
  // uses it and then fall back to layer 0.
  if (id.isNull()) return;
  m_layers[key] = id;
  OdDbObjectPtr pObj = id.openObject(OdDb::kForWrite);
  OdDbLayerTableRecordPtr pLayer = OdDbLayerTableRecord::cast(pObj.get());
  if (pLayer.isNull()) return;
  pLayer->setIsOff(color < 0);
  // Bit 1 of group 70 is frozen and bit 4 is locked. With flags of 5 both are set.
  pLayer->setIsFrozen((flags & 1) != 0);
  pLayer->setIsLocked((flags & 4) != 0);
}

// Gives a usable layer id for any name: an empty one means layer 0, a known one its layer, and an
// unknown one a new layer.
OdDbObjectId Importer::layerFor(const OdString& nameIn) {
  OdString name = nameIn;
  name.trimRight();
  if (name.isEmpty()) return m_pDb->getLayerZeroId();
  const std::wstring key(upper(name).c_str());
  auto it = m_layers.find(key);
  if (it != m_layers.end()) return it->second;
  // A layer the table does not list: made with the default colour.
  OdDbObjectId id = m_pDb->addLayer(usableLayerName(name), 7);
  // The fallback to layer 0 is stored under the key as well, so a name the platform refuses is
  // tried once here and not again for each entity.
  if (id.isNull()) id = m_pDb->getLayerZeroId();
  m_layers[key] = id;
  return id;
}

// Finds the block or makes an empty one. This lets an INSERT refer to a block that is defined
// later in the file: readBlocks asks for the same name and fills the block already made. The
// result can still be null if the name is refused.
OdDbObjectId Importer::blockFor(const OdString& name) {
  OdDbObjectId id = m_pDb->getBlockId(name);
  if (id.isNull()) id = m_pDb->addBlock(name);
  return id;
}

void Importer::readBlocks() {
  Record rec;
  while (readRecord(rec)) {
    if (rec.type == "ENDSEC") return;
    if (rec.type != "BLOCK") continue;
    OdString name;
    OdGePoint3d base;
    for (size_t i = 0; i < rec.groups.size(); ++i) {
      const Group& g = rec.groups[i];
      if (g.code == 2) name = g.value;
      if (g.code == 10) base = point(rec, i);
    }
    const std::wstring key(upper(name).c_str());
    OdDbObjectId blockId;
    // The definitions of model and paper space stand for the drawing's own spaces, which have no
    // base point to correct. For these two the flag is cleared and the shift stays zero.
    bool inBlock = true;
    if (key == L"*MODEL_SPACE" || key == L"$MODEL_SPACE") {
      blockId = m_pDb->getModelSpaceId();
      inBlock = false;
    } else if (key == L"*PAPER_SPACE" || key == L"$PAPER_SPACE") {
      blockId = m_pDb->getPaperSpaceId();
      inBlock = false;
    } else if (!name.isEmpty() && m_definedBlocks.insert(key).second) {
      blockId = blockFor(name);
    } else if (!name.isEmpty()) {
      warnOnce("block \"" + narrow(name) + "\" is defined more than once (line " +
               std::to_string(rec.line) + "); the first definition is kept");
    }
    // Moves the base point to the origin. With a base of (10, 5, 0) the shift is (-10, -5, 0), and
    // a point at (12, 5, 0) ends at (2, 0, 0).
    const OdGeVector3d shift = inBlock ? OdGePoint3d::kOrigin - base : OdGeVector3d();
    for (;;) {
      if (!readRecord(rec)) bad("the file ends inside a BLOCK", m_lastLine);
      if (rec.type == "ENDBLK") break;
      if (rec.type == "ENDSEC" || rec.type == "BLOCK") bad("a BLOCK without ENDBLK", rec.line);
      // The records must be read even if there is no block to put them in, because the loop has to
      // reach ENDBLK. They are counted as skipped one by one.
      if (blockId.isNull()) {
        skip(rec.type + " (in a block without a name)");
        continue;
      }
      readEntity(rec, blockId, shift);
    }
  }
  bad("the file ends inside the BLOCKS section", m_lastLine);
}

void Importer::readEntities() {
  Record rec;
  while (readRecord(rec)) {
    if (rec.type == "ENDSEC") return;
    // A null block id tells readEntity to choose model or paper space from the entity's own group
    // 67, and the zero vector leaves the entity where it is.
    readEntity(rec, OdDbObjectId(), OdGeVector3d());
  }
  bad("the file ends inside the ENTITIES section", m_lastLine);
}

void Importer::readEntity(Record& rec, const OdDbObjectId& blockIdIn, const OdGeVector3d& shift) {
  const std::string type = rec.type;
  // Collected before the entity is made, so the following records are consumed even if the entity
  // itself is then skipped. Otherwise they would turn up as stray entities of their own.
  std::vector<Record> followers;
  // Records that belong to this one: VERTEX after POLYLINE, ATTRIB after INSERT, up to SEQEND.
  const bool sequence =
      type == "POLYLINE" ||
      (type == "INSERT" && std::any_of(rec.groups.begin(), rec.groups.end(), [&](const Group& g) {
         // An INSERT has attributes only if its group 66 is not 0. Without that flag the next
         // record is treated as a separate entity.
         return g.code == 66 && number(g, rec) != 0;
       }));
  if (sequence) {
    Record next;
    for (;;) {
      if (!readRecord(next)) bad("the file ends inside a " + type, m_lastLine);
      if (next.type == "SEQEND") break;
      if (next.type != "VERTEX" && next.type != "ATTRIB") {
        // A sequence without its end: the next object starts here.
        pushBack(next);
        break;
      }
      if (type == "POLYLINE" &&
          followers.size() >= static_cast<size_t>(m_limits.maxPolylineVertices))
        bad("a POLYLINE with more than " + std::to_string(m_limits.maxPolylineVertices) +
                " vertices",
            next.line);
      followers.push_back(next);
    }
  }

  OdDbEntityPtr pEnt;
  if (type == "LINE")
    pEnt = makeLine(rec);
  else if (type == "POINT")
    pEnt = makePoint(rec);
  else if (type == "CIRCLE")
    pEnt = makeCircle(rec, false);
  else if (type == "ARC")
    pEnt = makeCircle(rec, true);
  else if (type == "ELLIPSE")
    pEnt = makeEllipse(rec);
  else if (type == "LWPOLYLINE")
    pEnt = makeLwPolyline(rec);
  else if (type == "POLYLINE")
    pEnt = makePolyline(rec, followers);
  else if (type == "SOLID")
    pEnt = makeSolid(rec, false);
  else if (type == "TRACE")
    pEnt = makeSolid(rec, true);
  else if (type == "TEXT")
    pEnt = makeText(rec, false);
  else if (type == "MTEXT")
    pEnt = makeMText(rec);
  else if (type == "SPLINE")
    pEnt = makeSpline(rec);
  else if (type == "HATCH")
    pEnt = makeHatch(rec);
  else if (type == "INSERT")
    pEnt = makeInsert(rec);
  else if (m_classes.count(type))
    pEnt = makeCustom(rec);
  else {
    skip(type);
    return;
  }
  if (pEnt.isNull()) return;  // counted as skipped by the maker

  bool paper = false;
  // Layer and colours are set before the entity is added to the database. An invisible entity is
  // dropped here and counted with its own remark.
  if (!common(rec, pEnt.get(), paper)) {
    skip(type + " (invisible)");
    return;
  }
  // Inside a block the move comes after the maker has set all geometry in world coordinates, so
  // one translation serves every type.
  if (!shift.isZeroLength() && pEnt->transformBy(OdGeMatrix3d::translation(shift)) != eOk) {
    skip(type + " (cannot be moved to its block's base point)");
    return;
  }
  const OdDbObjectId blockId = !blockIdIn.isNull()
                                   ? blockIdIn
                                   : (paper ? m_pDb->getPaperSpaceId() : m_pDb->getModelSpaceId());
  // Counted as imported only after the database has accepted the entity. An INSERT that fails
  // here, or earlier, takes its attributes with it, because the loop below is then not reached.
  if (m_pDb->addEntity(pEnt, blockId).isNull()) {
    skip(type + " (cannot be added)");
    return;
  }
  ++m_report.imported[type];

  // The attributes of an insert: texts beside it, in the same block.
  for (Record& a : followers) {
    // Stray VERTEX records behind an INSERT, or ATTRIB records behind a POLYLINE, were collected
    // above and are passed over here.
    if (a.type != "ATTRIB" || type != "INSERT") continue;
    OdDbEntityPtr pText = makeText(a, true);
    if (pText.isNull()) continue;
    bool attrPaper = false;
    if (!common(a, pText.get(), attrPaper)) {
      skip("ATTRIB (invisible)");
      continue;
    }
    if (!shift.isZeroLength()) pText->transformBy(OdGeMatrix3d::translation(shift));
    // Attributes go into the block of their insert; the paper space flag of their own record is
    // read but not used for that.
    if (!m_pDb->addEntity(pText, blockId).isNull()) ++m_report.imported["ATTRIB"];
  }
}

// Layer, colour, true colour and space of any entity; false for an invisible one.
bool Importer::common(const Record& r, OdDbEntity* pEnt, bool& paperSpace) {
  bool haveIndex = false, haveTrue = false;
  OdUInt32 rgb = 0;
  for (const Group& g : r.groups) {
    switch (g.code) {
      case 8:
        pEnt->setLayer(layerFor(g.value));
        break;
      case 62: {
        const long c = std::labs(integer(g, r, -32768, 32767));
        // 0 (by block) and 256 (by layer) are valid here as well as 1 to 255. A larger number is
        // ignored and counts as no index, so a true colour may still supply one below.
        if (c <= 256) {
          pEnt->setColorIndex(static_cast<OdUInt16>(c));
          haveIndex = true;
        }
        break;
      }
      case 420:
        // The signed range is accepted and the top byte is cut off by the mask, which leaves red,
        // green and blue: 16711680 is 0xFF0000.
        rgb = static_cast<OdUInt32>(integer(g, r, INT32_MIN, INT32_MAX)) & 0xFFFFFF;
        haveTrue = true;
        break;
      case 60:
        if (integer(g, r, -32768, 32767) == 1) return false;
        break;
      case 67:
        paperSpace = integer(g, r, -32768, 32767) == 1;
        break;
      default:
        break;
    }
  }
  if (haveTrue) {
    pEnt->setTrueColor(rgb);
    // The nearest palette colour stands in where true colours are not kept.
    if (!haveIndex) {
      int best = 7;
      // -1 marks that nothing has been compared yet, so index 1 is taken at first in any case.
      long bestDist = -1;
      for (int i = 1; i <= 255; ++i) {
        const OdUInt32 c = OdGiSvgWriter::colorIndexToRgb(static_cast<OdUInt16>(i), 0x000000);
        const long dr = long((c >> 16) & 0xFF) - long((rgb >> 16) & 0xFF);
        const long dg = long((c >> 8) & 0xFF) - long((rgb >> 8) & 0xFF);
        const long db = long(c & 0xFF) - long(rgb & 0xFF);
        // The squared distance in RGB. From 0xF0F0F0 to 0xFFFFFF it is 3 * 15 * 15 = 675. Since
        // only a smaller distance replaces the best one, the lowest index wins a tie.
        const long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
          bestDist = d;
          best = i;
        }
      }
      pEnt->setColorIndex(static_cast<OdUInt16>(best));
    }
  }
  return true;
}

// The extrusion direction of an entity (210), the z axis when not given.
OdGeVector3d Importer::normalOf(const Record& r) const {
  // The start value also covers a record that gives only some of the three groups: a missing x or
  // y stays 0 and a missing z stays 1.
  OdGeVector3d n(0, 0, 1);
  for (const Group& g : r.groups) {
    if (g.code == 210) n.x = number(g, r);
    if (g.code == 220) n.y = number(g, r);
    if (g.code == 230) n.z = number(g, r);
  }
  // Returns unit length, which ocsToWorld depends on because it multiplies p.z by this vector. A
  // zero vector has no direction and falls back to the z axis.
  return n.isZeroLength() ? OdGeVector3d(0, 0, 1) : n.normal();
}

// Plane (object) coordinates of the arbitrary-axis convention -> world coordinates.
OdGePoint3d ocsToWorld(const OdGeVector3d& n, const OdGePoint3d& p) {
  // Near the z axis the product with Z would be almost zero, hence the change to Y within 1/64.
  // For n = (0, 0, 1) the axes come out as plain x and y. For n = (0, 0, -1) x is mirrored, so (2,
  // 3, 5) becomes (-2, 3, -5).
  const OdGeVector3d ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64)
                              ? OdGeVector3d::kYAxis.crossProduct(n).normal()
                              : OdGeVector3d::kZAxis.crossProduct(n).normal();
  const OdGeVector3d ay = n.crossProduct(ax).normal();
  return OdGePoint3d::kOrigin + ax * p.x + ay * p.y + n * p.z;
}

// Both ends are taken as world coordinates, so ocsToWorld is not applied even if an extrusion
// direction is given. An end the record does not mention stays at the default point.
OdDbEntityPtr Importer::makeLine(const Record& r) {
  OdGePoint3d a, b;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    if (r.groups[i].code == 10)
      a = point(r, i);
    else if (r.groups[i].code == 11)
      b = point(r, i);
  }
  OdDbLinePtr p = OdDbLine::createObject();
  p->setStartPoint(a);
  p->setEndPoint(b);
  p->setNormal(normalOf(r));
  return OdDbEntityPtr(p);
}

OdDbEntityPtr Importer::makePoint(const Record& r) {
  OdGePoint3d a;
  for (size_t i = 0; i < r.groups.size(); ++i)
    if (r.groups[i].code == 10) a = point(r, i);
  OdDbPointPtr p = OdDbPoint::createObject();
  p->setPosition(a);
  p->setNormal(normalOf(r));
  return OdDbEntityPtr(p);
}

// Serves CIRCLE and ARC, which share all groups but the two angles. The centre is in plane
// coordinates and has to go through ocsToWorld, unlike the points of a line.
OdDbEntityPtr Importer::makeCircle(const Record& r, bool arc) {
  OdGePoint3d c;
  double radius = 0, a0 = 0, a1 = 360;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const int code = r.groups[i].code;
    if (code == 10)
      c = point(r, i);
    else if (code == 40)
      radius = number(r.groups[i], r);
    else if (code == 50)
      a0 = number(r.groups[i], r);
    else if (code == 51)
      a1 = number(r.groups[i], r);
  }
  const OdGeVector3d n = normalOf(r);
  // Written as a negation so that zero and negative values are refused alike. A missing group 40
  // leaves 0 and ends here too.
  if (!(radius > 0)) {
    skip(r.type + " (no radius)");
    return OdDbEntityPtr();
  }
  if (arc) {
    OdDbArcPtr p = OdDbArc::createObject();
    p->setNormal(n);
    p->setCenter(ocsToWorld(n, c));
    p->setRadius(radius);
    p->setStartAngle(a0 * kDeg);
    p->setEndAngle(a1 * kDeg);
    return OdDbEntityPtr(p);
  }
  OdDbCirclePtr p = OdDbCircle::createObject();
  p->setNormal(n);
  p->setCenter(ocsToWorld(n, c));
  p->setRadius(radius);
  return OdDbEntityPtr(p);
}

// The centre and the major axis are world coordinates, the axis being a vector from the centre.
// Groups 41 and 42 are parameters in radians, so kDeg is not used.
OdDbEntityPtr Importer::makeEllipse(const Record& r) {
  OdGePoint3d c, major;
  double ratio = 1, t0 = 0, t1 = 2 * kPi;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const int code = r.groups[i].code;
    if (code == 10)
      c = point(r, i);
    else if (code == 11)
      major = point(r, i);
    else if (code == 40)
      ratio = number(r.groups[i], r);
    else if (code == 41)
      t0 = number(r.groups[i], r);
    else if (code == 42)
      t1 = number(r.groups[i], r);
  }
  const OdGeVector3d n = normalOf(r);
  OdDbEllipsePtr p = OdDbEllipse::createObject();
  const OdGeVector3d axis = major - OdGePoint3d::kOrigin;
  // The part of the axis along the normal is removed first, because the axis must lie in the
  // ellipse's plane. An axis parallel to the normal leaves nothing and the entity is skipped.
  if (p->set(c, n, axis.orthoProject(n), ratio) != eOk) {
    skip("ELLIPSE (no ellipse: zero axis or bad ratio)");
    return OdDbEntityPtr();
  }
  // A full turn stays a closed ellipse; parameters are taken as the file gives them.
  if (std::fabs(t1 - t0 - 2 * kPi) > 1e-9 && std::fabs(t1 - t0) > 1e-12) {
    p->setStartParam(t0);
    p->setEndParam(t1);
  }
  return OdDbEntityPtr(p);
}

// Group 10 opens a vertex, and the groups 40, 41 and 42 that follow belong to it until the next
// 10. The vertices are gathered first and added at the end, when the number read can be compared
// with the number declared.
OdDbEntityPtr Importer::makeLwPolyline(const Record& r) {
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  long declared = -1;
  int flags = 0;
  double constWidth = -1, elevation = 0;
  struct V {
    OdGePoint2d pt;
    // -1 stands for a width that was not given, as 0 is a real width.
    double w0 = -1, w1 = -1, bulge = 0;
  };
  std::vector<V> verts;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 90:
        declared = integer(g, r, 0, INT32_MAX);
        // Checked on the declared number, before the vertices have been gathered.
        if (declared > m_limits.maxPolylineVertices)
          bad("a LWPOLYLINE declares " + std::to_string(declared) + " vertices, more than " +
                  std::to_string(m_limits.maxPolylineVertices),
              g.line);
        // Each vertex takes at least two groups.
        if (static_cast<size_t>(declared) * 2 > r.groups.size())
          bad("a LWPOLYLINE declares " + std::to_string(declared) + " vertices, but only " +
                  std::to_string(r.groups.size()) + " values follow",
              g.line);
        break;
      case 70:
        flags = static_cast<int>(integer(g, r, -32768, 32767));
        break;
      case 43:
        constWidth = number(g, r);
        break;
      case 38:
        elevation = number(g, r);
        break;
      case 10: {
        const OdGePoint3d q = point(r, i);
        verts.push_back(V{OdGePoint2d(q.x, q.y)});
        break;
      }
      case 40:
        // A width that comes before the first vertex has nothing to belong to and is ignored. The
        // same holds for the end width and the bulge below.
        if (!verts.empty()) verts.back().w0 = number(g, r);
        break;
      case 41:
        if (!verts.empty()) verts.back().w1 = number(g, r);
        break;
      case 42:
        if (!verts.empty()) verts.back().bulge = number(g, r);
        break;
      default:
        break;
    }
  }
  // A wrong count is tolerated with a warning, as the groups 10 themselves show where the vertices
  // are. Without group 90, declared is still -1 and nothing is compared.
  if (declared >= 0 && static_cast<size_t>(declared) != verts.size())
    warnOnce("a LWPOLYLINE (line " + std::to_string(r.line) + ") declares " +
             std::to_string(declared) + " vertices and has " + std::to_string(verts.size()) +
             "; the vertices it has are used");
  if (verts.empty()) {
    skip("LWPOLYLINE (no vertices)");
    return OdDbEntityPtr();
  }
  for (size_t i = 0; i < verts.size(); ++i) {
    const V& v = verts[i];
    p->addVertexAt(static_cast<unsigned>(i), v.pt, std::isfinite(v.bulge) ? v.bulge : 0.0,
                   v.w0 >= 0 ? v.w0 : -1.0, v.w1 >= 0 ? v.w1 : -1.0);
  }
  p->setClosed((flags & 1) != 0);
  p->setNormal(normalOf(r));
  p->setElevation(elevation);
  if (constWidth > 0) p->setConstantWidth(constWidth);
  return OdDbEntityPtr(p);
}

// Builds the same platform type as makeLwPolyline, but each vertex comes as a record of its own.
// Widths on the POLYLINE record are the defaults for vertices that give none.
OdDbEntityPtr Importer::makePolyline(const Record& r, const std::vector<Record>& vertices) {
  int flags = 0;
  double w0 = 0, w1 = 0, elevation = 0;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    if (g.code == 70)
      flags = static_cast<int>(integer(g, r, -32768, 32767));
    else if (g.code == 40)
      w0 = number(g, r);
    else if (g.code == 41)
      w1 = number(g, r);
    else if (g.code == 10)
      elevation = point(r, i).z;
  }
  // Bit 8 is a 3D polyline, 16 a polygon mesh and 64 a polyface mesh. None of them fits a flat
  // polyline, so they are counted and left out.
  if (flags & (8 | 16 | 64)) {
    skip(flags & 8 ? "POLYLINE (3D)" : "POLYLINE (mesh)");
    return OdDbEntityPtr();
  }
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  unsigned n = 0;
  for (const Record& v : vertices) {
    if (v.type != "VERTEX") continue;
    OdGePoint3d q;
    double vw0 = w0, vw1 = w1, bulge = 0;
    int vflags = 0;
    for (size_t i = 0; i < v.groups.size(); ++i) {
      const Group& g = v.groups[i];
      if (g.code == 10)
        q = point(v, i);
      else if (g.code == 40)
        vw0 = number(g, v);
      else if (g.code == 41)
        vw1 = number(g, v);
      else if (g.code == 42)
        bulge = number(g, v);
      else if (g.code == 70)
        vflags = static_cast<int>(integer(g, v, -32768, 32767));
    }
    if (vflags & 16) continue;  // a spline frame's control point, not on the curve
    // n rises only for vertices that are kept, so the indexes stay without gaps after a control
    // point is passed over. A width of 0 or less is handed over as -1, which makeLwPolyline uses
    // for a width not given.
    p->addVertexAt(n++, OdGePoint2d(q.x, q.y), bulge, vw0 > 0 ? vw0 : -1.0, vw1 > 0 ? vw1 : -1.0);
  }
  if (n == 0) {
    skip("POLYLINE (no vertices)");
    return OdDbEntityPtr();
  }
  p->setClosed((flags & 1) != 0);
  p->setNormal(normalOf(r));
  p->setElevation(elevation);
  return OdDbEntityPtr(p);
}

// SOLID and TRACE have the same four corners in groups 10 to 13, given in plane coordinates. The
// corners keep the file's order; no attempt is made to sort them around the outline.
OdDbEntityPtr Importer::makeSolid(const Record& r, bool trace) {
  OdGePoint3d pts[4];
  bool have[4] = {false, false, false, false};
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const int code = r.groups[i].code;
    if (code >= 10 && code <= 13) {
      pts[code - 10] = point(r, i);
      have[code - 10] = true;
    }
  }
  // A triangle may leave out the fourth corner. Repeating the third one closes the figure there.
  if (!have[3]) pts[3] = pts[2];
  const OdGeVector3d n = normalOf(r);
  OdDbSolidPtr p = trace ? OdDbSolidPtr(OdDbTrace::createObject()) : OdDbSolid::createObject();
  p->setNormal(n);
  for (int k = 0; k < 4; ++k) p->setPointAt(k, ocsToWorld(n, pts[k]));
  return OdDbEntityPtr(p);
}

// Turns the DXF alignment codes into what the platform text knows: left, centre or right at a
// baseline point. Aligned, fit and vertical alignment are worked out here as size, width factor
// and a shift of that point.
OdDbEntityPtr Importer::makeText(const Record& r, bool attribute) {
  OdGePoint3d p10, p11;
  bool have11 = false;
  double h = 1, rot = 0, wf = 1, obl = 0;
  int hj = 0, vj = 0, flags = 0;
  OdString text;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 10:
        p10 = point(r, i);
        break;
      case 11:
        p11 = point(r, i);
        have11 = true;
        break;
      case 40:
        h = number(g, r);
        break;
      case 50:
        rot = number(g, r) * kDeg;
        break;
      case 41:
        wf = number(g, r);
        break;
      case 51:
        obl = number(g, r) * kDeg;
        break;
      case 1:
        text = g.value;
        break;
      case 72:
        hj = static_cast<int>(integer(g, r, -32768, 32767));
        break;
      // Vertical alignment: 73 in TEXT, 74 in ATTRIB (73 is the field length there).
      case 73:
        if (!attribute) vj = static_cast<int>(integer(g, r, -32768, 32767));
        break;
      case 74:
        if (attribute) vj = static_cast<int>(integer(g, r, -32768, 32767));
        break;
      case 70:
        if (attribute) flags = static_cast<int>(integer(g, r, -32768, 32767));
        break;
      default:
        break;
    }
  }
  // Already counted here; readEntity sees the null pointer and goes on to the next attribute
  // without counting again.
  if (attribute && (flags & 1)) {
    skip("ATTRIB (invisible)");
    return OdDbEntityPtr();
  }
  if (!(h > 0)) h = 1;
  if (!(wf > 0)) wf = 1;
  // The slant goes with the tangent of the angle and grows without bound towards 90 degrees, so
  // anything beyond 85 either way is set upright.
  if (std::fabs(obl) > 85 * kDeg) obl = 0;
  // Must come before the text is measured below. Otherwise a code such as %%d would count as three
  // characters in the advance.
  text = decodeTextCodes(text);
  const OdGeVector3d n = normalOf(r);
  // Heights in DXF are capital heights; the platform's are font sizes.
  double em = h / OdFont::kCapHeightRatio;
  OdGePoint3d anchor = p10;
  OdDb::TextHorzMode mode = OdDb::kTextLeft;
  // Needs two different points, since a run of no length gives neither direction nor size. If they
  // coincide or the second is missing, the later branches place the text instead.
  if ((hj == 3 || hj == 5) && have11 && !p10.isEqualTo(p11)) {
    // Aligned (3) and fit (5): the baseline runs from the first point to the second.
    const OdGeVector3d run = p11 - p10;
    rot = std::atan2(run.y, run.x);
    // Measured with a width factor of 1. For fit, the factor then follows directly: a run of 30
    // and an advance of 20 give wf = 1.5 at unchanged height. For aligned, the size is multiplied
    // by 1.5 instead if wf is 1.
    const double adv = OdFont::measure(text, em, 1.0).advance;
    if (adv > 0) {
      if (hj == 5)
        wf = run.length() / adv;
      else
        em *= run.length() / (adv * wf);
    }
    // Aligned and fit texts sit on the line between their points, so a vertical alignment in the
    // record must not move them off it.
    vj = 0;
  } else if (hj == 1 || hj == 2 || hj == 4) {
    mode = hj == 2 ? OdDb::kTextRight : OdDb::kTextCenter;
    // With any alignment other than left, the second point is the one that fixes the text. The
    // first serves if the record has no second.
    anchor = have11 ? p11 : p10;
    if (hj == 4) vj = 2;  // middle: centred both ways
  } else if (vj != 0 && have11) {
    anchor = p11;
  }
  // The vertical alignment moves the baseline below the anchor.
  const double cap = em * OdFont::kCapHeightRatio;
  // Distance from the anchor down to the baseline. For a capital height of 7, middle (2) gives 3.5
  // and top (3) gives 7, while 0 is the baseline itself. Bottom (1) uses the descent of the font
  // and the opposite sign.
  double drop = 0;
  if (vj == 1) drop = -em * OdFont::descentRatio();
  if (vj == 2) drop = cap / 2;
  if (vj == 3) drop = cap;
  OdGeVector3d px, py;
  {
    // Only directions are wanted here, so the image of the origin is subtracted from the images of
    // the two unit points.
    const OdGePoint3d o = ocsToWorld(n, OdGePoint3d::kOrigin);
    px = ocsToWorld(n, OdGePoint3d(1, 0, 0)) - o;
    py = ocsToWorld(n, OdGePoint3d(0, 1, 0)) - o;
  }
  // The text's own upward direction after rotation, in world coordinates. At 90 degrees it is -px,
  // so a shift down the text then moves it sideways in the plane.
  const OdGeVector3d up = px * -std::sin(rot) + py * std::cos(rot);
  OdDbTextPtr t = OdDbText::createObject();
  t->setNormal(n);
  t->setTextString(text);
  t->setHeight(em);
  t->setRotation(rot);
  t->setWidthFactor(wf);
  t->setOblique(obl);
  const OdGePoint3d world = ocsToWorld(n, anchor) - up * drop;
  // Left text is placed by its position, the others by an alignment point after the mode has been
  // set. Both receive the same shifted point.
  if (mode == OdDb::kTextLeft) {
    t->setPosition(world);
  } else {
    t->setHorizontalMode(mode);
    t->setAlignmentPoint(world);
  }
  return OdDbEntityPtr(t);
}

// The location is used as a world point and not passed through ocsToWorld. Formatting codes in the
// contents are handed on as they are.
OdDbEntityPtr Importer::makeMText(const Record& r) {
  OdGePoint3d loc, dir;
  bool haveDir = false, haveRot = false;
  double h = 1, w = 0, ls = 1, rot = 0;
  int att = 1;
  OdString head, last;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 10:
        loc = point(r, i);
        break;
      case 11:
        dir = point(r, i);
        haveDir = true;
        break;
      case 40:
        h = number(g, r);
        break;
      case 41:
        w = number(g, r);
        break;
      case 44:
        ls = number(g, r);
        break;
      // The rotation of MTEXT is in degrees too, as the programs that write it use it.
      case 50:
        rot = number(g, r) * kDeg;
        haveRot = true;
        break;
      case 71:
        att = static_cast<int>(integer(g, r, -32768, 32767));
        break;
      case 3:
        // Long contents are split: the pieces in group 3 come in order, and group 1 holds the last
        // one. They are joined before they are set, so a formatting code cut by a split is whole
        // again.
        head += g.value;
        break;
      case 1:
        last = g.value;
        break;
      default:
        break;
    }
  }
  const OdGeVector3d n = normalOf(r);
  OdDbMTextPtr t = OdDbMText::createObject();
  t->setNormal(n);
  t->setLocation(loc);
  if (!(h > 0)) h = 1;
  t->setTextHeight(h / OdFont::kCapHeightRatio);
  t->setWidth(w > 0 ? w : 0.0);
  // The nine codes run from 1 to 9, so the range is checked before the cast. Any other value
  // becomes top left.
  t->setAttachment(att >= 1 && att <= 9 ? static_cast<OdDbMText::AttachmentPoint>(att)
                                        : OdDbMText::kTopLeft);
  // Held between 0.25 and 4, so a factor of 0.1 in the file becomes 0.25.
  t->setLineSpacingFactor(std::min(4.0, std::max(0.25, ls)));
  // The condition itself sets the direction, which is why its branch is empty. The rotation is
  // used only if there is no direction vector or the platform refuses it.
  if (haveDir && t->setDirection(dir - OdGePoint3d::kOrigin) == eOk) {
  } else if (haveRot) {
    t->setRotation(rot);
  }
  t->setContents(head + last);
  return OdDbEntityPtr(t);
}

// Prefers the control points and falls back to the fit points if there are none or the platform
// rejects the knots and weights. The entity is skipped only when both ways fail.
OdDbEntityPtr Importer::makeSpline(const Record& r) {
  int flags = 0, degree = 3;
  OdGeDoubleArray knots, weights;
  OdGePoint3dArray ctrl, fit;
  const size_t cap = static_cast<size_t>(m_limits.maxSplinePoints);
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 70:
        flags = static_cast<int>(integer(g, r, -32768, 32767));
        break;
      case 71:
        degree = static_cast<int>(integer(g, r, -32768, 32767));
        break;
      case 40:
        knots.append(number(g, r));
        break;
      case 41:
        weights.append(number(g, r));
        break;
      case 10:
        ctrl.append(point(r, i));
        break;
      case 11:
        fit.append(point(r, i));
        break;
      default:
        break;
    }
    // Tested after every group, so the arrays for knots, control points and fit points cannot grow
    // more than one entry past the limit.
    if (knots.size() > cap || ctrl.size() > cap || fit.size() > cap)
      bad("a SPLINE with more than " + std::to_string(cap) + " points or knots", g.line);
  }
  OdDbSplinePtr p = OdDbSpline::createObject();
  p->setNormal(normalOf(r));
  // Weights that are all 1 make no rational curve.
  bool rational = false;
  // A single weight other than 1 makes the curve rational and keeps them all. If every weight is
  // 1, the list is emptied and the curve is set up without weights.
  for (double wgt : weights) rational = rational || wgt != 1.0;
  if (!rational) weights.clear();
  if (!ctrl.isEmpty() && p->setNurbsData(degree, (flags & 1) != 0, knots, ctrl, weights) == eOk)
    return OdDbEntityPtr(p);
  if (fit.size() >= 2 && p->setFitData(fit, (flags & 1) != 0) == eOk) return OdDbEntityPtr(p);
  skip("SPLINE (its knots, control or fit points make no curve)");
  return OdDbEntityPtr();
}

// ---- hatch --------------------------------------------------------------------------------------

OdDbEntityPtr Importer::makeHatch(const Record& r) {
  // The order of the groups carries meaning here, as the same codes recur for each path and edge.
  // So the record is read with one index i that moves forwards, unlike the other makers, which
  // switch on each group's code.
  const std::vector<Group>& gs = r.groups;
  size_t i = 0;
  auto at = [&](int code) { return i < gs.size() && gs[i].code == code; };
  // Demands the given code at i, returns that group and steps past it. The reference points into
  // the record, which is not changed during the reading, so it stays valid. at only looks and does
  // not move.
  auto need = [&](int code, const char* what) -> const Group& {
    if (!at(code))
      bad(std::string("HATCH: ") + what + " (group " + std::to_string(code) + ") expected",
          i < gs.size() ? gs[i].line : r.line);
    return gs[i++];
  };
  auto num = [&](int code, const char* what) { return number(need(code, what), r); };
  auto count = [&](int code, const char* what, long limit, size_t groupsPerItem) {
    const Group& g = need(code, what);
    const long n = integer(g, r, 0, INT32_MAX);
    if (n > limit)
      bad("a HATCH declares " + std::to_string(n) + " " + what + ", more than " +
              std::to_string(limit),
          g.line);
    // Compares the declared number with what is left of the record before any loop relies on it.
    // If 500 vertices of 2 groups each are declared but 600 groups remain, 1000 > 600 ends the
    // import.
    if (static_cast<size_t>(n) * groupsPerItem > gs.size() - i)
      bad("a HATCH declares " + std::to_string(n) + " " + what + ", but only " +
              std::to_string(gs.size() - i) + " values follow",
          g.line);
    return n;
  };

  OdString pattern = OD_T("SOLID");
  bool solid = false;
  double elevation = 0;
  // The groups before the boundary.
  while (i < gs.size() && gs[i].code != 91) {
    if (gs[i].code == 2) pattern = gs[i].value;
    if (gs[i].code == 70) solid = integer(gs[i], r, -32768, 32767) == 1;
    if (gs[i].code == 30) elevation = number(gs[i], r);
    ++i;
  }
  if (i >= gs.size()) {
    skip("HATCH (no boundary)");
    return OdDbEntityPtr();
  }
  OdDbHatchPtr p = OdDbHatch::createObject();
  p->setNormal(normalOf(r));
  p->setElevation(elevation);
  p->setPattern(solid ? OdDbHatch::kPreDefined : OdDbHatch::kPreDefined,
                solid ? OdString(OD_T("SOLID")) : pattern);
  const long loops = count(91, "boundary paths", m_limits.maxHatchLoops, 2);
  // Each path is limited by itself in count. The sum over all paths is compared with the same
  // limit after the loop.
  long edgesTotal = 0;
  for (long l = 0; l < loops; ++l) {
    const long type = integer(need(92, "boundary type"), r, INT32_MIN, INT32_MAX);
    OdGePoint2dArray verts;
    OdGeDoubleArray bulges;
    if (type & 2) {
      // Polyline boundary: 72 has bulges, 73 closed, 93 vertices of 10, 20 [, 42].
      const bool hasBulge = integer(need(72, "bulge flag"), r, -32768, 32767) != 0;
      // The closed flag is passed over, as a boundary path is treated as closed.
      if (at(73)) ++i;
      const long n = count(93, "boundary vertices", m_limits.maxHatchEdges, 2);
      edgesTotal += n;
      for (long k = 0; k < n; ++k) {
        const double x = num(10, "vertex x");
        const double y = num(20, "vertex y");
        double b = 0;
        // The bulge is optional for each vertex even if the flag is set, and b stays 0 for a
        // straight side.
        if (hasBulge && at(42)) b = num(42, "bulge");
        verts.append(OdGePoint2d(x, y));
        bulges.append(b);
      }
    } else {
      const long n = count(93, "boundary edges", m_limits.maxHatchEdges, 3);
      edgesTotal += n;
      for (long k = 0; k < n; ++k) {
        const long edge = integer(need(72, "edge type"), r, -32768, 32767);
        if (edge == 1) {
          const double x0 = num(10, "line start x"), y0 = num(20, "line start y");
          // Only the start of a line is stored. Its end is read to move on in the groups, and it
          // is the start of the next edge; the last edge closes on the first vertex. The other
          // edge types leave out their end point too.
          num(11, "line end x");
          num(21, "line end y");
          verts.append(OdGePoint2d(x0, y0));
          bulges.append(0);
        } else if (edge == 2) {
          const double cx = num(10, "arc centre x"), cy = num(20, "arc centre y");
          const double rad = num(40, "arc radius");
          const double a0 = num(50, "arc start angle"), a1 = num(51, "arc end angle");
          const bool ccw = at(73) ? integer(gs[i++], r, -32768, 32767) != 0 : true;
          // Clockwise arcs keep their angles as 360 - angle.
          const double s = (ccw ? a0 : -a0) * kDeg, e = (ccw ? a1 : -a1) * kDeg;
          // Both directions give a positive sweep at first. From 350 to 10 degrees the difference
          // is -340, which fmod keeps and the added full turn makes 20. A difference of 360
          // becomes 0 and then a full turn again.
          double sweep = ccw ? e - s : s - e;
          sweep = std::fmod(sweep, 2 * kPi);
          if (sweep <= 1e-12) sweep += 2 * kPi;
          if (!ccw) sweep = -sweep;
          // A full circle goes in two halves: a bulge describes at most a half turn well.
          const int parts = std::fabs(sweep) > kPi ? 2 : 1;
          for (int q = 0; q < parts; ++q) {
            const double t = s + sweep * q / parts;
            verts.append(OdGePoint2d(cx + rad * std::cos(t), cy + rad * std::sin(t)));
            // A bulge is the tangent of a quarter of the arc's angle. A sweep of 90 degrees gives
            // 0.4142. One of 270 is cut into two parts of 135 with a bulge of about 0.668 each. A
            // clockwise arc has a negative sweep and so a negative bulge.
            bulges.append(std::tan(sweep / parts / 4));
          }
        } else if (edge == 3) {
          const double cx = num(10, "ellipse centre x"), cy = num(20, "ellipse centre y");
          const double mx = num(11, "ellipse axis x"), my = num(21, "ellipse axis y");
          const double ratio = num(40, "ellipse ratio");
          const double a0 = num(50, "ellipse start"), a1 = num(51, "ellipse end");
          const bool ccw = at(73) ? integer(gs[i++], r, -32768, 32767) != 0 : true;
          const double s = (ccw ? a0 : -a0) * kDeg, e = (ccw ? a1 : -a1) * kDeg;
          double sweep = ccw ? e - s : s - e;
          sweep = std::fmod(sweep, 2 * kPi);
          if (sweep <= 1e-12) sweep += 2 * kPi;
          if (!ccw) sweep = -sweep;
          // An ellipse cannot be written as bulges, so it becomes short straight sides of at most
          // 1/128 of a turn. An arc of 10 degrees would need 4 of them and gets the minimum of 8.
          const int steps = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 64))));
          // The angles are of points seen from the centre; parameters follow from them.
          for (int q = 0; q < steps; ++q) {
            const double ang = s + sweep * q / steps;
            // A point at parameter t has the angle whose tangent is ratio * tan(t), and this is
            // the inverse. With a ratio of 0.5 and an angle of 45 degrees, t is about 63.4
            // degrees. atan2 keeps the quadrant.
            const double t = std::atan2(std::sin(ang), ratio * std::cos(ang));
            const double ct = std::cos(t), st = std::sin(t);
            // The minor axis is the major one turned by 90 degrees, (-my, mx), times the ratio. So
            // with ct = 0 and st = 1 the point lies at the centre plus that vector.
            verts.append(
                OdGePoint2d(cx + mx * ct - my * ratio * st, cy + my * ct + mx * ratio * st));
            bulges.append(0);
          }
        } else if (edge == 4) {
          const long degree = integer(need(94, "spline degree"), r, 1, OdDbSpline::kMaxDegree);
          const bool rational = integer(need(73, "rational flag"), r, -32768, 32767) != 0;
          if (at(74)) ++i;
          const long nk = count(95, "spline knots", m_limits.maxSplinePoints, 1);
          const long nc = count(96, "spline control points", m_limits.maxSplinePoints, 2);
          OdGeDoubleArray knots, weights;
          OdGePoint3dArray ctrl;
          for (long q = 0; q < nk; ++q) knots.append(num(40, "spline knot"));
          for (long q = 0; q < nc; ++q) {
            const double x = num(10, "control point x"), y = num(20, "control point y");
            ctrl.append(OdGePoint3d(x, y, 0));
            if (rational && at(42)) weights.append(num(42, "weight"));
          }
          OdGePoint3dArray fit;
          if (at(97)) {
            const long nf = count(97, "spline fit points", m_limits.maxSplinePoints, 2);
            for (long q = 0; q < nf; ++q) {
              const double x = num(11, "fit point x"), y = num(21, "fit point y");
              fit.append(OdGePoint3d(x, y, 0));
            }
          }
          while (at(12) || at(22) || at(13) || at(23)) ++i;  // start and end tangents
          OdDbSplinePtr sp = OdDbSpline::createObject();
          // Weights are optional for each control point, so the list may have gaps. An incomplete
          // one cannot be matched to the points and is dropped as a whole.
          if (weights.size() != ctrl.size()) weights.clear();
          const bool ok = (!ctrl.isEmpty() && sp->setNurbsData(static_cast<int>(degree), false,
                                                               knots, ctrl, weights) == eOk) ||
                          (fit.size() >= 2 && sp->setFitData(fit, false) == eOk);
          if (ok) {
            const OdGePoint3dArray pts = sp->flattened(0);
            // The last point of the flattened curve is left out, as the next edge begins there. An
            // empty result adds nothing, because q + 1 < size is false at once.
            for (unsigned q = 0; q + 1 < pts.size(); ++q) {
              verts.append(OdGePoint2d(pts[q].x, pts[q].y));
              bulges.append(0);
            }
          }
        } else {
          // The edge type has been consumed by need, so i - 1 is the group with the wrong value
          // and gives the right line.
          bad("a HATCH edge of unknown type " + std::to_string(edge), gs[i - 1].line);
        }
      }
    }
    // The boundary's source objects: 97 count, then 330 handles.
    if (at(97)) {
      // Each handle takes one group, so the number is bounded by the rest of the record and no
      // separate limit is set. The handles are passed over, as the hatch keeps its own outline.
      const long ns = count(97, "source objects", INT32_MAX, 1);
      for (long q = 0; q < ns && at(330); ++q) ++i;
    }
    // A path of fewer than two vertices encloses nothing and is dropped. If no path remains, the
    // hatch as a whole is skipped below.
    if (verts.size() >= 2) p->appendLoop(static_cast<OdInt32>(type), verts, bulges);
  }
  if (edgesTotal > m_limits.maxHatchEdges)
    bad("a HATCH with more than " + std::to_string(m_limits.maxHatchEdges) + " edges", r.line);
  if (p->numLoops() == 0) {
    skip("HATCH (no boundary)");
    return OdDbEntityPtr();
  }
  return OdDbEntityPtr(p);
}

// Creates the reference with its scale, rotation and array. The texts of its attributes are added
// by readEntity, next to the reference and not as part of it.
OdDbEntityPtr Importer::makeInsert(const Record& r) {
  OdString name;
  OdGePoint3d pos;
  double s[3] = {1, 1, 1}, rot = 0, cs = 0, rs = 0;
  long cols = 1, rows = 1;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    switch (g.code) {
      case 2:
        name = g.value;
        break;
      case 10:
        pos = point(r, i);
        break;
      case 41:
      case 42:
      case 43:
        // Groups 41, 42 and 43 are the scales in x, y and z, so the index runs from 0 to 2. A
        // scale that is not given stays 1.
        s[g.code - 41] = number(g, r);
        break;
      case 50:
        rot = number(g, r) * kDeg;
        break;
      case 70:
        cols = integer(g, r, -32768, 32767);
        break;
      case 71:
        rows = integer(g, r, -32768, 32767);
        break;
      case 44:
        cs = number(g, r);
        break;
      case 45:
        rs = number(g, r);
        break;
      default:
        break;
    }
  }
  if (name.isEmpty()) {
    skip("INSERT (no block name)");
    return OdDbEntityPtr();
  }
  // May create the block, so an INSERT of a name without any definition refers to an empty block
  // instead of being dropped.
  const OdDbObjectId block = blockFor(name);
  if (block.isNull()) {
    skip("INSERT (block name not usable)");
    return OdDbEntityPtr();
  }
  // Some writers give flat blocks a z scale of 0; in a plan it changes nothing, so it is 1.
  if (s[2] == 0) s[2] = 1;
  const OdGeVector3d n = normalOf(r);
  OdDbBlockReferencePtr p = OdDbBlockReference::createObject();
  p->setBlockTableRecord(block);
  p->setNormal(n);
  p->setPosition(ocsToWorld(n, pos));
  if (p->setScaleFactors(s[0], s[1], s[2]) != eOk) {
    skip("INSERT (scale 0)");
    return OdDbEntityPtr();
  }
  p->setRotation(rot);
  // Zero and negative counts mean a single copy in that direction, so the array passed on has at
  // least one item.
  if (cols < 1) cols = 1;
  if (rows < 1) rows = 1;
  // Unlike a bad scale, which drops one entity, an array beyond the platform's limit ends the
  // import.
  if (p->setArray(static_cast<int>(cols), static_cast<int>(rows), cs, rs) != eOk)
    bad("an INSERT array of " + std::to_string(cols) + " x " + std::to_string(rows) +
            " copies, more than " + std::to_string(OdDbBlockReference::kMaxArrayItems),
        r.line);
  return OdDbEntityPtr(p);
}

// An entity of a class the file's CLASSES section names (the notes): read by its registered
// class, or kept as a proxy when the class is not registered.
OdDbEntityPtr Importer::makeCustom(const Record& r) {
  // The entry is known to exist, as readEntity calls this only for types found in m_classes. The
  // [] therefore does not add an empty one.
  const ClassInfo& info = m_classes[r.type];
  OdRxClass* pClass = odrxFindClass(info.className);
  OdDbDxfTextReader* rd = m_r.get();
  if (pClass && pClass->isDerivedFrom(OdDbEntity::desc())) {
    OdRxObjectPtr pNew;
    try {
      // If creating the object throws, pNew stays null, the cast gives null, and the code goes on
      // to the proxy below.
      pNew = pClass->create();
    } catch (const OdError&) {
    }
    OdDbEntityPtr pEnt = OdDbEntity::cast(pNew.get());
    if (!pEnt.isNull()) {
      // The record is read again through the object's own DXF reader, limited to it.
      const size_t after = rd->mark();
      rd->rewindTo(r.mark);
      // The status is cleared before and after, so an error from elsewhere does not count against
      // this object, and its own error does not affect the records that follow.
      rd->resetFilerStatus();
      rd->beginObject();
      OdResult res;
      try {
        res = pEnt->dxfInFields(rd);
      } catch (const OdError&) {
        res = eBadDxfSequence;
      }
      // The object can report success although the reader met an error on the way, so the reader's
      // own status is asked as well.
      if (res == eOk) res = rd->filerStatus();
      rd->resetFilerStatus();
      rd->rewindTo(after);
      if (res == eOk) return pEnt;
      // A registered class that fails on its data is counted as skipped; it does not become a
      // proxy.
      skip(r.type + " (its data cannot be read)");
      return OdDbEntityPtr();
    }
  }
  // Such a class describes an object that is not drawn, so it cannot be placed in a block. Past
  // this point ci.isEntity can be set to true without asking again.
  if (!info.isEntity) {
    skip(r.type);
    return OdDbEntityPtr();
  }
  OdDbProxyEntityPtr pProxy = OdDbProxyEntity::createObject();
  OdDbProxyClassInfo ci;
  ci.className = info.className;
  ci.dxfName = OdString::fromUtf8(r.type);
  ci.appName = info.appName;
  ci.proxyFlags = info.proxyFlags;
  ci.isEntity = true;
  pProxy->setClassInfo(ci);
  pProxy->setProxyReason(eNotRegistered);
  return OdDbEntityPtr(pProxy);
}

}  // namespace

int VqDxfImportReport::importedCount() const {
  int n = 0;
  for (const auto& e : imported) n += e.second;
  return n;
}

int VqDxfImportReport::skippedCount() const {
  int n = 0;
  for (const auto& e : skipped) n += e.second;
  return n;
}

// Makes one line for display, for example "skipped 5 LEADER, 2 DIMENSION". Without any skipped
// entity it is empty.
std::string VqDxfImportReport::skippedLine() const {
  if (skipped.empty()) return std::string();
  std::vector<std::pair<std::string, int>> rows(skipped.begin(), skipped.end());
  // The largest count comes first. The stable sort leaves entries with equal counts in the order
  // the report holds them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string line = "skipped";
  for (size_t i = 0; i < rows.size(); ++i)
    line += (i ? ", " : " ") + std::to_string(rows[i].second) + " " + rows[i].first;
  return line;
}

// A quick test on the start of a file, which need not be complete. Binary DXF is recognised too,
// so that run can refuse it with a message that says why.
bool vqLooksLikeDxf(const std::string& head) {
  if (head.compare(0, 18, "AutoCAD Binary DXF") == 0) return true;
  // ASCII DXF starts with group 0 (or a comment, 999) on the first line that is not blank.
  size_t i = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < head.size() &&
         (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
    ++i;
  const size_t end = head.find_first_of("\r\n", i);
  // The first line must be complete within head. Without its line end a "0" might be the start of
  // a longer text, so the answer is no.
  if (end == std::string::npos) return false;
  std::string code = head.substr(i, end - i);
  code.erase(code.find_last_not_of(" \t") + 1);
  return code == "0" || code == "999";
}

OdDbDatabasePtr vqImportDxf(const std::string& bytes, const OdString& sourceName,
                            VqDxfImportReport* pReport, const VqDxfLimits& limits) {
  // Lets the importer write to a report in any case, even if the caller passed none.
  VqDxfImportReport local;
  VqDxfImportReport& report = pReport ? *pReport : local;
  // A report used for an earlier import is cleared first. If this one throws, the report keeps
  // what was counted up to that point.
  report = VqDxfImportReport();
  Importer importer(sourceName, report, limits);
  try {
    return importer.run(bytes);
  } catch (const OdError&) {
    // Import errors already carry the source name and a message and pass unchanged. Only a lack of
    // memory is turned into an OdError, so callers have one type to catch for both.
    throw;
  } catch (const std::bad_alloc&) {
    throw OdError(eOutOfMemory, sourceName + OD_T(": out of memory while importing"));
  }
}

OdDbDatabasePtr vqImportDxfFile(const std::string& path, VqDxfImportReport* pReport,
                                const VqDxfLimits& limits) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OdError(eFileError, OdString::fromUtf8(path + ": cannot open"));
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0) throw OdError(eFileError, OdString::fromUtf8(path + ": cannot read"));
  // run makes the same test with the same message, but here it comes before the buffer is
  // allocated, so a file that is too large is not loaded at all.
  if (static_cast<unsigned long long>(size) > limits.maxBytes)
    throw OdError(eBadFileFormat,
                  OdString::fromUtf8(path + ": not a readable DXF file: the file has " +
                                     std::to_string(size) + " bytes, more than the " +
                                     std::to_string(limits.maxBytes) + " this viewer reads"));
  std::string bytes(static_cast<size_t>(size), '\0');
  // Short reads count as failure, since read then leaves the stream in a failed state. An empty
  // file needs no reading and is left for run to judge.
  if (size > 0 && !in.read(&bytes[0], size))
    throw OdError(eFileError, OdString::fromUtf8(path + ": cannot read"));
  return vqImportDxf(bytes, OdString::fromUtf8(path), pReport, limits);
}
