// Text metrics from the installed fonts through FreeType (see OdFont.h for the rules).
#include "OdFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Measures text and supplies glyph outlines, with OdFont's static functions passing each request
// to a single FontSet built on first use. Its constructor opens the font files once, and after
// that each character is resolved on demand and kept in one cache for metrics and another for
// outlines, both behind one mutex. A character is sought in the primary font, then in the
// fallbacks in order, and otherwise gets a fixed box, so measuring works with no font installed.
// Cached values are in em units, and measure() scales them to the text height and width factor.
const char* const kPrimaryPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FallbackFont {
  const char* path;
  const char* family;
};
const FallbackFont kFallbacks[] = {
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "WenQuanYi Micro Hei"},
    {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "Droid Sans Fallback"},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK SC"},
};

// DejaVu Sans's own values, for when the font is missing.
const double kFallbackAscent = 1901.0 / 2048.0;
// Positive, like m_descent: a distance below the baseline, not a coordinate.
const double kFallbackDescent = 483.0 / 2048.0;

struct Glyph {
  double advance = 0.0;  // em units
  bool hasInk = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool found = false;
};

class FontSet {
 public:
  // The initialisation of a local static is thread-safe, so threads that race here still share one
  // set.
  static FontSet& instance() {
    static FontSet* s = new FontSet;  // lives until exit; FreeType faces are never torn down
    return *s;
  }

  // Returns a copy, so the caller needs no lock to read it.
  Glyph glyph(OdChar ch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cache.find(ch);
    if (it != m_cache.end()) return it->second;
    Glyph g = lookup(ch);
    m_cache.emplace(ch, g);
    return g;
  }

  // Cached like the metrics; the map's nodes never move, so the reference stays valid.
  const std::vector<OdGlyphStep>& outline(OdChar ch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_outlines.find(ch);
    if (it != m_outlines.end()) return it->second;
    // outlineOf() runs with the mutex held, so it must take metrics through lookupLocked();
    // calling glyph() there would lock the non-recursive mutex a second time.
    return m_outlines.emplace(ch, outlineOf(ch)).first->second;
  }

  // This and the next three getters take no lock, because only the constructor sets the members
  // they read.
  bool primaryLoaded() const { return m_primary != nullptr; }
  double ascent() const { return m_ascent; }
  double descent() const { return m_descent; }
  const std::string& family() const { return m_family; }

 private:
  FontSet() {
    // Without the library no face is opened, and every character then falls to the fixed rule in
    // lookup().
    if (FT_Init_FreeType(&m_lib) != 0) {
      m_lib = nullptr;
    } else {
      m_primary = open(kPrimaryPath);
      for (const FallbackFont& f : kFallbacks) {
        FT_Face face = open(f.path);
        if (face) {
          // Every fallback that opens is searched, in table order, but only the first one gives
          // its name to the family list.
          m_fallbacks.push_back(face);
          if (m_fallbackFamily.empty()) m_fallbackFamily = f.family;
        }
      }
    }
    if (m_primary) {
      const double em = m_primary->units_per_EM;
      m_ascent = m_primary->ascender / em;
      // FreeType gives the descender as a coordinate, normally negative below the baseline; the
      // sign is turned to make it a distance.
      m_descent = -m_primary->descender / em;
    }
    m_family = "'DejaVu Sans'";
    // With the first fallback present the list reads 'DejaVu Sans', 'WenQuanYi Micro Hei',
    // sans-serif.
    if (!m_fallbackFamily.empty()) m_family += ", '" + m_fallbackFamily + "'";
    m_family += ", sans-serif";
  }

  FT_Face open(const char* path) {
    FT_Face face = nullptr;
    // Index 0 takes the first face, which matters for the .ttc files, as these can hold several.
    if (FT_New_Face(m_lib, path, 0, &face) != 0) return nullptr;
    // Every metric is divided by units_per_EM, so a face that reports 0, as one without scalable
    // outlines does, is refused here.
    if (face->units_per_EM == 0) {
      FT_Done_Face(face);
      return nullptr;
    }
    return face;
  }

