// DXF filers: group-code value kinds, the text writer and the text reader.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "DbFileIo.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbInternal.h"
#include "RxInit.h"
#include "RxObjectImpl.h"

// Turns typed values into the two-line items of text DXF (a group code line, then a value line)
// and back again. The writer funnels its wr calls into put(), which appends to m_text, while
// binary chunks are appended directly. The reader first cuts the whole text into items that hold
// only a code, an offset and a length, then walks them with m_next and m_current and parses a
// value when an rd call asks for it. Both sides keep the first error in m_status and carry on with
// a neutral value, so a caller has to look at the status afterwards. Text must be set before
// reading, and an object is read between beginObject() and endObject().
ODRX_NO_CONS_DEFINE_MEMBERS(OdDbDxfFiler, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdDbDxfFiler);
ODRX_CONS_DEFINE_MEMBERS(OdDbDxfTextWriter, OdDbDxfFiler,
                         OdRxObjectImpl<OdDbDxfTextWriter>::createObject(), 0, 0, 0, "", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbDxfTextWriter);
ODRX_CONS_DEFINE_MEMBERS(OdDbDxfTextReader, OdDbDxfFiler,
                         OdRxObjectImpl<OdDbDxfTextReader>::createObject(), 0, 0, 0, "", "")
ODRX_REGISTER_PLATFORM_CLASS(OdDbDxfTextReader);

// The ranges do not overlap, so the order of the tests does not matter. A code that no range names
// is a string, which covers 0 to 9 except 5, and also 100, 102 and the 310 chunks that
// wrBinaryChunks writes as hexadecimal text.
OdDxfValueKind odDxfValueKind(int c) {
  if (c == 5 || c == 105 || (c >= 320 && c <= 369) || (c >= 390 && c <= 399) || c == 480 ||
      c == 481 || c == 1005)
    return kDxfHandle;
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
      (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
    return kDxfDouble;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
      (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
    return kDxfInt16;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071)
    return kDxfInt32;
  if (c >= 160 && c <= 169) return kDxfInt64;
  if (c >= 290 && c <= 299) return kDxfBool;
  return kDxfString;
}

namespace {
// Caret form for control characters: ^J for a line feed, "^ " for the caret itself.
std::string encodeValue(const OdString& value) {
  std::string utf8 = value.toUtf8();
  std::string out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    // Without the unsigned cast, the bytes of a multi-byte UTF-8 character could be negative, pass
    // the test for < 0x20 and be mangled.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '^') {
      // The caret has to be escaped as well, or a text that really holds "^J" would come back as a
      // line feed.
      out += "^ ";
    } else if (c < 0x20) {
      out += '^';
      out += static_cast<char>(c + 0x40);
    } else {
      out += ch;
    }
  }
  return out;
}

// Undoes encodeValue: "^J" gives 0x4A - 0x40 = 0x0A, a line feed. A caret at the very end, or
// before a character outside '@' to '_' such as in "^a", is kept as it stands.
OdString decodeValue(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '^' && i + 1 < raw.size()) {
      const char next = raw[i + 1];
      if (next == ' ') {
        out += '^';
        ++i;
        continue;
      }
      if (next >= '@' && next <= '_') {
        out += static_cast<char>(next - 0x40);
        ++i;
        continue;
      }
    }
    out += raw[i];
  }
  return OdString::fromUtf8(out);
}

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Shortest text that reads back as the same double; always with a point or an exponent so
// that readers see a real number.
// The texts are those of printf's "%.*f" and "%.*g" (to_chars gives the same text, without
// the locale and the parsing of a format, which dominated writing large drawings).
std::string formatDouble(double value, int precision) {
  char buf[400];  // "%.17f" of the largest double has over 300 digits
  char* end = buf;
  if (precision >= 0) {
    end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                        precision > 17 ? 17 : precision)
              .ptr;
  } else {
    // 0.1 already reads back equal with 15 digits and gives "0.1"; 0.1 + 0.2 needs all 17 and
    // gives "0.30000000000000004". 17 digits are enough for any finite double, so the loop ends
    // with an exact text.
    for (int p = 15; p <= 17; ++p) {
      end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, p).ptr;
      double back = 0.0;
      std::from_chars(buf, end, back);
      if (back == value) break;
    }
  }
  std::string s(buf, end);
  // A whole number such as 3 comes out as "3" and becomes "3.0"; "1e+300" has its exponent and
  // stays. The 'n' keeps "inf" and "nan" from getting a suffix.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// Upper-case hexadecimal without prefix or padding: 431 gives "1AF", and a null handle gives "0".
