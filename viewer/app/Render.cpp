// Rendering to SVG.
#include "Render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "DbEntity.h"
#include "DbExtents.h"
#include "DbLayerTableRecord.h"
#include "DbLinetypeTableRecord.h"
#include "Errors.h"
#include "Files.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiSvg.h"
#include "GripEngine.h"
#include "NoteSvg.h"
#include "OdError.h"
#include "Output.h"
#include "Plot.h"
#include "Session.h"
#include "ViewDecor.h"
#include "VqHost.h"

namespace {

const double kPi = 3.14159265358979323846;
// Part of the picture left free on each side of the fitted extents.
const double kFitMargin = 0.08;

enum : OdUInt16 { kGripColor = 5 };

// Draws one entity; false (with a warning) when the entity fails to draw.
bool drawEntity(OdGiSvgWriter& svg, const OdDbEntity* pEnt, const OdDbObjectId& id) {
  try {
    svg.draw(pEnt);
    return true;
  } catch (const std::exception& e) {
    vqWarn("entity " + VqSession::handleText(id) + " could not be drawn: " + e.what());
  }
  return false;
}

// The UCS icon as a group of its own in the document.
void drawUcsIcon(OdGiSvgWriter& svg, OdDbDatabase* pDb) {
  svg.beginGroup(OD_T("ucs-icon"), OD_T("ucs-icon"));
  vqDrawUcsIcon(svg, pDb);
  svg.endGroup();
}

// Puts a UCS in force for the lifetime of the object and restores the previous one.
class ScopedUcs {
 public:
  ScopedUcs(OdDbDatabase* pDb, bool active, double angleDeg) : m_pDb(pDb), m_active(active) {
    if (!m_active) return;
    m_previous = vqHostUcs(pDb);
    const double a = angleDeg * kPi / 180.0;
    vqHostSetUcs(pDb, OdGePoint3d::kOrigin, OdGeVector3d(std::cos(a), std::sin(a), 0),
                 OdGeVector3d(-std::sin(a), std::cos(a), 0));
  }
  ~ScopedUcs() {
    if (!m_active) return;
    OdGePoint3d origin = OdGePoint3d::kOrigin;
    OdGeVector3d x = OdGeVector3d::kXAxis, y = OdGeVector3d::kYAxis;
    origin.transformBy(m_previous);
    x.transformBy(m_previous);
    y.transformBy(m_previous);
    vqHostSetUcs(m_pDb, origin, x, y);
  }
  ScopedUcs(const ScopedUcs&) = delete;
  ScopedUcs& operator=(const ScopedUcs&) = delete;

 private:
  OdDbDatabase* m_pDb;
  bool m_active;
  OdGeMatrix3d m_previous;
};

// The files and comments of a picture or voice note, one per line, for the icon's tooltip;
// empty for other notes. Paths are shown as text, never followed.
OdString attachmentTooltip(const VqSession& session, const OdDbEntity* pEnt) {
  std::vector<OdString> files, comments;
  if (!session.noteAttachments(pEnt, files, comments)) return OdString();
  std::wstring text;
  const size_t n = std::max(files.size(), comments.size());
  if (n == 0) return OdString(L"no attached files");
  for (size_t i = 0; i < n; ++i) {
    if (i) text += L"\n";
    text += L"File " + std::to_wstring(i + 1) + L": ";
    text += i < files.size() ? VqSession::shownText(files[i]).str() : std::wstring(L"(none)");
    if (i < comments.size() && !comments[i].isEmpty())
      text += L"\n  Comment: " + VqSession::shownText(comments[i]).str();
  }
  return OdString(text);
}

}  // namespace

void vqFitView(OdDbDatabase* pDb, int widthPx, int heightPx, OdGePoint3d& centre,
               double& unitsPerPixel) {
  OdDbExtents all;
  for (const OdDbObjectId& id : pDb->entityIds(pDb->currentSpaceId())) {
    OdDbEntityPtr pEnt = VqSession::openEntity(id);
    if (pEnt.isNull()) continue;
    OdDbExtents ext;
    try {
      if (pEnt->getGeomExtents(ext) == eOk && ext.isValidExtents()) all.addExt(ext);
    } catch (const std::exception&) {
      // An entity without extents does not take part in the fit.
    }
  }
  centre = OdGePoint3d::kOrigin;
  unitsPerPixel = 1.0;
  if (!all.isValidExtents()) return;
  const OdGePoint3d lo = all.minPoint(), hi = all.maxPoint();
  centre = OdGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
  const double usable = 1.0 - 2 * kFitMargin;
  const double upp =
      std::max((hi.x - lo.x) / (widthPx * usable), (hi.y - lo.y) / (heightPx * usable));
  if (std::isfinite(upp) && upp > 1e-12) unitsPerPixel = upp;
}

// The grips of the note as the grip engine collects and draws them for a selection.
static void drawNoteGrips(OdGiSvgWriter& svg, const OdDbObjectId& id) {
  GripEngine engine;
  OdArray<OdDbObjectId> selection;
  selection.push_back(id);
  engine.select(selection);
  svg.beginGroup(OdString(), OD_T("grips"));
  svg.traits().setColor(kGripColor);
  try {
    engine.drawGrips(svg.viewportDraw());
  } catch (const std::exception& e) {
    vqWarn("the grips of entity " + VqSession::handleText(id) + " could not be drawn: " + e.what());
  }
  svg.endGroup();
  vqLabelGrips(svg, engine);
  engine.clearSelection();
}

