// PNG and PDF renders through the cairo draw context.
#include "Plot.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Arguments.h"
#include "DbEntity.h"
#include "DbExtents.h"
#include "DbLayerTableRecord.h"
#include "DbLinetypeTableRecord.h"
#include "Errors.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiCairo.h"
#include "GripEngine.h"
#include "OdError.h"
#include "PdfNotes.h"
#include "Session.h"
#include "ViewDecor.h"
#include "VqHost.h"

namespace {

const double kPtPerMm = 72.0 / 25.4;
// Part of the picture left free on each side of fitted extents without a paper size.
const double kFitMargin = 0.08;
// The largest PNG: its pixels are held whole while it is drawn (4 bytes each).
const double kMaxPngPixels = 1.5e8;
enum : OdUInt16 { kGripColor = 5 };

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The extents of every entity of the current space (invalid when none has any).
OdDbExtents drawingExtents(OdDbDatabase* pDb) {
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
  return all;
}

// One page: its size in view pixels (points of a PDF, pixels of a PNG), the printable area
// inside the margins, and the view that puts the world window there.
struct Page {
  double widthPx = 0, heightPx = 0;
  double marginPx = 0;
  OdGiViewParams view;
};

// The world window of a page: the one given, or the drawing's extents.
bool pageWindow(const VqRenderOptions& o, const OdDbExtents& ext, size_t i, double& x0, double& y0,
                double& x1, double& y1) {
  if (!o.windows.empty()) {
    x0 = o.windows[i].x0;
    y0 = o.windows[i].y0;
    x1 = o.windows[i].x1;
    y1 = o.windows[i].y1;
    return true;
  }
  if (!ext.isValidExtents()) return false;
  x0 = ext.minPoint().x;
  y0 = ext.minPoint().y;
  x1 = ext.maxPoint().x;
  y1 = ext.maxPoint().y;
  return true;
}

Page layOutPage(const VqRenderOptions& o, const OdDbExtents& ext, size_t i, bool pdf) {
  Page page;
  double x0 = -1, y0 = -1, x1 = 1, y1 = 1;
  const bool hasWindow = pageWindow(o, ext, i, x0, y0, x1, y1);
  // On paper a view pixel is a point, on a PDF page and on a PNG of the paper alike (which
  // scales points to its pixels), so both show the notes at the same size.
  const bool paper = pdf || o.hasPaper;
  const double pxPerMm = paper ? kPtPerMm : o.dpi / 25.4;
  if (!paper) {
    // A picture of the given pixel size, fitted with a margin, as the SVG render is.
    page.widthPx = o.widthPx;
    page.heightPx = o.heightPx;
  } else {
    double w = o.paperWidthMm, h = o.paperHeightMm;
    if (!o.hasPaper && hasWindow && (x1 - x0) > (y1 - y0)) std::swap(w, h);
    if (o.landscape && w < h) std::swap(w, h);
    page.widthPx = w * pxPerMm;
    page.heightPx = h * pxPerMm;
    page.marginPx = o.marginMm * pxPerMm;
  }
  const double usableW = page.widthPx - 2 * page.marginPx;
  const double usableH = page.heightPx - 2 * page.marginPx;
  if (!(usableW > 0) || !(usableH > 0))
    throw VqUsageError("--margin leaves nothing of the paper to plot on");
  double upp = 1.0;
  OdGePoint3d centre((x0 + x1) / 2, (y0 + y1) / 2, 0);
  if (!hasWindow) centre = OdGePoint3d::kOrigin;
  if (paper && o.scale > 0) {
    upp = o.scale / pxPerMm;  // 1:N: N drawing units per millimetre of paper
  } else if (hasWindow) {
    const double f = paper ? 1.0 : 1.0 - 2 * kFitMargin;
    const double fit = std::max((x1 - x0) / (usableW * f), (y1 - y0) / (usableH * f));
    if (std::isfinite(fit) && fit > 1e-12) upp = fit;
    upp /= o.zoom;
  }
  if (o.hasCentre && o.windows.empty()) centre = o.centre;
  page.view.centerX = centre.x;
  page.view.centerY = centre.y;
  page.view.unitsPerPixel = upp;
  page.view.widthPx = static_cast<int>(std::ceil(page.widthPx));
  page.view.heightPx = static_cast<int>(std::ceil(page.heightPx));
  // The view's middle is the page's middle: the margins are the same on every side.
  page.view.centerX += (page.view.widthPx - page.widthPx) * 0.5 * upp;
  page.view.centerY -= (page.view.heightPx - page.heightPx) * 0.5 * upp;
  return page;
}

bool drawEntity(OdGiCairoContext& ctx, const OdDbEntity* pEnt, const OdDbObjectId& id) {
  try {
    ctx.draw(pEnt);
    ctx.flushTexts();
    return true;
  } catch (const std::exception& e) {
    vqWarn("entity " + VqSession::handleText(id) + " could not be drawn: " + e.what());
  }
  return false;
}

// The grip numbers beside their glyphs, as the SVG render labels them.
void labelGrips(OdGiCairoContext& ctx, const GripEngine& engine) {
  const double u = ctx.view().unitsPerPixel;
  const OdGeVector3d offset(7 * u, 7 * u, 0);
  for (const GripEngine::Grip& g : engine.grips())
    ctx.text(g.point + offset, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 10 * u, 1.0, 0.0,
             OdString::fromUtf8(std::to_string(g.index)));
}

void drawGrips(OdGiCairoContext& ctx, const OdDbObjectId& id) {
  GripEngine engine;
  OdArray<OdDbObjectId> selection;
  selection.push_back(id);
  engine.select(selection);
  ctx.traits().setColor(kGripColor);
  try {
    engine.drawGrips(ctx.viewportDraw());
  } catch (const std::exception& e) {
    vqWarn("the grips of entity " + VqSession::handleText(id) + " could not be drawn: " + e.what());
  }
  labelGrips(ctx, engine);
  engine.clearSelection();
}

class Plotter {
 public:
  Plotter(const VqSession& session, const VqRenderOptions& o, VqRenderReport& report)
      : m_session(session), m_o(o), m_report(report) {}

