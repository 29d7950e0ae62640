// --sync: every command that writes files takes it (as a global option too), its help names it,
// and only with it do the files written reach the disk through fsync, the file before it
// replaces the old one and the folder after. The system calls are watched with strace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;

struct WriterCase {
  const char* name;
  // The command line, given the test's folder (a copy of the demo drawing is "demo.vqd").
  std::function<std::vector<std::string>(const vqtest::TempDir&)> args;
  // A file the command writes there.
  const char* output;
};

void PrintTo(const WriterCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::string> withSync(std::vector<std::string> args, bool sync, bool global) {
  if (!sync) return args;
  if (global)
    args.insert(args.begin(), "--sync");
  else
    args.push_back("--sync");
  return args;
}

// The sync calls a run of vqnote made, one line each, as strace writes them.
struct Traced {
  RunResult run;
  std::vector<std::string> syncCalls;
};

Traced traced(const vqtest::TempDir& dir, const std::vector<std::string>& args) {
  const std::string log = dir.file("strace.log");
  // The leak checker of a sanitizer build cannot run under a tracer: it is left out there.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions =
      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
  std::vector<std::string> all = {"-f",      "-qq",       "-e", "trace=fsync,fdatasync,syncfs,sync",
                                  "-E",      asanOptions, "-o", log,
                                  VQNOTE_EXE};
  all.insert(all.end(), args.begin(), args.end());
  Traced t;
  t.run = vqtest::runProgram(VQ_STRACE, all);
  std::istringstream lines(vqtest::readFile(log));
  for (std::string line; std::getline(lines, line);)
    if (line.find("sync") != std::string::npos) t.syncCalls.push_back(line);
  return t;
}

class SyncTest : public ::testing::TestWithParam<WriterCase> {
 protected:
  void SetUp() override {
    ASSERT_STRNE(VQ_STRACE, "") << "strace is needed (scripts/setup.sh installs it)";
    vqtest::writeFile(dir.file("demo.vqd"),
                      vqtest::readFile(vqtest::sharedDemoDir() + "/demo.vqd"));
  }
  vqtest::TempDir dir;
};

TEST_P(SyncTest, TheHelpOffersIt) {
  const WriterCase& c = GetParam();
  const std::vector<std::string> args = c.args(dir);
  const RunResult help = vqtest::vqnote({"help", args[0]});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  EXPECT_NE(help.out.find("--sync"), std::string::npos) << help.out;
}

TEST_P(SyncTest, FilesReachTheDiskOnlyWhenAsked) {
  const WriterCase& c = GetParam();
  const std::string out = dir.file(c.output);
  const std::string before = vqtest::fileExists(out) ? vqtest::readFile(out) : std::string();

  const Traced plain = traced(dir, c.args(dir));
  ASSERT_EQ(plain.run.exitCode, 0) << plain.run.err;
  ASSERT_TRUE(vqtest::fileExists(out));
  EXPECT_NE(vqtest::readFile(out), before) << "the command wrote nothing";
  EXPECT_TRUE(plain.syncCalls.empty()) << plain.syncCalls.front();

  for (const bool global : {false, true}) {
    SCOPED_TRACE(global ? "--sync before the command" : "--sync after the command");
    const Traced synced = traced(dir, withSync(c.args(dir), true, global));
    ASSERT_EQ(synced.run.exitCode, 0) << synced.run.err;
    // The file and its folder, at least, for every file written.
    EXPECT_GE(synced.syncCalls.size(), 2u);
    for (const std::string& call : synced.syncCalls)
      EXPECT_NE(call.find("fsync("), std::string::npos) << call;
  }
}

const WriterCase kWriters[] = {
    {"demo",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{"demo", "--out", d.file("demo-out")};
     },
     "demo-out/demo.vqd"},
    {"render",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{"render", d.file("demo.vqd"), "-o", d.file("d.svg")};
     },
     "d.svg"},
    {"dxf",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{"dxf", d.file("demo.vqd"), "-o", d.file("d.dxf")};
     },
     "d.dxf"},
    {"drag",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{
           "drag", d.file("demo.vqd"),   "--note", "line-window", "--grip", "0", "--by", "5,5",
           "-o",   d.file("dragged.vqd")};
     },
     "dragged.vqd"},
    {"new",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{"new", d.file("new.vqd")};
     },
     "new.vqd"},
    {"add",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{
           "add",   "line", d.file("demo.vqd"), "--start", "0,0", "--end", "9,9", "--id",
           "added", "-o",   d.file("added.vqd")};
     },
     "added.vqd"},
    {"erase",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{"erase", d.file("demo.vqd"),  "--note", "line-window",
                                       "-o",    d.file("erased.vqd")};
     },
     "erased.vqd"},
    {"set",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{"set",         d.file("demo.vqd"), "--note",
                                       "line-window", "--color",          "2",
                                       "-o",          d.file("set.vqd")};
     },
     "set.vqd"},
    {"set_in_place_with_backup",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{"set",         d.file("demo.vqd"), "--note",
                                       "line-window", "--color",          "3"};
     },
     "demo.vqd.bak"},
    {"export",
     [](const vqtest::TempDir& d) {
       return std::vector<std::string>{"export", d.file("demo.vqd"), "-o", d.file("notes.json")};
     },
     "notes.json"},
    {"import",
     [](const vqtest::TempDir& d) {
       vqtest::writeFile(d.file("one.json"),
                         vqtest::vqnote({"export", d.file("demo.vqd"), "-o", "-"}).out);
       // Into an empty drawing: the demo's own ids are taken in the demo.
       vqtest::vqnote({"new", d.file("empty.vqd")});
       return std::vector<std::string>{"import", d.file("empty.vqd"), d.file("one.json"), "-o",
                                       d.file("imported.vqd")};
     },
     "imported.vqd"},
};

INSTANTIATE_TEST_SUITE_P(Writers, SyncTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<WriterCase>& info) {
                           return std::string(info.param.name);
                         });

// serve writes only when the page saves; its command line takes --sync like the others: a
// missing drawing is a failure of the command (1), not of the command line (2).
TEST(Sync, ServeTakesIt) {
  vqtest::TempDir dir;
  const RunResult r = vqtest::vqnote({"serve", dir.file("missing.vqd"), "--sync"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err.find("--sync"), std::string::npos) << r.err;
  EXPECT_NE(vqtest::vqnote({"help", "serve"}).out.find("--sync"), std::string::npos);
}

// Commands that write no file do not offer it.
TEST(Sync, ReadingCommandsRefuseIt) {
  vqtest::TempDir dir;
  const RunResult r = vqtest::vqnote({"list", vqtest::sharedDemoDir() + "/demo.vqd", "--sync"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("--sync"), std::string::npos) << r.err;
}

}  // namespace
