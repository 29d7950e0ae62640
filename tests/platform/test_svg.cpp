// SVG context: a well-formed document (checked with a real XML parser), the world-to-pixel
// transform, colours, widths in drawing units, arcs, fills and text as the platform font's
// glyph outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "DbFiles.h"
#include "DbHatch.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Gi/GiSvg.h"
#include "OdError.h"
#include "OdFont.h"

namespace {

// Runs a real XML parser over the text: xmllint when present, Python's minidom otherwise.
// Returns true when the document is well-formed.
bool parsesAsXml(const std::string& text, const std::string& name) {
  // The name keeps each caller's file apart in the shared temp directory. It ends up inside single
  // quotes in a shell command, so neither it nor the directory may hold a single quote.
  const std::string path = ::testing::TempDir() + "gi_svg_" + name + ".svg";
  {
    // The inner scope destroys the stream before the checker runs, so the whole text is flushed to
    // disk by then. Binary mode keeps the bytes exactly as the writer made them.
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  std::string cmd;
  // The shell's exit status is zero only when xmllint is on the path; the output is discarded
  // because just the status matters.
  if (std::system("command -v xmllint > /dev/null 2>&1") == 0)
    cmd = "xmllint --noout '" + path + "' 2> /dev/null";
  else
    cmd = "python3 -c \"import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])\" '" +
          path + "' 2> /dev/null";
  // Any nonzero status counts as malformed, also when the checker itself could not be started. The
  // status is held in a variable so that the file can be removed before returning.
  const int rc = std::system(cmd.c_str());
  std::remove(path.c_str());
  return rc == 0;
}

// An empty s holds no non-empty text, so the empty string elementWith gives for a missing marker
// makes a positive check fail.
bool contains(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

// The element that contains `marker`.
std::string elementWith(const std::string& doc, const std::string& marker) {
  // Searches back to the nearest '<' and forward to the next '>', so the result is the opening tag
  // alone, without children. This relies on '>' being escaped inside attribute values. A marker
  // that itself starts with '<' also works, since rfind may match at the starting position.
  const size_t at = doc.find(marker);
  if (at == std::string::npos) return std::string();
  const size_t start = doc.rfind('<', at);
  return doc.substr(start, doc.find('>', at) - start + 1);
}

// Tests the checker before the other tests lean on it: the first line catches one that accepts
// everything, the second one that rejects everything, for instance because no parser could be run.
TEST(Svg, TheCheckerRejectsBrokenDocuments) {
  EXPECT_FALSE(parsesAsXml("<svg><g></svg>", "broken"));
  EXPECT_TRUE(parsesAsXml("<svg><g/></svg>", "fine"));
}

TEST(Svg, EveryPrimitiveGivesAWellFormedDocument) {
  OdGiSvgWriter svg;
  svg.setTitle(OD_T("All <primitives> & \"quotes\""));
  svg.beginGroup(OD_T("note-1"), OD_T("VQNoteRect & co"));
  OdGiWorldGeometry& g = svg.worldDraw()->geometry();
  const OdGePoint3d pts[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  g.polyline(4, pts);
  // A single point is the degenerate case: there is no segment to draw, yet the document must stay
  // well-formed.
  g.polyline(1, pts);
  g.polygon(4, pts);
  // Traits are state of the writer: this fill type holds for the shapes that follow, so the same
  // polygon goes through both the outlined and the filled path.
  svg.traits().setFillType(kOdGiFillAlways);
  g.polygon(4, pts);
  g.circle({5, 5, 0}, 3, OdGeVector3d::kZAxis);
  // The normal leans 45 degrees away from the view direction, so seen from above this circle is an
  // ellipse; the vector is also not of unit length.
  g.circle({5, 5, 0}, 3, OdGeVector3d(1, 0, 1));
  g.circularArc({0, 0, 0}, 5, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 4.0, kOdGiArcSector);
  // A full turn ends where it starts, and a single SVG arc command with equal end points draws
  // nothing, so this is an edge case of its own.
  g.circularArc({0, 0, 0}, 5, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 6.2831853071795862);
  // The sizes split one flat point array: the first 4 points are the outer loop, the next 3 the
  // inner one, and they must add up to the 7 in loops.
  const OdInt32 sizes[2] = {4, 3};
  const OdGePoint3d loops[7] = {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0},
                                {1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
  g.polyPolygon(2, sizes, loops);
  // Mixes markup characters, two characters that need three UTF-8 bytes each, and the control
  // character 0x1, which XML 1.0 cannot hold even escaped. The final 0 ends the string.
  const OdChar cjk[] = {L'<', 0x6CE8, L'&', 0x91CA, L'>', 0x1, 0};
  g.text({1, 1, 0}, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.5, 1.0, 0.0, OdString(cjk));
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  pl->addVertexAt(0, {0, 0}, 0.4, 1.0, 0.0);
  // A negative bulge turns clockwise. The bulge is the tangent of a quarter of the arc's angle, so
  // -2 spans 4 atan(2), about 254 degrees, which is more than half a circle.
  pl->addVertexAt(1, {5, 0}, -2.0);
  pl->addVertexAt(2, {5, 5});
  pl->worldDraw(svg.worldDraw());
  svg.beginGroup(OD_T("unclosed"));  // document() closes what is left open
  const std::string doc = svg.document();
  EXPECT_TRUE(parsesAsXml(doc, "all")) << doc;
  EXPECT_TRUE(contains(doc, "class=\"VQNoteRect &amp; co\"")) << doc;
  // 0x6CE8 becomes the bytes E6 B3 A8 and 0x91CA becomes E9 87 8A, while 0x1 leaves no trace
  // between them and the closing quote.
  EXPECT_TRUE(contains(doc, "aria-label=\"&lt;\xE6\xB3\xA8&amp;\xE9\x87\x8A&gt;\"")) << doc;
  // document() adds the closing tags to the text it returns, not to the writer's state, so
  // "note-1" and "unclosed" both still count as open.
  EXPECT_EQ(svg.openGroups(), 2);
}

// A group's title is its tooltip: text of the document (markup escaped, line breaks kept,
// characters XML cannot hold dropped), inside the group it describes.
TEST(Svg, GroupTitleIsEscapedTextInsideItsGroup) {
  OdGiSvgWriter svg;
  svg.beginGroup(OD_T("note-7"), OD_T("VQNotePictrue"));
  // The &amp; here is plain text and not markup, so its ampersand is escaped again and gives
  // &amp;amp;. Dropping \x1b leaves the spaces on both sides of it, hence the two spaces in the
  // expected title.
  svg.groupTitle(OD_T("File 1: <script>alert('x')</script>&amp;\n  Comment: ]]> \x1b \u5199"));
  const OdGePoint3d pts[2] = {{0, 0, 0}, {1, 1, 0}};
  svg.worldDraw()->geometry().polyline(2, pts);
  svg.endGroup();
  const std::string doc = svg.document();
  EXPECT_TRUE(parsesAsXml(doc, "title")) << doc;
  EXPECT_TRUE(contains(doc,
                       "<title>File 1: &lt;script&gt;alert(&apos;x&apos;)&lt;/script&gt;"
                       "&amp;amp;\n  Comment: ]]&gt;  \xE5\x86\x99</title>"))
      << doc;
  EXPECT_FALSE(contains(doc, "<script"));
  const size_t group = doc.find("<g id=\"note-7\"");
  const size_t title = doc.find("<title>File 1");
  // The search starts at the group, and no group is nested in it, so the first closing tag found
  // is its own. A missing title would be npos and fail the comparison with close.
  const size_t close = doc.find("</g>", group);
  EXPECT_LT(group, title);
  EXPECT_LT(title, close) << "the title is inside the group";
}

TEST(Svg, WorldCoordinatesMapToPixelsWithYFlipped) {
  OdGiViewParams v;
  v.centerX = 100;
  v.centerY = 50;
  // At 0.5 units per pixel the 400 by 200 pixel view covers 200 by 100 units: x from 0 to 200 and
  // y from 0 to 100. The scale of 2 is exact in binary, which lets the checks below compare
  // doubles for equality.
  v.unitsPerPixel = 0.5;
  v.widthPx = 400;
  v.heightPx = 200;
  OdGiSvgWriter svg(v);
  const std::string doc = svg.document();
  // x_px = 2 (x - 100) + 200, y_px = 100 - 2 (y - 50).
  EXPECT_TRUE(contains(doc, "transform=\"matrix(2 0 0 -2 0 200)\"")) << doc;
  EXPECT_TRUE(contains(doc, "width=\"400\" height=\"200\" viewBox=\"0 0 400 200\"")) << doc;
  const OdGePoint2d px = v.worldToPixel({100, 50, 0});
  EXPECT_EQ(px.x, 200.0);
  EXPECT_EQ(px.y, 100.0);
  // The top left pixel is the left edge and the highest y of the view: 100 - 200 * 0.5 = 0 and 50
  // + 100 * 0.5 = 100.
  const OdGePoint3d back = v.pixelToWorld(0, 0);
  EXPECT_EQ(back.x, 0.0);
  EXPECT_EQ(back.y, 100.0);
}

// One row of the palette table. The background is part of the input because index 7 depends on it:
// black on white, white on black.
struct ColorCase {
  const char* name;
  OdUInt16 index;
  OdUInt32 background;
  const char* hex;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const ColorCase& c, std::ostream* os) {
  *os << c.name;
}

class SvgColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(SvgColor, IndexToRgb) {
  const ColorCase& c = GetParam();
  EXPECT_EQ(OdGiSvgWriter::rgbToHex(OdGiSvgWriter::colorIndexToRgb(c.index, c.background)),
            std::string(c.hex));
}

// From index 10 on, the tens step the hue by 15 degrees and the last digit picks the shade. Index
// 174 has hue (170 - 10) / 10 * 15 = 240, a blue, dimmed to 0x99. Index 20 has hue 15, so green is
// 255 * 15 / 60 = 63.75, cut to 0x3f. Index 256 has no layer to ask here and comes out like index
// 7.
INSTANTIATE_TEST_SUITE_P(Palette, SvgColor,
                         ::testing::Values(ColorCase{"Red", 1, 0xFFFFFF, "#ff0000"},
                                           ColorCase{"Yellow", 2, 0xFFFFFF, "#ffff00"},
                                           ColorCase{"Green", 3, 0xFFFFFF, "#00ff00"},
                                           ColorCase{"Cyan", 4, 0xFFFFFF, "#00ffff"},
                                           ColorCase{"Blue", 5, 0xFFFFFF, "#0000ff"},
                                           ColorCase{"Magenta", 6, 0xFFFFFF, "#ff00ff"},
                                           ColorCase{"WhiteIsBlackOnWhite", 7, 0xFFFFFF, "#000000"},
                                           ColorCase{"WhiteIsWhiteOnBlack", 7, 0x000000, "#ffffff"},
                                           ColorCase{"DarkGrey", 8, 0xFFFFFF, "#808080"},
                                           ColorCase{"LightGrey", 9, 0xFFFFFF, "#c0c0c0"},
                                           ColorCase{"Hue0Full", 10, 0xFFFFFF, "#ff0000"},
                                           ColorCase{"Hue0Half", 11, 0xFFFFFF, "#ff7f7f"},
                                           ColorCase{"Hue0Dark", 16, 0xFFFFFF, "#7f0000"},
                                           ColorCase{"Hue15", 20, 0xFFFFFF, "#ff3f00"},
                                           ColorCase{"Hue120", 90, 0xFFFFFF, "#00ff00"},
                                           ColorCase{"Hue240Dim", 174, 0xFFFFFF, "#000099"},
                                           ColorCase{"Grey250", 250, 0xFFFFFF, "#333333"},
                                           ColorCase{"Grey254", 254, 0xFFFFFF, "#bebebe"},
                                           ColorCase{"ByLayerDefault", 256, 0xFFFFFF, "#000000"}),
                         [](const ::testing::TestParamInfo<ColorCase>& i) {
                           // GoogleTest builds the test's name from this string, so case names
                           // must be unique and made of letters, digits and underscores only.
                           return std::string(i.param.name);
                         });

TEST(Svg, ByLayerColourGoesThroughTheResolver) {
  OdGiSvgWriter svg;
  // A made-up handle: the test only compares it as a pointer and never reads through it.
  OdDbStub* const layer = reinterpret_cast<OdDbStub*>(0x42);
  // Gives 3 (green) for the known layer and 5 (blue) for anything else, null included, so the
  // stroke colour shows which layer the writer asked about.
  svg.setLayerColorResolver([layer](OdDbStub* l) -> OdUInt16 { return l == layer ? 3 : 5; });
  svg.traits().setColor(256);
  svg.traits().setLayer(layer);
  const OdGePoint3d pts[2] = {{0, 0, 0}, {1, 1, 0}};
  svg.worldDraw()->geometry().polyline(2, pts);
  // Changing the layer between two otherwise equal lines shows that the colour is settled when a
  // line is drawn: the first must stay green.
  svg.traits().setLayer(nullptr);
  svg.worldDraw()->geometry().polyline(2, pts);
  const std::string doc = svg.document();
  const size_t first = doc.find("<polyline");
  ASSERT_NE(first, std::string::npos);
  EXPECT_TRUE(contains(elementWith(doc.substr(first), "<polyline"), "stroke=\"#00ff00\"")) << doc;
  // Starting one character past the first match cuts off its '<', so the search lands on the
  // second polyline. Were there only one, the element would be empty and the check would fail.
  EXPECT_TRUE(contains(elementWith(doc.substr(first + 1), "<polyline"), "stroke=\"#0000ff\""))
      << doc;
}

TEST(Svg, PolylineWidthsStayInDrawingUnits) {
  OdGiViewParams v;
  v.unitsPerPixel = 0.25;
  OdGiSvgWriter svg(v);
  OdDbPolylinePtr wide = OdDbPolyline::createObject();
  // The width is set while the polyline has no vertices yet; those added afterwards must still be
  // drawn 2 wide.
  wide->setConstantWidth(2.0);
  wide->addVertexAt(0, {0, 0});
  wide->addVertexAt(1, {10, 0});
  wide->addVertexAt(2, {10, 10}, 0.0);
  wide->worldDraw(svg.worldDraw());
  OdDbPolylinePtr thin = OdDbPolyline::createObject();
  // Bulge 1 is the tangent of 45 degrees, a quarter of the arc's angle, so the arc is a half
  // circle. Its chord from (0,0) to (0,10) is the diameter, which gives radius 5.
  thin->addVertexAt(0, {0, 0}, 1.0);
  thin->addVertexAt(1, {0, 10});
  thin->worldDraw(svg.worldDraw());
  const std::string doc = svg.document();
  // The closing quote belongs to the marker, so only a width of exactly 2 matches. Scaling to
  // pixels would have given 8 at this zoom.
  const std::string widePath = elementWith(doc, "stroke-width=\"2\"");
  EXPECT_TRUE(contains(widePath, "d=\"M0,0 L10,0 L10,10\"")) << doc;
  EXPECT_FALSE(contains(widePath, "hairline")) << widePath;
  // The half circle keeps its arc: radius 5, counter-clockwise (sweep flag 1 in world space).
  const std::string arcPath = elementWith(doc, "A5,5");
  EXPECT_TRUE(contains(arcPath, "M0,0 A5,5 0 0,1 0,10")) << doc;
  // Zero width: a hairline of one pixel, 0.25 drawing units at this zoom.
  EXPECT_TRUE(contains(arcPath, "stroke-width=\"0.25\" class=\"hairline\"")) << arcPath;
  EXPECT_TRUE(parsesAsXml(doc, "widths"));
}

TEST(Svg, TaperedSegmentBecomesAFilledShape) {
  OdGiSvgWriter svg;
  svg.traits().setColor(1);
  OdDbPolylinePtr head = OdDbPolyline::createObject();
  head->addVertexAt(0, {0, 0});
  head->addVertexAt(1, {10, 0});
  // A stroke has one width along its length, so a segment going from 4 to 0 has to be an area.
  // Half the width lies on each side: y = 2 and -2 at the start, while both end corners meet at
  // (10,0), which is why that point appears twice below.
  head->setWidthsAt(0, 4.0, 0.0);
  head->worldDraw(svg.worldDraw());
  const std::string doc = svg.document();
  // A triangle: base 4 wide at x = 0, tip at x = 10.
  const std::string tri = elementWith(doc, "fill=\"#ff0000\" stroke=\"none\"");
  EXPECT_TRUE(contains(tri, "M0,2 L10,0 L10,0 L0,-2 Z")) << doc;
}

TEST(Svg, FillTypeDecidesBetweenFilledAndOutlined) {
  OdGiSvgWriter svg;
  OdGiWorldGeometry& g = svg.worldDraw()->geometry();
  // Drawn before any trait is set, so it shows the default, an outline. The two radii differ so
  // that each circle can be found by its r attribute.
  g.circle({0, 0, 0}, 1.0, OdGeVector3d::kZAxis);
  svg.traits().setFillType(kOdGiFillAlways);
  svg.traits().setColor(5);
  g.circle({0, 0, 0}, 2.0, OdGeVector3d::kZAxis);
  const std::string doc = svg.document();
  EXPECT_TRUE(contains(elementWith(doc, "r=\"1\""), "fill=\"none\"")) << doc;
  EXPECT_TRUE(contains(elementWith(doc, "r=\"2\""), "fill=\"#0000ff\" stroke=\"none\"")) << doc;
}

// Numbers of a path's d attribute, and how many contours (M commands) it has.
struct PathNumbers {
  std::vector<double> x, y;
  int contours = 0;
};
// Reads the numbers as alternating x and y: "M3,4 L5,6 Z" gives x = {3, 5}, y = {4, 6} and one
// contour. That holds only for commands whose arguments are plain coordinate pairs; an arc's radii
// and flags would shift the order. Without a d attribute the result is empty.
PathNumbers pathNumbers(const std::string& element) {
  PathNumbers out;
  // The leading space keeps the search from stopping at an attribute that merely ends in d, such
  // as id. The 4 added below skips the space, the d, the equals sign and the quote.
  const size_t at = element.find(" d=\"");
  if (at == std::string::npos) return out;
  const std::string d = element.substr(at + 4, element.find('"', at + 4) - at - 4);
  bool isX = true;
  for (size_t i = 0; i < d.size();) {
    const char ch = d[i];
    if (ch == 'M') ++out.contours;
    if (std::isalpha(static_cast<unsigned char>(ch)) || ch == ' ' || ch == ',') {
      ++i;
      continue;
    }
    size_t used = 0;
    // stod takes the longest number at this point, including a sign and an exponent, so the 'e' of
    // 1e-5 never reaches the letter test above. used tells how far to move on.
    const double v = std::stod(d.substr(i), &used);
    (isX ? out.x : out.y).push_back(v);
    isX = !isX;
    i += used;
  }
  return out;
}

// Each contour of a glyph starts with one move step, so this count can be compared with the M
// commands in the path.
int contoursOf(OdChar ch) {
  int n = 0;
  for (const OdGlyphStep& s : OdFont::glyphOutline(ch)) n += s.kind == OdGlyphStep::kMove;
  return n;
}

// The text element and, through its uses of the glyphs defined once in the document, the
// numbers of every glyph's outline moved to its pen.
PathNumbers textNumbers(const std::string& doc, const std::string& text) {
  PathNumbers out;
  const size_t at = doc.find(text);
  if (at == std::string::npos) return out;
  const std::string el = doc.substr(at, doc.find("</g>", at) - at);
  for (size_t u = el.find("<use href=\"#"); u != std::string::npos;
       u = el.find("<use href=\"#", u + 1)) {
    const size_t idStart = u + 12;
    const std::string id = el.substr(idStart, el.find('"', idStart) - idStart);
    const size_t end = el.find("/>", u);
    const size_t x = el.find(" x=\"", u);
    const double pen = x != std::string::npos && x < end ? std::stod(el.substr(x + 4)) : 0.0;
    const std::string def = elementWith(doc, "<path id=\"" + id + "\"");
    if (def.empty()) return PathNumbers();  // a use of a glyph never defined
    const PathNumbers glyph = pathNumbers(def);
    for (double v : glyph.x) out.x.push_back(pen + v);
    out.y.insert(out.y.end(), glyph.y.begin(), glyph.y.end());
    out.contours += glyph.contours;
  }
  return out;
}

TEST(Svg, TextIsDrawnAsTheOutlinesOfThePlatformFont) {
  OdGiSvgWriter svg;
  OdDbTextPtr t = OdDbText::createObject();
  t->setTextString(OD_T("Check & see"));
  t->setHeight(12.5);
  t->setPosition({3, 4, 0});
  t->worldDraw(svg.worldDraw());
  const std::string doc = svg.document();
  const std::string el = elementWith(doc, "class=\"text\"");
  ASSERT_FALSE(el.empty()) << doc;
  EXPECT_TRUE(contains(doc, "<use href=\"#vqg43\"/>")) << "C, at the pen's start";
  EXPECT_FALSE(contains(doc, "<text")) << "no text element leaves the font to the viewer";
  EXPECT_TRUE(contains(el, "aria-label=\"Check &amp; see\"")) << el;
  // Em units scaled by the height, baseline along +x, glyphs upright in the y-flipped group.
  EXPECT_TRUE(contains(el, "matrix(12.5 0 0 12.5 3 4)")) << el;
  EXPECT_TRUE(contains(el, "fill=\"#000000\" stroke=\"none\"")) << el;
  // Every contour of every glyph, in em units inside the ink box the metrics give.
  const PathNumbers nums = textNumbers(doc, "<g class=\"text\"");
  int contours = 0;
  const OdString msg(OD_T("Check & see"));
  for (int i = 0; i < msg.getLength(); ++i) contours += contoursOf(msg.getAt(i));
  EXPECT_EQ(nums.contours, contours);
  const OdTextMetrics m = OdFont::measure(OD_T("Check & see"), 1.0);
  ASSERT_FALSE(nums.x.empty());
  ASSERT_EQ(nums.x.size(), nums.y.size());
  for (size_t i = 0; i < nums.x.size(); ++i) {
    EXPECT_GE(nums.x[i], m.inkMinX - 1e-9);
    EXPECT_LE(nums.x[i], m.inkMaxX + 1e-9);
    EXPECT_GE(nums.y[i], m.inkMinY - 1e-9);
    EXPECT_LE(nums.y[i], m.inkMaxY + 1e-9);
  }
  // The ink reaches the ends of the box: the outlines are not a scaled-down stand-in.
  EXPECT_NEAR(*std::min_element(nums.x.begin(), nums.x.end()), m.inkMinX, 1e-9);
  EXPECT_NEAR(*std::max_element(nums.x.begin(), nums.x.end()), m.inkMaxX, 1e-9);
  EXPECT_NEAR(*std::max_element(nums.y.begin(), nums.y.end()), m.inkMaxY, 1e-9);
  EXPECT_TRUE(parsesAsXml(doc, "text"));
}

// A glyph's outline is in the document once, however many texts use it, and a glyph without
// ink (a space) is neither defined nor used; the definitions follow the drawing, in the order
// of first use, also when the document is streamed.
TEST(Svg, EachGlyphIsDefinedOnceAndUsedByEveryText) {
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "kept");
    OdGiSvgWriter svg;
    std::string out;
    if (streamed) svg.streamTo([&out](const char* data, size_t size) { out.append(data, size); });
    const OdChar wide[] = {0x6CE8, 'e', 0};
    for (const OdChar* text : {OD_T("see me"), OD_T("eels"), wide})
      svg.worldDraw()->geometry().text({0, 0, 0}, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0,
                                       1.0, 0.0, OdString(text));
    if (streamed) svg.finish();
    const std::string doc = streamed ? out : svg.document();
    auto count = [&doc](const std::string& what) {
      size_t n = 0;
      for (size_t at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("<path id=\"vqg65\""), 1u) << doc;  // e, in all three texts
    EXPECT_EQ(count("href=\"#vqg65\""), 6u) << doc;
    EXPECT_EQ(count("<path id=\"vqg6ce8\""), 1u) << doc;
    EXPECT_EQ(count("vqg20"), 0u) << "a space has no ink";
    EXPECT_EQ(count("<use "), 11u) << doc;
    const size_t defs = doc.find("<defs>");
    ASSERT_NE(defs, std::string::npos);
    EXPECT_GT(defs, doc.rfind("<use ")) << "the definitions follow the drawing";
    EXPECT_LT(doc.find("id=\"vqg73\""), doc.find("id=\"vqg65\"")) << "s comes first";
    EXPECT_LT(doc.find("id=\"vqg6c\""), doc.find("id=\"vqg6ce8\""));
    EXPECT_TRUE(parsesAsXml(doc, streamed ? "glyphs-streamed" : "glyphs"));
  }
}

TEST(Svg, TurnedSlantedAndNarrowedTextFoldsItAllIntoTheTransform) {
  OdGiSvgWriter svg;
  const double kHalfPi = 1.5707963267948966;
  // Baseline along +y, width factor 0.5, slant 45 degrees: x goes to (0, 0.5 h), y to (-h, h).
  svg.worldDraw()->geometry().text({0, 0, 0}, OdGeVector3d::kZAxis, OdGeVector3d::kYAxis, 2.0, 0.5,
                                   kHalfPi / 2, OD_T("I"));
  // With height 2, the x axis becomes 0.5 * 2 = 1 along +y, giving (0, 1). The y axis points to -x
  // with length 2, and the slant adds 2 * tan 45 = 2 along the baseline, giving (-2, 2). The width
  // factor does not shrink the slant.
  const std::string el = elementWith(svg.document(), "class=\"text\"");
  EXPECT_TRUE(contains(el, "matrix(0 1 -2 2 0 0)")) << el;
}

// Spaces have no outline, so the element must be left out altogether instead of being written with
// an empty path.
TEST(Svg, TextOfSpacesOnlyDrawsNothing) {
  OdGiSvgWriter svg;
  svg.worldDraw()->geometry().text({0, 0, 0}, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 2.0, 1.0,
                                   0.0, OD_T("   "));
  EXPECT_FALSE(contains(svg.document(), "class=\"text\""));
}

TEST(Svg, HatchWithHoleRendersAsOneEvenOddPath) {
  OdDbHatchPtr h = OdDbHatch::createObject();
  OdGePoint2dArray outer, inner;
  for (auto p : {OdGePoint2d(0, 0), OdGePoint2d(8, 0), OdGePoint2d(8, 8), OdGePoint2d(0, 8)})
    outer.append(p);
  // Both loops run counter-clockwise, so the nonzero rule would fill the hole. Under even-odd,
  // (1,1) lies inside one loop and is filled, while (4,4) lies inside two and stays empty. This
  // needs both loops in the same path.
  for (auto p : {OdGePoint2d(2, 2), OdGePoint2d(6, 2), OdGePoint2d(6, 6), OdGePoint2d(2, 6)})
    inner.append(p);
  h->appendLoop(OdDbHatch::kPolyline, outer, OdGeDoubleArray());
  h->appendLoop(OdDbHatch::kPolyline, inner, OdGeDoubleArray());
  OdGiSvgWriter svg;
  h->worldDraw(svg.worldDraw());
  const std::string doc = svg.document();
  EXPECT_TRUE(
      contains(doc, "d=\"M0,0 L8,0 L8,8 L0,8 Z M2,2 L6,2 L6,6 L2,6 Z\" fill-rule=\"evenodd\""))
      << doc;
  EXPECT_TRUE(parsesAsXml(doc, "hatch"));
}

TEST(Svg, WriteFileReportsFailure) {
  OdGiSvgWriter svg;
  EXPECT_FALSE(svg.writeFile("/nonexistent-dir/x.svg"));
  const std::string path = ::testing::TempDir() + "gi_svg_write.svg";
  // The lines below read the file back, so the test stops here when the write fails.
  ASSERT_TRUE(svg.writeFile(path));
  std::ifstream f(path);
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  std::remove(path.c_str());
}

// A streamed document is the kept one, byte for byte, whether it stops inside a group or not;
// it reaches the sink in pieces no larger than about a chunk, and through the safe saver it
// becomes the file.
TEST(Svg, StreamedDocumentIsTheKeptOne) {
  // Both writers get exactly the same calls from here, so a difference between the documents can
  // only come from how the output is delivered.
  const auto draw = [](OdGiSvgWriter& svg, int n, bool leaveOpen) {
    svg.setTitle(OD_T("streamed & kept"));
    svg.setBackground(0x202020);
    for (int i = 0; i < n; ++i) {
      svg.beginGroup(OdString().format(OD_T("note-%d"), i), OD_T("VQNoteLine"));
      const OdGePoint3d pts[3] = {{double(i), 0, 0}, {double(i), 5, 0}, {i + 2.5, 7, 0}};
      svg.worldDraw()->geometry().polyline(3, pts);
      svg.worldDraw()->geometry().circle(pts[1], 0.5, OdGeVector3d::kZAxis);
      if (!leaveOpen || i + 1 < n) svg.endGroup();
    }
  };
  // No groups tests the bare frame of the document, 3 a small one, and 6000 a long one for the
  // chunk checks.
  for (const int n : {0, 3, 6000}) {
    for (const bool leaveOpen : {false, true}) {
      SCOPED_TRACE(testing::Message() << n << " groups" << (leaveOpen ? ", last left open" : ""));
      // With no groups there is none to leave open, so this case would repeat the one before it.
      if (n == 0 && leaveOpen) continue;
      OdGiSvgWriter kept;
      draw(kept, n, leaveOpen);
      const std::string expected = kept.document();

      OdGiSvgWriter streamed;
      std::string got;
      size_t pieces = 0, largest = 0;
      // The sink is set before the first drawing call. Each piece is copied into got at once, and
      // its size is noted for the limits below.
      streamed.streamTo([&](const char* data, size_t size) {
        got.append(data, size);
        ++pieces;
        largest = std::max(largest, size);
      });
      draw(streamed, n, leaveOpen);
      // In streaming mode the writer keeps no document to return; the text exists only in what the
      // sink received.
      EXPECT_TRUE(streamed.document().empty());
      // Hands over what is still buffered and closes groups left open, so the comparison must come
      // after it.
      streamed.finish();
      EXPECT_EQ(got, expected);
      // The extra 4096 leaves room for the piece of output that takes the buffer past the chunk
      // size.
      EXPECT_LE(largest, OdGiSvgWriter::kStreamChunk + 4096);
      if (expected.size() > 2 * OdGiSvgWriter::kStreamChunk) {
        EXPECT_GE(pieces, expected.size() / (OdGiSvgWriter::kStreamChunk + 4096));
      }
    }
  }

  const std::string path = ::testing::TempDir() + "gi_svg_streamed.svg";
  OdGiSvgWriter kept;
  draw(kept, 6000, false);
  ASSERT_EQ(
      odSaveFile(OdString::fromUtf8(path),
                 [&](const OdSaveAppend& append) {
                   OdGiSvgWriter svg;
                   // Holding append by reference is enough, because the writer lives and finishes
                   // inside the callback.
                   svg.streamTo([&append](const char* data, size_t size) { append(data, size); });
                   draw(svg, 6000, false);
                   svg.finish();
                 }),
      eOk);
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator make this a variable; without them the line
  // would declare a function.
  const std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, kept.document());

  // A drawing that fails half-way leaves the file as it was.
  EXPECT_EQ(odSaveFile(OdString::fromUtf8(path),
                       [&](const OdSaveAppend& append) {
                         OdGiSvgWriter svg;
                         svg.streamTo([&append](const char* d, size_t n) { append(d, n); });
                         draw(svg, 6000, false);
                         // Thrown after the drawing but before finish(). odSaveFile turns the
                         // exception into its return value, and the file from the earlier save
                         // must survive unchanged.
                         throw OdError(eInvalidInput);
                       }),
            eInvalidInput);
  std::ifstream again(path, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(again)),
                          std::istreambuf_iterator<char>());
  EXPECT_EQ(after, file);
  std::remove(path.c_str());
}

}  // namespace

// Numbers are written as "%.10g" writes them: the writer's own formatting against the
// standard library's, over every magnitude it takes a fast path for and beyond, coordinates as
// drawings hold them, integers, values on either side of a rounding tie, exact ties (which
// round to even), carries into the next power of ten and the switch to exponent form.
TEST(Svg, NumbersAreWrittenAsPercentPoint10G) {
  const auto expectSame = [](double v) {
    char want[64], got[64];
    const char* wantEnd =
        std::to_chars(want, want + sizeof want, v, std::chars_format::general, 10).ptr;
    const char* gotEnd = odGiFormatG10(got, v);
    ASSERT_EQ(std::string(want, size_t(wantEnd - want)), std::string(got, size_t(gotEnd - got)))
        << std::hexfloat << v;
  };
  // Exact ties, carries, the bounds of the fixed form and of the exponents, tiny and huge.
  const char* fixed =
      "0 -0 1 -1 0.5 1234567890.5 1234567891.5 9999999999.5 9999999999.4 0.0001 0.00001 "
      "0.000123456789012 1e9 1e10 1e-5 999999999.95 99999.999995 0.1 0.3 2.5e-7 "
      "123456789012345678 1e22 1e23 5e-324 1.7976931348623157e308 12345.678905 12345.678915 "
      "-0.000099999999995 4.35 1e15";
  for (const char* at = fixed; *at;) {
    char* end = nullptr;
    const double v = std::strtod(at, &end);
    ASSERT_NE(end, at);
    expectSame(v);
    at = end;
    while (*at == ' ') ++at;
  }
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> exponent(-16, 36), coordinate(-1e6, 1e6);
  for (int i = 0; i < 300000; ++i) {
    const double m = std::ldexp(static_cast<double>(random() >> 11), -53) + 0.5;
    expectSame((i & 1 ? -m : m) * std::pow(10.0, exponent(random)));
    expectSame(coordinate(random));
    expectSame(std::round(coordinate(random) * 1e4) / 1e4);  // few digits
    // Next to a tie of the tenth digit: a ten-digit value plus half a unit of its last digit.
    const double base =
        std::floor(std::ldexp(static_cast<double>(random() >> 11), -53) * 9e9) + 1e9;
    const double scale = std::pow(10.0, static_cast<int>(exponent(random)) - 10);
    const double tie = (base + 0.5) * scale;
    expectSame(tie);
    expectSame(std::nextafter(tie, 0.0));
    expectSame(std::nextafter(tie, 1e300));
  }
}
