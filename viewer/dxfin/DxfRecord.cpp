// DXF records read as the bytes come, and the values of their groups.
#include "DxfRecord.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DxfCodePage.h"
#include "OdError.h"

namespace vqdxf {

std::string narrow(const OdString& s) {
  return s.toUtf8();
}

namespace {

// A value as UTF-8 without the spaces and tabs around it. Numbers and type names are ASCII and
// short: those are copied as they are, without the conversion of the whole value (the import
// reads millions).
std::string trimmedText(const OdString& value) {
  // Works on the wide characters directly: "  10 " gives b = 2 and e = 4, so two characters are
  // copied.
  const std::wstring& w = value.str();
  size_t b = 0, e = w.size();
  while (b < e && (w[b] == L' ' || w[b] == L'\t')) ++b;
  while (e > b && (w[e - 1] == L' ' || w[e - 1] == L'\t')) --e;
  std::string t(e - b, '\0');
  for (size_t i = b; i < e; ++i) {
    if (static_cast<unsigned>(w[i]) >= 0x80) {
      // One character outside ASCII sends the whole value through the conversion, which starts
      // from the untrimmed text, so it is trimmed again. Neither find can fail here, because the
      // character that led here is not a blank.
      t = narrow(value);
      t.erase(0, t.find_first_not_of(" \t"));
      t.erase(t.find_last_not_of(" \t") + 1);
      return t;
    }
    t[i - b] = static_cast<char>(w[i]);
  }
  return t;
}

// As the platform's DXF reader reads carets: "^ " is a caret, "^@" a U+0000.
bool holdsZero(const char* raw, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (raw[i] == '\0') return true;
    if (raw[i] == '^' && i + 1 < size) {
      if (raw[i + 1] == '@') return true;
      // A caret pair is stepped over as one, so that its second character is not taken for the
      // start of another pair: "^^@" is the control character "^^" followed by a plain "@", not a
      // zero.
      if (raw[i + 1] == ' ' || (raw[i + 1] > '@' && raw[i + 1] <= '_')) ++i;
    }
  }
  return false;
}

class MemorySource : public ByteSource {
 public:
  MemorySource(const char* bytes, size_t size) : m_at(bytes), m_left(size) {}
  size_t read(char* buf, size_t n) override {
    n = std::min(n, m_left);
    // At the end n is 0, which is also the end signal the caller expects; memcpy is then left out
    // because its pointers must be valid even for no bytes.
    if (n) std::memcpy(buf, m_at, n);
    m_at += n;
    m_left -= n;
    return n;
  }

 private:
  const char* m_at;
  size_t m_left;
};

class FileSource : public ByteSource {
 public:
  FileSource(int fd, const std::string& name) : m_fd(fd), m_name(name) {}
  ~FileSource() override {
    if (m_fd >= 0) ::close(m_fd);
  }
  size_t read(char* buf, size_t n) override {
    // A signal can interrupt the call before any byte arrives (EINTR); the read is then repeated,
    // since giving up would refuse a readable file. A short read is passed on as it is.
    for (;;) {
      const ssize_t got = ::read(m_fd, buf, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR)
        throw OdError(eFileError,
                      OdString::fromUtf8(m_name + ": cannot read: " + std::strerror(errno)));
    }
  }

 private:
  int m_fd;
  std::string m_name;
};

class StreamSource : public ByteSource {
 public:
  StreamSource(std::istream& in, const std::string& name) : m_in(in), m_name(name) {}
  size_t read(char* buf, size_t n) override {
    m_in.read(buf, static_cast<std::streamsize>(n));
    // A read that meets the end of the stream sets the fail bit although it may have delivered
    // bytes, so the count decides what is returned and only the bad bit is an error.
    const size_t got = static_cast<size_t>(m_in.gcount());
    if (m_in.bad()) throw OdError(eFileError, OdString::fromUtf8(m_name + ": cannot read"));
    return got;
  }

 private:
  std::istream& m_in;
  std::string m_name;
};

class PrependedSource : public ByteSource {
 public:
  PrependedSource(std::string head, std::unique_ptr<ByteSource> rest)
      : m_head(std::move(head)), m_rest(std::move(rest)) {}
  size_t read(char* buf, size_t n) override {
    // One call never joins the head and the rest: it returns what the head still has, even if that
    // is less than n. An empty or used-up head must go straight on to the rest, since returning 0
    // would mean the end.
    if (m_at < m_head.size()) {
      n = std::min(n, m_head.size() - m_at);
      std::memcpy(buf, m_head.data() + m_at, n);
      m_at += n;
      return n;
    }
    return m_rest->read(buf, n);
  }

 private:
  std::string m_head;
  size_t m_at = 0;
  std::unique_ptr<ByteSource> m_rest;
};

const char kBadItem[] = "a group code is not a number or its value is missing";
const size_t kPart = 1 << 20;  // bytes read at a time

}  // namespace

