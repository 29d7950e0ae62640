// DXF records and the values of their groups.
#include "DxfRecord.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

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
  const std::wstring& w = value.str();
  size_t b = 0, e = w.size();
  while (b < e && (w[b] == L' ' || w[b] == L'\t')) ++b;
  while (e > b && (w[e - 1] == L' ' || w[e - 1] == L'\t')) --e;
  std::string t(e - b, '\0');
  for (size_t i = b; i < e; ++i) {
    if (static_cast<unsigned>(w[i]) >= 0x80) {
      t = narrow(value);
      t.erase(0, t.find_first_not_of(" \t"));
      t.erase(t.find_last_not_of(" \t") + 1);
      return t;
    }
    t[i - b] = static_cast<char>(w[i]);
  }
  return t;
}

}  // namespace

void RecordReader::bad(const std::string& what, int line) const {
  const std::string text = narrow(m_source) + ": not a readable DXF file: " + what +
                           (line > 0 ? " (line " + std::to_string(line) + ")" : "");
  throw OdError(eBadFileFormat, OdString::fromUtf8(text));
}

void RecordReader::open(const std::string& text) {
  m_r = OdDbDxfTextReader::createObject(nullptr);
  // text lives until the import ends: the reader works on it in place.
  if (m_r->setTextView(text.data(), text.size()) != eOk)
    bad("a group code is not a number or its value is missing", m_r->errorLine());
  if (m_r->itemCount() == 0) bad("it holds no DXF data", 1);
}

bool RecordReader::read(Record& rec) {
  if (m_hasPending) {
    rec = m_pending;
    m_hasPending = false;
    return true;
  }
  OdDbDxfTextReader* r = m_r.get();
  int code;
  // Comments (999) stand anywhere and are passed over.
  do {
    rec.mark = r->mark();
    code = r->nextItem();
  } while (code == 999);
  if (code < 0) return false;
  rec.line = r->currentLine();
  m_lastLine = rec.line;
  if (code != 0)
    bad("group " + std::to_string(code) + " where a new object (group 0) belongs", rec.line);
  rec.type = trimmedText(r->currentValue());
  rec.groups.clear();
  while (!r->atEndOfObject()) {
    if (r->nextItem() == 999) continue;
    rec.groups.push_back(Group{r->currentGroupCode(), r->currentLine(), r->currentValue()});
    m_lastLine = r->currentLine();
  }
  return true;
}

void RecordReader::skipSection(const std::string& name) {
  Record rec;
  while (read(rec))
    if (rec.type == "ENDSEC") return;
  bad("the file ends inside the " + name + " section", m_lastLine);
}

double RecordReader::number(const Group& g, const Record& r) const {
  const std::string t = trimmedText(g.value);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  if (t.empty() || !end || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    bad("group " + std::to_string(g.code) + " of " + r.type + " is not a number (\"" + t + "\")",
        g.line);
  return v;
}

long RecordReader::integer(const Group& g, const Record& r, long lo, long hi) const {
  const std::string t = trimmedText(g.value);
  char* end = nullptr;
  errno = 0;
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
  return n.isZeroLength() ? OdGeVector3d(0, 0, 1) : n.normal();
}

OdGePoint3d ocsToWorld(const OdGeVector3d& n, const OdGePoint3d& p) {
  const OdGeVector3d ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64)
                              ? OdGeVector3d::kYAxis.crossProduct(n).normal()
                              : OdGeVector3d::kZAxis.crossProduct(n).normal();
  const OdGeVector3d ay = n.crossProduct(ax).normal();
  return OdGePoint3d::kOrigin + ax * p.x + ay * p.y + n * p.z;
}

}  // namespace vqdxf
