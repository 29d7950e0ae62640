// What vqnote does with damaged and missing drawings and with command lines it cannot use:
// one line on standard error, exit code 1 or 2, no crash, and the input left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::sharedDemoDir;
using vqtest::TempDir;
using vqtest::vqnote;

// Runs vqnote on broken drawings, unusable modules, bad arguments and unusable output paths, then
// checks the exit code, standard error and the files on disk. The tables hold argument lists in
// which FILE, OUT and BAD stand for paths; withPaths fills in the first two inside a test's
// temporary directory, and the non-UTF-8 test fills in BAD itself. Tests that check an input was
// left alone write a copy of the demo drawing, keep its bytes in memory and compare after the run.
// Exit code 1 marks a drawing, module or save that failed, 2 a command line or path that was
// refused.
std::string demoBytes() {
  return vqtest::readFile(sharedDemoDir() + "/demo.vqd");
}

// Ways to damage a drawing.
struct Damage {
  // Becomes part of a gtest case name, so it may hold letters and digits but no spaces or dashes,
  // and must be unique in the table.
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing. It
  // returns a new string and leaves the good bytes alone.
  std::string (*apply)(const std::string& good);
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Damage;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

// The cuts are relative to the demo's size: for 1001 bytes CutInHalf keeps 500 and LastByteMissing
// 1000. The demo drawing must not be empty, since the byte flip indexes into it.
const Damage kDamages[] = {
    {"Empty", [](const std::string&) { return std::string(); }},
    {"MagicOnly", [](const std::string& g) { return g.substr(0, 8); }},
    {"CutInHalf", [](const std::string& g) { return g.substr(0, g.size() / 2); }},
    {"LastByteMissing", [](const std::string& g) { return g.substr(0, g.size() - 1); }},
    {"ByteFlippedInTheMiddle",
     [](const std::string& g) {
       std::string d = g;
       // XOR with a nonzero value changes the byte whatever it was (0x00 becomes 0x5A), and the
       // length stays the same, so the file's size gives no hint of the damage. The operands are
       // promoted to int, hence the cast back.
       d[d.size() / 2] = static_cast<char>(d[d.size() / 2] ^ 0x5A);
       return d;
     }},
    {"NotADrawing", [](const std::string&) { return std::string("hello, I am text\n"); }},
};

// Each command that reads a drawing; FILE and OUT stand for the paths.
struct Reader {
  const char* name;
  // The first element must be the command, because withPaths picks the output extension from it.
  std::vector<std::string> args;
};
void PrintTo(const Reader& r, std::ostream* os) {
  *os << r.name;
}

// Shared by the damaged-file and missing-file tests, so a new row is covered by both. The Drag row
// gives no OUT: its one path is the input, which makes the later byte comparison matter most
// there.
const Reader kReaders[] = {
    {"List", {"list", "FILE"}},
    {"ListNoModule", {"list", "FILE", "--no-module"}},
    {"Render", {"render", "FILE", "-o", "OUT"}},
    {"RenderNoModule", {"render", "FILE", "-o", "OUT", "--no-module"}},
    {"Dxf", {"dxf", "FILE", "-o", "OUT"}},
    {"Drag", {"drag", "FILE", "--note", "line-window", "--grip", "1", "--by", "5,5"}},
};

// OUT becomes the output path with the extension of what the command writes.
std::vector<std::string> withPaths(const std::vector<std::string>& args, const std::string& file,
                                   const std::string& outBase) {
  // The empty check comes first because the NoCommand row has no args[0] to look at. Commands
  // other than render and dxf fall through to .vqd; with the base "out", a dxf row gets "out.dxf".
  const std::string ext = args.empty()          ? ""
                          : args[0] == "render" ? ".svg"
                          : args[0] == "dxf"    ? ".dxf"
                                                : ".vqd";
  std::vector<std::string> r;
  // Whole arguments are matched, not parts of them. An empty argument stays an empty argument,
  // which the Empty rows rely on, and BAD passes through for the caller to replace.
  for (const std::string& a : args)
    r.push_back(a == "FILE" ? file : a == "OUT" ? outBase + ext : a);
  return r;
}

// Counts files and subdirectories directly inside dir, without descending; the iterator leaves out
// "." and "..".
int entriesIn(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++n;
  }
  return n;
}