// One note as a group of its own, named by its handle and class, with its title and, asked
// for, its grips.
static void drawNote(OdGiSvgWriter& svg, const VqSession& session, const OdDbObjectId& id,
                     bool grips, VqRenderReport& report) {
  OdDbEntityPtr pEnt = VqSession::openEntity(id);
  if (pEnt.isNull()) return;
  OdString cls = VqSession::className(pEnt.get());
  if (VqSession::isProxy(pEnt.get())) cls += OD_T(" proxy");
  svg.beginGroup(OdString::fromUtf8("note-" + VqSession::handleText(id)), cls,
                 vqNoteSvgAttributes(session, pEnt.get(), id));
  svg.groupTitle(vqNoteSvgTitle(session, pEnt.get(), id, attachmentTooltip(session, pEnt.get())));
  if (drawEntity(svg, pEnt.get(), id))
    ++report.entities;
  else
    ++report.failed;
  ++report.notes;
  pEnt.release();
  if (grips) drawNoteGrips(svg, id);
  svg.endGroup();
}

// The drawing under the notes, then the notes in drawing order, then the UCS icon. Only what
// meets the view is drawn (the host's frame walk: the spatial index, dots for what is far
// below a pixel).
static void drawDrawing(OdGiSvgWriter& svg, const VqSession& session,
                        const VqRenderOptions& options, VqRenderReport& report) {
  OdDbDatabase* pDb = session.drawing();
  std::vector<OdDbObjectId> notes;
  svg.beginGroup(OD_T("drawing"), OD_T("drawing"));
  const std::vector<VqViewItem> items =
      vqHostEntitiesInView(pDb, pDb->currentSpaceId(), svg.view());
  for (size_t i = 0; i < items.size(); ++i) {
    if (i + 8 < items.size()) items[i + 8].id.prefetchRecord();
    const OdDbObjectId& id = items[i].id;
    OdDbEntityPtr pEnt = VqSession::openEntity(id);
    if (pEnt.isNull() || !vqLayerShown(pEnt.get())) continue;
    if (session.isNote(pEnt.get())) {
      notes.push_back(id);
      continue;
    }
    if (items[i].dot) {
      vqHostDrawDot(svg, pEnt.get(), items[i].dotAt);
      ++report.entities;
    } else if (drawEntity(svg, pEnt.get(), id)) {
      ++report.entities;
    } else {
      ++report.failed;
    }
  }
  svg.endGroup();
  for (size_t i = 0; i < notes.size(); ++i) {
    OdDbObjectId::prefetchAhead(notes.data(), notes.size(), i);
    drawNote(svg, session, notes[i], options.grips, report);
  }
  if (options.ucsIcon) drawUcsIcon(svg, pDb);
}

VqRenderReport vqRenderSvg(const VqSession& session, const VqRenderOptions& options,
                           const std::string& outPath) {
  OdDbDatabase* pDb = session.drawing();
  if (!pDb) throw VqCommandError("no drawing to render");
  VqRenderReport report;

  OdGePoint3d centre;
  double upp = 1.0;
  vqFitView(pDb, options.widthPx, options.heightPx, centre, upp);
  upp /= options.zoom;
  if (options.hasCentre) centre = options.centre;
  report.unitsPerPixel = upp;
  report.centre = centre;

  // The host's view is the one the notes measure their pixels in.
  VqHostView view;
  view.widthPx = options.widthPx;
  view.heightPx = options.heightPx;
  view.centre = centre;
  view.unitsPerPixel = upp;
  if (!vqHostSetView(view))
    throw VqUsageError("the view cannot be set up (size or zoom out of range)");
  ScopedUcs ucs(pDb, options.hasUcsAngle, options.ucsAngleDeg);
  // PNG and PDF are drawn straight onto cairo, in the same coordinate system.
  if (options.format == VqFormat::kPng || options.format == VqFormat::kPdf)
    return vqPlot(session, options, outPath);

  OdGiViewParams params;
  params.centerX = centre.x;
  params.centerY = centre.y;
  params.unitsPerPixel = upp;
  params.widthPx = options.widthPx;
  params.heightPx = options.heightPx;
  OdGiSvgWriter svg(params);
  svg.setTitle(options.title);
  svg.setBackground(options.background);
  svg.setKeepColorsVisible(true);
  svg.setLineStyleResolver(odDbLineStyleResolver(pDb));
  svg.setLayerColorResolver([](OdDbStub* pLayer) -> OdUInt16 {
    OdDbLayerTableRecordPtr pRec = vqOpenLayer(pLayer);
    return pRec.isNull() ? 7 : pRec->colorIndex();
  });

  const auto drawAll = [&] { drawDrawing(svg, session, options, report); };

  // An SVG file is written as it is drawn, never held whole; standard output takes the whole
  // document.
  if (!vqIsStandardOutput(outPath)) {
    vqStreamFileSafely(outPath, [&](const OdSaveAppend& append) {
      svg.streamTo([&append](const char* data, size_t size) { append(data, size); });
      drawAll();
      svg.finish();
    });
    return report;
  }
  drawAll();
  vqWriteOutput(outPath, svg.document());
  return report;
}