std::unique_ptr<ByteSource> memorySource(const char* bytes, size_t size) {
  return std::unique_ptr<ByteSource>(new MemorySource(bytes, size));
}
std::unique_ptr<ByteSource> fileSource(int fd, const std::string& name) {
  return std::unique_ptr<ByteSource>(new FileSource(fd, name));
}
std::unique_ptr<ByteSource> streamSource(std::istream& in, const std::string& name) {
  return std::unique_ptr<ByteSource>(new StreamSource(in, name));
}

std::unique_ptr<ByteSource> prependedSource(std::string head, std::unique_ptr<ByteSource> rest) {
  return std::unique_ptr<ByteSource>(new PrependedSource(std::move(head), std::move(rest)));
}

// A line of 0 leaves the line out of the text, as for the bounds on the whole file, which no
// single line breaks.
void RecordReader::bad(const std::string& what, int line) const {
  const std::string text = narrow(m_source) + ": not a readable DXF file: " + what +
                           (line > 0 ? " (line " + std::to_string(line) + ")" : "");
  throw OdError(eBadFileFormat, OdString::fromUtf8(text));
}

// ---- lines and items ----------------------------------------------------------------------------

bool RecordReader::fill() {
  if (m_eof) return false;
  // The bytes not yet taken move to the front, so each pointer into the buffer that was got before
  // this call is stale afterwards. Offsets counted from m_pos stay right.
  if (m_pos > 0) {
    std::memmove(m_buf.data(), m_buf.data() + m_pos, m_end - m_pos);
    m_end -= m_pos;
    m_pos = 0;
  }
  // A line longer than the room left gets more room, up to the bound of a line.
  if (m_buf.size() - m_end < kPart / 2) m_buf.resize(std::max(m_buf.size() * 2, kPart));
  const size_t got = m_src->read(m_buf.data() + m_end, m_buf.size() - m_end);
  if (got == 0) {
    m_eof = true;
    return false;
  }
  // With 700,000 bytes left over in the first buffer of 1,048,576, the room is below half a part,
  // so the buffer doubles before this read. The count covers the whole file, and a file of exactly
  // maxBytes is still accepted.
  m_end += got;
  m_bytesRead += got;
  if (m_bytesRead > m_bounds.maxBytes)
    bad("the file has more than the " + std::to_string(m_bounds.maxBytes) +
            " bytes this viewer reads",
        0);
  return true;
}

bool RecordReader::nextLine(const char*& bytes, size_t& length) {
  // Kept as an offset because fill() may move or reallocate the buffer; it also spares a long line
  // from being searched from its start after each fill.
  size_t searched = 0;  // bytes from m_pos already looked through
  for (;;) {
    const char* from = m_buf.data() + m_pos;
    const char* lf =
        static_cast<const char*>(std::memchr(from + searched, '\n', m_end - m_pos - searched));
    if (lf) {
      bytes = from;
      length = static_cast<size_t>(lf - from);
      m_pos += length + 1;
      break;
    }
    searched = m_end - m_pos;
    // Checked before more is read, so that a line without an end cannot make the buffer grow
    // without limit. A bound of 0 means no bound.
    if (m_bounds.maxLineBytes && searched > m_bounds.maxLineBytes)
      bad("a line is longer than " + std::to_string(m_bounds.maxLineBytes) + " bytes", m_line + 1);
    if (!fill()) {
      // The last line, without a line end.
      if (m_pos >= m_end) return false;
      bytes = m_buf.data() + m_pos;
      length = m_end - m_pos;
      m_pos = m_end;
      break;
    }
  }
  // A line whose end was found at once has not met the check in the loop, so its length is checked
  // here too. The length still counts a carriage return at its end.
  if (m_bounds.maxLineBytes && length > m_bounds.maxLineBytes)
    bad("a line is longer than " + std::to_string(m_bounds.maxLineBytes) + " bytes", m_line + 1);
  if (length > 0 && bytes[length - 1] == '\r') --length;
  ++m_line;
  return true;
}

bool RecordReader::atEnd() {
  return m_pos >= m_end && !fill();
}

