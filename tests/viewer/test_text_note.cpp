// vqnote with the demo's text notes: their renders at two zoom levels and with grips, and a
// drag of each grip kind (corner, rotation, move) read back from the saved drawing's render.
// A text's path in the SVG carries its baseline start, height and direction in its transform;
// the fill under a text is its frame. The SVG's numbers carry ten significant digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "case_name.h"
#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::TempDir;
using vqtest::vqnote;

const double kPi = 3.14159265358979323846;

// One line of a text note as rendered: matrix(a b c e x y) maps the glyphs' em units.
struct RenderedLine {
  bool found = false;
  double a = 0, b = 0, c = 0, e = 0, x = 0, y = 0;
  double height() const { return std::hypot(c, e); }
  double rotation() const {
    const double r = std::atan2(b, a);
    return r < 0 ? r + 2 * kPi : r;
  }
};

RenderedLine lineIn(const std::string& svg, const std::string& label) {
  RenderedLine l;
  const std::regex re(
      "aria-label=\"" + label +
      "\" transform=\"matrix\\(([^ ]+) ([^ ]+) ([^ ]+) ([^ ]+) ([^ ]+) ([^ ]+)\\)\"");
  std::smatch m;
  if (!std::regex_search(svg, m, re)) return l;
  l.found = true;
  l.a = std::stod(m[1]), l.b = std::stod(m[2]), l.c = std::stod(m[3]);
  l.e = std::stod(m[4]), l.x = std::stod(m[5]), l.y = std::stod(m[6]);
  return l;
}

// The four corners of the fill of the note group with that id (BL, BR, TR, TL).
std::vector<std::pair<double, double>> fillOf(const std::string& svg, const std::string& group) {
  std::vector<std::pair<double, double>> pts;
  const size_t at = svg.find("<g id=\"" + group + "\"");
  if (at == std::string::npos) return pts;
  const std::regex re(
      "<path d=\"M([^,]+),([^ ]+) L([^,]+),([^ ]+) L([^,]+),([^ ]+) L([^,]+),([^ ]+) Z\" "
      "fill-rule=\"evenodd\"");
  std::smatch m;
  const std::string rest = svg.substr(at, svg.find("</g>", at) - at);
  if (!std::regex_search(rest, m, re)) return pts;
  for (int i = 0; i < 4; ++i) pts.push_back({std::stod(m[1 + 2 * i]), std::stod(m[2 + 2 * i])});
  return pts;
}

// The SVG group of the demo note with this id ("note-<handle>"), from the listing.
std::string groupOf(const std::string& id) {
  const vqtest::RunResult r = vqnote({"list", sharedDemoDir() + "/demo.vqd"});
  const std::string key = "\"" + id + "\" VQNoteText (handle ";
  const size_t at = r.out.find(key);
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size();
  return "note-" + r.out.substr(start, r.out.find(')', start) - start);
}

// The demo's remark under the table (handle 10, not turned, on a fill) and the turned
// question in the bedroom (handle 11).
const char* const kTable = "Table 180 x 100";
const char* const kTableLast = "keep 90 cm free";
const char* const kWardrobe = "Wardrobe here\\?";

TEST(TextNoteRender, TextIsInDrawingUnitsAtBothZooms) {
  TempDir dir;
  const vqtest::DemoAtTwoZooms svg = vqtest::renderTheDemoAtZooms1And2(dir);
  for (const char* label : {kTable, kTableLast, kWardrobe}) {
    SCOPED_TRACE(label);
    const RenderedLine l1 = lineIn(svg.atZoom1, label), l2 = lineIn(svg.atZoom2, label);
    ASSERT_TRUE(l1.found && l2.found);
    EXPECT_DOUBLE_EQ(l1.height(), l2.height()) << "the same drawing units";
    EXPECT_DOUBLE_EQ(l1.x, l2.x);
    EXPECT_DOUBLE_EQ(l1.y, l2.y);
  }
  EXPECT_NEAR(lineIn(svg.atZoom1, kTable).height(), 22.0, 1e-9);
  EXPECT_NEAR(lineIn(svg.atZoom1, kWardrobe).rotation(), 0.45, 1e-9);
  EXPECT_NEAR(lineIn(svg.atZoom1, kWardrobe).height(), 26.0, 1e-9);
  // The two lines of the remark: the last one 1.2 heights under the first.
  EXPECT_NEAR(lineIn(svg.atZoom1, kTable).y - lineIn(svg.atZoom1, kTableLast).y, 1.2 * 22.0, 1e-6);
  const std::string table = groupOf("text-table"), wardrobe = groupOf("text-wardrobe");
  ASSERT_FALSE(table.empty() || wardrobe.empty());
  EXPECT_EQ(fillOf(svg.atZoom1, table), fillOf(svg.atZoom2, table));
  EXPECT_FALSE(fillOf(svg.atZoom1, table).empty());
  EXPECT_TRUE(fillOf(svg.atZoom1, wardrobe).empty()) << "the question has no fill";
}

