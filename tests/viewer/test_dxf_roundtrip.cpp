// DXF that loses nothing: notes and proxies through vqnote dxf and back (with and without the
// module), the view their graphics are drawn for, DXF of every version ezdxf writes opened and
// every version vqnote writes audited by ezdxf, and the layers of a drawing (listed, chosen for
// a render).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "vqnote_runner.h"

namespace {

using json = nlohmann::ordered_json;
using vqtest::readFile;
using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::TempDir;
using vqtest::vqnote;
using vqtest::writeFile;

const char* const kVersions[] = {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"};

// The notes of list --json (the drawing's name left out).
json notesOf(const std::string& file, bool module = true) {
  std::vector<std::string> args = {"list", "--json", file};
  if (!module) args.push_back("--no-module");
  const RunResult r = vqnote(args);
  EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
  json doc = json::parse(r.out, nullptr, false);
  if (doc.is_discarded() || !doc.contains("notes")) {
    ADD_FAILURE() << file << ": list --json gave no notes: " << r.out;
    return json::array();
  }
  return doc["notes"];
}

void writeDxf(const std::string& from, const std::string& to,
              const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"dxf", from, "-o", to};
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult r = vqnote(args);
  ASSERT_EQ(r.exitCode, 0) << from << " -> " << to << ": " << r.err;
}

// The text from the line "name" of a section's group 2 up to its ENDSEC.
std::string section(const std::string& dxf, const std::string& name) {
  const size_t at = dxf.find("  2\r\n" + name + "\r\n");
  if (at == std::string::npos) return std::string();
  return dxf.substr(at, dxf.find("ENDSEC", at) - at);
}

TEST(DxfRoundTrip, EveryNoteComesBackExactlyAndASecondWriteIsTheSame) {
  TempDir dir;
  const std::string demo = sharedDemoDir() + "/demo.vqd";
  const json before = notesOf(demo);
  ASSERT_EQ(before.size(), vqtest::demoNoteTable().size());
  // Every kind, with a non-empty id.
  for (const std::string& cls : vqtest::registeredNoteClasses()) {
    size_t n = 0;
    for (const json& note : before) n += note.value("class", "") == cls;
    EXPECT_EQ(n, vqtest::demoNotesOfClass(cls)) << cls;
  }
  for (const json& note : before) EXPECT_FALSE(note.value("id", "").empty()) << note.dump();

  writeDxf(demo, dir.file("a.dxf"));
  EXPECT_EQ(notesOf(dir.file("a.dxf")), before);
  writeDxf(dir.file("a.dxf"), dir.file("b.dxf"));
  EXPECT_EQ(readFile(dir.file("b.dxf")), readFile(dir.file("a.dxf")));
}

TEST(DxfRoundTrip, WithoutTheModuleProxiesKeepTheirDataAndGraphics) {
  TempDir dir;
  writeDxf(sharedDemoDir() + "/demo.vqd", dir.file("a.dxf"));
  writeDxf(dir.file("a.dxf"), dir.file("p.dxf"), {"--no-module"});
  const std::string a = readFile(dir.file("a.dxf")), p = readFile(dir.file("p.dxf"));
  // Every entity is written again as it was, records and graphics; only the classes now say
  // that they were proxies when the file was written.
  EXPECT_EQ(section(p, "ENTITIES"), section(a, "ENTITIES"));
  EXPECT_FALSE(section(a, "ENTITIES").empty());
  std::string classes = section(a, "CLASSES");
  for (size_t at = classes.find("280\r\n0\r\n"); at != std::string::npos;
       at = classes.find("280\r\n0\r\n", at))
    classes.replace(at, 8, "280\r\n1\r\n");
  EXPECT_EQ(section(p, "CLASSES"), classes);
  // With the module the proxies' records make the notes again, exactly.
  EXPECT_EQ(notesOf(dir.file("p.dxf")), notesOf(sharedDemoDir() + "/demo.vqd"));
  writeDxf(dir.file("p.dxf"), dir.file("b.dxf"));
  EXPECT_EQ(readFile(dir.file("b.dxf")), a);
  // Without it they draw their graphics.
  for (const char* file : {"a.dxf", "p.dxf"}) {
    const RunResult r = vqnote({"render", dir.file(file), "-o", dir.file("p.svg"), "--no-module"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const vqtest::SvgSummary svg = vqtest::readSvg(dir.file("p.svg"));
    ASSERT_EQ(svg.notes.size(), vqtest::demoNoteTable().size()) << file;
    for (const vqtest::SvgNote& n : svg.notes) EXPECT_GT(n.shapes, 0) << file << " " << n.id;
  }
}

TEST(DxfRoundTrip, AMarkedUpImportedDrawingComesBackExactly) {
  TempDir dir;
  const std::string source = "/usr/share/librecad/library/plan/architect/Complete-Lib-V.dxf";
  ASSERT_TRUE(vqtest::fileExists(source)) << "librecad-data is not installed";
  // Notes added to the imported drawing, which is saved as the drawing file.
  std::string last = source;
  const struct {
    const char* kind;
    std::vector<std::string> options;
  } adds[] = {
      {"line", {"--start", "0,0", "--end", "500,300", "--id", "L1", "--color", "3"}},
      {"text", {"--position", "100,100", "--text", "Check\\nthis", "--id", "T1"}},
      {"cloud", {"--points", "0,0 200,0 200,100", "--closed", "--id", "C1", "--fill", "on"}}};
  for (const auto& a : adds) {
    std::vector<std::string> args = {"add", a.kind, last, "-o", dir.file("m.vqd")};
    args.insert(args.end(), a.options.begin(), a.options.end());
    const RunResult r = vqnote(args);
    ASSERT_EQ(r.exitCode, 0) << a.kind << ": " << r.err;
    last = dir.file("m.vqd");
  }
  const json before = notesOf(dir.file("m.vqd"));
  ASSERT_EQ(before.size(), 3u);
  writeDxf(dir.file("m.vqd"), dir.file("m.dxf"));
  EXPECT_EQ(notesOf(dir.file("m.dxf")), before);
  // What the import keeps of the drawing is kept again: a second write of what was read back
  // is the same as the first.
  writeDxf(dir.file("m.dxf"), dir.file("m2.dxf"));
  writeDxf(dir.file("m2.dxf"), dir.file("m3.dxf"));
  EXPECT_EQ(readFile(dir.file("m3.dxf")), readFile(dir.file("m2.dxf")));
  EXPECT_EQ(notesOf(dir.file("m3.dxf")), before);
}

TEST(DxfRoundTrip, FilesWrittenBeforeNotesCarriedTheirRecordsStillOpen) {
  // Written by an earlier vqnote: the notes' class markers and graphics, no records (and a
  // freehand line whose markers and graphics were damaged on purpose).
  const std::string old = std::string(VIEWER_TEST_DATA) + "/huge_extent_voice.dxf";
  ASSERT_EQ(readFile(old).find("VQObjectRecord"), std::string::npos);
  // With the module a note of its class with its constructors' values, as before.
  const json with = notesOf(old);
  ASSERT_EQ(with.size(), 1u);
  EXPECT_EQ(with[0]["class"], "VQNoteVoice");
  EXPECT_EQ(with[0]["id"], "");
  // Without it proxies that draw the graphics saved with them.
  const json without = notesOf(old, false);
  ASSERT_EQ(without.size(), 2u);
  for (const json& note : without) EXPECT_TRUE(note.value("proxy", false)) << note.dump();
  TempDir dir;
  const RunResult r = vqnote({"render", old, "-o", dir.file("old.svg"), "--no-module"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const vqtest::SvgSummary svg = vqtest::readSvg(dir.file("old.svg"));
  ASSERT_EQ(svg.notes.size(), 2u);
  ASSERT_NE(svg.note("note-1B"), nullptr);
  EXPECT_GT(svg.note("note-1B")->shapes, 0);
}

TEST(DxfRoundTrip, ADamagedRecordSkipsItsNoteAndSaysWhy) {
  TempDir dir;
  writeDxf(sharedDemoDir() + "/demo.vqd", dir.file("a.dxf"));
  std::string text = readFile(dir.file("a.dxf"));
  // The first record's byte count made larger than its bytes.
  const size_t marker = text.find("VQObjectRecord");
  ASSERT_NE(marker, std::string::npos);
  const size_t count = text.find(" 93\r\n", marker);
  ASSERT_NE(count, std::string::npos);
  const size_t value = count + 5, end = text.find("\r\n", value);
  text.replace(value, end - value, std::to_string(std::stol(text.substr(value, end - value)) + 9));
  writeFile(dir.file("bad.dxf"), text);
  const RunResult r = vqnote({"list", "--json", dir.file("bad.dxf")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("its object record is damaged: an object record shorter than its byte "
                       "count (93) (line"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(json::parse(r.out)["notes"].size(), vqtest::demoNoteTable().size() - 1);
}

TEST(DxfRoundTrip, GraphicsAreDrawnForTheStatedView) {
  TempDir dir;
  const std::string demo = sharedDemoDir() + "/demo.vqd";
  writeDxf(demo, dir.file("fit.dxf"));
  writeDxf(demo, dir.file("zoom4.dxf"), {"--zoom", "4"});
  const std::string fit = readFile(dir.file("fit.dxf")), zoom4 = readFile(dir.file("zoom4.dxf"));
  // Pixel sizes (arrow heads, icons, line weights) are drawing units of another view.
  EXPECT_NE(section(zoom4, "ENTITIES"), section(fit, "ENTITIES"));
  // By default they are drawn for the fitted view, whatever graphics the file came with.
  writeDxf(dir.file("zoom4.dxf"), dir.file("back.dxf"));
  EXPECT_EQ(readFile(dir.file("back.dxf")), fit);
  // As for render, a view that cannot be is refused.
  const RunResult bad = vqnote({"dxf", demo, "-o", dir.file("x.dxf"), "--zoom", "0"});
  EXPECT_EQ(bad.exitCode, 2) << bad.err;
}

// Runs the ezdxf helper; its output, or empty (and the test skipped) without ezdxf.
std::string ezdxf(const std::vector<std::string>& args, bool& skipped) {
  std::vector<std::string> all = {std::string(VIEWER_TEST_DATA) + "/../dxf/ezdxf_versions.py"};
  all.insert(all.end(), args.begin(), args.end());
  const RunResult r = vqtest::runProgram("/usr/bin/python3", all);
  skipped = r.exitCode == 77;
  EXPECT_TRUE(r.exitCode == 0 || skipped) << r.err;
  return r.out;
}

TEST(DxfVersions, EveryVersionEzdxfWritesOpens) {
  TempDir dir;
  bool skipped = false;
  ezdxf({"write", dir.path()}, skipped);
  if (skipped) GTEST_SKIP() << "python3-ezdxf is not installed";
  for (const char* v : kVersions) {
    SCOPED_TRACE(v);
    const std::string file = dir.file(std::string("ez_") + v + ".dxf");
    const RunResult r = vqnote({"render", file, "-o", dir.file("v.svg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The line, circle, text, polyline and insert; nothing skipped.
    EXPECT_NE(r.err.find("wrote " + dir.file("v.svg") + ": 5 entities"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
    const RunResult layers = vqnote({"layers", "--json", file});
    ASSERT_EQ(layers.exitCode, 0) << layers.err;
    EXPECT_NE(layers.out.find("\"WALLS\""), std::string::npos) << layers.out;
  }
}

TEST(DxfVersions, EveryVersionWrittenPassesEzdxfsAudit) {
  TempDir dir;
  const std::string demo = sharedDemoDir() + "/demo.vqd";
  std::vector<std::string> files;
  for (const char* v : kVersions) {
    files.push_back(dir.file(std::string("d_") + v + ".dxf"));
    writeDxf(demo, files.back(), {"--version", v});
  }
  bool skipped = false;
  std::vector<std::string> args = {"audit"};
  args.insert(args.end(), files.begin(), files.end());
  const std::string out = ezdxf(args, skipped);
  if (skipped) GTEST_SKIP() << "python3-ezdxf is not installed";
  const char* acad[] = {"AC1009", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_NE(out.find(files[i] + ": " + acad[i] + " errors=0"), std::string::npos) << out;
  // Each reads back in vqnote: R12 with the notes as standard entities, the others with their
  // notes exactly.
  const json notes = notesOf(demo);
  for (size_t i = 1; i < files.size(); ++i) EXPECT_EQ(notesOf(files[i]), notes) << files[i];
  EXPECT_TRUE(notesOf(files[0]).empty());
  const RunResult bad = vqnote({"dxf", demo, "-o", dir.file("x.dxf"), "--version", "R14"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("--version must be R12, R2000"), std::string::npos) << bad.err;
}

// Layers 0, Parts (yellow, dashed, 0.50 mm, 2 entities), Off (off, 1), Frozen (frozen and
// locked, 1); vqnote adds the note layer to every drawing it opens.
const char* const kLayered =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n"
    "0\nLTYPE\n2\nDASHED\n70\n0\n3\nDashed __ __\n72\n65\n73\n2\n40\n0.75\n"
    "49\n0.5\n74\n0\n49\n-0.25\n74\n0\n0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n"
    "0\nLAYER\n2\nParts\n62\n2\n70\n0\n6\nDASHED\n370\n50\n"
    "0\nLAYER\n2\nOff\n62\n-5\n70\n0\n"
    "0\nLAYER\n2\nFrozen\n62\n1\n70\n5\n"
    "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\nParts\n10\n0\n20\n0\n11\n100\n21\n50\n"
    "0\nCIRCLE\n8\nParts\n10\n50\n20\n25\n40\n10\n"
    "0\nCIRCLE\n8\nOff\n10\n20\n20\n25\n40\n5\n"
    "0\nLINE\n8\nFrozen\n10\n0\n20\n50\n11\n100\n21\n0\n"
    "0\nLINE\n8\n0\n10\n0\n20\n10\n11\n10\n21\n10\n"
    "0\nENDSEC\n0\nEOF\n";

TEST(Layers, ListedWithTheirStateAndEntities) {
  TempDir dir;
  writeFile(dir.file("l.dxf"), kLayered);
  const RunResult r = vqnote({"layers", "--json", dir.file("l.dxf")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json doc = json::parse(r.out);
  const struct {
    const char* name;
    unsigned color;
    bool on, frozen, locked;
    int entities;
    const char* linetype;
    int lineWeight;
  } expected[] = {{"0", 7, true, false, false, 1, "Continuous", -3},
                  {"Parts", 2, true, false, false, 2, "DASHED", 50},
                  {"Off", 5, false, false, false, 1, "Continuous", -3},
                  {"Frozen", 1, true, true, true, 1, "Continuous", -3}};
  ASSERT_EQ(doc["layers"].size(), 5u) << r.out;
  EXPECT_EQ(doc["layers"][4]["entities"], 0);
  for (size_t i = 0; i < 4; ++i) {
    const json& l = doc["layers"][i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(l["name"], expected[i].name);
    EXPECT_EQ(l["color"], expected[i].color);
    EXPECT_EQ(l["on"], expected[i].on);
    EXPECT_EQ(l["frozen"], expected[i].frozen);
    EXPECT_EQ(l["locked"], expected[i].locked);
    EXPECT_EQ(l["entities"], expected[i].entities);
    EXPECT_EQ(l["linetype"], expected[i].linetype);
    EXPECT_EQ(l["lineWeight"], expected[i].lineWeight);
  }
  const RunResult table = vqnote({"layers", dir.file("l.dxf")});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  std::istringstream lines(table.out);
  std::string header, row;
  std::getline(lines, header);
  EXPECT_EQ(header.find("LAYER"), 0u) << table.out;
  std::getline(lines, row);
  std::getline(lines, row);
  EXPECT_EQ(row.substr(0, 5), "Parts") << table.out;
  EXPECT_NE(row.find("2  yes      no      no         2  DASHED      0.50 mm"), std::string::npos)
      << row;
}

TEST(Layers, RenderShowsTheChosenLayers) {
  TempDir dir;
  writeFile(dir.file("l.dxf"), kLayered);
  const struct {
    std::vector<std::string> options;
    int entities;
  } cases[] = {
      {{}, 3},                           // 0 and Parts: Off and Frozen are not shown
      {{"--layers", "parts"}, 2},        // names as in any case
      {{"--layers", "Off, Frozen"}, 2},  // shown even though off and frozen
      {{"--hide-layers", "Parts"}, 1},   //
      {{"--layers", "0,Parts", "--hide-layers", "0"}, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", dir.file("l.dxf"), "-o", dir.file("l.svg")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = vqnote(args);
    SCOPED_TRACE(args.size() > 4 ? args[5] : "none");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(": " + std::to_string(c.entities) + " entities"), std::string::npos)
        << r.err;
  }
  const RunResult unknown =
      vqnote({"render", dir.file("l.dxf"), "-o", dir.file("l.svg"), "--layers", "Parts,Walls"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("--layers: the drawing has no layer \"Walls\" (its layers: 0, Parts, "
                             "Off, Frozen, "),
            std::string::npos)
      << unknown.err;
  const RunResult empty =
      vqnote({"render", dir.file("l.dxf"), "-o", dir.file("l.svg"), "--hide-layers", "Parts,"});
  EXPECT_EQ(empty.exitCode, 2);
}

}  // namespace
