// The import of one DXF file: its sections, the LAYER table and the block definitions, and
// what the entity converters (DxfEntities.h) ask of the import while they convert a record.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "DbDatabase.h"
#include "DbDimension.h"
#include "DbEntity.h"
#include "DbLinetypeTableRecord.h"
#include "DxfRecord.h"
#include "VqDxfImport.h"

namespace vqdxf {

// A class that the file's CLASSES section names.
struct ClassInfo {
  OdString className, appName;
  OdInt32 proxyFlags = 0;
  bool isEntity = true;
};

class Importer {
 public:
  Importer(const OdString& source, VqDxfImportReport& report, const VqDxfLimits& limits)
      : m_in(source), m_report(report), m_limits(limits) {}
  // Reads the whole source.
  OdDbDatabasePtr run(std::unique_ptr<ByteSource> source);

  // For the converters.
  const RecordReader& in() const { return m_in; }
  const VqDxfLimits& limits() const { return m_limits; }
  OdDbDatabase* db() const { return m_pDb.get(); }
  // The block of that name, made (empty) when the file has not defined it yet.
  OdDbObjectId blockFor(const OdString& name);
  // The class of an entity type the CLASSES section names; null for another type.
  const ClassInfo* classFor(const std::string& dxfName) const;
  // Counts an entity that is not imported (with the reason in brackets after its type).
  void skip(const std::string& what) { ++m_report.skipped[what]; }
  // Dimension styles by upper-case name: their values by group code (DxfDimension.cpp).
  std::map<std::wstring, std::map<int, double>>& dimStyles() { return m_dimStyles; }
  // The annotation a leader names by its handle in the file, found once the entity with that
  // handle is imported (noteTarget) and set when the import ends (resolveAnnotations).
  void noteAnnotation(OdDbLeader* pLeader, const OdString& handle);
  void noteTarget(const Record& r, OdDbEntity* pEnt);
  void resolveAnnotations();
  // Line types by upper-case name (DxfStyles.h): those in the drawing, and the LTYPE table's
  // records, which join it when a layer or entity names them.
  std::map<std::wstring, OdDbObjectId>& linetypeNames() { return m_linetypeNames; }
  std::map<std::wstring, OdDbLinetypeTableRecordPtr>& linetypeTable() { return m_linetypeTable; }
  void warnOnce(const std::string& text) {
    if (m_warned.insert(text).second) m_report.warnings.push_back(text);
  }

 private:
  void readSections();
  void readClasses();
  void readTables();
  void readLayer(const Record& r);
  void readBlocks();
  // The block a BLOCK record defines (null when its entities are not kept) and whether it is
  // a block (not model or paper space).
  OdDbObjectId definedBlock(const Record& rec, bool& inBlock);
  void readEntities();
  // Converts one entity record (and the records that belong to it) into the block: model or
  // paper space for a null blockId.
  void readEntity(Record& rec, const OdDbObjectId& blockId, const OdGeVector3d& shift);
  // The records that follow an entity: VERTEX after POLYLINE, ATTRIB after INSERT.
  std::vector<Record> followersOf(const Record& rec);
  // Adds a converted entity, with its layer, colour and space, moved by shift; false (and
  // counted as skipped) when it is not added.
  bool place(const Record& r, OdDbEntity* pEnt, const OdGeVector3d& shift,
             const OdDbObjectId& blockIdIn, OdDbObjectId* pBlockId);
  // Gives an INSERT's block reference the ATTRIB records that follow it.
  void attachAttributes(const std::vector<Record>& followers, OdDbEntity* pRef);
  // The layer an entity names (made with the default colour when the table has not listed
  // it); layerIdOf without the memory of the last name.
  OdDbObjectId layerFor(const OdString& name);
  OdDbObjectId layerIdOf(const OdString& name);
  // Layer, colour, true colour and space of any entity; false for an invisible one.
  bool common(const Record& r, OdDbEntity* pEnt, bool& paperSpace);

  RecordReader m_in;
  VqDxfImportReport& m_report;
  VqDxfLimits m_limits;
  OdDbDatabasePtr m_pDb;
  std::map<std::string, ClassInfo> m_classes;     // by DXF name
  std::map<std::wstring, OdDbObjectId> m_layers;  // by upper-case DXF name
  OdString m_lastLayerName;
  OdDbObjectId m_lastLayerId;
  std::set<std::string> m_warned;
  std::set<std::wstring> m_definedBlocks;
  std::map<std::wstring, OdDbHandle> m_blockHandles;  // by upper-case name, from BLOCK_RECORD
  std::map<std::wstring, OdDbObjectId> m_linetypeNames;
  std::map<std::wstring, OdDbLinetypeTableRecordPtr> m_linetypeTable;
  std::map<std::wstring, std::map<int, double>> m_dimStyles;
  std::unordered_map<OdUInt64, OdDbObjectId> m_annotationTargets;  // by file handle
  std::vector<std::pair<OdDbLeaderPtr, OdUInt64>> m_pendingLeaders;
};

}  // namespace vqdxf
