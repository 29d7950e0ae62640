// The cairo draw context.
#include "Gi/GiCairo.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "Gi/GiPolyline.h"
#include "Gi/GiSvg.h"
#include "GiMath.h"
#include "OdFont.h"

namespace {

// The faces OdFont measures with, opened once for cairo: the same files in the same order, so
// a character is drawn from the face whose metrics placed it.
class CairoFaces {
 public:
  // The pointer is a function-local static, so the fonts are opened once, on first use, even when
  // several threads ask at the same time.
  static CairoFaces& instance() {
    static CairoFaces* s = new CairoFaces;  // lives until exit, as the metrics' faces do
    return *s;
  }
  struct Pick {
    cairo_font_face_t* face = nullptr;
    // Index 0 is FreeType's missing glyph.
    unsigned long index = 0;
  };
  // The face and glyph index of ch; the primary face's missing glyph when no face has it.
  Pick pick(OdChar ch) {
    // A FreeType face must not be used by two threads at once, so lookups on these shared faces
    // take turns.
    std::lock_guard<std::mutex> lock(m_mutex);
    Pick p;
    const FT_ULong code = static_cast<FT_ULong>(ch);
    for (size_t i = 0; i < m_ft.size(); ++i) {
      const FT_UInt index = FT_Get_Char_Index(m_ft[i], code);
      if (index != 0) {
        p.face = m_cairo[i];
        p.index = index;
        return p;
      }
    }
    if (!m_cairo.empty()) p.face = m_cairo[0];
    return p;
  }
  bool available() const { return !m_cairo.empty(); }

 private:
  // When FreeType or the first font fails to open, both lists stay empty, available() returns
  // false and drawText fills OdFont's outlines instead of showing glyphs.
  CairoFaces() {
    if (FT_Init_FreeType(&m_lib) != 0) return;
    static const char* const kPaths[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    };
    // Order matters: pick() takes the first face that has the character, so earlier files win. A
    // fallback that will not open is skipped and takes no slot.
    for (size_t i = 0; i < sizeof kPaths / sizeof kPaths[0]; ++i) {
      FT_Face face = nullptr;
      if (FT_New_Face(m_lib, kPaths[i], 0, &face) != 0) {
        // Without the primary font the metrics are the fixed rule: draw outlines instead.
        if (i == 0) return;
        continue;
      }
      // The two lists are parallel: entry i of both stands for the same font. Cairo does not take
      // ownership of the FT_Face, which therefore has to outlive the cairo face made from it.
      m_ft.push_back(face);
      m_cairo.push_back(cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING));
    }
  }
  std::mutex m_mutex;
  FT_Library m_lib = nullptr;
  std::vector<FT_Face> m_ft;
  std::vector<cairo_font_face_t*> m_cairo;
};

// The test is relative to the vector's length, so unnormalised normals work. Both (0,0,1) and
// (0,0,-2) pass, and callers look at the sign of z for the turning direction; a zero vector fails.
bool isPlanZ(const OdGeVector3d& n) {
  const double len = n.length();
  return len > 0 && std::fabs(n.x) <= 1e-12 * len && std::fabs(n.y) <= 1e-12 * len;
}

// Appends c as one to four UTF-8 bytes: U+00E9 becomes C3 A9, U+4E2D becomes E4 B8 AD. Nothing is
// checked here, so the caller filters with validCodePoint first.
void appendUtf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Excludes control characters, surrogates, U+FFFE, U+FFFF and values past the Unicode range. Cairo
// validates the UTF-8 it is given, and a context that has hit an error ignores all later drawing.
bool validCodePoint(unsigned long c) {
  return c >= 0x20 && c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF && c != 0xFFFE &&
         c != 0xFFFF;
}

// cairo keeps device coordinates in 24.8 fixed point: points further out than this would wrap.
const double kDeviceLimit = 4.0e6;

}  // namespace

