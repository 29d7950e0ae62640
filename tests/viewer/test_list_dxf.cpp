// vqnote list and vqnote dxf.
#include <gtest/gtest.h>

#include <algorithm>

#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::TempDir;
using vqtest::vqnote;

// The demo drawing is shared between tests, so a test that checks the file stays unchanged copies
// it into its own TempDir and runs vqnote on the copy.
std::string demoDrawing() {
  return sharedDemoDir() + "/demo.vqd";
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after the last match's start, so overlapping matches count
  // too: "aa" is found twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(List, PrintsEveryNotesListing) {
  const RunResult r = vqnote({"list", demoDrawing()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const vqtest::DemoNoteRow& n : vqtest::demoNoteTable()) {
    // The quotes on both sides make the id match whole, so an id that merely begins with this one
    // does not add to the count.
    const std::string header = "\"" + n.id + "\" " + n.className;
    EXPECT_EQ(count(r.out, header), 1u) << header;
  }
  // The line note's listing of its points, once per line-shaped note.
  const size_t lineShaped =
      vqtest::demoNotesOfClass("VQNoteLine") + vqtest::demoNotesOfClass("VQNoteArrow");
  // The line break before the X keeps these counts apart from the box notes' listing, where X
  // follows on the same line.
  EXPECT_EQ(count(r.out, "Starting point:\n    X = "), lineShaped);
  EXPECT_EQ(count(r.out, "End point:\n    X = "), lineShaped);
  // The box notes' listing of their corners on one line each and their angle in degrees.
  const size_t boxShaped =
      vqtest::demoNotesOfClass("VQNoteRect") + vqtest::demoNotesOfClass("VQNoteEllipse");
  EXPECT_EQ(count(r.out, "\nStarting point:    X = "), boxShaped);
  EXPECT_EQ(count(r.out, "\nEnd point:    X = "), boxShaped);
  EXPECT_EQ(count(r.out, "\nRotation angle:"), boxShaped);
  EXPECT_NE(r.out.find("\nRotation angle:12.0000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("X = 150.0000 ,   Y = 640.0000 ,   Z = 0.0000"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("proxy"), std::string::npos);
}

TEST(List, WithoutTheModuleListsProxies) {
  const RunResult r = vqnote({"list", demoDrawing(), "--no-module"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The " (" after the class name stops a class from also counting those whose names begin with
  // its own. A registered class with no demo note must count zero.
  for (const std::string& cls : vqtest::registeredNoteClasses())
    EXPECT_EQ(count(r.out, "proxy of " + cls + " ("), vqtest::demoNotesOfClass(cls)) << cls;
  const std::string summary =
      std::to_string(vqtest::demoNoteTable().size()) + " of the notes are proxies";
  EXPECT_NE(r.out.find(summary), std::string::npos) << summary;
  EXPECT_EQ(r.out.find("FILE1 ="), std::string::npos) << "no file of a proxy is listed";
  // The note's own data is not read without its class.
  EXPECT_EQ(r.out.find("Starting point:"), std::string::npos);
}

TEST(List, DoesNotChangeTheFile) {
  TempDir dir;
  const std::string before = vqtest::readFile(demoDrawing());
  vqtest::writeFile(dir.file("d.vqd"), before);
  ASSERT_EQ(vqnote({"list", dir.file("d.vqd")}).exitCode, 0);
  ASSERT_EQ(vqnote({"list", dir.file("d.vqd"), "--no-module"}).exitCode, 0);
  // One comparison after both runs covers listing with the module and without it.
  EXPECT_EQ(vqtest::readFile(dir.file("d.vqd")), before);
}

TEST(Dxf, WritesDxfWithTheNotesClassMarkersAndSaysSo) {
  TempDir dir;
  const RunResult r = vqnote({"dxf", demoDrawing(), "-o", dir.file("d.dxf")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The two streams are joined because the message may come on either.
  EXPECT_NE((r.out + r.err).find("with their graphics"), std::string::npos) << r.out;
  std::string dxf = vqtest::readFile(dir.file("d.dxf"));
  // Carriage returns go first, so the "\n" patterns below match whichever line ending the DXF has.
  dxf.erase(std::remove(dxf.begin(), dxf.end(), '\r'), dxf.end());
  // rfind from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(dxf.rfind("  0\nSECTION", 0), 0u) << dxf.substr(0, 40);
  EXPECT_NE(dxf.find("\nEOF"), std::string::npos);
  // Group code 100 is DXF's subclass marker; the closing newline makes the name match to its end.
  EXPECT_NE(dxf.find("100\nVQNoteBase\n"), std::string::npos);
  for (const vqtest::DemoNoteRow& n : vqtest::demoNoteTable())
    EXPECT_NE(dxf.find("100\n" + n.className + "\n"), std::string::npos) << n.className;
}

TEST(Dxf, RefusesToWriteOverTheDrawing) {
  TempDir dir;
  const std::string before = vqtest::readFile(demoDrawing());
  vqtest::writeFile(dir.file("d.vqd"), before);
  // Input and output are the same path here, which must end as a usage error before a byte of the
  // drawing changes.
  const RunResult r = vqnote({"dxf", dir.file("d.vqd"), "-o", dir.file("d.vqd")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_EQ(vqtest::readFile(dir.file("d.vqd")), before);
}

}  // namespace
