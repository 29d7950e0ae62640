// Running vqnote from the tests.
#include "vqnote_runner.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../viewer/markup/VqMarkup.h"
#include "OdString.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "RxObject.h"
#include "VqHost.h"

// Starts vqnote and the helper script as child processes, catches their exit code and output, and
// turns what they produce into values that tests can compare. The render, drag and shared demo
// helpers go through vqnote(), and readSvg() runs a script; both rest on runProgram(). The two
// catalogue functions instead load the module into the test process itself. Those catalogues and
// the demo folder are built on first use and kept in function statics, so later tests in the same
// process reuse them.
extern char** environ;

namespace fs = std::filesystem;

namespace vqtest {

namespace {

// An empty TMPDIR counts as unset; otherwise the template path would start at the root folder.
std::string tempBase() {
  const char* t = std::getenv("TMPDIR");
  return (t && *t) ? t : "/tmp";
}

std::vector<double> numbersIn(const std::string& text) {
  std::vector<double> v;
  std::string cur;
  // The added space ends a number that stands last in the text: "1 0 -2.5" gives 1, 0 and -2.5.
  for (char c : text + " ") {
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E') {
      cur += c;
    } else if (!cur.empty()) {
      v.push_back(std::strtod(cur.c_str(), nullptr));
      cur.clear();
    }
  }
  return v;
}

// A lone "-" stands for an empty list. It needs its own test because numbersIn would take the sign
// for a number and return one 0.
std::vector<double> widthList(const std::string& text) {
  if (text == "-") return {};
  return numbersIn(text);
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv) {
  RunResult result;
  // Output goes to files here rather than pipes, so a child that prints a lot cannot block on a
  // full pipe while the parent waits. The folder goes when the function returns, after both files
  // have been read.
  TempDir dir;
  const std::string outPath = dir.file("stdout"), errPath = dir.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its input gets end of file at once instead of waiting on the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // These are borrowed pointers into environ and extraEnv; both outlive the spawn call, which is
  // all that is needed.
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const std::string& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // exitCode keeps its initial -1 here, so a program that cannot start also fails a check for 0.
  if (rc != 0) {
    result.err = "cannot start " + program;
    return result;
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so that case waits again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

RunResult vqnote(const std::vector<std::string>& args) {
  return runProgram(VQNOTE_EXE, args);
}

// A file that cannot be opened reads as an empty string; callers that must tell the two apart use
// fileExists.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) {
  // The error_code overload reports a failed lookup as false instead of throwing.
  std::error_code ec;
  return fs::exists(path, ec);
}

int lineCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  // "a\nb" has one newline and an unfinished last line, so 2; "a\n" gives 1 and an empty text 0.
  if (!text.empty() && text.back() != '\n') ++n;
  return n;
}

TempDir::TempDir() {
  std::string tmpl = tempBase() + "/vqnote-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) m_path = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The path is empty when no folder could be made, and then there is nothing to remove. Errors go
  // to ec because a destructor must not throw.
  if (!m_path.empty()) fs::remove_all(m_path, ec);
}

// The pointer leads into notes: it is valid only while the summary lives and the vector does not
// grow. Null when no note has the id.
const SvgNote* SvgSummary::note(const std::string& id) const {
  for (const SvgNote& n : notes)
    if (n.id == id) return &n;
  return nullptr;
}

int SvgSummary::notesOfClass(const std::string& cssClass) const {
  int k = 0;
  for (const SvgNote& n : notes) k += n.cssClass == cssClass;
  return k;
}

// Each output line is a record whose first word is its kind. The tooltip, data and labels records
// look their note up by id among those already read, so they take effect only after its note
// record.
SvgSummary readSvg(const std::string& path) {
  SvgSummary s;
  const RunResult r =
      runProgram(VQ_PYTHON3, {std::string(VIEWER_TEST_DATA) + "/svg_summary.py", path});
  if (r.exitCode != 0) {
    s.parseError = r.err;
    return s;
  }
  s.parsed = true;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "svg") {
      in >> s.width >> s.height;
    } else if (kind == "world") {
      std::string rest;
      std::getline(in, rest);
      s.world = numbersIn(rest);
    } else if (kind == "drawing") {
      std::string w;
      in >> w;
      s.drawingStrokeWidths = widthList(w);
    } else if (kind == "note") {
      SvgNote n;
      std::string w;
      in >> n.id >> n.shapes >> n.gripGlyphs >> w;
      n.strokeWidths = widthList(w);
      // The class is the rest of the line, so it may hold spaces or be empty; only the separating
      // blank is cut off.
      std::getline(in, n.cssClass);
      if (!n.cssClass.empty() && n.cssClass[0] == ' ') n.cssClass.erase(0, 1);
      s.notes.push_back(n);
    } else if (kind == "tooltip") {
      std::string id, hex;
      in >> id >> hex;
      for (SvgNote& n : s.notes) {
        if (n.id != id) continue;
        n.hasTooltip = true;
        // Two hex digits make one byte, so "4869" becomes "Hi"; the coding keeps blanks and
        // newlines from breaking the record. "-" means an empty text, yet hasTooltip is still set.
        for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
          n.tooltip += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      }
    } else if (kind == "data") {
      std::string id, hex[3];
      in >> id >> hex[0] >> hex[1] >> hex[2];
      std::string text[3];
      for (int k = 0; k < 3; ++k)
        for (size_t i = 0; hex[k] != "-" && i + 1 < hex[k].size(); i += 2)
          text[k] += static_cast<char>(std::stoi(hex[k].substr(i, 2), nullptr, 16));
      for (SvgNote& n : s.notes) {
        if (n.id != id) continue;
        n.dataId = text[0];
        n.dataClass = text[1];
        n.dataHandle = text[2];
      }
    } else if (kind == "labels") {
      std::string id, label;
      in >> id;
      for (SvgNote& n : s.notes)
        if (n.id == id)
          while (in >> label) n.gripLabels.push_back(label);
    } else if (kind == "ucs") {
      std::string rest;
      std::getline(in, rest);
      const std::vector<double> p = numbersIn(rest);
      // The four numbers are two points, x before y: 0 0 10 10 gives atan2(10, 10), that is 45
      // degrees. With fewer numbers the angle stays 0.
      if (p.size() >= 4)
        s.ucsAxisAngleDeg = std::atan2(p[3] - p[1], p[2] - p[0]) * 180.0 / 3.14159265358979323846;
    }
  }
  return s;
}

