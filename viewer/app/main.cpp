// vqnote: a headless viewer for drawings with markup notes.
//
//   vqnote demo [--out DIR]
//   vqnote render FILE -o OUT.svg [--size WxH] [--zoom Z] [--center X,Y] [--ucs-angle DEG]
//                 [--grips] [--no-module]
//   vqnote list FILE [--no-module]
//   vqnote dxf FILE -o OUT.dxf
//   vqnote drag FILE --note ID --grip N --by DX,DY [-o OUT] [--zoom Z]
//
// Every command takes --module PATH (the note module; by default the one beside the program).
// Exit codes: 0 done, 1 the operation failed, 2 the command line cannot be used.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Commands.h"
#include "Errors.h"
#include "OdError.h"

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
  std::fflush(stdout);  // what was printed before the error comes before it
  std::fprintf(stderr, "vqnote: %s\n", vqOneLine(message).c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"vqnote: a headless viewer for drawings with markup notes", "vqnote"};
  app.require_subcommand(1);
  app.fallthrough(false);

  VqModuleChoice module;
  std::string file, out, outDir = "out";
  std::string size, zoom, center, ucsAngle, by, noteId;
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

  CLI::App* render = app.add_subcommand("render", "Render a drawing to SVG");
  render->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  render->add_option("-o,--out", out, "The SVG file to write")->type_name("OUT")->required();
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
  list->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  addModuleOption(list, module, true);

  CLI::App* dxf =
      app.add_subcommand("dxf", "Save a drawing as DXF (notes keep only their class markers)");
  dxf->add_option("FILE", file, "The drawing (.vqd)")->type_name("FILE")->required();
  dxf->add_option("-o,--out", out, "The DXF file to write")->type_name("OUT")->required();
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
  addModuleOption(drag, module, false);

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

  // An unknown command word is named as such (the parser would only ask for a command).
  if (argc > 1 && argv[1][0] != '-') {
    bool known = false;
    for (const CLI::App* cmd : app.get_subcommands({})) known = known || cmd->check_name(argv[1]);
    if (!known)
      return fail(std::string("unknown command \"") + argv[1] +
                      "\" (commands: demo, render, list, dxf, drag; see vqnote --help)",
                  kExitUsage);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    return fail(std::string(e.what()) + " (see vqnote --help)", kExitUsage);
  }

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
      return vqRender(file, out, o, module);
    }
    if (list->parsed()) return vqList(file, module);
    if (dxf->parsed()) return vqDxf(file, out, module);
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
      return vqDrag(file, o, module);
    }
  } catch (const VqCommandError& e) {
    return fail(e.what(), e.exitCode());
  } catch (const OdError& e) {
    return fail(e.what(), kExitFailed);
  } catch (const std::exception& e) {
    return fail(std::string("unexpected failure: ") + e.what(), kExitFailed);
  }
  return fail("no command given (see vqnote --help)", kExitUsage);
}