// Sets up world coordinates with y up. With 0.5 units per pixel, an 800 pixel wide view and
// centerX 100, s is 2 and world x 100 lands on 2 * 100 + 400 - 200 = 400, the middle. The save is
// undone in the destructor, and cairo_transform keeps a transform the caller had already set.
OdGiCairoContext::OdGiCairoContext(cairo_t* cr, const OdGiViewParams& view)
    : OdGiBaseContext(view), m_cr(cr) {
  cairo_save(m_cr);
  const double s = 1.0 / view.unitsPerPixel;
  cairo_matrix_t m;
  cairo_matrix_init(&m, s, 0, 0, -s, view.widthPx * 0.5 - view.centerX * s,
                    view.heightPx * 0.5 + view.centerY * s);
  cairo_transform(m_cr, &m);
  cairo_font_options_t* fo = cairo_font_options_create();
  // Without hinting, glyph shapes scale evenly and stay in step with the unhinted advances that
  // drawText uses to place them.
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(m_cr, fo);
  cairo_font_options_destroy(fo);
}

// Held texts and the batched stroke are drawn here at the latest. Both have to come before the
// restore, because line widths and text positions are in world units and need the view matrix.
OdGiCairoContext::~OdGiCairoContext() {
  flushTexts();
  flushStroke();
  cairo_restore(m_cr);
}

void OdGiCairoContext::paintBackground() {
  // The batched lines were asked for earlier, so they go down first and end up beneath the paint,
  // which covers the whole clip area.
  flushStroke();
  cairo_save(m_cr);
  cairo_set_source_rgb(m_cr, ((m_background >> 16) & 0xFF) / 255.0,
                       ((m_background >> 8) & 0xFF) / 255.0, (m_background & 0xFF) / 255.0);
  cairo_paint(m_cr);
  cairo_restore(m_cr);
}

// A true colour wins over an index. A by-layer index goes through the resolver, and a layer answer
// of 0 or of 256 and above falls back to 7, as does having no resolver. The area flag separates
// fills from lines and text, which the monochrome and keep-visible modes treat differently.
OdUInt32 OdGiCairoContext::currentRgb(bool area) const {
  OdUInt32 rgb;
  if (traits().hasTrueColor()) {
    rgb = traits().trueColor();
  } else {
    OdUInt16 idx = traits().color();
    if (idx == kOdGiColorByLayer) {
      idx = m_resolver ? m_resolver(traits().layer()) : 7;
      if (idx == 0 || idx >= 256) idx = 7;
    }
    rgb = OdGiSvgWriter::colorIndexToRgb(idx, m_background);
  }
  if (m_monochrome) {
    if (!area) return 0x000000;
    // Areas keep their brightness, so a pale fill under a text stays pale.
    const double y =
        0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
    // Pure red gives 0.299 * 255 = 76.2, so the grey is 0x4C4C4C; white stays white.
    const OdUInt32 g = static_cast<OdUInt32>(std::lround(std::min(255.0, std::max(0.0, y))));
    return (g << 16) | (g << 8) | g;
  }
  return m_keepVisible && !area ? OdGiSvgWriter::visibleColor(rgb, m_background) : rgb;
}

