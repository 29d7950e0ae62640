// vqnote drag: grip drags of notes through the host's grip engine and the module's message
// filter, saved back to the drawing or to another file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::TempDir;
using vqtest::vqnote;

std::string demoDrawing() {
  return sharedDemoDir() + "/demo.vqd";
}

std::string pointLine(const char* label, double x, double y) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s\n    X = %.4f ,   Y = %.4f ,   Z = 0.0000\n", label, x, y);
  return buf;
}

// The demo's line note runs from (150, 640) to (450, 640).
struct DragCase {
  const char* name;
  const char* grip;
  const char* by;
  double sx, sy, ex, ey;  // the line's points afterwards
  const char* how;        // who applied the drag, as vqnote reports it
};
void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

const DragCase kDrags[] = {
    {"StartGrip", "0", "-30,12.5", 120, 652.5, 450, 640, "grip engine applied"},
    {"EndGrip", "1", "10,-5", 150, 640, 460, 635, "grip engine applied"},
    // The rotation grip turns the line about its middle (300, 640) to the drag's direction;
    // the release reaches the host as an Escape and the filter applies the turn.
    {"RotationGripUp", "2", "0,100", 300, 490, 300, 790, "filter"},
    {"RotationGripDown", "2", "0,-7", 300, 790, 300, 490, "filter"},
    {"MoveGrip", "3", "20,30", 170, 670, 470, 670, "grip engine applied"},
};

class DragTest : public ::testing::TestWithParam<DragCase> {};

INSTANTIATE_TEST_SUITE_P(LineNote, DragTest, ::testing::ValuesIn(kDrags),
                         [](const ::testing::TestParamInfo<DragCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(DragTest, SavesTheDraggedNoteBackToTheDrawing) {
  const DragCase& c = GetParam();
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  vqtest::writeFile(file, vqtest::readFile(demoDrawing()));
  const RunResult r =
      vqnote({"drag", file, "--note", "line-window", "--grip", c.grip, "--by", c.by});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(c.how), std::string::npos) << r.err;
  const RunResult list = vqnote({"list", file});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find(pointLine("Starting point:", c.sx, c.sy)), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(pointLine("End point:", c.ex, c.ey)), std::string::npos) << list.out;
  // The other notes are as they were.
  EXPECT_NE(list.out.find(pointLine("End point:", 645, 235)), std::string::npos);
}

// The box notes' listing of a corner: one line, after a line break.
std::string cornerLine(const char* label, double x, double y) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "\n%s    X = %.4f ,   Y = %.4f ,   Z = 0.0000\n", label, x, y);
  return buf;
}

// The demo's "rect-table" has the corners (200, 360), (420, 220) and the angle 0; "ellipse-bed"
// the corners (785, 592), (995, 388) and the angle 0.
struct BoxDragCase {
  const char* name;
  const char* note;
  const char* grip;
  const char* by;
  double sx, sy, ex, ey;  // the corners afterwards
  const char* angle;      // the listed angle afterwards
  const char* how;
};
void PrintTo(const BoxDragCase& c, std::ostream* os) {
  *os << c.name;
}

const BoxDragCase kBoxDrags[] = {
    {"RectTopLeftCorner", "rect-table", "0", "-10,20", 190, 380, 420, 220, "0.0000",
     "grip engine applied"},
    {"RectBottomRightAcrossTheFrame", "rect-table", "2", "-250,0", 170, 360, 200, 220, "0.0000",
     "grip engine applied"},
    // A quarter turn about the middle of the diagonal (310, 290), applied by the filter.
    {"RectRotationGrip", "rect-table", "4", "0,100", 240, 180, 380, 400, "90.0000", "filter"},
    {"RectMoveGrip", "rect-table", "5", "20,30", 220, 390, 440, 250, "0.0000",
     "grip engine applied"},
    {"EllipseBottomLeftCorner", "ellipse-bed", "1", "-5,-8", 780, 592, 995, 380, "0.0000",
     "grip engine applied"},
    {"EllipseTopRightCorner", "ellipse-bed", "3", "6,4", 785, 596, 1001, 388, "0.0000",
     "grip engine applied"},
    // Turned to point down the Y axis: a three-quarter turn about (890, 490).
    {"EllipseRotationGrip", "ellipse-bed", "4", "0,-40", 992, 595, 788, 385, "270.0000", "filter"},
    {"EllipseMoveGrip", "ellipse-bed", "5", "-15,5", 770, 597, 980, 393, "0.0000",
     "grip engine applied"},
};

