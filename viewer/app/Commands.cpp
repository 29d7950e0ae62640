// demo, render, list, dxf and drag.
#include "Commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Cli.h"
#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbProxyEntity.h"
#include "DemoPlan.h"
#include "Edit.h"
#include "Errors.h"
#include "Files.h"
#include "GripEngine.h"
#include "Layers.h"
#include "OdError.h"
#include "Output.h"
#include "RxObject.h"
#include "Session.h"
#include "VqHost.h"
#include "VqMarkup.h"

namespace fs = std::filesystem;

namespace {

// Standard output goes through the host's command line, where the notes' listings go too.
void say(const std::string& text) {
  vqHostPrint(OdString::fromUtf8(text + "\n"));
}

std::string narrow(const OdString& s) {
  return s.toUtf8();
}

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

VqSessionOptions sessionOptions(const VqModuleChoice& module) {
  VqSessionOptions o;
  o.loadModule = module.load;
  o.modulePath = module.path;
  return o;
}

std::string noteTitle(const VqSession& session, const OdDbEntity* pEnt, const OdDbObjectId& id) {
  const std::string cls = narrow(VqSession::className(pEnt));
  if (VqSession::isProxy(pEnt)) {
    const OdString label = static_cast<const OdDbProxyEntity*>(pEnt)->proxyLabel();
    return "proxy of " + cls + " (handle " + VqSession::handleText(id) +
           (label.isEmpty() ? std::string() : ", id \"" + narrow(label) + "\"") +
           "): its module is not loaded, the note keeps its data unread, draws as it was saved "
           "and can only be erased";
  }
  return "\"" + narrow(session.noteId(pEnt)) + "\" " + cls + " (handle " +
         VqSession::handleText(id) + ")";
}

// The module's listing of a picture or voice note names its files; the comments follow here,
// numbered as the files they belong to.
void listComments(const VqSession& session, const OdDbEntity* pEnt) {
  std::vector<OdString> files, comments;
  if (!session.noteAttachments(pEnt, files, comments)) return;
  std::string text;
  for (size_t i = 0; i < comments.size(); ++i)
    text += "\nCOMMENT" + std::to_string(i + 1) + " = " + narrow(VqSession::shownText(comments[i]));
  // The listing's file lines end without a line break.
  if (!files.empty() || !comments.empty()) text += "\n";
  if (!text.empty()) vqHostPrint(OdString::fromUtf8(text));
}

// The listing of every note of the drawing's model and paper space, each under a title line.
void listNotes(const VqSession& session, const std::string& name) {
  OdDbDatabase* pDb = session.drawing();
  struct Space {
    const char* name;
    OdDbObjectId id;
  };
  const Space spaces[] = {{"model space", pDb->getModelSpaceId()},
                          {"paper space", pDb->getPaperSpaceId()}};
  std::vector<OdDbObjectId> notes;
  int others = 0, proxies = 0;
  for (const Space& space : spaces) {
    for (const OdDbObjectId& id : pDb->entityIds(space.id)) {
      OdDbEntityPtr pEnt = VqSession::openEntity(id);
      if (pEnt.isNull()) continue;
      if (session.isNote(pEnt.get())) {
        notes.push_back(id);
        if (VqSession::isProxy(pEnt.get())) ++proxies;
      } else {
        ++others;
      }
    }
  }
  std::string head = name + ": " + std::to_string(notes.size()) +
                     (notes.size() == 1 ? " note" : " notes") + ", " + std::to_string(others) +
                     (others == 1 ? " other entity" : " other entities");
  if (proxies > 0)
    head += "; " + std::to_string(proxies) +
            " of the notes are proxies (the note module is not loaded)";
  say(head);
  int n = 0;
  for (const OdDbObjectId& id : notes) {
    OdDbEntityPtr pEnt = VqSession::openEntity(id);
    if (pEnt.isNull()) continue;
    say("");
    say("Note " + std::to_string(++n) + " of " + std::to_string(notes.size()) + ": " +
        noteTitle(session, pEnt.get(), id));
    try {
      pEnt->list();
    } catch (const std::exception& e) {
      vqWarn("note " + VqSession::handleText(id) + " could not be listed: " + e.what());
    }
    listComments(session, pEnt.get());
  }
}

bool isDxfName(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".dxf";
}

// Saves as DXF when the name ends in .dxf, else as the project's drawing file.
void saveDrawing(OdDbDatabase* pDb, const OdString& path) {
  const OdResult res = isDxfName(narrow(path)) ? odSaveDxf(pDb, path) : odSaveDatabase(pDb, path);
  if (res != eOk) throw vqFileError("save", narrow(path), narrow(odLastSaveError()));
}

// What an import made, by type: "imported 120 entities (80 LINE, 40 ARC)".
std::string importSummary(const VqSession& session, bool withSkipped = true) {
  const VqDxfImportReport& r = session.importReport();
  std::vector<std::pair<std::string, int>> rows(r.imported.begin(), r.imported.end());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text = "imported " + std::to_string(r.importedCount()) + " entities";
  for (size_t i = 0; i < rows.size(); ++i)
    text += (i ? ", " : " (") + std::to_string(rows[i].second) + " " + rows[i].first;
  if (!rows.empty()) text += ")";
  if (withSkipped && r.skippedCount() > 0) text += "; " + r.skippedLine();
  return text;
}

// Registered note classes (VQNoteBase's descendants) that the demo markup has no row for.
std::vector<OdString> classesWithoutDemo(const VqMarkup& markup) {
  std::vector<OdString> missing;
  OdRxClass* pBase = odrxFindClass(OD_T("VQNoteBase"));
  if (!pBase) return missing;
  const std::vector<OdString> rows = markup.demoClassNames();
  for (int i = 0; i < odrxNumClasses(); ++i) {
    OdRxClass* pClass = odrxClassAt(i);
    if (!pClass || pClass == pBase || !pClass->isDerivedFrom(pBase)) continue;
    if (std::find(rows.begin(), rows.end(), pClass->name()) == rows.end())
      missing.push_back(pClass->name());
  }
  return missing;
}

}  // namespace

