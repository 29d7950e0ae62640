// Text metrics of the platform's one text font, shared by text extents and the SVG writer so
// that a text's extents and its rendering agree.
//
// The font is DejaVu Sans (fonts-dejavu-core); characters it has no glyph for are measured in
// the first fallback font that has one (WenQuanYi Micro Hei from fonts-wqy-microhei, Droid Sans
// Fallback or Noto Sans CJK, whichever is installed), so CJK text gets its real widths. A
// character no installed font covers is measured as a full em when it is an East Asian wide or
// full-width character and as 0.6 em otherwise; the same rule stands in for the whole font when
// DejaVu Sans itself is missing (ascent 0.928 em, descent 0.236 em, DejaVu's values).
//
// A text height is the font size (the em): capital letters stand about 0.73 of it above the
// baseline. Advances are summed without kerning; the SVG writer draws the glyph outlines at
// those advances.
#pragma once

#include <vector>

#include "OdString.h"
#include "OdaCommon.h"

struct OdTextMetrics {
  double advance = 0.0;  // width of the string along the baseline, width factor applied
  double ascent = 0.0;   // the font's ascent above the baseline (same for every string)
  double descent = 0.0;  // the font's descent below the baseline, positive
  // Ink box of the glyphs relative to the start of the baseline; hasInk false for strings of
  // spaces and the empty string.
  bool hasInk = false;
  double inkMinX = 0.0, inkMinY = 0.0, inkMaxX = 0.0, inkMaxY = 0.0;
};

// One step of a glyph's outline, in em units of height 1: x along the baseline from the pen
// position, y up from the baseline. Contours start with kMove and end with kClose; curves are
// quadratic (one control point) or cubic (two), as the font stores them. Filled by the
// non-zero winding rule.
struct OdGlyphStep {
  enum Kind { kMove, kLine, kQuad, kCubic, kClose };
  Kind kind = kMove;
  double x = 0.0, y = 0.0;      // the end point (unused for kClose)
  double c1x = 0.0, c1y = 0.0;  // first control point (kQuad, kCubic)
  double c2x = 0.0, c2y = 0.0;  // second control point (kCubic)
};

class OdFont {
 public:
  // Height of capital letters of the font (DejaVu Sans: 1493 of 2048 units) per em. Text
  // heights in DXF are capital heights, the platform's are font sizes: DXF filing converts.
  static constexpr double kCapHeightRatio = 1493.0 / 2048.0;
  // Metrics of msg at the given height and width factor.
  static OdTextMetrics measure(const OdString& msg, double height, double widthFactor = 1.0);
  // Advance of one character at height 1.
  static double charAdvance(OdChar ch);
  // Ascent and descent at height 1.
  static double ascentRatio();
  static double descentRatio();
  // Whether DejaVu Sans was found (otherwise the fixed fallback metrics apply).
  static bool primaryFontLoaded();
  // Whether some installed font has a glyph for ch.
  static bool hasGlyph(OdChar ch);
  // The family list of the fonts in use ("DejaVu Sans", the fallback in use, sans-serif), for
  // documents that name them.
  static const char* svgFontFamily();
  // East Asian wide or full-width character (measured as one em without a glyph).
  static bool isWideChar(OdChar ch);
  // The outline of ch's glyph from the font that measures it, so that drawing it puts its ink
  // where the metrics say. Empty for a glyph without ink (a space). A character no installed
  // font covers gets a hollow box over the ink box its metrics give it.
  static const std::vector<OdGlyphStep>& glyphOutline(OdChar ch);
};
