// DXF import: sections, tables and blocks, and the placing of each converted entity.
//
// Each entity record becomes one platform entity; POLYLINE takes its VERTEX records along,
// INSERT its ATTRIB records (its attributes). Block definitions are moved so that their base point
// is the block's origin, which is where the platform's block references place them.
#include "DxfImporter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "DbBlockReference.h"
#include "DbLayerTableRecord.h"
#include "DxfCustom.h"
#include "DxfEntities.h"
#include "DxfStyles.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiSvg.h"

namespace vqdxf {

namespace {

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

// The palette colour nearest to a true colour.
OdUInt16 nearestColorIndex(OdUInt32 rgb) {
  int best = 7;
  long bestDist = -1;
  for (int i = 1; i <= 255; ++i) {
    const OdUInt32 c = OdGiSvgWriter::colorIndexToRgb(static_cast<OdUInt16>(i), 0x000000);
    const long dr = long((c >> 16) & 0xFF) - long((rgb >> 16) & 0xFF);
    const long dg = long((c >> 8) & 0xFF) - long((rgb >> 8) & 0xFF);
    const long db = long(c & 0xFF) - long(rgb & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return static_cast<OdUInt16>(best);
}

}  // namespace

// ---- the file ---------------------------------------------------------------------------------

OdDbDatabasePtr Importer::run(std::unique_ptr<ByteSource> source) {
  RecordBounds bounds;
  bounds.maxBytes = m_limits.maxBytes;
  bounds.maxItems = m_limits.maxItems;
  bounds.maxLineBytes = m_limits.maxLineBytes;
  bounds.maxRecordGroups = m_limits.maxRecordGroups;
  {
    // Binary DXF starts with its sentinel; the first bytes are looked at before reading on.
    char head[18] = {};
    size_t got = 0;
    while (got < sizeof head) {
      const size_t n = source->read(head + got, sizeof head - got);
      if (n == 0) break;
      got += n;
    }
    if (got == sizeof head && std::memcmp(head, "AutoCAD Binary DXF", sizeof head) == 0)
      m_in.bad("it is binary DXF, which this viewer does not read (save it as ASCII DXF)", 1);
    source = prependedSource(std::string(head, got), std::move(source));
  }
  m_in.open(std::move(source), bounds);
  m_pDb = OdDbDatabase::createObject();
  m_layers[L"0"] = m_pDb->getLayerZeroId();
  readSections();
  resolveAnnotations();
  return m_pDb;
}

void Importer::readSections() {
  Record rec;
  while (m_in.read(rec)) {
    if (rec.type == "EOF") return;
    // A second ENDSEC after a section (some writers close the header twice) is passed over.
    if (rec.type == "ENDSEC") continue;
    if (rec.type != "SECTION") m_in.bad("expected a SECTION, found \"" + rec.type + "\"", rec.line);
    // The name is the section's first group 2: the header's variables that follow it in the
    // same record have groups 2 of their own ($UCSNAME, often empty, or $DIMSTYLE).
    std::string name;
    for (const Group& g : rec.groups)
      if (g.code == 2) {
        name = narrow(g.value);
        break;
      }
    if (name.empty()) m_in.bad("a SECTION without a name", rec.line);
    // Of the header only the handle seed (the handles kept) and the line type scales change
    // what is imported; its other variables are checked as items only.
    if (name == "HEADER") readHeaderStyles(*this, rec);
    if (name == "CLASSES")
      readClasses();
    else if (name == "TABLES")
      readTables();
    else if (name == "BLOCKS")
      readBlocks();
    else if (name == "ENTITIES")
      readEntities();
    else {
      // The header's variables are groups of its SECTION record.
      if (name == "HEADER") reserveFileHandles(m_pDb.get(), rec);
      m_in.skipSection(name);
    }
  }
  m_in.bad("the file ends before its EOF marker (is it cut short?)", m_in.lastLine());
}

// ---- classes and tables -----------------------------------------------------------------------

void Importer::readClasses() {
  Record rec;
  while (m_in.read(rec)) {
    if (rec.type == "ENDSEC") return;
    if (rec.type != "CLASS") continue;
    std::string dxfName;
    ClassInfo info;
    for (const Group& g : rec.groups) {
      if (g.code == 1) dxfName = narrow(g.value);
      if (g.code == 2) info.className = g.value;
      if (g.code == 3) info.appName = g.value;
      if (g.code == 90)
        info.proxyFlags = static_cast<OdInt32>(m_in.integer(g, rec, INT32_MIN, INT32_MAX));
      if (g.code == 281) info.isEntity = m_in.integer(g, rec, -32768, 32767) != 0;
    }
    if (!dxfName.empty() && !info.className.isEmpty()) m_classes[dxfName] = info;
  }
  m_in.bad("the file ends inside the CLASSES section", m_in.lastLine());
}

const ClassInfo* Importer::classFor(const std::string& dxfName) const {
  const auto it = m_classes.find(dxfName);
  return it == m_classes.end() ? nullptr : &it->second;
}

void Importer::readTables() {
  Record rec;
  while (m_in.read(rec)) {
    if (rec.type == "ENDSEC") return;
    if (rec.type == "LAYER") readLayer(rec);
    // The handles of the block records, which the blocks keep.
    if (rec.type == "BLOCK_RECORD")
      for (const Group& g : rec.groups)
        if (g.code == 2) m_blockHandles[upper(g.value).c_str()] = handleOf(rec);
    if (rec.type == "LTYPE") readLinetype(*this, rec);
    if (rec.type == "DIMSTYLE") readDimStyle(*this, rec);
  }
  m_in.bad("the file ends inside the TABLES section", m_in.lastLine());
}

void Importer::readLayer(const Record& r) {
  OdString name;
  long color = 7, flags = 0;
  for (const Group& g : r.groups) {
    if (g.code == 2) name = g.value;
    if (g.code == 62) color = m_in.integer(g, r, -32768, 32767);
    if (g.code == 70) flags = m_in.integer(g, r, -32768, 32767);
  }
  name.trimRight();
  if (name.isEmpty()) return;
  const std::wstring key(upper(name).c_str());
  if (m_layers.count(key)) {
    // Layer "0" is there from the start; the table gives its line type and weight.
    OdDbObjectPtr pZero = m_pDb->getLayerZeroId().openObject(OdDb::kForWrite);
    OdDbLayerTableRecordPtr pLayer0 = OdDbLayerTableRecord::cast(pZero.get());
    if (key == L"0" && !pLayer0.isNull()) readLayerStyle(*this, r, pLayer0.get());
    return;
  }
  OdString usable = usableLayerName(name);
  if (usable != name)
    warnOnce("layer \"" + narrow(name) + "\" is named \"" + narrow(usable) +
             "\" (the platform takes no <>/\\\":;?*|,=` in layer names)");
  const long index = std::labs(color);
  const OdDbObjectId id =
      m_pDb->addLayer(usable, index >= 1 && index <= 255 ? OdUInt16(index) : 7, handleOf(r));
  if (id.isNull()) return;
  m_layers[key] = id;
  OdDbObjectPtr pObj = id.openObject(OdDb::kForWrite);
  OdDbLayerTableRecordPtr pLayer = OdDbLayerTableRecord::cast(pObj.get());
  if (pLayer.isNull()) return;
  pLayer->setIsOff(color < 0);
  pLayer->setIsFrozen((flags & 1) != 0);
  pLayer->setIsLocked((flags & 4) != 0);
  readLayerStyle(*this, r, pLayer.get());
}

OdDbObjectId Importer::layerFor(const OdString& nameIn) {
  // Entities come in runs on one layer: the last name asked for is answered at once (a name
  // always gives the same layer once it has one).
  if (!m_lastLayerId.isNull() && nameIn == m_lastLayerName) return m_lastLayerId;
  m_lastLayerId = layerIdOf(nameIn);
  m_lastLayerName = nameIn;
  return m_lastLayerId;
}

OdDbObjectId Importer::layerIdOf(const OdString& nameIn) {
  OdString name = nameIn;
  name.trimRight();
  if (name.isEmpty()) return m_pDb->getLayerZeroId();
  const std::wstring key(upper(name).c_str());
  auto it = m_layers.find(key);
  if (it != m_layers.end()) return it->second;
  // A layer the table does not list: made with the default colour.
  OdDbObjectId id = m_pDb->addLayer(usableLayerName(name), 7);
  if (id.isNull()) id = m_pDb->getLayerZeroId();
  m_layers[key] = id;
  return id;
}

// ---- blocks and entities ----------------------------------------------------------------------

OdDbObjectId Importer::blockFor(const OdString& name) {
  OdDbObjectId id = m_pDb->getBlockId(name);
  if (id.isNull()) {
    const auto kept = m_blockHandles.find(upper(name).c_str());
    id = m_pDb->addBlock(name, nullptr, kept == m_blockHandles.end() ? 0 : kept->second);
  }
  return id;
}

OdDbObjectId Importer::definedBlock(const Record& rec, bool& inBlock) {
  OdString name;
  for (const Group& g : rec.groups)
    if (g.code == 2) name = g.value;
  const std::wstring key(upper(name).c_str());
  inBlock = true;
  if (key == L"*MODEL_SPACE" || key == L"$MODEL_SPACE") {
    inBlock = false;
    return m_pDb->getModelSpaceId();
  }
  if (key == L"*PAPER_SPACE" || key == L"$PAPER_SPACE") {
    inBlock = false;
    return m_pDb->getPaperSpaceId();
  }
  if (!name.isEmpty() && m_definedBlocks.insert(key).second) return blockFor(name);
  if (!name.isEmpty())
    warnOnce("block \"" + narrow(name) + "\" is defined more than once (line " +
             std::to_string(rec.line) + "); the first definition is kept");
  return OdDbObjectId();
}

void Importer::readBlocks() {
  Record rec;
  while (m_in.read(rec)) {
    if (rec.type == "ENDSEC") return;
    if (rec.type != "BLOCK") continue;
    OdGePoint3d base;
    for (size_t i = 0; i < rec.groups.size(); ++i)
      if (rec.groups[i].code == 10) base = m_in.point(rec, i);
    bool inBlock = true;
    const OdDbObjectId blockId = definedBlock(rec, inBlock);
    const OdGeVector3d shift = inBlock ? OdGePoint3d::kOrigin - base : OdGeVector3d();
    for (;;) {
      if (!m_in.read(rec)) m_in.bad("the file ends inside a BLOCK", m_in.lastLine());
      if (rec.type == "ENDBLK") break;
      if (rec.type == "ENDSEC" || rec.type == "BLOCK") m_in.bad("a BLOCK without ENDBLK", rec.line);
      if (blockId.isNull()) {
        skip(rec.type + " (in a block without a name)");
        continue;
      }
      readEntity(rec, blockId, shift);
    }
  }
  m_in.bad("the file ends inside the BLOCKS section", m_in.lastLine());
}

void Importer::readEntities() {
  Record rec;
  while (m_in.read(rec)) {
    if (rec.type == "ENDSEC") return;
    readEntity(rec, OdDbObjectId(), OdGeVector3d());
  }
  m_in.bad("the file ends inside the ENTITIES section", m_in.lastLine());
}

std::vector<Record> Importer::followersOf(const Record& rec) {
  const std::string& type = rec.type;
  std::vector<Record> followers;
  const bool sequence =
      type == "POLYLINE" ||
      (type == "INSERT" && std::any_of(rec.groups.begin(), rec.groups.end(), [&](const Group& g) {
         return g.code == 66 && m_in.number(g, rec) != 0;
       }));
  if (!sequence) return followers;
  Record next;
  for (;;) {
    if (!m_in.read(next)) m_in.bad("the file ends inside a " + type, m_in.lastLine());
    if (next.type == "SEQEND") break;
    if (next.type != "VERTEX" && next.type != "ATTRIB") {
      // A sequence without its end: the next object starts here.
      m_in.pushBack(next);
      break;
    }
    if (type == "POLYLINE" && followers.size() >= static_cast<size_t>(m_limits.maxPolylineVertices))
      m_in.bad(
          "a POLYLINE with more than " + std::to_string(m_limits.maxPolylineVertices) + " vertices",
          next.line);
    followers.push_back(next);
  }
  return followers;
}

void Importer::readEntity(Record& rec, const OdDbObjectId& blockIdIn, const OdGeVector3d& shift) {
  const std::string type = rec.type;
  const std::vector<Record> followers = followersOf(rec);
  OdDbEntityPtr pEnt;
  if (const Converter convert = converterFor(type)) {
    pEnt = convert(*this, rec, followers);
  } else if (classFor(type)) {
    pEnt = convertCustom(*this, rec, followers);
  } else {
    skip(type);
    return;
  }
  if (pEnt.isNull()) return;  // counted as skipped by the converter
  // The attributes of an insert are the reference's, and move with it.
  if (type == "INSERT") attachAttributes(followers, pEnt.get());
  OdDbObjectId blockId;
  if (!place(rec, pEnt.get(), shift, blockIdIn, &blockId)) return;
  ++m_report.imported[type];
  noteTarget(rec, pEnt.get());
}

bool Importer::place(const Record& r, OdDbEntity* pEnt, const OdGeVector3d& shift,
                     const OdDbObjectId& blockIdIn, OdDbObjectId* pBlockId) {
  bool paper = false;
  if (!common(r, pEnt, paper)) {
    skip(r.type + " (invisible)");
    return false;
  }
  if (!shift.isZeroLength() && pEnt->transformBy(OdGeMatrix3d::translation(shift)) != eOk) {
    skip(r.type + " (cannot be moved to its block's base point)");
    return false;
  }
  *pBlockId = !blockIdIn.isNull() ? blockIdIn
                                  : (paper ? m_pDb->getPaperSpaceId() : m_pDb->getModelSpaceId());
  if (m_pDb->addEntity(pEnt, *pBlockId, handleOf(r)).isNull()) {
    skip(r.type + " (cannot be added)");
    return false;
  }
  return true;
}

void Importer::attachAttributes(const std::vector<Record>& followers, OdDbEntity* pRef) {
  OdDbBlockReference* pInsert = dynamic_cast<OdDbBlockReference*>(pRef);
  if (!pInsert) return;
  for (const Record& a : followers) {
    if (a.type != "ATTRIB") continue;
    OdDbAttributePtr pAttr = convertAttribute(*this, a);
    if (pAttr.isNull()) continue;
    bool attrPaper = false;
    if (!common(a, pAttr.get(), attrPaper)) {
      skip("ATTRIB (invisible)");
      continue;
    }
    if (pInsert->appendAttribute(pAttr) != eOk) {
      skip("ATTRIB (more than the block reference takes)");
      continue;
    }
    ++m_report.imported["ATTRIB"];
  }
}

bool Importer::common(const Record& r, OdDbEntity* pEnt, bool& paperSpace) {
  bool haveIndex = false, haveTrue = false;
  OdUInt32 rgb = 0;
  for (const Group& g : r.groups) {
    switch (g.code) {
      case 8:
        pEnt->setLayer(layerFor(g.value));
        break;
      case 62: {
        const long c = std::labs(m_in.integer(g, r, -32768, 32767));
        if (c <= 256) {
          pEnt->setColorIndex(static_cast<OdUInt16>(c));
          haveIndex = true;
        }
        break;
      }
      case 420:
        rgb = static_cast<OdUInt32>(m_in.integer(g, r, INT32_MIN, INT32_MAX)) & 0xFFFFFF;
        haveTrue = true;
        break;
      case 60:
        if (m_in.integer(g, r, -32768, 32767) == 1) return false;
        break;
      case 67:
        paperSpace = m_in.integer(g, r, -32768, 32767) == 1;
        break;
      case 6:
      case 48:
      case 370:
        readEntityStyle(*this, r, g, pEnt);
        break;
      default:
        break;
    }
  }
  if (haveTrue) {
    pEnt->setTrueColor(rgb);
    // The nearest palette colour stands in where true colours are not kept.
    if (!haveIndex) pEnt->setColorIndex(nearestColorIndex(rgb));
  }
  return true;
}

}  // namespace vqdxf
