// vqnote: a headless viewer for drawings with markup notes.
//
//   vqnote demo [--out DIR]
//   vqnote render FILE -o OUT.svg [--size WxH] [--zoom Z] [--center X,Y] [--ucs-angle DEG]
//                 [--grips] [--background COLOUR] [--no-ucs-icon] [--no-module]
//                 [--layers NAMES] [--hide-layers NAMES]
//                 [--paper SIZE] [--landscape] [--margin MM] [--scale 1:N] [--monochrome]
//                 [--window X0,Y0,X1,Y1]... [--dpi DPI] [--annotations only|also|none]
//   vqnote list FILE [--no-module]
//   vqnote dxf FILE -o OUT.dxf [--explode] [--version R12|...|R2018] [--size WxH] [--zoom Z]
//              [--center X,Y]
//   vqnote layers FILE [--json]
//   vqnote drag FILE --note ID --grip N --by DX,DY [-o OUT] [--zoom Z]
//   vqnote new FILE
//   vqnote add KIND FILE [options] [-o OUT]
//   vqnote erase|set|grips FILE (--note ID | --handle H) [options] [-o OUT]
//   vqnote kinds
//   vqnote export FILE -o OUT.json|OUT.xfdf
//   vqnote import FILE NOTES.json|REVIEWED.pdf|REVIEWED.xfdf [--delete] [-o OUT]
//   vqnote serve FILE [--port N]
//   vqnote help [COMMAND]
//
// FILE is the project's drawing (.vqd) or a DXF drawing of any program, or - for standard
// input; drag -o saves as DXF when OUT ends in .dxf.
// Every command takes --module PATH (the note module; by default the one beside the program)
// and --quiet (no status lines on standard error); every command that writes files takes --sync
// (each file flushed to the disk before it replaces the old one; without it no disk sync). Listings
// go to standard output, status lines and errors to standard error. Exit codes: 0 done, 1 the
// operation failed, 2 the command line cannot be used.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Cli.h"
#include "Commands.h"
#include "DbFiles.h"
#include "Edit.h"
#include "Errors.h"
#include "Files.h"
#include "Layers.h"
#include "OdError.h"
#include "Output.h"
#include "Plot.h"
#include "Serve.h"

#ifndef VQ_VERSION
#define VQ_VERSION "unknown"
#endif

