// The layers command and the layer choice of render.
#include "Layers.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "DbLayerTableRecord.h"
#include "DbLinetypeTableRecord.h"
#include "Errors.h"
#include "OdError.h"
#include "Session.h"

namespace {

using json = nlohmann::ordered_json;

// Lists the layers of drawings as a table or as JSON, and switches layers on or off in an open
// drawing before it is rendered. For the listing, layerRows reads an open database into plain
// rows, one per layer, and printTable or layersJson turns those rows into text, so nothing after
// layerRows touches the database. The choice for a render starts from a comma list split by
// vqParseLayerList; vqChooseLayers then looks the names up regardless of case and changes the
// layer records. Bad names in either step end in VqUsageError.
struct LayerRow {
  std::string name;
  unsigned color = 7;
  std::string linetype = "Continuous";
  int lineWeight = OdDb::kLnWtByLwDefault;  // hundredths of a millimetre, as DXF group 370
  bool on = true, frozen = false, locked = false, hidden = false;
  long entities = 0;
};

// Used on both sides of a lookup, when the map of layers is filled and when a name is searched, so
// "walls" finds a layer stored as "Walls". Keys made any other way would not match.
std::string upper(const std::string& s) {
  OdString u = OdString::fromUtf8(s);
  u.makeUpper();
  return u.toUtf8();
}

// Works in two passes: first a row per layer, then a walk over the entities of all blocks that
// adds each to its layer's row. A layer without entities keeps its row with a count of 0.
std::vector<LayerRow> layerRows(OdDbDatabase* pDb) {
  std::vector<LayerRow> rows;
  // Holds positions in rows, not pointers, because rows may move its elements as it grows.
  std::map<OdDbStub*, size_t> rowOf;
  for (const OdDbObjectId& id : pDb->layerIds()) {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
    OdDbLayerTableRecordPtr pLayer = OdDbLayerTableRecord::cast(pObj.get());
    if (pLayer.isNull()) continue;
    LayerRow row;
    // Names and texts as vqnote shows stored texts: control characters made visible.
    row.name = VqSession::shownText(pLayer->getName()).toUtf8();
    row.color = pLayer->colorIndex();
    // A layer with no linetype, or whose linetype object is not a linetype record, keeps the row's
    // default "Continuous".
    if (!pLayer->linetypeId().isNull()) {
      OdDbObjectPtr pType = pLayer->linetypeId().openObject(OdDb::kForRead);
      // pRec is a bare pointer to the object that pType holds, so it is good only while pType is
      // in scope.
      const OdDbLinetypeTableRecord* pRec = OdDbLinetypeTableRecord::cast(pType.get()).get();
      if (pRec) row.linetype = VqSession::shownText(pRec->name()).toUtf8();
    }
    row.lineWeight = static_cast<int>(pLayer->lineWeight());
    row.on = !pLayer->isOff();
    row.frozen = pLayer->isFrozen();
    row.locked = pLayer->isLocked();
    row.hidden = pLayer->isHidden();
    rowOf[id.stub()] = rows.size();
    rows.push_back(row);
  }
  for (const OdDbObjectId& blockId : pDb->blockIds())
    for (const OdDbObjectId& id : pDb->entityIds(blockId)) {
      OdDbEntityPtr pEnt = VqSession::openEntity(id);
      if (pEnt.isNull()) continue;
      const auto it = rowOf.find(pEnt->layerId().stub());
      // An entity whose layer got no row above is left out of the counts.
      if (it != rowOf.end()) ++rows[it->second].entities;
    }
  return rows;
}

const char* yesNo(bool v) {
  return v ? "yes" : "no";
}

// A negative weight is a special value, not a width, and must be caught before the division.
// Otherwise hundredths become millimetres: 25 gives "0.25 mm", 0 gives "0.00 mm".
std::string weightText(int lineWeight) {
  if (lineWeight < 0) return "default";
  char mm[32];
  std::snprintf(mm, sizeof mm, "%.2f mm", lineWeight / 100.0);
  return mm;
}

void printTable(const std::string& file, const std::vector<LayerRow>& rows, bool withName) {
  if (withName) std::printf("%s:\n", file.c_str());
  // The starting widths are the lengths of the headings "LAYER" and "LINETYPE", so a column is
  // never narrower than its heading.
  size_t width = 5;
  for (const LayerRow& r : rows) width = std::max(width, r.name.size());
  size_t typeWidth = 8;
  for (const LayerRow& r : rows) typeWidth = std::max(typeWidth, r.linetype.size());
  std::printf("%-*s  %6s  %3s  %6s  %6s  %8s  %-*s  %s\n", int(width), "LAYER", "COLOUR", "ON",
              "FROZEN", "LOCKED", "ENTITIES", int(typeWidth), "LINETYPE", "WEIGHT");
  for (const LayerRow& r : rows)
    std::printf("%-*s  %6u  %3s  %6s  %6s  %8ld  %-*s  %s\n", int(width), r.name.c_str(), r.color,
                yesNo(r.on), yesNo(r.frozen), yesNo(r.locked), r.entities, int(typeWidth),
                r.linetype.c_str(), weightText(r.lineWeight).c_str());
}

// The keys come out in the order they are set here, since json is the ordered variant. Unlike the
// table, this carries the hidden flag and the line weight as its raw number.
json layersJson(const std::string& file, const std::vector<LayerRow>& rows) {
  json doc = json::object();
  doc["drawing"] = file;
  json layers = json::array();
  for (const LayerRow& r : rows) {
    json l = json::object();
    l["name"] = r.name;
    l["color"] = r.color;
    l["linetype"] = r.linetype;
    l["lineWeight"] = r.lineWeight;
    l["on"] = r.on;
    l["frozen"] = r.frozen;
    l["locked"] = r.locked;
    l["hidden"] = r.hidden;
    l["entities"] = r.entities;
    layers.push_back(l);
  }
  doc["layers"] = layers;
  return doc;
}

VqSessionOptions sessionOf(const VqModuleChoice& module) {
  VqSessionOptions o;
  o.loadModule = module.load;
  o.modulePath = module.path;
  return o;
}

}  // namespace

