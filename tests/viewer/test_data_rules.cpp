// What vqnote takes in it can write and read back, and what it cannot take it refuses with a
// message that names the fault: drawings with values outside the notes' ranges, DXF of huge
// extents, notes files nested deep or holding control characters, ids already taken, and the
// backup an in-place edit keeps.
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vqnote_runner.h"

namespace {

using vqtest::readFile;
using vqtest::RunResult;
using vqtest::TempDir;
using vqtest::vqnote;
using vqtest::writeFile;

std::string data(const std::string& name) {
  return std::string(VIEWER_TEST_DATA) + "/" + name;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A drawing whose line note has the line weight -1.2e53 (no way into a note gives it) is
// refused when it is read, naming the value, instead of opening and then being saved into a
// drawing that cannot be read.
TEST(DataRules, ANoteValueOutsideItsRangeIsRefusedWhenRead) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  writeFile(file, readFile(data("negative_line_weight.vqd")));
  const RunResult list = vqnote({"list", file});
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_TRUE(contains(list.err, "the line weight -1.24515e+53 lies outside 0 to 1000 pixels"))
      << list.err;
  const std::string before = readFile(file);
  const RunResult add = vqnote({"add", "line", file, "--start", "0,0", "--end", "1,1"});
  EXPECT_EQ(add.exitCode, 1) << add.err;
  EXPECT_EQ(readFile(file), before);
  EXPECT_FALSE(vqtest::fileExists(file + ".bak"));
}

// The ranges are the same on every way in: the command line and JSON refuse what the reader
// would refuse.
TEST(DataRules, TheCommandLineAndJsonKeepToTheSameRanges) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--weight", "-1"}, "\"lineWeight\" must lie between 0 and 1000, not -1"},
      {{"--weight", "1000.5"}, "\"lineWeight\" must lie between 0 and 1000, not 1000.5"},
      {{"--text-size", "0"}, "\"textSize\" must be greater than 0"},
      {{"--text-size", "2e12"}, "--text-size is out of range"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"add", "line", file, "--start", "0,0", "--end", "1,1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = vqnote(args);
    EXPECT_EQ(r.exitCode, 2) << c.args[0] << " " << c.args[1];
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
  }
  // The largest weight is taken, saved and read back.
  ASSERT_EQ(vqnote({"add", "arrow", file, "--start", "0,0", "--end", "1,1", "--weight", "1000",
                    "--arrow-size", "1000"})
                .exitCode,
            0);
  const RunResult json = vqnote({"list", "--json", file});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_TRUE(contains(json.out, "\"lineWeight\": 1000")) << json.out;
}

// A DXF of coordinates near 1e257: its fitted view is 1e254 units a pixel, where the notes'
// pixel sizes once overflowed. What drag writes opens again, for both files.
TEST(DataRules, ADxfOfHugeExtentsSavesIntoADrawingThatOpens) {
  TempDir dir;
  const struct {
    const char* file;
    const char* handle;
  } cases[] = {{"huge_extent_voice.dxf", "1B"}, {"huge_extent_notes.dxf", "17"}};  // the files' own
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = dir.file(std::string(c.file) + ".vqd");
    const RunResult drag = vqnote(
        {"drag", data(c.file), "--handle", c.handle, "--grip", "0", "--by", "1,1", "-o", out});
    ASSERT_EQ(drag.exitCode, 0) << drag.err;
    const RunResult list = vqnote({"list", out});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(vqnote({"render", out, "-o", dir.file("out.svg")}).exitCode, 0);
  }
}

// Drags beyond the coordinates a note may have are refused as such, not as a grip that cannot
// be picked.
TEST(DataRules, AHugeDragIsRefusedForWhatItIs) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  ASSERT_EQ(vqnote({"add", "line", file, "--start", "0,0", "--end", "9,9", "--id", "a"}).exitCode,
            0);
  const RunResult r = vqnote(
      {"drag", file, "--note", "a", "--grip", "0", "--by", "1e308,0", "-o", dir.file("o.vqd")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(contains(r.err, "--by must lie between -1e+12 and 1e+12")) << r.err;
}

// A notes file nested 100,000 deep once overflowed the stack while its error was printed; one
// holding a NUL in an id cut the message short. Both are refused in one short line that names
// the fault without printing the value.
TEST(DataRules, ABadNotesFileIsNamedNotPrinted) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  const std::string before = readFile(file);
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {"deep_nesting.json", "is nested deeper than 64 levels"},
      {"nul_in_id.json",
       "note 1 (\"a\\u0000b\"): \"id\" must not hold a NUL character; nothing "
       "was imported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const RunResult r = vqnote({"import", file, data(c.json)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(vqtest::lineCount(r.err), 1);
    EXPECT_LT(r.err.size(), 400u);
    EXPECT_EQ(readFile(file), before);
  }
  // A long value is cut, a list is named by its size.
  const std::string notes = dir.file("n.json");
  writeFile(notes, R"({"format": "vqnote-notes", "formatVersion": 1, "notes": [
      {"class": "VQNoteLine", "lineWeight": [[1, 2], [3]], "fields": {"start": [0, 0], "end": [1, 1]}},
      {"class": "VQNoteLine", "layer": ")" +
                       std::string(5000, 'x') +
                       R"(", "fields": {"start": [0, 0], "end": [1, 1]}}]})");
  const RunResult list = vqnote({"import", file, notes});
  EXPECT_TRUE(contains(list.err, "\"lineWeight\" must be a number, not a list of 2 values"))
      << list.err;
  writeFile(notes, R"({"format": "vqnote-notes", "formatVersion": 1, "notes": [
      {"class": "VQNoteLine", "layer": ")" +
                       std::string(5000, 'x') +
                       R"(", "fields": {"start": [0, 0], "end": [1, 1]}}]})");
  const RunResult layer = vqnote({"import", file, notes});
  EXPECT_EQ(layer.exitCode, 1);
  EXPECT_TRUE(contains(layer.err, "xxx...\" (5000 bytes)")) << layer.err;
  EXPECT_LT(layer.err.size(), 400u);
}

