// Line types and line weights of a DXF file.
#include "DxfStyles.h"

#include <cmath>

#include "DbLinetypeTableRecord.h"
#include "DxfImporter.h"

namespace vqdxf {

namespace {

// Bounds for hostile files: a pattern longer than any CAD program writes, and a table far
// larger than a drawing needs.
const size_t kMaxDashes = 64;
const size_t kMaxLinetypes = 10000;

// Line weights are hundredths of a millimetre up to 2.11 mm, or by layer, by block, default.
bool usableWeight(long w) {
  return w >= OdDb::kLnWtByLwDefault && w <= OdDb::kLnWt211;
}

}  // namespace

void readHeaderStyles(Importer& im, const Record& header) {
  const RecordReader& in = im.in();
  for (size_t i = 0; i + 1 < header.groups.size(); ++i) {
    if (header.groups[i].code != 9) continue;
    const std::string name = narrow(header.groups[i].value);
    const Group& v = header.groups[i + 1];
    if (v.code != 40) continue;
    if (name == "$LTSCALE")
      im.db()->setLtscale(in.number(v, header));
    else if (name == "$CELTSCALE")
      im.db()->setCeltscale(in.number(v, header));
  }
}

OdDbObjectId linetypeFor(Importer& im, const OdString& nameIn) {
  OdString name = nameIn;
  name.trimRight();
  if (name.isEmpty() || name.iCompare(OD_T("ByLayer")) == 0) return OdDbObjectId();
  OdString key = name;
  key.makeUpper();
  std::map<std::wstring, OdDbObjectId>& known = im.linetypeNames();
  const auto it = known.find(key.c_str());
  if (it != known.end()) return it->second;
  if (known.size() >= kMaxLinetypes) {
    im.warnOnce("more than " + std::to_string(kMaxLinetypes) +
                " line types; the others are drawn as continuous lines");
    return OdDbObjectId();
  }
  // A name the table does not list is drawn continuous and not kept (as other readers
  // repair it); ByBlock and Continuous need no listing.
  const auto listed = im.linetypeTable().find(key.c_str());
  if (listed == im.linetypeTable().end() && key != OD_T("BYBLOCK") && key != OD_T("CONTINUOUS")) {
    im.warnOnce("line type \"" + narrow(name) +
                "\" is not in the file's LTYPE table; it is drawn as a continuous line");
    known[key.c_str()] = OdDbObjectId();
    return OdDbObjectId();
  }
  const OdDbObjectId id = im.db()->addLinetype(name);
  known[key.c_str()] = id;
  // The table's record of that name gives its pattern.
  if (listed != im.linetypeTable().end()) {
    OdDbObjectPtr pObj = id.openObject(OdDb::kForWrite);
    OdDbLinetypeTableRecordPtr pRec = OdDbLinetypeTableRecord::cast(pObj.get());
    if (!pRec.isNull()) {
      pRec->setComments(listed->second->comments());
      pRec->setDashes(listed->second->dashes());
    }
  }
  return id;
}

void readLinetype(Importer& im, const Record& r) {
  const RecordReader& in = im.in();
  OdString name, comments;
  std::vector<OdDbLinetypeTableRecord::Dash> dashes;
  for (const Group& g : r.groups) {
    switch (g.code) {
      case 2:
        name = g.value;
        break;
      case 3:
        comments = g.value;
        break;
      case 49:
        if (dashes.size() >= kMaxDashes)
          in.bad("a line type with more than " + std::to_string(kMaxDashes) + " dashes", g.line);
        dashes.emplace_back();
        dashes.back().length = in.number(g, r);
        break;
      default:
        if (dashes.empty()) break;
        OdDbLinetypeTableRecord::Dash& d = dashes.back();
        if (g.code == 74)
          d.complexFlags = static_cast<OdInt16>(in.integer(g, r, -32768, 32767));
        else if (g.code == 75)
          d.shapeNumber = static_cast<OdInt16>(in.integer(g, r, -32768, 32767));
        else if (g.code == 46)
          d.scale = in.number(g, r);
        else if (g.code == 50)
          d.rotation = in.number(g, r);
        else if (g.code == 44)
          d.offsetX = in.number(g, r);
        else if (g.code == 45)
          d.offsetY = in.number(g, r);
        else if (g.code == 9)
          d.text = g.value;
        break;
    }
  }
  name.trimRight();
  OdString key = name;
  key.makeUpper();
  if (name.isEmpty() || im.linetypeTable().size() >= kMaxLinetypes) return;
  // Kept aside: a line type joins the drawing when a layer or an entity names it, so that
  // the table's unused records (and the three every file lists) take no handles.
  OdDbLinetypeTableRecordPtr pRec = OdDbLinetypeTableRecord::createObject();
  pRec->setName(name);
  pRec->setComments(comments);
  pRec->setDashes(dashes);
  im.linetypeTable()[key.c_str()] = pRec;
}

void readLayerStyle(Importer& im, const Record& r, OdDbLayerTableRecord* pLayer) {
  const RecordReader& in = im.in();
  for (const Group& g : r.groups) {
    if (g.code == 6) {
      // A layer's null line type is continuous.
      OdString type = g.value;
      type.trimRight();
      if (type.iCompare(OD_T("Continuous")) != 0) pLayer->setLinetype(linetypeFor(im, type));
    } else if (g.code == 370) {
      const long w = in.integer(g, r, -32768, 32767);
      if (usableWeight(w) && w != OdDb::kLnWtByLayer && w != OdDb::kLnWtByBlock)
        pLayer->setLineWeight(static_cast<OdDb::LineWeight>(w));
    }
  }
}

void readEntityStyle(Importer& im, const Record& r, const Group& g, OdDbEntity* pEnt) {
  const RecordReader& in = im.in();
  if (g.code == 6) {
    pEnt->setLinetype(linetypeFor(im, g.value));
  } else if (g.code == 48) {
    const double s = in.number(g, r);
    if (s > 0) pEnt->setLinetypeScale(s);
  } else if (g.code == 370) {
    const long w = in.integer(g, r, -32768, 32767);
    if (usableWeight(w)) pEnt->setLineWeight(static_cast<OdDb::LineWeight>(w));
  }
}

}  // namespace vqdxf