std::string hexHandle(OdDbHandle h) {
  char buf[32];
  char* end = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(h), 16).ptr;
  for (char* p = buf; p != end; ++p)
    if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
  return std::string(buf, end);
}
}  // namespace

// ---- writer -----------------------------------------------------------------------------------

OdDbDxfTextWriter::OdDbDxfTextWriter() = default;
OdDbDxfTextWriter::~OdDbDxfTextWriter() = default;

OdDbDxfTextWriterPtr OdDbDxfTextWriter::createObject(OdDbDatabase* pDb) {
  OdDbDxfTextWriterPtr p = OdRxObjectImpl<OdDbDxfTextWriter>::createObject();
  p->setDatabase(pDb);
  return p;
}

// The value goes out as it is, so it must not hold a line break: one would shift every later code
// and value by a line. Strings therefore pass through encodeValue first; the other callers hand
// over plain digits.
void OdDbDxfTextWriter::put(int groupCode, const std::string& value) {
  // R12 is written without handles (its $HANDLING off): no handle, owner or reactor groups.
  if (m_version == OdDb::kDxfR12 && (groupCode == 5 || groupCode == 105 || groupCode == 102 ||
                                     (groupCode >= 330 && groupCode <= 369)))
    return;
  // The group code right-aligned in three columns ("%3d").
  char code[16];
  const char* end = std::to_chars(code, code + sizeof code, groupCode).ptr;
  // Code 5 gets two blanks and 70 gets one; for 1071 the count is -1 and the loop does not run.
  for (std::ptrdiff_t pad = 3 - (end - code); pad > 0; --pad) m_text += ' ';
  m_text.append(code, static_cast<size_t>(end - code));
  m_text += "\r\n";
  m_text += value;
  m_text += "\r\n";
}

void OdDbDxfTextWriter::putDouble(int groupCode, double value, int precision) {
  if (!std::isfinite(value)) {
    // DXF has no text for these; write 0 and report it.
    if (m_status == eOk) m_status = eInvalidInput;
    value = 0.0;
  }
  put(groupCode, formatDouble(value, precision));
}

// The coordinates of one point lie ten codes apart: a point at 10 is written as 10, 20 and 30,
// which is the sequence rdPoint3d looks for.
void OdDbDxfTextWriter::putXyz(int groupCode, double x, double y, double z, int precision) {
  putDouble(groupCode, x, precision);
  putDouble(groupCode + 10, y, precision);
  putDouble(groupCode + 20, z, precision);
}