// Combine pairs the tables as a cross product: 6 damages times 6 readers gives 36 tests.
class DamagedFileTest : public ::testing::TestWithParam<std::tuple<Damage, Reader>> {};

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest,
                         ::testing::Combine(::testing::ValuesIn(kDamages),
                                            ::testing::ValuesIn(kReaders)),
                         [](const ::testing::TestParamInfo<std::tuple<Damage, Reader>>& info) {
                           // Gives names such as CutInHalf_Dxf, so one pair can be picked with a
                           // gtest filter.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

TEST_P(DamagedFileTest, FailsWithOneLineAndLeavesTheFileByteIdentical) {
  const Damage& damage = std::get<0>(GetParam());
  const Reader& reader = std::get<1>(GetParam());
  TempDir dir;
  const std::string file = dir.file("bad.vqd"), out = dir.file("out");
  const std::string bytes = damage.apply(demoBytes());
  vqtest::writeFile(file, bytes);
  const RunResult r = vqnote(withPaths(reader.args, file, out));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  // rfind with position 0 can match only at the start, so this is a prefix test. The reason after
  // the path is left open, as it may differ between kinds of damage.
  EXPECT_EQ(r.err.rfind("vqnote: cannot open " + file, 0), 0u) << r.err;
  EXPECT_EQ(vqtest::readFile(file), bytes);
  EXPECT_FALSE(vqtest::fileExists(out)) << "nothing is written for a drawing that cannot be read";
}

TEST(MissingFile, FailsForEveryReader) {
  TempDir dir;
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    const RunResult r = vqnote(withPaths(reader.args, dir.file("none.vqd"), dir.file("out")));
    EXPECT_EQ(r.exitCode, 1);
    // The whole message is compared, newline included, which also fixes it to one line.
    EXPECT_EQ(r.err, "vqnote: cannot open " + dir.file("none.vqd") + ": no such file\n");
    // A reader must not create the file it failed to find.
    EXPECT_FALSE(vqtest::fileExists(dir.file("none.vqd")));
  }
}

