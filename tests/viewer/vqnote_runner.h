// Running vqnote as a program from the tests, and reading what it writes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vqtest {

struct RunResult {
  int exitCode = -1;  // -1 when the program did not exit normally (a crash)
  std::string out;
  std::string err;
};

// Runs the program with the arguments (no shell in between) and waits for it; extraEnv holds
// NAME=VALUE entries added to the environment.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv = {});
// Runs vqnote.
RunResult vqnote(const std::vector<std::string>& args);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// Number of lines of a text (a last line without a newline counts).
int lineCount(const std::string& text);

// A directory of its own for a test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// What an SVG of vqnote holds, read with Python's XML parser (data/svg_summary.py).
struct SvgNote {
  std::string id;
  std::string cssClass;
  int shapes = 0;
  int gripGlyphs = 0;
  std::vector<double> strokeWidths;
  // The group's data attributes, and the texts of its grip labels in order.
  std::string dataId, dataClass, dataHandle;
  std::vector<std::string> gripLabels;
  bool hasTooltip = false;
  std::string tooltip;  // the text of the group's <title>, UTF-8
};
struct SvgSummary {
  bool parsed = false;
  std::string parseError;
  int width = 0, height = 0;
  std::vector<double> world;  // the six numbers of the world group's transform matrix
  std::vector<double> drawingStrokeWidths;
  std::vector<SvgNote> notes;
  double ucsAxisAngleDeg = 0;  // direction of the icon's X axis on the page, y up
  const SvgNote* note(const std::string& id) const;
  int notesOfClass(const std::string& cssClass) const;
};
SvgSummary readSvg(const std::string& path);

// The note classes that the module registers (VQNoteBase's descendants), found by loading it
// through the platform's dynamic linker in this process.
std::vector<std::string> registeredNoteClasses();

// The notes the demo markup makes (class and id, in order), taken from the markup library's own
// demo table by running it into a drawing of this process: the tests expect what the table
// holds, so a new demo row needs no test changes.
struct DemoNoteRow {
  std::string className;
  std::string id;
};
const std::vector<DemoNoteRow>& demoNoteTable();
size_t demoNotesOfClass(const std::string& className);

// A demo made once for the whole test program in a directory of its own; tests copy what they
// change.
const std::string& sharedDemoDir();
// A copy of the shared demo drawing in the directory, for a test to change; its path.
std::string copyOfTheDemo(const TempDir& dir);

// Renders a drawing into an SVG file of the directory (`extra` arguments after the output) and
// returns the file's text; a test failure when vqnote fails.
std::string renderToSvg(const std::string& drawing, const TempDir& dir, const std::string& name,
                        const std::vector<std::string>& extra = {});
// A grip of a demo note dragged with `vqnote drag` in a copy of the demo in the directory: the
// copy, and its SVG renders before and after (before.svg and after.svg in the directory). A
// test failure unless the drag succeeds and says `how` it was applied.
struct DemoDrag {
  std::string file, before, after;
};
DemoDrag dragInACopyOfTheDemo(const TempDir& dir, const std::string& note, const std::string& grip,
                              const std::string& by, const std::string& how);

// The shared demo rendered into the directory at zoom 1 and at zoom 2: the two SVG texts.
struct DemoAtTwoZooms {
  std::string atZoom1, atZoom2;
};
DemoAtTwoZooms renderTheDemoAtZooms1And2(const TempDir& dir);

}  // namespace vqtest