  // The drawing's entities, then its notes (as ink unless they are only annotations), each
  // into the context that pick(entity) answers. The ids of the notes are collected for the
  // annotations.
  template <class Pick>
  void drawPage(Pick pick, bool pdf, std::vector<OdDbObjectId>& notes) {
    OdDbDatabase* pDb = m_session.drawing();
    const OdDbObjectIdArray ids = pDb->entityIds(pDb->currentSpaceId());
    for (size_t i = 0; i < ids.size(); ++i) {
      OdDbObjectId::prefetchAhead(ids.getPtr(), ids.size(), i);
      OdDbEntityPtr pEnt = VqSession::openEntity(ids[i]);
      if (pEnt.isNull() || !vqLayerShown(pEnt.get())) continue;
      if (m_session.isNote(pEnt.get())) {
        notes.push_back(ids[i]);
        continue;
      }
      count(drawEntity(pick(pEnt.get()), pEnt.get(), ids[i]));
    }
    const bool ink = !pdf || m_o.annotations != VqRenderOptions::Annotations::kOnly;
    for (size_t i = 0; i < notes.size(); ++i) {
      ++m_report.notes;
      if (!ink) continue;
      OdDbObjectId::prefetchAhead(notes.data(), notes.size(), i);
      OdDbEntityPtr pEnt = VqSession::openEntity(notes[i]);
      if (pEnt.isNull()) continue;
      OdGiCairoContext& ctx = pick(pEnt.get());
      count(drawEntity(ctx, pEnt.get(), notes[i]));
      pEnt.release();
      if (m_o.grips) drawGrips(ctx, notes[i]);
    }
  }