TEST(MissingFile, ADirectoryIsNotADrawing) {
  TempDir dir;
  const RunResult r = vqnote({"list", dir.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
}

TEST(Module, AMissingModuleFailsAndNamesIt) {
  TempDir dir;
  // The drawing is the good demo, so the missing module is the one thing wrong with this command.
  const RunResult r =
      vqnote({"list", sharedDemoDir() + "/demo.vqd", "--module", dir.file("none.so")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find(dir.file("none.so")), std::string::npos) << r.err;
}

TEST(Module, ADirectoryIsNoModule) {
  TempDir dir;
  const RunResult r = vqnote({"list", sharedDemoDir() + "/demo.vqd", "--module", dir.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("vqnote: the note module " + dir.path() + " is not a file", 0), 0u)
      << r.err;
}

TEST(Module, AFileThatIsNoModuleFails) {
  TempDir dir;
  // The path exists and is a regular file, so neither the missing-file nor the directory case
  // above applies.
  vqtest::writeFile(dir.file("fake.so"), "not a library");
  const RunResult r =
      vqnote({"list", sharedDemoDir() + "/demo.vqd", "--module", dir.file("fake.so")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
}

TEST(Module, AnExplicitModulePathIsUsed) {
  const RunResult r =
      vqnote({"list", sharedDemoDir() + "/demo.vqd", "--module", VQNOTE_MODULE_PATH});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Exit code 0 alone would prove little, since listing with --no-module succeeds too; the note's
  // text in the listing is the evidence.
  EXPECT_NE(r.out.find("Starting point:"), std::string::npos);
}

// The program opens drawings without the module: with --no-module the module's library is
// never loaded (the dynamic loader's own trace names every library it opens).
TEST(Module, NoModuleNeverLoadsTheModuleLibrary) {
  const std::string drawing = sharedDemoDir() + "/demo.vqd";
  // LD_DEBUG=files makes the glibc loader write its trace to standard error, which is why err is
  // searched although the run succeeds.
  const RunResult without =
      vqtest::runProgram(VQNOTE_EXE, {"list", drawing, "--no-module"}, {"LD_DEBUG=files"});
  // Must be an ASSERT: a program that failed early would also leave the library names out of its
  // trace, and the checks below would pass for nothing.
  ASSERT_EQ(without.exitCode, 0);
  EXPECT_EQ(without.err.find("VQNoteObject"), std::string::npos);
  EXPECT_EQ(without.err.find("libvqmarkup"), std::string::npos);
  // The control run: it shows that the names do appear in the trace when the module is loaded, so
  // their absence above means something.
  const RunResult with = vqtest::runProgram(VQNOTE_EXE, {"list", drawing}, {"LD_DEBUG=files"});
  ASSERT_EQ(with.exitCode, 0);
  // The module first, through the platform's linker, then the markup commands.
  const size_t module = with.err.find("VQNoteObject.so");
  const size_t markup = with.err.find("libvqmarkup.so");
  // Both must be found before they are compared. npos is the largest size_t, so a missing markup
  // library would otherwise count as loaded later.
  ASSERT_NE(module, std::string::npos);
  ASSERT_NE(markup, std::string::npos);
  EXPECT_LT(module, markup);
}

struct BadUsage {
  const char* name;
  std::vector<std::string> args;  // FILE and OUT stand for paths
};
void PrintTo(const BadUsage& c, std::ostream* os) {
  *os << c.name;
}
std::string usageCaseName(const ::testing::TestParamInfo<BadUsage>& info) {
  return info.param.name;
}

// The x.so in the module rows need not exist: a missing module gives exit code 1, so the expected
// 2 shows that the conflicting options were noticed first. In RenderOverTheInput both FILE words
// become the same path.
const BadUsage kBadUsages[] = {
    {"NoCommand", {}},
    {"UnknownCommand", {"paint", "FILE"}},
    {"UnknownOption", {"list", "FILE", "--colour"}},
    {"ListWithoutFile", {"list"}},
    {"RenderWithoutOutput", {"render", "FILE"}},
    {"RenderSizeNotWxH", {"render", "FILE", "-o", "OUT", "--size", "800"}},
    {"RenderSizeZero", {"render", "FILE", "-o", "OUT", "--size", "0x600"}},
    {"RenderZoomNegative", {"render", "FILE", "-o", "OUT", "--zoom", "-2"}},
    {"RenderZoomText", {"render", "FILE", "-o", "OUT", "--zoom", "big"}},
    {"RenderCentreOneNumber", {"render", "FILE", "-o", "OUT", "--center", "3"}},
    {"RenderUcsAngleText", {"render", "FILE", "-o", "OUT", "--ucs-angle", "north"}},
    {"RenderOverTheInput", {"render", "FILE", "-o", "FILE"}},
    {"ModuleAndNoModule", {"list", "FILE", "--module", "x.so", "--no-module"}},
    {"DxfWithoutOutput", {"dxf", "FILE"}},
    {"DxfModuleAndNoModule", {"dxf", "FILE", "-o", "OUT", "--module", "x.so", "--no-module"}},
    {"DragWithoutBy", {"drag", "FILE", "--note", "line-window", "--grip", "0"}},
    {"DragLockWaitNegative",
     {"drag", "FILE", "--note", "line-window", "--grip", "0", "--by", "1,1", "--lock-wait", "-1"}},
    {"DragLockWaitText",
     {"drag", "FILE", "--note", "line-window", "--grip", "0", "--by", "1,1", "--lock-wait", "x"}},
    // An empty value is neither the option left out nor a file name.
    {"EmptyFile", {"list", ""}},
    {"EmptySize", {"render", "FILE", "-o", "OUT", "--size", ""}},
    {"EmptyZoom", {"render", "FILE", "-o", "OUT", "--zoom", ""}},
    {"EmptyCentre", {"render", "FILE", "-o", "OUT", "--center", ""}},
    {"EmptyUcsAngle", {"render", "FILE", "-o", "OUT", "--ucs-angle", ""}},
    {"EmptyModule", {"render", "FILE", "-o", "OUT", "--module", ""}},
    {"EmptyRenderOutput", {"render", "FILE", "-o", ""}},
    {"EmptyDxfOutput", {"dxf", "FILE", "-o", ""}},
    {"EmptyDragOutput",
     {"drag", "FILE", "--note", "line-window", "--grip", "1", "--by", "5,5", "-o", ""}},
    {"EmptyDemoDirectory", {"demo", "--out", ""}},
};

class BadUsageTest : public ::testing::TestWithParam<BadUsage> {};

INSTANTIATE_TEST_SUITE_P(CommandLine, BadUsageTest, ::testing::ValuesIn(kBadUsages), usageCaseName);

TEST_P(BadUsageTest, ExitsWithTwoAndOneLine) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  const std::string before = demoBytes();
  vqtest::writeFile(file, before);
  const RunResult r = vqnote(withPaths(GetParam().args, file, dir.file("out")));
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_EQ(r.err.rfind("vqnote: ", 0), 0u) << r.err;
  EXPECT_EQ(vqtest::readFile(file), before);
  // The one entry is the input itself; an output, backup or leftover temporary file would raise
  // the count.
  EXPECT_EQ(entriesIn(dir.path()), 1) << "no output is written";
}

// File names that are not UTF-8 would reach the drawing platform with their bad bytes replaced,
// that is as other files: they are refused before anything is read or written.
const BadUsage kNonUtf8Names[] = {
    {"ListInput", {"list", "BAD"}},
    {"RenderInput", {"render", "BAD", "-o", "OUT"}},
    {"DxfOutput", {"dxf", "FILE", "-o", "BAD"}},
    {"DragOutput",
     {"drag", "FILE", "--note", "line-window", "--grip", "1", "--by", "5,5", "-o", "BAD"}},
    {"DragBackToInput", {"drag", "BAD", "--note", "line-window", "--grip", "1", "--by", "5,5"}},
    {"DemoDirectory", {"demo", "--out", "BAD"}},
};

// A class of its own, though the parameter type is the same, because gtest ties the tables and
// test bodies to the class: sharing BadUsageTest would run both bodies on both tables.
class NonUtf8NameTest : public ::testing::TestWithParam<BadUsage> {};

INSTANTIATE_TEST_SUITE_P(CommandLine, NonUtf8NameTest, ::testing::ValuesIn(kNonUtf8Names),
                         usageCaseName);

TEST_P(NonUtf8NameTest, IsRefusedAndNothingIsWritten) {
  TempDir dir;
  const std::string before = demoBytes();
  // The bytes 0xFF and 0xFE never occur in UTF-8. The test needs a file system that takes names as
  // raw bytes, as Linux ones commonly do.
  const std::string file = dir.file("d.vqd"), bad = dir.file("n\xff\xfe.vqd");
  vqtest::writeFile(file, before);
  // The badly named file holds a good drawing, so a refusal cannot be blamed on a missing or
  // damaged input.
  vqtest::writeFile(bad, before);
  std::vector<std::string> args;
  for (const std::string& a : withPaths(GetParam().args, file, dir.file("out")))
    args.push_back(a == "BAD" ? bad : a);
  const RunResult r = vqnote(args);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("not UTF-8"), std::string::npos) << r.err;
  EXPECT_EQ(vqtest::readFile(file), before);
  EXPECT_EQ(vqtest::readFile(bad), before);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // The two entries are d.vqd and the badly named file; a name with replaced bytes would show up
  // as a third.
  EXPECT_EQ(entries, 2) << "no file is written under another name";
}

TEST(Output, ADirectoryIsRefusedByEveryWriter) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  const std::string before = demoBytes();
  vqtest::writeFile(file, before);
  const std::vector<std::vector<std::string>> writers = {
      {"render", file, "-o", dir.path()},
      {"dxf", file, "-o", dir.path()},
      {"drag", file, "--note", "line-window", "--grip", "1", "--by", "5,5", "-o", dir.path()}};
  for (const std::vector<std::string>& args : writers) {
    SCOPED_TRACE(args[0]);
    const RunResult r = vqnote(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    // The command appears twice in the message, as the prefix and in the help hint, so both are
    // built from args[0].
    EXPECT_EQ(r.err, "vqnote: " + args[0] + ": the output " + dir.path() +
                         " is a directory; name a file (see vqnote " + args[0] + " --help)\n");
    EXPECT_EQ(vqtest::readFile(file), before);
  }
}

TEST(Output, AFailedSaveNamesTheFileOnce) {
  TempDir dir;
  const std::string file = dir.file("d.vqd");
  const std::string before = demoBytes();
  vqtest::writeFile(file, before);
  const std::vector<std::vector<std::string>> writers = {
      {"dxf", file, "-o", "OUT"},
      {"drag", file, "--note", "line-window", "--grip", "1", "--by", "5,5", "-o", "OUT"}};
  for (const std::vector<std::string>& w : writers) {
    SCOPED_TRACE(w[0]);
    // The parent directory does not exist, so the command line is acceptable and the save itself
    // fails: exit code 1, not 2.
    const std::vector<std::string> args = withPaths(w, file, dir.file("no-such-dir/out"));
    // Works because OUT is the last argument in both rows. Taking it from the expanded list
    // includes the extension, such as no-such-dir/out.dxf.
    const std::string out = args.back();
    const RunResult r = vqnote(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
    // The first and the last match lying at the same position rules out a second mention of the
    // path.
    EXPECT_EQ(r.err.find(out + ":"), r.err.rfind(out + ":")) << r.err;
    EXPECT_EQ(vqtest::readFile(file), before);
  }
}

TEST(Help, EveryCommandHasHelp) {
  for (const char* cmd : {"", "demo", "render", "list", "dxf", "drag"}) {
    SCOPED_TRACE(cmd);
    std::vector<std::string> args;
    // The empty name stands for plain "vqnote --help"; pushing it would pass an empty argument
    // instead of none.
    if (*cmd) args.push_back(cmd);
    args.push_back("--help");
    const RunResult r = vqnote(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r.out;
    if (*cmd) {
      EXPECT_NE(r.out.find(std::string("vqnote ") + cmd), std::string::npos) << r.out;
    }
  }
}

}  // namespace