void OdDbDxfTextWriter::wrString(int groupCode, const OdString& value) {
  // The reader refuses U+0000 (a zero-terminated text would cut it short); so does the writer.
  if (value.str().find(L'\0') != std::wstring::npos && m_status == eOk) m_status = eInvalidInput;
  if (m_version >= OdDb::kDxfR2007) return put(groupCode, encodeValue(value));
  // Before R2007 the text is in the header's code page: what ASCII lacks is written \U+XXXX
  // (characters past U+FFFF as their two UTF-16 halves, as those readers take them).
  std::wstring ascii;
  for (const wchar_t c : value.str()) {
    if (c < 0x80) {
      ascii += c;
      continue;
    }
    auto escape = [&ascii](unsigned u) {
      wchar_t buf[16];
      std::swprintf(buf, 16, L"\\U+%04X", u);
      ascii += buf;
    };
    const unsigned u = static_cast<unsigned>(c);
    if (u > 0xFFFF) {
      // Example: U+1F600 less 0x10000 is 0xF600; its upper bits give 0xD800 + 0x3D = D83D and its
      // lower ten bits 0xDC00 + 0x200 = DE00, written as \U+D83D\U+DE00.
      escape(0xD800 + ((u - 0x10000) >> 10));
      escape(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      escape(u);
    }
  }
  // The escapes hold neither carets nor control characters, so encodeValue leaves them alone and
  // only treats what was in the ASCII part of the text.
  put(groupCode, encodeValue(OdString(ascii.c_str())));
}

// The enumerator's own number becomes the digits after "AC", so renumbering DxfVersion would
// change the text returned here.
OdString OdDbDxfTextWriter::dxfVersion() const {
  OdString text;
  text.format(OD_T("AC%d"), static_cast<int>(m_version));
  return text;
}

namespace {
// Serves the lookup in both directions. The names must be in upper case, because
// odDxfVersionFromName raises its input to upper case before comparing.
const struct {
  const OdChar* name;
  OdDb::DxfVersion version;
} kDxfVersions[] = {{OD_T("R12"), OdDb::kDxfR12},     {OD_T("R2000"), OdDb::kDxfR2000},
                    {OD_T("R2004"), OdDb::kDxfR2004}, {OD_T("R2007"), OdDb::kDxfR2007},
                    {OD_T("R2010"), OdDb::kDxfR2010}, {OD_T("R2013"), OdDb::kDxfR2013},
                    {OD_T("R2018"), OdDb::kDxfR2018}};
}  // namespace

// Case does not matter: "r2010" finds R2010. For an unknown name the result is false and version
// keeps the value the caller gave it.
bool odDxfVersionFromName(const OdString& name, OdDb::DxfVersion& version) {
  OdString u = name;
  u.makeUpper();
  for (const auto& v : kDxfVersions)
    if (u == v.name) {
      version = v.version;
      return true;
    }
  return false;
}

// A version that is not in the table gives an empty string.
OdString odDxfVersionName(OdDb::DxfVersion version) {
  for (const auto& v : kDxfVersions)
    if (v.version == version) return v.name;
  return OdString();
}
void OdDbDxfTextWriter::wrBool(int groupCode, bool value) {
  put(groupCode, value ? "1" : "0");
}
void OdDbDxfTextWriter::wrInt8(int groupCode, OdInt8 value) {
  put(groupCode, std::to_string(int(value)));
}
void OdDbDxfTextWriter::wrInt16(int groupCode, OdInt16 value) {
  put(groupCode, std::to_string(int(value)));
}
void OdDbDxfTextWriter::wrUInt16(int groupCode, OdUInt16 value) {
  put(groupCode, std::to_string(unsigned(value)));
}
void OdDbDxfTextWriter::wrInt32(int groupCode, OdInt32 value) {
  put(groupCode, std::to_string(long(value)));
}
void OdDbDxfTextWriter::wrUInt32(int groupCode, OdUInt32 value) {
  put(groupCode, std::to_string(static_cast<unsigned long>(value)));
}
void OdDbDxfTextWriter::wrInt64(int groupCode, OdInt64 value) {
  put(groupCode, std::to_string(static_cast<long long>(value)));
}
void OdDbDxfTextWriter::wrDouble(int groupCode, double value, int precision) {
  putDouble(groupCode, value, precision);
}
void OdDbDxfTextWriter::wrPoint2d(int groupCode, const OdGePoint2d& value, int precision) {
  putDouble(groupCode, value.x, precision);
  putDouble(groupCode + 10, value.y, precision);
}
void OdDbDxfTextWriter::wrPoint3d(int groupCode, const OdGePoint3d& value, int precision) {
  putXyz(groupCode, value.x, value.y, value.z, precision);
}
void OdDbDxfTextWriter::wrVector3d(int groupCode, const OdGeVector3d& value, int precision) {
  putXyz(groupCode, value.x, value.y, value.z, precision);
}
void OdDbDxfTextWriter::wrHandle(int groupCode, OdDbHandle handle) {
  put(groupCode, hexHandle(handle));
}
void OdDbDxfTextWriter::wrObjectId(int groupCode, const OdDbObjectId& id) {
  put(groupCode, hexHandle(id.handle()));
}

// Writes the byte count under lengthCode, then the bytes as 310 items of at most 127 bytes, or 254
// digits. 300 bytes make chunks of 127, 127 and 46; empty data writes the count 0 and no chunk.
void OdDbDxfTextWriter::wrBinaryChunks(int lengthCode, const OdBinaryData& data) {
  static const char kHex[] = "0123456789ABCDEF";
  wrInt32(lengthCode, static_cast<OdInt32>(data.length()));
  const unsigned kChunk = 127;
  const OdUInt8* bytes = data.getPtr();
  const unsigned n = data.length();
  // Each chunk goes straight into the text as one item: the code, then its hexadecimal digits.
  for (unsigned at = 0; at < n; at += kChunk) {
    const unsigned end = std::min(n, at + kChunk);
    // put() is bypassed here, so the layout must match what it writes: 310 already fills the three
    // columns, and it is not among the codes dropped for R12.
    m_text += "310\r\n";
    const size_t start = m_text.size();
    m_text.resize(start + 2 * size_t(end - at));
    // Taken only after the resize, which may move the buffer of m_text.
    char* out = &m_text[start];
    for (unsigned i = at; i < end; ++i) {
      *out++ = kHex[bytes[i] >> 4];
      *out++ = kHex[bytes[i] & 15];
    }
    m_text += "\r\n";
  }
}

// The writer cannot be read from. The -1 is also what the reader's nextItem returns at its end, so
// a loop that reads items stops at once.
int OdDbDxfTextWriter::nextItem() {
  notApplicable();
  return -1;
}
void OdDbDxfTextWriter::pushBackItem() {
  notApplicable();
}
bool OdDbDxfTextWriter::atSubclassData(const OdString&) {
  notApplicable();
  return false;
}
OdString OdDbDxfTextWriter::rdString() {
  notApplicable();
  return OdString();
}
// Each remaining read call reports itself through notApplicable() and returns a value-initialized
// result, which is 0 or false for the plain types.
#define WRITER_NO_READ(Type, name) \
  Type OdDbDxfTextWriter::name() { \
    notApplicable();               \
    return Type();                 \
  }
WRITER_NO_READ(bool, rdBool)
WRITER_NO_READ(OdInt8, rdInt8)
WRITER_NO_READ(OdInt16, rdInt16)
WRITER_NO_READ(OdUInt16, rdUInt16)
WRITER_NO_READ(OdInt32, rdInt32)
WRITER_NO_READ(OdUInt32, rdUInt32)
WRITER_NO_READ(OdInt64, rdInt64)
WRITER_NO_READ(double, rdDouble)
WRITER_NO_READ(OdGePoint3d, rdPoint3d)
WRITER_NO_READ(OdGePoint2d, rdPoint2d)
WRITER_NO_READ(OdGeVector3d, rdVector3d)
WRITER_NO_READ(OdDbHandle, rdHandle)
WRITER_NO_READ(OdDbObjectId, rdObjectId)
#undef WRITER_NO_READ

// ---- reader -----------------------------------------------------------------------------------

OdDbDxfTextReader::OdDbDxfTextReader() = default;

// The database is what rdObjectId resolves handles against; with a null one, object ids read as
// null while the other values read normally.
OdDbDxfTextReaderPtr OdDbDxfTextReader::createObject(OdDbDatabase* pDb) {
  OdDbDxfTextReaderPtr p = OdRxObjectImpl<OdDbDxfTextReader>::createObject();
  p->setDatabase(pDb);
  return p;
}

namespace {

// The lines of a text in order, each without its end (LF, or CR LF): from memory, or from a
// file read in parts (each part ends at a line end; a longer line gets a larger part).
class Lines {
 public:
  // A non-null m_text selects the memory mode throughout the class; the descriptor constructor
  // leaves it null, and the bytes then come from m_part.
  Lines(const char* text, size_t size) : m_text(text), m_size(size) {}
  Lines(int fd, size_t size) : m_fd(fd), m_size(size) {}

  // Has to run before the first next(). Only the position moves, so the offsets handed out later
  // still count from the start of the text, with the mark included.
  void skipBom() {
    if (!have(3)) return;
    if (std::memcmp(at(m_pos), "\xEF\xBB\xBF", 3) == 0) m_pos = 3;
  }
  // The next line: where it starts in the text, its bytes (valid until the next call) and
  // whether anything follows it. False at the end, or when the file could not be read.
  bool next(size_t& start, const char*& bytes, size_t& length, bool& last) {
    if (m_pos >= m_size) return false;
    const char* lf = nullptr;
    for (;;) {
      const size_t avail = available();
      lf = static_cast<const char*>(std::memchr(at(m_pos), '\n', avail));
      if (lf || m_pos + avail >= m_size) break;
      // The part is read again from the start of the line, not extended, so a line that crosses a
      // part's end lies in one piece. With 100 bytes left, fill raises the wanted 200 to a full
      // kPart; a line longer than a part doubles it each time.
      if (!fill(2 * avail)) return false;
    }
    const size_t end = lf ? m_pos + static_cast<size_t>(lf - at(m_pos)) : m_size;
    start = m_pos;
    bytes = at(m_pos);
    length = end - m_pos;
    if (length > 0 && bytes[length - 1] == '\r') --length;
    // Without a final line feed this is one past m_size, which is why the end tests use >= and not
    // ==.
    m_pos = end + 1;
    last = m_pos >= m_size;
    return true;
  }
  bool failed() const { return m_failed; }

 private:
  static constexpr size_t kPart = 1 << 20;
  // In file mode pos must lie inside the part now loaded, so available() or have() has to come
  // first.
  const char* at(size_t pos) const { return m_text ? m_text + pos : &m_part[pos - m_partAt]; }
  // Bytes from m_pos that can be looked at now.
  size_t available() {
    if (m_text) return m_size - m_pos;
    if (m_pos < m_partAt || m_pos >= m_partAt + m_part.size()) {
      if (!fill(kPart)) return 0;
    }
    return m_partAt + m_part.size() - m_pos;
  }
  bool have(size_t n) {
    if (m_size < n) return false;
    return m_text || (fill(kPart) && m_part.size() >= n);
  }
  // Reads the part from m_pos on, at least want bytes (fewer at the end of the file).
  bool fill(size_t want) {
    // Clipped to what is left of the file, so that a short last part does not count as a failed
    // read.
    want = std::min(std::max(want, kPart), m_size - m_pos);
    m_part.resize(want);
    m_partAt = m_pos;
    if (odReadAt(m_fd, &m_part[0], want, m_pos)) return true;
    m_failed = true;
    m_part.clear();
    return false;
  }

  const char* m_text = nullptr;
  int m_fd = -1;
  size_t m_size;
  size_t m_pos = 0;
  std::string m_part;
  size_t m_partAt = 0;
  bool m_failed = false;
};

}  // namespace

// Keeps its own copy, so the caller's string may go away afterwards.
OdResult OdDbDxfTextReader::setText(const std::string& text) {
  releaseText();
  m_own = text;
  m_text = m_own.data();
  m_size = m_own.size();
  Lines lines(m_text, m_size);
  return split(lines);
}

OdResult OdDbDxfTextReader::setText(std::string&& text) {
  releaseText();
  m_own = std::move(text);
  m_text = m_own.data();
  m_size = m_own.size();
  Lines lines(m_text, m_size);
  return split(lines);
}

// Nothing is copied: the items point into the caller's buffer, which must stay alive and unchanged
// for as long as values are read. A null text counts as empty.
OdResult OdDbDxfTextReader::setTextView(const char* text, size_t size) {
  releaseText();
  m_text = text ? text : "";
  m_size = text ? size : 0;
  Lines lines(m_text, m_size);
  return split(lines);
}

// Takes over the descriptor: releaseText() closes it when another text is set or the reader is
// destroyed, also after a failure here. The file must stay unchanged meanwhile, since values are
// read from it again on demand.
OdResult OdDbDxfTextReader::setTextFile(int fd, size_t size) {
  releaseText();
  m_fd = fd;
  m_size = size;
  Lines lines(fd, size);
  const OdResult res = split(lines);
  // split() returns eOk when a read fails midway, since to it that looks like the end of the
  // lines. Without this test a file read in part would pass as a whole one.
  if (res == eOk && lines.failed()) {
    m_errorLine = 0;
    m_errorWhat = OD_T("the file could not be read");
    m_status = eFileError;
    m_items.clear();
    return m_status;
  }
  return res;
}

// The items are left as they are and still hold offsets into the old text, so each setter goes on
// to split(), which clears them.
void OdDbDxfTextReader::releaseText() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_own = std::string();
  m_text = nullptr;
  m_size = 0;
  m_window = std::string();
  m_windowAt = 0;
}

