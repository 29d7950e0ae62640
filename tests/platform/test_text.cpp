// Text: extents from real font metrics, the metrics helper, drawing and transformation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "DbText.h"
#include "Gi/GiRecorder.h"
#include "OdFont.h"

namespace {

const double kPi = 3.14159265358979323846;

// The setters' results are dropped here, so a refused height would pass unnoticed. Callers must
// hand in valid values, and the refusal test calls setHeight itself.
OdDbTextPtr makeText(const OdString& s, double height = 10.0, const OdGePoint3d& pos = {0, 0, 0}) {
  OdDbTextPtr t = OdDbText::createObject();
  t->setTextString(s);
  t->setHeight(height);
  t->setPosition(pos);
  return t;
}

// This is the width of the extents box, not the bare advance, taken from a new unrotated text at
// the origin. EXPECT is used because gtest's ASSERT macros return without a value and cannot stand
// in a function that returns a double.
double widthOf(const OdString& s, double height = 10.0) {
  OdDbExtents ext;
  EXPECT_EQ(makeText(s, height)->getGeomExtents(ext), eOk);
  return ext.maxPoint().x - ext.minPoint().x;
}

TEST(FontMetrics, PrimaryFontIsLoaded) {
  // The platform font package is a build dependency; without it every width would be the
  // fixed fallback and these tests would not measure real metrics.
  ASSERT_TRUE(OdFont::primaryFontLoaded());
  // Font units over 2048 units per em. A text of height 10 therefore reaches about 9.28 above its
  // baseline and 2.36 below it.
  EXPECT_NEAR(OdFont::ascentRatio(), 1901.0 / 2048.0, 1e-12);
  EXPECT_NEAR(OdFont::descentRatio(), 483.0 / 2048.0, 1e-12);
  EXPECT_NE(std::string(OdFont::svgFontFamily()).find("DejaVu Sans"), std::string::npos);
}

TEST(FontMetrics, RealAdvancesDifferPerCharacter) {
  // Proportional font: a W is wider than an i, and advances add up.
  const OdTextMetrics i3 = OdFont::measure(OD_T("iii"), 1.0);
  const OdTextMetrics w3 = OdFont::measure(OD_T("WWW"), 1.0);
  // With one fixed advance per character both strings would measure the same, so this fails if the
  // fallback width is in use.
  EXPECT_GT(w3.advance, 2 * i3.advance);
  EXPECT_NEAR(w3.advance, 3 * OdFont::charAdvance(L'W'), 1e-12);
  // DejaVu Sans: 'W' advances 2025 and a space 651 font units of 2048.
  EXPECT_NEAR(OdFont::charAdvance(L'W'), 2025.0 / 2048.0, 1e-12);
  EXPECT_NEAR(OdFont::charAdvance(L' '), 651.0 / 2048.0, 1e-12);
}

TEST(FontMetrics, ScalesWithHeightAndWidthFactor) {
  const OdTextMetrics a = OdFont::measure(OD_T("Note 12"), 1.0);
  // The height scales both directions and the width factor only the advance: 4.0 * 0.5 gives twice
  // the advance, while ascent and ink height grow by the full 4.
  const OdTextMetrics b = OdFont::measure(OD_T("Note 12"), 4.0, 0.5);
  EXPECT_NEAR(b.advance, a.advance * 2.0, 1e-12);
  EXPECT_NEAR(b.ascent, a.ascent * 4.0, 1e-12);
  EXPECT_NEAR(b.inkMaxY, a.inkMaxY * 4.0, 1e-12);
  EXPECT_TRUE(a.hasInk);
  EXPECT_FALSE(OdFont::measure(OD_T("   "), 1.0).hasInk);
}

TEST(FontMetrics, WideCharactersGetTheirWidth) {
  const OdChar zhong = 0x4E2D;  // a CJK ideograph
  const double w = OdFont::charAdvance(zhong);
  // Whether a font with this glyph is installed depends on the machine, so either outcome is
  // accepted, each with its own expected width.
  if (OdFont::hasGlyph(zhong)) {
    // Measured in a CJK font: ideographs are square, one em wide, far wider than a Latin i.
    EXPECT_NEAR(w, 1.0, 0.05);
  } else {
    EXPECT_EQ(w, 1.0);  // the documented fallback for wide characters
  }
  EXPECT_GT(w, 2 * OdFont::charAdvance(L'i'));
  // The trailing 0 ends the string. Each ideograph may come from a font or from the fallback; if
  // both fall back, the height of 2.0 gives 2 * (1 + 1) = 4.
  const OdChar pair[] = {zhong, 0x6587, 0};
  EXPECT_NEAR(OdFont::measure(OdString(pair), 2.0).advance, 2.0 * (w + OdFont::charAdvance(0x6587)),
              1e-12);
}

TEST(FontMetrics, CharactersNoFontHasFollowTheFallbackRule) {
  const OdChar narrow = static_cast<OdChar>(0x10FFFD);  // private use, in no font
  const OdChar wide = static_cast<OdChar>(0x3FFFD);     // unassigned wide plane
  // Asserted first, because the widths below are the fallback's only while no font supplies these
  // characters.
  ASSERT_FALSE(OdFont::hasGlyph(narrow));
  ASSERT_FALSE(OdFont::hasGlyph(wide));
  EXPECT_TRUE(OdFont::isWideChar(wide));
  EXPECT_FALSE(OdFont::isWideChar(narrow));
  EXPECT_EQ(OdFont::charAdvance(narrow), 0.6);
  EXPECT_EQ(OdFont::charAdvance(wide), 1.0);
}

// The outline's points (end and control points) of one glyph, and its contour count.
struct OutlineBox {
  int contours = 0, closes = 0;
  // The limits start inverted, so the first point sets all four sides. An outline without points
  // leaves min above max.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};
OutlineBox outlineBox(OdChar ch) {
  OutlineBox b;
  auto take = [&](double x, double y) {
    b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
    b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
  };
  for (const OdGlyphStep& s : OdFont::glyphOutline(ch)) {
    if (s.kind == OdGlyphStep::kMove) ++b.contours;
    // A close step is counted and skipped before take, so whatever coordinates it holds stay out
    // of the box.
    if (s.kind == OdGlyphStep::kClose) {
      ++b.closes;
      continue;
    }
    take(s.x, s.y);
    // A curve stays within the hull of its end and control points, so this box encloses it but can
    // be larger than the curve. The test below compares exactly this box with the ink box.
    if (s.kind == OdGlyphStep::kQuad || s.kind == OdGlyphStep::kCubic) take(s.c1x, s.c1y);
    if (s.kind == OdGlyphStep::kCubic) take(s.c2x, s.c2y);
  }
  return b;
}

struct OutlineCase {
  const char* name;
  OdChar ch;
  int contours;  // -1: at least one
};
// gtest finds this by argument-dependent lookup and prints the name in failure messages instead of
// the struct's raw bytes.
void PrintTo(const OutlineCase& c, std::ostream* os) {
  *os << c.name;
}

// An O has an outer and an inner edge, an i a stem and a dot. The last case expects two contours
// although no font has the character, so a missing glyph must still draw something.
const OutlineCase kOutlines[] = {
    {"CapitalO", L'O', 2}, {"SmallI", L'i', 2},          {"Ampersand", L'&', -1},
    {"Cjk", 0x4E2D, -1},   {"NoFontHasIt", 0x10FFFD, 2},
};

class GlyphOutlineTest : public ::testing::TestWithParam<OutlineCase> {};
// The case name ends the test's name, as in
// Glyphs/GlyphOutlineTest.FillsTheInkBoxOfItsMetrics/CapitalO, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Glyphs, GlyphOutlineTest, ::testing::ValuesIn(kOutlines),
                         [](const ::testing::TestParamInfo<OutlineCase>& info) {
                           return std::string(info.param.name);
                         });

// The outline a viewer draws lies in the ink box the extents are measured with, and fills it:
// its extreme points are the box's sides.
TEST_P(GlyphOutlineTest, FillsTheInkBoxOfItsMetrics) {
  const OdChar ch = GetParam().ch;
  const OdChar str[] = {ch, 0};
  const OdTextMetrics m = OdFont::measure(OdString(str), 1.0);
  ASSERT_TRUE(m.hasInk);
  const OutlineBox b = outlineBox(ch);
  if (GetParam().contours >= 0)
    EXPECT_EQ(b.contours, GetParam().contours);
  else
    EXPECT_GT(b.contours, 0);
  EXPECT_EQ(b.closes, b.contours) << "every contour is closed";
  EXPECT_NEAR(b.minX, m.inkMinX, 1e-9);
  EXPECT_NEAR(b.maxX, m.inkMaxX, 1e-9);
  EXPECT_NEAR(b.minY, m.inkMinY, 1e-9);
  EXPECT_NEAR(b.maxY, m.inkMaxY, 1e-9);
}

TEST(GlyphOutline, ASpaceHasNone) {
  EXPECT_TRUE(OdFont::glyphOutline(L' ').empty());
  EXPECT_TRUE(OdFont::glyphOutline(0x3000).empty());  // the ideographic space
}

TEST(Text, ExtentsComeFromTheMetrics) {
  OdDbTextPtr t = makeText(OD_T("Hello"), 10.0, {100, 50, 2});
  OdDbExtents ext;
  ASSERT_EQ(t->getGeomExtents(ext), eOk);
  const OdTextMetrics m = OdFont::measure(OD_T("Hello"), 10.0);
  // The box spans both the advance and the ink: ink overhanging either end widens it, and ink that
  // stops short does not narrow it.
  EXPECT_NEAR(ext.minPoint().x, 100 + std::min(0.0, m.inkMinX), 1e-12);
  EXPECT_NEAR(ext.maxPoint().x, 100 + std::max(m.advance, m.inkMaxX), 1e-12);
  // The vertical sides come from the font's ratios, not from the ink, so "Hello" gets room for
  // descenders it does not have: about 47.64 to 59.28 here.
  EXPECT_NEAR(ext.minPoint().y, 50 - 10 * OdFont::descentRatio(), 1e-12);
  EXPECT_NEAR(ext.maxPoint().y, 50 + 10 * OdFont::ascentRatio(), 1e-12);
  EXPECT_EQ(ext.minPoint().z, 2.0);
}

TEST(Text, WiderStringsAreWider) {
  EXPECT_LT(widthOf(OD_T("ab")), widthOf(OD_T("abc")));
  EXPECT_LT(widthOf(OD_T("iiii")), widthOf(OD_T("MMMM")));
  EXPECT_NEAR(widthOf(OD_T("Text"), 20.0), 2 * widthOf(OD_T("Text"), 10.0), 1e-9);
  const OdChar cjk[] = {0x6CE8, 0x91CA, 0};  // two ideographs
  EXPECT_GT(widthOf(OdString(cjk)), widthOf(OD_T("ab")));
}

TEST(Text, EmptyStringHasTheLineHeightAndNoWidth) {
  OdDbExtents ext;
  ASSERT_EQ(makeText(OdString(), 10.0, {5, 5, 0})->getGeomExtents(ext), eOk);
  EXPECT_EQ(ext.minPoint().x, 5.0);
  EXPECT_EQ(ext.maxPoint().x, 5.0);
  // An empty text still succeeds and reports a box, about 11.64 high at height 10.
  EXPECT_NEAR(ext.maxPoint().y - ext.minPoint().y,
              10 * (OdFont::ascentRatio() + OdFont::descentRatio()), 1e-12);
}

TEST(Text, RotationTurnsTheBox) {
  OdDbTextPtr t = makeText(OD_T("Wide text"), 10.0);
  const double w = widthOf(OD_T("Wide text"));
  ASSERT_EQ(t->setRotation(kPi / 2), eOk);
  OdDbExtents ext;
  ASSERT_EQ(t->getGeomExtents(ext), eOk);
  EXPECT_NEAR(ext.maxPoint().y - ext.minPoint().y, w, 1e-9);
  // A quarter turn takes (x, y) to (-y, x), so the side 2.36 below the baseline becomes the right
  // side at x = 2.36.
  EXPECT_NEAR(ext.maxPoint().x, 10 * OdFont::descentRatio(), 1e-9);
}

TEST(Text, DrawsThroughTheTextPrimitive) {
  OdDbTextPtr t = makeText(OD_T("Abc"), 3.0, {1, 2, 0});
  t->setRotation(kPi / 6);
  t->setWidthFactor(0.8);
  t->setOblique(0.2);
  OdGiRecorder rec;
  rec.traits().setColor(4);
  t->worldDraw(rec.worldDraw());
  // Asserted, since rec[0] below needs a record to exist.
  ASSERT_EQ(rec.count(OdGiRecord::kText), 1u);
  const OdGiRecord& r = rec[0];
  EXPECT_EQ(r.text, OdString(OD_T("Abc")));
  EXPECT_EQ(r.height, 3.0);
  EXPECT_EQ(r.widthFactor, 0.8);
  EXPECT_EQ(r.oblique, 0.2);
  EXPECT_NEAR(r.direction.x, std::cos(kPi / 6), 1e-15);
  EXPECT_NEAR(r.direction.y, std::sin(kPi / 6), 1e-15);
  EXPECT_EQ(r.position.x, 1.0);
  EXPECT_EQ(r.traits.color, 4);
  // Without this the record of "Abc" would remain and the check for an empty recorder could not
  // pass.
  rec.clear();
  makeText(OdString())->worldDraw(rec.worldDraw());
  EXPECT_TRUE(rec.empty());
}

TEST(Text, AlignmentModesKeepTheAlignmentPoint) {
  OdDbTextPtr t = makeText(OD_T("Centred"), 10.0);
  const double w = OdFont::measure(OD_T("Centred"), 10.0).advance;
  t->setHorizontalMode(OdDb::kTextCenter);
  t->setAlignmentPoint({50, 0, 0});
  // The position is derived from the alignment point and the advance. Switching to right alignment
  // below keeps the point at 50 and moves the position from 50 - w / 2 to 50 - w.
  EXPECT_NEAR(t->position().x, 50 - w / 2, 1e-12);
  t->setHorizontalMode(OdDb::kTextRight);
  EXPECT_NEAR(t->position().x, 50 - w, 1e-12);
}

TEST(Text, RefusesBadValues) {
  OdDbTextPtr t = makeText(OD_T("x"), 2.0);
  EXPECT_EQ(t->setHeight(0.0), eInvalidInput);
  // Comparisons with NaN are false, so a bare "height <= 0" test would let it through.
  EXPECT_EQ(t->setHeight(std::nan("")), eInvalidInput);
  EXPECT_EQ(t->setWidthFactor(-1.0), eInvalidInput);
  // In radians, just past a quarter turn (about 1.5708), where the slant's tangent has no finite
  // value.
  EXPECT_EQ(t->setOblique(1.6), eInvalidInput);
  EXPECT_EQ(t->height(), 2.0);
  EXPECT_EQ(t->widthFactor(), 1.0);
}

TEST(Text, TransformMovesTurnsAndScales) {
  OdDbTextPtr t = makeText(OD_T("Move me"), 4.0, {10, 0, 0});
  const double w = widthOf(OD_T("Move me"), 4.0);
  // The start point (10, 0, 0) is scaled to (20, 0, 0) and then turned to (0, 20, 0), and the
  // height doubles from 4 to 8.
  const OdGeMatrix3d m =
      OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis) * OdGeMatrix3d::scaling(2.0);
  ASSERT_EQ(t->transformBy(m), eOk);
  EXPECT_NEAR(t->height(), 8.0, 1e-12);
  EXPECT_NEAR(t->rotation(), kPi / 2, 1e-12);
  EXPECT_NEAR(t->position().y, 20.0, 1e-12);
  EXPECT_NEAR(t->position().x, 0.0, 1e-12);
  OdDbExtents ext;
  ASSERT_EQ(t->getGeomExtents(ext), eOk);
  EXPECT_NEAR(ext.maxPoint().y - ext.minPoint().y, 2 * w, 1e-9);
  // A non-uniform scale along the baseline becomes a width factor.
  OdDbTextPtr u = makeText(OD_T("abc"), 4.0);
  // Relies on a new matrix being the identity, so that only x is stretched.
  OdGeMatrix3d sx;
  sx(0, 0) = 3.0;
  ASSERT_EQ(u->transformBy(sx), eOk);
  EXPECT_NEAR(u->widthFactor(), 3.0, 1e-12);
  EXPECT_NEAR(u->height(), 4.0, 1e-12);
}

TEST(Text, CloneKeepsEverything) {
  // The escape must stay last in the literal: a hex escape takes in every hex digit that follows
  // it.
  OdDbTextPtr t = makeText(OD_T("Copy \x4E2D"), 4.0, {1, 2, 3});
  t->setRotation(0.5);
  t->setOblique(0.1);
  OdDbTextPtr c = OdDbText::cast(t->clone().get());
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(c->textString(), t->textString());
  EXPECT_EQ(c->height(), 4.0);
  EXPECT_EQ(c->rotation(), 0.5);
  EXPECT_EQ(c->oblique(), 0.1);
  EXPECT_EQ(c->position().z, 3.0);
}

}  // namespace
