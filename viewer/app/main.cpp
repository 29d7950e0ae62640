// vqnote: a headless viewer for drawings with markup notes.
//
//   vqnote demo [--out DIR]
//   vqnote render FILE -o OUT.svg [--size WxH] [--zoom Z] [--center X,Y] [--ucs-angle DEG]
//                 [--grips] [--no-module]
//   vqnote list FILE [--no-module]
//   vqnote dxf FILE -o OUT.dxf [--explode]
//   vqnote drag FILE --note ID --grip N --by DX,DY [-o OUT] [--zoom Z]
//   vqnote help [COMMAND]
//
// Every command takes --module PATH (the note module; by default the one beside the program)
// and --quiet (no status lines on standard error). Listings go to standard output, status lines
// and errors to standard error. Exit codes: 0 done, 1 the operation failed, 2 the command line
// cannot be used.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Cli.h"
#include "Commands.h"
#include "Errors.h"
#include "Files.h"
#include "OdError.h"
#include "Output.h"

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

int fail(const std::string& message, int code) {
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
  std::string size, zoom, center, ucsAngle, by, noteId, lockWait;
  bool grips = false;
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
                   "The drawing (.vqd); with several, OUT is a folder that gets one picture each")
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
  addModuleOption(render, module, true);

  CLI::App* list = app.add_subcommand("list", "Print the listing of every note of a drawing");
  list->add_option("FILE", files, "The drawings (.vqd), listed one after the other")
      ->type_name("FILE")
      ->required();
  addModuleOption(list, module, true);

  CLI::App* dxf =
      app.add_subcommand("dxf", "Save a drawing as DXF (notes with their graphics)");
  dxf->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  dxf->add_option("-o,--out", out, "The DXF file to write, or - for standard output")
      ->type_name("OUT")
      ->required();
  bool explode = false;
  dxf->add_flag("--explode", explode,
                "Write notes as standard entities (with class and id as extended data)");
  addModuleOption(dxf, module, false);

  CLI::App* drag = app.add_subcommand(
      "drag",
      "Drag a grip of a note through the host's grip engine and message filters, then save");
  drag->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  drag->add_option("--note", noteId, "The id of the note")->type_name("ID")->required();
  drag->add_option("--grip", grip, "The number of the grip (0, 1, ...)")
      ->type_name("N")
      ->required();
  drag->add_option("--by", by, "The drag DX,DY in drawing units")->type_name("DX,DY")->required();
  drag->add_option("-o,--out", out, "Save to this file instead of back to FILE")->type_name("OUT");
  drag->add_option("--zoom", zoom,
                   "Magnification of the fitted view the drag happens in (default 1)")
      ->type_name("Z");
  drag->add_option("--lock-wait", lockWait,
                   "Seconds to wait for another process that is changing the drawing (default 5)")
      ->type_name("SECONDS");
  addModuleOption(drag, module, false);

  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", "Show the help of vqnote or of one command");
  help->add_option("COMMAND", helpTopic, "The command")->type_name("COMMAND");

  for (CLI::App* cmd : app.get_subcommands({}))
    if (cmd != help) cmd->add_flag("-q,--quiet", quiet, "No status lines on standard error");

  // An empty value ("") would pass for an option not given or name no file; only a note id may
  // be empty.
  const CLI::Validator notEmpty(
      [](std::string& value) {
        return value.empty() ? std::string("needs a value, not \"\"") : std::string();
      },
      std::string(), "NOT_EMPTY");
  for (CLI::App* cmd : app.get_subcommands({}))
    for (CLI::Option* opt : cmd->get_options())
      if (opt->get_items_expected_min() > 0 && opt->get_name() != "--note") opt->check(notEmpty);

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
        o.grip = grip;
        parsePair(by, "--by", o.dx, o.dy);
        if (!zoom.empty()) {
          o.zoom = parseZoom(zoom);
          o.hasZoom = true;
        }
        o.out = out;
        if (!lockWait.empty()) {
          const double seconds = parseNumber(lockWait, "--lock-wait");
          if (!(seconds >= 0) || seconds > 3600)
            throw VqUsageError("--lock-wait must be a number of seconds from 0 to 3600, not " +
                               lockWait);
          o.lockWaitMs = static_cast<int>(seconds * 1000);
        }
        if (!out.empty()) {
          vqCheckOutputIsNoDirectory(out);
          vqOutputFormat(out, std::string(), {VqFormat::kDrawing}, "drag");
        }
        return vqDrag(file, o, module);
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