OdDbDxfTextReader::~OdDbDxfTextReader() {
  releaseText();
}

// Pairs the lines into items and checks the codes, but leaves the values unparsed; a malformed
// number shows only when it is read. On refusal no items remain, and m_errorLine holds the line
// counted from 1.
template <class Lines>
OdResult OdDbDxfTextReader::split(Lines& lines) {
  // The default reason, used when refuse() gets a null text. It is set on success too, so it means
  // something only together with a bad status.
  m_errorWhat = OD_T("a group code is not a number or a value is missing");
  m_items.clear();
  m_next = m_current = 0;
  m_objectLimit = false;
  m_status = eOk;
  m_errorLine = 0;
  const auto refuse = [this](int line, const OdChar* what) {
    m_errorLine = line;
    if (what) m_errorWhat = what;
    m_status = eBadFileFormat;
    m_items.clear();
    return m_status;
  };
  // Items keep where their value lies in 32 bits; no file that is read comes near that.
  if (m_size > 0xFFFFFFF0u) return refuse(1, OD_T("the text is too large"));
  lines.skipBom();
  int line = 0;
  size_t at = 0, length = 0;
  const char* bytes = nullptr;
  bool last = false;
  while (lines.next(at, bytes, length, last)) {
    ++line;
    const std::string t = trim(std::string(bytes, length));
    // Only a blank line that ends the text is let through; one in the middle stands where a group
    // code must be and is refused.
    if (t.empty() && last) break;  // trailing blank line
    char* end = nullptr;
    errno = 0;
    const long code = std::strtol(t.c_str(), &end, 10);
    // errno catches numbers too long for a long, and *end catches text after the digits, such as
    // "10a".
    if (t.empty() || *end != '\0' || errno != 0 || code < -5 || code > 1071)
      return refuse(line, nullptr);
    const int codeLineNo = line;
    if (!lines.next(at, bytes, length, last)) {
      if (lines.failed()) return eOk;  // the caller reports it
      // A missing value is reported at the line of its group code, as there is no value line to
      // name.
      return refuse(codeLineNo, nullptr);
    }
    ++line;
    // A U+0000 (raw or as "^@") would be cut off wherever the text is used zero-terminated.
    if (holdsZero(bytes, length)) return refuse(line, OD_T("a value holds the character U+0000"));
    m_items.push_back(
        Item{static_cast<OdUInt32>(at), static_cast<OdUInt32>(length), static_cast<OdInt16>(code)});
  }
  return eOk;
}

