// Command-line conventions of vqnote, through the real program: version, help of one command,
// usage errors in the program's own words pointing to the command's help, suggestions for a
// mistyped command, status lines on standard error that --quiet silences, write errors on
// standard output, and the generated man page and completion script.
#include <gtest/gtest.h>

#include <filesystem>

#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::vqnote;

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* errHas;  // a part of the one error line
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

std::string demoDrawing() {
  return vqtest::sharedDemoDir() + "/demo.vqd";
}

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

// Texts of the parser library that must never reach a user.
const char* const kParserWordings[] = {"At Most",       "required but received",
                                       "The following", "Could not convert",
                                       "excludes",      "A subcommand"};

TEST_P(UsageTest, OneLineInTheProgramsOwnWords) {
  const UsageCase& c = GetParam();
  const RunResult r = vqnote(c.args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
  EXPECT_EQ(r.err.rfind("vqnote: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  for (const char* wording : kParserWordings)
    EXPECT_EQ(r.err.find(wording), std::string::npos) << r.err;
}

const UsageCase kUsageCases[] = {
    {"NoCommand", {}, 2, "a command is required (see vqnote --help)"},
    {"MistypedCommand", {"rendr", "x"}, 2, "did you mean \"render\"?"},
    {"UnknownCommand", {"frobnicate"}, 2, "unknown command \"frobnicate\"; commands: demo"},
    {"MissingFile", {"list"}, 2, "list: FILE is required (see vqnote list --help)"},
    {"MissingOutput",
     {"render", "d.vqd"},
     2,
     "render: --out is required (see vqnote render --help)"},
    {"ExtraArguments", {"dxf", "a", "b", "c", "-o", "x.dxf"}, 2, "unexpected arguments: b c"},
    {"TwoValues",
     {"drag", "f", "--note", "a", "--grip", "1", "--by", "1,2", "3"},
     2,
     "unexpected argument: 3"},
    {"NotANumber",
     {"drag", "f", "--note", "a", "--grip", "x", "--by", "1,2"},
     2,
     "--grip must be a whole number, not \"x\" (see vqnote drag --help)"},
    {"Exclusive", {"list", "f", "--module", "m", "--no-module"}, 2, "cannot be used together"},
    {"HelpOfNoCommand", {"help", "lst"}, 2, "did you mean \"list\"?"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, UsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const ::testing::TestParamInfo<UsageCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Conventions, VersionAndHelpOfOneCommand) {
  const RunResult v = vqnote({"--version"});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_EQ(v.out.rfind("vqnote ", 0), 0u) << v.out;
  const RunResult h = vqnote({"help", "drag"});
  EXPECT_EQ(h.exitCode, 0) << h.err;
  EXPECT_NE(h.out.find("--grip"), std::string::npos) << h.out;
  EXPECT_EQ(h.out.find("--ucs-angle"), std::string::npos) << "render's options in drag's help";
  EXPECT_EQ(vqnote({"drag", "--help"}).out, h.out);
}

TEST(Conventions, QuietSilencesStatusLinesOnly) {
  vqtest::TempDir dir;
  const RunResult loud = vqnote({"render", demoDrawing(), "-o", dir.file("a.svg")});
  const RunResult quiet = vqnote({"render", demoDrawing(), "-o", dir.file("b.svg"), "--quiet"});
  ASSERT_EQ(loud.exitCode, 0) << loud.err;
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_FALSE(loud.err.empty());
  EXPECT_TRUE(quiet.err.empty()) << quiet.err;
  EXPECT_EQ(vqtest::readFile(dir.file("a.svg")), vqtest::readFile(dir.file("b.svg")));
  // Errors still speak when quiet.
  EXPECT_EQ(vqnote({"list", dir.file("missing.vqd"), "-q"}).err.find("vqnote: "), 0u);
}

// Runs "vqnote ARGS" through the shell with the redirection (or pipe) after it; in the
// redirection $1 is the demo drawing and $0 vqnote.
RunResult shell(const std::string& args, const std::string& redirection) {
  return vqtest::runProgram(
      "/bin/sh", {"-c", "\"$0\" " + args + " " + redirection, VQNOTE_EXE, demoDrawing()});
}

// Output that cannot be written (a full disk) is a failure, not a success: one line with the
// reason, whether the command prints as it goes (list), writes its product at once (dxf -o -),
// or is the parser's help and version.
TEST(Conventions, AFullStandardOutputFailsWithOneLineAndItsReason) {
  for (const char* args : {"list \"$1\"", "dxf \"$1\" -o -", "export \"$1\" -o -", "--help",
                           "--version", "render --help", "help", "help drag"}) {
    SCOPED_TRACE(args);
    const RunResult r = shell(args, "> /dev/full");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(vqtest::lineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("vqnote: cannot write to standard output: No space left on device"),
              std::string::npos)
        << r.err;
  }
}

// "-" as FILE reads the drawing (the project's own or DXF) from standard input; an edit of it
// must be saved elsewhere, and the notes of import may come from standard input too.
TEST(Conventions, StandardInputAsTheDrawing) {
  vqtest::TempDir dir;
  const RunResult byName = vqnote({"list", demoDrawing()});
  const RunResult piped = shell("list -", "< \"$1\"");
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  const std::string head = demoDrawing() + ": ";
  ASSERT_EQ(byName.out.rfind(head, 0), 0u) << byName.out;
  EXPECT_EQ(piped.out, "-: " + byName.out.substr(head.size()));

  const RunResult dxf = shell("dxf \"$1\" -o - -q | \"$0\" list -", "");
  EXPECT_EQ(dxf.exitCode, 0) << dxf.err;
  EXPECT_NE(dxf.out.find("-: 15 notes"), std::string::npos) << dxf.out;

  const RunResult inPlace = shell("add line - --start 0,0 --end 1,1", "< \"$1\"");
  EXPECT_EQ(inPlace.exitCode, 2) << inPlace.err;
  EXPECT_NE(inPlace.err.find("give -o OUT"), std::string::npos) << inPlace.err;
  // An edit never writes "-" as a file named "-".
  for (const char* edit : {"add line \"$1\" --start 0,0 --end 1,1 -o -",
                           "drag \"$1\" --note line-1 --grip 0 --by 1,1 -o -"}) {
    const RunResult toStdout = shell(edit, "");
    EXPECT_EQ(toStdout.exitCode, 2) << edit << ": " << toStdout.err;
    EXPECT_NE(toStdout.err.find("give -o OUT, not standard output"), std::string::npos)
        << toStdout.err;
  }
  EXPECT_FALSE(std::filesystem::exists("-"));
  const std::string out = dir.file("added.vqd");
  const RunResult added = shell("add line - --start 0,0 --end 1,1 -o '" + out + "'", "< \"$1\"");
  EXPECT_EQ(added.exitCode, 0) << added.err;
  EXPECT_NE(vqnote({"list", out}).out.find("16 notes"), std::string::npos);

  const std::string imported = dir.file("imported.vqd");
  ASSERT_EQ(vqnote({"new", dir.file("empty.vqd")}).exitCode, 0);
  const RunResult import = shell("export \"$1\" -o - -q | \"$0\" import '" + dir.file("empty.vqd") +
                                     "' - -o '" + imported + "'",
                                 "");
  EXPECT_EQ(import.exitCode, 0) << import.err;
  EXPECT_NE(vqnote({"list", imported}).out.find("15 notes"), std::string::npos);

  const RunResult nothing = shell("list -", "< /dev/null");
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_NE(nothing.err.find("cannot open standard input"), std::string::npos) << nothing.err;
}

// Completion offers values: the module's note kinds for add, the formats for --format, and the
// note ids of the drawing on the line for --note.
TEST(Conventions, CompletionOffersKindsFormatsAndNoteIds) {
  vqtest::TempDir dir;
  const RunResult bash = vqnote({"--bash-completion"});
  ASSERT_EQ(bash.exitCode, 0);
  vqtest::writeFile(dir.file("vqnote.bash"), bash.out);
  // complete LINE...: what completion offers for the last word.
  const std::string script =
      "source \"$1\"\n"
      "complete_words() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _vqnote;\n"
      "  echo \"${COMPREPLY[*]}\"; }\n"
      "complete_words \"$0\" add ''\n"
      "complete_words \"$0\" add cl\n"
      "complete_words \"$0\" render x --format ''\n"
      "complete_words \"$0\" erase \"$2\" --note arrow\n";
  const RunResult r = vqtest::runProgram(
      "/bin/bash", {"-c", script, VQNOTE_EXE, dir.file("vqnote.bash"), demoDrawing()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "line arrow rect ellipse freehand cloud text leader picture voice\n"
            "cloud\n"
            "svg png pdf\n"
            "arrow-door arrow-partition\n");
}

TEST(Conventions, ManPageAndCompletionNameEveryCommandAndOption) {
  const RunResult man = vqnote({"--man"});
  const RunResult bash = vqnote({"--bash-completion"});
  ASSERT_EQ(man.exitCode, 0);
  ASSERT_EQ(bash.exitCode, 0);
  EXPECT_EQ(man.out.rfind(".TH VQNOTE 1", 0), 0u);
  for (const char* cmd : {"demo", "render", "list", "dxf", "drag", "help"}) {
    EXPECT_NE(man.out.find(std::string(".SS \"") + cmd + "\""), std::string::npos) << cmd;
    EXPECT_NE(bash.out.find(std::string("    ") + cmd + ")"), std::string::npos) << cmd;
  }
  EXPECT_NE(man.out.find("\\-\\-ucs\\-angle"), std::string::npos);
  EXPECT_NE(bash.out.find("--ucs-angle"), std::string::npos);
  EXPECT_NE(bash.out.find("complete -o filenames -F _vqnote vqnote"), std::string::npos);
}

}  // namespace

namespace {

// Commands that only read take several drawings: each is handled, a missing one is reported
// and makes the exit code 1 without stopping the others.
TEST(Conventions, SeveralDrawingsForTheReadingCommands) {
  vqtest::TempDir dir;
  const std::string demo = vqtest::readFile(demoDrawing());
  vqtest::writeFile(dir.file("a.vqd"), demo);
  vqtest::writeFile(dir.file("b.vqd"), demo);
  const RunResult list =
      vqnote({"list", dir.file("a.vqd"), dir.file("missing.vqd"), dir.file("b.vqd")});
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_NE(list.out.find(dir.file("a.vqd") + ":"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(dir.file("b.vqd") + ":"), std::string::npos) << list.out;
  EXPECT_EQ(vqtest::lineCount(list.err), 1) << list.err;
  EXPECT_NE(list.err.find("missing.vqd"), std::string::npos) << list.err;

  const RunResult render = vqnote({"render", dir.file("a.vqd"), dir.file("b.vqd"), "-o",
                                   dir.file("pictures/"), "--format", "png", "-q"});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  EXPECT_EQ(vqtest::readFile(dir.file("pictures/a.png")).substr(1, 3), "PNG");
  EXPECT_EQ(vqtest::readFile(dir.file("pictures/a.png")),
            vqtest::readFile(dir.file("pictures/b.png")));
  // Not a folder, and two drawings of one name, are bad usage before anything is drawn.
  EXPECT_EQ(
      vqnote({"render", dir.file("a.vqd"), dir.file("b.vqd"), "-o", dir.file("x.svg")}).exitCode,
      2);
  EXPECT_EQ(
      vqnote({"render", dir.file("a.vqd"), dir.file("a.vqd"), "-o", dir.file("pictures")}).exitCode,
      2);
}

}  // namespace

namespace {

// An edit saved back into the drawing keeps the drawing as it was in FILE.bak, unless told not
// to; an edit saved elsewhere leaves the input alone and makes no backup.
TEST(Conventions, InPlaceEditsKeepABackup) {
  vqtest::TempDir dir;
  const std::string before = vqtest::readFile(demoDrawing());
  const std::vector<std::string> drag = {"--note", "line-window", "--grip", "3", "--by", "5,5"};
  auto run = [&](const std::string& file, std::vector<std::string> extra) {
    std::vector<std::string> args = {"drag", file};
    args.insert(args.end(), drag.begin(), drag.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return vqnote(args);
  };
  vqtest::writeFile(dir.file("a.vqd"), before);
  ASSERT_EQ(run(dir.file("a.vqd"), {}).exitCode, 0);
  EXPECT_EQ(vqtest::readFile(dir.file("a.vqd.bak")), before);
  EXPECT_NE(vqtest::readFile(dir.file("a.vqd")), before);

  vqtest::writeFile(dir.file("b.vqd"), before);
  ASSERT_EQ(run(dir.file("b.vqd"), {"--no-backup"}).exitCode, 0);
  EXPECT_FALSE(vqtest::fileExists(dir.file("b.vqd.bak")));

  vqtest::writeFile(dir.file("c.vqd"), before);
  ASSERT_EQ(run(dir.file("c.vqd"), {"-o", dir.file("d.vqd")}).exitCode, 0);
  EXPECT_FALSE(vqtest::fileExists(dir.file("c.vqd.bak")));
  EXPECT_EQ(vqtest::readFile(dir.file("c.vqd")), before);
}

}  // namespace
