// vqnote demo: the drawing, the three renders and the listings, with every registered note
// class in them.
#include <gtest/gtest.h>

#include <cmath>

#include "vqnote_runner.h"

namespace {

using vqtest::readSvg;
using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::SvgSummary;
using vqtest::TempDir;
using vqtest::vqnote;

const char* const kRenders[] = {"demo.svg", "demo-zoom.svg", "demo-ucs30.svg"};

TEST(Demo, WritesTheDrawingAndThreeRendersAndListsEveryNote) {
  TempDir dir;
  const RunResult r = vqnote({"demo", "--out", dir.file("out")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(vqtest::fileExists(dir.file("out/demo.vqd")));
  for (const char* f : kRenders)
    EXPECT_TRUE(vqtest::fileExists(dir.file(std::string("out/") + f))) << f;
  // The listing of each note: its title and the line note's point listing.
  const SvgSummary svg = readSvg(dir.file("out/demo.svg"));
  ASSERT_TRUE(svg.parsed) << svg.parseError;
  // The drawing holds exactly the notes of the demo table, in its order, each listed by its id.
  const auto& table = vqtest::demoNoteTable();
  ASSERT_EQ(svg.notes.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(svg.notes[i].cssClass, table[i].className);
    EXPECT_NE(r.out.find("\"" + table[i].id + "\" " + table[i].className), std::string::npos)
        << table[i].id;
  }
  EXPECT_NE(r.out.find(std::to_string(svg.notes.size()) + " notes"), std::string::npos) << r.out;
  for (size_t i = 1; i <= svg.notes.size(); ++i)
    EXPECT_NE(r.out.find("Note " + std::to_string(i) + " of " + std::to_string(svg.notes.size())),
              std::string::npos);
  EXPECT_NE(r.out.find("Starting point:"), std::string::npos);
  // What was written is a status line on standard error; nothing there is an error or warning.
  EXPECT_NE(r.err.find(dir.file("out/demo.vqd")), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("vqnote:"), std::string::npos) << r.err;
}

TEST(Demo, OutDirectoryDefaultsToOut) {
  TempDir dir;
  // The program runs in the temporary directory, so "out" lands there.
  const RunResult r = vqtest::runProgram(
      "/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" demo", "sh", dir.path(), VQNOTE_EXE});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(vqtest::fileExists(dir.file("out/demo.vqd")));
  EXPECT_TRUE(vqtest::fileExists(dir.file("out/demo.svg")));
}

TEST(Demo, OutThatIsAFileFails) {
  TempDir dir;
  vqtest::writeFile(dir.file("plain"), "x");
  const RunResult r = vqnote({"demo", "--out", dir.file("plain")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_EQ(vqtest::readFile(dir.file("plain")), "x");
}

TEST(Demo, EveryRenderIsXmlWithOneGroupPerNote) {
  const SvgSummary plain = readSvg(sharedDemoDir() + "/demo.svg");
  ASSERT_TRUE(plain.parsed) << plain.parseError;
  for (const char* f : kRenders) {
    SCOPED_TRACE(f);
    const SvgSummary svg = readSvg(sharedDemoDir() + "/" + f);
    ASSERT_TRUE(svg.parsed) << svg.parseError;
    EXPECT_EQ(svg.width, 800);
    EXPECT_EQ(svg.height, 600);
    // A frame holds what meets its view: the zoomed render the notes in its part of the
    // plan, in the same order; the others every note.
    if (std::string(f) != "demo-zoom.svg") {
      ASSERT_EQ(svg.notes.size(), plain.notes.size());
    } else {
      EXPECT_GE(svg.notes.size(), plain.notes.size() / 2);
    }
    size_t at = 0;
    for (size_t i = 0; i < svg.notes.size(); ++i) {
      while (at < plain.notes.size() && plain.notes[at].id != svg.notes[i].id) ++at;
      ASSERT_LT(at, plain.notes.size()) << svg.notes[i].id << " is not in the plain render's order";
      EXPECT_EQ(svg.notes[i].cssClass, plain.notes[at].cssClass);
      EXPECT_GT(svg.notes[i].shapes, 0) << svg.notes[i].id << " draws nothing";
    }
  }
}

// A new note class that the module registers must have its row in the demo markup.
TEST(Demo, HoldsEveryNoteClassTheModuleRegisters) {
  const std::vector<std::string> classes = vqtest::registeredNoteClasses();
  ASSERT_FALSE(classes.empty());
  const SvgSummary svg = readSvg(sharedDemoDir() + "/demo.svg");
  ASSERT_TRUE(svg.parsed) << svg.parseError;
  for (const std::string& cls : classes)
    EXPECT_GT(svg.notesOfClass(cls), 0) << cls << " is not in the demo";
}

// Zoomed in by 2 around the same centre: the drawing doubles on the page (its widths stay the
// same in drawing units), the notes keep their screen size (their widths in drawing units halve)
// except the text notes, whose text height is in drawing units.
TEST(Demo, ZoomedRenderDoublesTheDrawingAndHalvesNoteWidths) {
  const SvgSummary plain = readSvg(sharedDemoDir() + "/demo.svg");
  const SvgSummary zoom = readSvg(sharedDemoDir() + "/demo-zoom.svg");
  ASSERT_TRUE(plain.parsed && zoom.parsed);
  ASSERT_EQ(plain.world.size(), 6u);
  ASSERT_EQ(zoom.world.size(), 6u);
  EXPECT_NEAR(zoom.world[0], 2 * plain.world[0], 1e-9);
  EXPECT_NEAR(zoom.world[3], 2 * plain.world[3], 1e-9);

  ASSERT_FALSE(plain.drawingStrokeWidths.empty());
  // The walls have a width in drawing units: the same number in both renders.
  EXPECT_DOUBLE_EQ(plain.drawingStrokeWidths[0], zoom.drawingStrokeWidths[0]);

  // The zoomed render holds the notes in its view (see above); each is compared with itself.
  ASSERT_FALSE(zoom.notes.empty());
  for (const vqtest::SvgNote& z : zoom.notes) {
    SCOPED_TRACE(z.id);
    const vqtest::SvgNote* p = plain.note(z.id);
    ASSERT_NE(p, nullptr);
    // A text note draws no outline: its text and fill are sized in drawing units.
    if (p->cssClass == "VQNoteText") {
      EXPECT_TRUE(p->strokeWidths.empty());
      EXPECT_TRUE(z.strokeWidths.empty());
      continue;
    }
    ASSERT_FALSE(p->strokeWidths.empty());
    ASSERT_EQ(p->strokeWidths.size(), z.strokeWidths.size());
    for (size_t k = 0; k < p->strokeWidths.size(); ++k)
      EXPECT_NEAR(z.strokeWidths[k], p->strokeWidths[k] / 2, 1e-9);
  }
}

TEST(Demo, UcsRenderShowsTheTurnedCoordinateSystem) {
  const SvgSummary plain = readSvg(sharedDemoDir() + "/demo.svg");
  const SvgSummary ucs = readSvg(sharedDemoDir() + "/demo-ucs30.svg");
  ASSERT_TRUE(plain.parsed && ucs.parsed);
  EXPECT_NEAR(plain.ucsAxisAngleDeg, 0.0, 1e-6);
  EXPECT_NEAR(ucs.ucsAxisAngleDeg, 30.0, 1e-6);
}

}  // namespace