// For a file, the pointer is good only until the next call, which may refill the window. A failed
// read throws OdError instead of setting m_status, so whatever fetches a value from a file can
// throw.
const char* OdDbDxfTextReader::rawAt(const Item& item) const {
  if (m_fd < 0) return m_text + item.at;
  // A file is read again in windows around what is asked for: readers look at nearby items.
  const size_t kWindow = 256 * 1024;
  // The window starts at the item asked for: after one at offset 1000000, items that end within
  // the next 262144 bytes need no read, while a step back to an earlier one does.
  if (item.at < m_windowAt || item.at + item.length > m_windowAt + m_window.size()) {
    // The larger of the two sizes keeps a value longer than the window whole; the smaller one
    // stops at the end of the file.
    const size_t want = std::min(std::max<size_t>(item.length, kWindow), m_size - item.at);
    m_window.resize(want);
    m_windowAt = item.at;
    if (!odReadAt(m_fd, &m_window[0], want, item.at)) {
      m_window.clear();
      throw OdError(eFileError, OD_T("the DXF file could not be read again: it was changed or "
                                     "a read failed"));
    }
  }
  return m_window.data() + (item.at - m_windowAt);
}

bool OdDbDxfTextReader::holdsZero(const char* raw, size_t size) {
  // As decodeValue reads carets: "^ " is a caret, "^@" a U+0000.
  for (size_t i = 0; i < size; ++i) {
    if (raw[i] == '\0') return true;
    if (raw[i] == '^' && i + 1 < size) {
      if (raw[i + 1] == '@') return true;
      // A pair is stepped over as a whole, as decodeValue does. In "^^@" the first two characters
      // are one control character and '@' is plain text; without the step, "^@" would be seen
      // there.
      if (raw[i + 1] == ' ' || (raw[i + 1] > '@' && raw[i + 1] <= '_')) ++i;
    }
  }
  return false;
}

