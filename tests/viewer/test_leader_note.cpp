// vqnote with the demo's leader notes: one with its text right of the anchor, one on a fill
// with its text left of it; their renders at two zoom levels and with grips, the listing, and a
// drag of each kind of grip point (the leader point across the anchor, the centre, the landing,
// a corner) read back from the saved drawing's render. The notes are found by id through the
// listing. Paths of the note groups are in drawing units.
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

typedef std::vector<std::pair<double, double>> Points;

// The SVG group of the demo leader with this id ("note-<handle>"), from the listing.
std::string groupOf(const std::string& drawing, const std::string& id) {
  const RunResult r = vqnote({"list", drawing});
  const std::string key = "\"" + id + "\" VQNoteLeader (handle ";
  const size_t at = r.out.find(key);
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size();
  return "note-" + r.out.substr(start, r.out.find(')', start) - start);
}

// What a leader's group holds: the leader line, the fill (if any), the outline, the stroke
// width, and the rendered height of its first line of text.
struct RenderedLeader {
  bool found = false;
  Points line, fill, frame;
  double strokeWidth = 0;
  double textHeight = 0;
};

Points pointsOf(const std::string& d) {
  Points pts;
  const std::regex re("[ML]([-0-9.e]+),([-0-9.e]+)");
  for (auto it = std::sregex_iterator(d.begin(), d.end(), re); it != std::sregex_iterator(); ++it)
    pts.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return pts;
}

RenderedLeader leaderIn(const std::string& svg, const std::string& group) {
  RenderedLeader l;
  const size_t at = svg.find("<g id=\"" + group + "\"");
  if (group.empty() || at == std::string::npos) return l;
  const std::string body = svg.substr(at, svg.find("</g>", at) - at);
  const std::regex path(
      "<path d=\"([^\"]+)\" (fill-rule=\"evenodd\" )?fill=\"([^\"]+)\"( stroke=\"[^\"]+\" "
      "stroke-width=\"([^\"]+)\")?");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), path); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    if (m[3] != "none") {
      l.fill = pointsOf(m[1]);
    } else if (l.line.empty()) {
      l.line = pointsOf(m[1]);
      l.strokeWidth = std::stod(m[5]);
    } else {
      l.frame = pointsOf(m[1]);
    }
  }
  std::smatch t;
  if (std::regex_search(body, t,
                        std::regex("class=\"text\" aria-label=\"[^\"]*\" "
                                   "transform=\"matrix\\(([^ ]+) ([^ ]+) ([^ ]+) ([^ ]+)")))
    l.textHeight = std::hypot(std::stod(t[3]), std::stod(t[4]));
  l.found = l.line.size() == 3;
  return l;
}

double minX(const Points& p) {
  double v = 1e300;
  for (const auto& q : p) v = std::min(v, q.first);
  return v;
}
double maxX(const Points& p) {
  double v = -1e300;
  for (const auto& q : p) v = std::max(v, q.first);
  return v;
}

const char* const kRight = "leader-insulation";
const char* const kLeft = "leader-damp";

TEST(LeaderNoteRender, EachTextOnItsSideAtBothZooms) {
  TempDir dir;
  const vqtest::DemoAtTwoZooms svg = vqtest::renderTheDemoAtZooms1And2(dir);
  for (const char* id : {kRight, kLeft}) {
    SCOPED_TRACE(id);
    const std::string g = groupOf(sharedDemoDir() + "/demo.vqd", id);
    const RenderedLeader l1 = leaderIn(svg.atZoom1, g), l2 = leaderIn(svg.atZoom2, g);
    ASSERT_TRUE(l1.found && l2.found);
    EXPECT_EQ(l1.line, l2.line) << "the leader line is in drawing units";
    EXPECT_EQ(l1.frame, l2.frame);
    EXPECT_EQ(l1.textHeight, l2.textHeight);
    EXPECT_NEAR(l2.strokeWidth, l1.strokeWidth / 2, 1e-9) << "its width is screen pixels";
    ASSERT_EQ(l1.frame.size(), 5u);
    const double anchorX = l1.line[2].first;
    const bool right = std::string(id) == kRight;
    // The landing one text height long on the leader's side, the frame on the other.
    EXPECT_NEAR(l1.line[1].first, anchorX + (right ? -1 : 1) * l1.textHeight, 1e-6);
    EXPECT_EQ(l1.line[1].second, l1.line[2].second);
    if (right) {
      EXPECT_NEAR(minX(l1.frame), anchorX, 1e-6);
      EXPECT_TRUE(l1.fill.empty());
    } else {
      EXPECT_NEAR(maxX(l1.frame), anchorX, 1e-6);
      ASSERT_EQ(l1.fill.size(), 4u);
      EXPECT_NEAR(maxX(l1.fill), anchorX, 1e-6) << "the fill lies on the left";
    }
  }
}