OdString RecordReader::decode(const char* raw, size_t size) {
  // Plain ASCII without carets, the common case, is widened character by character and says
  // nothing about the encoding, so m_text stays as it was.
  bool plain = true;
  for (size_t i = 0; i < size && plain; ++i)
    plain = static_cast<unsigned char>(raw[i]) < 0x80 && raw[i] != '^';
  if (plain) {
    std::wstring w(size, L'\0');
    for (size_t i = 0; i < size; ++i) w[i] = static_cast<wchar_t>(raw[i]);
    return OdString(std::move(w));
  }
  std::string bytes;
  bytes.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    if (raw[i] == '^' && i + 1 < size) {
      const char next = raw[i + 1];
      if (next == ' ') {
        bytes += '^';
        ++i;
        continue;
      }
      // The control character is 0x40 below the letter: "^J" is 0x4A - 0x40 = 0x0A, a line feed. A
      // caret before another character, or at the end of the value, stays a caret.
      if (next >= '@' && next <= '_') {
        bytes += static_cast<char>(next - 0x40);
        ++i;
        continue;
      }
    }
    bytes += raw[i];
  }
  // Text is UTF-8 until a value is not; from then on the file is read in its code page.
  if (m_text != Text::kCodePage && isValidUtf8(bytes.data(), bytes.size())) {
    for (char c : bytes)
      if (static_cast<unsigned char>(c) >= 0x80) m_text = Text::kUtf8;
    return OdString::fromUtf8(bytes);
  }
  m_text = Text::kCodePage;
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 2);
  appendFromCodePage(utf8, bytes.data(), bytes.size(), m_cyrillic);
  return OdString::fromUtf8(utf8);
}

bool RecordReader::nextItem(int& code, int& line, OdString& value) {
  // An item handed back by read() or fetched early by open() is given out first. It was counted
  // when it was first read, so it does not count towards maxItems again.
  if (m_haveItem) {
    m_haveItem = false;
    code = m_itemCode;
    line = m_itemLine;
    value = m_itemValue;
    return true;
  }
  const char* bytes = nullptr;
  size_t length = 0;
  if (!nextLine(bytes, length)) return false;
  size_t b = 0, e = length;
  while (b < e && (bytes[b] == ' ' || bytes[b] == '\t')) ++b;
  while (e > b && (bytes[e - 1] == ' ' || bytes[e - 1] == '\t' || bytes[e - 1] == '\r')) --e;
  if (b == e && atEnd()) return false;  // a blank line at the end
  // A copy, because reading the value line below may move the buffer that bytes points into.
  const std::string t(bytes + b, e - b);
  char* end = nullptr;
  errno = 0;
  const long c = std::strtol(t.c_str(), &end, 10);
  // The whole text must be the number: "10x" stops at the x and is refused, as is a blank line
  // with more text after it.
  if (t.empty() || *end != '\0' || errno != 0 || c < -5 || c > 1071) bad(kBadItem, m_line);
  line = m_line;
  if (!nextLine(bytes, length)) bad(kBadItem, line);
  // Has to look at the raw bytes, before decode() turns "^@" into a real zero character inside the
  // value.
  if (holdsZero(bytes, length)) bad("a value holds the character U+0000", m_line);
  if (++m_items > m_bounds.maxItems)
    bad("it has more than " + std::to_string(m_bounds.maxItems) + " items", 0);
  code = static_cast<int>(c);
  value = decode(bytes, length);
  // The header's code page decides how the text after it is read.
  if (m_codePageNext && code == 3) m_cyrillic = trimmedText(value) == "ANSI_1251";
  // Holds for the very next item only: group 9 with "$DWGCODEPAGE" sets it, and the group 3 that
  // follows directly is taken as the code page.
  m_codePageNext = code == 9 && value == OD_T("$DWGCODEPAGE");
  return true;
}

void RecordReader::open(std::unique_ptr<ByteSource> source, const RecordBounds& bounds) {
  m_src = std::move(source);
  m_bounds = bounds;
  m_buf.assign(kPart, '\0');
  m_pos = m_end = 0;
  // A source may deliver a single byte at a time, so this goes on until the three bytes of a
  // byte-order mark can be compared or the source ends.
  while (m_end < 3 && fill()) {
  }
  if (m_end >= 3 && std::memcmp(m_buf.data(), "\xEF\xBB\xBF", 3) == 0) m_pos = 3;
  if (!nextItem(m_itemCode, m_itemLine, m_itemValue)) bad("it holds no DXF data", 1);
  // The first item was read only to prove that there is one; it is kept for the first read(). The
  // flag is set after the call, as nextItem() would otherwise return the empty held item.
  m_haveItem = true;
}

// ---- records ------------------------------------------------------------------------------------

bool RecordReader::read(Record& rec) {
  if (m_hasPending) {
    rec = m_pending;
    m_hasPending = false;
    return true;
  }
  int code = 0, line = 0;
  OdString value;
  // Comments (999) stand anywhere and are passed over.
  do {
    if (!nextItem(code, line, value)) return false;
  } while (code == 999);
  rec.line = line;
  m_lastLine = line;
  if (code != 0)
    bad("group " + std::to_string(code) + " where a new object (group 0) belongs", line);
  rec.type = trimmedText(value);
  rec.groups.clear();
  // A record has no end mark: it ends at the next group 0, which is held back as the start of the
  // following record, or at the end of the text, where the record is still returned.
  while (nextItem(code, line, value)) {
    if (code == 0) {
      m_haveItem = true;
      m_itemCode = code;
      m_itemLine = line;
      m_itemValue = std::move(value);
      break;
    }
    if (code == 999) continue;
    // Tested before the group is added, so a record may hold exactly maxRecordGroups values; 0
    // means no bound. Comments do not count here, though they do count as items of the file.
    if (m_bounds.maxRecordGroups && rec.groups.size() >= m_bounds.maxRecordGroups)
      bad("a " + rec.type + " with more than " + std::to_string(m_bounds.maxRecordGroups) +
              " values",
          rec.line);
    rec.groups.push_back(Group{code, line, std::move(value)});
    m_lastLine = line;
  }
  return true;
}