void OdGiCairoContext::setSource(bool area) {
  const OdUInt32 rgb = currentRgb(area);
  cairo_set_source_rgb(m_cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// The width is worked out in pixels and returned in world units, because cairo reads line widths
// through the current matrix. With a hairline of 1 pixel, weight 50, 4 pixels per mm and 0.5 units
// per pixel: max(1, 0.5 * 4) = 2 pixels, or 1.0 unit. Weights of zero or below leave the plain
// hairline.
double OdGiCairoContext::hairlineWorld() const {
  double px = m_hairline;
  const int lw = static_cast<int>(traits().lineWeight());
  if (lw > 0) px = std::max(px, lw / 100.0 * m_pixelsPerMm);
  return px * view().unitsPerPixel;
}

// Strokes the current path and clears it. A width of 0 asks for the hairline with round ends; a
// real width gets butt caps, so the band stops exactly at its end points.
void OdGiCairoContext::stroke(double widthWorld) {
  setSource(false);
  if (widthWorld > 0) {
    cairo_set_line_width(m_cr, widthWorld);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
  } else {
    cairo_set_line_width(m_cr, hairlineWorld());
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
  }
  cairo_stroke(m_cr);
}

// Fills and clears the current path. Even-odd lets inner loops cut holes whichever way they run.
void OdGiCairoContext::fill(bool evenOdd) {
  setSource(true);
  cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_fill(m_cr);
}

namespace {
// Whether a world point can be handed to cairo (its pixel lies within cairo's fixed range).
bool inRange(const OdGiViewParams& v, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const double px = (x - v.centerX) / v.unitsPerPixel, py = (y - v.centerY) / v.unitsPerPixel;
  return std::fabs(px) < kDeviceLimit && std::fabs(py) < kDeviceLimit;
}
}  // namespace

void OdGiCairoContext::circle(const OdGePoint3d& center, double radius,
                              const OdGeVector3d& normal) {
  // Batched polylines live in cairo's current path, so they must be stroked before cairo_new_path
  // would throw them away. This also keeps the drawing order.
  flushStroke();
  // Written as a negation so that a NaN radius is refused too.
  if (!(radius > 0) || !std::isfinite(radius)) return;
  if (!inRange(view(), center.x, center.y) || radius / view().unitsPerPixel > kDeviceLimit) return;
  cairo_new_path(m_cr);
  if (isPlanZ(normal) || normal.isZeroLength()) {
    cairo_arc(m_cr, center.x, center.y, radius, 0, odgi::kTwoPi);
  } else {
    OdGeVector3d x, y;
    odgi::planeAxes(normal.normal(), x, y);
    // A tilted circle is seen as an ellipse and is drawn with 128 chords. They stray from the
    // curve by at most about 0.0003 of the radius, or 0.3 pixel at a radius of 1000 pixels.
    const int n = 128;
    for (int i = 0; i < n; ++i) {
      const double t = odgi::kTwoPi * i / n;
      const OdGePoint3d p = center + x * (radius * std::cos(t)) + y * (radius * std::sin(t));
      cairo_line_to(m_cr, p.x, p.y);
    }
    cairo_close_path(m_cr);
  }
  if (traits().fillType() == kOdGiFillAlways)
    fill(false);
  else
    stroke(0.0);
}

// Builds axes sx and sy in the arc's plane, with sx along the start vector, and measures the sweep
// from sx towards sy. Plan arcs become true cairo arcs, tilted ones become chords, and sectors and
// chord arcs are closed and may be filled.
void OdGiCairoContext::circularArc(const OdGePoint3d& center, double radius,
                                   const OdGeVector3d& normal, const OdGeVector3d& startVector,
                                   double sweepAngle, OdGiArcType arcType) {
  flushStroke();
  if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(sweepAngle) || sweepAngle == 0)
    return;
  if (!inRange(view(), center.x, center.y) || radius / view().unitsPerPixel > kDeviceLimit) return;
  OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  OdGeVector3d sx = startVector.orthoProject(n);
  // A start vector that is zero or parallel to the normal gives no direction in the plane, so an
  // arbitrary plane axis takes its place.
  if (sx.isZeroLength()) {
    OdGeVector3d ax, ay;
    odgi::planeAxes(n, ax, ay);
    sx = ax;
  }
  sx.normalize();
  const OdGeVector3d sy = n.crossProduct(sx);
  // Only the simple type may turn into a plain circle; the other types still need their closing
  // lines, so they go on with the sweep clamped to one turn.
  if (std::fabs(sweepAngle) >= odgi::kTwoPi && arcType == kOdGiArcSimple) {
    circle(center, radius, n);
    return;
  }
  const double sweep = std::max(-odgi::kTwoPi, std::min(odgi::kTwoPi, sweepAngle));
  auto at = [&](double t) {
    return center + sx * (radius * std::cos(t)) + sy * (radius * std::sin(t));
  };
  cairo_new_path(m_cr);
  // With the centre as current point, the arc call first draws a line to the arc's start, and
  // closing the path later draws the other side back to the centre.
  if (arcType == kOdGiArcSector) cairo_move_to(m_cr, center.x, center.y);
  if (isPlanZ(n)) {
    // World xy angle of the start; counter-clockwise when the normal points up and the sweep
    // is positive.
    const OdGePoint3d p0 = at(0);
    const double a0 = std::atan2(p0.y - center.y, p0.x - center.x);
    // With the normal pointing down, sy is mirrored and a positive sweep runs clockwise. A quarter
    // turn from +x then ends at -y: a0 is 0 and s is -pi/2. That needs cairo_arc_negative, since
    // cairo_arc would add full turns until the end angle exceeded the start.
    const double s = n.z > 0 ? sweep : -sweep;
    if (s > 0)
      cairo_arc(m_cr, center.x, center.y, radius, a0, a0 + s);
    else
      cairo_arc_negative(m_cr, center.x, center.y, radius, a0, a0 + s);
  } else {
    const int m = odgi::arcChordCount(sweep);
    for (int i = 0; i <= m; ++i) {
      const OdGePoint3d p = at(sweep * i / m);
      cairo_line_to(m_cr, p.x, p.y);
    }
  }
  if (arcType != kOdGiArcSimple) {
    cairo_close_path(m_cr);
    if (traits().fillType() == kOdGiFillAlways) {
      fill(false);
      return;
    }
  }
  stroke(0.0);
}

// Collects polylines of the same colour and width in one cairo path, and flushStroke draws them
// together. The range test covers all points before any is added, so a polyline with one bad point
// is dropped whole and the batch stays intact.
void OdGiCairoContext::polyline(OdInt32 nbPoints, const OdGePoint3d* pVertexList,
                                const OdGeVector3d*, OdGsMarker) {
  if (nbPoints <= 0 || !pVertexList) return;
  for (OdInt32 i = 0; i < nbPoints; ++i)
    if (!inRange(view(), pVertexList[i].x, pVertexList[i].y)) return;
  const OdUInt32 rgb = currentRgb(false);
  const double width = hairlineWorld();
  // The size is tested before adding, so a batch can pass 4096: 4000 pending points plus 500 make
  // 4500, and the next polyline starts a new batch.
  if (m_pending && (rgb != m_pendingRgb || width != m_pendingWidth || m_pendingPoints > 4096))
    flushStroke();
  // A new path may be started only while nothing is pending; otherwise the batch would be lost.
  if (!m_pending) cairo_new_path(m_cr);
  cairo_move_to(m_cr, pVertexList[0].x, pVertexList[0].y);
  // A zero-length line shows up only because flushStroke uses round caps.
  if (nbPoints == 1)  // a point: a dot of one hairline
    cairo_rel_line_to(m_cr, 0, 0);
  for (OdInt32 i = 1; i < nbPoints; ++i) cairo_line_to(m_cr, pVertexList[i].x, pVertexList[i].y);
  m_pending = true;
  m_pendingRgb = rgb;
  m_pendingWidth = width;
  m_pendingPoints += static_cast<size_t>(nbPoints);
}

// Uses the colour and width saved by polyline, because the traits may have changed since. Any
// method that starts its own path has to call this first.
void OdGiCairoContext::flushStroke() {
  if (!m_pending) return;
  m_pending = false;
  m_pendingPoints = 0;
  cairo_set_source_rgb(m_cr, ((m_pendingRgb >> 16) & 0xFF) / 255.0,
                       ((m_pendingRgb >> 8) & 0xFF) / 255.0, (m_pendingRgb & 0xFF) / 255.0);
  cairo_set_line_width(m_cr, m_pendingWidth);
  cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(m_cr);
}

void OdGiCairoContext::polygon(OdInt32 nbPoints, const OdGePoint3d* pVertexList) {
  polyPolygon(1, &nbPoints, pVertexList);
}

// The loops lie one after another in pVertexList, with k as the start of the current one: sizes 4
// and 3 use vertices 0 to 3 and 4 to 6. A negative size counts as an empty loop.
void OdGiCairoContext::polyPolygon(OdInt32 numLoops, const OdInt32* pLoopSizes,
                                   const OdGePoint3d* pVertexList) {
  flushStroke();
  if (numLoops <= 0 || !pLoopSizes || !pVertexList) return;
  cairo_new_path(m_cr);
  size_t k = 0;
  bool any = false;
  for (OdInt32 i = 0; i < numLoops; ++i) {
    const OdInt32 n = std::max<OdInt32>(0, pLoopSizes[i]);
    for (OdInt32 j = 0; j < n; ++j) {
      const OdGePoint3d& p = pVertexList[k + static_cast<size_t>(j)];
      if (!inRange(view(), p.x, p.y)) {
        // The half-built path is cleared, or it would show up in the next drawing call. The whole
        // shape is dropped.
        cairo_new_path(m_cr);
        return;
      }
      if (j == 0)
        cairo_move_to(m_cr, p.x, p.y);
      else
        cairo_line_to(m_cr, p.x, p.y);
    }
    if (n > 0) {
      cairo_close_path(m_cr);
      any = true;
    }
    k += static_cast<size_t>(n);
  }
  if (!any) return;
  if (traits().fillType() == kOdGiFillAlways) {
    fill(true);
  } else {
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    stroke(0.0);
  }
}

// Draws numSegs segments from fromIndex on, where 0 means all that remain. One constant width
// gives a single stroked path with proper corners; varying widths are drawn segment by segment,
// with tapered ones filled as bands.
void OdGiCairoContext::pline(const OdGiPolyline& pl, OdUInt32 fromIndex, OdUInt32 numSegs) {
  flushStroke();
  const unsigned n = pl.numVerts();
  if (n == 0) return;
  const OdGeVector3d normal =
      pl.normal().isZeroLength() ? OdGeVector3d::kZAxis : pl.normal().normal();
  const double elev = pl.elevation();
  auto world = [&](const OdGePoint2d& p) { return odgi::planeToWorld(normal, elev, p.x, p.y); };
  if (n == 1) {
    OdGePoint2d p;
    pl.getPointAt(0, p);
    const OdGePoint3d w = world(p);
    polyline(1, &w);
    return;
  }
  // A closed polyline has an extra segment from the last vertex back to the first. With 5
  // vertices, open, there are 4 segments; from index 1 a request for 10 is cut to 3.
  const unsigned total = pl.isClosed() ? n : n - 1;
  if (fromIndex >= total) return;
  unsigned count = total - fromIndex;
  if (numSegs != 0 && numSegs < count) count = numSegs;

  // Each segment as points along it (arcs sampled only where they do not lie in the plan, or
  // have tapering widths), with its widths.
  const bool planZ = isPlanZ(normal);
  const double sign = normal.z > 0 ? 1.0 : -1.0;
  bool uniform = true;
  double w0First = 0;
  {
    double a, b;
    pl.getWidthsAt(fromIndex, a, b);
    // Negative widths count as zero here and below, and a zero width ends up as the hairline in
    // stroke().
    w0First = std::max(0.0, a);
  }
  for (unsigned i = fromIndex; i < fromIndex + count; ++i) {
    double a, b;
    pl.getWidthsAt(i, a, b);
    if (std::fabs(std::max(0.0, a) - w0First) > 1e-12 ||
        std::fabs(std::max(0.0, b) - w0First) > 1e-12)
      uniform = false;
  }
  // Works in two ways. With samples null, the segment is added to the cairo path, which must
  // already stand at its start unless first is set. With samples given, the path is left alone and
  // the points along the segment are returned. False means an end point is out of range.
  auto addSegment = [&](unsigned i, bool first, std::vector<OdGePoint3d>* samples) -> bool {
    OdGePoint2d a, b;
    pl.getPointAt(i, a);
    pl.getPointAt((i + 1) % n, b);
    const OdGePoint3d p0 = world(a), p1 = world(b);
    if (!inRange(view(), p0.x, p0.y) || !inRange(view(), p1.x, p1.y)) return false;
    if (first && !samples) cairo_move_to(m_cr, p0.x, p0.y);
    OdGePoint2d c;
    double r, a0, sw;
    const bool arc = odgi::bulgeArc(a, b, pl.getBulgeAt(i), c, r, a0, sw);
    if (arc && planZ && !samples) {
      const OdGePoint3d cw = world(c);
      // The start angle is measured again in world xy, because a0 is an angle in the polyline's
      // own plane. A downward normal mirrors that plane, so sign turns the sweep round.
      const double start = std::atan2(p0.y - cw.y, p0.x - cw.x);
      const double s = sw * sign;
      if (s > 0)
        cairo_arc(m_cr, cw.x, cw.y, r, start, start + s);
      else
        cairo_arc_negative(m_cr, cw.x, cw.y, r, start, start + s);
      return true;
    }
    std::vector<OdGePoint3d> pts;
    if (arc) {
      const int m = odgi::arcChordCount(sw);
      for (int k = 0; k <= m; ++k) {
        const double t = a0 + sw * k / m;
        pts.push_back(world(OdGePoint2d(c.x + r * std::cos(t), c.y + r * std::sin(t))));
      }
    } else {
      pts = {p0, p1};
    }
    if (samples) {
      *samples = pts;
      return true;
    }
    // Starts at 1 because the path already stands at the first point.
    for (size_t k = 1; k < pts.size(); ++k) cairo_line_to(m_cr, pts[k].x, pts[k].y);
    return true;
  };

  if (uniform) {
    cairo_new_path(m_cr);
    for (unsigned i = fromIndex; i < fromIndex + count; ++i)
      if (!addSegment(i, i == fromIndex, nullptr)) {
        cairo_new_path(m_cr);
        return;
      }
    // Closing the path gives the first and last segments a mitred corner instead of two butt ends.
    // This is right only when every segment of a closed polyline was drawn.
    if (pl.isClosed() && fromIndex == 0 && count == total) cairo_close_path(m_cr);
    stroke(w0First);
    return;
  }
  for (unsigned i = fromIndex; i < fromIndex + count; ++i) {
    double w0, w1;
    pl.getWidthsAt(i, w0, w1);
    w0 = std::max(0.0, w0);
    w1 = std::max(0.0, w1);
    if (std::fabs(w0 - w1) <= 1e-12) {
      cairo_new_path(m_cr);
      if (addSegment(i, true, nullptr)) stroke(w0);
      cairo_new_path(m_cr);
      continue;
    }
    // Tapered: the outline of the band, filled.
    std::vector<OdGePoint3d> centre;
    if (!addSegment(i, true, &centre) || centre.size() < 2) continue;
    double length = 0;
    // Running length along the centre line, one entry per sample, so the width grows evenly with
    // distance travelled.
    std::vector<double> at(1, 0.0);
    for (size_t k = 1; k < centre.size(); ++k)
      at.push_back(length += centre[k].distanceTo(centre[k - 1]));
    std::vector<OdGePoint3d> side1, side2;
    for (size_t k = 0; k < centre.size(); ++k) {
      const OdGePoint3d& p = centre[k];
      // The direction at a sample runs from its previous to its next neighbour, and at both ends
      // from the one neighbour there is.
      const OdGePoint3d& q0 = centre[k == 0 ? 0 : k - 1];
      const OdGePoint3d& q1 = centre[k + 1 < centre.size() ? k + 1 : k];
      OdGeVector3d dir(q1.x - q0.x, q1.y - q0.y, 0.0);
      dir.normalize();
      const OdGeVector3d left(-dir.y, dir.x, 0.0);
      const double f = length > 0 ? at[k] / length : 0.0;
      // From width 2 to width 4, the sample halfway along gets 0.5 * (2 + 2 * 0.5) = 1.5 on either
      // side.
      const double half = 0.5 * (w0 + (w1 - w0) * f);
      side1.push_back(p + left * half);
      side2.push_back(p - left * half);
    }
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, side1[0].x, side1[0].y);
    for (size_t k = 1; k < side1.size(); ++k) cairo_line_to(m_cr, side1[k].x, side1[k].y);
    // Back along the other side in reverse, so the outline runs round the band instead of crossing
    // it.
    for (size_t k = side2.size(); k-- > 0;) cairo_line_to(m_cr, side2[k].x, side2[k].y);
    cairo_close_path(m_cr);
    // A band is a wide line, so it takes the line colour; fill() would use the area colour.
    setSource(false);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(m_cr);
  }
}