OdString OdDbDxfTextReader::valueOf(const Item& item) const {
  return decodeValue(std::string(rawAt(item), item.length));
}

std::string OdDbDxfTextReader::numberTextOf(const Item& item) const {
  // Carets stand for control characters, which trimming may remove: those values are decoded
  // first. Others are taken as they are (bytes that are not UTF-8 spoil a number either way).
  const char* raw = rawAt(item);
  // "^I42" decodes to a tab and 42, and trimming then leaves "42"; trimmed first, the caret pair
  // would stay and the number would be refused.
  if (std::memchr(raw, '^', item.length)) return trim(valueOf(item).toUtf8());
  return trim(std::string(raw, item.length));
}

bool OdDbDxfTextReader::valueIs(const Item& item, const OdString& value) const {
  return valueOf(item) == value;
}

// Keeps the first error and its line; later ones change nothing, and reading goes on with the
// neutral values of the rd methods.
void OdDbDxfTextReader::fail(OdResult code) {
  if (m_status == eOk) {
    m_status = code;
    m_errorLine = currentLine();
  }
}

// m_current is the index of the current item plus one, with 0 for none, whereas m_next is the
// plain index of the item to come. Right after an item is read, the two are therefore equal.
bool OdDbDxfTextReader::haveCurrent() const {
  return m_current != 0 && m_current <= m_items.size();
}

int OdDbDxfTextReader::currentLine() const {
  // Every item takes two lines: its group code and its value.
  return haveCurrent() ? static_cast<int>(2 * (m_current - 1) + 1) : 0;
}

int OdDbDxfTextReader::currentGroupCode() const {
  return haveCurrent() ? m_items[m_current - 1].code : -1;
}

// Unlike rdString, this sets no error when there is no current item.
OdString OdDbDxfTextReader::currentValue() const {
  return haveCurrent() ? valueOf(m_items[m_current - 1]) : OdString();
}

// While m_objectLimit is set, the next 0 group acts as the end of the data, so an object's reading
// code cannot run into the object that follows.
bool OdDbDxfTextReader::limitReached(size_t index) const {
  return index >= m_items.size() || (m_objectLimit && m_items[index].code == 0);
}