int vqDemo(const std::string& outDir, const VqModuleChoice& module) {
  const std::string drawing = (fs::path(outDir) / "demo.vqd").string();
  const OdString drawingName = vqPlatformPath(drawing);
  VqSession session(sessionOptions(module));
  vqMakeDirectory(outDir);

  OdDbDatabase* pDb = session.newDrawing();
  const VqDemoPlan plan = addDemoPlan(pDb);
  // The notes take their pixel sizes from the view they are made in: the view of the plan.
  VqHostView view;
  vqFitView(pDb, view.widthPx, view.heightPx, view.centre, view.unitsPerPixel);
  vqHostSetView(view);
  const std::vector<VqDemoNote> notes = session.markup()->addDemoNotes(pDb, plan);
  for (const OdString& cls : classesWithoutDemo(*session.markup()))
    vqWarn("the demo has no markup for the note class " + narrow(cls));
  saveDrawing(pDb, drawingName);

  // Render what was saved, read back as any drawing is.
  session.openDrawing(drawing);
  struct Shot {
    const char* file;
    const char* title;
    double zoom;
    bool ucs;
  };
  const Shot shots[] = {
      {"demo.svg", "demo", 1.0, false},
      {"demo-zoom.svg", "demo, zoomed in by 2", 2.0, false},
      {"demo-ucs30.svg", "demo, user coordinate system turned by 30 degrees", 1.0, true}};
  OdGePoint3d centre;
  double upp = 1.0;
  vqFitView(session.drawing(), 800, 600, centre, upp);
  std::vector<std::string> written = {drawing};
  for (const Shot& shot : shots) {
    VqRenderOptions o;
    o.zoom = shot.zoom;
    o.hasCentre = true;
    o.centre = centre;
    o.hasUcsAngle = shot.ucs;
    o.ucsAngleDeg = 30.0;
    o.title = OdString::fromUtf8(shot.title);
    const std::string file = (fs::path(outDir) / shot.file).string();
    const VqRenderReport r = vqRenderSvg(session, o, file);
    if (r.failed > 0)
      throw VqCommandError(std::to_string(r.failed) + " entities could not be drawn in " + file);
    written.push_back(file);
  }

  listNotes(session, drawing);
  vqStatus("The demo drawing holds " + std::to_string(notes.size()) + " notes. Written:");
  for (const std::string& f : written) vqStatus("  " + f);
  return kExitOk;
}