  // Leaves g untouched when it returns false, so lookup() can try the next face with the same g.
  static bool load(FT_Face face, OdChar ch, Glyph& g) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(ch));
    // Index 0 is FreeType's answer for a character the face doesn't map.
    if (index == 0) return false;
    // Unscaled loading gives metrics in font units: with 2048 units to the em, an advance of 1024
    // becomes 0.5.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
    const double em = face->units_per_EM;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    g.found = true;
    g.advance = m.horiAdvance / em;
    g.hasInk = m.width > 0 && m.height > 0;
    if (g.hasInk) {
      g.minX = m.horiBearingX / em;
      g.maxX = (m.horiBearingX + m.width) / em;
      g.maxY = m.horiBearingY / em;
      // horiBearingY is the top of the ink above the baseline, so top minus height is the bottom,
      // negative for letters that reach below it.
      g.minY = (m.horiBearingY - m.height) / em;
    }
    return true;
  }

  Glyph lookup(OdChar ch) {
    Glyph g;
    if (m_primary && load(m_primary, ch, g)) return g;
    for (FT_Face f : m_fallbacks)
      if (load(f, ch, g)) return g;
    // No font has it: the fixed rule, with an ink box filling the advance up to the capitals.
    g = Glyph();
    g.advance = OdFont::isWideChar(ch) ? 1.0 : 0.6;
    // Control characters and the plain, no-break and ideographic spaces advance the pen but get no
    // ink.
    if (ch > 0x20 && ch != 0xA0 && ch != 0x3000) {
      g.hasInk = true;
      g.minX = 0.05 * g.advance;
      // For a narrow character the ink runs from 0.03 to 0.57 of its 0.6 advance.
      g.maxX = 0.95 * g.advance;
      g.minY = 0.0;
      g.maxY = 0.73;
    }
    return g;
  }

  // The face whose glyph measures ch (the one lookup() takes it from), or null.
  FT_Face faceOf(OdChar ch) const {
    const FT_ULong code = static_cast<FT_ULong>(ch);
    if (m_primary && FT_Get_Char_Index(m_primary, code) != 0) return m_primary;
    for (FT_Face f : m_fallbacks)
      if (FT_Get_Char_Index(f, code) != 0) return f;
    return nullptr;
  }

  // State handed through FreeType's untyped user pointer to the callbacks below; open is true
  // between a move and its matching close.
  struct Decomposer {
    std::vector<OdGlyphStep>* steps;
    double em;
    bool open = false;
  };
  static void step(Decomposer* d, OdGlyphStep::Kind kind, const FT_Vector* to,
                   const FT_Vector* c1 = nullptr, const FT_Vector* c2 = nullptr) {
    OdGlyphStep s;
    s.kind = kind;
    s.x = to->x / d->em;
    s.y = to->y / d->em;
    if (c1) s.c1x = c1->x / d->em, s.c1y = c1->y / d->em;
    if (c2) s.c2x = c2->x / d->em, s.c2y = c2->y / d->em;
    d->steps->push_back(s);
  }
  // FreeType reports no end of contour, so a contour is closed when the next one starts, and the
  // last one by outlineOf() after the decomposition.
  static void closeContour(Decomposer* d) {
    if (!d->open) return;
    OdGlyphStep s;
    s.kind = OdGlyphStep::kClose;
    d->steps->push_back(s);
    d->open = false;
  }
  static int moveTo(const FT_Vector* to, void* user) {
    Decomposer* d = static_cast<Decomposer*>(user);
    closeContour(d);
    step(d, OdGlyphStep::kMove, to);
    d->open = true;
    // Zero tells FT_Outline_Decompose to go on; any other value would stop it.
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    step(static_cast<Decomposer*>(user), OdGlyphStep::kLine, to);
    return 0;
  }
  static int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    step(static_cast<Decomposer*>(user), OdGlyphStep::kQuad, to, c);
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    step(static_cast<Decomposer*>(user), OdGlyphStep::kCubic, to, c1, c2);
    return 0;
  }

  std::vector<OdGlyphStep> outlineOf(OdChar ch) {
    std::vector<OdGlyphStep> steps;
    FT_Face face = faceOf(ch);
    if (face) {
      const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(ch));
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
          face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Zeroing also clears shift and delta, so points arrive in plain font units and step()
        // only has to divide by the em.
        FT_Outline_Funcs funcs = {};
        funcs.move_to = &moveTo;
        funcs.line_to = &lineTo;
        funcs.conic_to = &conicTo;
        funcs.cubic_to = &cubicTo;
        Decomposer d{&steps, static_cast<double>(face->units_per_EM)};
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) != 0) steps.clear();
        closeContour(&d);
      }
      return steps;
    }
    // No font has it: a hollow box over the ink box of the fixed rule (lookup()).
    const Glyph g = lookupLocked(ch);
    if (!g.hasInk) return steps;
    const double w = 0.06;
    auto box = [&](double x0, double y0, double x1, double y1, bool ccw) {
      const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
      for (int k = 0; k < 4; ++k) {
        // Turned round, the corners come in the order 0, 3, 2, 1. The inner box thus winds against
        // the outer one, which keeps it hollow under a nonzero fill rule.
        const int i = ccw ? k : (4 - k) % 4;
        OdGlyphStep s;
        s.kind = k == 0 ? OdGlyphStep::kMove : OdGlyphStep::kLine;
        s.x = xs[i];
        s.y = ys[i];
        steps.push_back(s);
      }
      OdGlyphStep c;
      c.kind = OdGlyphStep::kClose;
      steps.push_back(c);
    };
    box(g.minX, g.minY, g.maxX, g.maxY, true);
    // The frame is 0.06 em thick: a narrow character's hole spans 0.09 to 0.51 across and 0.06 to
    // 0.67 up.
    box(g.minX + w, g.minY + w, g.maxX - w, g.maxY - w, false);
    return steps;
  }

  // The metrics of ch with the mutex already held.
  Glyph lookupLocked(OdChar ch) {
    auto it = m_cache.find(ch);
    if (it != m_cache.end()) return it->second;
    Glyph g = lookup(ch);
    m_cache.emplace(ch, g);
    return g;
  }

  // Guards both caches and also the faces, since each FT_Load_Glyph overwrites its face's single
  // glyph slot.
  std::mutex m_mutex;
  std::unordered_map<OdChar, Glyph> m_cache;
  std::unordered_map<OdChar, std::vector<OdGlyphStep>> m_outlines;
  FT_Library m_lib = nullptr;
  FT_Face m_primary = nullptr;
  std::vector<FT_Face> m_fallbacks;
  std::string m_fallbackFamily;
  std::string m_family;
  double m_ascent = kFallbackAscent;
  double m_descent = kFallbackDescent;
};

}  // namespace

