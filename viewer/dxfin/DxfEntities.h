// The conversion of DXF entity records into platform entities, by entity type.
#pragma once

#include <string>
#include <vector>

#include "DbAttribute.h"
#include "DbEntity.h"
#include "DxfRecord.h"

namespace vqdxf {

class Importer;

// Converts one entity record (with the records that follow it: VERTEX after POLYLINE, ATTRIB
// after INSERT) into a platform entity without layer, colour or block; null when the record
// makes none, which the converter counts as skipped with its reason.
using Converter = OdDbEntityPtr (*)(Importer& im, const Record& r,
                                    const std::vector<Record>& followers);

// The converter of an entity type (LINE, CIRCLE, ...), null for a type that has none.
Converter converterFor(const std::string& type);

// An entity of a class the file's CLASSES section names (the notes).
OdDbEntityPtr convertCustom(Importer& im, const Record& r, const std::vector<Record>& followers);
// An attribute of an insert (an ATTRIB record), null when it makes none (counted as skipped).
OdDbAttributePtr convertAttribute(Importer& im, const Record& r);
// An attribute definition in a block (ATTDEF).
OdDbEntityPtr convertAttDef(Importer& im, const Record& r, const std::vector<Record>& followers);
// The text groups of a TEXT, ATTRIB or ATTDEF record (attribute: the latter two) read into t.
void readTextInto(Importer& im, const Record& r, bool attribute, OdDbText* t);

// The converters of the types with much to convert, each in its own file.
OdDbEntityPtr convertText(Importer& im, const Record& r, const std::vector<Record>& followers);
OdDbEntityPtr convertMText(Importer& im, const Record& r, const std::vector<Record>& followers);
OdDbEntityPtr convertHatch(Importer& im, const Record& r, const std::vector<Record>& followers);
OdDbEntityPtr convertDimension(Importer& im, const Record& r, const std::vector<Record>& followers);
OdDbEntityPtr convertLeader(Importer& im, const Record& r, const std::vector<Record>& followers);
// A DIMSTYLE record of the TABLES section.
void readDimStyle(Importer& im, const Record& r);

}  // namespace vqdxf