 private:
  void count(bool drawn) {
    if (drawn)
      ++m_report.entities;
    else
      ++m_report.failed;
  }
  const VqSession& m_session;
  const VqRenderOptions& m_o;
  VqRenderReport& m_report;
};

// Sets up the host's view (the notes measure their pixels in it) and a context on cr.
std::unique_ptr<OdGiCairoContext> pageContext(OdDbDatabase* pDb, cairo_t* cr, const Page& page,
                                              const VqRenderOptions& o, bool pdf) {
  VqHostView view;
  view.widthPx = page.view.widthPx;
  view.heightPx = page.view.heightPx;
  view.centre = OdGePoint3d(page.view.centerX, page.view.centerY, 0);
  view.unitsPerPixel = page.view.unitsPerPixel;
  if (!vqHostSetView(view))
    throw VqUsageError("the view cannot be set up (size or scale out of range)");
  std::unique_ptr<OdGiCairoContext> ctx(new OdGiCairoContext(cr, page.view));
  ctx->setBackground(o.background);
  // Line types as dashes and line weights by layer and by block, as the SVG render draws them.
  ctx->setLineStyleResolver(odDbLineStyleResolver(pDb));
  ctx->setKeepColorsVisible(!o.monochrome);
  ctx->setMonochrome(o.monochrome);
  ctx->setLayerColorResolver([](OdDbStub* pLayer) -> OdUInt16 {
    OdDbLayerTableRecordPtr pRec = vqOpenLayer(pLayer);
    return pRec.isNull() ? 7 : pRec->colorIndex();
  });
  const bool paper = pdf || o.hasPaper;
  const double pxPerMm = paper ? kPtPerMm : o.dpi / 25.4;
  ctx->setPixelsPerMm(pxPerMm);
  ctx->setTextsInReadingOrder(true);
  // Lines without a weight of their own print at the default weight, 0.25 mm, on paper; on a
  // picture of the screen they are one pixel (of 96 dpi).
  ctx->setHairlinePixels(paper ? std::max(pdf ? 0.0 : 72.0 / o.dpi, 0.25 * pxPerMm)
                               : std::max(1.0, o.dpi / 96.0));
  return ctx;
}

void paintPage(cairo_t* cr, OdUInt32 rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
  cairo_paint(cr);
}

// In page space, before the view's transform is laid over it.
void clipToMargins(cairo_t* cr, const Page& page) {
  if (page.marginPx <= 0) return;
  cairo_rectangle(cr, page.marginPx, page.marginPx, page.widthPx - 2 * page.marginPx,
                  page.heightPx - 2 * page.marginPx);
  cairo_clip(cr);
}

// A layer's page of one sheet while it is drawn.
struct LayerInk {
  VqPdfLayer layer;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
  std::unique_ptr<cairo_t, ContextDeleter> cr;
  std::unique_ptr<OdGiCairoContext> ctx;
};
// Layers beyond this many go straight onto the sheet, with no optional content of their own:
// every layer's page is open while the sheet is drawn.
const size_t kMaxLayerPages = 128;

std::string finishSurface(cairo_surface_t* surface) {
  const cairo_status_t st = cairo_surface_status(surface);
  if (st != CAIRO_STATUS_SUCCESS)
    throw VqCommandError(std::string("the picture could not be made: ") +
                         cairo_status_to_string(st));
  return std::string();
}

}  // namespace

VqRenderReport vqPlot(const VqSession& session, const VqRenderOptions& options,
                      const std::string& outPath) {
  std::string bytes;
  const VqRenderReport report = vqPlotBytes(session, options, bytes);
  vqWriteOutput(outPath, bytes);
  return report;
}