OdTextMetrics OdFont::measure(const OdString& msg, double height, double widthFactor) {
  FontSet& fs = FontSet::instance();
  OdTextMetrics m;
  m.ascent = fs.ascent() * height;
  m.descent = fs.descent() * height;
  // The width factor stretches only horizontal values; heights scale with height alone.
  const double sx = height * widthFactor;
  double pen = 0.0;
  for (int i = 0; i < msg.getLength(); ++i) {
    const Glyph g = fs.glyph(msg.getAt(i));
    if (g.hasInk) {
      const double x0 = pen + g.minX * sx, x1 = pen + g.maxX * sx;
      const double y0 = g.minY * height, y1 = g.maxY * height;
      if (!m.hasInk) {
        // A negative width factor makes x0 the larger of the two, hence the min and max.
        m.inkMinX = std::min(x0, x1);
        m.inkMaxX = std::max(x0, x1);
        m.inkMinY = y0;
        m.inkMaxY = y1;
        m.hasInk = true;
      } else {
        m.inkMinX = std::min(m.inkMinX, std::min(x0, x1));
        m.inkMaxX = std::max(m.inkMaxX, std::max(x0, x1));
        m.inkMinY = std::min(m.inkMinY, y0);
        m.inkMaxY = std::max(m.inkMaxY, y1);
      }
    }
    // Characters without ink move the pen too, so trailing spaces count in the advance but not in
    // the ink box. Two narrow fixed-rule characters at height 10 and factor 1 advance 12, with ink
    // from 0.3 to 11.7.
    pen += g.advance * sx;
  }
  m.advance = pen;
  return m;
}

double OdFont::charAdvance(OdChar ch) {
  return FontSet::instance().glyph(ch).advance;
}
double OdFont::ascentRatio() {
  return FontSet::instance().ascent();
}
double OdFont::descentRatio() {
  return FontSet::instance().descent();
}
bool OdFont::primaryFontLoaded() {
  return FontSet::instance().primaryLoaded();
}
bool OdFont::hasGlyph(OdChar ch) {
  return FontSet::instance().glyph(ch).found;
}
const char* OdFont::svgFontFamily() {
  // The pointer stays valid until exit, because the set is never destroyed and its family string
  // never changes after construction.
  return FontSet::instance().family().c_str();
}
const std::vector<OdGlyphStep>& OdFont::glyphOutline(OdChar ch) {
  return FontSet::instance().outline(ch);
}

// Decides the advance only for characters that no font supplies: 0x4E2D lies in 0x4E00 to 0x9FFF
// and gets a full em, while 0x41 is in no range and gets 0.6.
bool OdFont::isWideChar(OdChar ch) {
  const unsigned long c = static_cast<unsigned long>(ch);
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x2FFFD) ||
         (c >= 0x30000 && c <= 0x3FFFD);
}