// Switching off draws whatever was held so far.
void OdGiCairoContext::setTextsInReadingOrder(bool on) {
  if (!on) flushTexts();
  m_holdTexts = on;
}

// Sorts the held texts top to bottom and then along the baseline, using the first text's direction
// for all of them. With horizontal text, (50,10), (0,10) and (0,20) are drawn as (0,20), (0,10),
// (50,10).
void OdGiCairoContext::flushTexts() {
  if (m_held.empty()) return;
  std::vector<HeldText> held;
  held.swap(m_held);
  OdGeVector3d dir = held[0].direction;
  if (dir.isZeroLength()) dir = OdGeVector3d::kXAxis;
  dir.normalize();
  const OdGeVector3d up(-dir.y, dir.x, 0);
  const double tol = 1e-9 * (1.0 + std::fabs(held[0].position.x) + std::fabs(held[0].position.y));
  std::stable_sort(held.begin(), held.end(), [&](const HeldText& a, const HeldText& b) {
    const double ua = up.dotProduct(a.position.asVector()),
                 ub = up.dotProduct(b.position.asVector());
    if (std::fabs(ua - ub) > tol) return ua > ub;
    return dir.dotProduct(a.position.asVector()) < dir.dotProduct(b.position.asVector()) - tol;
  });
  const OdGiTraitsData keep = traits().data();
  for (const HeldText& t : held) {
    // Each text is drawn with the traits in force when it was handed in. It goes to drawText
    // directly, because text() would put it back in the list while holding is on.
    traits().setData(t.traits);
    drawText(t.position, t.normal, t.direction, t.height, t.width, t.oblique, t.msg);
  }
  traits().setData(keep);
}