int vqRender(const std::string& file, const std::string& out, const VqRenderOptions& options,
             const VqModuleChoice& module) {
  if (!vqIsStandardOutput(out)) {
    vqCheckOutputIsNoDirectory(out);
    vqCheckOutputIsNotInput(file, out);
  }
  VqSession session(sessionOptions(module));
  vqChooseLayers(session.openDrawing(file), options.layers, options.hiddenLayers);
  VqRenderOptions o = options;
  if (o.title.isEmpty()) o.title = OdString::fromUtf8(fs::path(file).filename().string());
  const VqRenderReport r = vqRenderSvg(session, o, out);
  // What was skipped has had its warning already.
  if (session.imported()) vqStatus(file + ": " + importSummary(session, false));
  vqStatus("wrote " + out + ": " + std::to_string(r.entities) + " entities, " +
           std::to_string(r.notes) + " notes, " + number(r.unitsPerPixel) +
           " drawing units per pixel, centre " + number(r.centre.x) + "," + number(r.centre.y));
  if (r.failed > 0) throw VqCommandError(std::to_string(r.failed) + " entities could not be drawn");
  return kExitOk;
}

int vqList(const std::string& file, const VqModuleChoice& module) {
  VqSession session(sessionOptions(module));
  session.openDrawing(file);
  if (session.imported()) say(file + ": " + importSummary(session));
  listNotes(session, file);
  return kExitOk;
}

int vqDxf(const std::string& file, const std::string& out, const VqModuleChoice& module,
          const VqDxfOptions& dxf) {
  const bool toStdout = vqIsStandardOutput(out);
  if (!toStdout) {
    vqCheckOutputIsNoDirectory(out);
    vqCheckOutputIsNotInput(file, out);
  }
  VqSession session(sessionOptions(module));
  OdDbDatabase* pDb = session.openDrawing(file);
  // The notes draw their proxy graphics for one view: the fitted one, or the one asked for.
  VqHostView view;
  view.widthPx = dxf.view.widthPx;
  view.heightPx = dxf.view.heightPx;
  vqFitView(pDb, view.widthPx, view.heightPx, view.centre, view.unitsPerPixel);
  view.unitsPerPixel /= dxf.view.zoom;
  if (dxf.view.hasCentre) view.centre = dxf.view.centre;
  if (!vqHostSetView(view))
    throw VqUsageError("the view cannot be set up (size or zoom out of range)");
  OdDxfWriteOptions options;
  options.explode = dxf.explode;
  options.version = dxf.version;
  options.drawGraphics = true;
  options.entityLabel = [&session](const OdDbEntity* pEnt) { return session.noteId(pEnt); };
  if (toStdout) {
    std::string text;
    OdString why;
    if (odWriteDxf(pDb, text, &why, options) != eOk)
      throw VqCommandError("cannot write DXF: " + narrow(why));
    vqWriteOutput(out, text);
  } else if (odSaveDxf(pDb, vqPlatformPath(out), options) != eOk) {
    throw vqFileError("write", out, narrow(odLastSaveError()));
  }
  const bool exploded = dxf.explode || dxf.version == OdDb::kDxfR12;
  vqStatus("wrote " + out +
           (exploded ? ". Notes are written as standard entities (lines, fills, texts) with their "
                       "class and id as extended data: their data stays in the drawing file."
                     : ". Notes are written with their graphics, which DXF readers that know "
                       "proxy graphics draw, and with their data, which vqnote reads back."));
  return kExitOk;
}

