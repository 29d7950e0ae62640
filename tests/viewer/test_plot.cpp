// PDF plots read back by programs the project did not write: paper size and scale (pdfinfo,
// and the page coordinates of a line as pikepdf reads them), the texts as real text
// (pdftotext), and every note kind as a native annotation with its subtype, rectangle,
// colours, name and contents (pikepdf).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::TempDir;
using vqtest::vqnote;

// The shell's command -v exits 0 when it finds the program, on PATH for a bare name such as
// pdfinfo or at the given place for a path such as /usr/bin/chromium. The name goes into the shell
// line unquoted, so pass plain names without spaces.
bool have(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Asks /usr/bin/python3 and not the python3 on PATH, since annotations() runs its script with that
// same interpreter: a pikepdf installed for another Python would not help.
bool havePikepdf() {
  return std::system("/usr/bin/python3 -c 'import pikepdf' > /dev/null 2>&1") == 0;
}

// The page's annotations as pikepdf reads them: subtype, name, rect, colour, fill, contents,
// line and the keys each has.
nlohmann::json annotations(const std::string& pdf) {
  // Optional keys are copied only when the annotation has them, without their slash, so /IC
  // becomes IC and a test can ask contains("IC") to tell an absent fill from a present one. The
  // subtype keeps its slash, as in /Line. An annotation without /NM gets an empty name.
  // Annotations of all pages land in one list, in page order.
  static const char* kScript = R"PY(
import json, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
out = []
for page in pdf.pages:
    for a in page.obj.get('/Annots', []):
        d = {'subtype': str(a.Subtype), 'name': str(a.get('/NM', '')),
             'rect': [float(x) for x in a.Rect], 'keys': sorted(str(k) for k in a.keys())}
        for key in ('/C', '/IC', '/L', '/CL', '/Vertices'):
            if key in a: d[key[1:]] = [float(x) for x in a[key]]
        if '/Contents' in a: d['contents'] = str(a.Contents)
        if '/T' in a: d['author'] = str(a.T)
        if '/BE' in a: d['border_effect'] = str(a.BE.S)
        if '/LE' in a:
            d['ends'] = [str(x) for x in a.LE] if isinstance(a.LE, pikepdf.Array) else [str(a.LE)]
        if '/InkList' in a: d['ink'] = len(a.InkList[0])
        if '/FS' in a: d['file'] = str(a.FS.F); d['embedded'] = '/EF' in a.FS
        out.append(d)
print(json.dumps({'pages': len(pdf.pages), 'annots': out}))
)PY";
  const RunResult r = vqtest::runProgram("/usr/bin/python3", {"-c", kScript, pdf});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A function that returns a value can't use ASSERT, so a failed script is recorded as a test
  // failure and a null value is returned; parsing its output could throw.
  return r.exitCode == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
}

std::string pageSize(const std::string& pdf) {
  const RunResult r = vqtest::runProgram("/usr/bin/pdfinfo", {pdf});
  const size_t at = r.out.find("Page size:");
  // Cuts from the label to the end of its line, without the newline. With no label the result is
  // empty, which equals no expected size and so fails the caller's check.
  return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
}

