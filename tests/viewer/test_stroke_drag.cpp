// vqnote drag on the demo's freehand stroke and cloud: the frame corners change nothing, the
// move grip is the grip engine's edit, the rotation grip goes through the module's filter.
// What the drag did is read back from a render of the saved drawing (the stroke notes list no
// points of their own).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "case_name.h"
#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::TempDir;
using vqtest::vqnote;

// The handle of a note, from the listing ("\"ID\" CLASS (handle H)").
std::string handleOf(const std::string& listing, const std::string& noteId) {
  const size_t at = listing.find("\"" + noteId + "\"");
  if (at == std::string::npos) return std::string();
  const size_t h = listing.find("(handle ", at);
  const size_t end = listing.find(')', h);
  if (h == std::string::npos || end == std::string::npos) return std::string();
  return listing.substr(h + 8, end - h - 8);
}

// The note's group in an SVG, and the world point where its first shape starts (the shapes of
// the world group are in world coordinates).
struct NoteInSvg {
  bool found = false;
  std::string group;
  double x = 0, y = 0;
};

NoteInSvg noteIn(const std::string& svgPath, const std::string& handle) {
  NoteInSvg n;
  const std::string svg = vqtest::readFile(svgPath);
  const size_t at = svg.find("<g id=\"note-" + handle + "\"");
  if (at == std::string::npos) return n;
  const size_t end = svg.find("</g>", at);
  n.group = svg.substr(at, end - at);
  const size_t m = n.group.find("d=\"M");
  if (m == std::string::npos) return n;
  const char* p = n.group.c_str() + m + 4;
  char* next = nullptr;
  n.x = std::strtod(p, &next);
  n.y = std::strtod(next + 1, nullptr);
  n.found = true;
  return n;
}

struct StrokeDrag {
  const char* name;
  const char* noteId;
  const char* grip;
  const char* by;
  const char* how;  // who applied the drag, as vqnote reports it
  enum { kUnchanged, kMoved, kTurned } effect;
};
VQ_CASE_PRINTS_ITS_NAME(StrokeDrag)

const StrokeDrag kStrokeDrags[] = {
    {"FreehandTopLeftCorner", "freehand-door", "0", "15,-10", "grip engine applied",
     StrokeDrag::kUnchanged},
    {"FreehandBottomRightCorner", "freehand-door", "1", "-15,10", "grip engine applied",
     StrokeDrag::kUnchanged},
    {"FreehandMoveGrip", "freehand-door", "3", "20,30", "grip engine applied", StrokeDrag::kMoved},
    {"FreehandRotationGrip", "freehand-door", "2", "0,50", "filter", StrokeDrag::kTurned},
    {"CloudTopLeftCorner", "cloud-table", "0", "15,-10", "grip engine applied",
     StrokeDrag::kUnchanged},
    {"CloudBottomRightCorner", "cloud-table", "1", "-15,10", "grip engine applied",
     StrokeDrag::kUnchanged},
    {"CloudMoveGrip", "cloud-table", "3", "20,30", "grip engine applied", StrokeDrag::kMoved},
    {"CloudRotationGrip", "cloud-table", "2", "-40,0", "filter", StrokeDrag::kTurned},
};

class StrokeDragTest : public ::testing::TestWithParam<StrokeDrag> {};

INSTANTIATE_TEST_SUITE_P(StrokeNotes, StrokeDragTest, ::testing::ValuesIn(kStrokeDrags),
                         CaseName());

TEST_P(StrokeDragTest, SavesTheDraggedNoteBackToTheDrawing) {
  const StrokeDrag& c = GetParam();
  TempDir dir;
  const vqtest::DemoDrag drag = vqtest::dragInACopyOfTheDemo(dir, c.noteId, c.grip, c.by, c.how);
  ASSERT_FALSE(HasFailure());
  const RunResult list = vqnote({"list", drag.file});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::string handle = handleOf(list.out, c.noteId);
  ASSERT_FALSE(handle.empty()) << list.out;

  const NoteInSvg before = noteIn(dir.file("before.svg"), handle);
  const NoteInSvg after = noteIn(dir.file("after.svg"), handle);
  ASSERT_TRUE(before.found);
  ASSERT_TRUE(after.found);
  switch (c.effect) {
    case StrokeDrag::kUnchanged:
      EXPECT_EQ(after.group, before.group) << "the frame corners only draw the frame";
      break;
    case StrokeDrag::kMoved:
      EXPECT_NEAR(after.x - before.x, 20.0, 1e-4);
      EXPECT_NEAR(after.y - before.y, 30.0, 1e-4);
      break;
    case StrokeDrag::kTurned:
      // (Half a turn of the cloud leaves its frame and grips where they were.)
      EXPECT_NE(after.group, before.group);
      EXPECT_GT(std::hypot(after.x - before.x, after.y - before.y), 1.0) << "the stroke turned";
      break;
  }
}

}  // namespace