// The entity's DWG record as a memory filer writes it; empty when it cannot be written.
static std::vector<OdUInt8> recordOf(const OdDbObjectId& id) {
  OdDbObjectPtr pObj = id.openObject(OdDb::kForRead);
  if (pObj.isNull()) return {};
  OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(pObj->database());
  if (pObj->dwgOutFields(pFiler.get()) != eOk) return {};
  const OdBinaryData& bytes = pFiler->bytes();
  return std::vector<OdUInt8>(bytes.begin(), bytes.end());
}

// The view the drag happens in: the fitted view, zoomed as asked, far enough out that the drag
// fits in the pixel coordinates that window messages carry.
static VqHostView dragView(OdDbDatabase* pDb, const VqDragOptions& options) {
  VqHostView view;
  vqFitView(pDb, view.widthPx, view.heightPx, view.centre, view.unitsPerPixel);
  if (options.hasZoom) view.unitsPerPixel /= options.zoom;
  const double reach = std::max(std::fabs(options.dx), std::fabs(options.dy));
  const double maxPixels = 4000.0;
  if (reach / view.unitsPerPixel > maxPixels) view.unitsPerPixel = reach / maxPixels;
  if (!vqHostSetView(view)) throw VqUsageError("the view for the drag cannot be set up");
  return view;
}

// Presses the grip, moves the cursor to the end of the drag in a few steps and releases it, as
// a user's mouse does, through the host's message pump; the outcome the grip engine reports.
static GripEngine::Outcome dragThroughMessages(GripEngine& engine, VqHostView view,
                                               const VqDragOptions& options) {
  // The release lands on the window's middle pixel, which the view puts exactly at the grip
  // moved by the offset; the press lands on the grip's pixel.
  const OdGePoint3d gripPoint = engine.grips()[static_cast<size_t>(options.grip)].point;
  view.centre = gripPoint + OdGeVector3d(options.dx, options.dy, 0);
  vqHostSetView(view);
  engine.refresh();
  const CPoint release(view.widthPx / 2, view.heightPx / 2);
  double gx, gy;
  vqHostWorldToPixel(engine.grips()[static_cast<size_t>(options.grip)].point, gx, gy);
  const CPoint press(static_cast<int>(std::lround(gx)), static_cast<int>(std::lround(gy)));

  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, press.x, press.y);
  vqHostPumpMessage(down);
  if (engine.hotGrip() != options.grip) {
    if (engine.isDragging()) {
      MSG esc = vqHostCharMessage(VK_ESCAPE);
      vqHostPumpMessage(esc);
    }
    throw VqCommandError("grip " + std::to_string(options.grip) + " of note \"" + options.noteId +
                         "\" cannot be picked: another grip lies on it at this zoom (try --zoom)");
  }
  // The cursor travels in a few steps; the last move is at the release point, so that what the
  // last moved copy records is the whole drag.
  const int steps = 4;
  for (int k = 1; k <= steps; ++k) {
    const int x = press.x + (release.x - press.x) * k / steps;
    const int y = press.y + (release.y - press.y) * k / steps;
    MSG move = vqHostMouseMessage(WM_MOUSEMOVE, x, y);
    vqHostPumpMessage(move);
  }
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, release.x, release.y);
  vqHostPumpMessage(up);
  if (engine.isDragging()) {
    // A filter that swallowed the release: the drag ends as a lost release does.
    MSG esc = vqHostCharMessage(VK_ESCAPE);
    vqHostPumpMessage(esc);
  }
  return engine.lastOutcome();
}