class BoxDragTest : public ::testing::TestWithParam<BoxDragCase> {};

INSTANTIATE_TEST_SUITE_P(BoxNotes, BoxDragTest, ::testing::ValuesIn(kBoxDrags),
                         [](const ::testing::TestParamInfo<BoxDragCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(BoxDragTest, SavesTheDraggedNoteBackToTheDrawing) {
  const BoxDragCase& c = GetParam();
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  vqtest::writeFile(file, vqtest::readFile(demoDrawing()));
  const RunResult r = vqnote({"drag", file, "--note", c.note, "--grip", c.grip, "--by", c.by});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(c.how), std::string::npos) << r.err;
  const RunResult list = vqnote({"list", file});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const size_t at = list.out.find(std::string("\"") + c.note + "\"");
  ASSERT_NE(at, std::string::npos) << list.out;
  const std::string listing = list.out.substr(at, list.out.find("\nNote ", at) - at);
  EXPECT_NE(listing.find(cornerLine("Starting point:", c.sx, c.sy)), std::string::npos) << listing;
  EXPECT_NE(listing.find(cornerLine("End point:", c.ex, c.ey)), std::string::npos) << listing;
  EXPECT_NE(listing.find(std::string("\nRotation angle:") + c.angle), std::string::npos) << listing;
  // The line note is as it was.
  EXPECT_NE(list.out.find(pointLine("Starting point:", 150, 640)), std::string::npos);
}

// Another process that is changing the drawing holds its lock: a drag back into it waits for
// the time given and then fails, naming why, with the drawing as it was.
TEST(Drag, InPlaceFailsWhileAnotherProcessChangesTheDrawing) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  const std::string before = vqtest::readFile(demoDrawing());
  vqtest::writeFile(file, before);
  const int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const RunResult r = vqnote(
      {"drag", file, "--note", "line-window", "--grip", "0", "--by", "1,1", "--lock-wait", "0.1"});
  close(fd);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "vqnote: cannot edit " + file + ": the drawing is being changed by another process\n");
  EXPECT_EQ(vqtest::readFile(file), before);
  const RunResult free = vqnote(
      {"drag", file, "--note", "line-window", "--grip", "0", "--by", "1,1", "--lock-wait", "0"});
  EXPECT_EQ(free.exitCode, 0) << free.err;
}