// Ids name one note each: import refuses an id the drawing has and one the file gives twice,
// as add does; ids hold no control characters, and a user's id is not empty.
TEST(DataRules, IdsAreKeptApartAndOnOneLine) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  ASSERT_EQ(vqnote({"add", "line", file, "--start", "0,0", "--end", "9,9", "--id", "a"}).exitCode,
            0);
  const std::string before = readFile(file);
  auto notesFile = [&](const std::string& notes) {
    const std::string path = dir.file("n.json");
    writeFile(path, R"({"format": "vqnote-notes", "formatVersion": 1, "notes": [)" + notes + "]}");
    return path;
  };
  const std::string line = R"("class": "VQNoteLine", "fields": {"start": [0, 0], "end": [1, 1]})";
  const struct {
    std::string notes;
    std::string message;
  } cases[] = {
      {"{\"id\": \"a\", " + line + "}", "note 1 (\"a\"): the id is taken in the drawing"},
      {"{\"id\": \"b\", " + line + "}, {\"id\": \"b\", " + line + "}",
       "note 2 (\"b\"): the id is taken in " + dir.file("n.json") + " (note 1 (\"b\"))"},
      {"{\"id\": \"two\\nlines\", " + line + "}", "\"id\" must not hold a control character"},
  };
  for (const auto& c : cases) {
    const RunResult r = vqnote({"import", file, notesFile(c.notes)});
    EXPECT_EQ(r.exitCode, 1) << c.notes;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(readFile(file), before);
  }
  const RunResult empty =
      vqnote({"add", "line", file, "--start", "0,0", "--end", "1,1", "--id", ""});
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_TRUE(contains(empty.err, "\"id\" must not be empty")) << empty.err;
  // Notes without ids (the empty id) are no two of the same id.
  const RunResult none =
      vqnote({"import", file, notesFile("{\"id\": \"\", " + line + "}, {" + line + "}")});
  EXPECT_EQ(none.exitCode, 0) << none.err;
}

// Import, export, import and export again: from the first export on, the notes come back byte
// for byte (a rotated rectangle's corners once moved in the last digits).
TEST(DataRules, TheJsonRoundTripIsExact) {
  TempDir dir;
  const std::string empty = dir.file("e.vqd");
  ASSERT_EQ(vqnote({"new", empty}).exitCode, 0);
  std::string notes = data("rotated_rect_notes.json");
  std::vector<nlohmann::json> exports;
  for (int i = 0; i < 3; ++i) {
    const std::string drawing = dir.file("d" + std::to_string(i) + ".vqd");
    ASSERT_EQ(vqnote({"import", empty, notes, "-o", drawing}).exitCode, 0);
    notes = dir.file("n" + std::to_string(i) + ".json");
    ASSERT_EQ(vqnote({"export", drawing, "-o", notes}).exitCode, 0);
    exports.push_back(nlohmann::json::parse(readFile(notes)));
  }
  // The first import records the file's older versions as the notes' JSON versions; the rest
  // of each note is the same from the first export on.
  for (nlohmann::json& doc : exports)
    for (nlohmann::json& note : doc["notes"]) {
      note.erase("versionInJson");
      note.erase("versionStatus");
    }
  EXPECT_EQ(exports[0], exports[1]);
  EXPECT_EQ(readFile(dir.file("n1.json")), readFile(dir.file("n2.json")));
}

// A link planted at FILE.bak (by another user of a shared folder) is replaced, never followed:
// its target keeps what it held, and FILE.bak is the drawing as it was.
TEST(DataRules, ABackupNeverFollowsALinkAtItsName) {
  TempDir dir;
  const std::string file = dir.file("d.vqd"), victim = dir.file("victim.txt");
  ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
  const std::string before = readFile(file);
  writeFile(victim, "precious data");
  ASSERT_EQ(::symlink(victim.c_str(), (file + ".bak").c_str()), 0);
  const RunResult r = vqnote({"add", "line", file, "--start", "0,0", "--end", "1,1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(victim), "precious data");
  struct stat st;
  ASSERT_EQ(::lstat((file + ".bak").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(readFile(file + ".bak"), before);
}

// A save that will be refused (a read-only drawing, one with a second hard link) writes no
// backup first.
TEST(DataRules, ARefusedSaveKeepsNoBackup) {
  TempDir dir;
  for (const char* how : {"read-only", "hard link"}) {
    SCOPED_TRACE(how);
    const std::string file =
        dir.file(std::string(how == std::string("read-only") ? "r" : "h") + ".vqd");
    ASSERT_EQ(vqnote({"new", file}).exitCode, 0);
    if (how == std::string("read-only"))
      ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    else
      ASSERT_EQ(::link(file.c_str(), (file + ".other").c_str()), 0);
    const RunResult r = vqnote({"add", "line", file, "--start", "0,0", "--end", "1,1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, "cannot save " + file)) << r.err;
    EXPECT_FALSE(vqtest::fileExists(file + ".bak"));
  }
}

}  // namespace