// How the drag reached the note, for the status line; a drag that did nothing is a failure.
static std::string dragOutcome(GripEngine::Outcome outcome, bool changed) {
  switch (outcome) {
    case GripEngine::Outcome::kApplied:
      return "the grip engine applied the drag";
    case GripEngine::Outcome::kCancelled:
      if (!changed)
        throw VqCommandError(
            "the drag was cancelled and the note did not change; nothing was saved");
      return "the release went to the note module's filter, which edited the note";
    default:
      throw VqCommandError("the note could not be edited; nothing was saved");
  }
}

int vqDrag(const std::string& file, const VqDragOptions& options, const VqModuleChoice& module) {
  vqCheckEditHasTarget(file, options.out, "drag");
  if (!options.out.empty()) vqCheckOutputIsNoDirectory(options.out);
  // A drag beyond the coordinates a note may have is a typing mistake (the markup refuses such
  // points too); one of 1e308 would not even move a point.
  const double kMaxDrag = 1e12;
  if (!(std::fabs(options.dx) <= kMaxDrag) || !(std::fabs(options.dy) <= kMaxDrag))
    throw VqUsageError("--by must lie between -1e+12 and 1e+12 drawing units each way, not (" +
                       number(options.dx) + ", " + number(options.dy) + ")");
  const std::string target = options.out.empty() ? file : options.out;
  const OdString targetName = vqPlatformPath(target);
  // A drag back into the drawing is a read-modify-write: the drawing stays locked from before
  // it is read until the edit is saved, so that a second editor waits instead of one of the two
  // edits being lost.
  std::error_code ec;
  const bool inPlace = options.out.empty() || fs::equivalent(file, options.out, ec);
  OdDbFileLock lock;
  if (inPlace && fs::exists(file, ec)) {
    OdString why;
    if (lock.lock(vqPlatformPath(file), options.lockWaitMs, &why) != eOk)
      throw vqFileError("edit", file, narrow(why));
  }
  VqSession session(sessionOptions(module));
  OdDbDatabase* pDb = session.openDrawing(file);

  VqNoteChoice choice;
  choice.id = options.noteId;
  choice.byHandle = !options.handle.empty();
  choice.handle = options.handle;
  const OdDbObjectId noteId = vqFindNote(session, choice, file, "dragged");

  VqHostView view = dragView(pDb, options);

  GripEngine engine;
  OdArray<OdDbObjectId> selection;
  selection.push_back(noteId);
  engine.select(selection);
  const int count = static_cast<int>(engine.grips().size());
  if (options.grip < 0 || options.grip >= count)
    throw VqCommandError("note \"" + options.noteId + "\" has " + std::to_string(count) +
                         " grips (0 to " + std::to_string(count - 1) + "); there is no grip " +
                         std::to_string(options.grip));
  std::vector<OdGePoint3d> before;
  for (const GripEngine::Grip& g : engine.grips()) before.push_back(g.point);
  // The note's record as well: a turn can leave every grip where it was (half a turn of a
  // stroke's axis-aligned frame) and still change the note.
  const std::vector<OdUInt8> recordBefore = recordOf(noteId);

  const GripEngine::Outcome outcome = dragThroughMessages(engine, view, options);

  engine.select(selection);
  bool changed = engine.grips().size() != before.size();
  for (size_t i = 0; !changed && i < before.size(); ++i)
    changed = !engine.grips()[i].point.isEqualTo(before[i]);
  changed = changed || recordOf(noteId) != recordBefore;
  engine.clearSelection();

  const std::string how = dragOutcome(outcome, changed);
  if (inPlace && options.backup) vqStatus("kept the drawing as it was in " + vqKeepBackup(file));
  saveDrawing(pDb, targetName);
  vqStatus("note \"" + options.noteId + "\": grip " + std::to_string(options.grip) +
           " dragged by (" + number(options.dx) + ", " + number(options.dy) + "); " + how +
           "; saved to " + target);
  OdDbEntityPtr pEnt = VqSession::openEntity(noteId);
  if (!pEnt.isNull()) {
    pEnt->list();
    listComments(session, pEnt.get());
  }
  return kExitOk;
}