VqRenderReport vqPlotBytes(const VqSession& session, const VqRenderOptions& options,
                           std::string& bytes) {
  OdDbDatabase* pDb = session.drawing();
  if (!pDb) throw VqCommandError("no drawing to render");
  const bool pdf = options.format == VqFormat::kPdf;
  VqRenderReport report;
  const OdDbExtents ext = drawingExtents(pDb);
  const size_t pages = std::max<size_t>(1, options.windows.size());
  if (!pdf && pages > 1) throw VqUsageError("a PNG shows one --window; use a PDF for several");
  Plotter plotter(session, options, report);
  const VqHostView before = vqHostGetView();

  bytes.clear();
  if (!pdf) {
    const Page page = layOutPage(options, ext, 0, false);
    const double toPixels = options.hasPaper ? options.dpi / 72.0 : 1.0;
    const double w = std::max(1.0, std::round(page.widthPx * toPixels));
    const double h = std::max(1.0, std::round(page.heightPx * toPixels));
    if (w * h > kMaxPngPixels)
      throw VqUsageError("the PNG would be too large (at most 150 million pixels): lower --dpi");
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    {
      cairo_scale(cr.get(), toPixels, toPixels);
      paintPage(cr.get(), options.background);
      clipToMargins(cr.get(), page);
      std::unique_ptr<OdGiCairoContext> ctx = pageContext(pDb, cr.get(), page, options, false);
      std::vector<OdDbObjectId> notes;
      plotter.drawPage([&](const OdDbEntity*) -> OdGiCairoContext& { return *ctx; }, false, notes);
      // A picture of the screen shows the icon; a plot on paper does not.
      if (options.ucsIcon && !options.hasPaper) vqDrawUcsIcon(*ctx, pDb);
      report.unitsPerPixel = page.view.unitsPerPixel;
      report.centre = OdGePoint3d(page.view.centerX, page.view.centerY, 0);
    }
    cr.reset();
    finishSurface(surface.get());
    if (cairo_surface_write_to_png_stream(surface.get(), &appendToString, &bytes) !=
        CAIRO_STATUS_SUCCESS)
      throw VqCommandError("the PNG could not be encoded");
  } else {
    std::vector<VqPdfPageNotes> pageNotes;
    {
      std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
          cairo_pdf_surface_create_for_stream(&appendToString, &bytes, 595, 842));
      cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "vqnote");
      if (!options.title.isEmpty())
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                       options.title.toUtf8().c_str());
      std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
      int pageCount = 0;
      for (size_t i = 0; i < pages; ++i) {
        const Page page = layOutPage(options, ext, i, true);
        cairo_pdf_surface_set_size(surface.get(), page.widthPx, page.heightPx);
        cairo_save(cr.get());
        VqPdfPageNotes pn;
        pn.view = page.view;
        pn.heightPt = page.heightPx;
        pn.sheetPage = pageCount;
        {
          if ((options.background & 0xFFFFFF) != 0xFFFFFF) paintPage(cr.get(), options.background);
          clipToMargins(cr.get(), page);
          std::unique_ptr<OdGiCairoContext> sheetCtx =
              pageContext(pDb, cr.get(), page, options, true);
          // Each layer on a page of its own, all drawn in one pass; they become the sheet's
          // optional content.
          std::vector<std::unique_ptr<LayerInk>> layers;
          std::map<OdDbStub*, LayerInk*> byLayer;
          auto pick = [&](const OdDbEntity* pEnt) -> OdGiCairoContext& {
            OdDbStub* key = static_cast<OdDbStub*>(pEnt->layerId());
            auto it = byLayer.find(key);
            if (it != byLayer.end()) return *it->second->ctx;
            if (layers.size() >= kMaxLayerPages) return *sheetCtx;
            std::unique_ptr<LayerInk> ink(new LayerInk);
            OdDbLayerTableRecordPtr pRec = vqOpenLayer(key);
            ink->layer.name = pRec.isNull() ? std::string("0") : pRec->getName().toUtf8();
            ink->surface.reset(cairo_pdf_surface_create_for_stream(&appendToString, &ink->layer.pdf,
                                                                   page.widthPx, page.heightPx));
            ink->cr.reset(cairo_create(ink->surface.get()));
            clipToMargins(ink->cr.get(), page);
            ink->ctx = pageContext(pDb, ink->cr.get(), page, options, true);
            LayerInk* raw = ink.get();
            layers.push_back(std::move(ink));
            byLayer[key] = raw;
            return *raw->ctx;
          };
          plotter.drawPage(pick, true, pn.notes);
          for (std::unique_ptr<LayerInk>& ink : layers) {
            ink->ctx.reset();
            ink->cr.reset();
            cairo_surface_finish(ink->surface.get());
            finishSurface(ink->surface.get());
            ink->surface.reset();
            pn.layers.push_back(std::move(ink->layer));
          }
        }
        cairo_restore(cr.get());
        cairo_show_page(cr.get());
        ++pageCount;
        // Each note alone on a page of its own: its annotation's appearance.
        if (options.annotations != VqRenderOptions::Annotations::kNone) {
          for (const OdDbObjectId& id : pn.notes) {
            OdDbEntityPtr pEnt = VqSession::openEntity(id);
            int ap = -1;
            if (!pEnt.isNull()) {
              cairo_save(cr.get());
              {
                std::unique_ptr<OdGiCairoContext> ctx =
                    pageContext(pDb, cr.get(), page, options, true);
                if (drawEntity(*ctx, pEnt.get(), id)) ap = pageCount;
              }
              cairo_restore(cr.get());
              cairo_show_page(cr.get());
              ++pageCount;
            }
            pn.appearancePage.push_back(ap);
          }
        }
        if (i == 0) {
          report.unitsPerPixel = page.view.unitsPerPixel;
          report.centre = OdGePoint3d(page.view.centerX, page.view.centerY, 0);
        }
        pageNotes.push_back(std::move(pn));
      }
      cr.reset();
      cairo_surface_finish(surface.get());
      finishSurface(surface.get());
    }
    bytes = vqFinishPdf(session, bytes, pageNotes,
                        options.annotations != VqRenderOptions::Annotations::kNone);
  }
  vqHostSetView(before);
  return report;
}

