// A draw context that draws every primitive straight onto a cairo context: PNG pictures on an
// image surface, PDF pages on a PDF surface. Nothing is kept between primitives, so memory is
// that of the surface (the page), not of the drawing.
//
// The view (OdGiViewParams) is laid over the cairo context's user space as it stands when the
// context is made: one view pixel is one unit of that space (a pixel of an image, a point of a
// PDF page, or whatever the caller's transform makes it), world y up. Widths of polylines are
// in drawing units; zero-width lines are hairlines of hairlinePixels(), or of their line
// weight's physical width at pixelsPerMm(). Colours follow the SVG writer (colour index
// palette, by-layer resolver, kept visible on the background); monochrome draws lines and text
// black and areas in the grey of their brightness. Texts are drawn as glyphs of the platform's
// font (OdFont: DejaVu Sans, then its fallbacks) at the advances the platform measures them
// with, so a PDF page carries them as real, searchable text with the font embedded.
//
//   cairo_surface_t* s = cairo_pdf_surface_create("plan.pdf", 595, 842);
//   cairo_t* cr = cairo_create(s);
//   OdGiCairoContext ctx(cr, view);
//   ctx.draw(pEntity);
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "Gi/GiBaseContext.h"
#include "OdString.h"

typedef struct _cairo cairo_t;

class OdGiCairoContext : public OdGiBaseContext {
 public:
  typedef std::function<OdUInt16(OdDbStub* layer)> LayerColorResolver;

  OdGiCairoContext(cairo_t* cr, const OdGiViewParams& view);
  ~OdGiCairoContext() override;

  void setLayerColorResolver(LayerColorResolver resolver) { m_resolver = std::move(resolver); }
  void setBackground(OdUInt32 rgb) { m_background = rgb & 0xFFFFFF; }
  OdUInt32 background() const { return m_background; }
  void setKeepColorsVisible(bool keep) { m_keepVisible = keep; }
  void setMonochrome(bool mono) { m_monochrome = mono; }
  // Width of a hairline in view pixels (1 by default) and the view pixels of one millimetre
  // for line weights (96 dpi by default, as on screen).
  void setHairlinePixels(double px) { m_hairline = px > 0 ? px : 1.0; }
  double hairlinePixels() const { return m_hairline; }
  void setPixelsPerMm(double ppm) { m_pixelsPerMm = ppm > 0 ? ppm : 96.0 / 25.4; }
  double pixelsPerMm() const { return m_pixelsPerMm; }
  // Texts as filled glyph outlines instead of font glyphs (false by default).
  void setTextAsOutlines(bool outlines) { m_textOutlines = outlines; }
  // Holds texts back until flushTexts(), which draws them in reading order: top to bottom
  // along the first one's up direction, then along its baseline. A PDF reader then extracts
  // the lines of a multi-line text in the order they are read, whatever order the drawable
  // emitted them in. Off by default.
  void setTextsInReadingOrder(bool on);
  void flushTexts();

  // Fills the whole view with the background colour.
  void paintBackground();
  // The colour the traits in force now draw with (0xRRGGBB), as a line or as an area.
  OdUInt32 currentRgb(bool area = false) const;

  cairo_t* cairo() const { return m_cr; }

  void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) override;
  using OdGiBaseContext::circle;
  void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                   const OdGeVector3d& startVector, double sweepAngle,
                   OdGiArcType arcType = kOdGiArcSimple) override;
  using OdGiBaseContext::circularArc;
  void polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList, const OdGeVector3d* pNormal = 0,
                OdGsMarker baseSubEntMarker = -1) override;
  void polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) override;
  void polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                   const OdGePoint3d* pVertexList) override;
  void pline(const OdGiPolyline& polyline, OdUInt32 fromIndex = 0, OdUInt32 numSegs = 0) override;
  void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
            double height, double width, double oblique, const OdString& msg) override;

 private:
  void setSource(bool area);
  // Hairline polylines in a row of one colour and width are stroked as one path (cairo's
  // cost is per stroke): the path so far is stroked when anything else comes.
  void flushStroke();
  // Strokes the current path as a hairline (widthWorld 0) or at a width in drawing units.
  void stroke(double widthWorld);
  void fill(bool evenOdd);
  double hairlineWorld() const;

  void drawText(const OdGePoint3d& position, const OdGeVector3d& normal,
                const OdGeVector3d& direction, double height, double width, double oblique,
                const OdString& msg);
  struct HeldText {
    OdGiTraitsData traits;
    OdGePoint3d position;
    OdGeVector3d normal, direction;
    double height, width, oblique;
    OdString msg;
  };

  cairo_t* m_cr;
  bool m_pending = false;
  OdUInt32 m_pendingRgb = 0;
  double m_pendingWidth = 0;
  size_t m_pendingPoints = 0;
  bool m_holdTexts = false;
  std::vector<HeldText> m_held;
  LayerColorResolver m_resolver;
  OdUInt32 m_background = 0xFFFFFF;
  bool m_keepVisible = false;
  bool m_monochrome = false;
  bool m_textOutlines = false;
  double m_hairline = 1.0;
  double m_pixelsPerMm = 96.0 / 25.4;
};