// Expects m_next to stand at the 0 group that opens the object and does not check it. That item
// becomes current, so rdString() then gives the object's type name, and the limit holds from the
// item after it.
void OdDbDxfTextReader::beginObject() {
  m_objectLimit = false;
  if (m_next < m_items.size()) {
    m_current = m_next + 1;
    ++m_next;
  }
  m_objectLimit = true;
}

// The mark is an item index; one past the end is cut back to the end. No item is current
// afterwards, so nextItem() has to come before any rd call.
void OdDbDxfTextReader::rewindTo(size_t mark) {
  m_objectLimit = false;
  m_next = mark > m_items.size() ? m_items.size() : mark;
  m_current = 0;
}

// Looks at each 5 and 105 item of the whole text without moving the reading position or setting an
// error; unreadable handles are passed over. Handles 1F and 2A give 2A.
OdDbHandle OdDbDxfTextReader::maxHandle() const {
  OdDbHandle maxH = 0;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const Item& item = m_items[i];
    if (item.code != 5 && item.code != 105) continue;
    const std::string t = numberTextOf(item);
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(t.c_str(), &end, 16);
    // strtoull accepts a minus sign and wraps the number around, hence the test for '-'. Values
    // from 2^62 up are left out of the maximum.
    if (!t.empty() && *end == '\0' && errno == 0 && t[0] != '-' && v > maxH && v < (1ull << 62))
      maxH = v;
  }
  return maxH;
}

// Skips whatever the object left unread, so the next beginObject() finds its 0 group even if the
// reading code stopped early.
void OdDbDxfTextReader::endObject() {
  m_objectLimit = false;
  while (m_next < m_items.size() && m_items[m_next].code != 0) ++m_next;
  m_current = 0;
}

// At the limit m_next stays put, so further calls keep returning -1 until endObject() or
// rewindTo() lifts it.
int OdDbDxfTextReader::nextItem() {
  if (limitReached(m_next)) {
    m_current = 0;
    return -1;
  }
  m_current = m_next + 1;
  ++m_next;
  return m_items[m_current - 1].code;
}

// Undoes just one step: m_current is cleared, so a second call in a row does nothing.
void OdDbDxfTextReader::pushBackItem() {
  if (haveCurrent() && m_next == m_current) {
    --m_next;
    m_current = 0;
  }
}

// Does not regard the object limit: it looks at the item itself, either past the last one or a 0
// group with the value EOF.
bool OdDbDxfTextReader::atEOF() {
  return m_next >= m_items.size() ||
         (m_items[m_next].code == 0 && valueIs(m_items[m_next], OD_T("EOF")));
}

bool OdDbDxfTextReader::atEndOfObject() {
  return limitReached(m_next) || m_items[m_next].code == 0;
}

// Skips to the next 100 marker and takes it only if the name matches. On a mismatch the reader
// stays in front of the marker, so another class name can be tried; the items skipped on the way
// there are not returned.
bool OdDbDxfTextReader::atSubclassData(const OdString& className) {
  while (!limitReached(m_next) && m_items[m_next].code != 100 && m_items[m_next].code != 0)
    ++m_next;
  m_current = 0;
  if (limitReached(m_next) || m_items[m_next].code != 100 || !valueIs(m_items[m_next], className))
    return false;
  m_current = m_next + 1;
  ++m_next;
  return true;
}

OdString OdDbDxfTextReader::rdString() {
  if (!haveCurrent()) {
    fail(eBadDxfSequence);
    return OdString();
  }
  return valueOf(m_items[m_current - 1]);
}

bool OdDbDxfTextReader::currentNumberText(std::string& text) {
  if (!haveCurrent()) {
    fail(eBadDxfSequence);
    return false;
  }
  text = numberTextOf(m_items[m_current - 1]);
  return true;
}

// The whole text must be a decimal number between lo and hi: "1.0" is refused at the point, and a
// number too long for long long through errno. The result is then 0 with eBadFileFormat.
long long OdDbDxfTextReader::rdInteger(long long lo, long long hi) {
  std::string t;
  if (!currentNumberText(t)) return 0;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (t.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
    fail(eBadFileFormat);
    return 0;
  }
  return v;
}

