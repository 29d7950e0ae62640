// Text metrics from the installed fonts through FreeType (see OdFont.h for the rules).
#include "OdFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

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
const double kFallbackDescent = 483.0 / 2048.0;

struct Glyph {
  double advance = 0.0;  // em units
  bool hasInk = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool found = false;
};

class FontSet {
 public:
  static FontSet& instance() {
    static FontSet* s = new FontSet;  // lives until exit; FreeType faces are never torn down
    return *s;
  }

  Glyph glyph(OdChar ch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cache.find(ch);
    if (it != m_cache.end()) return it->second;
    Glyph g = lookup(ch);
    m_cache.emplace(ch, g);
    return g;
  }

  bool primaryLoaded() const { return m_primary != nullptr; }
  double ascent() const { return m_ascent; }
  double descent() const { return m_descent; }
  const std::string& family() const { return m_family; }

 private:
  FontSet() {
    if (FT_Init_FreeType(&m_lib) != 0) {
      m_lib = nullptr;
    } else {
      m_primary = open(kPrimaryPath);
      for (const FallbackFont& f : kFallbacks) {
        FT_Face face = open(f.path);
        if (face) {
          m_fallbacks.push_back(face);
          if (m_fallbackFamily.empty()) m_fallbackFamily = f.family;
        }
      }
    }
    if (m_primary) {
      const double em = m_primary->units_per_EM;
      m_ascent = m_primary->ascender / em;
      m_descent = -m_primary->descender / em;
    }
    m_family = "'DejaVu Sans'";
    if (!m_fallbackFamily.empty()) m_family += ", '" + m_fallbackFamily + "'";
    m_family += ", sans-serif";
  }

  FT_Face open(const char* path) {
    FT_Face face = nullptr;
    if (FT_New_Face(m_lib, path, 0, &face) != 0) return nullptr;
    if (face->units_per_EM == 0) {
      FT_Done_Face(face);
      return nullptr;
    }
    return face;
  }

  static bool load(FT_Face face, OdChar ch, Glyph& g) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(ch));
    if (index == 0) return false;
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
    if (ch > 0x20 && ch != 0xA0 && ch != 0x3000) {
      g.hasInk = true;
      g.minX = 0.05 * g.advance;
      g.maxX = 0.95 * g.advance;
      g.minY = 0.0;
      g.maxY = 0.73;
    }
    return g;
  }

  std::mutex m_mutex;
  std::unordered_map<OdChar, Glyph> m_cache;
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
  const double sx = height * widthFactor;
  double pen = 0.0;
  for (int i = 0; i < msg.getLength(); ++i) {
    const Glyph g = fs.glyph(msg.getAt(i));
    if (g.hasInk) {
      const double x0 = pen + g.minX * sx, x1 = pen + g.maxX * sx;
      const double y0 = g.minY * height, y1 = g.maxY * height;
      if (!m.hasInk) {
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
    pen += g.advance * sx;
  }
  m.advance = pen;
  return m;
}

double OdFont::charAdvance(OdChar ch) { return FontSet::instance().glyph(ch).advance; }
double OdFont::ascentRatio() { return FontSet::instance().ascent(); }
double OdFont::descentRatio() { return FontSet::instance().descent(); }
bool OdFont::primaryFontLoaded() { return FontSet::instance().primaryLoaded(); }
bool OdFont::hasGlyph(OdChar ch) { return FontSet::instance().glyph(ch).found; }
const char* OdFont::svgFontFamily() { return FontSet::instance().family().c_str(); }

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
