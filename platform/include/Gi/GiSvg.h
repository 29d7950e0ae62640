// A draw context that renders what is drawn into an SVG document.
//
// The document is laid out for a plan view (OdGiViewParams): world coordinates stay in drawing
// units inside one group whose transform maps them to pixels with y flipped, so widths written
// in the document are in drawing units. Zero-width lines are hairlines (class "hairline") one
// pixel of the view wide (the line weight's pixels when the traits carry one). Polylines keep their
// bulges as arcs and their widths (tapered segments become filled shapes); regions with holes
// (hatches) fill by the even-odd rule; filled circles and polygons follow the traits' fill type;
// colours are the traits' true colour or colour index, optionally kept visible on the background
// (visibleColor); text is drawn as the glyph outlines of the font whose metrics the platform
// measures texts with (OdFont.h), so a text's extents and its rendering agree in every viewer:
// each glyph's outline is defined once per document (a path in the closing <defs>) and a text
// is a group (class "text", the string in aria-label) of uses of its glyphs.
//
//   OdGiSvgWriter svg(view);
//   svg.beginGroup(L"note-2A", L"VQNoteRect");
//   svg.draw(pNote);
//   svg.endGroup();
//   std::string doc = svg.document();
//
// A large document can be streamed instead of kept: after streamTo(sink), the head and the
// body drawn so far go to the sink whenever the body passes kStreamChunk bytes, and finish()
// hands over the rest, so that the writer never holds more than about one chunk.
#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Gi/GiBaseContext.h"
#include "OdString.h"

// Writes the finite value v as printf's "%.10g" writes it in the C locale (how the SVG writer
// writes numbers) and returns the end of the text; out must have room for 32 characters.
char* odGiFormatG10(char* out, double v);

class OdGiSvgWriter : public OdGiBaseContext {
 public:
  // Resolves a colour index of 256 (by layer) for the layer of a primitive: answers the
  // layer's colour index (1..255). Without a resolver, or when it answers 0 or 256, colour 7
  // is used.
  typedef std::function<OdUInt16(OdDbStub* layer)> LayerColorResolver;

  explicit OdGiSvgWriter(const OdGiViewParams& view = OdGiViewParams());
  ~OdGiSvgWriter() override;

  void setLayerColorResolver(LayerColorResolver resolver) { m_resolver = std::move(resolver); }
  // Background colour as 0xRRGGBB (white by default); colour 7 is black on a light background
  // and white on a dark one.
  void setBackground(OdUInt32 rgb) { m_background = rgb; }
  OdUInt32 background() const { return m_background; }
  // Whether every colour is drawn as visibleColor makes it (off by default: colours as given).
  void setKeepColorsVisible(bool keep) { m_keepVisible = keep; }
  // A title for the document (<title>), optional.
  void setTitle(const OdString& title) { m_title = title; }

  // Opens a group <g id=... class=...> that the following primitives go into; groups nest.
  // Empty values leave the attribute out. Text is escaped for XML.
  void beginGroup(const OdString& id, const OdString& cssClass = OdString());
  // The same with further attributes (name, value) in the order given, such as data-* ones.
  void beginGroup(const OdString& id, const OdString& cssClass,
                  const std::vector<std::pair<std::string, OdString>>& attributes);
  void endGroup();
  // A <title> in the open group (a tooltip for what the group shows; at the top level, for the
  // document). Escaped for XML like every text: line breaks stay, markup is text.
  void groupTitle(const OdString& text);
  int openGroups() const { return m_openGroups; }

  // The whole document; groups still open are closed in it. Empty while streaming.
  std::string document() const;

  // Streams the document into sink, in order. Call it before anything is drawn and after
  // the title and background are set (the head goes out with the first chunk).
  typedef std::function<void(const char* data, size_t size)> Sink;
  static constexpr size_t kStreamChunk = 256 * 1024;
  void streamTo(Sink sink);
  // Hands the sink what is left: the rest of the body, the groups still open closed, the tail.
  // The writer then streams no more.
  void finish();
  // Writes document() to a file (UTF-8); false when the file cannot be written.
  bool writeFile(const std::string& path) const;

  // 0xRRGGBB of a colour index of the standard palette (1..255); 0 and 256 give 7's colour.
  static OdUInt32 colorIndexToRgb(OdUInt16 index, OdUInt32 background = 0xFFFFFF);
  // The colour as drawn on the background: a colour with too little contrast against it
  // (contrast ratio below kMinContrast, yellow on white for example) is mixed towards black on
  // a light background or towards white on a dark one until it stands out.
  static constexpr double kMinContrast = 3.0;  // the usual minimum for graphics
  static OdUInt32 visibleColor(OdUInt32 rgb, OdUInt32 background);
  // "#rrggbb".
  static std::string rgbToHex(OdUInt32 rgb);
  // Escapes &, <, >, " and ' and drops characters XML does not allow; result in UTF-8.
  static std::string xmlEscape(const OdString& text);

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
  // The traits' colour; kept visible on the background (when asked) for lines and text, but
  // not for filled areas: a pale fill under a note's text must stay pale.
  std::string currentColor(bool area = false) const;
  std::string strokeAttrs(double width) const;
  void indent();
  // Hands the head (the first time) and the body drawn so far to the sink.
  void flushBody();
  std::string documentHead() const;
  std::string documentTail() const;
  // Whether the glyph of ch has ink; the first time, its outline is kept for the document's
  // definitions.
  bool glyphDefined(OdChar ch);
  static void appendGlyphId(std::string& out, OdChar ch);

  // The outlines of the glyphs the document's texts use, in the order of their first use
  // (empty for a glyph without ink), and which ASCII glyphs are among them (1 inked, -1 not).
  struct Glyph {
    OdChar ch = 0;
    std::string path;
  };
  std::vector<Glyph> m_glyphs;
  signed char m_asciiGlyphs[128] = {};
  std::map<OdChar, size_t> m_otherGlyphs;  // the others: where in m_glyphs

  // The body as drawn so far, appended to in place (a string stream would copy all of it
  // again to hand it out).
  struct Text {
    std::string text;
    Text& operator<<(const std::string& s) {
      text += s;
      return *this;
    }
    Text& operator<<(const char* s) {
      text += s;
      return *this;
    }
    Text& operator<<(char c) {
      text += c;
      return *this;
    }
    Text& operator<<(std::string_view s) {
      text += s;
      return *this;
    }
  };

  LayerColorResolver m_resolver;
  OdUInt32 m_background = 0xFFFFFF;
  bool m_keepVisible = false;
  OdString m_title;
  Text m_body;
  int m_openGroups = 0;
  Sink m_sink;
  bool m_headStreamed = false;
};
