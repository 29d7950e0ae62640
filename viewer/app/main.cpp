// vqnote: a headless viewer for drawings with markup notes.
//
//   vqnote demo [--out DIR]
//   vqnote render FILE -o OUT.svg [--size WxH] [--zoom Z] [--center X,Y] [--ucs-angle DEG]
//                 [--grips] [--background COLOUR] [--no-ucs-icon] [--no-module]
//   vqnote list FILE [--no-module]
//   vqnote dxf FILE -o OUT.dxf [--explode]
//   vqnote drag FILE --note ID --grip N --by DX,DY [-o OUT] [--zoom Z]
//   vqnote new FILE
//   vqnote add KIND FILE [options] [-o OUT]
//   vqnote erase|set|grips FILE (--note ID | --handle H) [options] [-o OUT]
//   vqnote kinds
//   vqnote export FILE -o OUT.json
//   vqnote import FILE NOTES.json [-o OUT]
//   vqnote serve FILE [--port N]
//   vqnote help [COMMAND]
//
// FILE is the project's drawing (.vqd) or a DXF drawing of any program; drag -o saves as DXF
// when OUT ends in .dxf.
// Every command takes --module PATH (the note module; by default the one beside the program)
// and --quiet (no status lines on standard error); every command that writes files takes --sync
// (each file flushed to the disk before it replaces the old one; without it no disk sync). Listings
// go to standard output, status lines and errors to standard error. Exit codes: 0 done, 1 the
// operation failed, 2 the command line cannot be used.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Cli.h"
#include "Commands.h"
#include "DbFiles.h"
#include "Edit.h"
#include "Errors.h"
#include "Files.h"
#include "OdError.h"
#include "Output.h"
#include "Serve.h"

namespace {

void addModuleOption(CLI::App* cmd, VqModuleChoice& module, bool offerNoModule) {
  CLI::Option* path =
      cmd->add_option("--module", module.path, "Path of the note module (default: beside vqnote)")
          ->type_name("PATH");
  if (offerNoModule) {
    CLI::Option* none = cmd->add_flag_callback(
        "--no-module", [&module] { module.load = false; },
        "Open the drawing without the note module: notes come back as proxies");
    none->excludes(path);
  }
}

// A decimal number in the usual notation (no "inf", "nan" or hexadecimal forms).
double parseNumber(const std::string& text, const std::string& what) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  const std::string t =
      first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  bool ok = !t.empty() && t.find_first_not_of("0123456789+-.eE") == std::string::npos &&
            t.find_first_of("0123456789") != std::string::npos;
  double v = 0;
  if (ok) {
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    ok = end && *end == '\0';
  }
  if (!ok) throw VqUsageError(what + " must be a number, not \"" + text + "\"");
  if (!std::isfinite(v)) throw VqUsageError(what + " is out of range: " + text);
  return v;
}

void parsePair(const std::string& text, const std::string& what, double& a, double& b) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
    throw VqUsageError(what + " must be two numbers X,Y, not \"" + text + "\"");
  a = parseNumber(text.substr(0, comma), what);
  b = parseNumber(text.substr(comma + 1), what);
}

// WIDTHxHEIGHT, both whole numbers of pixels.
void parseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string ws = x == std::string::npos ? std::string() : text.substr(0, x);
  const std::string hs = x == std::string::npos ? std::string() : text.substr(x + 1);
  if (!digits(ws) || !digits(hs))
    throw VqUsageError("--size must be WIDTHxHEIGHT in pixels, not \"" + text + "\"");
  w = std::stoi(ws);
  h = std::stoi(hs);
  if (w < 1 || h < 1 || w > 20000 || h > 20000)
    throw VqUsageError("--size must be between 1x1 and 20000x20000 pixels, not " + text);
}

double parseZoom(const std::string& text) {
  const double z = parseNumber(text, "--zoom");
  if (!(z > 0) || z > 1e9)
    throw VqUsageError("--zoom must be a positive magnification, not " + text);
  return z;
}