TEST(Plot, PaperSizesAndOrientationReadBackWithPdfinfo) {
  if (!have("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  TempDir dir;
  const std::string demo = vqtest::sharedDemoDir() + "/demo.vqd";
  // The sizes are points, 72 to the inch: 210 mm is 210 / 25.4 * 72 = 595.276, and 100 mm is
  // 283.465. The name in brackets is pdfinfo's own reading of the size, so the custom 100x50mm
  // paper has none.
  struct Row {
    std::vector<std::string> args;
    const char* size;
  } rows[] = {
      {{"--paper", "A4"}, "595.276 x 841.89 pts (A4)"},
      {{"--paper", "A4", "--landscape"}, "841.89 x 595.276 pts (A4)"},
      {{"--paper", "a3"}, "841.89 x 1190.55 pts (A3)"},
      {{"--paper", "A0"}, "2383.94 x 3370.39 pts (A0)"},
      {{"--paper", "letter"}, "612 x 792 pts (letter)"},
      {{"--paper", "100x50mm"}, "283.465 x 141.732 pts"},
      // Without a paper size: A4, turned to suit the wide demo plan.
      {{}, "841.89 x 595.276 pts (A4)"},
  };
  for (const Row& row : rows) {
    // Each row writes over the same p.pdf, so the exit code has to be asserted before the size is
    // read: after a failed render the file could still be the previous row's.
    std::vector<std::string> args = {"render", demo, "-o", dir.file("p.pdf"), "-q"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult r = vqnote(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(pageSize(dir.file("p.pdf")), std::string("Page size:       ") + row.size);
  }
  // Exit code 2 answers an option value that is not accepted: a paper name that is not offered, a
  // zero width, a size without its unit, and plain text.
  for (const char* bad : {"A5", "0x10mm", "10x10", "x"})
    EXPECT_EQ(vqnote({"render", demo, "-o", dir.file("bad.pdf"), "--paper", bad}).exitCode, 2)
        << bad;
  EXPECT_EQ(vqnote({"render", demo, "-o", dir.file("bad.pdf"), "--scale", "1:0"}).exitCode, 2);
  // The window is x1,y1,x2,y2, and here x1 = 5 lies to the right of x2 = 1.
  EXPECT_EQ(vqnote({"render", demo, "-o", dir.file("bad.pdf"), "--window", "5,0,1,1"}).exitCode, 2);
}

// Drawing units count as millimetres: 100 units at 1:100 are 1 mm of paper, or 2.835 pt, and at
// 1:10 they are 10 mm, or 28.35 pt.
TEST(Plot, AHundredUnitLineAtOneToAHundredIsOneMillimetre) {
  if (!havePikepdf()) GTEST_SKIP() << "pikepdf (python3-pikepdf) is not installed";
  TempDir dir;
  const std::string d = dir.file("line.vqd");
  ASSERT_EQ(vqnote({"new", d, "-q"}).exitCode, 0);
  ASSERT_EQ(
      vqnote({"add", "line", d, "--start", "0,0", "--end", "100,0", "--id", "L", "-q"}).exitCode,
      0);
  for (const char* scale : {"1:100", "1:10"}) {
    const RunResult r =
        vqnote({"render", d, "-o", dir.file("l.pdf"), "--scale", scale, "--paper", "A3", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json a = annotations(dir.file("l.pdf"));
    // The new drawing got one line and nothing else, so index 0 can only be that line. The size is
    // asserted first because a const json must not be indexed past its end.
    ASSERT_EQ(a["annots"].size(), 1u);
    const nlohmann::json& l = a["annots"][0]["L"];
    // /L holds x1, y1, x2, y2 in points; the difference of the x values times 25.4 / 72 is the
    // length in millimetres.
    const double mm = (l[2].get<double>() - l[0].get<double>()) * 25.4 / 72.0;
    EXPECT_NEAR(mm, std::string(scale) == "1:100" ? 1.0 : 10.0, 0.01) << scale;
    // The A3 page is upright, 1190.55 pt high, and the line lies at half of that.
    EXPECT_NEAR(l[1].get<double>(), 595.276, 0.01) << "the middle of the A3 page";
  }
}

// Text drawn as outlines would look the same on paper but give pdftotext nothing to find, so the
// test reads back text and fonts instead of pixels.
TEST(Plot, EveryTextIsRealTextOfAnEmbeddedFont) {
  if (!have("pdftotext") || !have("pdffonts")) GTEST_SKIP() << "poppler-utils is not installed";
  TempDir dir;
  const std::string pdf = dir.file("t.pdf");
  ASSERT_EQ(vqnote({"render", vqtest::sharedDemoDir() + "/demo.vqd", "-o", pdf, "-q"}).exitCode, 0);
  // -raw keeps the order of the content stream, so the two lines of one note come out next to each
  // other and can be matched with the newline between them. The final - sends the text to standard
  // output.
  const RunResult text = vqtest::runProgram("/usr/bin/pdftotext", {"-raw", pdf, "-"});
  ASSERT_EQ(text.exitCode, 0);
  // Every line of every text and leader note, and the voice note's seconds, in reading order
  // within each note.
  for (const char* want : {"Table 180 x 100\nkeep 90 cm free", "Wardrobe here?",
                           "Insulate this wall", "Damp patch", "behind radiator", "95 s"})
    EXPECT_NE(text.out.find(want), std::string::npos) << want << " in\n" << text.out;
  const RunResult fonts = vqtest::runProgram("/usr/bin/pdffonts", {pdf});
  // A search and not an exact match: an embedded subset carries a tag of six letters and a plus
  // sign before the font's name.
  EXPECT_NE(fonts.out.find("DejaVuSans"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find("yes yes yes"), std::string::npos) << "embedded, subset, unicode";
}

TEST(Plot, EveryNoteKindIsANativeAnnotation) {
  if (!havePikepdf()) GTEST_SKIP() << "pikepdf (python3-pikepdf) is not installed";
  TempDir dir;
  const std::string pdf = dir.file("n.pdf");
  ASSERT_EQ(vqnote({"render", vqtest::sharedDemoDir() + "/demo.vqd", "-o", pdf, "-q"}).exitCode, 0);
  const nlohmann::json a = annotations(pdf);
  EXPECT_EQ(a["pages"], 1) << "the appearance pages are taken out";
  struct Want {
    const char* name;
    const char* subtype;
    // Red, green and blue from 0 to 1, as /C stores them. A green part of 0.498 is 127 / 255, the
    // same 127 that the Chromium test expects.
    std::vector<double> colour;
  } wants[] = {
      {"line-window", "/Line", {0, 0, 1}},
      {"arrow-door", "/Line", {1, 0, 0}},
      {"rect-table", "/Square", {1, 0, 1}},
      {"ellipse-bed", "/Circle", {0, 0, 1}},
      {"freehand-door", "/Ink", {0, 1, 0}},
      {"cloud-table", "/Polygon", {1, 0, 1}},
      {"text-table", "/FreeText", {0, 0, 1}},
      {"leader-damp", "/FreeText", {1, 0.498, 0}},
      {"picture-window", "/FileAttachment", {1, 0.498, 0}},
      {"voice-bedroom", "/FileAttachment", {1, 0, 1}},
  };
  for (const Want& w : wants) {
    // Points into a, which is const for the whole test, so it stays valid after the loop. The loop
    // runs on after a match, so of two annotations with one name the last is checked.
    const nlohmann::json* found = nullptr;
    for (const nlohmann::json& n : a["annots"])
      if (n["name"] == w.name) found = &n;
    // Has to be an ASSERT, as the next line dereferences the pointer.
    ASSERT_NE(found, nullptr) << w.name;
    const nlohmann::json& n = *found;
    EXPECT_EQ(n["subtype"], w.subtype) << w.name;
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(n["C"][i].get<double>(), w.colour[i], 0.01) << w.name;
    // Lower left corner, then upper right, in points. The demo is plotted on landscape A4 by
    // default, 841.89 pt wide, and 842 is that rounded up.
    const std::vector<double> r = n["rect"];
    EXPECT_LT(r[0], r[2]);
    EXPECT_LT(r[1], r[3]);
    EXPECT_GE(r[0], 0);
    EXPECT_LE(r[2], 842);
    const std::vector<std::string> keys = n["keys"];
    // /AP is the appearance that viewers can draw as it is, /BS the border style, /T the author
    // and /P the page the annotation belongs to.
    for (const char* k : {"/AP", "/BS", "/T", "/P"})
      EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << w.name << " " << k;
  }
  // Returns a copy, or a null value for an unknown name. Indexing that null copy with a key gives
  // null again and so fails a comparison, and contains() on it is false.
  auto byName = [&](const std::string& name) {
    for (const nlohmann::json& n : a["annots"])
      if (n["name"] == name) return n;
    return nlohmann::json();
  };
  // /LE lists the ending of the start point first, so the arrow head sits on the end point alone.
  EXPECT_EQ(byName("arrow-door")["ends"], nlohmann::json::array({"/None", "/ClosedArrow"}));
  // /C under /BE is the cloudy border effect, which sets this polygon apart from a plain one.
  EXPECT_EQ(byName("cloud-table")["border_effect"], "/C");
  EXPECT_EQ(byName("text-table")["contents"], "Table 180 x 100\nkeep 90 cm free");
  EXPECT_TRUE(byName("leader-damp").contains("CL")) << "the leader's callout line";
  EXPECT_TRUE(byName("rect-floor").contains("IC")) << "the filled rectangle's fill colour";
  // An unknown name would pass this check too; the table above has already shown that rect-table
  // exists.
  EXPECT_FALSE(byName("rect-table").contains("IC")) << "an unfilled rectangle has none";
  EXPECT_NE(byName("voice-bedroom")["contents"].get<std::string>().find("Seconds: 95"),
            std::string::npos);
  // The demo's attachment paths do not exist here: named, not embedded.
  EXPECT_EQ(byName("voice-bedroom")["file"], "bedroom-heating.m4a");
  // False means that the file specification has a name but no /EF entry, the one that holds an
  // embedded file's stream.
  EXPECT_FALSE(byName("voice-bedroom")["embedded"].get<bool>());
  EXPECT_NE(byName("voice-bedroom")["contents"].get<std::string>().find("not embedded"),
            std::string::npos);

  // Only annotations: the notes' texts are no longer page text; none: no annotations.
  ASSERT_EQ(vqnote({"render", vqtest::sharedDemoDir() + "/demo.vqd", "-o", pdf, "-q",
                    "--annotations", "none"})
                .exitCode,
            0);
  // The same path is written over, so the empty list shows the new render's work: the one before
  // left annotations in it.
  EXPECT_TRUE(annotations(pdf)["annots"].empty());
  EXPECT_EQ(
      vqnote({"render", vqtest::sharedDemoDir() + "/demo.vqd", "-o", pdf, "--annotations", "some"})
          .exitCode,
      2);
}

// Windows may overlap: the third covers the first two and still gets a page of its own.
TEST(Plot, SeveralWindowsAreSeveralPages) {
  if (!have("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  TempDir dir;
  const std::string pdf = dir.file("w.pdf");
  ASSERT_EQ(vqnote({"render", vqtest::sharedDemoDir() + "/demo.vqd", "-o", pdf, "-q", "--window",
                    "0,0,500,640", "--window", "500,0,1000,640", "--window", "0,0,1000,640"})
                .exitCode,
            0);
  const RunResult info = vqtest::runProgram("/usr/bin/pdfinfo", {pdf});
  EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
  EXPECT_EQ(vqnote({"render", vqtest::sharedDemoDir() + "/demo.vqd", "-o", dir.file("w.png"),
                    "--window", "0,0,1,1", "--window", "1,1,2,2"})
                .exitCode,
            2)
      << "a PNG is one page";
}

TEST(Plot, LayersAreOptionalContentGroups) {
  if (!havePikepdf()) GTEST_SKIP() << "pikepdf (python3-pikepdf) is not installed";
  TempDir dir;
  const std::string pdf = dir.file("layers.pdf");
  ASSERT_EQ(vqnote({"render", vqtest::sharedDemoDir() + "/demo.vqd", "-o", pdf, "-q"}).exitCode, 0);
  // The groups, the layer each form on the page is marked with, and the group of each
  // annotation, as pikepdf reads them.
  static const char* kScript = R"PY(
import json, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
groups = [str(g.Name) for g in pdf.Root.OCProperties.OCGs]
on = [str(g.Name) for g in pdf.Root.OCProperties.D.ON]
page = pdf.pages[0]
marked = []
for operands, op in pikepdf.parse_content_stream(page):
    if str(op) == 'BDC' and str(operands[0]) == '/OC':
        marked.append(str(page.obj.Resources.Properties[str(operands[1])].Name))
annots = sorted(set(str(a.OC.Name) for a in page.obj.Annots))
print(json.dumps({'groups': groups, 'on': on, 'marked': marked, 'annots': annots}))
)PY";
  // An annotation without /OC, or a mark whose name is not in the page's /Properties, makes the
  // script raise an error, which shows here as a non-zero exit code.
  const RunResult r = vqtest::runProgram("/usr/bin/python3", {"-c", kScript, pdf});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  const std::string noteLayer =
      "Marlowbrindle4.2-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-note-layer-VQNoteLayer";
  // Arrays compare by order and length, so exactly these two layers exist and layer 0 comes first.
  EXPECT_EQ(j["groups"], nlohmann::json::array({"0", noteLayer}));
  EXPECT_EQ(j["on"], j["groups"]) << "all shown at first";
  // Page content is painted in stream order, so what is marked later lies on top. Equal lists also
  // mean one marked part per layer.
  EXPECT_EQ(j["marked"], j["groups"]) << "the drawing's layer first, the notes over it";
  // The script collects the names in a set, so a single entry proves that no annotation belongs to
  // another layer.
  EXPECT_EQ(j["annots"], nlohmann::json::array({noteLayer})) << "hidden with the note layer";
}

TEST(Plot, PdfJsInChromiumListsEveryNoteAnnotation) {
  // VIEWER_TEST_DATA has to be a string literal set by the build; the script and the node module
  // are both found relative to that folder.
  const std::string script = std::string(VIEWER_TEST_DATA) + "/../pdf/pdfjs_annotations.mjs";
  const std::string web = std::string(VIEWER_TEST_DATA) + "/../../web/node_modules/playwright-core";
  // One missing part is enough to skip the test. The shell's test joins its two conditions with
  // -a, so it returns 0 only when the module folder and pdf.js both exist.
  if (!have("node") || !have("/usr/bin/chromium") ||
      std::system(("test -d " + web + " -a -f /usr/share/javascript/pdf/build/pdf.js").c_str()) !=
          0)
    GTEST_SKIP() << "node, chromium, playwright-core (tests/web) or libjs-pdf is missing";
  TempDir dir;
  const std::string pdf = dir.file("p.pdf");
  ASSERT_EQ(vqnote({"render", vqtest::sharedDemoDir() + "/demo.vqd", "-o", pdf, "-q",
                    "--annotations", "only"})
                .exitCode,
            0);
  const RunResult r = vqtest::runProgram("/usr/bin/env", {"node", script, pdf});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json annots = nlohmann::json::parse(r.out);
  // Comparing whole maps catches a missing kind, an unexpected one and a wrong count in one step.
  // The expected counts add up to 15 annotations.
  std::map<std::string, int> kinds;
  for (const nlohmann::json& a : annots) {
    ++kinds[a["subtype"].get<std::string>()];
    EXPECT_TRUE(a["hasAppearance"].get<bool>()) << a.dump();
  }
  const std::map<std::string, int> want = {{"Line", 3},          {"Square", 2},  {"Circle", 2},
                                           {"Ink", 1},           {"Polygon", 1}, {"FreeText", 4},
                                           {"FileAttachment", 2}};
  EXPECT_EQ(kinds, want);
  bool found = false;
  // The colours come as bytes here, so /C's 0.498 is 127. The |= keeps an earlier match when later
  // annotations differ.
  for (const nlohmann::json& a : annots)
    found |= a["contents"] == "Damp patch\nbehind radiator" &&
             a["color"] == nlohmann::json::array({255, 127, 0});
  EXPECT_TRUE(found) << "the leader's text and colour";
}

// The share of a page's pixels (as pdftoppm draws it) that are coloured, not grey.
double colouredShare(const std::string& pdf, const TempDir& dir) {
  // 36 dots per inch is half a pixel per point, so a landscape A4 page becomes about 421 x 298
  // pixels. -singlefile makes the name page.ppm, without a page number.
  const RunResult r =
      vqtest::runProgram("/usr/bin/pdftoppm", {"-r", "36", "-singlefile", pdf, dir.file("page")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string ppm = vqtest::readFile(dir.file("page.ppm"));
  // "P6\nW H\n255\n" and the pixels.
  size_t at = 0;
  // Each round jumps past the next blank or newline. For "P6\n421 298\n255\n" the position goes 3,
  // 7, 11, 15, and 15 is the first byte of the pixels. Pixel bytes may themselves equal a blank or
  // newline, so the loop must stop after four fields.
  for (int fields = 0; fields < 4 && at < ppm.size(); ++fields) {
    at = ppm.find_first_of(" \n", at);
    // A header that ends early gives -1, a share no page can have: it fails both the check for
    // more than 0.005 and the check for 0 in the monochrome test.
    if (at == std::string::npos) return -1;
    ++at;
  }
  long coloured = 0, total = 0;
  for (size_t i = at; i + 2 < ppm.size(); i += 3, ++total) {
    // char may be signed, and a byte of 255 would then read as -1; the cast keeps the values from
    // 0 to 255.
    const int r0 = static_cast<unsigned char>(ppm[i]), g = static_cast<unsigned char>(ppm[i + 1]),
              b = static_cast<unsigned char>(ppm[i + 2]);
    // Grey has equal parts, so the spread between the largest and the smallest measures colour:
    // (200, 200, 190) has a spread of 10 and counts as grey, (255, 127, 0) has 255 and counts as
    // coloured. The comparison adds 1 or 0.
    coloured += std::max({r0, g, b}) - std::min({r0, g, b}) > 24;
  }
  // No pixels at all also gives -1, which avoids a division by zero.
  return total ? static_cast<double>(coloured) / total : -1;
}

TEST(Plot, MonochromeLeavesNoColour) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  TempDir dir;
  const std::string pdf = dir.file("m.pdf");
  const std::string demo = vqtest::sharedDemoDir() + "/demo.vqd";
  // With --annotations none the notes are painted into the page itself, so the pixels show what
  // vqnote drew and not how pdftoppm renders annotations.
  ASSERT_EQ(vqnote({"render", demo, "-o", pdf, "-q", "--annotations", "none"}).exitCode, 0);
  // Guards the last check: were the demo grey from the start, a share of 0 would prove nothing
  // about --monochrome.
  EXPECT_GT(colouredShare(pdf, dir), 0.005) << "the demo's notes are coloured";
  ASSERT_EQ(
      vqnote({"render", demo, "-o", pdf, "-q", "--annotations", "none", "--monochrome"}).exitCode,
      0);
  // An exact comparison works here, as 0 pixels divided by the total is exactly 0.
  EXPECT_EQ(colouredShare(pdf, dir), 0.0);
}

// The notes of a drawing as vqnote export writes them, by id.
std::map<std::string, nlohmann::json> notesById(const std::string& drawing, const TempDir& dir) {
  // Each call writes over the same notes.json, but the notes are returned by value, so a map read
  // before an import can still be compared afterwards.
  const std::string out = dir.file("notes.json");
  const RunResult r = vqnote({"export", drawing, "-o", out, "-q"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, nlohmann::json> notes;
  if (r.exitCode != 0) return notes;
  const nlohmann::json doc = nlohmann::json::parse(vqtest::readFile(out));
  // A note without an id is stored under the empty string, and a repeated id keeps only its last
  // note, so the map can be smaller than the list.
  for (const nlohmann::json& n : doc["notes"]) notes[n.value("id", std::string())] = n;
  return notes;
}

TEST(Plot, AReviewedPdfComesBackIntoTheDrawing) {
  if (!havePikepdf()) GTEST_SKIP() << "pikepdf (python3-pikepdf) is not installed";
  TempDir dir;
  const std::string drawing = vqtest::copyOfTheDemo(dir);
  const std::string pdf = dir.file("plan.pdf"), reviewed = dir.file("reviewed.pdf");
  ASSERT_EQ(vqnote({"render", drawing, "-o", pdf, "-q"}).exitCode, 0);
  // A reviewer in another PDF program: moves the table's rectangle 20 pt to the right,
  // turns the window line red, rewrites a text, deletes the door's arrow, and adds a green
  // rectangle and a callout.
  static const char* kReview = R"PY(
import sys, pikepdf
from pikepdf import Name, Array, Dictionary, String
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
keep = Array()
for a in page.obj.Annots:
    nm = str(a.get('/NM', ''))
    if nm == 'rect-table':
        r = [float(x) for x in a.Rect]
        a.Rect = Array([r[0] + 20, r[1], r[2] + 20, r[3]])
    if nm == 'line-window':
        a.C = Array([1, 0, 0])
    if nm == 'text-table':
        a.Contents = String('Table moved\nby the window')
    if nm == 'arrow-door':
        continue
    keep.append(a)
keep.append(pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square, NM=String('reviewer-1'),
    Rect=Array([100, 100, 160, 140]), C=Array([0, 1, 0]))))
keep.append(pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.FreeText, NM=String('reviewer-2'),
    Rect=Array([300, 100, 400, 120]), Contents=String('Check this'), CL=Array([250, 80, 300, 110]),
    DA=String('/Helv 10 Tf 0 0 1 rg'), C=Array([0, 0, 1]))))
page.obj.Annots = keep
upp = float(page.obj.VqNoteView.UnitsPerPixel)
pdf.save(sys.argv[2])
print(upp)
)PY";
  const RunResult edit = vqtest::runProgram("/usr/bin/python3", {"-c", kReview, pdf, reviewed});
  ASSERT_EQ(edit.exitCode, 0) << edit.err;
  // Drawing units per point of the page, as the script printed them, so the reviewer's move of 20
  // pt must show up as 20 * upp in the drawing.
  const double upp = std::stod(edit.out);
  const auto before = notesById(drawing, dir);

  const std::string out = dir.file("out.vqd");
  // Writes to out.vqd so that the drawing keeps its first state for the second import below, the
  // one with --delete.
  const RunResult r = vqnote({"import", drawing, reviewed, "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("kept note arrow-door"), std::string::npos) << r.err;
  // Indexing this map with [] adds a null entry for an unknown id, which would also raise the size
  // checked at the end. That is why count() is asserted before several lookups; before is const
  // and uses at(), which throws instead.
  auto after = notesById(out, dir);
  ASSERT_TRUE(after.count("rect-table")) << r.err;
  // Both corners have to shift in x by the same amount, or the rectangle came back stretched. The
  // tolerance is 0.002 pt in drawing units.
  for (int k = 0; k < 2; ++k)
    EXPECT_NEAR(after["rect-table"]["fields"]["corners"][k][0].get<double>() -
                    before.at("rect-table")["fields"]["corners"][k][0].get<double>(),
                20 * upp, 0.002 * upp);
  // The PDF's red, green and blue come back as a colour number: 1 0 0 is 1, and the added
  // rectangle's 0 1 0 is 3.
  EXPECT_EQ(after["line-window"]["color"], 1) << "red";
  // The newline in the PDF becomes carriage return and newline in the drawing.
  EXPECT_EQ(after["text-table"]["fields"]["text"], "Table moved\r\nby the window");
  EXPECT_TRUE(after.count("arrow-door")) << "kept without --delete";
  ASSERT_TRUE(after.count("reviewer-1"));
  EXPECT_EQ(after["reviewer-1"]["kind"], "rect");
  EXPECT_EQ(after["reviewer-1"]["color"], 3) << "green";
  ASSERT_TRUE(after.count("reviewer-2"));
  // Text and leader notes are both FreeText in the PDF; this one came with a callout line /CL and
  // so becomes a leader.
  EXPECT_EQ(after["reviewer-2"]["kind"], "leader");
  EXPECT_EQ(after["reviewer-2"]["fields"]["text"], "Check this");
  // Unchanged notes stay as they were.
  EXPECT_EQ(after["ellipse-bed"], before.at("ellipse-bed"));
  EXPECT_EQ(after["cloud-table"], before.at("cloud-table"));
  EXPECT_EQ(after.size(), before.size() + 2);

  // Starts again from the untouched drawing, so the count changes by 2 added minus 1 deleted,
  // which is 1.
  ASSERT_EQ(vqnote({"import", drawing, reviewed, "-o", out, "--delete", "-q"}).exitCode, 0);
  after = notesById(out, dir);
  EXPECT_FALSE(after.count("arrow-door"));
  EXPECT_EQ(after.size(), before.size() + 1);
}

TEST(Plot, DamagedOrForeignPdfsAreRefusedWithoutChanges) {
  TempDir dir;
  const std::string drawing = vqtest::copyOfTheDemo(dir);
  const std::string original = vqtest::readFile(drawing);
  const std::string pdf = dir.file("plan.pdf");
  ASSERT_EQ(vqnote({"render", drawing, "-o", pdf, "-q"}).exitCode, 0);
  const std::string good = vqtest::readFile(pdf);
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"cut in half", good.substr(0, good.size() / 2)},
      {"only the header", "%PDF-1.7\n"},
      {"garbage after the header", "%PDF-1.5\n" + std::string(4096, '\xff')},
  };
  for (const Row& row : rows) {
    const std::string bad = dir.file("bad.pdf");
    vqtest::writeFile(bad, row.bytes);
    // No -o here, unlike the import tests with a reviewer: comparing the drawing's own bytes shows
    // whether a refused import touched it.
    const RunResult r = vqnote({"import", drawing, bad});
    // Code 1 is for a file that can't be used, where 2 is for an option value that is not
    // accepted.
    EXPECT_EQ(r.exitCode, 1) << row.name << ": " << r.err;
    EXPECT_NE(r.exitCode, -1) << row.name << " crashed";
    EXPECT_EQ(vqtest::readFile(drawing), original) << row.name;
  }
}

// XFDF carries the same annotations: exported, checked well-formed by xmllint, changed by a
// reviewer with Python's XML library (moved, recoloured, commented, added, deleted), and
// imported without and with --delete.
TEST(Plot, ReviewedXfdfComesBackIntoTheDrawing) {
  TempDir dir;
  const std::string drawing = vqtest::copyOfTheDemo(dir);
  const std::string xfdf = dir.file("plan.xfdf"), reviewed = dir.file("reviewed.xfdf");
  // The output's extension chooses the format: the same command writes JSON for notesById().
  const RunResult ex = vqnote({"export", drawing, "-o", xfdf});
  ASSERT_EQ(ex.exitCode, 0) << ex.err;
  // Without xmllint only this check is left out; the rest of the test still runs.
  if (have("xmllint")) {
    const RunResult lint = vqtest::runProgram("/usr/bin/xmllint", {"--noout", xfdf});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
  }
  // Uses Python's standard library alone, so there is nothing to skip for. The loop walks
  // list(annots), a copy, because removing arrow-door from the element being walked would pass
  // over the one after it. A failed assert ends the script with an error code. The stamp and the
  // element of another namespace are input that must make no note.
  static const char* kReview = R"PY(
import sys, xml.etree.ElementTree as ET
X = '{http://ns.adobe.com/xfdf/}'
V = '{urn:x-vqnote:xfdf-view}'
ET.register_namespace('', 'http://ns.adobe.com/xfdf/')
ET.register_namespace('vq', 'urn:x-vqnote:xfdf-view')
tree = ET.parse(sys.argv[1])
root = tree.getroot()
annots = root.find(X + 'annots')
kinds = sorted(set(a.tag[len(X):] for a in annots))
for a in list(annots):
    nm = a.get('name')
    for key in ('page', 'rect', 'color', 'width', 'title', 'subject', 'date'):
        assert a.get(key) is not None, (nm, key)
    if nm == 'rect-table':
        r = [float(x) for x in a.get('rect').split(',')]
        a.set('rect', ','.join(str(v) for v in [r[0] + 20, r[1], r[2] + 20, r[3]]))
    if nm == 'line-window':
        assert a.get('start') and a.get('end')
        a.set('color', '#FF0000')
    if nm == 'text-table':
        a.find(X + 'contents').text = 'Table moved\nby the window'
    if a.tag == X + 'ink':
        assert a.find(X + 'inklist').find(X + 'gesture').text.count(';') >= 1
    if nm == 'arrow-door':
        annots.remove(a)
ET.SubElement(annots, X + 'square', name='reviewer-1', page='0', rect='100,100,160,140',
              color='#00FF00')
ft = ET.SubElement(annots, X + 'freetext', name='reviewer-2', page='0', rect='300,100,400,120',
                   color='#0000FF', callout='250,80,300,110')
ET.SubElement(ft, X + 'contents').text = 'Check this'
ET.SubElement(annots, X + 'stamp', name='reviewer-3', page='0', rect='1,1,2,2')
ET.SubElement(root, '{urn:someone-else}extra').text = 'ignored'
tree.write(sys.argv[2], xml_declaration=True, encoding='UTF-8')
print(float(root.find(V + 'view').get('units-per-pixel')))
print(' '.join(kinds))
)PY";
  const RunResult edit = vqtest::runProgram("/usr/bin/python3", {"-c", kReview, xfdf, reviewed});
  ASSERT_EQ(edit.exitCode, 0) << edit.err;
  // stod stops at the newline after the first number, so the kinds can follow on the second line
  // of the same output.
  const double upp = std::stod(edit.out);
  // The script sorts the kinds, so they come in alphabetical order whatever the order in the file.
  EXPECT_NE(edit.out.find("circle fileattachment freetext ink line polygon square"),
            std::string::npos)
      << edit.out;
  const auto before = notesById(drawing, dir);

  const std::string out = dir.file("out.vqd");
  const RunResult r = vqnote({"import", drawing, reviewed, "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("kept note arrow-door"), std::string::npos) << r.err;
  // The skipped one is the stamp, reviewer-3; the foreign element stands outside annots and is not
  // counted.
  EXPECT_NE(r.err.find("1 annotations skipped"), std::string::npos) << r.err;
  auto after = notesById(out, dir);
  ASSERT_TRUE(after.count("rect-table")) << r.err;
  for (int k = 0; k < 2; ++k)
    EXPECT_NEAR(after["rect-table"]["fields"]["corners"][k][0].get<double>() -
                    before.at("rect-table")["fields"]["corners"][k][0].get<double>(),
                20 * upp, 0.002 * upp);
  EXPECT_EQ(after["line-window"]["color"], 1) << "red";
  EXPECT_EQ(after["text-table"]["fields"]["text"], "Table moved\r\nby the window");
  EXPECT_TRUE(after.count("arrow-door")) << "kept without --delete";
  ASSERT_TRUE(after.count("reviewer-1"));
  EXPECT_EQ(after["reviewer-1"]["kind"], "rect");
  EXPECT_EQ(after["reviewer-1"]["color"], 3) << "green";
  ASSERT_TRUE(after.count("reviewer-2"));
  EXPECT_EQ(after["reviewer-2"]["kind"], "leader");
  EXPECT_EQ(after["reviewer-2"]["fields"]["text"], "Check this");
  EXPECT_FALSE(after.count("reviewer-3")) << "a stamp makes no note";
  // Unchanged notes stay as they were: the points written round trip within the tolerance.
  for (const auto& n : before) {
    // Only the three edited notes are left out. arrow-door is compared as well: a note that is
    // kept must equal its first state.
    if (n.first != "rect-table" && n.first != "line-window" && n.first != "text-table") {
      EXPECT_EQ(after[n.first], n.second) << n.first;
    }
  }
  EXPECT_EQ(after.size(), before.size() + 2);

  ASSERT_EQ(vqnote({"import", drawing, reviewed, "-o", out, "--delete", "-q"}).exitCode, 0);
  after = notesById(out, dir);
  EXPECT_FALSE(after.count("arrow-door"));
  EXPECT_EQ(after.size(), before.size() + 1);
}

TEST(Plot, HostileOrDamagedXfdfIsRefusedWithoutChanges) {
  TempDir dir;
  const std::string drawing = vqtest::copyOfTheDemo(dir);
  const std::string original = vqtest::readFile(drawing);
  const std::string xfdf = dir.file("plan.xfdf");
  ASSERT_EQ(vqnote({"export", drawing, "-o", xfdf, "-q"}).exitCode, 0);
  const std::string good = vqtest::readFile(xfdf);
  // "<annots>" is 8 characters long, so the position is just after the opening tag.
  const size_t annots = good.find("<annots>") + 8;
  // When the tag isn't found, npos + 8 wraps round to 7 on both sides, so the comparison still
  // catches it; a real position is at least 8.
  ASSERT_NE(annots, std::string::npos + 8);
  auto withAnnots = [&](const std::string& extra) {
    return good.substr(0, annots) + extra + good.substr(annots);
  };
  std::string many;
  // Counting from 0 through 1000000 gives 1,000,001 elements, one past a million, or about 4 MB of
  // text.
  for (int i = 0; i <= 1000000; ++i) many += "<a/>";
  std::string points = "<polygon name=\"cloud-table\" page=\"0\" rect=\"0,0,1,1\"><vertices>";
  // Makes 100,001 points, on a note id that the demo has, so the refusal can't come from an
  // unknown name.
  for (int i = 0; i <= 100000; ++i) points += "1,2;";
  points += "</vertices></polygon>";
  std::string deep;
  // Forty levels, opened and closed evenly, so the text is well formed and only its depth is out
  // of bounds.
  for (int i = 0; i < 40; ++i) deep += "<x>";
  for (int i = 0; i < 40; ++i) deep += "</x>";
  // The internal and external entity rows replace the exported prolog with this one, as a DOCTYPE
  // has to come before the root element.
  const std::string decl = "<?xml version=\"1.0\"?>\n";
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"cut in half", good.substr(0, good.size() / 2)},
      {"an internal entity",
       decl + "<!DOCTYPE xfdf [<!ENTITY big \"x\">]>\n" + good.substr(good.find("<xfdf"))},
      {"an external entity", decl +
                                 "<!DOCTYPE xfdf [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n" +
                                 good.substr(good.find("<xfdf"))},
      {"an undeclared entity",
       withAnnots("<square name=\"rect-table\" page=\"0\" rect=\"0,0,1,1\"><contents>&e;"
                  "</contents></square>")},
      {"more annotations than a PDF may have", withAnnots(many)},
      {"more points than an annotation may have", withAnnots(points)},
      {"nested too deep", withAnnots(deep)},
      {"mismatched tags", withAnnots("<square></circle>")},
      {"no view", decl + "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><annots/></xfdf>"},
      {"another root", decl + "<xfdf xmlns=\"urn:other\"><annots/></xfdf>"},
  };
  for (const Row& row : rows) {
    const std::string bad = dir.file("bad.xfdf");
    vqtest::writeFile(bad, row.bytes);
    const RunResult r = vqnote({"import", drawing, bad});
    EXPECT_EQ(r.exitCode, 1) << row.name << ": " << r.err;
    // The message has to name the file, which tells a reported refusal from a silent exit.
    EXPECT_NE(r.err.find("bad.xfdf"), std::string::npos) << row.name << ": " << r.err;
    EXPECT_EQ(vqtest::readFile(drawing), original) << row.name;
  }
}

}  // namespace
