// The targets that run vqnote itself, in this process (its main under another name, see
// cli_main.cpp), in a folder of its own that holds the demo drawing with every note kind, an
// empty drawing, the demo's notes as JSON and its DXF. Each input starts from that folder as
// it was made; the program's output goes nowhere.
//
// json_import  the input is a notes file, imported into an empty drawing. What import takes,
//              export writes, and import reads back into an empty drawing; from there the
//              round trip (import, export) is exact, byte for byte.
// cli          the input is a command line, one argument a line (at most 24, none naming
//              another folder: no "/"). serve (which waits for requests) and --size (whose
//              pictures may be larger than the memory a run gets) are left out. The command
//              ends with 0, 1 or 2, and every drawing or DXF file it wrote opens again (what
//              it wrote under such a name that is not one, such as an SVG asked for with
//              --format, is not looked at).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "VqDxfImport.h"

// viewer/app/main.cpp's main.
int vqnoteMain(int argc, char** argv);

namespace vqfuzz {

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs vqnote with the arguments in the current folder, its output thrown away.
int run(std::vector<std::string> args) {
  args.insert(args.begin(), "vqnote");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = ::dup(1), savedErr = ::dup(2);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(devNull, 1);
  ::dup2(devNull, 2);
  ::close(devNull);
  const int rc = vqnoteMain(static_cast<int>(args.size()), argv.data());
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  return rc;
}

// The folder and the files each input starts from.
struct Folder {
  std::string path;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes

  static Folder& get() {
    static Folder folder = make();
    return folder;
  }

  static Folder make() {
    // vqnote loads the markup library and the note module for each command and unloads them
    // after it; libFuzzer keeps counting in their code. Loaded here once and never unloaded,
    // they stay where the counters point.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
    for (const char* library : {"VQNoteObject.so", "libvqmarkup.so"})
      if (!::dlopen((program / library).c_str(), RTLD_NOW | RTLD_NODELETE | RTLD_LOCAL))
        broken("setup", std::string("cannot load ") + library + ": " + ::dlerror());
    Folder f;
    char name[] = "/tmp/vqnote-fuzz-XXXXXX";
    if (!::mkdtemp(name)) broken("setup", "cannot make a folder to run vqnote in");
    f.path = name;
    static std::string s_made;
    s_made = f.path;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(s_made, ec);
    });
    const fs::path before = fs::current_path();
    fs::current_path(f.path);
    const bool made = run({"demo", "--out", "."}) == 0 && run({"new", "empty.vqd"}) == 0 &&
                      run({"export", "demo.vqd", "-o", "notes.json"}) == 0 &&
                      run({"dxf", "demo.vqd", "-o", "demo.dxf"}) == 0;
    fs::current_path(before);
    if (!made) broken("setup", "vqnote cannot make the demo drawing in " + f.path);
    for (const char* file : {"demo.vqd", "empty.vqd", "notes.json", "demo.dxf"})
      f.files.emplace_back(file, readFile(f.path + "/" + file));
    return f;
  }

  // Back to the files it was made with, and into it.
  void enter() const {
    fs::current_path(path);
    for (const fs::directory_entry& e : fs::directory_iterator(path)) fs::remove_all(e.path());
    for (const auto& file : files) writeFile(file.first, file.second);
  }

  const std::string& base(const std::string& name) const {
    static const std::string none;
    for (const auto& file : files)
      if (file.first == name) return file.second;
    return none;
  }
};

// Runs body in the folder and comes back to where the process was.
template <class Body>
void inFolder(const Body& body) {
  const fs::path before = fs::current_path();
  Folder::get().enter();
  try {
    body();
  } catch (...) {
    fs::current_path(before);
    throw;
  }
  fs::current_path(before);
}

bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int jsonImport(const std::uint8_t* data, std::size_t size) {
  inFolder([&] {
    writeFile("in.json", std::string(reinterpret_cast<const char*>(data), size));
    const int rc = run({"import", "empty.vqd", "in.json", "-o", "out.vqd"});
    if (rc != 0 && rc != 1 && rc != 2)
      broken("json_import", "import ended with " + std::to_string(rc));
    if (rc != 0) return;
    if (run({"list", "out.vqd"}) != 0) broken("json_import", "the imported drawing does not open");
    if (run({"export", "out.vqd", "-o", "a.json"}) != 0)
      broken("json_import", "the imported drawing does not export");
    if (run({"import", "empty.vqd", "a.json", "-o", "b.vqd"}) != 0)
      broken("json_import", "what export wrote does not import");
    run({"export", "b.vqd", "-o", "b.json"});
    if (run({"import", "empty.vqd", "b.json", "-o", "c.vqd"}) != 0)
      broken("json_import", "what export wrote does not import again");
    run({"export", "c.vqd", "-o", "c.json"});
    if (readFile("b.json") != readFile("c.json"))
      broken("json_import", "import and export again change the notes");
  });
  return 0;
}

int commandLine(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string arg;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      args.push_back(arg);
      arg.clear();
      if (args.size() > 24) return 0;
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (args.empty() || args[0] == "serve") return 0;
  for (const std::string& a : args) {
    if (a.find('/') != std::string::npos || a.find('\0') != std::string::npos || a.size() > 1000 ||
        a.compare(0, 6, "--size") == 0)
      return 0;
  }
  inFolder([&] {
    const int rc = run(args);
    if (rc != 0 && rc != 1 && rc != 2) broken("cli", "vqnote ended with " + std::to_string(rc));
    // Every drawing or DXF file the command left other than it was opens.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(".")) {
      const std::string name = e.path().string();
      if (!e.is_regular_file() || !(endsWith(name, ".vqd") || endsWith(name, ".dxf"))) continue;
      const std::string relative = name.substr(2);  // "./"
      const std::string bytes = readFile(name);
      if (bytes == Folder::get().base(relative)) continue;
      // A picture asked for under such a name (render --format svg -o x.vqd) is no drawing.
      const std::string& drawing = Folder::get().base("demo.vqd");
      const bool isDrawing = endsWith(name, ".vqd") ? bytes.compare(0, 8, drawing, 0, 8) == 0
                                                    : vqLooksLikeDxf(bytes.substr(0, 4096));
      if (!isDrawing) continue;
      // "./" first: a name such as "-g.vqd" (written by -o-g.vqd) is no option here.
      if (run({"list", "./" + relative}) != 0)
        broken("cli", "the file " + relative + " does not open");
    }
  });
  return 0;
}

}  // namespace vqfuzz