void OdGiCairoContext::text(const OdGePoint3d& position, const OdGeVector3d& normal,
                            const OdGeVector3d& direction, double height, double width,
                            double oblique, const OdString& msg) {
  if (m_holdTexts) {
    m_held.push_back(
        HeldText{traits().data(), position, normal, direction, height, width, oblique, msg});
    return;
  }
  drawText(position, normal, direction, height, width, oblique, msg);
}

// Places each character by OdFont's advances, counted in ems along the baseline, and not by
// cairo's own. The text is shown as font glyphs, or filled as outlines when those are asked for or
// no font is open.
void OdGiCairoContext::drawText(const OdGePoint3d& position, const OdGeVector3d& normal,
                                const OdGeVector3d& direction, double height, double width,
                                double oblique, const OdString& msg) {
  flushStroke();
  if (msg.isEmpty() || !(height > 0) || !std::isfinite(height)) return;
  if (!inRange(view(), position.x, position.y) || height / view().unitsPerPixel > kDeviceLimit)
    return;
  const OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
  OdGeVector3d dir = direction.orthoProject(n);
  if (dir.isZeroLength()) {
    OdGeVector3d ay;
    odgi::planeAxes(n, dir, ay);
  }
  dir.normalize();
  const OdGeVector3d up = n.crossProduct(dir);
  const double wf = (width > 0 && std::isfinite(width)) ? width : 1.0;
  const double t = std::isfinite(oblique) ? std::tan(oblique) : 0.0;
  // One em along the baseline and one up, in world units: the glyphs' space as the metrics
  // measure it.
  const double a = height * wf * dir.x, b = height * wf * dir.y;
  const double c = height * (t * dir.x + up.x), e = height * (t * dir.y + up.y);
  // Text in a plane seen edge-on collapses to a line and gives a matrix without an inverse, which
  // would put the cairo context into an error state.
  if (!std::isfinite(a + b + c + e) || std::fabs(a * e - b * c) < 1e-300) return;
  setSource(false);

  CairoFaces& faces = CairoFaces::instance();
  if (m_textOutlines || !faces.available()) {
    cairo_save(m_cr);
    cairo_matrix_t m;
    cairo_matrix_init(&m, a, b, c, e, position.x, position.y);
    cairo_transform(m_cr, &m);
    cairo_new_path(m_cr);
    double pen = 0.0;
    for (int i = 0; i < msg.getLength(); ++i) {
      const OdChar ch = msg.getAt(i);
      for (const OdGlyphStep& st : OdFont::glyphOutline(ch)) {
        switch (st.kind) {
          case OdGlyphStep::kMove:
            cairo_move_to(m_cr, pen + st.x, st.y);
            break;
          case OdGlyphStep::kLine:
            cairo_line_to(m_cr, pen + st.x, st.y);
            break;
          case OdGlyphStep::kQuad: {
            // The quadratic as the cubic with the same shape.
            double x0, y0;
            cairo_get_current_point(m_cr, &x0, &y0);
            const double qx = pen + st.c1x, qy = st.c1y, x = pen + st.x, y = st.y;
            // Each cubic control point lies two thirds of the way from an end to the quadratic's
            // control point: for x values 0, 3 and 6 they are 2 and 4.
            cairo_curve_to(m_cr, x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0),
                           x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), x, y);
            break;
          }
          case OdGlyphStep::kCubic:
            cairo_curve_to(m_cr, pen + st.c1x, st.c1y, pen + st.c2x, st.c2y, pen + st.x, st.y);
            break;
          case OdGlyphStep::kClose:
            cairo_close_path(m_cr);
            break;
        }
      }
      pen += OdFont::charAdvance(ch);
    }
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
    return;
  }

  // Font space has y down: the font matrix turns it into the em space above.
  cairo_matrix_t fm;
  cairo_matrix_init(&fm, a, b, -c, -e, 0, 0);
  cairo_set_font_matrix(m_cr, &fm);
  // Runs of characters from one face, each shown with its text so that a PDF reader maps the
  // glyphs back to the characters.
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  cairo_font_face_t* runFace = nullptr;
  // Shows the collected run and empties it. One call can use only one font face, so a change of
  // face ends the run.
  auto flush = [&] {
    if (!glyphs.empty() && runFace) {
      cairo_set_font_face(m_cr, runFace);
      cairo_show_text_glyphs(m_cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(),
                             static_cast<int>(clusters.size()), cairo_text_cluster_flags_t(0));
    }
    glyphs.clear();
    clusters.clear();
    utf8.clear();
  };
  double pen = 0.0;
  for (int i = 0; i < msg.getLength(); ++i) {
    const OdChar ch = msg.getAt(i);
    const unsigned long code = static_cast<unsigned long>(ch);
    const double advance = OdFont::charAdvance(ch);
    // A character that cannot be shown still moves the pen by its advance, so the ones after it
    // keep their places.
    if (validCodePoint(code)) {
      const CairoFaces::Pick p = faces.pick(ch);
      if (p.face != runFace) {
        // Must come before runFace changes, since the collected glyphs belong to the old face.
        flush();
        runFace = p.face;
      }
      cairo_glyph_t g;
      g.index = p.index;
      g.x = position.x + a * pen;
      g.y = position.y + b * pen;
      glyphs.push_back(g);
      const size_t before = utf8.size();
      appendUtf8(utf8, code);
      cairo_text_cluster_t cl;
      // One glyph per character. The byte and glyph counts of all clusters have to add up to the
      // lengths passed in flush, or cairo rejects the call.
      cl.num_bytes = static_cast<int>(utf8.size() - before);
      cl.num_glyphs = 1;
      clusters.push_back(cl);
    }
    pen += advance;
  }
  flush();
}
