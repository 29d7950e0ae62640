// DXF import: the report, the check of a file's first bytes, and the entry points. The import
// itself: DxfImporter (sections, tables, blocks), DxfRecord (the records of the file),
// DxfCodePage (its text encoding) and DxfEntities (the converters, by entity type).
#include "VqDxfImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "DxfImporter.h"
#include "OdError.h"

// Adds up the per-type counts afresh at each call, so it follows later changes to the map; an
// empty map gives 0.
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

std::string VqDxfImportReport::skippedLine() const {
  if (skipped.empty()) return std::string();
  // A map cannot be reordered by count, so its entries are copied out, in name order. The stable
  // sort keeps that order among equal counts: ARC 1, DIMENSION 3, IMAGE 1 gives "skipped 3
  // DIMENSION, 1 ARC, 1 IMAGE".
  std::vector<std::pair<std::string, int>> rows(skipped.begin(), skipped.end());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string line = "skipped";
  for (size_t i = 0; i < rows.size(); ++i)
    line += (i ? ", " : " ") + std::to_string(rows[i].second) + " " + rows[i].first;
  return line;
}

// The head must reach past the end of the first line that is not blank; a shorter one is answered
// with false unless it has the binary signature.
bool vqLooksLikeDxf(const std::string& head) {
  if (head.compare(0, 18, "AutoCAD Binary DXF") == 0) return true;
  // ASCII DXF starts with group 0 (or a comment, 999) on the first line that is not blank.
  size_t i = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < head.size() &&
         (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
    ++i;
  // Without a line end the code may be cut short: a head ending in "0" could go on as "0" or as
  // another number. A head of blanks only also ends here.
  const size_t end = head.find_first_of("\r\n", i);
  if (end == std::string::npos) return false;
  std::string code = head.substr(i, end - i);
  // Codes are often padded: "  0 " has lost its leading blanks in the loop above and loses the
  // trailing one here, leaving "0".
  code.erase(code.find_last_not_of(" \t") + 1);
  return code == "0" || code == "999";
}

namespace {

// The common end of the three entry points, which differ only in the byte source they build.
OdDbDatabasePtr importFrom(std::unique_ptr<vqdxf::ByteSource> source, const OdString& sourceName,
                           VqDxfImportReport* pReport, const VqDxfLimits& limits) {
  VqDxfImportReport local;
  VqDxfImportReport& report = pReport ? *pReport : local;
  // Emptied before the importer gets it, so that a report used for a second import does not add to
  // the first one's counts.
  report = VqDxfImportReport();
  vqdxf::Importer importer(sourceName, report, limits);
  try {
    return importer.run(std::move(source));
  } catch (const OdError&) {
    // Refusals already carry their code and text, so they go on unchanged; only a failed
    // allocation is turned into an OdError.
    throw;
  } catch (const std::bad_alloc&) {
    throw OdError(eOutOfMemory, sourceName + OD_T(": out of memory while importing"));
  }
}

}  // namespace

OdDbDatabasePtr vqImportDxf(const std::string& bytes, const OdString& sourceName,
                            VqDxfImportReport* pReport, const VqDxfLimits& limits) {
  return importFrom(vqdxf::memorySource(bytes.data(), bytes.size()), sourceName, pReport, limits);
}

OdDbDatabasePtr vqImportDxfStream(std::istream& in, const OdString& sourceName,
                                  VqDxfImportReport* pReport, const VqDxfLimits& limits) {
  return importFrom(vqdxf::streamSource(in, sourceName.toUtf8()), sourceName, pReport, limits);
}

OdDbDatabasePtr vqImportDxfFile(const std::string& path, VqDxfImportReport* pReport,
                                const VqDxfLimits& limits) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw OdError(eFileError, OdString::fromUtf8(path + ": cannot open"));
  std::unique_ptr<vqdxf::ByteSource> source = vqdxf::fileSource(fd, path);
  // Asks the open descriptor, not the path, so the size belongs to the very file being read even
  // if the path is replaced meanwhile.
  struct stat st;
  if (::fstat(fd, &st) != 0) throw OdError(eFileError, OdString::fromUtf8(path + ": cannot read"));
  // A regular file too large is refused before it is read.
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limits.maxBytes)
    throw OdError(eBadFileFormat,
                  OdString::fromUtf8(path + ": not a readable DXF file: the file has " +
                                     std::to_string(st.st_size) + " bytes, more than the " +
                                     std::to_string(limits.maxBytes) + " this viewer reads"));
  // Pipes and devices get here without the size check, as their st_size does not tell how much
  // will come; the limits go along to the importer.
  return importFrom(std::move(source), OdString::fromUtf8(path), pReport, limits);
}