namespace {

int fail(const std::string& message, int code) {
  std::fflush(stdout);  // what was printed before the error comes before it
  std::fprintf(stderr, "vqnote: %s\n", vqOneLine(message).c_str());
  // Handing the code back lets a caller print the error and leave in one return statement.
  return code;
}

// A usage error of one command, pointing to that command's own help.
int usage(const std::string& command, const std::string& message) {
  // For "render" the line reads "render: MESSAGE (see vqnote render --help)". An empty command
  // gives "MESSAGE (see vqnote --help)", for errors that belong to no command.
  const std::string where = command.empty() ? std::string() : command + ": ";
  return fail(
      where + message + " (see vqnote " + (command.empty() ? "" : command + " ") + "--help)",
      kExitUsage);
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

std::vector<std::string> commandNames(const CLI::App& app) {
  std::vector<std::string> names;
  // The filter accepts every command. Called without an argument, get_subcommands would return
  // only those already parsed, and this runs before the parse.
  for (const CLI::App* cmd : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(cmd->get_name());
  return names;
}

// Runs a command on every file in turn; a file that fails is reported and the others still
// run. The result is the worst exit code.
template <class Fn>
int eachFile(const std::vector<std::string>& files, Fn run) {
  // The highest code wins: results of 0, 1 and 0 give 1. The callback receives the index, not the
  // name, so that it can also look up the output belonging to the file.
  int worst = kExitOk;
  for (size_t i = 0; i < files.size(); ++i) {
    try {
      worst = std::max(worst, run(i));
    } catch (const VqUsageError&) {
      // A command line that cannot be used is wrong for the files still to come as well, so it
      // ends the loop.
      throw;
    } catch (const VqCommandError& e) {
      // With one file the error goes up to run in main, which prints it and returns its code, just
      // as for commands that take a single drawing.
      if (files.size() == 1) throw;
      std::fprintf(stderr, "vqnote: %s\n", vqOneLine(e.what()).c_str());
      worst = std::max(worst, e.exitCode());
    } catch (const OdError& e) {
      if (files.size() == 1) throw;
      // With several drawings the message starts with the file's name, to show which of them
      // failed.
      std::fprintf(stderr, "vqnote: %s: %s\n", files[i].c_str(), vqOneLine(e.what()).c_str());
      worst = std::max(worst, static_cast<int>(kExitFailed));
    }
  }
  return worst;
}

// Refuses an output that is a directory (standard output is none) and tells its format.
VqFormat checkedOutput(const std::string& out, const std::string& format,
                       const std::vector<VqFormat>& allowed, const std::string& command) {
  if (!vqIsStandardOutput(out)) vqCheckOutputIsNoDirectory(out);
  return vqOutputFormat(out, format, allowed, command);
}

// --- pieces of options that several commands share ------------------------------------------

const char* const kLockWaitHelp =
    "Seconds to wait for another process that is changing the drawing (default 5)";

// The note a command works on: --note ID or --handle H.
struct NoteChoiceOptions {
  VqNoteChoice choice;

  void define(CLI::App& cmd, const char* handleHelp = "The handle of the note, as list shows it") {
    CLI::Option* byId = cmd.add_option("--note", choice.id, "The id of the note")->type_name("ID");
    cmd.add_option("--handle", choice.handle, handleHelp)->type_name("H")->excludes(byId);
  }

  // The choice as given; a handle is checked and written as listings write it (upper case,
  // no leading zeros). Neither option given is bad usage.
  VqNoteChoice given(const CLI::App& cmd) {
    if (cmd.count("--handle") > 0) {
      vqCheckHandle(choice.handle);
      choice.byHandle = true;
      std::transform(choice.handle.begin(), choice.handle.end(), choice.handle.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      const size_t nonZero = choice.handle.find_first_not_of('0');
      choice.handle = nonZero == std::string::npos ? "0" : choice.handle.substr(nonZero);
    } else if (cmd.count("--note") == 0) {
      throw VqUsageError("choose the note with --note ID or --handle H");
    }
    return choice;
  }
};

// Where an edit saves: -o, --lock-wait and --no-backup.
struct EditSaveOptions {
  std::string out, lockWait;
  bool noBackup = false;

  void defineOut(CLI::App& cmd) {
    cmd.add_option("-o,--out", out, "Save to this file instead of back to FILE")->type_name("OUT");
  }
  void defineLockWait(CLI::App& cmd) {
    cmd.add_option("--lock-wait", lockWait, kLockWaitHelp)->type_name("SECONDS");
    cmd.add_flag("--no-backup", noBackup,
                 "Saving back to FILE: do not keep the drawing as it was in FILE.bak");
  }
  VqEditSave save() const {
    VqEditSave s;
    s.out = out;
    s.lockWaitMs = vqParseLockWait(lockWait);
    s.backup = !noBackup;
    return s;
  }
};

// The common values of add and set: id, colours, fill, weight, text size (and text).
struct NoteValueOptions {
  VqNoteValues values;

  void define(CLI::App& cmd, bool withText) {
    cmd.add_option("--id", values.id, "The note's id")->type_name("ID");
    cmd.add_option("--color", values.color, "Colour index (1-255; 256 by layer)")->type_name("N");
    cmd.add_option("--text-color", values.textColor, "Colour index of the note's text")
        ->type_name("N");
    cmd.add_option("--fill", values.fill, "Background fill on or off")->type_name("on|off");
    cmd.add_option("--fill-color", values.fillColor,
                   "Colour index of the background fill (turns the fill on)")
        ->type_name("N");
    cmd.add_option("--weight", values.weight, "Line weight in screen pixels")->type_name("PX");
    cmd.add_option("--text-size", values.textSize, "Text height in drawing units")
        ->type_name("SIZE");
    if (withText)
      cmd.add_option("--text", values.text, "The text (text and leader); \\n starts a new line")
          ->type_name("TEXT");
  }
  const VqNoteValues& given(const CLI::App& cmd) {
    values.hasId = cmd.count("--id") > 0;
    return values;
  }
};

void requiredFile(CLI::App& cmd, std::string& file, const char* help) {
  cmd.add_option("FILE", file, help)->type_name("FILE")->required();
}

// --- the commands ----------------------------------------------------------------------------

// What every command shares: the note module to load.
struct Common {
  VqModuleChoice module;
};

// One subcommand: its options on its own parser, and what it does once they are parsed. run
// throws VqCommandError, VqUsageError or OdError on failure.
class Command {
 public:
  virtual ~Command() = default;
  virtual void define(CLI::App& cmd) = 0;
  virtual int run(const CLI::App& cmd, const Common& common) = 0;
};

class DemoCommand : public Command {
  std::string m_outDir = "out";

 public:
  void define(CLI::App& cmd) override {
    cmd.add_option("--out", m_outDir, "Directory for demo.vqd and the SVG renders")
        ->type_name("DIR")
        ->capture_default_str();
  }
  int run(const CLI::App&, const Common& common) override {
    return vqDemo(m_outDir, common.module);
  }
};

class RenderCommand : public Command {
  std::vector<std::string> m_files;
  std::string m_out, m_format, m_size, m_zoom, m_center, m_ucsAngle, m_background, m_layers,
      m_hideLayers;
  bool m_grips = false, m_noUcsIcon = false;
  // Paper output (PDF, PNG on paper).
  std::string m_paper, m_margin, m_scale, m_dpi, m_annotations;
  std::vector<std::string> m_windows;
  bool m_landscape = false, m_monochrome = false;

  void plotOptions(VqRenderOptions& o) const {
    if (!m_paper.empty()) {
      vqParsePaper(m_paper, o.paperWidthMm, o.paperHeightMm);
      o.hasPaper = true;
    }
    o.landscape = m_landscape;
    if (!m_margin.empty()) {
      o.marginMm = vqParseNumber(m_margin, "--margin", 1000);
      if (o.marginMm < 0) throw VqUsageError("--margin must not be negative");
    }
    if (!m_scale.empty()) o.scale = vqParseScale(m_scale);
    if (!m_dpi.empty()) {
      o.dpi = vqParseNumber(m_dpi, "--dpi", 2400);
      if (o.dpi < 10) throw VqUsageError("--dpi must be between 10 and 2400");
    }
    for (const std::string& w : m_windows) o.windows.push_back(vqParseWindow(w));
    o.monochrome = m_monochrome;
    if (m_annotations == "only")
      o.annotations = VqRenderOptions::Annotations::kOnly;
    else if (m_annotations == "none")
      o.annotations = VqRenderOptions::Annotations::kNone;
    else if (!m_annotations.empty() && m_annotations != "also")
      throw VqUsageError("--annotations must be only, also or none, not \"" + m_annotations + "\"");
  }
  static void definePlot(CLI::App& cmd, RenderCommand& c) {
    cmd.add_option("--paper", c.m_paper,
                   "Paper size: A0, A1, A2, A3, A4, letter or WxHmm (PDF default A4; a PNG on "
                   "paper gets its pixels from --dpi)")
        ->type_name("SIZE");
    cmd.add_flag("--landscape", c.m_landscape, "Turn the paper to landscape");
    cmd.add_option("--margin", c.m_margin, "Margin on every side of the paper in mm (default 10)")
        ->type_name("MM");
    cmd.add_option("--scale", c.m_scale,
                   "Plot scale 1:N (one drawing unit is 1/N mm on paper) or fit (default)")
        ->type_name("1:N");
    cmd.add_flag("--monochrome", c.m_monochrome, "Lines and text in black, areas in grey");
    cmd.add_option("--window", c.m_windows,
                   "World window x0,y0,x1,y1 to plot; repeat it for one PDF page each")
        ->type_name("X0,Y0,X1,Y1");
    cmd.add_option("--dpi", c.m_dpi, "Pixels per inch of a PNG on paper and of line weights (96)")
        ->type_name("DPI");
    cmd.add_option("--annotations", c.m_annotations,
                   "PDF notes as annotations and page ink (also, default), annotations only, or "
                   "ink only (none)")
        ->type_name("only|also|none");
  }

  VqRenderOptions options() const {
    VqRenderOptions o;
    if (!m_size.empty()) vqParseSize(m_size, o.widthPx, o.heightPx);
    if (!m_zoom.empty()) o.zoom = vqParseZoom(m_zoom);
    if (!m_center.empty()) {
      vqParsePair(m_center, "--center", o.centre.x, o.centre.y);
      o.hasCentre = true;
    }
    if (!m_ucsAngle.empty()) {
      o.ucsAngleDeg = vqParseNumber(m_ucsAngle, "--ucs-angle");
      o.hasUcsAngle = true;
    }
    o.grips = m_grips;
    if (!m_background.empty()) o.background = vqParseColour(m_background);
    o.ucsIcon = !m_noUcsIcon;
    if (!m_layers.empty()) o.layers = vqParseLayerList(m_layers, "--layers");
    if (!m_hideLayers.empty()) o.hiddenLayers = vqParseLayerList(m_hideLayers, "--hide-layers");
    plotOptions(o);
    return o;
  }

 public:
  void define(CLI::App& cmd) override {
    cmd.add_option(
           "FILE", m_files,
           "The drawing (.vqd, or .dxf of any program; - for standard input); with several, OUT is "
           "a folder that gets one picture each")
        ->type_name("FILE")
        ->required();
    cmd.add_option("-o,--out", m_out,
                   "The picture to write: .svg, .png or .pdf, or - for standard output")
        ->type_name("OUT")
        ->required();
    cmd.add_option("--format", m_format, "svg, png or pdf (default: from OUT's extension)")
        ->type_name("FORMAT");
    cmd.add_option("--size", m_size, "Picture size in pixels, WIDTHxHEIGHT (default 800x600)")
        ->type_name("WxH");
    cmd.add_option("--zoom", m_zoom, "Magnification of the view that fits the drawing (default 1)")
        ->type_name("Z");
    cmd.add_option("--center", m_center,
                   "World point X,Y at the middle (default: middle of the extents)")
        ->type_name("X,Y");
    cmd.add_option("--ucs-angle", m_ucsAngle,
                   "Render in a user coordinate system turned by DEG degrees")
        ->type_name("DEG");
    cmd.add_flag("--grips", m_grips, "Select every note and draw its grips");
    cmd.add_option("--background", m_background,
                   "Background colour: white (default), black, #RRGGBB or R,G,B")
        ->type_name("COLOUR");
    cmd.add_flag("--no-ucs-icon", m_noUcsIcon, "Leave out the icon of the user coordinate system");
    cmd.add_option("--layers", m_layers,
                   "Show only these layers (comma list of names, as vqnote layers lists them), "
                   "even those that are off or frozen")
        ->type_name("NAMES");
    cmd.add_option("--hide-layers", m_hideLayers, "Do not show these layers (comma list of names)")
        ->type_name("NAMES");
    definePlot(cmd, *this);
  }
  int run(const CLI::App&, const Common& common) override {
    VqRenderOptions o = options();
    const std::vector<VqFormat> pictures = {VqFormat::kSvg, VqFormat::kPng, VqFormat::kPdf};
    if (m_files.size() == 1) {
      o.format = checkedOutput(m_out, m_format, pictures, "render");
      return vqRender(m_files[0], m_out, o, common.module);
    }
    // Several drawings: one picture each in the folder, named after the drawing.
    o.format = vqOutputFormat("-", m_format, pictures, "render");
    const std::vector<std::string> outs = vqOutputsInFolder(m_files, m_out, vqFormatName(o.format));
    return eachFile(m_files,
                    [&](size_t i) { return vqRender(m_files[i], outs[i], o, common.module); });
  }
};

class ListCommand : public Command {
  std::vector<std::string> m_files;
  bool m_json = false;

 public:
  void define(CLI::App& cmd) override {
    cmd.add_option(
           "FILE", m_files,
           "The drawings (.vqd, or .dxf of any program; - for standard input), listed one after "
           "the other")
        ->type_name("FILE")
        ->required();
    cmd.add_flag("--json", m_json,
                 "Print the notes as JSON (the schema of export; see the README)");
  }
  int run(const CLI::App&, const Common& common) override {
    if (m_json) return vqListJson(m_files, common.module);
    return eachFile(m_files, [&](size_t i) {
      if (i > 0) std::fputs("\n", stdout);
      return vqList(m_files[i], common.module);
    });
  }
};

class DxfCommand : public Command {
  std::string m_file, m_out, m_version, m_size, m_zoom, m_center;
  bool m_explode = false;

 public:
  void define(CLI::App& cmd) override {
    requiredFile(cmd, m_file, "The drawing (.vqd, or .dxf of any program; - for standard input)");
    cmd.add_option("-o,--out", m_out, "The DXF file to write, or - for standard output")
        ->type_name("OUT")
        ->required();
    cmd.add_flag("--explode", m_explode,
                 "Write notes as standard entities (with class and id as extended data)");
    cmd.add_option("--version", m_version,
                   "DXF version: R12, R2000, R2004, R2007 (default), R2010, R2013 or R2018; R12 "
                   "has no custom entities, so notes are written as with --explode")
        ->type_name("VERSION");
    // The view the notes' graphics are drawn for, named as render names its view.
    cmd.add_option("--size", m_size,
                   "The view the notes' graphics are drawn for: its size in pixels, WIDTHxHEIGHT "
                   "(default 800x600)")
        ->type_name("WxH");
    cmd.add_option("--zoom", m_zoom,
                   "The view the notes' graphics are drawn for: magnification of the view that "
                   "fits the drawing (default 1)")
        ->type_name("Z");
    cmd.add_option("--center", m_center,
                   "The view the notes' graphics are drawn for: world point X,Y at its middle "
                   "(default: middle of the extents)")
        ->type_name("X,Y");
  }
  int run(const CLI::App&, const Common& common) override {
    checkedOutput(m_out, std::string(), {VqFormat::kDxf}, "dxf");
    VqDxfOptions o;
    o.explode = m_explode;
    if (!m_version.empty() && !odDxfVersionFromName(OdString::fromUtf8(m_version), o.version))
      throw VqUsageError(
          "--version must be R12, R2000, R2004, R2007, R2010, R2013 or R2018, not \"" + m_version +
          "\"");
    if (!m_size.empty()) vqParseSize(m_size, o.view.widthPx, o.view.heightPx);
    if (!m_zoom.empty()) o.view.zoom = vqParseZoom(m_zoom);
    if (!m_center.empty()) {
      vqParsePair(m_center, "--center", o.view.centre.x, o.view.centre.y);
      o.view.hasCentre = true;
    }
    return vqDxf(m_file, m_out, common.module, o);
  }
};

class LayersCommand : public Command {
  std::vector<std::string> m_files;
  bool m_json = false;

 public:
  void define(CLI::App& cmd) override {
    cmd.add_option("FILE", m_files,
                   "The drawings (.vqd, or .dxf of any program; - for standard input)")
        ->type_name("FILE")
        ->required();
    cmd.add_flag("--json", m_json, "Print the layers as JSON");
  }
  int run(const CLI::App&, const Common& common) override {
    return vqLayers(m_files, m_json, common.module);
  }
};

class DragCommand : public Command {
  std::string m_file, m_noteId, m_by, m_zoom;
  NoteChoiceOptions m_choice;
  int m_grip = -1;
  EditSaveOptions m_save;

 public:
  void define(CLI::App& cmd) override {
    requiredFile(cmd, m_file, "The drawing (.vqd, or .dxf of any program; - for standard input)");
    CLI::Option* note = cmd.add_option("--note", m_noteId, "The id of the note")->type_name("ID");
    cmd.add_option("--handle", m_choice.choice.handle, "The note by its handle, as list shows it")
        ->type_name("H")
        ->excludes(note);
    cmd.add_option("--grip", m_grip,
                   "The number of the grip, as vqnote grips FILE --note ID lists them")
        ->type_name("N")
        ->required();
    cmd.footer(
        "Grip numbers: each note numbers its grips 0, 1, ... and vqnote grips lists every "
        "grip's number, role and position (render --grips labels them); vqnote kinds lists the "
        "grips of every kind. A corner grip moves its corner (on a note with text it resizes the "
        "text), a rotation grip turns the note about its middle until it points the way the drag "
        "goes, and a move grip moves the whole note.");
    cmd.add_option("--by", m_by, "The drag DX,DY in drawing units")->type_name("DX,DY")->required();
    cmd.add_option(
           "-o,--out", m_save.out,
           "Save to this file instead of back to FILE (.vqd, or DXF for a name ending in .dxf)")
        ->type_name("OUT");
    cmd.add_option("--zoom", m_zoom,
                   "Magnification of the fitted view the drag happens in (default 1)")
        ->type_name("Z");
    cmd.add_flag("--no-backup", m_save.noBackup,
                 "Save back into FILE without keeping the drawing as it was in FILE.bak");
    cmd.add_option("--lock-wait", m_save.lockWait, kLockWaitHelp)->type_name("SECONDS");
  }
  int run(const CLI::App& cmd, const Common& common) override {
    VqDragOptions o;
    o.noteId = m_noteId;
    if (cmd.count("--handle") > 0) o.handle = m_choice.given(cmd).handle;
    if (cmd.count("--handle") + cmd.count("--note") == 0)
      throw VqUsageError("choose the note with --note ID or --handle H");
    o.grip = m_grip;
    vqParsePair(m_by, "--by", o.dx, o.dy);
    if (!m_zoom.empty()) {
      o.zoom = vqParseZoom(m_zoom);
      o.hasZoom = true;
    }
    const VqEditSave save = m_save.save();
    o.out = save.out;
    o.backup = save.backup;
    o.lockWaitMs = save.lockWaitMs;
    if (!o.out.empty()) {
      vqCheckOutputIsNoDirectory(o.out);
      vqOutputFormat(o.out, std::string(), {VqFormat::kDrawing, VqFormat::kDxf}, "drag");
    }
    return vqDrag(m_file, o, common.module);
  }
};

class NewCommand : public Command {
  std::string m_file;

 public:
  void define(CLI::App& cmd) override { requiredFile(cmd, m_file, "The drawing to write (.vqd)"); }
  int run(const CLI::App&, const Common& common) override { return vqNew(m_file, common.module); }
};

class AddCommand : public Command {
  std::string m_kind, m_file;
  NoteValueOptions m_values;
  EditSaveOptions m_save;

  // An option of add for every field some kind takes; each kind checks its own.
  void defineFields(CLI::App& cmd) {
    for (const VqFieldOption& f : vqFieldOptions()) {
      std::vector<std::string>& target = m_values.values.fields[f.name];
      const std::string name = std::string("--") + f.name;
      if (!*f.typeName) {
        cmd.add_flag_callback(
            name, [&target] { target = {"true"}; }, f.help);
        continue;
      }
      // One value each time; only the options that may repeat collect several.
      cmd.add_option(name, target, f.help)
          ->type_name(f.typeName)
          ->expected(1)
          ->allow_extra_args(false)
          ->multi_option_policy(f.repeats ? CLI::MultiOptionPolicy::TakeAll
                                          : CLI::MultiOptionPolicy::Throw);
    }
  }

 public:
  void define(CLI::App& cmd) override {
    cmd.add_option("KIND", m_kind, "The kind of note, as vqnote kinds lists them")
        ->type_name("KIND")
        ->required();
    requiredFile(cmd, m_file, "The drawing (.vqd)");
    m_save.defineOut(cmd);
    m_values.define(cmd, false);
    defineFields(cmd);
    cmd.footer(
        "Points are in drawing units, angles in degrees, line weights and arrow sizes in screen "
        "pixels. Without --id the note gets KIND-N, the first number free. vqnote kinds lists "
        "the kinds the note module has, each with its options, its grips and an example.");
    m_save.defineLockWait(cmd);
  }
  int run(const CLI::App& cmd, const Common& common) override {
    VqNoteValues values = m_values.given(cmd);
    for (auto it = values.fields.begin(); it != values.fields.end();)
      it = it->second.empty() ? values.fields.erase(it) : std::next(it);
    return vqAdd(m_kind, m_file, values, m_save.save(), common.module);
  }
};

class KindsCommand : public Command {
 public:
  void define(CLI::App&) override {}
  int run(const CLI::App&, const Common& common) override { return vqKinds(common.module); }
};

class EraseCommand : public Command {
  std::string m_file;
  NoteChoiceOptions m_choice;
  EditSaveOptions m_save;

 public:
  void define(CLI::App& cmd) override {
    requiredFile(cmd, m_file, "The drawing (.vqd)");
    m_choice.define(cmd);
    m_save.defineOut(cmd);
    m_save.defineLockWait(cmd);
  }
  int run(const CLI::App& cmd, const Common& common) override {
    return vqErase(m_file, m_choice.given(cmd), m_save.save(), common.module);
  }
};

class SetCommand : public Command {
  std::string m_file;
  NoteChoiceOptions m_choice;
  NoteValueOptions m_values;
  EditSaveOptions m_save;

 public:
  void define(CLI::App& cmd) override {
    requiredFile(cmd, m_file, "The drawing (.vqd)");
    m_choice.define(cmd);
    m_values.define(cmd, true);
    m_save.defineOut(cmd);
    m_save.defineLockWait(cmd);
  }
  int run(const CLI::App& cmd, const Common& common) override {
    const VqNoteChoice choice = m_choice.given(cmd);
    return vqSet(m_file, choice, m_values.given(cmd), m_save.save(), common.module);
  }
};

class GripsCommand : public Command {
  std::string m_file;
  NoteChoiceOptions m_choice;

 public:
  void define(CLI::App& cmd) override {
    requiredFile(cmd, m_file, "The drawing (.vqd)");
    m_choice.define(cmd);
  }
  int run(const CLI::App& cmd, const Common& common) override {
    return vqGrips(m_file, m_choice.given(cmd), common.module);
  }
};

class ExportCommand : public Command {
  std::string m_file, m_out;

 public:
  void define(CLI::App& cmd) override {
    requiredFile(cmd, m_file, "The drawing (.vqd)");
    cmd.add_option("-o,--out", m_out,
                   "The file to write: .json (the notes) or .xfdf (their annotations, as a PDF "
                   "render places them), or - for JSON on standard output")
        ->type_name("OUT")
        ->required();
  }
  int run(const CLI::App&, const Common& common) override {
    checkedOutput(m_out, std::string(), {VqFormat::kJson, VqFormat::kXfdf}, "export");
    return vqExport(m_file, m_out, common.module);
  }
};

class ImportCommand : public Command {
  std::string m_file, m_json;
  bool m_delete = false;
  EditSaveOptions m_save;

 public:
  void define(CLI::App& cmd) override {
    requiredFile(cmd, m_file, "The drawing (.vqd)");
    cmd.add_option("NOTES", m_json,
                   "The notes (.json), or a reviewed PDF or XFDF that vqnote wrote (its "
                   "annotations)")
        ->type_name("NOTES")
        ->required();
    cmd.add_flag("--delete", m_delete,
                 "Reviewed PDF or XFDF: erase the notes whose annotations were deleted (kept "
                 "otherwise)");
    m_save.defineOut(cmd);
    m_save.defineLockWait(cmd);
  }
  int run(const CLI::App&, const Common& common) override {
    return vqImport(m_file, m_json, m_save.save(), common.module, m_delete);
  }
};

class ServeCommand : public Command {
  std::string m_file;
  VqServeOptions m_options;
  bool m_noBackup = false;

 public:
  void define(CLI::App& cmd) override {
    requiredFile(cmd, m_file, "The drawing (.vqd)");
    cmd.add_option("--port", m_options.port,
                   "The port on 127.0.0.1 to serve on (0: any free port; default " +
                       std::to_string(m_options.port) + ")")
        ->type_name("N")
        ->check(CLI::Range(0, 65535));
    cmd.add_flag("--no-backup", m_noBackup,
                 "Save without keeping the drawing as it was opened in FILE.bak");
  }
  int run(const CLI::App&, const Common& common) override {
    // The page saves back into FILE.
    if (vqIsStandardInput(m_file))
      throw VqUsageError("serve saves back into FILE, so FILE cannot be standard input");
    VqServeOptions o = m_options;
    o.keepBackup = !m_noBackup;
    return vqServe(m_file, o, common.module);
  }
};

class HelpCommand : public Command {
  std::string m_topic;

 public:
  void define(CLI::App& cmd) override {
    cmd.add_option("COMMAND", m_topic, "The command")->type_name("COMMAND");
  }
  int run(const CLI::App& cmd, const Common&) override {
    const CLI::App& app = *cmd.get_parent();
    if (m_topic.empty()) {
      std::fputs(app.help().c_str(), stdout);
      return kExitOk;
    }
    for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
      if (c->get_name() == m_topic) {
        std::fputs(c->help(app.get_name()).c_str(), stdout);
        return kExitOk;
      }
    const std::string near = vqSuggest(m_topic, commandNames(app));
    throw VqUsageError("no command \"" + m_topic + "\"" +
                       (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
  }
};

// What a command takes besides its own options.
enum Takes : unsigned {
  kModule = 1,    // --module PATH
  kNoModule = 2,  // --no-module (notes read as proxies)
  kSync = 4,      // --sync: it writes files
  kQuiet = 8,     // -q, --quiet
};

struct CommandRow {
  const char* name;
  const char* description;
  unsigned takes;
  std::unique_ptr<Command> (*make)();
};

template <class C>
std::unique_ptr<Command> make() {
  return std::make_unique<C>();
}

// Every command of vqnote, in the order the help lists them.
const CommandRow kCommands[] = {
    {"demo",
     "Build a marked-up plan with every note class, save it, render it three times (plain, "
     "zoomed in by 2, in a turned user coordinate system) and list its notes",
     kModule | kSync | kQuiet, make<DemoCommand>},
    {"render", "Render a drawing to SVG, PNG or PDF", kModule | kNoModule | kSync | kQuiet,
     make<RenderCommand>},
    {"list", "Print the listing of every note of a drawing", kModule | kNoModule | kQuiet,
     make<ListCommand>},
    {"dxf", "Save a drawing as DXF (notes with their graphics and their data)",
     kModule | kNoModule | kSync | kQuiet, make<DxfCommand>},
    {"layers",
     "List the layers of a drawing: name, colour, on, frozen, locked and how many entities",
     kModule | kNoModule | kQuiet, make<LayersCommand>},
    {"drag", "Drag a grip of a note through the host's grip engine and message filters, then save",
     kModule | kSync | kQuiet, make<DragCommand>},
    {"new", "Write an empty drawing (with the note layer)", kModule | kSync | kQuiet,
     make<NewCommand>},
    {"add", "Add a note of a kind to a drawing, made as the host's markup command makes it",
     kModule | kSync | kQuiet, make<AddCommand>},
    {"kinds", "List the note kinds with their options and grips", kModule | kQuiet,
     make<KindsCommand>},
    {"erase", "Erase a note and save the drawing", kModule | kSync | kQuiet, make<EraseCommand>},
    {"set", "Change a note's colours, fill, weight, text or id", kModule | kSync | kQuiet,
     make<SetCommand>},
    {"grips", "List a note's grips: number, role and position", kModule | kQuiet,
     make<GripsCommand>},
    {"export", "Write the notes of a drawing as JSON, with their versions, or as XFDF annotations",
     kModule | kSync | kQuiet, make<ExportCommand>},
    {"import",
     "Add the notes of a JSON file (as export writes it), or apply a reviewed PDF or XFDF, to a "
     "drawing and save it",
     kModule | kSync | kQuiet, make<ImportCommand>},
    {"serve",
     "Open a drawing in the browser: zoom, pan, select notes, drag their grips, add notes, save",
     kModule | kSync | kQuiet, make<ServeCommand>},
    {"help", "Show the help of vqnote or of one command", 0, make<HelpCommand>},
};

// --- the parser ------------------------------------------------------------------------------

const char* const kQuietHelp = "No status lines on standard error";
// Every command that writes files can make them reach the disk before it reports them done.
const char* const kSyncHelp =
    "Flush every file written to the disk before it replaces the old one (slower; for files "
    "that must survive a power cut)";

struct Switches {
  Common common;
  bool quiet = false;
  bool sync = false;
};

void addModuleOption(CLI::App& cmd, VqModuleChoice& module, bool offerNoModule) {
  CLI::Option* path =
      cmd.add_option("--module", module.path, "Path of the note module (default: beside vqnote)")
          ->type_name("PATH");
  if (!offerNoModule) return;
  cmd.add_flag_callback(
         "--no-module", [&module] { module.load = false; },
         "Open the drawing without the note module: notes come back as proxies")
      ->excludes(path);
}

// An empty value ("") would pass for an option not given or name no file; only a note id may
// be empty.
void refuseEmptyValues(CLI::App& app) {
  const CLI::Validator notEmpty(
      [](std::string& value) {
        return value.empty() ? std::string("needs a value, not \"\"") : std::string();
      },
      std::string(), "NOT_EMPTY");
  for (CLI::App* cmd : app.get_subcommands({}))
    for (CLI::Option* opt : cmd->get_options())
      if (opt->get_items_expected_min() > 0 && opt->get_name() != "--note" &&
          opt->get_name() != "--id")
        opt->check(notEmpty);
}

// The parser of every command in the table; commands[i] holds the options of kCommands[i].
void defineCommands(CLI::App& app, Switches& s, std::vector<std::unique_ptr<Command>>& commands) {
  app.require_subcommand(1);
  app.fallthrough(false);
  app.set_version_flag("--version", std::string("vqnote " VQ_VERSION),
                       "Print the version and exit");
  app.add_flag("-q,--quiet", s.quiet, kQuietHelp);
  app.add_flag("--sync", s.sync, kSyncHelp);
  for (const CommandRow& row : kCommands) {
    CLI::App& cmd = *app.add_subcommand(row.name, row.description);
    commands.push_back(row.make());
    commands.back()->define(cmd);
    if (row.takes & kModule) addModuleOption(cmd, s.common.module, (row.takes & kNoModule) != 0);
    if (row.takes & kQuiet) cmd.add_flag("-q,--quiet", s.quiet, kQuietHelp);
    if (row.takes & kSync) cmd.add_flag("--sync", s.sync, kSyncHelp);
  }
  refuseEmptyValues(app);
}

// The parsed command; its failures become one line and an exit code.
int runParsed(const CLI::App& app, const std::vector<std::unique_ptr<Command>>& commands,
              const Common& common, const std::string& word) {
  try {
    for (size_t i = 0; i < commands.size(); ++i) {
      const CLI::App& cmd = *app.get_subcommand(kCommands[i].name);
      if (cmd.parsed()) return commands[i]->run(cmd, common);
    }
  } catch (const VqUsageError& e) {
    return usage(word, e.what());
  } catch (const VqCommandError& e) {
    return fail(e.what(), e.exitCode());
  } catch (const OdError& e) {
    return fail(e.what(), kExitFailed);
  } catch (const std::exception& e) {
    return fail(std::string("unexpected failure: ") + e.what(), kExitFailed);
  }
  return usage("", "no command given");
}

// The exit code of a command that is done: whatever it put on standard output must have
// arrived (a full disk, a closed pipe). A command that failed has said why already, and a
// failed write to standard output within it (vqWriteOutput) is such a failure: it is not
// reported twice. earlier: the reason of a write that failed before (0: none known).
int outputWritten(int code, int earlier = 0) {
  if (vqFlushStandardOutput() || code != kExitOk) return code;
  return fail(
      std::string("cannot write to standard output: ") + std::strerror(earlier ? earlier : errno),
      kExitFailed);
}

// An unknown command word is named as such, with the nearest command when there is one.
int unknownCommand(const CLI::App& app, const std::string& word) {
  const std::vector<std::string> names = commandNames(app);
  const std::string near = vqSuggest(word, names);
  return usage("", "unknown command \"" + word + "\"" +
                       (near.empty() ? "" : " (did you mean \"" + near + "\"?)") +
                       "; commands: " + joined(names));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"vqnote: a headless viewer for drawings with markup notes", "vqnote"};
  Switches switches;
  std::vector<std::unique_ptr<Command>> commands;
  defineCommands(app, switches, commands);

  // The man page and the completion script, generated from the parser's help texts at build
  // time (hidden: not commands a user needs).
  if (argc == 2 &&
      (std::strcmp(argv[1], "--man") == 0 || std::strcmp(argv[1], "--bash-completion") == 0)) {
    const bool man = std::strcmp(argv[1], "--man") == 0;
    std::fputs((man ? vqManPage(app, VQ_VERSION) : vqBashCompletion(app)).c_str(), stdout);
    return outputWritten(kExitOk);
  }

  const std::string word = vqCommandWord(argc, argv);
  const std::vector<std::string> names = commandNames(app);
  if (!word.empty() && std::find(names.begin(), names.end(), word) == names.end())
    return unknownCommand(app, word);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help, --version
      errno = 0;
      const int code = app.exit(e);
      // The parser writes through std::cout; a write that failed there has its reason now.
      return outputWritten(code, std::cout.flush().fail() ? errno : 0);
    }
    return usage(word, vqUsageText(e));
  }
  vqSetQuiet(switches.quiet);
  odSetSaveSync(switches.sync);

  return outputWritten(runParsed(app, commands, switches.common, word));
}