// A colour: a name (white, black), #RRGGBB, or R,G,B with each part 0..255.
OdUInt32 parseColour(const std::string& text) {
  std::string t = text;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  if (t == "white") return 0xFFFFFF;
  if (t == "black") return 0x000000;
  if (t.size() == 7 && t[0] == '#' &&
      t.find_first_not_of("0123456789abcdef", 1) == std::string::npos)
    return static_cast<OdUInt32>(std::stoul(t.substr(1), nullptr, 16));
  const size_t c1 = t.find(','), c2 = c1 == std::string::npos ? c1 : t.find(',', c1 + 1);
  if (c2 != std::string::npos && t.find(',', c2 + 1) == std::string::npos) {
    const std::string parts[3] = {t.substr(0, c1), t.substr(c1 + 1, c2 - c1 - 1), t.substr(c2 + 1)};
    OdUInt32 rgb = 0;
    bool ok = true;
    for (const std::string& p : parts) {
      ok = ok && !p.empty() && p.size() <= 3 &&
           p.find_first_not_of("0123456789") == std::string::npos;
      const unsigned long v = ok ? std::stoul(p) : 0;
      ok = ok && v <= 255;
      rgb = (rgb << 8) | static_cast<OdUInt32>(v);
    }
    if (ok) return rgb;
  }
  throw VqUsageError("--background must be white, black, #RRGGBB or R,G,B, not \"" + text + "\"");
}

int fail(const std::string& message, int code) {
  std::fflush(stdout);  // what was printed before the error comes before it
  std::fprintf(stderr, "vqnote: %s\n", vqOneLine(message).c_str());
  return code;
}

// Runs a command on every file in turn; a file that fails is reported and the others still
// run. The result is the worst exit code.
template <class Fn>
int eachFile(const std::vector<std::string>& files, Fn run) {
  int worst = kExitOk;
  for (size_t i = 0; i < files.size(); ++i) {
    try {
      worst = std::max(worst, run(i));
    } catch (const VqUsageError&) {
      throw;
    } catch (const VqCommandError& e) {
      if (files.size() == 1) throw;
      std::fprintf(stderr, "vqnote: %s\n", vqOneLine(e.what()).c_str());
      worst = std::max(worst, e.exitCode());
    } catch (const OdError& e) {
      if (files.size() == 1) throw;
      std::fprintf(stderr, "vqnote: %s: %s\n", files[i].c_str(), vqOneLine(e.what()).c_str());
      worst = std::max(worst, static_cast<int>(kExitFailed));
    }
  }
  return worst;
}

// A usage error of one command, pointing to that command's own help.
int usage(const std::string& command, const std::string& message) {
  const std::string where = command.empty() ? std::string() : command + ": ";
  return fail(
      where + message + " (see vqnote " + (command.empty() ? "" : command + " ") + "--help)",
      kExitUsage);
}

std::vector<std::string> commandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* cmd : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(cmd->get_name());
  return names;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"vqnote: a headless viewer for drawings with markup notes", "vqnote"};
  app.require_subcommand(1);
  app.fallthrough(false);