TEST(TextNoteRender, GripsShowTheFrameAndTheSixGrips) {
  TempDir dir;
  const std::string svg =
      vqtest::renderToSvg(sharedDemoDir() + "/demo.vqd", dir, "g.svg", {"--grips"});
  const vqtest::SvgSummary s = vqtest::readSvg(dir.file("g.svg"));
  ASSERT_TRUE(s.parsed) << s.parseError;
  const vqtest::SvgNote* n = s.note(groupOf("text-table"));
  ASSERT_NE(n, nullptr);
  // Two squares with two edge lines each, the rotation circle and three default grips.
  EXPECT_EQ(n->gripGlyphs, 2 * 3 + 1 + 3);
  EXPECT_NE(svg.find("<circle"), std::string::npos);
}

struct TextDrag {
  const char* name;
  const char* note;
  const char* grip;
  const char* by;
  const char* how;
};
VQ_CASE_PRINTS_ITS_NAME(TextDrag)

const TextDrag kDrags[] = {
    {"TopRightCorner", "text-table", "3", "40,0", "grip engine applied"},
    {"BottomLeftCorner", "text-table", "1", "-30,-10", "grip engine applied"},
    {"Rotation", "text-wardrobe", "4", "0,100", "filter"},
    {"Move", "text-table", "5", "20,30", "grip engine applied"},
};

class TextDragTest : public ::testing::TestWithParam<TextDrag> {};

INSTANTIATE_TEST_SUITE_P(TextNote, TextDragTest, ::testing::ValuesIn(kDrags), CaseName());

TEST_P(TextDragTest, SavesTheDraggedNote) {
  const TextDrag& c = GetParam();
  TempDir dir;
  const vqtest::DemoDrag drag = vqtest::dragInACopyOfTheDemo(dir, c.note, c.grip, c.by, c.how);
  ASSERT_FALSE(HasFailure());
  const std::string& before = drag.before;
  const std::string& after = drag.after;

  const std::string table = groupOf("text-table");
  const auto f0 = fillOf(before, table), f1 = fillOf(after, table);
  ASSERT_EQ(f0.size(), 4u);
  ASSERT_EQ(f1.size(), 4u);
  const RenderedLine t0 = lineIn(before, kTable), t1 = lineIn(after, kTable);
  const RenderedLine w0 = lineIn(before, kWardrobe), w1 = lineIn(after, kWardrobe);
  ASSERT_TRUE(t0.found && t1.found && w0.found && w1.found);
  const double width0 = f0[1].first - f0[0].first;
  const std::string name = c.name;
  if (name == "TopRightCorner") {
    // Wider by the drag, the height by the same ratio, the bottom-left corner in place.
    EXPECT_NEAR(f1[0].first, f0[0].first, 1e-6);
    EXPECT_NEAR(f1[0].second, f0[0].second, 1e-6);
    EXPECT_NEAR(f1[1].first - f1[0].first, width0 + 40, 1e-6);
    EXPECT_NEAR(t1.height(), 22.0 * (width0 + 40) / width0, 1e-6);
  } else if (name == "BottomLeftCorner") {
    // The larger of the two ratios wins; the top-right corner stays.
    const double height0 = f0[3].second - f0[0].second;
    const double s = std::max((width0 + 30) / width0, (height0 + 10) / height0);
    EXPECT_NEAR(f1[2].first, f0[2].first, 1e-6);
    EXPECT_NEAR(f1[2].second, f0[2].second, 1e-6);
    EXPECT_NEAR(f1[1].first - f1[0].first, width0 * s, 1e-6);
    EXPECT_NEAR(t1.height(), 22.0 * s, 1e-6);
  } else if (name == "Rotation") {
    EXPECT_NEAR(w1.rotation(), kPi / 2, 1e-9);
    EXPECT_NEAR(w1.height(), 26.0, 1e-9);
  } else {
    EXPECT_NEAR(f1[0].first, f0[0].first + 20, 1e-9);
    EXPECT_NEAR(f1[0].second, f0[0].second + 30, 1e-9);
    EXPECT_NEAR(t1.x, t0.x + 20, 1e-9);
    EXPECT_NEAR(t1.y, t0.y + 30, 1e-9);
  }
  // The note that was not dragged is as it was.
  if (std::string(c.note) == "text-table") {
    EXPECT_EQ(w1.x, w0.x);
    EXPECT_EQ(w1.a, w0.a);
  } else {
    EXPECT_EQ(f1, f0);
  }
}

}  // namespace