int vqLayers(const std::vector<std::string>& files, bool asJson, const VqModuleChoice& module) {
  json all = json::array();
  for (size_t i = 0; i < files.size(); ++i) {
    // A session per drawing, ended with each turn of the loop; pDb is used only within that turn.
    VqSession session(sessionOf(module));
    OdDbDatabase* pDb = session.openDrawing(files[i]);
    const std::vector<LayerRow> rows = layerRows(pDb);
    if (asJson) {
      all.push_back(layersJson(files[i], rows));
    } else {
      if (i > 0) std::fputs("\n", stdout);
      printTable(files[i], rows, files.size() > 1);
    }
  }
  if (asJson) {
    // One drawing gives a bare object, several give an array, so a reader of the JSON must expect
    // both shapes.
    const json& out = files.size() == 1 ? all.front() : all;
    std::fputs((out.dump(2) + "\n").c_str(), stdout);
  }
  return kExitOk;
}

std::vector<std::string> vqParseLayerList(const std::string& text, const std::string& option) {
  std::vector<std::string> names;
  size_t at = 0;
  for (;;) {
    const size_t comma = text.find(',', at);
    // After a trailing comma, at equals the length of the text, where substr still gives an empty
    // string; "A," is thus refused like "A,,B", and so is an empty text.
    std::string name = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    const size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
    // Only the ends are trimmed: " Wall A , B" gives "Wall A" and "B".
    name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
    if (name.empty())
      throw VqUsageError(option + " takes layer names separated by commas, not \"" + text + "\"");
    names.push_back(name);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return names;
}

void vqChooseLayers(OdDbDatabase* pDb, const std::vector<std::string>& shown,
                    const std::vector<std::string>& hidden) {
  if (shown.empty() && hidden.empty()) return;
  std::map<std::string, OdDbObjectId> byName;  // upper-case name -> layer
  std::string known;
  for (const OdDbObjectId& id : pDb->layerIds()) {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
    OdDbLayerTableRecordPtr pLayer = OdDbLayerTableRecord::cast(pObj.get());
    if (pLayer.isNull()) continue;
    const std::string name = pLayer->getName().toUtf8();
    // The key comes from the stored name, while the list for the error message uses the shown
    // form.
    byName[upper(name)] = id;
    known += (known.empty() ? "" : ", ") + VqSession::shownText(pLayer->getName()).toUtf8();
  }
  auto find = [&](const std::string& name, const char* option) {
    const auto it = byName.find(upper(name));
    if (it == byName.end())
      throw VqUsageError(std::string(option) + ": the drawing has no layer \"" + name +
                         "\" (its layers: " + known + ")");
    return it->second;
  };
  // Showing also thaws, because a frozen layer stays undrawn even when it is on. Hiding only turns
  // the layer off and leaves its frozen state as it was.
  auto setShown = [](const OdDbObjectId& id, bool show) {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForWrite);
    OdDbLayerTableRecordPtr pLayer = OdDbLayerTableRecord::cast(pObj.get());
    if (pLayer.isNull()) return;
    pLayer->setIsOff(!show);
    if (show) pLayer->setIsFrozen(false);
  };
  // Every name is checked before anything changes.
  std::vector<OdDbObjectId> show, hide;
  for (const std::string& n : shown) show.push_back(find(n, "--layers"));
  for (const std::string& n : hidden) hide.push_back(find(n, "--hide-layers"));
  // All layers go off before the chosen ones come on. With no shown names this step is skipped,
  // and layers not named in hidden keep the state the drawing gave them.
  if (!show.empty()) {
    for (const auto& entry : byName) setShown(entry.second, false);
    for (const OdDbObjectId& id : show) setShown(id, true);
  }
  // Runs last, so hiding wins: with layers A, B and C, shown A and B and hidden B, only A stays
  // on.
  for (const OdDbObjectId& id : hide) setShown(id, false);
}