bool OdDbDxfTextReader::rdBool() {
  return rdInteger(-32768, 32767) != 0;
}
OdInt8 OdDbDxfTextReader::rdInt8() {
  // The range joins the signed and unsigned forms of the width, as the other sized reads do: 200
  // is accepted and becomes -56, and in rdUInt16 a -1 becomes 65535.
  return static_cast<OdInt8>(rdInteger(-128, 255));
}
OdInt16 OdDbDxfTextReader::rdInt16() {
  return static_cast<OdInt16>(rdInteger(-32768, 32767));
}
OdUInt16 OdDbDxfTextReader::rdUInt16() {
  return static_cast<OdUInt16>(rdInteger(-32768, 65535));
}
OdInt32 OdDbDxfTextReader::rdInt32() {
  return static_cast<OdInt32>(
      rdInteger(std::numeric_limits<OdInt32>::min(), std::numeric_limits<OdUInt32>::max()));
}
OdUInt32 OdDbDxfTextReader::rdUInt32() {
  return static_cast<OdUInt32>(
      rdInteger(std::numeric_limits<OdInt32>::min(), std::numeric_limits<OdUInt32>::max()));
}
OdInt64 OdDbDxfTextReader::rdInt64() {
  return static_cast<OdInt64>(
      rdInteger(std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()));
}

double OdDbDxfTextReader::rdDouble() {
  std::string t;
  if (!currentNumberText(t)) return 0.0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // "nan", and numbers too large such as "1e999" which strtod turns into infinity, are refused
  // here, so callers get only finite values.
  if (t.empty() || *end != '\0' || !std::isfinite(v)) {
    fail(eBadFileFormat);
    return 0.0;
  }
  return v;
}

OdGePoint3d OdDbDxfTextReader::rdPoint3d() {
  // Taken before any further item is read, because nextItem() makes another item current and with
  // it another code.
  const int code = currentGroupCode();
  OdGePoint3d pt;
  pt.x = rdDouble();
  // Looks ahead without consuming, so an item that is no part of the point is left for the caller.
  // Starting at 10, a 20 gives y and then a 30 gives z; a 30 straight after the 10 stays unread.
  if (!limitReached(m_next) && m_items[m_next].code == code + 10) {
    nextItem();
    pt.y = rdDouble();
    if (!limitReached(m_next) && m_items[m_next].code == code + 20) {
      nextItem();
      pt.z = rdDouble();
    }
  }
  return pt;
}

OdGePoint2d OdDbDxfTextReader::rdPoint2d() {
  // A third coordinate that follows is consumed and dropped, so it does not turn up as a stray
  // item.
  const OdGePoint3d pt = rdPoint3d();
  return OdGePoint2d(pt.x, pt.y);
}

OdGeVector3d OdDbDxfTextReader::rdVector3d() {
  const OdGePoint3d pt = rdPoint3d();
  return OdGeVector3d(pt.x, pt.y, pt.z);
}

OdDbHandle OdDbDxfTextReader::rdHandle() {
  std::string t;
  if (!currentNumberText(t)) return 0;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(t.c_str(), &end, 16);
  // strtoull would accept a sign and turn "-1" into the largest handle, so signs are refused.
  // "1AF" gives 431.
  if (t.empty() || t[0] == '-' || t[0] == '+' || *end != '\0' || errno != 0) {
    fail(eBadFileFormat);
    return 0;
  }
  return static_cast<OdDbHandle>(v);
}

OdDbObjectId OdDbDxfTextReader::rdObjectId() {
  const OdDbHandle h = rdHandle();
  // A handle that could not be parsed also arrives here as 0 and gives a null id; only m_status
  // tells it from a real null handle.
  if (!h || !m_pDb) return OdDbObjectId::kNull;
  return m_pDb->getOdDbObjectId(h, true);
}

// The mirror of WRITER_NO_READ: a write call on the reader goes to notApplicable() and leaves the
// items and the position alone.
#define READER_NO_WRITE(name, ...)            \
  void OdDbDxfTextReader::name(__VA_ARGS__) { \
    notApplicable();                          \
  }
READER_NO_WRITE(wrString, int, const OdString&)
READER_NO_WRITE(wrBool, int, bool)
READER_NO_WRITE(wrInt8, int, OdInt8)
READER_NO_WRITE(wrInt16, int, OdInt16)
READER_NO_WRITE(wrUInt16, int, OdUInt16)
READER_NO_WRITE(wrInt32, int, OdInt32)
READER_NO_WRITE(wrUInt32, int, OdUInt32)
READER_NO_WRITE(wrInt64, int, OdInt64)
READER_NO_WRITE(wrDouble, int, double, int)
READER_NO_WRITE(wrPoint2d, int, const OdGePoint2d&, int)
READER_NO_WRITE(wrPoint3d, int, const OdGePoint3d&, int)
READER_NO_WRITE(wrVector3d, int, const OdGeVector3d&, int)
READER_NO_WRITE(wrHandle, int, OdDbHandle)
READER_NO_WRITE(wrObjectId, int, const OdDbObjectId&)
#undef READER_NO_WRITE