std::vector<std::string> registeredNoteClasses() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> result;
    odrxInitialize();
    odrxDynamicLinker()->loadModule(OdString(VQNOTE_MODULE_PATH));
    OdRxClass* pBase = odrxFindClass(OD_T("VQNoteBase"));
    // Without the base class the loop does not run and the list stays empty. The names are copied
    // into std::string, so they remain usable once the module is unloaded.
    for (int i = 0; pBase && i < odrxNumClasses(); ++i) {
      OdRxClass* pClass = odrxClassAt(i);
      if (pClass && pClass != pBase && pClass->isDerivedFrom(pBase))
        result.push_back(pClass->name().toUtf8());
    }
    odrxDynamicLinker()->unloadModule(OdString(VQNOTE_MODULE_PATH));
    return result;
  }();
  return names;
}

const std::vector<DemoNoteRow>& demoNoteTable() {
  static std::vector<DemoNoteRow> rows = [] {
    std::vector<DemoNoteRow> result;
    odrxInitialize();
    vqHostReset();
    OdDbDatabasePtr pDb = vqHostNewDatabase();
    odrxDynamicLinker()->loadModule(OdString(VQNOTE_MODULE_PATH));
    void* handle = dlopen(VQMARKUP_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle) {
      auto instance = reinterpret_cast<VqMarkupInstanceFn>(dlsym(handle, VQMARKUP_INSTANCE_SYMBOL));
      EXPECT_NE(instance, nullptr);
      if (instance) {
        // The rows hold their own strings, since the database and both libraries are gone by the
        // time a test reads them.
        for (const VqDemoNote& n : instance()->addDemoNotes(pDb.get(), VqDemoPlan()))
          result.push_back(DemoNoteRow{n.className.toUtf8(), n.noteId.toUtf8()});
      }
    }
    // The notes go before their classes do.
    pDb.release();
    vqHostReset();
    if (handle) dlclose(handle);
    odrxDynamicLinker()->unloadModule(OdString(VQNOTE_MODULE_PATH));
    EXPECT_FALSE(result.empty()) << "the demo table made no notes";
    return result;
  }();
  return rows;
}

size_t demoNotesOfClass(const std::string& className) {
  size_t n = 0;
  for (const DemoNoteRow& row : demoNoteTable()) n += row.className == className;
  return n;
}

// The folder lasts until the program exits. The demo command runs once even if it fails, and that
// failure is reported in the test that called first.
const std::string& sharedDemoDir() {
  static TempDir dir;
  static bool made = [] {
    const RunResult r = vqnote({"demo", "--out", dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0;
  }();
  (void)made;
  return dir.path();
}

std::string copyOfTheDemo(const TempDir& dir) {
  const std::string file = dir.file("demo-copy.vqd");
  writeFile(file, readFile(sharedDemoDir() + "/demo.vqd"));
  return file;
}

std::string renderToSvg(const std::string& drawing, const TempDir& dir, const std::string& name,
                        const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"render", drawing, "-o", dir.file(name)};
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult r = vqnote(args);
  // EXPECT, because gtest's ASSERT macros return without a value and cannot be used here. The
  // function therefore carries on after a failure, and callers check HasFailure() themselves.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return readFile(dir.file(name));
}

DemoDrag dragInACopyOfTheDemo(const TempDir& dir, const std::string& note, const std::string& grip,
                              const std::string& by, const std::string& how) {
  DemoDrag drag;
  drag.file = copyOfTheDemo(dir);
  drag.before = renderToSvg(drag.file, dir, "before.svg");
  // No -o is given, so the drag is saved into the copy itself and the second render of the same
  // path shows its result.
  const RunResult r = vqnote({"drag", drag.file, "--note", note, "--grip", grip, "--by", by});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(how), std::string::npos) << r.err;
  drag.after = renderToSvg(drag.file, dir, "after.svg");
  return drag;
}

DemoAtTwoZooms renderTheDemoAtZooms1And2(const TempDir& dir) {
  const std::string demo = sharedDemoDir() + "/demo.vqd";
  // Separate file names keep the second render from overwriting the first.
  return {renderToSvg(demo, dir, "z1.svg"), renderToSvg(demo, dir, "z2.svg", {"--zoom", "2"})};
}

}  // namespace vqtest