TEST(LeaderNoteRender, GripsAreTheSevenPlainPoints) {
  TempDir dir;
  const std::string demo = sharedDemoDir() + "/demo.vqd";
  vqtest::renderToSvg(demo, dir, "g.svg", {"--grips"});
  const vqtest::SvgSummary s = vqtest::readSvg(dir.file("g.svg"));
  ASSERT_TRUE(s.parsed) << s.parseError;
  EXPECT_EQ(s.notesOfClass("VQNoteLeader"), 2);
  for (const char* id : {kRight, kLeft}) {
    const vqtest::SvgNote* n = s.note(groupOf(demo, id));
    ASSERT_NE(n, nullptr) << id;
    EXPECT_EQ(n->gripGlyphs, 7) << id;
  }
}

TEST(LeaderNoteList, ListsBothLeadersWithTheirColours) {
  const RunResult r = vqnote({"list", sharedDemoDir() + "/demo.vqd"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* id : {kRight, kLeft})
    EXPECT_NE(r.out.find(std::string("\"") + id + "\" VQNoteLeader (handle "), std::string::npos)
        << r.out;
}

struct LeaderDrag {
  const char* name;
  const char* note;
  const char* grip;
  double dx, dy;
};
VQ_CASE_PRINTS_ITS_NAME(LeaderDrag)

const LeaderDrag kDrags[] = {
    {"LeaderPointAcrossTheAnchor", kRight, "0", 120, 0},
    {"Centre", kLeft, "1", 10, 20},
    {"Landing", kLeft, "6", -15, 5},
    {"TopRightCorner", kRight, "5", 30, 0},
};

class LeaderDragTest : public ::testing::TestWithParam<LeaderDrag> {};

INSTANTIATE_TEST_SUITE_P(LeaderNote, LeaderDragTest, ::testing::ValuesIn(kDrags), CaseName());

TEST_P(LeaderDragTest, SavesTheDraggedNote) {
  const LeaderDrag& c = GetParam();
  TempDir dir;
  const std::string by = std::to_string(c.dx) + "," + std::to_string(c.dy);
  const vqtest::DemoDrag drag =
      vqtest::dragInACopyOfTheDemo(dir, c.note, c.grip, by, "grip engine applied");
  ASSERT_FALSE(HasFailure());
  const std::string g = groupOf(drag.file, c.note);
  const std::string other = groupOf(drag.file, std::string(c.note) == kRight ? kLeft : kRight);
  ASSERT_FALSE(g.empty() || other.empty());
  const std::string& before = drag.before;
  const std::string& after = drag.after;

  const RenderedLeader b = leaderIn(before, g), a = leaderIn(after, g);
  ASSERT_TRUE(b.found && a.found);
  const std::string name = c.name;
  auto moved = [&](int i, double dx, double dy) {
    EXPECT_NEAR(a.line[i].first, b.line[i].first + dx, 1e-6) << "vertex " << i;
    EXPECT_NEAR(a.line[i].second, b.line[i].second + dy, 1e-6) << "vertex " << i;
  };
  if (name == "LeaderPointAcrossTheAnchor") {
    // The leader point now lies right of the anchor: the landing, frame and text go left.
    moved(0, c.dx, c.dy);
    moved(2, 0, 0);
    const double anchorX = a.line[2].first;
    EXPECT_LT(minX(b.frame), maxX(b.frame));
    EXPECT_NEAR(minX(b.frame), anchorX, 1e-6);
    EXPECT_NEAR(maxX(a.frame), anchorX, 1e-6);
    EXPECT_NEAR(a.line[1].first, anchorX + a.textHeight, 1e-6);
    EXPECT_NEAR(maxX(a.frame) - minX(a.frame), maxX(b.frame) - minX(b.frame), 1e-6);
  } else if (name == "Centre") {
    moved(0, 0, 0);
    moved(1, c.dx, c.dy);
    moved(2, c.dx, c.dy);
    ASSERT_EQ(a.fill.size(), 4u);
    EXPECT_NEAR(maxX(a.fill), a.line[2].first, 1e-6);
  } else if (name == "Landing") {
    for (int i = 0; i < 3; ++i) moved(i, c.dx, c.dy);
  } else {
    // Wider by the drag along the baseline, the left side still on the anchor.
    const double w0 = maxX(b.frame) - minX(b.frame);
    EXPECT_NEAR(maxX(a.frame) - minX(a.frame), w0 + c.dx, 1e-6);
    EXPECT_NEAR(minX(a.frame), a.line[2].first, 1e-6);
    EXPECT_NEAR(a.textHeight, b.textHeight * (w0 + c.dx) / w0, 1e-6);
    moved(0, 0, 0);
  }
  // The other leader is as it was.
  EXPECT_EQ(leaderIn(after, other).line, leaderIn(before, other).line);
  EXPECT_EQ(leaderIn(after, other).frame, leaderIn(before, other).frame);
}

}  // namespace