void RecordReader::skipSection(const std::string& name) {
  Record rec;
  // Skipped records are still read in full, so the bounds and the checks on group codes hold in a
  // skipped section too.
  while (read(rec))
    if (rec.type == "ENDSEC") return;
  bad("the file ends inside the " + name + " section", m_lastLine);
}

OdDbDxfTextReaderPtr RecordReader::readerFor(const Record& r, OdDbDatabase* pDb) const {
  // The record as DXF text again: group codes and values, carets for control characters.
  std::string text = "0\n" + r.type + "\n";
  for (const Group& g : r.groups) {
    text += std::to_string(g.code);
    text += '\n';
    for (char ch : g.value.toUtf8()) {
      // Unsigned, so that the bytes of a UTF-8 sequence (0x80 and up) are not negative and taken
      // for control characters. This reverses decode(): a line feed becomes "^J" and cannot split
      // the value into two lines.
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c == '^') {
        text += "^ ";
      } else if (c < 0x20) {
        text += '^';
        text += static_cast<char>(c + 0x40);
      } else {
        text += ch;
      }
    }
    text += '\n';
  }
  OdDbDxfTextReaderPtr rd = OdDbDxfTextReader::createObject(pDb);
  if (rd->setText(std::move(text)) != eOk) bad("a record cannot be read again", r.line);
  rd->beginObject();
  return rd;
}

// ---- values -------------------------------------------------------------------------------------

double RecordReader::number(const Group& g, const Record& r) const {
  const std::string t = trimmedText(g.value);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // strtod accepts "inf" and "nan", which the last test refuses; "1e999" fails with ERANGE, and
  // "12.5x" because text is left over.
  if (t.empty() || !end || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    bad("group " + std::to_string(g.code) + " of " + r.type + " is not a number (\"" + t + "\")",
        g.line);
  return v;
}

long RecordReader::integer(const Group& g, const Record& r, long lo, long hi) const {
  const std::string t = trimmedText(g.value);
  char* end = nullptr;
  errno = 0;
  // Read in the wider type and compared with the range before it is narrowed to long. "3.0" is
  // refused, since reading stops at the point.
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

OdGePoint3d RecordReader::point(const Record& r, size_t& i) const {
  const int c = r.groups[i].code;
  OdGePoint3d p(number(r.groups[i], r), 0, 0);
  // Only directly following groups count: with 10, 20, 30 at places 4 to 6, i ends at 6, and a
  // caller's own ++i goes on behind the point. A z is looked for only after a y.
  if (i + 1 < r.groups.size() && r.groups[i + 1].code == c + 10) {
    p.y = number(r.groups[++i], r);
    if (i + 1 < r.groups.size() && r.groups[i + 1].code == c + 20) p.z = number(r.groups[++i], r);
  }
  return p;
}

OdGeVector3d RecordReader::normalOf(const Record& r) const {
  OdGeVector3d n(0, 0, 1);
  for (const Group& g : r.groups) {
    if (g.code == 210) n.x = number(g, r);
    if (g.code == 220) n.y = number(g, r);
    if (g.code == 230) n.z = number(g, r);
  }
  // The result has unit length, as ocsToWorld() needs: 0, 0, 2 gives 0, 0, 1. A zero vector has no
  // direction and becomes the z axis.
  return n.isZeroLength() ? OdGeVector3d(0, 0, 1) : n.normal();
}

OdGePoint3d ocsToWorld(const OdGeVector3d& n, const OdGePoint3d& p) {
  // Close to the z axis, the product with z would be almost zero and its direction unreliable, so
  // y is used there. For n = (0, 0, -1) this gives ax = (-1, 0, 0) and ay = (0, 1, 0), so the
  // point (1, 2, 3) becomes (-1, 2, -3).
  const OdGeVector3d ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64)
                              ? OdGeVector3d::kYAxis.crossProduct(n).normal()
                              : OdGeVector3d::kZAxis.crossProduct(n).normal();
  const OdGeVector3d ay = n.crossProduct(ax).normal();
  return OdGePoint3d::kOrigin + ax * p.x + ay * p.y + n * p.z;
}

}  // namespace vqdxf