#ifndef VQ_VERSION
#define VQ_VERSION "unknown"
#endif
  app.set_version_flag("--version", std::string("vqnote " VQ_VERSION),
                       "Print the version and exit");
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "No status lines on standard error");

  VqModuleChoice module;
  std::string file, out, outDir = "out";
  std::vector<std::string> files;  // render and list read several drawings
  std::string size, zoom, center, ucsAngle, by, noteId, lockWait, background;
  bool grips = false, noUcsIcon = false;
  int grip = -1;

  CLI::App* demo = app.add_subcommand(
      "demo",
      "Build a marked-up plan with every note class, save it, render it three times "
      "(plain, zoomed in by 2, in a turned user coordinate system) and list its notes");
  demo->add_option("--out", outDir, "Directory for demo.vqd and the SVG renders")
      ->type_name("DIR")
      ->capture_default_str();
  addModuleOption(demo, module, false);

  CLI::App* render = app.add_subcommand("render", "Render a drawing to SVG, PNG or PDF");
  render
      ->add_option("FILE", files,
                   "The drawing (.vqd, or .dxf of any program); with several, OUT is a folder that "
                   "gets one picture each")
      ->type_name("FILE")
      ->required();
  std::string format;
  render
      ->add_option("-o,--out", out,
                   "The picture to write: .svg, .png or .pdf, or - for standard output")
      ->type_name("OUT")
      ->required();
  render->add_option("--format", format, "svg, png or pdf (default: from OUT's extension)")
      ->type_name("FORMAT");
  render->add_option("--size", size, "Picture size in pixels, WIDTHxHEIGHT (default 800x600)")
      ->type_name("WxH");
  render->add_option("--zoom", zoom, "Magnification of the view that fits the drawing (default 1)")
      ->type_name("Z");
  render
      ->add_option("--center", center,
                   "World point X,Y at the middle (default: middle of the extents)")
      ->type_name("X,Y");
  render
      ->add_option("--ucs-angle", ucsAngle,
                   "Render in a user coordinate system turned by DEG degrees")
      ->type_name("DEG");
  render->add_flag("--grips", grips, "Select every note and draw its grips");
  render
      ->add_option("--background", background,
                   "Background colour: white (default), black, #RRGGBB or R,G,B")
      ->type_name("COLOUR");
  render->add_flag("--no-ucs-icon", noUcsIcon, "Leave out the icon of the user coordinate system");
  addModuleOption(render, module, true);

  CLI::App* list = app.add_subcommand("list", "Print the listing of every note of a drawing");
  list->add_option("FILE", files,
                   "The drawings (.vqd, or .dxf of any program), listed one after the other")
      ->type_name("FILE")
      ->required();
  addModuleOption(list, module, true);

  CLI::App* dxf = app.add_subcommand("dxf", "Save a drawing as DXF (notes with their graphics)");
  dxf->add_option("FILE", file, "The drawing (.vqd, or .dxf of any program)")
      ->type_name("FILE")
      ->required();
  dxf->add_option("-o,--out", out, "The DXF file to write, or - for standard output")
      ->type_name("OUT")
      ->required();
  bool explode = false;
  dxf->add_flag("--explode", explode,
                "Write notes as standard entities (with class and id as extended data)");
  addModuleOption(dxf, module, false);

  VqNoteValues values;
  VqNoteChoice choice;
  std::string kind, jsonFile;
  bool listJson = false;
  CLI::App* drag = app.add_subcommand(
      "drag",
      "Drag a grip of a note through the host's grip engine and message filters, then save");
  drag->add_option("FILE", file, "The drawing (.vqd, or .dxf of any program)")
      ->type_name("FILE")
      ->required();
  CLI::Option* dragNote = drag->add_option("--note", noteId, "The id of the note")->type_name("ID");
  drag->add_option("--handle", choice.handle, "The note by its handle, as list shows it")
      ->type_name("H")
      ->excludes(dragNote);
  drag->add_option("--grip", grip,
                   "The number of the grip, as vqnote grips FILE --note ID lists them")
      ->type_name("N")
      ->required();
  drag->footer(
      "Grip numbers: each note numbers its grips 0, 1, ... and vqnote grips lists every grip's "
      "number, role and position (render --grips labels them). Line and arrow: 0 start, 1 end, "
      "2 rotation, 3 move. Rectangle, ellipse and text: 0 to 3 the corners (top left, bottom "
      "left, bottom right, top right), 4 rotation, 5 move. Freehand and cloud: 0 and 1 the frame "
      "(they do not move), 2 rotation, 3 move. Leader: 0 the leader point, 1 the text (moves the "
      "text block), 2 to 5 the corners, 6 move. Picture and voice: 0 move. The corners of a text "
      "or leader resize its text. A rotation grip turns the note about "
      "its middle until it points the way the drag goes; a move grip moves the whole note.");
  drag->add_option("--by", by, "The drag DX,DY in drawing units")->type_name("DX,DY")->required();
  drag->add_option(
          "-o,--out", out,
          "Save to this file instead of back to FILE (.vqd, or DXF for a name ending in .dxf)")
      ->type_name("OUT");
  drag->add_option("--zoom", zoom,
                   "Magnification of the fitted view the drag happens in (default 1)")
      ->type_name("Z");
  bool noBackup = false;
  drag->add_flag("--no-backup", noBackup,
                 "Save back into FILE without keeping the drawing as it was in FILE.bak");
  drag->add_option("--lock-wait", lockWait,
                   "Seconds to wait for another process that is changing the drawing (default 5)")
      ->type_name("SECONDS");
  addModuleOption(drag, module, false);

  // Making and editing notes, and their JSON.
  auto addChoice = [&](CLI::App* cmd) {
    CLI::Option* byId = cmd->add_option("--note", choice.id, "The id of the note")->type_name("ID");
    CLI::Option* byHandle =
        cmd->add_option("--handle", choice.handle, "The handle of the note, as list shows it")
            ->type_name("H");
    byId->excludes(byHandle);
  };
  auto addValues = [&](CLI::App* cmd, bool withText) {
    cmd->add_option("--id", values.id, "The note's id")->type_name("ID");
    cmd->add_option("--color", values.color, "Colour index (1-255; 256 by layer)")->type_name("N");
    cmd->add_option("--text-color", values.textColor, "Colour index of the note's text")
        ->type_name("N");
    cmd->add_option("--fill", values.fill, "Background fill on or off")->type_name("on|off");
    cmd->add_option("--fill-color", values.fillColor,
                    "Colour index of the background fill (turns the fill on)")
        ->type_name("N");
    cmd->add_option("--weight", values.weight, "Line weight in screen pixels")->type_name("PX");
    cmd->add_option("--text-size", values.textSize, "Text height in drawing units")
        ->type_name("SIZE");
    if (withText)
      cmd->add_option("--text", values.text, "The text (text and leader); \\n starts a new line")
          ->type_name("TEXT");
  };

  auto addLockWait = [&](CLI::App* cmd) {
    cmd->add_option("--lock-wait", lockWait,
                    "Seconds to wait for another process that is changing the drawing (default 5)")
        ->type_name("SECONDS");
    cmd->add_flag("--no-backup", noBackup,
                  "Saving back to FILE: do not keep the drawing as it was in FILE.bak");
  };

  CLI::App* make = app.add_subcommand("new", "Write an empty drawing (with the note layer)");
  make->add_option("FILE", file, "The drawing to write (.vqd)")->type_name("FILE")->required();
  addModuleOption(make, module, false);

  CLI::App* add = app.add_subcommand(
      "add", "Add a note of a kind to a drawing, made as the host's markup command makes it");
  add->add_option("KIND", kind,
                  "The kind of note: line, arrow, rect, ellipse, freehand, cloud, "
                  "text, leader, picture or voice")
      ->type_name("KIND")
      ->required();
  add->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  add->add_option("-o,--out", out, "Save to this file instead of back to FILE")->type_name("OUT");
  addValues(add, false);
  for (const VqFieldOption& f : vqFieldOptions()) {
    std::vector<std::string>& target = values.fields[f.name];
    const std::string name = std::string("--") + f.name;
    if (!*f.typeName) {
      add->add_flag_callback(
          name, [&target] { target = {"true"}; }, f.help);
    } else {
      // One value each time; only the options that may repeat collect several.
      CLI::Option* opt = add->add_option(name, target, f.help)
                             ->type_name(f.typeName)
                             ->expected(1)
                             ->allow_extra_args(false);
      if (f.repeats)
        opt->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
      else
        opt->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    }
  }
  add->footer(
      "Points are in drawing units, angles in degrees, line weights and arrow sizes in screen "
      "pixels. Without --id the note gets KIND-N, the first number free. vqnote kinds lists "
      "the kinds the note module has, each with its options, its grips and an example.");
  addLockWait(add);
  addModuleOption(add, module, false);

  CLI::App* kindsCmd =
      app.add_subcommand("kinds", "List the note kinds with their options and grips");
  addModuleOption(kindsCmd, module, false);

  CLI::App* erase = app.add_subcommand("erase", "Erase a note and save the drawing");
  erase->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  addChoice(erase);
  erase->add_option("-o,--out", out, "Save to this file instead of back to FILE")->type_name("OUT");
  addLockWait(erase);
  addModuleOption(erase, module, false);

  CLI::App* set = app.add_subcommand("set", "Change a note's colours, fill, weight, text or id");
  set->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  addChoice(set);
  addValues(set, true);
  set->add_option("-o,--out", out, "Save to this file instead of back to FILE")->type_name("OUT");
  addLockWait(set);
  addModuleOption(set, module, false);

  CLI::App* gripsCmd =
      app.add_subcommand("grips", "List a note's grips: number, role and position");
  gripsCmd->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  addChoice(gripsCmd);
  addModuleOption(gripsCmd, module, false);

  list->add_flag("--json", listJson,
                 "Print the notes as JSON (the schema of export; see the README)");

  CLI::App* exportCmd =
      app.add_subcommand("export", "Write the notes of a drawing as JSON, with their versions");
  exportCmd->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  exportCmd->add_option("-o,--out", out, "The JSON file to write, or - for standard output")
      ->type_name("OUT")
      ->required();
  addModuleOption(exportCmd, module, false);

  CLI::App* importCmd = app.add_subcommand(
      "import", "Add the notes of a JSON file (as export writes it) to a drawing and save it");
  importCmd->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  importCmd->add_option("NOTES", jsonFile, "The notes (.json)")->type_name("NOTES")->required();
  importCmd->add_option("-o,--out", out, "Save to this file instead of back to FILE")
      ->type_name("OUT");
  addLockWait(importCmd);
  addModuleOption(importCmd, module, false);
  CLI::App* serve = app.add_subcommand(
      "serve",
      "Open a drawing in the browser: zoom, pan, select notes, drag their grips, add notes, save");
  serve->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  int port = VqServeOptions().port;
  serve
      ->add_option("--port", port,
                   "The port on 127.0.0.1 to serve on (0: any free port; default " +
                       std::to_string(port) + ")")
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  bool serveNoBackup = false;
  serve->add_flag("--no-backup", serveNoBackup,
                  "Save without keeping the drawing as it was opened in FILE.bak");
  addModuleOption(serve, module, false);

  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", "Show the help of vqnote or of one command");
  help->add_option("COMMAND", helpTopic, "The command")->type_name("COMMAND");

  for (CLI::App* cmd : app.get_subcommands({}))
    if (cmd != help) cmd->add_flag("-q,--quiet", quiet, "No status lines on standard error");
  // Every command that writes files can make them reach the disk before it reports them done.
  bool sync = false;
  const char* const syncHelp =
      "Flush every file written to the disk before it replaces the old one (slower; for "
      "files that must survive a power cut)";
  app.add_flag("--sync", sync, syncHelp);
  for (CLI::App* cmd :
       {demo, render, dxf, drag, make, add, erase, set, exportCmd, importCmd, serve})
    cmd->add_flag("--sync", sync, syncHelp);

  // An empty value ("") would pass for an option not given or name no file; only a note id may
  // be empty.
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

  const std::string word = vqCommandWord(argc, argv);
  // The command itself; its failures become one line and an exit code.
  auto run = [&]() -> int {
    try {
      if (demo->parsed()) return vqDemo(outDir, module);
      if (render->parsed()) {
        VqRenderOptions o;
        if (!size.empty()) parseSize(size, o.widthPx, o.heightPx);
        if (!zoom.empty()) o.zoom = parseZoom(zoom);
        if (!center.empty()) {
          parsePair(center, "--center", o.centre.x, o.centre.y);
          o.hasCentre = true;
        }
        if (!ucsAngle.empty()) {
          o.ucsAngleDeg = parseNumber(ucsAngle, "--ucs-angle");
          o.hasUcsAngle = true;
        }
        o.grips = grips;
        if (!background.empty()) o.background = parseColour(background);
        o.ucsIcon = !noUcsIcon;
        const std::vector<VqFormat> pictures = {VqFormat::kSvg, VqFormat::kPng, VqFormat::kPdf};
        if (files.size() == 1) {
          if (!vqIsStandardOutput(out)) vqCheckOutputIsNoDirectory(out);
          o.format = vqOutputFormat(out, format, pictures, "render");
          return vqRender(files[0], out, o, module);
        }
        // Several drawings: one picture each in the folder, named after the drawing.
        o.format = vqOutputFormat("-", format, pictures, "render");
        const std::vector<std::string> outs = vqOutputsInFolder(files, out, vqFormatName(o.format));
        return eachFile(files, [&](size_t i) { return vqRender(files[i], outs[i], o, module); });
      }
      auto lockWaitMs = [&]() {
        if (lockWait.empty()) return static_cast<int>(OdDbFileLock::kDefaultWaitMs);
        const double seconds = parseNumber(lockWait, "--lock-wait");
        if (!(seconds >= 0) || seconds > 3600)
          throw VqUsageError("--lock-wait must be a number of seconds from 0 to 3600, not " +
                             lockWait);
        return static_cast<int>(seconds * 1000);
      };
      auto editSave = [&]() {
        VqEditSave save;
        save.out = out;
        save.lockWaitMs = lockWaitMs();
        save.backup = !noBackup;
        return save;
      };
      auto noteChoice = [&]() {
        if (!choice.handle.empty()) {
          vqCheckHandle(choice.handle);
          choice.byHandle = true;
          std::transform(choice.handle.begin(), choice.handle.end(), choice.handle.begin(),
                         [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
          const size_t nonZero = choice.handle.find_first_not_of('0');
          choice.handle = nonZero == std::string::npos ? "0" : choice.handle.substr(nonZero);
        } else if (erase->count("--note") + set->count("--note") + gripsCmd->count("--note") == 0) {
          throw VqUsageError("choose the note with --note ID or --handle H");
        }
        return choice;
      };
      values.hasId = add->count("--id") + set->count("--id") > 0;
      if (make->parsed()) return vqNew(file, module);
      if (add->parsed()) {
        for (auto it = values.fields.begin(); it != values.fields.end();)
          it = it->second.empty() ? values.fields.erase(it) : std::next(it);
        return vqAdd(kind, file, values, editSave(), module);
      }
      if (kindsCmd->parsed()) return vqKinds(module);
      if (erase->parsed()) return vqErase(file, noteChoice(), editSave(), module);
      if (set->parsed()) return vqSet(file, noteChoice(), values, editSave(), module);
      if (gripsCmd->parsed()) return vqGrips(file, noteChoice(), module);
      if (exportCmd->parsed()) {
        if (!vqIsStandardOutput(out)) vqCheckOutputIsNoDirectory(out);
        vqOutputFormat(out, std::string(), {VqFormat::kJson}, "export");
        return vqExport(file, out, module);
      }
      if (importCmd->parsed()) return vqImport(file, jsonFile, editSave(), module);
      if (list->parsed() && listJson) return vqListJson(files, module);
      if (list->parsed())
        return eachFile(files, [&](size_t i) {
          if (i > 0) std::fputs("\n", stdout);
          return vqList(files[i], module);
        });
      if (dxf->parsed()) {
        if (!vqIsStandardOutput(out)) vqCheckOutputIsNoDirectory(out);
        vqOutputFormat(out, std::string(), {VqFormat::kDxf}, "dxf");
        return vqDxf(file, out, module, explode);
      }
      if (drag->parsed()) {
        VqDragOptions o;
        o.noteId = noteId;
        if (drag->count("--handle") > 0) {
          o.handle = noteChoice().handle;
        } else if (drag->count("--note") == 0) {
          throw VqUsageError("choose the note with --note ID or --handle H");
        }
        o.grip = grip;
        parsePair(by, "--by", o.dx, o.dy);
        if (!zoom.empty()) {
          o.zoom = parseZoom(zoom);
          o.hasZoom = true;
        }
        o.out = out;
        o.backup = !noBackup;
        o.lockWaitMs = lockWaitMs();
        if (!out.empty()) {
          vqCheckOutputIsNoDirectory(out);
          vqOutputFormat(out, std::string(), {VqFormat::kDrawing, VqFormat::kDxf}, "drag");
        }
        return vqDrag(file, o, module);
      }
      if (serve->parsed()) {
        VqServeOptions o;
        o.port = port;
        o.keepBackup = !serveNoBackup;
        return vqServe(file, o, module);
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
  };

  // The man page and the completion script, generated from the parser's help texts at build
  // time (hidden: not commands a user needs).
  if (argc == 2 &&
      (std::strcmp(argv[1], "--man") == 0 || std::strcmp(argv[1], "--bash-completion") == 0)) {
    const bool man = std::strcmp(argv[1], "--man") == 0;
    std::fputs((man ? vqManPage(app, VQ_VERSION) : vqBashCompletion(app)).c_str(), stdout);
    return vqFlushStandardOutput() ? kExitOk : fail("cannot write the output", kExitFailed);
  }

  // An unknown command word is named as such, with the nearest command when there is one.
  const std::vector<std::string> names = commandNames(app);
  if (!word.empty() && std::find(names.begin(), names.end(), word) == names.end()) {
    const std::string near = vqSuggest(word, names);
    return usage("", "unknown command \"" + word + "\"" +
                         (near.empty() ? "" : " (did you mean \"" + near + "\"?)") +
                         "; commands: " + joined(names));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    return usage(word, vqUsageText(e));
  }
  vqSetQuiet(quiet);
  odSetSaveSync(sync);

  if (help->parsed()) {
    if (helpTopic.empty()) {
      std::fputs(app.help().c_str(), stdout);
    } else {
      CLI::App* topic = nullptr;
      for (CLI::App* cmd : app.get_subcommands({}))
        if (cmd->get_name() == helpTopic) topic = cmd;
      if (!topic) {
        const std::string near = vqSuggest(helpTopic, names);
        return usage("help", "no command \"" + helpTopic + "\"" +
                                 (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
      }
      std::fputs(topic->help(app.get_name()).c_str(), stdout);
    }
    return vqFlushStandardOutput() ? kExitOk : fail("cannot write the help", kExitFailed);
  }

  const int code = run();
  // Whatever went to standard output must have arrived (a full disk, a closed pipe).
  if (!vqFlushStandardOutput())
    return fail(std::string("cannot write to standard output: ") + std::strerror(errno),
                kExitFailed);
  return code;
}
