// DXF import: reads drawings that other programs wrote (ASCII DXF, R12 to 2018) into the
// platform's database: layers, blocks and the entities the platform has classes for, with
// their colours (by layer, by block, true colour). The notes' own classes, listed in the
// file's CLASSES section, are read through their registered classes, or kept as proxies when
// their module is not loaded.
//
// The file is read as it comes, a record at a time, so a file of any size is read in little
// more memory than the drawing it makes. What one record may hold is bounded (the length of a
// line, the values of a record, and every count the file declares against the data that
// actually follows). A file that is not DXF, is binary DXF, or
// is damaged is refused with an OdError (eBadFileFormat) whose text names the source and the
// line at fault. Entities of types that are not imported are counted by type (report.skipped)
// and never dropped silently.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "OdString.h"

struct VqDxfImportReport {
  // Entities made, by the type the file gave them (blocks' contents included).
  std::map<std::string, int> imported;
  // Entities not imported, by type (with a reason in brackets where it is not the type).
  std::map<std::string, int> skipped;
  // Other things worth telling the user, one line each.
  std::vector<std::string> warnings;
  int importedCount() const;
  int skippedCount() const;
  // "skipped 3 DIMENSION, 1 IMAGE" (largest counts first), or empty when nothing was skipped.
  std::string skippedLine() const;
};

struct VqDxfLimits {
  size_t maxBytes = SIZE_MAX;         // size of the file (no bound)
  size_t maxItems = SIZE_MAX;         // group code / value pairs (no bound)
  size_t maxLineBytes = 16u << 20;    // one line
  size_t maxRecordGroups = 10000000;  // values of one record
  int maxPolylineVertices = 1000000;
  int maxHatchLoops = 100000;
  int maxHatchEdges = 1000000;   // edges and boundary vertices of one hatch
  int maxSplinePoints = 100000;  // knots, control or fit points of one spline
};

// Whether the first bytes look like DXF (ASCII or binary) rather than another format.
bool vqLooksLikeDxf(const std::string& head);

// Imports DXF text (bytes of the file); sourceName names it in error texts.
OdDbDatabasePtr vqImportDxf(const std::string& bytes, const OdString& sourceName,
                            VqDxfImportReport* pReport = nullptr,
                            const VqDxfLimits& limits = VqDxfLimits());
// Imports DXF text read from a stream as it comes (standard input, for one).
OdDbDatabasePtr vqImportDxfStream(std::istream& in, const OdString& sourceName,
                                  VqDxfImportReport* pReport = nullptr,
                                  const VqDxfLimits& limits = VqDxfLimits());
// Reads a file as it comes and imports it; OdError (eFileError) when it cannot be read,
// (eBadFileFormat) when it is larger than the limit.
OdDbDatabasePtr vqImportDxfFile(const std::string& path, VqDxfImportReport* pReport = nullptr,
                                const VqDxfLimits& limits = VqDxfLimits());
