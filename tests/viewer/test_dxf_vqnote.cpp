// vqnote with DXF drawings: render, list and the warnings for what is skipped, damaged files,
// DXF with notes read back with and without the module, and an imported drawing with notes
// saved as the project's file and as DXF.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../../viewer/markup/VqMarkup.h"
#include "DbEntity.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "Gi/GiSvg.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "VqDxfImport.h"
#include "VqHost.h"
#include "vqnote_runner.h"

namespace {

using vqtest::readFile;
using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::TempDir;
using vqtest::vqnote;
using vqtest::writeFile;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A small drawing of another program: a layer, a yellow line, a circle, a block inserted
// twice, and a multiline, which is not imported.
const char* const kForeign =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nParts\n62\n2\n70\n0\n0\nENDTAB\n0\n"
    "ENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nBOLT\n10\n0\n20\n0\n0\nCIRCLE\n8\n0\n10\n0\n20\n0"
    "\n"
    "40\n2\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nParts\n10\n0\n20\n0\n11\n100"
    "\n"
    "21\n50\n0\nCIRCLE\n10\n50\n20\n25\n40\n10\n0\nINSERT\n2\nBOLT\n8\nParts\n10\n10\n20\n10\n0\n"
    "INSERT\n2\nBOLT\n10\n90\n20\n40\n0\nMLINE\n8\n0\n0\nENDSEC\n0\nEOF\n";

TEST(VqnoteDxf, RenderFitsTheImportedDrawingAndNamesWhatItSkipped) {
  TempDir dir;
  writeFile(dir.file("f.dxf"), kForeign);
  const RunResult r = vqnote({"render", dir.file("f.dxf"), "-o", dir.file("f.svg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One warning names what was skipped; the status lines say what was imported and written.
  EXPECT_NE(r.err.find("imported 5 entities (2 CIRCLE, 2 INSERT, 1 LINE)"), std::string::npos)
      << r.err;
  EXPECT_EQ(count(r.err, "skipped 1 MLINE"), 1u) << r.err;
  EXPECT_EQ(count(r.err, "vqnote: warning:"), 1u) << r.err;
  EXPECT_EQ(vqtest::lineCount(r.err), 3) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  const vqtest::SvgSummary svg = vqtest::readSvg(dir.file("f.svg"));
  ASSERT_TRUE(svg.parsed) << svg.parseError;
  ASSERT_EQ(svg.world.size(), 6u);
  // The extents, 0..100 by 0..50, fill the picture's width but for the margins.
  EXPECT_NEAR(svg.world[0] * 100, 800 * (1 - 2 * 0.08), 1.0);
  const std::string doc = readFile(dir.file("f.svg"));
  // Yellow (the layer's colour) is drawn darker on white, so that it shows.
  EXPECT_EQ(doc.find("#ffff00"), std::string::npos);
  EXPECT_NE(doc.find("<circle"), std::string::npos);
}

TEST(VqnoteDxf, BackgroundColourAndWhiteLinesOnIt) {
  TempDir dir;
  writeFile(dir.file("f.dxf"), kForeign);
  struct Case {
    const char* value;
    const char* fill;
    const char* line;  // colour 7 on it
  };
  for (const Case& c : {Case{"black", "#000000", "#ffffff"}, Case{"#203040", "#203040", "#ffffff"},
                        Case{"255,255,255", "#ffffff", "#000000"}}) {
    SCOPED_TRACE(c.value);
    const RunResult r =
        vqnote({"render", dir.file("f.dxf"), "-o", dir.file("b.svg"), "--background", c.value});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string doc = readFile(dir.file("b.svg"));
    EXPECT_NE(doc.find(std::string("fill=\"") + c.fill + "\"/>"), std::string::npos);
    EXPECT_NE(doc.find(std::string("stroke=\"") + c.line + "\""), std::string::npos);
  }
  const RunResult bad =
      vqnote({"render", dir.file("f.dxf"), "-o", dir.file("b.svg"), "--background", "mauve"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("--background"), std::string::npos);
}

TEST(VqnoteDxf, ADamagedFileIsRefusedInOneLineAndLeftAlone) {
  TempDir dir;
  std::string cut = kForeign;
  cut.resize(cut.find("0\nINSERT"));
  writeFile(dir.file("cut.dxf"), cut);
  for (const char* cmd : {"render", "list"}) {
    SCOPED_TRACE(cmd);
    std::vector<std::string> args = {cmd, dir.file("cut.dxf")};
    if (std::string(cmd) == "render") args.insert(args.end(), {"-o", dir.file("x.svg")});
    const RunResult r = vqnote(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
    EXPECT_NE(
        r.err.find("not a readable DXF file: the file ends inside the ENTITIES section (line"),
        std::string::npos)
        << r.err;
  }
  EXPECT_EQ(readFile(dir.file("cut.dxf")), cut);
  EXPECT_FALSE(vqtest::fileExists(dir.file("x.svg")));
}

// A DXF written by vqnote dxf: its notes come back as notes with the module, as proxies
// without it.
TEST(VqnoteDxf, NotesWrittenToDxfReadBackAsNotesOrProxies) {
  TempDir dir;
  ASSERT_EQ(vqnote({"dxf", sharedDemoDir() + "/demo.vqd", "-o", dir.file("d.dxf")}).exitCode, 0);
  const size_t notes = vqtest::demoNoteTable().size();
  const RunResult with = vqnote({"list", dir.file("d.dxf")});
  ASSERT_EQ(with.exitCode, 0) << with.err;
  EXPECT_NE(with.out.find(std::to_string(notes) + " notes"), std::string::npos) << with.out;
  EXPECT_EQ(with.out.find("proxy"), std::string::npos);
  for (const std::string& cls : vqtest::registeredNoteClasses())
    EXPECT_EQ(count(with.out, "\" " + cls + " (handle"), vqtest::demoNotesOfClass(cls)) << cls;

  const RunResult without = vqnote({"list", dir.file("d.dxf"), "--no-module"});
  ASSERT_EQ(without.exitCode, 0) << without.err;
  EXPECT_NE(without.out.find(std::to_string(notes) + " of the notes are proxies"),
            std::string::npos)
      << without.out;
  for (const std::string& cls : vqtest::registeredNoteClasses())
    EXPECT_EQ(count(without.out, "proxy of " + cls + " ("), vqtest::demoNotesOfClass(cls)) << cls;
  // The plan under the notes is there in both.
  const RunResult render =
      vqnote({"render", dir.file("d.dxf"), "-o", dir.file("d.svg"), "--no-module"});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  EXPECT_NE(render.err.find("imported"), std::string::npos);
}

// The host, the note module and the markup library in this process, for a drawing that gets
// notes as a user's markup commands would add them.
class MarkupSession {
 public:
  MarkupSession() {
    odrxInitialize();
    vqHostReset();
    odrxDynamicLinker()->loadModule(OdString(VQNOTE_MODULE_PATH));
    m_handle = dlopen(VQMARKUP_PATH, RTLD_NOW | RTLD_LOCAL);
    if (m_handle) {
      auto instance =
          reinterpret_cast<VqMarkupInstanceFn>(dlsym(m_handle, VQMARKUP_INSTANCE_SYMBOL));
      m_pMarkup = instance ? instance() : nullptr;
    }
  }
  ~MarkupSession() {
    vqHostReset();
    if (m_handle) dlclose(m_handle);
    odrxDynamicLinker()->unloadModule(OdString(VQNOTE_MODULE_PATH));
  }
  VqMarkup* markup() const { return m_pMarkup; }

 private:
  void* m_handle = nullptr;
  VqMarkup* m_pMarkup = nullptr;
};

// Everything in model space drawn at one fixed view; notes too when asked.
std::string picture(OdDbDatabase* pDb, const VqMarkup& markup, bool withNotes) {
  vqHostSetCurrentDatabase(pDb);
  VqHostView view;
  view.widthPx = 800;
  view.heightPx = 600;
  view.centre = OdGePoint3d(500, 300, 0);
  view.unitsPerPixel = 2.0;
  vqHostSetView(view);
  OdGiViewParams params;
  params.centerX = 500;
  params.centerY = 300;
  params.unitsPerPixel = 2.0;
  OdGiSvgWriter svg(params);
  for (const OdDbObjectId& id : pDb->entityIds(pDb->getModelSpaceId())) {
    OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
    if (!withNotes && markup.isNote(pEnt.get())) continue;
    svg.draw(pEnt.get());
  }
  return svg.document();
}

std::vector<std::string> noteClasses(OdDbDatabase* pDb, const VqMarkup& markup) {
  std::vector<std::string> out;
  for (const OdDbObjectId& id : pDb->entityIds(pDb->getModelSpaceId())) {
    OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
    if (markup.isNote(pEnt.get())) out.push_back(pEnt->isA()->name().toUtf8());
  }
  return out;
}

TEST(VqnoteDxf, AMarkedUpImportedDrawingSavesAsDrawingFileAndAsDxf) {
  TempDir dir;
  MarkupSession session;
  ASSERT_NE(session.markup(), nullptr);
  const VqMarkup& markup = *session.markup();
  {
    const std::string source = "/usr/share/librecad/library/plan/architect/Complete-Lib-V.dxf";
    ASSERT_TRUE(vqtest::fileExists(source)) << "librecad-data is not installed";
    OdDbDatabasePtr pDb = vqImportDxfFile(source);
    vqHostSetCurrentDatabase(pDb.get());
    const size_t imported = pDb->entityIds(pDb->getModelSpaceId()).size();
    const std::vector<VqDemoNote> made = session.markup()->addDemoNotes(pDb.get(), VqDemoPlan());
    ASSERT_FALSE(made.empty());
    const std::string drawingBefore = picture(pDb.get(), markup, false);
    const std::string allBefore = picture(pDb.get(), markup, true);
    const std::vector<std::string> classesBefore = noteClasses(pDb.get(), markup);
    ASSERT_EQ(odSaveDatabase(pDb.get(), OdString::fromUtf8(dir.file("m.vqd"))), eOk);
    ASSERT_EQ(odSaveDxf(pDb.get(), OdString::fromUtf8(dir.file("m.dxf"))), eOk);
    pDb.release();

    // The drawing file keeps everything: the same picture, notes and all.
    OdDbDatabasePtr vqd = vqHostOpenDatabase(OdString::fromUtf8(dir.file("m.vqd")));
    EXPECT_EQ(vqd->entityIds(vqd->getModelSpaceId()).size(), imported + made.size());
    EXPECT_EQ(picture(vqd.get(), markup, true), allBefore);
    vqd.release();

    // DXF keeps what was imported and the notes as notes (by class; their data stays in the
    // drawing file, DXF keeps only their class markers).
    VqDxfImportReport report;
    OdDbDatabasePtr dxf = vqImportDxfFile(dir.file("m.dxf"), &report);
    EXPECT_EQ(report.skippedCount(), 0) << report.skippedLine();
    EXPECT_EQ(picture(dxf.get(), markup, false), drawingBefore);
    EXPECT_EQ(noteClasses(dxf.get(), markup), classesBefore);
  }
  // vqnote opens both.
  for (const char* file : {"m.vqd", "m.dxf"}) {
    const RunResult r = vqnote({"render", dir.file(file), "-o", dir.file("m.svg")});
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
  }
}

TEST(VqnoteDxf, DragSavesDxfByTheOutputsName) {
  TempDir dir;
  const std::string& note = vqtest::demoNoteTable().front().id;
  const RunResult r = vqnote({"drag", sharedDemoDir() + "/demo.vqd", "--note", note, "--grip", "0",
                              "--by", "5,0", "-o", dir.file("moved.dxf")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string text = readFile(dir.file("moved.dxf"));
  EXPECT_EQ(text.rfind("  0\r\nSECTION", 0), 0u);
  EXPECT_NE(text.find("ENTITIES"), std::string::npos);
  const RunResult list = vqnote({"list", dir.file("moved.dxf")});
  EXPECT_EQ(list.exitCode, 0) << list.err;
}

}  // namespace