TEST(Drag, ToAnotherFileLeavesTheInputAsItWas) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  const std::string before = vqtest::readFile(demoDrawing());
  vqtest::writeFile(file, before);
  const RunResult r = vqnote({"drag", file, "--note", "arrow-door", "--grip", "1", "--by", "10,-5",
                              "-o", dir.file("e.vqd")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(vqtest::readFile(file), before);
  const RunResult list = vqnote({"list", dir.file("e.vqd")});
  EXPECT_NE(list.out.find(pointLine("End point:", 655, 230)), std::string::npos) << list.out;
}

TEST(Drag, RotatingAnArrowKeepsItsHeadAtTheEnd) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  vqtest::writeFile(file, vqtest::readFile(demoDrawing()));
  // arrow-partition runs from (350, 140) to (605, 70); a drag straight to the left turns it to
  // point along -X about its middle (477.5, 105).
  const RunResult r =
      vqnote({"drag", file, "--note", "arrow-partition", "--grip", "2", "--by", "-50,0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const RunResult list = vqnote({"list", file});
  const std::string out = list.out;
  const size_t at = out.find("\"arrow-partition\"");
  ASSERT_NE(at, std::string::npos);
  const std::string listing = out.substr(at);
  const double half = std::hypot(605.0 - 350.0, 70.0 - 140.0) / 2;
  char start[64], end[64];
  std::snprintf(start, sizeof start, "X = %.4f ,   Y = 105.0000", 477.5 + half);
  std::snprintf(end, sizeof end, "X = %.4f ,   Y = 105.0000", 477.5 - half);
  EXPECT_NE(listing.find(start), std::string::npos) << listing;
  EXPECT_NE(listing.find(end), std::string::npos) << listing;
}

// The demo drawing with the line note (handle D) renamed to "arrow-door", so that two notes share
// that id. Drawing file layout: each object record is a uint32 class index, uint64 handle, uint64
// owner handle, uint8 kind (2 for an entity, 0x82 when its graphics follow its bytes) and a
// uint32 byte count before its bytes; ids are
// stored as a uint32 count of UTF-16 units and the units; a CRC-32 of everything before it ends
// the file. All little-endian.
std::string demoWithTwinIds() {
  std::string d = vqtest::readFile(demoDrawing());
  auto utf16 = [](const std::string& ascii) {
    std::string u;
    u.push_back(static_cast<char>(ascii.size()));
    u.append(3, '\0');
    for (char c : ascii) u += std::string{c, '\0'};
    return u;
  };
  const std::string handle = std::string("\x0D", 1) + std::string(7, '\0');
  size_t record = d.find(handle);
  while (record != std::string::npos && (d[record + 16] & 0x7F) != '\x02')
    record = d.find(handle, record + 1);
  const size_t at = d.find(utf16("line-window"));
  if (record == std::string::npos || at == std::string::npos || at < record) return std::string();
  d.replace(at, utf16("line-window").size(), utf16("arrow-door"));
  auto patch32 = [&d](size_t pos, uint32_t v) {
    for (int k = 0; k < 4; ++k) d[pos + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  uint32_t count = 0;
  for (int k = 0; k < 4; ++k)
    count |= uint32_t(static_cast<unsigned char>(d[record + 17 + k])) << (8 * k);
  patch32(record + 17, count - 2);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i + 4 < d.size(); ++i) {
    crc ^= static_cast<unsigned char>(d[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  patch32(d.size() - 4, crc ^ 0xFFFFFFFFu);
  return d;
}

TEST(Drag, AnIdThatSeveralNotesShareIsRefused) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  const std::string before = demoWithTwinIds();
  ASSERT_FALSE(before.empty()) << "the demo drawing's layout is not the one expected";
  vqtest::writeFile(file, before);
  const RunResult list = vqnote({"list", file});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  ASSERT_NE(list.out.find("\"arrow-door\" VQNoteLine"), std::string::npos) << list.out;
  const RunResult r = vqnote({"drag", file, "--note", "arrow-door", "--grip", "1", "--by", "5,5"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("2 notes have the id \"arrow-door\""), std::string::npos) << r.err;
  EXPECT_EQ(vqtest::readFile(file), before);
}

struct DragFailure {
  const char* name;
  std::vector<std::string> args;  // after "drag FILE"
  int exitCode;
};
void PrintTo(const DragFailure& c, std::ostream* os) {
  *os << c.name;
}

const DragFailure kDragFailures[] = {
    {"UnknownNote", {"--note", "no-such-note", "--grip", "0", "--by", "1,1"}, 1},
    {"GripOutOfRange", {"--note", "line-window", "--grip", "4", "--by", "1,1"}, 1},
    {"NegativeGrip", {"--note", "line-window", "--grip", "-1", "--by", "1,1"}, 1},
    {"RotationInPlace", {"--note", "line-window", "--grip", "2", "--by", "0,0"}, 1},
    {"ByNotAPair", {"--note", "line-window", "--grip", "0", "--by", "1"}, 2},
    {"ByNotNumbers", {"--note", "line-window", "--grip", "0", "--by", "a,b"}, 2},
    {"GripNotANumber", {"--note", "line-window", "--grip", "x", "--by", "1,1"}, 2},
    {"NoNote", {"--grip", "0", "--by", "1,1"}, 2},
    {"ZoomZero", {"--note", "line-window", "--grip", "0", "--by", "1,1", "--zoom", "0"}, 2},
};

class DragFailureTest : public ::testing::TestWithParam<DragFailure> {};

INSTANTIATE_TEST_SUITE_P(Drag, DragFailureTest, ::testing::ValuesIn(kDragFailures),
                         [](const ::testing::TestParamInfo<DragFailure>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(DragFailureTest, FailsWithOneLineAndLeavesTheFile) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  const std::string before = vqtest::readFile(demoDrawing());
  vqtest::writeFile(file, before);
  std::vector<std::string> args = {"drag", file};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const RunResult r = vqnote(args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_EQ(r.err.rfind("vqnote: ", 0), 0u) << r.err;
  EXPECT_EQ(vqtest::readFile(file), before);
}

}  // namespace
