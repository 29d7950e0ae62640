// Writes the seed corpora of the fuzz targets from real files: a drawing with one of each
// platform entity (as a drawing file and as DXF), the given drawings and DXF files, and the
// record of every note in the given drawings (its class's selector byte first).
//   fuzz_make_seeds OUT_DIR [DRAWING.vqd | FILE.dxf ...]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DbArc.h"
#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbEllipse.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbHatch.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "FuzzTargets.h"
#include "OdError.h"

namespace {

// Replaces an existing file of that name. The directory in the path must already exist, since
// ofstream creates only the file.
void writeBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream(path, std::ios::binary)
      .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Binary mode keeps every byte as it is, so this serves drawing files as well as DXF text. A file
// that cannot be opened gives an empty string.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "a/b/plan.vqd" gives "plan.vqd"; a path without a slash comes back whole.
std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Built in memory only. The entities are spread over model space, paper space and the block
// Detail, so the seeds hold entities under three different owners.
OdDbDatabasePtr platformEntities() {
  OdDbDatabasePtr pDb = OdDbDatabase::createObject();
  const OdDbObjectId model = pDb->getModelSpaceId();
  pDb->addLayer(OD_T("Marks"), 5);
  const OdDbObjectId detail = pDb->addBlock(OD_T("Detail"));
  OdDbCirclePtr pCircle = OdDbCircle::createObject();
  pCircle->setCenter(OdGePoint3d(1, 2, 0));
  pCircle->setRadius(3);
  pDb->addEntity(pCircle, model);
  OdDbArcPtr pArc = OdDbArc::createObject();
  pArc->setRadius(2);
  pArc->setStartAngle(0.5);
  pArc->setEndAngle(2.5);
  // A unit vector (0.36 + 0.64 = 1) tilted out of the Z axis, so the arc does not lie in the world
  // XY plane.
  pArc->setNormal(OdGeVector3d(0, 0.6, 0.8));
  pDb->addEntity(pArc, model);
  OdDbTextPtr pText = OdDbText::createObject();
  pText->setPosition(OdGePoint3d(5, 5, 0));
  pText->setHeight(2.5);
  pText->setTextString(OD_T("Seed \u6CE8"));
  pDb->addEntity(pText, model);
  OdDbPolylinePtr pLine = OdDbPolyline::createObject();
  pLine->addVertexAt(0, OdGePoint2d(0, 0), 0.5, 0.1, 0.2);
  pLine->addVertexAt(1, OdGePoint2d(4, 0));
  // A bulge is the tangent of a quarter of the arc's angle, so -1 is a clockwise half circle. As
  // the polyline is closed, it shapes the segment from (4, 3) back to (0, 0).
  pLine->addVertexAt(2, OdGePoint2d(4, 3), -1);
  pLine->setClosed(true);
  pDb->addEntity(pLine, detail);
  OdDbHatchPtr pHatch = OdDbHatch::createObject();
  OdGePoint2dArray square;
  square.append(OdGePoint2d(0, 0));
  square.append(OdGePoint2d(10, 0));
  square.append(OdGePoint2d(10, 10));
  square.append(OdGePoint2d(0, 10));
  pHatch->appendLoop(OdDbHatch::kPolyline, square, OdGeDoubleArray());
  pHatch->setPattern(OdDbHatch::kPreDefined, OD_T("SOLID"));
  pDb->addEntity(pHatch, model);
  OdDbEllipsePtr pEllipse = OdDbEllipse::createObject();
  // The major axis is 4 long and the ratio 0.5, which makes the minor axis 2.
  pEllipse->set(OdGePoint3d(3, 3, 0), OdGeVector3d::kZAxis, OdGeVector3d(4, 0, 0), 0.5);
  pDb->addEntity(pEllipse, pDb->getPaperSpaceId());
  return pDb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds OUT_DIR [DRAWING.vqd | FILE.dxf ...]\n");
    return 2;
  }
  const std::string out = argv[1];
  // Comes before any drawing is loaded, because the loop over the notes compares each object's
  // class with the module's classes.
  vqfuzz::loadNoteModule();
  std::vector<OdDbDatabasePtr> drawings;
  std::vector<std::string> names;

  OdDbDatabasePtr pEntities = platformEntities();
  std::vector<OdUInt8> bytes;
  std::string text;
  // Both forms are made in memory first, so if either fails no seed has been written yet.
  if (odWriteDatabase(pEntities, bytes) != eOk || odWriteDxf(pEntities, text) != eOk) return 1;
  for (const char* target : {"vqd", "vqd_module", "save_reload", "edit_reload"})
    writeBytes(out + "/" + target + "/platform-entities.vqd", bytes.data(), bytes.size());
  for (const char* target : {"dxf", "dxf_import"})
    writeBytes(out + "/" + target + "/platform-entities.dxf", text.data(), text.size());

  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = baseName(path);
    // The match is case-sensitive: "plan.DXF" takes the drawing branch below.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".dxf") {
      const std::string dxf = readText(path);
      for (const char* target : {"dxf", "dxf_import"})
        writeBytes(out + "/" + target + "/" + name, dxf.data(), dxf.size());
      continue;
    }
    const std::string vqd = readText(path);
    for (const char* target : {"vqd", "vqd_module", "save_reload", "edit_reload"})
      writeBytes(out + "/" + target + "/" + name, vqd.data(), vqd.size());
    OdDbDatabasePtr pDb = odLoadDatabase(OdString::fromUtf8(path));
    // Each note's record, behind the byte that selects its class in the note_records target.
    const std::vector<OdRxClass*> classes = vqfuzz::noteClasses();
    // Counts on through both spaces, so two notes of one class in a drawing get different file
    // names.
    int n = 0;
    for (const OdDbObjectId& space : {pDb->getModelSpaceId(), pDb->getPaperSpaceId()}) {
      for (const OdDbObjectId& id : pDb->entityIds(space)) {
        OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
        for (size_t c = 0; c < classes.size(); ++c) {
          // Compares the exact class. A test by kind would also match a VQNoteArrow against its
          // parent VQNoteLine and write its record behind the wrong selector. Entities that are
          // not notes match no class and leave no file.
          if (pObj->isA() != classes[c]) continue;
          OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
          // The selector is the index in noteClasses(), so existing record seeds depend on the
          // order of that list.
          const OdUInt8 selector = static_cast<OdUInt8>(c);
          pFiler->wrBytes(&selector, 1);
          if (pObj->dwgOutFields(pFiler) != eOk) return 1;
          const std::string file = out + "/note_records/" + classes[c]->name().toUtf8() + "-" +
                                   name + "-" + std::to_string(++n);
          writeBytes(file, pFiler->bytes().getPtr(), pFiler->bytes().length());
        }
      }
    }
  }
  return 0;
}