void vqParsePaper(const std::string& text, double& widthMm, double& heightMm) {
  std::string t;
  for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Named {
    const char* name;
    double w, h;
  };
  static const Named kSizes[] = {{"a0", 841, 1189}, {"a1", 594, 841}, {"a2", 420, 594},
                                 {"a3", 297, 420},  {"a4", 210, 297}, {"letter", 215.9, 279.4}};
  for (const Named& n : kSizes)
    if (t == n.name) {
      widthMm = n.w;
      heightMm = n.h;
      return;
    }
  const size_t x = t.find('x');
  if (x != std::string::npos && t.size() > 2 && t.compare(t.size() - 2, 2, "mm") == 0) {
    const double w = vqParseNumber(t.substr(0, x), "--paper");
    const double h = vqParseNumber(t.substr(x + 1, t.size() - 2 - x - 1), "--paper");
    if (w >= 10 && h >= 10 && w <= 5000 && h <= 5000) {
      widthMm = w;
      heightMm = h;
      return;
    }
  }
  throw VqUsageError("--paper must be A0, A1, A2, A3, A4, letter or WxHmm (10 to 5000 mm), not \"" +
                     text + "\"");
}

double vqParseScale(const std::string& text) {
  if (text == "fit") return 0.0;
  std::string t = text;
  if (t.compare(0, 2, "1:") == 0) t = t.substr(2);
  const double n = vqParseNumber(t, "--scale", 1e12);
  if (!(n > 0)) throw VqUsageError("--scale must be 1:N with N > 0, or fit, not \"" + text + "\"");
  return n;
}

VqRenderOptions::Window vqParseWindow(const std::string& text) {
  std::vector<double> v;
  size_t start = 0;
  while (v.size() < 5) {
    const size_t comma = text.find(',', start);
    v.push_back(vqParseNumber(text.substr(start, comma - start), "--window"));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (v.size() != 4 || !(v[0] < v[2]) || !(v[1] < v[3]))
    throw VqUsageError("--window must be x0,y0,x1,y1 with x0 < x1 and y0 < y1, not \"" + text +
                       "\"");
  return VqRenderOptions::Window{v[0], v[1], v[2], v[3]};
}
